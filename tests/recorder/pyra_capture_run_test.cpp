// Captures on the software card into the writers of both builds, judged by
// independent tools: ffprobe for movies, ImageMagick for sequences, soxi
// for the sound files, xmllint for the side-car; pictures by their decoded
// bytes against the card's input generator.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pyra_capture_fixture.h"

namespace {

constexpr cardsim::FrameRate kNTSC{30000, 1001};

std::string Probe(const std::string& what, const std::string& file) {
  return RunTool("ffprobe -v error " + what + " -of default=nw=1 " + Quote(file)).out;
}

struct WriterCase {
  const char* name;
  PnRecorderBuild build;
  int32_t type;
  const char* extension;  // of the picture files
  const char* style;
};

// One capture per writer of each build, each its own test.
class EveryWriter : public PyraCaptureTest, public ::testing::WithParamInterface<WriterCase> {};

using B = PnRecorderBuild;
const WriterCase kWriterCases[] = {
    {"MovieMOV", B::kMovie, 0, ".mov", "Video + Audio"},
    {"MovieDPX", B::kMovie, 2, ".dpx", "Video - Audio"},
    {"MovieCIN", B::kMovie, 3, ".cin", "Video - Audio"},
    {"MovieTGA", B::kMovie, 4, ".tga", "Video - Audio"},
    {"MovieBMP", B::kMovie, 5, ".bmp", "Video - Audio"},
    {"MovieTIF", B::kMovie, 6, ".tif", "Video - Audio"},
    {"MovieYUV", B::kMovie, 7, ".yuv", "Video - Audio"},
    {"SequenceDPX", B::kSequence, 0, ".dpx", "Video - Audio"},
    {"SequenceCIN", B::kSequence, 1, ".cin", "Video - Audio"},
    {"SequenceTGA", B::kSequence, 2, ".tga", "Video - Audio"},
    {"SequenceBMP", B::kSequence, 3, ".bmp", "Video - Audio"},
    {"SequenceTIF", B::kSequence, 4, ".tif", "Video - Audio"},
    {"SequenceYUV", B::kSequence, 5, ".yuv", "Video - Audio"},
};

// A hundred frames with sound: the movie's frames, rate, size and sound
// length by ffprobe; a sequence's files by ImageMagick, its WAV side file
// by soxi and, in the sequence build, its side-car by xmllint.
TEST_P(EveryWriter, TakesHundredFramesWithSound) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("identify");
  SKIP_WITHOUT_TOOL("soxi");
  SKIP_WITHOUT_TOOL("xmllint");
  const WriterCase& c = GetParam();
  PnPyraCapture& e = Engine(c.build);
  Choose(c.type, c.style);
  const int delay = e.Card().GetVideoInputFrameDelay();
  Capture(100);
  EXPECT_EQ(e.GetFrameCount(), 100);
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  EXPECT_EQ(e.GetWriterFailure(), kPnErrSuccess);
  const uint64_t samples = cardsim::AudioSamplesBefore(100 + delay, kNTSC, 48000);

