// Files that appear only when whole: a movie takes its name at Close, a
// frame file once written, a WAV side file at Close; a full disk stops the
// writing before the first write it has no room for, says which file and
// why, and keeps what was written finished (a movie that would replace an
// older one is given up instead, and the older one stays readable).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "foundation/pn_failure.h"
#include "media/pn_media_mov.h"
#include "media/pn_media_wav.h"
#include "media_test_util.h"
#include "test_seq_handler.h"

using namespace media_test;

namespace {

class WholeFilesTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    PnClearLastFailure();
  }

  static PnMediaWriteFormat Movie(int w, int h) {
    PnMediaWriteFormat f{};
    f.mediaType = kPnMediaVideo;
    f.image.pixelFormat = PnFourCC("2vuy");
    f.image.orientation = kPnTopToBottom;
    f.image.width = w;
    f.image.height = h;
    f.image.parNum = f.image.parDen = -1;
    f.timeScale = 25;
    f.timeRate = 1;
    return f;
  }

  // One frame of the movie in its own layout.
  static PnImageWriteFormat Frame(const PnImageFormatInfo& image,
                                  const std::vector<uint8_t>& bytes) {
    PnImageWriteFormat r{};
    r.pixelFormat = image.pixelFormat;
    r.width = image.width;
    r.height = uint32_t(image.height);
    r.bytesPerRow = image.bytesPerRow;
    r.orientation = kPnTopToBottom;
    r.frameNumber = -1;
    r.source = bytes.data();
    r.sourceSize = uint32_t(bytes.size());
    return r;
  }

  // Writes a movie of `frames` frames: the result of the first write that
  // failed, else of Close.
  PnErr WriteMovie(const char* name, int w, int h, int frames, int32_t access) {
    PnMediaMOV writer;
    auto f = Movie(w, h);
    PnErr r = writer.CreateMediaFile(name, nullptr, dir_.c_str(), nullptr, &f, access, 31, 0);
    if (r) return r;
    const std::vector<uint8_t> bytes(f.image.fileBytes, 0x80);
    for (int i = 0; i < frames; ++i) {
      auto frame = Frame(f.image, bytes);
      if ((r = writer.WriteImageFrame(&frame))) return r;
    }
    return writer.Close();
  }

  // No temporary stand-in of a file is left in the folder.
  void ExpectNoTemporaryFiles() {
    for (const auto& name : Files()) EXPECT_EQ(name.find(".~"), std::string::npos) << name;
  }
};

TEST_F(WholeFilesTest, AMovieFillingTheDiskIsGivenUpAndTheOlderOneStays) {
  ASSERT_EQ(WriteMovie("clip", 64, 32, 3, kPnAccessCreateNew), 0);
  const std::vector<uint8_t> older = ReadBytes(dir_ / "clip.mov");

  PnMediaMOV writer;
  auto f = Movie(320, 240);
  // Open-or-create: this movie is to replace the older one once complete.
  ASSERT_EQ(writer.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, kPnAccessOpenAlways,
                                   31, 0),
            0);
  const std::vector<uint8_t> bytes(f.image.fileBytes, 0x80);
  int written = 0;
  PnErr failed = 0;
  {
    FileSizeLimit disk(4 << 20);
    for (; written < 40; ++written) {
      auto frame = Frame(f.image, bytes);
      if ((failed = writer.WriteImageFrame(&frame)) != 0) break;
      // Meanwhile the older movie stands whole under the name.
      if (written == 2) {
        EXPECT_EQ(ReadBytes(dir_ / "clip.mov"), older);
      }
    }
    EXPECT_NE(failed, 0);
    EXPECT_GT(written, 2);
    EXPECT_LT(written, 40);
    // Writing stopped at the first failure.
    auto frame = Frame(f.image, bytes);
    EXPECT_EQ(writer.WriteImageFrame(&frame), kPnErrFailure);
    EXPECT_EQ(writer.Close(), kPnErrFailure);
  }
  EXPECT_EQ(PnLastFailureText(), "Cannot write " + Path("clip.mov") +
                                     ": the file would grow beyond the largest size allowed.");
  EXPECT_EQ(Files(), std::vector<std::string>{"clip.mov"});
  EXPECT_EQ(ReadBytes(dir_ / "clip.mov"), older);
  if (HaveTool("ffprobe")) {
    EXPECT_EQ(RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames,width "
                      "-of csv=p=0 " +
                          Quote(Path("clip.mov")),
                      false)
                  .out,
              "64,3\n");
  }
}

