// Whole exports through the exporter plug-in, per file type and main codec,
// next to ffmpeg writing the same container and codec in the same run.
//
// The plug-in runs in the stand-in host with its pictures rendered
// beforehand (the host draws a few distinct frames once and shows them
// again), so the time is the plug-in's: asking for a picture, converting
// it, writing the file. Both write into a memory-backed folder (/dev/shm,
// else the temporary folder), pictures only, one side's files at a time
// (up to 600 frames of 16 bytes a pixel pair: 7.5 GB for 16-bit RGB). ffmpeg reads the same host
// pictures from a raw file there, looped, one thread each side.
//
// Reported per run: ms_per_frame and ffmpeg_ms_per_frame (wall clock),
// ratio (ours over ffmpeg's; below 1 is faster), the same in processor
// time (cpu_ms_per_frame, ffmpeg_cpu_ms_per_frame, cpu_ratio: user and
// system, steadier than the wall clock on a busy machine), and
// faults_per_frame and ffmpeg_faults_per_frame (minor page faults). Each
// type runs 60, 300 and 600 frames: the cost per frame should not grow
// with the length. ffmpeg's figures hold its start-up; without ffmpeg the
// reference is skipped and the label says so.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/export_host.h"
#include "host/exporter_session.h"
#include "host/four_cc.h"
#include "host/host_pixel_formats.h"
#include "host/loaded_module.h"
#include "host/synthetic_source.h"
#include "memory_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Distinct pictures the host draws once; frame f shows picture f % kKept.
constexpr int kKept = 8;

struct ExportCase {
  const char* name;
  const char* type;  // the exporter's file type
  const char* extension;
  const char* codec;   // ADBEVideoCodec, or null for the type's default
  int resolution;      // QORVideoResolution
  const char* ffmpeg;  // ffmpeg's output options; null: it has no such encoder
  const char* output;  // ffmpeg's output file name
};

// 1920 x 1080 (resolution 7) at 29.97, square pixels; DVCPRO HD at its
// own 1280 x 1080 raster (resolution 5).
const ExportCase kCases[] = {
    // clang-format off
    {"mov_2vuy", "MooV", "mov", "2vuy", 7, "-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "out.mov"},
    {"mov_v210", "MooV", "mov", "v219", 7, "-c:v v210", "out.mov"},
    {"mov_bgrA", "MooV", "mov", "bgrA", 7, "-c:v rawvideo -pix_fmt bgra -tag:v BGRA", "out.mov"},
    {"mov_b48r", "MooV", "mov", "RGB ", 7, "-c:v rawvideo -pix_fmt rgb48be -tag:v b48r", "out.mov"},
    {"mov_dvhd", "MooV", "mov", "dvhd", 5, "-vf scale=1280:1080 -c:v dvvideo -pix_fmt yuv422p", "out.mov"},
    {"dpx_10bit", "DPX ", "dpx", nullptr, 7, "-c:v dpx -pix_fmt gbrp10be", "out%04d.dpx"},
    {"cin_10bit", "CIN ", "cin", nullptr, 7, nullptr, nullptr},
    {"tif", "TIFF", "tif", nullptr, 7, "-c:v tiff -pix_fmt rgb24", "out%04d.tif"},
    {"tga", "TPIC", "tga", nullptr, 7, "-c:v targa -pix_fmt bgr24", "out%04d.tga"},
    {"yuv_2vuy", "YUV ", "yuv", nullptr, 7, "-f image2 -c:v rawvideo -pix_fmt uyvy422", "out%04d.yuv"},
    {"bmp", "DIBB", "bmp", nullptr, 7, "-c:v bmp -pix_fmt bgr24", "out%04d.bmp"},
    // clang-format on
};

void EmptyFolder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
}

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Minor page faults and processor seconds (user and system) so far.
struct Usage {
  long faults = 0;
  double cpu = 0;
};

Usage OwnUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {usage.ru_minflt, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

bool HaveFfmpeg() {
  static const bool have = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
  return have;
}

// Runs a program quietly: its exit status, wall time and minor faults.
struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double cpu = 0;
  long faults = 0;
};

