// Exports through the exporter module into real files, judged by the
// independent tools: sizes, depths, frame counts, rates and sample counts
// as the tools read them, and pixels and samples against the host's
// synthetic sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "export_files.h"
#include "host/host_pixel_formats.h"
#include "host/synthetic_source.h"
#include "media/pn_media_tga.h"
#include "tool_runner.h"

namespace {

using namespace export_files;

TEST_F(ExportTest, MoviesPerCodecAreReadByFfprobeAndMatchTheSource) {
  REQUIRE_TOOLS("ffprobe", "ffmpeg");
  struct Case {
    const char* codec;
    const char* tag;         // as ffprobe names the stored code
    const char* pixFmt;      // ffmpeg's raw reading
    const char* hostFormat;  // the host format to compare with, or null for RGB
    int maxDiff;
    double maxMean;
  };
  // The Y'CbCr codecs with "Render YUV" on: the host's own Y'CbCr pictures
  // go into the files unchanged.
  const Case cases[] = {
      {"2vuy", "2vuy", "uyvy422", "uyvy", 0, 0},
      {"v219", "v210", "v210", "v210", 0, 0},
      {"bgrA", "BGRA", "rgb24", nullptr, 1, 0.01},
      // DV is lossy and 4:1:1: close on average, never far off.
      {"dv26", "dvc ", "uyvy422", "uyvy", 96, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const fs::path out = dir_ / (std::string("clip-") + c.tag + ".mov");
    std::vector<Setting> settings = {{"ADBEVideoCodec", Code(c.codec)},
                                     {"QORVideoResolution", 0},
                                     {"QORFrameRate", 14},
                                     {"QORPixelAspectId", 1}};
    if (c.hostFormat) settings.push_back({"QORRenderYuvId", 1});
    ASSERT_EQ(Export("MooV", out, settings, Small()), 0);
    const ToolRun probe = RunTool(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,codec_tag_string,width,height,nb_read_frames,"
        "r_frame_rate,sample_rate,channels,duration_ts -of default=nw=1 " +
        Quote(out.string()));
    ASSERT_EQ(probe.status, 0) << probe.out;
    const auto kv = KeyValues(probe.out);
    EXPECT_EQ(kv.at("codec_tag_string"), c.tag);
    EXPECT_EQ(kv.at("width"), "720");
    EXPECT_EQ(kv.at("height"), "480");
    EXPECT_EQ(kv.at("nb_read_frames"), "6");
    EXPECT_EQ(kv.at("r_frame_rate"), "30000/1001");
    EXPECT_NE(probe.out.find("sample_rate=48000"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("channels=2"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("duration_ts=" + std::to_string(SamplesOfFrames(6))),
              std::string::npos)
        << probe.out;
    for (int frame : {0, 5}) {
      if (c.hostFormat && std::string(c.pixFmt) == "v210") {
        // Compare the 10-bit samples through ffmpeg's v210 re-encoding of
        // what it decoded: equal words mean equal samples.
        const std::vector<uint8_t> got = Decode(out, "yuv422p10le", frame);
        const std::vector<uint8_t> want = SourceIn("v210", 720, 480, frame);
        // Unpack ours into planar Y, Cb, Cr.
        std::vector<uint16_t> planes(size_t(720) * 480 * 2);
        size_t yi = 0, ci = size_t(720) * 480, ri = ci + size_t(360) * 480;
        const int32_t rowBytes = host::HostRowBytes(PixelCode("v210"), 720);
        for (int32_t y = 0; y < 480; ++y) {
          const uint8_t* row = &want[size_t(y) * rowBytes];
          std::vector<uint16_t> s;
          for (int32_t w = 0; w < 720 / 6 * 4; ++w) {
            uint32_t word;
            std::memcpy(&word, row + 4 * w, 4);
            for (int i = 0; i < 3; ++i) s.push_back(uint16_t((word >> (10 * i)) & 0x3FF));
          }
          for (size_t i = 0; i + 3 < s.size(); i += 4) {
            planes[ci++] = s[i], planes[yi++] = s[i + 1], planes[ri++] = s[i + 2],
            planes[yi++] = s[i + 3];
          }
        }
        std::vector<uint8_t> wantBytes(planes.size() * 2);
        std::memcpy(wantBytes.data(), planes.data(), wantBytes.size());
        Compare(got, wantBytes, 0, 0, "v210 frame " + std::to_string(frame));
      } else if (c.hostFormat) {
        Compare(Decode(out, c.pixFmt, frame), SourceIn(c.hostFormat, 720, 480, frame), c.maxDiff,
                c.maxMean, std::string(c.codec) + " frame " + std::to_string(frame));
      } else {
        Compare(Decode(out, c.pixFmt, frame), SourceRgb(720, 480, frame), c.maxDiff, c.maxMean,
                std::string(c.codec) + " frame " + std::to_string(frame));
      }
    }
  }
}

TEST_F(ExportTest, TwoSecondMovieKeepsEveryFrameAndTheSoundCadence) {
  REQUIRE_TOOLS("ffprobe");
  // Two seconds at 29.97: 60 frames and 96096 samples.
  const fs::path out = dir_ / "two.mov";
  ASSERT_EQ(Export("MooV", out, {{"QORVideoResolution", 0}, {"QORFrameRate", 14}}, Small(60)), 0);
  const ToolRun probe = RunTool(
      "ffprobe -v error -count_frames -show_entries "
      "stream=nb_read_frames,duration_ts:format=nb_streams "
      "-of default=nw=1 " +
      Quote(out.string()));
  ASSERT_EQ(probe.status, 0) << probe.out;
  EXPECT_NE(probe.out.find("nb_read_frames=60"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("duration_ts=96096"), std::string::npos) << probe.out;
  // The exporter hands the writer no time code, so the movie holds the
  // pictures and the sound and no time-code track.
  EXPECT_NE(probe.out.find("nb_streams=2"), std::string::npos) << probe.out;
  // Each frame's share of sound: 1601 or 1602 samples, in the pattern of
  // trunc((f + 1) x 1601.6) - trunc(f x 1601.6), five frames per turn.
  const auto& reads = host_->AudioRenderers().at(0).reads;
  ASSERT_EQ(reads.size(), 60u);
  const uint32_t turn[5] = {1601, 1602, 1601, 1602, 1602};
  for (size_t f = 0; f < reads.size(); ++f) EXPECT_EQ(reads[f], turn[f % 5]) << f;
}

TEST_F(ExportTest, ImageSequencesAreReadByTheImageTools) {
  REQUIRE_TOOLS("identify", "convert", "tiffinfo", "soxi");
  struct Case {
    const char* type;
    const char* codec;
    const char* file;   // the first frame file
    const char* depth;  // as identify reports it
    // 8-bit RGB against the source: largest and mean difference. Deeper
    // files hold the 8-bit source scaled up, which the tool's scaling back
    // to 8 bits may miss by one.
    int maxDiff;
    double maxMean;
  };
  const Case cases[] = {
      {"DPX ", "11rb", "dpx/clip0000.dpx", "10", 1, 1.0},
      {"DPX ", "10rb", "dpxlog/clip0000.dpx", "10", 1, 1.0},
      {"CIN ", "10rb", "cin/clip0000.cin", "10", 1, 1.0},
      {"TIFF", "rgb ", "tif/clip0000.tif", "8", 0, 0},
      {"TIFF", "RGB ", "tif16/clip0000.tif", "16", 1, 1.0},
      {"TPIC", "bgrA", "tga/clip0000.tga", "8", 0, 0},
      {"DIBB", "bgr ", "bmp/clip0000.bmp", "8", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path first = dir_ / c.file;
    fs::create_directories(first.parent_path());
    ASSERT_EQ(
        Export(c.type, first,
               {{"ADBEVideoCodec", Code(c.codec)}, {"QORVideoResolution", 0}, {"QORFrameRate", 14}},
               Small(3)),
        0);
    // Three frames, numbered on from the name, and the sound beside them.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(first.parent_path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    const std::string ext = first.extension().string();
    std::vector<std::string> frames;
    for (const auto& n : names) {
      if (fs::path(n).extension() == ext) frames.push_back(n);
    }
    EXPECT_EQ(frames,
              (std::vector<std::string>{"clip0000" + ext, "clip0001" + ext, "clip0002" + ext}));
    const ToolRun id = RunTool("identify -format '%w %h %z\\n' " + Quote(first.string()));
    ASSERT_EQ(id.status, 0) << id.out;
    EXPECT_EQ(id.out, std::string("720 480 ") + c.depth + "\n");
    if (std::string(c.type) == "TIFF") {
      const ToolRun info = RunTool("tiffinfo " + Quote(first.string()));
      EXPECT_NE(info.out.find("Image Width: 720 Image Length: 480"), std::string::npos) << info.out;
      EXPECT_NE(info.out.find(std::string("Bits/Sample: ") + c.depth), std::string::npos)
          << info.out;
    }
    if (std::string(c.type) == "DPX ") {
      // The header's rate; the exporter hands no time code, so it is zero.
      const ToolRun dpx =
          RunTool("identify -format '%[dpx:film.frame_rate] %[dpx:television.time.code]\\n' " +
                  Quote(first.string()));
      EXPECT_EQ(dpx.out, "29.97 00:00:00:00\n");
    }
    // The last frame, whose number box reads 0002.
    // DPX and Cineon files are stored bottom row first by default ("Bottom
    // to Top" is on for them).
    const bool cineon = std::string(c.type) == "CIN ";
    Compare(ImageRgb(first.parent_path() / ("clip0002" + ext), cineon ? "-flip" : "-auto-orient"),
            SourceRgb(720, 480, 2), c.maxDiff, c.maxMean, c.file);
    // The WAV side file holds the three frames' sound.
    fs::path wav;
    for (const auto& n : names) {
      if (fs::path(n).extension() == ".wav") wav = first.parent_path() / n;
    }
    ASSERT_FALSE(wav.empty()) << "no sound file";
    std::string soxi;
    for (const char* option : {"-r", "-c", "-b", "-s"}) {
      soxi += RunTool(std::string("soxi ") + option + " " + Quote(wav.string())).out;
    }
    EXPECT_EQ(soxi, "48000\n2\n16\n" + std::to_string(SamplesOfFrames(3)) + "\n");
  }
}

TEST_F(ExportTest, RawYuvFramesHoldTheRenderedBytes) {
  const fs::path first = dir_ / "yuv" / "clip0000.yuv";
  fs::create_directories(first.parent_path());
  ASSERT_EQ(Export("YUV ", first,
                   {{"QORVideoResolution", 0}, {"QORFrameRate", 14}, {"QORRenderYuvId", 1}},
                   Small(2), true, false),
            0);
  for (int f : {0, 1}) {
    const auto got = ReadAll(dir_ / "yuv" / ("clip000" + std::to_string(f) + ".yuv"));
    const auto want = SourceIn("uyvy", 720, 480, f);
    // The file is the frame and nothing else.
    EXPECT_EQ(got, want) << f;
  }
}

TEST_F(ExportTest, SequenceNamesContinueTheNumberInTheName) {
  struct Case {
    const char* output;
    int64_t frames;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"shot0100.tga", 12, "shot0100.tga", "shot0111.tga"},
      {"shot.tga", 12, "shot00.tga", "shot11.tga"},  // width of the count
      {"take7.tga", 3, "take7.tga", "take9.tga"},
      {"roll99.tga", 3, "roll99.tga", "roll101.tga"},  // the number outgrows its digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const fs::path folder = dir_ / c.output;  // a folder per case
    fs::create_directories(folder);
    host::SequenceSpec seq = Small(c.frames);
    seq.width = 64, seq.height = 36;
    ASSERT_EQ(Export("TPIC", folder / c.output, {{"QORVideoResolution", 0}, {"QORFrameRate", 14}},
                     seq, true, false),
              0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() == ".tga") names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), size_t(c.frames));
    EXPECT_TRUE(fs::exists(folder / c.first));
    EXPECT_TRUE(fs::exists(folder / c.last));
  }
}

// A sequence's sound is named as its frames' clip (the name without its
// number and the "_" before it), where a reader of the frames finds it.
TEST_F(ExportTest, ASequencesSoundIsNamedAsItsFramesClip) {
  for (const char* output : {"shot_0000.tga", "shot0000.tga", "shot.tga"}) {
    SCOPED_TRACE(output);
    const fs::path folder = dir_ / (std::string("s-") + output);
    fs::create_directories(folder);
    host::SequenceSpec seq = Small(3);
    seq.width = 64, seq.height = 36;
    ASSERT_EQ(
        Export("TPIC", folder / output, {{"QORVideoResolution", 0}, {"QORFrameRate", 14}}, seq), 0);
    EXPECT_TRUE(fs::exists(folder / "shot.wav"));
    fs::path first;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".tga" && (first.empty() || e.path() < first)) first = e.path();
    PnMediaTGA reader;
    PnMediaReadFormat read{};
    ASSERT_EQ(reader.OpenMediaFile(first.c_str(), 1, folder.c_str(), &read, kPnAccessOpenExisting,
                                   kPnMediaWriteFileFlags, 0, 0),
              0);
    EXPECT_EQ(+read.mediaType, kPnMediaVideoAudioFiles);
    EXPECT_EQ(+read.audioLengths[0], SamplesOfFrames(3));
    reader.Close();
  }
}

TEST_F(ExportTest, SoundSizesAndByteOrders) {
  REQUIRE_TOOLS("ffprobe", "ffmpeg");
  struct Case {
    int32_t size;
    const char* codec;  // as ffprobe names it
    const char* rawFormat;
    int bytes;
  };
  const Case cases[] = {
      {3, "pcm_s16le", "s16le", 2},
      {9, "pcm_s24be", "s24le", 3},
      {10, "pcm_s32be", "s32le", 4},
      {11, "pcm_f32be", "f32le", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const fs::path out = dir_ / (std::string(c.codec) + ".mov");
    host::SequenceSpec seq = Small(5);
    seq.width = 64, seq.height = 36;
    ASSERT_EQ(Export("MooV", out, {{"QORAudioSizeId", c.size}, {"QORFrameRate", 14}}, seq), 0);
    const ToolRun probe = RunTool(
        "ffprobe -v error -select_streams a -show_entries stream=codec_name -of default=nw=1 " +
        Quote(out.string()));
    EXPECT_EQ(probe.out, std::string("codec_name=") + c.codec + "\n");
    // The samples are the two tones, in any byte order the tool reads.
    const fs::path raw = dir_ / "sound.raw";
    ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y -i " + Quote(out.string()) + " -f " +
                      c.rawFormat + " -c:a pcm_" + c.rawFormat + " " + Quote(raw.string()))
                  .status,
              0);
    const auto bytes = ReadAll(raw);
    ASSERT_EQ(bytes.size(), size_t(SamplesOfFrames(5)) * 2 * c.bytes);
    for (int64_t i : {int64_t(10), int64_t(4000), SamplesOfFrames(5) - 1}) {
      for (int ch = 0; ch < 2; ++ch) {
        const uint8_t* p = &bytes[size_t((i * 2 + ch) * c.bytes)];
        double v;
        if (c.size == 11) {
          float f;
          std::memcpy(&f, p, 4);
          v = f;
        } else {
          int32_t s = 0;
          std::memcpy(reinterpret_cast<uint8_t*>(&s) + (4 - c.bytes), p, size_t(c.bytes));
          v = s / 2147483648.0;
        }
        EXPECT_NEAR(v, host::ToneSample(ch, i, 48000), 1.0 / 32768) << i << " " << ch;
      }
    }
  }
}

// 96 kHz sound keeps its rate in the movie, and with it the length of the
// pictures, in every sample size a movie offers.
TEST_F(ExportTest, SoundAt96kHzKeepsItsRateAndLength) {
  REQUIRE_TOOLS("ffprobe", "ffmpeg");
  for (int32_t size : {3, 9, 11}) {
    SCOPED_TRACE(size);
    const fs::path out = dir_ / ("96k-" + std::to_string(size) + ".mov");
    host::SequenceSpec seq = Small(30);
    seq.width = 64, seq.height = 36;
    // clang-format off
    ASSERT_EQ(Export("MooV", out, {{"QORAudioRateId", 96000}, {"QORAudioSizeId", size}, {"QORFrameRate", 14}}, seq), 0);
    // clang-format on
    const ToolRun probe = RunTool(
        "ffprobe -v error -show_entries stream=codec_type,sample_rate,duration -of csv=p=0 " +
        Quote(out.string()));
    EXPECT_EQ(probe.out, "video,1.001000\naudio,96000,1.001000\n");
    // The samples are the tones at 96 kHz.
    const fs::path raw = dir_ / "sound.raw";
    ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y -i " + Quote(out.string()) +
                      " -f f32le -c:a pcm_f32le " + Quote(raw.string()))
                  .status,
              0);
    const auto bytes = ReadAll(raw);
    ASSERT_EQ(bytes.size(), size_t(96096) * 2 * 4);
    for (int64_t i : {int64_t(10), int64_t(50000), int64_t(96095)}) {
      for (int ch = 0; ch < 2; ++ch) {
        float v;
        std::memcpy(&v, &bytes[size_t((i * 2 + ch) * 4)], 4);
        EXPECT_NEAR(v, host::ToneSample(ch, i, 96000), 1.0 / 16384) << i << " " << ch;
      }
    }
  }
}