// A movie of a name of its own that runs out of room ends where it
// stands: the frames written before are finished into a movie other
// programs play, and the frame that found no room is refused whole.
TEST_F(WholeFilesTest, AMovieThatRunsOutOfRoomKeepsTheFramesWritten) {
  PnMediaMOV writer;
  auto f = Movie(320, 240);
  ASSERT_EQ(
      writer.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, kPnAccessCreateNew, 31, 0),
      0);
  std::vector<uint8_t> bytes(f.image.fileBytes);
  int written = 0;
  {
    FileSizeLimit disk(4 << 20);
    for (; written < 40; ++written) {
      std::fill(bytes.begin(), bytes.end(), uint8_t(0x10 + 4 * written));
      auto frame = Frame(f.image, bytes);
      if (writer.WriteImageFrame(&frame) != 0) break;
    }
    EXPECT_GT(written, 2);
    EXPECT_LT(written, 40);
    auto frame = Frame(f.image, bytes);
    EXPECT_EQ(writer.WriteImageFrame(&frame), kPnErrFailure) << "writing stops at the failure";
    EXPECT_EQ(writer.Close(), kPnErrSuccess);
  }
  EXPECT_EQ(PnLastFailureText(), "Cannot write " + Path("clip.mov") +
                                     ": the file would grow beyond the largest size allowed.");
  EXPECT_EQ(Files(), std::vector<std::string>{"clip.mov"});
  // No room held for the writing is left with the movie.
  struct stat st {};
  ASSERT_EQ(::stat(Path("clip.mov").c_str(), &st), 0);
  EXPECT_LT(int64_t(st.st_blocks) * 512, int64_t(st.st_size) + (64 << 10));
  if (!HaveTool("ffmpeg")) return;
  // Every frame decodes, as written.
  const std::string raw =
      RunTool("ffmpeg -v error -i " + Quote(Path("clip.mov")) + " -f rawvideo -pix_fmt uyvy422 -",
              false)
          .out;
  ASSERT_EQ(raw.size(), size_t(written) * f.image.fileBytes);
  for (int k = 0; k < written; ++k)
    EXPECT_EQ(uint8_t(raw[size_t(k) * f.image.fileBytes + 7]), uint8_t(0x10 + 4 * k)) << k;
}

TEST_F(WholeFilesTest, AMovieTakesItsNameOnlyWhenClosed) {
  PnMediaMOV writer;
  auto f = Movie(64, 32);
  ASSERT_EQ(
      writer.CreateMediaFile("new", nullptr, dir_.c_str(), nullptr, &f, kPnAccessCreateNew, 31, 0),
      0);
  const std::vector<uint8_t> bytes(f.image.fileBytes, 0x80);
  auto frame = Frame(f.image, bytes);
  ASSERT_EQ(writer.WriteImageFrame(&frame), 0);
  // Being written: only the temporary stand-in, named after the movie.
  const auto during = Files();
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind("new.mov.~", 0), 0u) << during[0];
  char name[kPnMediaTextChars];
  ASSERT_EQ(writer.GetVideoFileName(name), 0);
  EXPECT_EQ(std::string(name), Path("new.mov"));
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"new.mov"});

  // A create (access 4) refuses the name now, before anything is made.
  PnMediaMOV again;
  auto g = Movie(64, 32);
  EXPECT_EQ(
      again.CreateMediaFile("new", nullptr, dir_.c_str(), nullptr, &g, kPnAccessCreateNew, 31, 0),
      kPnErrCreateVideoFile);
  EXPECT_EQ(PnLastFailureText(),
            "Cannot create " + Path("new.mov") + ": a file of that name exists.");
  EXPECT_EQ(Files(), std::vector<std::string>{"new.mov"});
}

TEST_F(WholeFilesTest, RefusalsKnownBeforeWritingMakeNothing) {
  struct Case {
    uint32_t code;
    int w, h;
    std::string name;
    PnErr result;
    std::string says;
  };
  const std::string longName(260, 'n');
  const Case cases[] = {
      // clang-format off
      {PnFourCC("dvhd"), 720, 486, "hd", kPnErrEncodeResolution,
       "DVCPRO HD cannot encode 720x486: it encodes only 1280x1080, 1440x1080, 1920x1080, 1280x720 and 960x720."},
      {PnFourCC("dv26"), 1920, 1080, "sd", kPnErrEncodeResolution,
       "DV25 cannot encode 1920x1080: it encodes only 720x480 and 720x576."},
      {PnFourCC("dvhd"), 1280, 1080, "hd60", kPnErrEncodeResolution,
       "DVCPRO HD cannot encode 1280x1080 at 25 fps: it encodes 1440x1080 at 25 and 50 fps, 1280x1080 "
       "at the other rates, and 1920x1080, 1280x720 and 960x720 at any rate."},
      {PnFourCC("2vuy"), 64, 32, longName, kPnErrCreateVideoFile,
       "Cannot create " + Path(longName + ".mov") + ": the name is too long for the file system."},
      // clang-format on
  };
  for (const Case& c : cases) {
    PnClearLastFailure();
    PnMediaMOV writer;
    auto f = Movie(c.w, c.h);
    f.image.pixelFormat = c.code;
    EXPECT_EQ(writer.CreateMediaFile(c.name.c_str(), nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0),
              c.result);
    EXPECT_EQ(PnLastFailureText(), c.says);
  }
  EXPECT_TRUE(Files().empty());
}