ChildRun RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.faults = usage.ru_minflt;
  run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// ffmpeg's reading of a host picture format; empty when it has none.
std::string FfmpegInput(uint32_t format) {
  const host::HostPixelFormat* f = host::FindHostPixelFormat(format);
  if (!f) return {};
  switch (f->layout) {
    case host::PixelLayout::kBGRA8:
    case host::PixelLayout::kBGRX8: return "-f rawvideo -pix_fmt bgra";
    case host::PixelLayout::kARGB8: return "-f rawvideo -pix_fmt argb";
    case host::PixelLayout::kBGRA16: return "-f rawvideo -pix_fmt bgra64le";
    case host::PixelLayout::kUYVY8: return "-f rawvideo -pix_fmt uyvy422";
    case host::PixelLayout::kYUY2_8: return "-f rawvideo -pix_fmt yuyv422";
    case host::PixelLayout::kV210: return "-f v210";
    default: return {};
  }
}

// The host's kept pictures as one raw file of kKept frames, top row first.
bool WriteRawPictures(const fs::path& path, uint32_t format, int32_t w, int32_t h) {
  const int32_t rowBytes = host::HostRowBytes(format, w);
  if (rowBytes <= 0) return false;
  std::vector<uint8_t> picture(size_t(rowBytes) * size_t(h));
  std::ofstream out(path, std::ios::binary);
  for (int f = 0; f < kKept; ++f) {
    if (!host::RenderPicture(host::SyntheticPicture(w, h, f), format, picture.data(), rowBytes))
      return false;
    out.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
  }
  return bool(out);
}

class ExportBench {
 public:
  ExportBench(const ExportCase& c, int64_t frames) : case_(c), frames_(frames) {}

  void Run(benchmark::State& state) {
    std::string error;
    if (!module_.Load(QOR_EXPORTER_MODULE, &error))
      return state.SkipWithError(("no exporter: " + error).c_str());
    entry_ = reinterpret_cast<ExportEntryFunc>(module_.Symbol(kExportEntryName));
    folder_ = MemoryFolder("qor-bench-export");
    if (!entry_ || folder_.empty())
      return state.SkipWithError("no exporter entry or no folder to write in");
    // One side's files at a time lie in the folder, at most 8 bytes a pixel;
    // a folder without room for them twice over is skipped.
    struct statvfs room {};
    if (statvfs(folder_.c_str(), &room) == 0 &&
        double(room.f_bavail) * double(room.f_frsize) < 2.0 * 8 * 1920 * 1080 * double(frames_)) {
      fs::remove_all(folder_);
      return state.SkipWithError(
          "too little room in the memory-backed folder for this many frames");
    }
    sequence_.frames = frames_;
    sequence_.audioChannels = 0;
    host_ = std::make_unique<host::ExportHost>(sequence_);
    host_->KeepRenderedPictures(kKept);

    // The first export draws the kept pictures; it is not timed.
    if (!ExportOnce(kKept)) return Fail(state, "the warm-up export failed");
    const host::RenderRecord first = host_->Renders().front();

    double seconds = 0, cpu = 0;
    long faults = 0;
    for (auto _ : state) {
      EmptyFolder(folder_ / "ours");
      const Usage before = OwnUsage();
      const auto start = std::chrono::steady_clock::now();
      const bool ok = ExportOnce(frames_);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const Usage after = OwnUsage();
      faults = after.faults - before.faults;
      cpu = after.cpu - before.cpu;
      if (!ok) return Fail(state, "the export failed");
      state.SetIterationTime(seconds);
      // The files go at once: a long export of large frames fills memory.
      EmptyFolder(folder_ / "ours");
    }
    const double n = double(frames_);
    state.counters["ms_per_frame"] = seconds * 1000 / n;
    state.counters["cpu_ms_per_frame"] = cpu * 1000 / n;
    state.counters["faults_per_frame"] = double(faults) / n;
    Reference(state, first, seconds, cpu);
    fs::remove_all(folder_);
  }

 private:
  void Fail(benchmark::State& state, const char* what) {
    std::string why = what;
    for (const auto& text : host_->ErrorTexts()) why += ": " + text;
    fs::remove_all(folder_);
    state.SkipWithError(why.c_str());
  }