TEST_F(ExportTest, FieldsAndAspectReachTheMovie) {
  REQUIRE_TOOLS("ffprobe");
  struct Case {
    int32_t resolution, aspect, fields;
    const char* sar;
    const char* order;
  };
  const Case cases[] = {
      // The field atom's interleaved forms: detail 9 (upper field first)
      // and 14 (lower field first), which ffprobe calls tb and bt.
      {6, 1, 1, "4:3", "tb"},           // 1440 x 1080 is 4:3 whatever was chosen
      {3, 1, 0, "4:3", "progressive"},  // 960 x 720
      {5, 6, 2, "3:2", "bt"},           // 1280 x 1080
      // The chosen aspects are stored as the exact ratios their labels round.
      {0, 0, 0, "10:11", "progressive"},
      {1, 3, 0, "40:33", "progressive"},    // 720 x 486, NTSC widescreen
      {2, 2, 0, "128:117", "progressive"},  // 720 x 576, PAL
      {7, 6, 0, "3:2", "progressive"},      // 1920 x 1080, DVCPRO HD
      {7, 4, 0, "4:3", "progressive"},      // 1920 x 1080, HD anamorphic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sar);
    const fs::path out = dir_ / "fields.mov";
    fs::remove(out);
    host::SequenceSpec seq = Small(1);
    // clang-format off
    ASSERT_EQ(Export("MooV", out, {{"QORVideoResolution", c.resolution}, {"QORPixelAspectId", c.aspect},
                                   {"QORVideoFieldId", c.fields}},
                     seq, true, false),
              0);
    // clang-format on
    // clang-format off
    const ToolRun probe = RunTool("ffprobe -v error -select_streams v -show_entries stream=sample_aspect_ratio,field_order "
                                  "-of default=nw=1 " + Quote(out.string()));
    EXPECT_NE(probe.out.find(std::string("sample_aspect_ratio=") + c.sar), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find(std::string("field_order=") + c.order), std::string::npos) << probe.out;
    // clang-format on
  }
}