// A DV raster belongs to one field-rate system (1280x1080 and 720x480 to
// the 60-Hz one, 1440x1080 and 720x576 to the 50-Hz one; the full rasters
// and 960x720 to both): at a rate of its system the movie is written and
// its DIF data (ffmpeg's DV muxer takes them out as they are) run at the
// movie's system; at the other system's rate it is refused before any file
// is made, with the sizes each system takes.
TEST_F(WholeFilesTest, DvRastersAreCodedOnlyInTheSystemOfTheirRate) {
  if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    uint32_t code;
    int w, h;
    uint32_t scale, rate;
    bool written;
  };
  const Case cases[] = {
      // clang-format off
      {PnFourCC("dvhd"), 1280, 1080, 24000, 1001, true},  {PnFourCC("dvhd"), 1280, 1080, 25, 1, false},
      {PnFourCC("dvhd"), 1440, 1080, 25, 1, true},        {PnFourCC("dvhd"), 1440, 1080, 60000, 1001, false},
      {PnFourCC("dvhd"), 1920, 1080, 25, 1, true},        {PnFourCC("dvhd"), 960, 720, 50, 1, true},
      {PnFourCC("dv26"), 720, 480, 30000, 1001, true},    {PnFourCC("dv26"), 720, 480, 25, 1, false},
      {PnFourCC("dv51"), 720, 576, 25, 1, true},          {PnFourCC("dv51"), 720, 576, 30000, 1001, false},
      // clang-format on
  };
  const auto fiftyHertz = [](const std::string& rate) { return rate == "25/1" || rate == "50/1"; };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + "_" +
                             std::to_string(c.scale) + "_" + std::to_string(c.rate);
    SCOPED_TRACE(name);
    PnClearLastFailure();
    PnMediaMOV writer;
    auto f = Movie(c.w, c.h);
    f.image.pixelFormat = c.code;
    f.timeScale = c.scale;
    f.timeRate = c.rate;
    const PnErr created =
        writer.CreateMediaFile(name.c_str(), nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0);
    if (!c.written) {
      EXPECT_EQ(created, kPnErrEncodeResolution);
      EXPECT_NE(PnLastFailureText().find(" cannot encode " + std::to_string(c.w) + "x" +
                                         std::to_string(c.h) + " at "),
                std::string::npos)
          << PnLastFailureText();
      for (const std::string& file : Files()) EXPECT_NE(file.rfind(name, 0), 0u) << file;
      continue;
    }
    ASSERT_EQ(created, 0) << PnLastFailureText();
    // Mid grey, in 4:2:2 at the movie's own raster.
    const std::vector<uint8_t> bytes(f.image.fileBytes, 0x80);
    auto frame = Frame(f.image, bytes);
    ASSERT_EQ(writer.WriteImageFrame(&frame), 0);
    ASSERT_EQ(writer.Close(), 0);
    // The DIF data's own rate, as ffmpeg's DV reader takes it from them.
    std::string difRate = RunTool("ffmpeg -v error -i " + Quote(Path(name + ".mov")) +
                                      " -c copy -f dv - | ffprobe -v error -f dv -show_entries "
                                      "stream=r_frame_rate -of csv=p=0 -",
                                  false)
                              .out;
    while (!difRate.empty() && difRate.back() == '\n') difRate.pop_back();
    const bool movieFifty = c.scale == 25 * c.rate || c.scale == 50 * c.rate;
    EXPECT_EQ(fiftyHertz(difRate), movieFifty) << difRate;
  }
}