  bool ExportOnce(int64_t frames) {
    host::SequenceSpec sequence = sequence_;
    sequence.frames = frames;
    host_->SetSequence(sequence);
    host::ExporterSession session(*host_, entry_);
    uint32_t type = 0;
    if (!host::ParseTypeCode(case_.type, &type) || session.BeginInstance(type) != 0 ||
        session.GenerateDefaultParams() != 0 || session.PostProcessParams() != 0)
      return false;
    const auto set = [&](const char* id, int32_t value) {
      exOneParamValueRec v{};
      v.intValue = value;
      std::string why;
      int32_t result = -1;
      return session.ChangeParam(id, v, &why, &result) && result == 0;
    };
    uint32_t codec = 0;
    const bool settled = (!case_.codec || (host::ParsePixelCode(case_.codec, &codec) &&
                                           set("ADBEVideoCodec", int32_t(codec)))) &&
                         set("QORVideoResolution", case_.resolution) &&
                         set("QORPixelAspectId", 1) && set("QORFrameRate", 14);
    const bool movie = std::string(case_.type) == "MooV";
    const fs::path out =
        folder_ / "ours" / ((movie ? "clip." : "clip0000.") + std::string(case_.extension));
    EmptyFolder(out.parent_path());
    const bool ok =
        settled && session.Export(out.string(), 0, sequence.Duration(), true, false) == 0;
    session.EndInstance();
    return ok;
  }

  // ffmpeg writing the same container and codec from the same pictures.
  void Reference(benchmark::State& state, const host::RenderRecord& render, double ours,
                 double oursCpu) {
    if (!case_.ffmpeg) return state.SetLabel("ffmpeg has no encoder for this type: no reference");
    if (!HaveFfmpeg()) return state.SetLabel("ffmpeg is not installed: no reference");
    const int32_t w = render.params.inWidth, h = render.params.inHeight;
    const std::string input = FfmpegInput(render.rendered);
    const fs::path raw = folder_ / "pictures.raw";
    if (input.empty() || !WriteRawPictures(raw, render.rendered, w, h))
      return state.SetLabel("ffmpeg reads no '" + host::PixelCodeText(render.rendered) +
                            "': no reference");
    EmptyFolder(folder_ / "ffmpeg");
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel",
                                     "error",  "-y",       "-threads",     "1"};
    for (const auto& w : Words(input)) args.push_back(w);
    for (const auto& w : Words("-video_size " + std::to_string(w) + "x" + std::to_string(h) +
                               " -framerate 30000/1001 -stream_loop -1"))
      args.push_back(w);
    args.push_back("-i");
    args.push_back(raw.string());
    for (const auto& w : Words("-frames:v " + std::to_string(frames_) +
                               " -threads 1 -filter_threads 1 " + case_.ffmpeg))
      args.push_back(w);
    args.push_back((folder_ / "ffmpeg" / case_.output).string());
    const ChildRun run = RunQuietly(args);
    EmptyFolder(folder_ / "ffmpeg");
    if (!run.ok) return state.SetLabel("ffmpeg failed: no reference");
    const double n = double(frames_);
    state.counters["ffmpeg_ms_per_frame"] = run.seconds * 1000 / n;
    state.counters["ffmpeg_faults_per_frame"] = double(run.faults) / n;
    state.counters["ffmpeg_cpu_ms_per_frame"] = run.cpu * 1000 / n;
    state.counters["ratio"] = ours / run.seconds;
    state.counters["cpu_ratio"] = oursCpu / run.cpu;
  }

  const ExportCase& case_;
  int64_t frames_;
  host::LoadedModule module_;
  ExportEntryFunc entry_ = nullptr;
  host::SequenceSpec sequence_;
  std::unique_ptr<host::ExportHost> host_;
  fs::path folder_;
};

void RegisterAll() {
  for (const ExportCase& c : kCases) {
    for (const int64_t frames : {60, 300, 600}) {
      benchmark::RegisterBenchmark(
          (std::string("Export/") + c.name + "/" + std::to_string(frames)).c_str(),
          [&c, frames](benchmark::State& state) { ExportBench(c, frames).Run(state); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