TEST_F(ExportTest, PreviewFoldersGetNoSound) {
  const fs::path folder = dir_ / "Render.PRV";
  fs::create_directories(folder);
  host::SequenceSpec seq = Small(2);
  ASSERT_EQ(Export("TPIC", folder / "clip0000.tga", {}, seq), 0);
  EXPECT_TRUE(host_->AudioRenderers().empty());
  for (const auto& e : fs::directory_iterator(folder)) EXPECT_NE(e.path().extension(), ".wav");
}

TEST_F(ExportTest, FailuresEndTheExportWithAnErrorAndLeaveNothingHeld) {
  host::SequenceSpec seq = Small(4);
  seq.width = 64, seq.height = 36;
  struct Case {
    const char* what;
    const char* type;
    std::vector<Setting> settings;
    std::function<void(host::ExportHost&, const fs::path&)> arrange;
    int32_t result;
  };
  const fs::path out = dir_ / "f" / "clip0000.tga";
  const Case cases[] = {
      // clang-format off
      {"cancelled", "TPIC", {}, [](host::ExportHost& h, const fs::path&) { h.CancelAtProgress(2); },
       kPrSuiteErrorExportCancelled},
      {"render fails", "TPIC", {}, [](host::ExportHost& h, const fs::path&) { h.FailRenderAt(1, kPrSuiteErrorOutOfMemory); },
       kPrSuiteErrorOutOfMemory},
      // The folder vanishes under the export: the next frame cannot be written.
      {"write fails", "TPIC", {},
       [](host::ExportHost& h, const fs::path& o) {
         // clang-format on
         h.onProgress = [o](float p) {
           if (p > 0.4f) fs::remove_all(o.parent_path());
         };
       },
       exportReturn_ErrWriteErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(out.parent_path());
    StartInstance(c.type, seq);
    for (const Setting& s : c.settings) Set(s.id, s.value);
    if (c.arrange) c.arrange(*host_, out);
    EXPECT_EQ(session_->Export(out.string(), 0, seq.Duration()), c.result);
    session_->EndInstance();
    EXPECT_TRUE(host_->Problems().empty()) << host_->Problems().front();
    fs::remove_all(out.parent_path());
  }
  // A file type that is none of the seven.
  StartHost(seq);
  ASSERT_EQ(session_->BeginInstance(host::TypeCode("JPEG")), 0);
  EXPECT_EQ(session_->Export((dir_ / "x.jpg").string(), 0, seq.Duration()),
            exportReturn_UnknownFileType);
  // A folder that does not exist cannot be created into.
  StartHost(seq);
  ASSERT_EQ(session_->BeginInstance(host::TypeCode("MooV")), 0);
  EXPECT_EQ(session_->Export((dir_ / "no" / "such" / "x.mov").string(), 0, seq.Duration()),
            exportReturn_ErrOpenErr);
  // Neither pictures nor sound: nothing to do.
  EXPECT_EQ(session_->Export((dir_ / "y.mov").string(), 0, seq.Duration(), false, false), 0);
  EXPECT_FALSE(fs::exists(dir_ / "y.mov"));
}

}  // namespace