  if (std::string(c.extension) == ".mov") {
    const auto video = KeyValues(Probe("-count_frames -select_streams v:0 -show_entries "
                                       "stream=nb_read_frames,r_frame_rate,width,height",
                                       Path("clip.mov")));
    EXPECT_EQ(video.at("nb_read_frames"), "100");
    EXPECT_EQ(video.at("r_frame_rate"), "30000/1001");
    EXPECT_EQ(video.at("width"), "720");
    EXPECT_EQ(video.at("height"), "486");
    const auto audio = KeyValues(
        Probe("-select_streams a:0 -show_entries stream=sample_rate,duration_ts", Path("clip.mov")));
    EXPECT_EQ(audio.at("sample_rate"), "48000");
    EXPECT_EQ(audio.at("duration_ts"), std::to_string(samples));
    return;
  }
  const auto frames = Files(c.extension);
  ASSERT_EQ(frames.size(), 100u);
  if (std::string(c.extension) != ".yuv") {
    EXPECT_EQ(RunTool("identify -format '%w %h' " + Quote(frames[0])).out, "720 486");
  }
  const auto wavs = Files(".wav");
  ASSERT_EQ(wavs.size(), 1u);
  EXPECT_EQ(RunTool("soxi -s " + Quote(wavs[0])).out, std::to_string(samples) + "\n");
  if (c.build == B::kSequence) {
    ASSERT_TRUE(Exists("clip.qor"));
    EXPECT_EQ(RunTool("xmllint --noout " + Quote(Path("clip.qor"))).status, 0);
    EXPECT_NE(ReadText("clip.qor").find(std::filesystem::path(frames[0]).filename().string()),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(PyraCapture, EveryWriter, ::testing::ValuesIn(kWriterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The movie's 2vuy frames and a TIFF sequence's RGB frames hold the bytes
// the card's input carried, frame by frame.
TEST_F(PyraCaptureTest, DecodedPicturesAreTheInputsFrames) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  const std::string convert = ImageMagickConvert();
  if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
  struct Case {
    PnRecorderBuild build;
    int32_t type;
    const char* videoFormat;
    uint32_t bytesPerPixel;
  };
  const Case cases[] = {{PnRecorderBuild::kMovie, 0, "'2vuy'", 2},
                        {PnRecorderBuild::kSequence, 4, "8-bit RGB 4:4:4(LE) - B2T", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytesPerPixel);
    PnPyraCapture& e = Engine(c.build, "720x486 @ 29.97i", 0x14,
                              c.build == PnRecorderBuild::kMovie ? "mov" : "tif");
    Choose(c.type, "Video Only", c.videoFormat);
    owner_.parms.durationFrames = 12;
    Capture(12);
    ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
    const uint64_t frameBytes = 720ull * 486 * c.bytesPerPixel;
    for (int frame : {0, 5, 11}) {
      SCOPED_TRACE(frame);
      std::string raw;
      if (c.build == PnRecorderBuild::kMovie) {
        raw = RunTool("ffmpeg -v error -i " + Quote((folder_ / "clip.mov").string()) +
                          " -vf \'select=eq(n\\," + std::to_string(frame) +
                          ")\' -frames:v 1 -f rawvideo -pix_fmt uyvy422 -",
                      false)
                  .out;
      } else {
        raw = RunTool(convert + " " + Quote(Files(".tif")[frame]) + " -auto-orient -depth 8 rgb:-", false).out;
      }
      ASSERT_EQ(raw.size(), frameBytes);
      uint64_t mismatches = 0;
      for (uint64_t k = 0; k < frameBytes; k += 97) {
        mismatches += static_cast<uint8_t>(raw[k]) != GeneratorByte(frame, k);
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
}

// A DPX sequence longer than the ring of slots, its files written two at a
// time: every frame file holds its own input frame, in order, none of them
// a later frame that refilled its slot while the file was being written.
TEST_F(PyraCaptureTest, DpxFramesHoldTheInputsFramesInOrder) {
  constexpr int kFrames = 40;
  PnPyraCapture& e = Engine(PnRecorderBuild::kSequence, "720x486 @ 29.97i", 0x14, "dpx");
  Choose(0, "Video Only");
  owner_.parms.durationFrames = kFrames;
  Capture(kFrames);
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  ASSERT_EQ(e.GetWriterFailure(), kPnErrSuccess);
  const auto files = Files(".dpx");
  ASSERT_EQ(files.size(), size_t(kFrames));
  for (size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(files[n]);
    std::ifstream in(files[n], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 2048u);
    const bool big = bytes.compare(0, 4, "SDPX") == 0;
    uint32_t offset = 0;
    for (int i = 0; i < 4; ++i)
      offset |= uint32_t(uint8_t(bytes[size_t(4 + i)])) << (8 * (big ? 3 - i : i));
    ASSERT_LT(offset, bytes.size());
    uint64_t mismatches = 0;
    for (uint64_t k = 0; offset + k < bytes.size(); k += 97)
      mismatches += static_cast<uint8_t>(bytes[offset + k]) != GeneratorByte(n, k);
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace

namespace {

// The 10-bit sample at position `sample` of a v210 row (groups of six
// pixels in four words; each word holds three samples, Cb Y Cr Y ... in
// order), from the card's words.
uint32_t V210Sample(const std::vector<uint32_t>& words, size_t sample) {
  return (words[sample / 3] >> (10 * (sample % 3))) & 0x3FF;
}

// Every 4:2:2 and 16-bit writer format of the movie build captures: the
// movie holds the card's frames as the card delivered them, which ffprobe
// names and ffmpeg decodes to the card's own samples.
TEST_F(PyraCaptureTest, MovieFormatsOfTheCardsOwnLayoutsDecodeToItsSamples) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("ffmpeg");
  constexpr int kWidth = 1920, kHeight = 1080, kFrames = 4, kPicture = 2;
  struct Case {
    const char* videoFormat;
    const char* codec;    // ffprobe's codec and pixel format
    const char* pixFmt;
  };
  const Case cases[] = {{"'v210'", "v210", "yuv422p10le"},
                        {"'yuy2'", "rawvideo", "yuyv422"},
                        {"'b48r'", "rawvideo", "rgb48be"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoFormat);
    PnPyraCapture& e =
        Engine(PnRecorderBuild::kMovie, "1920x1080 @ 29.97i", 0x44, "fmt" + std::to_string(n++));
    Choose(0, "Video Only", c.videoFormat);
    signal_.videoBytes = kWidth * kHeight * 6;  // the largest of the frames
    owner_.parms.durationFrames = kFrames;
    Capture(kFrames);
    ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
    ASSERT_EQ(e.GetWriterFailure(), kPnErrSuccess) << e.GetFailureText();
    const std::string movie = (folder_ / "clip.mov").string();
    const auto probe = KeyValues(RunTool("ffprobe -v error -count_frames -show_entries "
                                         "stream=codec_name,pix_fmt,nb_read_frames -of "
                                         "default=nw=1 " +
                                         Quote(movie))
                                     .out);
    EXPECT_EQ(probe.at("codec_name"), c.codec);
    EXPECT_EQ(probe.at("pix_fmt"), c.pixFmt);
    EXPECT_EQ(probe.at("nb_read_frames"), std::to_string(kFrames));
    const std::string raw =
        RunTool("ffmpeg -v error -i " + Quote(movie) + " -vf 'select=eq(n\\," +
                    std::to_string(kPicture) + ")' -frames:v 1 -f rawvideo -pix_fmt " + c.pixFmt +
                    " -",
                false)
            .out;
    const std::string format = c.pixFmt;
    if (format == "yuv422p10le") {
      // Planes of 16-bit samples; the card's rows are 1920 pixels in 320
      // groups of 16 bytes (5120 bytes).
      ASSERT_EQ(raw.size(), size_t(kWidth) * kHeight * 2 * 2);
      const auto plane = [&](size_t offset, size_t i) {
        return uint32_t(uint8_t(raw[offset + 2 * i])) | uint32_t(uint8_t(raw[offset + 2 * i + 1])) << 8;
      };
      const size_t yPlane = 0, cbPlane = size_t(kWidth) * kHeight * 2,
                   crPlane = cbPlane + size_t(kWidth / 2) * kHeight * 2;
      uint64_t mismatches = 0;
      for (int y : {0, 1, 539, 1079}) {
        std::vector<uint32_t> row(5120 / 4);
        for (size_t w = 0; w < row.size(); ++w)
          row[w] = cardsim::InputPatternWord(kPicture, uint32_t(y * row.size() + w));
        for (int x = 0; x < kWidth; x += 7) {
          // Sample order along the row: Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 ...
          mismatches += plane(yPlane, size_t(y) * kWidth + x) != V210Sample(row, size_t(2 * x + 1));
          if (x % 2 == 0) {
            mismatches += plane(cbPlane, size_t(y) * kWidth / 2 + x / 2) != V210Sample(row, size_t(2 * x));
            mismatches += plane(crPlane, size_t(y) * kWidth / 2 + x / 2) != V210Sample(row, size_t(2 * x + 2));
          }
        }
      }
      EXPECT_EQ(mismatches, 0u);
      continue;
    }
    // Bytes as the card sent them; 16-bit RGB's words go big-endian into
    // the movie.
    const size_t bytesPerPixel = format == "rgb48be" ? 6 : 2;
    ASSERT_EQ(raw.size(), size_t(kWidth) * kHeight * bytesPerPixel);
    uint64_t mismatches = 0;
    for (size_t k = 0; k < raw.size(); k += 97) {
      const size_t card = bytesPerPixel == 6 ? k ^ 1 : k;
      mismatches += uint8_t(raw[k]) != GeneratorByte(kPicture, card);
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