// A sequence whose sound file runs out of room stops before the frame it
// could not give its sound: the frames written stay, each whole, with
// their sound to the sample and the side-car that names them.
TEST_F(WholeFilesTest, ASequenceThatRunsOutOfRoomKeepsWholeFramesWithTheirSound) {
  constexpr int kSide = 64;  // 16 KiB frames
  auto f = PnMediaWriteFormat{};
  f.mediaType = kPnMediaVideoAudioFiles;
  f.image.pixelFormat = kPixFmt_bgrA;
  f.image.orientation = kPnTopToBottom;
  f.image.width = f.image.height = kSide;
  f.openFirst = 1;
  f.audio.audioFormat = kPnAudio16au;
  f.audio.bits = 16;
  f.audio.channels = 2;
  f.audio.sampleRate = 48000.0f;
  f.audio.tracks = 1;
  f.timeScale = 30;
  f.timeRate = 1;
  TestSeqHandler h;
  ASSERT_EQ(
      h.CreateMediaFile("clip", nullptr, dir_.c_str(), dir_.c_str(), &f, kPnAccessCreateNew, 31, 0),
      0);
  const std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0x40);
  const std::vector<uint8_t> sound(1600 * 4, 0x11);
  const auto frame = [&] {
    PnImageWriteFormat w{};
    w.pixelFormat = kPixFmt_bgrA;
    w.width = w.height = kSide;
    w.bytesPerRow = kSide * 4;
    w.orientation = kPnTopToBottom;
    w.frameNumber = -1;
    w.source = pixels.data();
    w.sourceSize = uint32_t(pixels.size());
    return w;
  };
  int frames = 0;
  {
    // Frame files fit; the sound file outgrows the disk after a few frames.
    FileSizeLimit disk(40 * 1024);
    for (; frames < 30; ++frames) {
      PnImageWriteFormat w = frame();
      if (h.WriteImageFrame(&w) != 0) break;
      PnAudioWriteFormat a{};
      a.samples = sound.data();
      a.byteCount = int32_t(sound.size());
      ASSERT_EQ(h.WriteAudioSample(&a), 0) << "a frame is written with room for its sound";
    }
    EXPECT_GT(frames, 2);
    EXPECT_LT(frames, 30);
    PnImageWriteFormat w = frame();
    EXPECT_EQ(h.WriteImageFrame(&w), kPnErrFailure) << "writing stops at the failure";
    EXPECT_EQ(h.Close(), kPnErrFailure);
  }
  EXPECT_EQ(PnLastFailureText(), "Cannot write " + Path("clip.wav") +
                                     ": the file would grow beyond the largest size allowed.");
  auto files = Files();
  for (const char* kept : {"clip.wav", "clip_000000.qor"}) {
    const auto at = std::find(files.begin(), files.end(), kept);
    ASSERT_NE(at, files.end()) << kept;
    files.erase(at);
  }
  ASSERT_EQ(files.size(), size_t(frames));
  for (const auto& name : files) {
    EXPECT_EQ(name.substr(name.size() - 4), ".tst") << name;
    EXPECT_EQ(fs::file_size(dir_ / name), TestSeqHandler::kHeader + size_t(kSide) * kSide * 4)
        << name;
  }
  EXPECT_EQ(fs::file_size(dir_ / "clip.wav"), 44 + size_t(frames) * sound.size());
  if (HaveTool("soxi")) {
    EXPECT_EQ(RunTool("soxi -s " + Quote(Path("clip.wav"))).out,
              std::to_string(frames * 1600) + "\n");
  }
  ExpectNoTemporaryFiles();
}

TEST_F(WholeFilesTest, WavFilesTakeTheirNamesAtCloseAndReplaceOnlyWhenAsked) {
  auto write = [&](int32_t access, int16_t value) {
    auto f = AudioFormat(kPnAudio16au, 16, 1, 48000.0f, 2);
    PnMediaWAV wav;
    PnErr r = wav.CreateMediaFile("snd", nullptr, nullptr, dir_.c_str(), &f, access, 31, 0);
    if (r) return r;
    const std::vector<int16_t> samples(480, value);
    for (int t = 0; t < 2 && !r; ++t) {
      PnAudioWriteFormat a{};
      a.track = t;
      a.samples = reinterpret_cast<const uint8_t*>(samples.data());
      a.byteCount = int32_t(samples.size() * 2);
      r = wav.WriteAudioSample(&a);
    }
    // Not there before Close.
    EXPECT_EQ(Exists("snd.wav"), access == kPnAccessOpenAlways);
    return r ? r : wav.Close();
  };
  ASSERT_EQ(write(kPnAccessCreateNew, 1), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"snd.wav", "snd_A2.wav"}));
  const auto first = ReadBytes(dir_ / "snd_A2.wav");
  // A create refuses the existing names; open-or-create replaces them.
  EXPECT_EQ(write(kPnAccessCreateNew, 2), kPnErrCreateAudioFile);
  EXPECT_EQ(ReadBytes(dir_ / "snd_A2.wav"), first);
  ASSERT_EQ(write(kPnAccessOpenAlways, 3), 0);
  EXPECT_NE(ReadBytes(dir_ / "snd_A2.wav"), first);
  EXPECT_EQ(Files(), (std::vector<std::string>{"snd.wav", "snd_A2.wav"}));
}

}  // namespace
