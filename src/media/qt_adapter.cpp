#include "media/qt_adapter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <lqt/lqt.h>
#include <lqt/lqt_atoms.h>
#include <lqt/lqt_codecinfo.h>

#include "foundation/pn_text.h"

using qor::qt::Code;

// The library creates a track's codec by opening the "module" its codec
// description names and calling that module's get_codec. Our descriptions
// name the object this code lives in, so nothing new is loaded, and the codec
// it gets keeps the library's own pass-through defaults: frames and samples
// are written as handed over and read back as stored.
extern "C" __attribute__((visibility("default"))) void* get_codec(int index);

namespace {

void PassThroughCodecInit(void*, void*, void*) {}

constexpr uint32_t kVide = Code("vide");

void SwallowLibraryLog(lqt_log_level_t, const char*, const char*, void*) {}

// Where our get_codec can be found by name: null for the main program (whose
// handle is what the library gets for a null module name), else the path of
// the shared object that holds this code. Empty optional when neither works.
struct CodecHome {
  bool ok = false;
  std::string path;  // empty: the main program
};

CodecHome FindCodecHome() {
  CodecHome home;
  if (void* self = ::dlopen(nullptr, RTLD_NOW)) {
    void* found = ::dlsym(self, "get_codec");
    ::dlclose(self);
    if (found == reinterpret_cast<void*>(&get_codec)) {
      home.ok = true;
      return home;
    }
  }
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&get_codec), &info) && info.dli_fname) {
    if (void* lib = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
      void* found = ::dlsym(lib, "get_codec");
      ::dlclose(lib);
      if (found == reinterpret_cast<void*>(&get_codec)) {
        home.ok = true;
        home.path = info.dli_fname;
      }
    }
  }
  return home;
}

std::once_flag gInitOnce;
CodecHome gCodecHome;

// The library's codec registry is never initialised: it would scan the
// library's plug-in folder, load codec modules and read and rewrite the
// user's codec file in HOME. Nothing we call needs it: every track is
// created from a codec description of ours. Library messages go to the
// silent debug log. Process-wide, once.
void InitLibrary() {
  std::call_once(gInitOnce, [] {
    ::lqt_set_log_callback(&SwallowLibraryLog, nullptr);
    gCodecHome = FindCodecHome();
  });
}

// The big-endian code of a little-endian spelling of 24- and 32-bit PCM
// ('42ni', '23ni', '23lf'); any other code as it is.
uint32_t BigEndianSpelling(uint32_t code) {
  for (const uint32_t big : {Code("in24"), Code("in32"), Code("fl32")})
    if (code == qor::qt::CodeFromNumber(big)) return big;
  return code;
}

bool HasZeroByte(uint32_t code) {
  for (int i = 0; i < 4; ++i)
    if (((code >> (8 * i)) & 0xff) == 0) return true;
  return false;
}

}  // namespace

extern "C" void* get_codec(int) { return reinterpret_cast<void*>(&PassThroughCodecInit); }

// A codec description the library keeps pointers into for the life of the
// track, so it lives as long as the movie.
struct PnQtMovie::CodecDescription {
  lqt_codec_info_t info{};
  std::string name, longName, description, fourcc, module;
  char* fourccs[1] = {nullptr};

  CodecDescription(const std::string& n, const std::string& ln, const std::string& d, uint32_t code,
                   lqt_codec_type type) {
    name = n;
    longName = ln;
    description = d;
    // A code with zero bytes cannot pass as text; a stand-in goes through
    // the library and the stored bytes are put right after closing.
    fourcc =
        HasZeroByte(code) ? std::string("raw ") : std::string(reinterpret_cast<char*>(&code), 4);
    module = gCodecHome.path;
    fourccs[0] = fourcc.data();
    info.name = name.data();
    info.long_name = longName.data();
    info.description = description.data();
    info.type = type;
    info.direction = LQT_DIRECTION_BOTH;
    info.num_fourccs = 1;
    info.fourccs = fourccs;
    info.module_filename = module.empty() ? nullptr : module.data();
  }
};

PnQtMovie::~PnQtMovie() { Close(); }

std::unique_ptr<PnQtMovie> PnQtMovie::OpenUtf8(const std::string& path, bool read, bool write) {
  if (read || !write || path.empty()) return nullptr;
  InitLibrary();
  std::unique_ptr<PnQtMovie> movie(new PnQtMovie);
  movie->path_ = path;
  movie->write_ = write;
  if (!gCodecHome.ok) return nullptr;
  movie->file_ = ::lqt_open_write(path.c_str(), LQT_FILE_QT_OLD);
  if (!movie->file_) return nullptr;
  return movie;
}

std::unique_ptr<PnQtMovie> PnQtMovie::Open(const char* utf8Path, bool read, bool write) {
  if (!utf8Path) return nullptr;
  return OpenUtf8(utf8Path, read, write);
}

std::unique_ptr<PnQtMovie> PnQtMovie::Open(const wchar_t* path, bool read, bool write) {
  std::string native;
  if (!qor::text::WidePathToNative(path, native)) return nullptr;
  return OpenUtf8(native, read, write);
}

int PnQtMovie::Close() {
  if (!file_) return -1;
  int result = ::quicktime_close(file_) == 0 ? 0 : -1;
  file_ = nullptr;
  if (write_) {
    if (result == 0 && patchVideoCode_ &&
        !qor::qt::QtPatchSampleCode(path_, kVide, 0, videoCode_, videoDepth_))
      result = -1;
    if (result == 0 && !qor::qt::QtDropEmptyChunkMaps(path_)) result = -1;
    // The library describes every sound track in the oldest form, whose
    // 16.16 rate field turns 96 kHz into 30464 Hz and which has no room to
    // say that samples are little-endian; such tracks get the form that
    // holds the rate and the byte order.
    for (size_t t = 0; result == 0 && t < audioTracks_.size(); ++t) {
      const AudioTrack& a = audioTracks_[t];
      if ((a.rate > 0xffff || a.littleEndian) &&
          !qor::qt::QtWriteSoundForm(path_, int(t), a.rate, a.littleEndian))
        result = -1;
    }
    if (result == 0 && !qor::qt::QtReserveXmp(path_, xmpSize_)) result = -1;
  }
  codecs_.clear();
  return result;
}

int PnQtMovie::Descriptor() const { return file_ ? ::lqt_fileno(file_) : -1; }

int PnQtMovie::Abandon() {
  if (!file_ || !write_) return Close();
  // What the library still writes as it closes goes nowhere: the movie's
  // file is given up.
  const int fd = ::lqt_fileno(file_);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd >= 0 && null >= 0) ::dup2(null, fd);
  if (null >= 0) ::close(null);
  ::quicktime_close(file_);
  file_ = nullptr;
  codecs_.clear();
  return 0;
}

int PnQtMovie::AddVideoTrack(int width, int height, int frameDuration, int timeScale, uint32_t code,
                             uint16_t depth) {
  if (!file_ || !write_ || videoTracks_ > 0 || width <= 0 || height <= 0 || width > 0xffff ||
      height > 0xffff || frameDuration <= 0 || timeScale <= 0)
    return -1;
  auto codec = std::make_unique<CodecDescription>("some_name", "some longer name", "description",
                                                  code, LQT_CODEC_VIDEO);
  if (::lqt_add_video_track(file_, width, height, frameDuration, timeScale, &codec->info) != 0)
    return -1;
  codecs_.push_back(std::move(codec));
  videoCode_ = code;
  videoDepth_ = depth;
  // The library writes its own depth; ours, and any code it could not take
  // as text, are put into the description after closing.
  patchVideoCode_ = true;
  videoTracks_ = 1;
  return 0;
}

int PnQtMovie::SetField(int fields, int detail) {
  if (!file_ || !write_ || videoTracks_ == 0) return -1;
  return ::lqt_set_fiel(file_, 0, fields, detail) ? 0 : -1;
}

int PnQtMovie::SetPixelAspect(int width, int height) {
  if (!file_ || !write_ || videoTracks_ == 0 || width <= 0 || height <= 0) return -1;
  return ::lqt_set_pixel_aspect(file_, 0, width, height) ? 0 : -1;
}

int PnQtMovie::AddAudioTrack(int channels, int sampleRate, int bits, const std::string& description,
                             uint32_t code) {
  if (!file_ || !write_ || channels <= 0 || sampleRate <= 0 || bits <= 0) return -1;
  // No program knows the little-endian spellings as stored codes: the
  // samples go under the big-endian code, flagged little-endian.
  const uint32_t stored = BigEndianSpelling(code);
  auto codec = std::make_unique<CodecDescription>("QOR Raw Audio", "QOR Raw Audio", description,
                                                  stored, LQT_CODEC_AUDIO);
  if (::lqt_add_audio_track(file_, channels, sampleRate, bits, &codec->info) != 0) return -1;
  codecs_.push_back(std::move(codec));
  audioTracks_.push_back({sampleRate, stored != code});
  return int(audioTracks_.size()) - 1;
}

int PnQtMovie::AddTimecodeTrack(int framesPerSecond, bool dropFrame) {
  if (!file_ || !write_ || videoTracks_ == 0 || timecode_ || framesPerSecond <= 0) return -1;
  // The track's frame numbers count real frames; the flag tells a reader
  // to label them skipping the dropped labels.
  ::lqt_add_timecode_track(file_, 0, dropFrame ? LQT_TIMECODE_DROP : 0, framesPerSecond);
  timecode_ = true;
  return 0;
}

int PnQtMovie::WriteTimecode(uint32_t frame) {
  if (!file_ || !write_ || !timecode_) return -1;
  ::lqt_write_timecode(file_, 0, frame);
  return 0;
}

int PnQtMovie::WriteFrame(const void* data, int64_t bytes) {
  if (!file_ || !write_ || videoTracks_ == 0 || !data || bytes <= 0) return -1;
  return ::quicktime_write_frame(file_, static_cast<uint8_t*>(const_cast<void*>(data)), bytes, 0) ==
                 0
             ? 0
             : -1;
}

int PnQtMovie::WriteAudio(int track, const void* data, int64_t sampleFrames) {
  if (!file_ || !write_ || track < 0 || track >= int(audioTracks_.size()) || !data ||
      sampleFrames <= 0)
    return -1;
  return ::quicktime_write_audio(file_, static_cast<uint8_t*>(const_cast<void*>(data)),
                                 long(sampleFrames), track) == 0
             ? 0
             : -1;
}

PnQtMovie* quicktime_open2(const wchar_t* path, int rd, int wr) {
  return PnQtMovie::Open(path, rd != 0, wr != 0).release();
}

int lqt_set_xmp_size(PnQtMovie* file, int bytes) {
  if (file) file->SetXmpSize(bytes);
  return 0;
}

bool PnQtNoCodecModuleLoaded() {
  // Every codec module of the library is named lqt_<name>.so.
  int found = 0;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const char* name = info->dlpi_name ? info->dlpi_name : "";
        const char* base = std::strrchr(name, '/');
        base = base ? base + 1 : name;
        if (std::strncmp(base, "lqt_", 4) == 0) ++*static_cast<int*>(data);
        return 0;
      },
      &found);
  return found == 0;
}
