// The movie handler: what it writes reads back frame for frame and sample
// for sample, ffprobe and ffmpeg read what it writes, and it reads movies
// ffmpeg made.
#include "media/pn_media_mov.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "foundation/temp_dir.h"
#include "media/pn_media_mov_tables.h"
#include "media/qt_atoms.h"
#include "tool_runner.h"

namespace {

// Fills a buffer with bytes that a test can rebuild later from the same size and seed. The values
// repeat every 256 bytes inside a 512-byte block, and the i >> 9 term moves each block on by one,
// so data displaced by 512 bytes does not match. Seeds 0 and 1 differ by 29 at every byte, which
// makes a swapped frame or track show up.
std::vector<uint8_t> Pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + seed * 29 + (i >> 9));
  return v;
}

// A 4:2:2 picture in UYVY order that DV can carry: smooth ramps in legal range.
std::vector<uint8_t> Uyvy(int w, int h, int seed) {
  // Each pass of the inner loop writes one four-byte group for two pixels, so w has to be even.
  // Rows are w * 2 bytes with no padding, which is what callers rely on when they pass the picture
  // as '2vuy'.
  std::vector<uint8_t> v(size_t(w) * 2 * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 2) {
      uint8_t* p = &v[(size_t(y) * w + x) * 2];
      // Cb stays within 128 to 167 and steps once in eight pixels. The slow change keeps the loss
      // small when DV reduces the chroma resolution.
      p[0] = uint8_t(128 + (x / 8 + seed) % 40);
      // Luma runs from 40 to 199 and then wraps. A seed one higher moves the ramp by 8, so
      // consecutive frames differ by more than the error the DV round trip allows on average.
      p[1] = uint8_t(40 + (x + y + seed * 8) % 160);
      p[2] = uint8_t(110 + (y / 8) % 30);
      p[3] = uint8_t(40 + (x + 1 + y + seed * 8) % 160);
    }
  return v;
}

// Returns the 32 hex digits followed by the newline that cut prints. Md5Of removes that newline.
std::string Md5Hex(const std::string& path) {
  return RunTool("md5sum " + Quote(path) + " | cut -c1-32", false).out;
}

// Gives the MD5 of a buffer in the form FrameMd5s returns, so the two can be compared as strings.
// The scratch file is overwritten by each call.
std::string Md5Of(const std::vector<uint8_t>& bytes, const std::string& scratch) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement. md5sum
  // would otherwise run on a file that may still be incomplete.
  std::ofstream(scratch, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  std::string s = Md5Hex(scratch);
  while (!s.empty() && (s.back() == '\n')) s.pop_back();
  return s;
}

// framemd5 lines: "0, pts, pts, duration, size, md5".
std::vector<std::string> FrameMd5s(const std::string& out) {
  // Collects the last comma-separated field of each data line, in file order. The search starts at
  // the first newline, so the very first line is passed over; in framemd5 output that is a '#'
  // header line.
  std::vector<std::string> md5s;
  size_t at = 0;
  while ((at = out.find('\n', at)) != std::string::npos) {
    // Moves to the first character of the next line. After the final newline this equals
    // out.size(), which the test below turns away before indexing.
    ++at;
    if (at < out.size() && out[at] != '#') {
      // If the last line has no newline, end is npos and the length becomes huge; substr then
      // stops at the end of the text.
      size_t end = out.find('\n', at);
      std::string line = out.substr(at, end - at);
      size_t comma = line.rfind(',');
      if (comma != std::string::npos) {
        std::string m = line.substr(comma + 1);
        while (!m.empty() && m.front() == ' ') m.erase(m.begin());
        // A field that is not 32 characters long is dropped without a message. Callers notice it
        // because they compare the whole list or check its length.
        if (m.size() == 32) md5s.push_back(m);
      }
    }
  }
  return md5s;
}

// ffmpeg's decode of a movie's video as raw frames of the given layout.
std::vector<uint8_t> FfmpegRaw(const std::string& movie, const char* pixFmt,
                               const std::string& out) {
  // The exit status is not looked at here. A failed run leaves a missing or short file, so callers
  // must check the size of the result before indexing into it, as both DV comparisons do.
  RunTool("ffmpeg -v error -y -threads 1 -i " + Quote(movie) + " -map 0:v -f rawvideo -pix_fmt " +
          pixFmt + " " + Quote(out));
  std::ifstream in(out, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// One DV frame decoded by us and by ffmpeg, both 4:2:2 in UYVY order: the
// same decoder core gives the same luma; 4:1:1 and 4:2:0 chroma is brought
// to 4:2:2 by different filters, so it only has to be close.
void ExpectSameDecode(const std::vector<uint8_t>& ours, const uint8_t* theirs, int frame) {
  // Counts differing luma bytes and sums the chroma differences over one frame. The pointer theirs
  // must have at least ours.size() bytes behind it, since nothing here checks that.
  size_t lumaDiffer = 0;
  double chroma = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int d = std::abs(int(ours[i]) - int(theirs[i]));
    // In UYVY order the odd bytes are luma and the even ones chroma.
    if (i % 2)
      lumaDiffer += d != 0;
    else
      chroma += d;
  }
  EXPECT_EQ(lumaDiffer, 0u) << "frame " << frame;
  // The limit is on the mean over the chroma bytes, which are half of the frame. For 720x480 that
  // is 345600 samples, so the differences may add up to just under 1036800. An empty frame gives
  // 0/0, which fails this comparison.
  EXPECT_LT(chroma / double(ours.size() / 2), 3.0) << "frame " << frame;
}

// Builds the block that CreateMediaFile takes and completes. The frame rate is scale / rate, so
// 30000 and 1001 mean 29.97 frames a second. Row length and frame size are left at zero, and tests
// read them from the same block after the create.
PnMediaWriteFormat VideoFormat(uint32_t code, int w, int h, uint32_t scale, uint32_t rate,
                               uint32_t type = kPnMediaVideo, int field = 0) {
  // Value initialisation zeroes the audio block too, so a format has no audio until AddAudio fills
  // it in.
  PnMediaWriteFormat f{};
  f.mediaType = type;
  f.image.pixelFormat = code;
  f.image.orientation = kPnTopToBottom;
  f.image.fieldOrder = field;
  f.image.width = w;
  f.image.height = h;
  f.image.parNum = f.image.parDen = -1;
  f.timeScale = scale;
  f.timeRate = rate;
  return f;
}

// Adds audio to a format made by VideoFormat. It leaves mediaType alone, and that decides whether
// the block counts: with kPnMediaVideo the audio is ignored. bytesPerSampleFrame is filled in by
// the create.
void AddAudio(PnMediaWriteFormat& f, uint32_t code, float rate, uint32_t channels, uint32_t tracks,
              uint8_t bigEndian) {
  f.audio.audioFormat = code;
  f.audio.sampleRate = rate;
  f.audio.channels = channels;
  f.audio.tracks = tracks;
  f.audio.bigEndian = bigEndian;
}

// Describes one source frame for WriteImageFrame. The request holds a pointer into bytes, so the
// vector must stay alive and must not be resized until the write has returned.
PnImageWriteFormat FrameRequest(const PnImageFormatInfo& image, uint32_t code,
                                const std::vector<uint8_t>& bytes, uint32_t bytesPerRow) {
  PnImageWriteFormat r{};
  r.pixelFormat = code;
  r.width = image.width;
  r.height = uint32_t(image.height);
  r.bytesPerRow = bytesPerRow;
  r.orientation = kPnTopToBottom;
  r.frameNumber = -1;
  r.source = bytes.data();
  r.sourceSize = uint32_t(bytes.size());
  return r;
}

// Prepares a read into out, sized and laid out as the movie's own frames. A caller that asks for a
// layout with longer rows has to set dstBytesPerRow and provide a larger buffer itself.
PnImageReadFormat ReadRequest(const PnImageFormatInfo& image, uint32_t code, int frame,
                              std::vector<uint8_t>& out) {
  PnImageReadFormat r{};
  r.pixelFormat = code;
  r.dstWidth = image.width;
  r.dstHeight = image.height;
  r.dstBytesPerRow = int32_t(image.bytesPerRow);
  r.dstOrientation = kPnTopToBottom;
  r.frameNumber = frame;
  // The 0xEE fill makes bytes that the reader leaves untouched show up as differences in the
  // comparison that follows.
  out.assign(image.fileBytes, 0xEE);
  r.destination = out.data();
  r.destinationSize = int32_t(out.size());
  return r;
}

// Fixture that fixes the long argument lists of create and open, so that tests name just the movie
// and the format. Both helpers hand back the error code without asserting, because many tests
// expect a refusal.
class MovTest : public TempDirTest {
 protected:
  std::string Movie(const std::string& name) const { return Path(name + ".mov"); }

  // Creates name.mov in the test folder, anew: a create (access 4) refuses
  // a movie of that name from an earlier case.
  PnErr Create(PnMediaMOV& mov, const std::string& name, PnMediaWriteFormat& f) {
    // Removing a file that does not exist is not an error here, so the first create of a name
    // needs no check.
    std::filesystem::remove(Movie(name));
    return mov.CreateMediaFile(name.c_str(), nullptr, dir_.string().c_str(), nullptr, &f, 4, 31, 0);
  }
  // The sixth-from-first settings are the same for every test; access 1 asks for an existing file,
  // and ReadRefusesBuffersTooSmallAndClampsFrames shows that access 2 is refused.
  PnErr Open(PnMediaMOV& mov, const std::string& path, PnMediaReadFormat& f) {
    return mov.OpenMediaFile(path.c_str(), 1, nullptr, &f, 1, 0, 0, 0);
  }
};

// --- descriptions and creation ---------------------------------------------

TEST_F(MovTest, DescribesWhatItWrites) {
  PnMediaMOV mov;
  char name[kPnMediaTextChars];
  ASSERT_EQ(mov.GetMediaName(name), 0);
  EXPECT_STREQ(name, "QuickTime Movie");
  ASSERT_EQ(mov.GetVideoFileName(name), 0);
  EXPECT_STREQ(name, "None");
  EXPECT_EQ(mov.PnMediaFileID(), 1);
  EXPECT_EQ(mov.GetNumImageWriteFormats(), 15);
  PnImageWriteFormatDescription d{};
  // Indexes start at zero: with 15 formats the last valid one is 14, and 15 gives the result 1
  // instead of a description.
  EXPECT_EQ(mov.GetImageWriteFormatDescription(15, &d), 1);
  ASSERT_EQ(mov.GetImageWriteFormatDescription(12, &d), 0);
  // The unary plus hands the macro a promoted copy instead of a reference to the struct's field.
  // It also makes a uint8_t print as a number, not as a character, when a check fails.
  EXPECT_EQ(+d.pixelFormat, PnFourCC("dv26"));
  EXPECT_STREQ(d.name, "8-bit YUV 4:2:2 - 'dv25'");
  EXPECT_EQ(+d.group2Flag, 1);
  EXPECT_EQ(+d.group2[2], 5u);
  PnAudioWriteFormatDescription a{};
  ASSERT_EQ(mov.GetAudioWriteFormatDescription(5, &a), 0);
  EXPECT_EQ(+a.audioFormat, kPnAudio24au);
  EXPECT_EQ(+a.bigEndian, 1);
  EXPECT_EQ(+a.maxTracks, 16u);
  ASSERT_EQ(mov.GetAudioWriteFormatDescription(4, &a), 0);
  EXPECT_EQ(+a.bigEndian, 0);  // 16-bit
  EXPECT_EQ(mov.GetMaxAudioWriteTracks(16), 0);
  EXPECT_EQ(mov.GetNumAudioWriteChannels(16), 1);
}

TEST_F(MovTest, CreateRefusesWhatItCannotWrite) {
  // Each entry is a create that must fail with its own error code. The sizes matter: 'dv26' is
  // accepted elsewhere in these tests at 720x480 and 720x576, but not at 720x486.
  struct Case {
    const char* what;
    PnMediaWriteFormat format;
    PnErr expected;
  } cases[] = {
      // clang-format off
      {"unknown code", VideoFormat(PnFourCC("mp4v"), 64, 32, 25, 1), kPnErrVideoFormatNotSupported},
      {"DV at 720x486", VideoFormat(PnFourCC("dv26"), 720, 486, 30000, 1001), kPnErrEncodeResolution},
      {"DVCPRO HD at 1920x720", VideoFormat(PnFourCC("dvhd"), 1920, 720, 60, 1), kPnErrEncodeResolution},
      {"no frame rate", VideoFormat(PnFourCC("2vuy"), 64, 32, 0, 0), kPnErrVideoFormatNotSupported},
      // clang-format on
  };
  // The loop variable is not const because Create takes the format by non-const reference and may
  // complete it.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    PnMediaMOV mov;
    // A refused create must leave neither a file nor an open handle behind. Exists checks the
    // first and the failing Close the second.
    EXPECT_EQ(Create(mov, "bad", c.format), c.expected);
    EXPECT_FALSE(Exists("bad.mov"));
    EXPECT_EQ(mov.Close(), kPnErrFailure);  // nothing open
  }
  PnMediaMOV mov;
  // The fifth argument is the format block; a null one is answered with 1 and opens nothing.
  EXPECT_EQ(mov.CreateMediaFile("x", nullptr, dir_.string().c_str(), nullptr, nullptr, 4, 31, 0),
            1);
  auto audio = VideoFormat(0, 0, 0, 25, 1, kPnMediaAudio);
  // 44100 Hz is the reason for the refusal: 16-bit stereo at 48000 Hz is accepted in the later
  // tests.
  AddAudio(audio, kPnAudio16au, 44100.f, 2, 1, 0);
  EXPECT_EQ(Create(mov, "x", audio), kPnErrAudioDataNotSupported);
  auto f = VideoFormat(PnFourCC("2vuy"), 64, 32, 25, 1);
  // Access 1 has no create bit, so the call succeeds without making a file. The handle also stays
  // closed, which is why the frame write below fails and the real create after it works.
  EXPECT_EQ(mov.CreateMediaFile("x", nullptr, dir_.string().c_str(), nullptr, &f, 1, 31, 0), 0);
  EXPECT_FALSE(Exists("x.mov"));  // neither create bit: nothing made
  PnImageWriteFormat frame{};
  EXPECT_EQ(mov.WriteImageFrame(&frame), kPnErrFailure);
  ASSERT_EQ(Create(mov, "x", f), 0);
  // The same object holds one movie at a time. This refusal must not disturb the open movie "x",
  // which still closes normally below.
  EXPECT_EQ(Create(mov, "y", f), kPnErrHandleAlreadyOpen);
  // Deleting works after Close and not before, so the order of these calls is part of what is
  // tested.
  EXPECT_EQ(mov.DeleteLastCreateFile(), kPnErrFailure);  // still open
  EXPECT_EQ(mov.Close(), 0);
  EXPECT_EQ(mov.DeleteLastCreateFile(), 0);
  EXPECT_FALSE(Exists("x.mov"));
}

TEST_F(MovTest, CompletesTheCallersImageBlock) {
  PnMediaMOV mov;
  auto f = VideoFormat(PnFourCC("v219"), 1280, 720, 60000, 1001);
  ASSERT_EQ(Create(mov, "v", f), 0);
  // v210 rows are padded to groups of 48 pixels that take 128 bytes. 1280 pixels need 27 groups,
  // so the row stores 27 * 48 = 1296 pixels in 27 * 128 = 3456 bytes.
  EXPECT_EQ(+f.image.storedPixelsPerRow, 1296u);
  EXPECT_EQ(+f.image.bytesPerRow, 3456u);
  EXPECT_EQ(+f.image.fileBytes, 3456u * 720);
  EXPECT_EQ(+f.image.bits, 10u);
  // The code given by the caller is 'v219', while the name speaks of 'v210', the tag that the
  // movie itself carries.
  EXPECT_STREQ(f.image.name, "10-bit YUV 4:2:2 - 'v210'");
  EXPECT_EQ(+f.audio.audioFormat, 0u);  // video only: no audio block
}

TEST_F(MovTest, FrameRatesKeepTheirExactTimeBase) {
  // The ratio must stay the same while the denominator becomes 1000, unless it is 1001 already.
  // 25/1 is multiplied by 1000 to 25000/1000, and 2997/100 by 10 to 29970/1000; the latter is not
  // turned into 30000/1001.
  struct Case {
    uint32_t scale, rate, wantScale, wantRate;
  } cases[] = {
      {30000, 1001, 30000, 1001}, {24000, 1001, 24000, 1001}, {60000, 1001, 60000, 1001},
      {25, 1, 25000, 1000},       {2997, 100, 29970, 1000},   {24, 1, 24000, 1000},
  };
  for (const auto& c : cases) {
    // NormaliseRate changes its arguments in place, so it gets copies and the failure messages can
    // still show the original pair.
    uint32_t s = c.scale, r = c.rate;
    PnMediaMOV::NormaliseRate(s, r);
    EXPECT_EQ(s, c.wantScale) << c.scale << "/" << c.rate;
    EXPECT_EQ(r, c.wantRate) << c.scale << "/" << c.rate;
  }
}

TEST_F(MovTest, StoredCodesFollowTheFieldRate) {
  // One code of ours can be stored under several codes in the movie. For 'dvhd' the height
  // separates the 720-line pair from the 1080-line pair, and the rate picks within a pair: 1080
  // lines give "dvh5" at 25 and "dvh6" at 30000/1001.
  struct Case {
    uint32_t code;
    int w, h;
    uint32_t scale, rate;
    const char* stored;
  } cases[] = {
      // clang-format off
      {PnFourCC("dvhd"), 1280, 1080, 30000, 1001, "dvh6"}, {PnFourCC("dvhd"), 1440, 1080, 25, 1, "dvh5"},
      {PnFourCC("dvhd"), 960, 720, 60000, 1001, "dvhp"},   {PnFourCC("dvhd"), 960, 720, 50, 1, "dvhq"},
      {PnFourCC("dv26"), 720, 480, 30000, 1001, "dvc "},   {PnFourCC("dv26"), 720, 576, 25, 1, "dvcp"},
      {PnFourCC("dv51"), 720, 576, 25, 1, "dv5p"},         {PnFourCC("dv51"), 720, 480, 30000, 1001, "dv5n"},
      {PnFourCC("yuy2"), 64, 32, 25, 1, "yuvs"},           {PnFourCC("11rQ"), 64, 32, 25, 1, "R10k"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The width plays no part in the choice; it is in the table for the reader. IsFiftyHertz gets
    // the frame rate and has to accept both 25 and 50, as the "dvh5" and "dvhq" rows require.
    // CodeText makes a mismatch readable.
    EXPECT_EQ(qor::qt::CodeText(pn_mov::StoredVideoCode(
                  c.code, c.h, pn_mov::IsFiftyHertz(double(c.scale) / c.rate))),
              c.stored);
  }
}

// --- round trips ------------------------------------------------------------

struct ImageCase {
  uint32_t code;
  int w, h;
};

// Every image format: frames in the movie's own layout are stored as they
// are and read back byte for byte; DV kinds are encoded and decode again.
TEST_F(MovTest, EveryImageFormatReadsBackFrameForFrame) {
  // DV kinds need their real picture sizes, while the other formats can use tiny ones. 'v219' is
  // 1280 wide because that width is not a multiple of 48, so its rows end in padding.
  const ImageCase cases[] = {
      // clang-format off
      {PnFourCC("bgr "), 40, 16}, {PnFourCC("rgb "), 40, 16},  {PnFourCC("bgrA"), 40, 16},
      {PnFourCC("argB"), 40, 16}, {PnFourCC("rgba"), 40, 16},  {PnFourCC("RGB "), 40, 16},
      {PnFourCC("10rb"), 40, 16}, {PnFourCC("11rb"), 40, 16},  {PnFourCC("11rQ"), 40, 16},
      {PnFourCC("2vuy"), 40, 16}, {PnFourCC("yuy2"), 40, 16},  {PnFourCC("v219"), 1280, 8},
      {PnFourCC("dv26"), 720, 480}, {PnFourCC("dv26"), 720, 576}, {PnFourCC("dv51"), 720, 480},
      {PnFourCC("dvhd"), 960, 720},
      // clang-format on
  };
  const int frames = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(qor::qt::CodeText(c.code) + " " + std::to_string(c.h));
    const bool dv = pn_mov::IsDVCode(c.code);
    PnMediaMOV writer;
    // 576 lines go with 25 frames a second and the other sizes with 30000/1001. The pairing
    // matters for DV, where the rate selects the stored code.
    auto f = VideoFormat(c.code, c.w, c.h, c.h == 576 ? 25 : 30000, c.h == 576 ? 1 : 1001);
    ASSERT_EQ(Create(writer, "rt", f), 0);
    std::vector<std::vector<uint8_t>> written;
    for (int i = 0; i < frames; ++i) {
      // DV takes 4:2:2 pictures; everything else its own layout.
      auto bytes = dv ? Uyvy(c.w, c.h, i) : Pattern(f.image.fileBytes, i);
      // The DV source is passed with the movie's own bytesPerRow, so this relies on that being two
      // bytes per pixel, the row length Uyvy produces.
      auto req = FrameRequest(f.image, dv ? PnFourCC("2vuy") : c.code, bytes, f.image.bytesPerRow);
      ASSERT_EQ(writer.WriteImageFrame(&req), 0);
      // The source is kept because the frames are compared after the writer has closed and a
      // second object has opened the file.
      written.push_back(bytes);
    }
    EXPECT_EQ(writer.GetTotalFrames(), frames);
    ASSERT_EQ(writer.Close(), 0);

    PnMediaMOV reader;
    PnMediaReadFormat rf{};
    ASSERT_EQ(Open(reader, Movie("rt"), rf), 0);
    EXPECT_EQ(+rf.mediaType, kPnMediaVideo);
    EXPECT_EQ(+rf.frameCount, uint32_t(frames));
    EXPECT_EQ(+rf.image.width, c.w);
    EXPECT_EQ(+rf.image.height, c.h);
    EXPECT_EQ(+rf.image.bytesPerRow, +f.image.bytesPerRow);
    // A movie written as '11rQ' is reported as '11rb' on opening. The frames must still come back
    // byte for byte, since the comparison below makes no exception for it.
    const uint32_t internal = c.code == PnFourCC("11rQ") ? PnFourCC("11rb") : c.code;
    EXPECT_EQ(+rf.image.pixelFormat, internal);
    for (int i = 0; i < frames; ++i) {
      std::vector<uint8_t> got;
      // Asking for the movie's own code gives frames in its native layout. For the DV codes that
      // is decoded 4:2:2 in UYVY order, so the result can be set against the picture from Uyvy.
      auto rq = ReadRequest(rf.image, internal, i, got);
      ASSERT_EQ(reader.ReadImageFrame(&rq), 0);
      if (!dv) {
        // Pattern fills the whole of fileBytes, row padding and unused bits included, so this
        // equality also shows that those are stored unchanged.
        EXPECT_EQ(got, written[size_t(i)]) << "frame " << i;
      } else {
        // Lossy, but close to what went in.
        double err = 0;
        // Sums the absolute difference over all bytes, luma and chroma together; the mean must
        // stay below 4 levels.
        for (size_t k = 0; k < got.size(); ++k)
          err += std::abs(int(got[k]) - int(written[size_t(i)][k]));
        EXPECT_LT(err / double(got.size()), 4.0) << "frame " << i;
      }
    }
    ASSERT_EQ(reader.Close(), 0);
  }
  // Checked after the loop, so that it covers the DV encodes and decodes as well as the plain
  // formats.
  EXPECT_TRUE(PnQtNoCodecModuleLoaded());
}

// Frames in another layout are converted into the movie's (and reach it).
TEST_F(MovTest, ConvertedFramesReachTheMovie) {
  PnMediaMOV writer;
  auto f = VideoFormat(PnFourCC("2vuy"), 32, 8, 25, 1);
  ASSERT_EQ(Create(writer, "conv", f), 0);
  // Bottom-to-top 8-bit BGRA grey ramp.
  std::vector<uint8_t> bgra(32 * 4 * 8);
  // Pixel n is grey 3n modulo 256. The first row in memory starts at 0, and the eighth starts at
  // pixel 224, whose value is 672 - 512 = 160. With the flip, the movie's first row therefore
  // begins with grey 160 and its last with black.
  for (size_t i = 0; i < bgra.size(); i += 4)
    bgra[i] = bgra[i + 1] = bgra[i + 2] = uint8_t(i / 4 * 3), bgra[i + 3] = 255;
  // The size comes from the movie, but the code and the row length describe the source: 32 pixels
  // of 4 bytes.
  PnImageWriteFormat req = FrameRequest(f.image, PnFourCC("bgrA"), bgra, 32 * 4);
  req.orientation = kPnBottomToTop;
  ASSERT_EQ(writer.WriteImageFrame(&req), 0);
  ASSERT_EQ(writer.Close(), 0);
  PnMediaMOV reader;
  PnMediaReadFormat rf{};
  ASSERT_EQ(Open(reader, Movie("conv"), rf), 0);
  EXPECT_EQ(+rf.frameCount, 1u);
  std::vector<uint8_t> got;
  auto rq = ReadRequest(rf.image, PnFourCC("2vuy"), 0, got);
  ASSERT_EQ(reader.ReadImageFrame(&rq), 0);
  // Flipped: the first stored row is the last source row, which is brighter
  // (its luma larger) than the last stored row.
  EXPECT_GT(got[1], got[got.size() - 64 + 1]);
}

// Every audio format, two tracks each: sample for sample, and reading on
// with frame -1 continues where the last read stopped.
TEST_F(MovTest, EveryAudioFormatReadsBackSampleForSample) {
  // This object opens nothing; it just lists the formats, so the test follows the table when a
  // format is added.
  PnMediaMOV probe;
  for (int i = 0; i < probe.GetNumAudioWriteFormats(); ++i) {
    PnAudioWriteFormatDescription d{};
    ASSERT_EQ(probe.GetAudioWriteFormatDescription(i, &d), 0);
    SCOPED_TRACE(d.name);
    for (uint8_t bigEndian : {uint8_t(0), uint8_t(1)}) {
      PnMediaMOV writer;
      auto f = VideoFormat(PnFourCC("2vuy"), 16, 8, 30000, 1001, kPnMediaMovieWithAudio);
      AddAudio(f, d.audioFormat, d.sampleRate, d.channels, 2, bigEndian);
      ASSERT_EQ(Create(writer, "au", f), 0);
      // CreateMediaFile has filled this in by now. It is the size of one sample for all channels,
      // for example 24 * 2 / 8 = 6 bytes for 24-bit stereo.
      const int bpf = int(f.audio.bytesPerSampleFrame);
      ASSERT_EQ(bpf, int(+d.bits * +d.channels / 8));
      std::vector<uint8_t> all[2];
      // At 30000/1001 a frame lasts 48000 * 1001 / 30000 = 1601.6 samples. Alternating 1602 and
      // 1601 gives 6406 over four frames, against an exact 6406.4.
      const int perFrame[] = {1602, 1601, 1602, 1601};
      for (int fr = 0; fr < 4; ++fr) {
        auto px = Pattern(f.image.fileBytes, fr);
        auto rq = FrameRequest(f.image, PnFourCC("2vuy"), px, f.image.bytesPerRow);
        ASSERT_EQ(writer.WriteImageFrame(&rq), 0);
        for (int t = 0; t < 2; ++t) {
          // 96000 Hz simply takes twice the count, 3204 or 3202 samples a frame.
          const int samples = perFrame[fr] * (d.sampleRate == 96000.f ? 2 : 1);
          // The seeds run from 50 to 57, one for each pair of frame and track, so swapped tracks
          // or chunks in the wrong order cannot compare equal.
          auto s = Pattern(size_t(samples * bpf), 50 + fr * 2 + t);
          PnAudioWriteFormat a{};
          a.track = t;
          a.samples = s.data();
          a.byteCount = int32_t(s.size());
          ASSERT_EQ(writer.WriteAudioSample(&a), 0);
          all[t].insert(all[t].end(), s.begin(), s.end());
        }
      }
      ASSERT_EQ(writer.Close(), 0);

      PnMediaMOV reader;
      PnMediaReadFormat rf{};
      ASSERT_EQ(Open(reader, Movie("au"), rf), 0);
      EXPECT_EQ(+rf.mediaType, kPnMediaMovieWithAudio);
      EXPECT_EQ(+rf.audio.audioFormat, +d.audioFormat);
      EXPECT_EQ(+rf.audio.bits, +d.bits);
      EXPECT_EQ(+rf.audio.bigEndian, bigEndian);
      EXPECT_EQ(+rf.audio.channels, +d.channels);
      EXPECT_EQ(+rf.audio.sampleRate, +d.sampleRate);
      EXPECT_EQ(+rf.audio.tracks, 2u);
      for (int t = 0; t < 2; ++t) {
        // Lengths are counted in sample frames, not bytes: 6406 at 48000 Hz, whatever the sample
        // size.
        EXPECT_EQ(+rf.audioLengths[t], int64_t(all[t].size()) / bpf);
        // Two reads: the first from frame 0, the second with -1 after it.
        const size_t half = all[t].size() / 2 / size_t(bpf) * size_t(bpf);
        // The split falls on a whole sample frame, at 3203 of 6406. Both reads fill this one
        // buffer, so a gap or an overlap where they meet breaks the comparison at the end.
        std::vector<uint8_t> got(all[t].size());
        PnAudioReadFormat ar{};
        ar.track = t;
        ar.frame = 0;
        ar.destination = got.data();
        ar.destinationSize = int32_t(half);
        ASSERT_EQ(reader.ReadAudioSample(&ar), 0);
        ar.frame = -1;
        ar.destination = got.data() + half;
        ar.destinationSize = int32_t(got.size() - half);
        ASSERT_EQ(reader.ReadAudioSample(&ar), 0);
        EXPECT_EQ(got, all[t]) << "track " << t;
      }
    }
  }
}

// Audio positions are whole sample frames; past the end there is silence,
// never the start of the movie again.
TEST_F(MovTest, AudioReadsStayInsideTheTrack) {
  PnMediaMOV writer;
  auto f = VideoFormat(PnFourCC("2vuy"), 16, 8, 30000, 1001, kPnMediaMovieWithAudio);
  AddAudio(f, kPnAudio16au, 48000.f, 2, 1, 0);
  ASSERT_EQ(Create(writer, "pos", f), 0);
  auto px = Pattern(f.image.fileBytes, 0);
  auto rq = FrameRequest(f.image, PnFourCC("2vuy"), px, f.image.bytesPerRow);
  ASSERT_EQ(writer.WriteImageFrame(&rq), 0);
  // 4004 sample frames last two and a half video frames, although the movie has one picture. This
  // gives the reads below a start inside the track and an end beyond it.
  auto s = Pattern(4004 * 4, 9);
  PnAudioWriteFormat a{};
  a.samples = s.data();
  a.byteCount = int32_t(s.size());
  ASSERT_EQ(writer.WriteAudioSample(&a), 0);
  // The two refused writes must add nothing to the track; the checks near its end still count on
  // exactly 4004 sample frames.
  a.byteCount = 6;  // one and a half sample frames
  EXPECT_EQ(writer.WriteAudioSample(&a), kPnErrInvalidParameter);
  a.track = 1;  // no such track
  a.byteCount = 4;
  EXPECT_EQ(writer.WriteAudioSample(&a), kPnErrInvalidParameter);
  ASSERT_EQ(writer.Close(), 0);
  // Track 0 with 4 bytes is a valid request, so the closed movie is the one thing left to cause
  // the failure.
  a.track = 0;
  EXPECT_EQ(writer.WriteAudioSample(&a), kPnErrFailure);  // after close

  PnMediaMOV reader;
  PnMediaReadFormat rf{};
  ASSERT_EQ(Open(reader, Movie("pos"), rf), 0);
  std::vector<uint8_t> got(400);
  // timeScale and timeRate stay zero in this request, and the position of a frame then follows the
  // movie's own 30000/1001.
  PnAudioReadFormat ar{};
  ar.frame = 1;  // 1601.6 sample frames in: starts at sample frame 1601
  ar.destination = got.data();
  ar.destinationSize = int32_t(got.size());
  ASSERT_EQ(reader.ReadAudioSample(&ar), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), s.begin() + 1601 * 4));
  // Frame 2 starts at sample frame 3203; the rest of the request is silence.
  got.assign(4004 * 4, 0xAB);
  // Frame 2 lies at 3203.2, rounded down to 3203, which leaves 801 sample frames of sound and 3203
  // of silence. The buffer was filled with 0xAB, so the zeros must have been written by the
  // reader.
  ar.frame = 2;
  ar.destination = got.data();
  ar.destinationSize = int32_t(got.size());
  ASSERT_EQ(reader.ReadAudioSample(&ar), 0);
  EXPECT_TRUE(std::equal(s.begin() + 3203 * 4, s.end(), got.begin()));
  EXPECT_TRUE(
      std::all_of(got.begin() + (4004 - 3203) * 4, got.end(), [](uint8_t b) { return b == 0; }));
  // A start at sample frame 160160 is still a successful read. The buffer holds the sound of the
  // previous read, so all of it has to be overwritten with silence.
  ar.frame = 100;  // far past the end
  ASSERT_EQ(reader.ReadAudioSample(&ar), 0);
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 0; }));
  ar.track = 1;
  EXPECT_EQ(reader.ReadAudioSample(&ar), kPnErrInvalidParameter);
}

// Each block checks that a movie with one kind of track refuses the other kind with
// kPnErrInvalidParameter, which is distinct from the kPnErrFailure given when nothing is open.
TEST_F(MovTest, VideoOnlyAndAudioOnlyMovies) {
  {
    PnMediaMOV writer;
    auto f = VideoFormat(PnFourCC("2vuy"), 16, 8, 25, 1, kPnMediaVideo);
    AddAudio(f, kPnAudio16au, 48000.f, 2, 1, 0);  // ignored for video only
    ASSERT_EQ(Create(writer, "vo", f), 0);
    auto px = Pattern(f.image.fileBytes, 0);
    auto rq = FrameRequest(f.image, PnFourCC("2vuy"), px, f.image.bytesPerRow);
    ASSERT_EQ(writer.WriteImageFrame(&rq), 0);
    PnAudioWriteFormat a{};
    a.samples = px.data();
    a.byteCount = 4;
    EXPECT_EQ(writer.WriteAudioSample(&a), kPnErrInvalidParameter);
    ASSERT_EQ(writer.Close(), 0);
    // Looks at the file's tracks directly instead of through the reader, to show that the ignored
    // audio block did not create an empty sound track.
    qor::qt::QtMovieLayout layout;
    ASSERT_TRUE(qor::qt::QtReadMovieLayout(Movie("vo"), layout));
    EXPECT_EQ(layout.CountTracks(qor::qt::Code("vide")), 1);
    EXPECT_EQ(layout.CountTracks(qor::qt::Code("soun")), 0);
  }
  {
    PnMediaMOV writer;
    auto f = VideoFormat(0, 0, 0, 25, 1, kPnMediaAudio);
    AddAudio(f, kPnAudio24au, 48000.f, 2, 1, 1);
    ASSERT_EQ(Create(writer, "ao", f), 0);
    // 1920 samples are one frame at 25 a second (48000 / 25), each 6 bytes in 24-bit stereo.
    auto s = Pattern(1920 * 6, 3);
    PnAudioWriteFormat a{};
    a.samples = s.data();
    a.byteCount = int32_t(s.size());
    ASSERT_EQ(writer.WriteAudioSample(&a), 0);
    PnImageWriteFormat frame{};
    EXPECT_EQ(writer.WriteImageFrame(&frame), kPnErrInvalidParameter);
    ASSERT_EQ(writer.Close(), 0);
    PnMediaMOV reader;
    PnMediaReadFormat rf{};
    ASSERT_EQ(Open(reader, Movie("ao"), rf), 0);
    EXPECT_EQ(+rf.mediaType, kPnMediaAudio);
    EXPECT_EQ(+rf.audioLengths[0], 1920);
    std::vector<uint8_t> got(s.size());
    PnAudioReadFormat ar{};
    ar.frame = 0;
    // There is no video track to take a frame rate from, so the request carries its own. Frame 0
    // begins at sample 0 at any rate, so this read depends on the rate being accepted, not on its
    // value.
    ar.timeScale = 25;
    ar.timeRate = 1;
    ar.destination = got.data();
    ar.destinationSize = int32_t(got.size());
    ASSERT_EQ(reader.ReadAudioSample(&ar), 0);
    EXPECT_EQ(got, s);
  }
}

TEST_F(MovTest, ReadRefusesBuffersTooSmallAndClampsFrames) {
  PnMediaMOV writer;
  auto f = VideoFormat(PnFourCC("2vuy"), 16, 8, 25, 1);
  ASSERT_EQ(Create(writer, "small", f), 0);
  for (int i = 0; i < 2; ++i) {
    auto px = Pattern(f.image.fileBytes, i);
    auto rq = FrameRequest(f.image, PnFourCC("2vuy"), px, f.image.bytesPerRow);
    ASSERT_EQ(writer.WriteImageFrame(&rq), 0);
  }
  ASSERT_EQ(writer.Close(), 0);
  PnMediaMOV reader;
  PnMediaReadFormat rf{};
  EXPECT_EQ(reader.OpenMediaFile(Movie("small").c_str(), 0, nullptr, &rf, 2, 0, 0, 0),
            kPnErrOpenVideoFile);  // access without "open existing"
  ASSERT_EQ(Open(reader, Movie("small"), rf), 0);
  EXPECT_EQ(Open(reader, Movie("small"), rf), kPnErrHandleAlreadyOpen);
  std::vector<uint8_t> got;
  // Frame 10000 of a two-frame movie is not an error: the reader falls back to the last frame,
  // index 1, which was written with seed 1.
  auto rq = ReadRequest(rf.image, PnFourCC("2vuy"), 10000, got);
  ASSERT_EQ(reader.ReadImageFrame(&rq), 0);
  EXPECT_EQ(got, Pattern(+f.image.fileBytes, 1));  // the last frame
  // One byte short of the 256 needed is enough for a refusal. The request keeps this reduced size
  // until it is restored further down.
  rq.destinationSize -= 1;
  EXPECT_EQ(reader.ReadImageFrame(&rq), kPnErrBufferTooSmall);
  // A converted read into a destination smaller than its rows is refused.
  std::vector<uint8_t> bgra;
  // ReadRequest sizes the buffer for the movie's own 16 * 8 * 2 = 256 bytes, but 'bgrA' needs 16 *
  // 8 * 4 = 512, so the first attempt must be refused.
  auto conv = ReadRequest(rf.image, PnFourCC("bgrA"), 0, bgra);
  conv.dstBytesPerRow = 16 * 4;
  EXPECT_EQ(reader.ReadImageFrame(&conv), kPnErrBufferTooSmall);
  // Resizing can move the vector's storage, so the pointer and the size in the request have to be
  // set again before it is reused.
  bgra.resize(16 * 4 * 8);
  conv.destination = bgra.data();
  conv.destinationSize = int32_t(bgra.size());
  EXPECT_EQ(reader.ReadImageFrame(&conv), 0);
  EXPECT_EQ(reader.QuietFile(0), 0);
  // The request is still one byte short here, yet the expected error is kPnErrFailure and not
  // kPnErrBufferTooSmall: the quiet state has to be noticed before the buffer size.
  EXPECT_EQ(reader.ReadImageFrame(&rq), kPnErrFailure);
  // QuietFile(1) makes the movie readable again without another open, and the same request
  // succeeds once its size is right.
  EXPECT_EQ(reader.QuietFile(1), 0);
  rq.destinationSize += 1;
  EXPECT_EQ(reader.ReadImageFrame(&rq), 0);
  EXPECT_EQ(reader.Close(), 0);
  // The path of the last opened movie is still known after Close, which is what lets the reader
  // delete it here.
  EXPECT_EQ(reader.DeleteLastOpenFile(), 0);
  EXPECT_FALSE(Exists("small.mov"));
}

// --- independent judges -----------------------------------------------------

struct ProbeCase {
  // One movie to write and the text ffprobe should print for it. The field values 0, 1 and 2 must
  // come out as "progressive", "bt" and "tb"; the tag is the stored code, which can differ from
  // the code passed in.
  uint32_t code;
  int w, h;
  uint32_t scale, rate;
  int field;
  const char* tag;
  const char* rFrameRate;
  const char* fieldOrder;
};

// ffprobe reads our movies as we meant them: codec tag, frame rate and time
// base, field order, frame count, the audio streams and the time code.
TEST_F(MovTest, FfprobeReadsWhatWeWrite) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const ProbeCase cases[] = {
      {PnFourCC("2vuy"), 64, 32, 30000, 1001, 2, "2vuy", "30000/1001", "tb"},
      {PnFourCC("v219"), 96, 16, 25, 1, 1, "v210", "25/1", "bt"},
      {PnFourCC("RGB "), 32, 16, 24000, 1001, 0, "b48r", "24000/1001", "progressive"},
      {PnFourCC("yuy2"), 32, 16, 50, 1, 0, "yuvs", "50/1", "progressive"},
      {PnFourCC("dv26"), 720, 576, 25, 1, 1, "dvcp", "25/1", "bt"},
      {PnFourCC("dvhd"), 960, 720, 60000, 1001, 0, "dvhp", "60000/1001", "progressive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const bool dv = pn_mov::IsDVCode(c.code);
    PnMediaMOV writer;
    // Set before the create; the size returns at the end of the test as the length of the XMP
    // payload.
    writer.SetMetadataSize(4096);
    auto f = VideoFormat(c.code, c.w, c.h, c.scale, c.rate, kPnMediaMovieWithAudio, c.field);
    AddAudio(f, kPnAudio24au, 48000.f, 2, 2, 1);
    ASSERT_EQ(Create(writer, "probe", f), 0);
    for (int i = 0; i < 4; ++i) {
      auto bytes = dv ? Uyvy(c.w, c.h, i) : Pattern(f.image.fileBytes, i);
      auto rq = FrameRequest(f.image, dv ? PnFourCC("2vuy") : c.code, bytes, f.image.bytesPerRow);
      // A time code of the movie's own frame rate (the 50 and 60 frame
      // movies carry none).
      if (i == 0 && c.scale / c.rate < 40) {
        // The division in the condition is on integers: 30000 / 1001 is 29 and passes, 60000 /
        // 1001 is 59 and does not. Setting the time code on the first frame is enough for the
        // whole movie.
        rq.frameMetaData.flags = 2;
        uint32_t bcd = 0;
        ASSERT_EQ(PnTimeCodeUtil::ConvertTCTextToSMPTETC("01:02:03:04", bcd, {}), 0);
        rq.frameMetaData.timeCode = bcd;
        // The type follows the rate: 0 for 24000/1001, 1 for 25 and 2 for 30000/1001. It has to
        // fit the movie for ffprobe to give back the same text.
        rq.frameMetaData.timeCodeType = c.scale == 25 ? 1 : c.scale == 24000 ? 0 : 2;
      }
      ASSERT_EQ(writer.WriteImageFrame(&rq), 0);
      // 1600 stereo samples of 24 bits are 9600 bytes. Four frames of them give the 6400 that
      // ffprobe must report for both tracks.
      auto s = Pattern(1600 * 6, i);
      for (int t = 0; t < 2; ++t) {
        PnAudioWriteFormat a{};
        a.track = t;
        a.samples = s.data();
        a.byteCount = int32_t(s.size());
        ASSERT_EQ(writer.WriteAudioSample(&a), 0);
      }
    }
    PnFileMetaData meta{};
    // The writer can be asked for its metadata while the movie is still open, and it must already
    // know whether a time code was given.
    ASSERT_EQ(writer.ReadFileMetaData(&meta), 0);
    EXPECT_EQ((+meta.flags & kPnMetaTimeCode) != 0, c.scale / c.rate < 40);
    ASSERT_EQ(writer.Close(), 0);

    const std::string out =
        RunTool("ffprobe -v error -show_streams " + Quote(Movie("probe")), false).out;
    EXPECT_EQ(StreamValue(out, 0, "codec_tag_string"), c.tag) << out;
    EXPECT_EQ(StreamValue(out, 0, "r_frame_rate"), c.rFrameRate);
    // The time base shows the normalised rate: 25/1 is stored as 25000/1000 and gives 1/25000,
    // while 30000/1001 keeps its scale and gives 1/30000.
    EXPECT_EQ(StreamValue(out, 0, "time_base"),
              "1/" + std::to_string(c.scale == 25 || c.scale == 50 ? c.scale * 1000 : c.scale));
    EXPECT_EQ(StreamValue(out, 0, "field_order"), c.fieldOrder);
    EXPECT_EQ(StreamValue(out, 0, "nb_frames"), "4");
    // For the 50 and 60 frame movies the tag must be absent, which StreamValue reports as an empty
    // string.
    EXPECT_EQ(StreamValue(out, 0, "TAG:timecode"), c.scale / c.rate < 40 ? "01:02:03:04" : "");
    // Stream 0 is the video, so the two audio tracks are streams 1 and 2.
    for (int t = 1; t <= 2; ++t) {
      EXPECT_EQ(StreamValue(out, t, "codec_tag_string"), "in24");
      EXPECT_EQ(StreamValue(out, t, "codec_name"), "pcm_s24be");
      EXPECT_EQ(StreamValue(out, t, "sample_rate"), "48000");
      EXPECT_EQ(StreamValue(out, t, "channels"), "2");
      EXPECT_EQ(StreamValue(out, t, "sample_fmt"), "s32");
      EXPECT_EQ(StreamValue(out, t, "nb_frames"), "6400");
    }
    qor::qt::QtMovieLayout layout;
    ASSERT_TRUE(qor::qt::QtReadMovieLayout(Movie("probe"), layout));
    ASSERT_FALSE(layout.userDataChildren.empty());
    EXPECT_EQ(layout.userDataChildren[0], qor::qt::Code("XMP_"));
    // The payload is the requested 4096 bytes plus 8, and it must be the first child of the user
    // data.
    EXPECT_EQ(layout.xmpPayload, 4096 + 8);
  }
}

// ffmpeg's own decoders see the pixels we stored: 2vuy and b48r byte for
// byte, v210 sample for sample, DV frames as our reader decodes them.
TEST_F(MovTest, FfmpegDecodesOurPixels) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    uint32_t code;
    int w, h;
    const char* pixFmt;
  } cases[] = {
      {PnFourCC("2vuy"), 48, 16, "uyvy422"},
      {PnFourCC("RGB "), 48, 16, "rgb48be"},
      // Uncompressed RGB under 'raw ', told apart by depth.
      {PnFourCC("rgb "), 48, 16, "rgb24"},
      {PnFourCC("argB"), 48, 16, "argb"},
      {PnFourCC("v219"), 48, 16, "yuv422p10le"},
      {PnFourCC("dv26"), 720, 480, "uyvy422"},
      {PnFourCC("dv51"), 720, 576, "uyvy422"},
      {PnFourCC("dvhd"), 1280, 1080, "uyvy422"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixFmt + std::string(" ") + qor::qt::CodeText(c.code));
    const bool dv = pn_mov::IsDVCode(c.code);
    const bool v210 = c.code == PnFourCC("v219");
    PnMediaMOV writer;
    auto f = VideoFormat(c.code, c.w, c.h, c.h == 576 ? 25 : 30000, c.h == 576 ? 1 : 1001);
    ASSERT_EQ(Create(writer, "dec", f), 0);
    // Holds one MD5 per frame for the formats that ffmpeg can output exactly as stored. The v210
    // and DV cases leave it empty and are compared in their own branches.
    std::vector<std::string> expected;
    std::vector<std::vector<uint16_t>> samples;  // v210: Y Cb Y Cr ... per row
    for (int i = 0; i < 2; ++i) {
      std::vector<uint8_t> bytes;
      if (dv) {
        bytes = Uyvy(c.w, c.h, i);
      } else if (v210) {
        // Pack known 10-bit samples: per 6 pixels four words of three samples.
        bytes.assign(f.image.fileBytes, 0);
        // Gathers the 10-bit components of the whole frame, row after row, with values from 64 to
        // 940. A row of 48 pixels has 96 components, which fill 32 words or 128 bytes, so there is
        // no padding at this width.
        std::vector<uint16_t> s;
        for (int y = 0; y < c.h; ++y) {
          for (int k = 0; k < c.w * 2; ++k)
            s.push_back(uint16_t(64 + (k * 37 + y * 11 + i * 101) % 877));
          uint8_t* rowp = &bytes[size_t(y) * f.image.bytesPerRow];
          // This pointer is taken after the row's samples have been added, because push_back may
          // move the vector.
          const uint16_t* rs = &s[size_t(y) * c.w * 2];
          for (int w = 0; w < c.w * 2 / 3; ++w) {
            // The first of three components goes into the lowest ten bits. The top two bits of the
            // word stay zero.
            uint32_t word =
                uint32_t(rs[w * 3]) | uint32_t(rs[w * 3 + 1]) << 10 | uint32_t(rs[w * 3 + 2]) << 20;
            std::memcpy(rowp + w * 4, &word, 4);
          }
        }
        samples.push_back(s);
      } else {
        bytes = Pattern(f.image.fileBytes, i);
        // 'RGB ' words are little-endian in memory and big-endian ('b48r')
        // in the movie.
        std::vector<uint8_t> stored = bytes;
        // Swaps the bytes of each 16-bit word, so that the expected MD5 is that of the movie's
        // bytes and not of the buffer given to the writer.
        if (c.code == PnFourCC("RGB "))
          for (size_t k = 0; k + 1 < stored.size(); k += 2) std::swap(stored[k], stored[k + 1]);
        expected.push_back(Md5Of(stored, Path("frame.raw")));
      }
      auto rq = FrameRequest(f.image, dv ? PnFourCC("2vuy") : c.code, bytes, f.image.bytesPerRow);
      ASSERT_EQ(writer.WriteImageFrame(&rq), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
    if (dv) {
      // Our reader's decode of each frame against ffmpeg's.
      PnMediaMOV reader;
      PnMediaReadFormat rf{};
      ASSERT_EQ(Open(reader, Movie("dec"), rf), 0);
      const auto theirs = FfmpegRaw(Movie("dec"), "uyvy422", Path("dv.yuv"));
      // Must hold before the loop, which indexes the second frame at got.size() without checking
      // further.
      ASSERT_EQ(theirs.size(), 2 * size_t(+rf.image.fileBytes));
      for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> got;
        auto rq = ReadRequest(rf.image, rf.image.pixelFormat, i, got);
        ASSERT_EQ(reader.ReadImageFrame(&rq), 0);
        ExpectSameDecode(got, &theirs[size_t(i) * got.size()], i);
      }
      continue;
    }
    if (v210) {
      const std::string raw = Path("v210.yuv");
      RunTool("ffmpeg -v error -y -threads 1 -i " + Quote(Movie("dec")) +
              " -f rawvideo -pix_fmt yuv422p10le " + Quote(raw));
      std::ifstream in(raw, std::ios::binary);
      std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
      // These are sizes in bytes for 16-bit samples: 48 * 16 * 2 = 1536 for luma and 768 for each
      // chroma plane. One frame takes 3072 bytes and the two together 6144.
      const size_t plane = size_t(c.w) * c.h * 2, chroma = plane / 2;
      ASSERT_EQ(data.size(), 2 * (plane + 2 * chroma));
      for (int i = 0; i < 2; ++i) {
        const uint8_t* base = &data[size_t(i) * (plane + 2 * chroma)];
        // yuv422p10le keeps each sample in two bytes with the low one first.
        auto at = [&](size_t off) { return uint16_t(base[off] | base[off + 1] << 8); };
        int bad = 0;
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; x += 2) {
            // Two pixels share four components, so the pair at x = 2 starts four entries into the
            // row. By the planes they are compared with, s[0] is Cb, s[1] and s[3] are the two
            // lumas and s[2] is Cr.
            const uint16_t* s = &samples[size_t(i)][size_t(y) * c.w * 2 + size_t(x) * 2];
            const size_t yo = (size_t(y) * c.w + x) * 2, co = (size_t(y) * c.w / 2 + x / 2) * 2;
            bad += at(yo) != s[1] || at(yo + 2) != s[3] || at(plane + co) != s[0] ||
                   at(plane + chroma + co) != s[2];
          }
        EXPECT_EQ(bad, 0) << "frame " << i;
      }
      continue;
    }
    // pixFmt names the layout already stored in the movie, so ffmpeg hashes the pixels without
    // converting them. Comparing whole lists also catches a missing or extra frame.
    const std::string out = RunTool("ffmpeg -v error -threads 1 -i " + Quote(Movie("dec")) +
                                        " -f framemd5 -pix_fmt " + c.pixFmt + " -",
                                    false)
                                .out;
    EXPECT_EQ(FrameMd5s(out), expected) << out;
  }
}

// Our reader reads what ffmpeg writes: uncompressed video, DV, and PCM
// audio in several chunks, checked against ffmpeg's own raw output.
TEST_F(MovTest, ReadsMoviesFfmpegMade) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  // Each case pairs the ffmpeg options that make a movie with what our reader should report for
  // it. A null rawFmt means that the frames are checked against the stored packets instead of a
  // decode.
  struct Case {
    const char* video;   // ffmpeg video options
    const char* rawFmt;  // pixel format our native frames equal
    uint32_t internal;
    int w, h;
    const char* audio;  // ffmpeg audio codec
    const char* sampleFmt;
    uint32_t audioFormat;
    uint8_t bigEndian;
  } cases[] = {
      // clang-format off
      {"-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "uyvy422", PnFourCC("2vuy"), 64, 48, "pcm_s16be", "s16be", kPnAudio16au, 1},
      {"-c:v v210", nullptr, PnFourCC("v219"), 96, 48, "pcm_s16le", "s16le", kPnAudio16au, 0},
      // Uncompressed RGB ('raw ' at depth 24 and 32) and 16-bit RGB, whose
      // big-endian words we hand out little-endian.
      {"-c:v rawvideo -pix_fmt rgb24", "rgb24", PnFourCC("rgb "), 64, 48, "pcm_s16be", "s16be", kPnAudio16au, 1},
      {"-c:v rawvideo -pix_fmt argb", "argb", PnFourCC("argB"), 64, 48, "pcm_s16be", "s16be", kPnAudio16au, 1},
      {"-c:v rawvideo -pix_fmt rgb48be -tag:v b48r", "rgb48le", PnFourCC("RGB "), 64, 48, "pcm_s16be", "s16be", kPnAudio16au, 1},
      {"-c:v dvvideo -pix_fmt yuv411p -s 720x480 -r 30000/1001", "uyvy422", PnFourCC("dv26"), 720, 480, "pcm_s24be", "s24be", kPnAudio24au, 1},
      {"-c:v dvvideo -pix_fmt yuv420p -s 720x576 -r 25", "uyvy422", PnFourCC("dv26"), 720, 576, "pcm_s16be", "s16be", kPnAudio16au, 1},
      // Little-endian samples under big-endian codes, flagged by 'enda'.
      {"-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "uyvy422", PnFourCC("2vuy"), 32, 16, "pcm_s24le", "s24le", kPnAudio24au, 0},
      {"-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "uyvy422", PnFourCC("2vuy"), 32, 16, "pcm_s32le", "s32le", kPnAudio32au, 0},
      {"-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "uyvy422", PnFourCC("2vuy"), 32, 16, "pcm_f32le", "f32le", kPnAudio32af, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.video);
    const std::string movie = Path("ff.mov");
    // The sources last 0.4 seconds, which is ten pictures at 25 frames a second, and about twelve
    // where the options change the rate to 30000/1001. -ac 2 turns the single tone into stereo.
    const ToolRun made =
        RunTool("ffmpeg -v error -y -threads 1 -f lavfi -i testsrc2=size=" + std::to_string(c.w) +
                "x" + std::to_string(c.h) +
                ":rate=25:duration=0.4 -f lavfi -i "
                "sine=frequency=440:sample_rate=48000:duration=0.4 -ac 2 " +
                c.video + " -c:a " + c.audio + " " + Quote(movie));
    ASSERT_EQ(made.status, 0) << made.out;

    PnMediaMOV reader;
    PnMediaReadFormat rf{};
    ASSERT_EQ(Open(reader, movie, rf), 0);
    EXPECT_EQ(+rf.image.pixelFormat, c.internal);
    EXPECT_EQ(+rf.audio.audioFormat, c.audioFormat);
    EXPECT_EQ(+rf.audio.bigEndian, c.bigEndian);
    // The exact count depends on the rate, so a lower bound is enough. It must be an assertion,
    // because the v210 branch reads frame 3 and md5s[3].
    ASSERT_GT(+rf.frameCount, 5u);

    // Video: ffmpeg's decode of its own movie against ours.
    if (c.rawFmt) {
      const auto theirs = FfmpegRaw(movie, c.rawFmt, Path("ff.yuv"));
      // Protects the offsets in the loop below, which trust that ffmpeg produced as many frames as
      // we counted.
      ASSERT_EQ(theirs.size(), size_t(+rf.frameCount) * +rf.image.fileBytes);
      for (uint32_t i = 0; i < rf.frameCount; ++i) {
        std::vector<uint8_t> got;
        auto rq = ReadRequest(rf.image, rf.image.pixelFormat, int(i), got);
        ASSERT_EQ(reader.ReadImageFrame(&rq), 0);
        if (pn_mov::IsDVCode(c.internal))
          ExpectSameDecode(got, &theirs[size_t(i) * got.size()], int(i));
        else
          EXPECT_TRUE(std::equal(got.begin(), got.end(),
                                 theirs.begin() + ptrdiff_t(i) * ptrdiff_t(got.size())))
              << "frame " << i;
      }
    } else {
      // v210 is stored as is: our frames equal the stored packets.
      const std::string out =
          RunTool("ffmpeg -v error -i " + Quote(movie) + " -map 0:v -c copy -f framemd5 -", false)
              .out;
      // With -c copy the hashes are of the packets as they lie in the file, with no decoder
      // involved.
      auto md5s = FrameMd5s(out);
      ASSERT_EQ(md5s.size(), +rf.frameCount);
      std::vector<uint8_t> got;
      // Frame 3 stands for the rest; a frame from the middle also shows that the reader finds its
      // place past the first one.
      auto rq = ReadRequest(rf.image, rf.image.pixelFormat, 3, got);
      ASSERT_EQ(reader.ReadImageFrame(&rq), 0);
      EXPECT_EQ(Md5Of(got, Path("frame.raw")), md5s[3]);
    }

    // Audio, in several chunks, sample for sample.
    const std::string raw = Path("ff.pcm");
    // sampleFmt has the same sample size and byte order as the audio codec, so the raw output can
    // be compared with ours without swapping.
    RunTool("ffmpeg -v error -y -i " + Quote(movie) + " -map 0:a -f " + c.sampleFmt + " " +
            Quote(raw));
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), {});
    // If ffmpeg failed, an empty want would equal an empty got and the audio check would prove
    // nothing.
    ASSERT_FALSE(want.empty());
    // The length is in sample frames; multiplied by their size it must give all the bytes ffmpeg
    // wrote.
    EXPECT_EQ(+rf.audioLengths[0] * int64_t(+rf.audio.bytesPerSampleFrame), int64_t(want.size()));
    std::vector<uint8_t> got(want.size());
    PnAudioReadFormat ar{};
    ar.frame = 0;
    ar.destination = got.data();
    // One request for the whole track makes the reader cross the chunk boundaries within a single
    // call.
    ar.destinationSize = int32_t(got.size());
    ASSERT_EQ(reader.ReadAudioSample(&ar), 0);
    EXPECT_EQ(got, want);
  }
}

// A CineForm movie needs the optional decoder library, which is not
// installed here: the open fails and leaves nothing open.
TEST_F(MovTest, CineformMovieWithoutTheDecoderDoesNotOpen) {
  {
    // The movie is built with PnQtMovie directly, and its one frame is 500 pattern bytes instead
    // of real CineForm data. That is enough here, since the open has to fail before any frame is
    // read.
    auto movie = PnQtMovie::Open(Movie("cfhd").c_str(), false, true);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->AddVideoTrack(64, 32, 1, 25, qor::qt::Code("CFHD"), 24), 0);
    auto frame = Pattern(500, 1);
    ASSERT_EQ(movie->WriteFrame(frame.data(), int64_t(frame.size())), 0);
    ASSERT_EQ(movie->Close(), 0);
  }
  PnMediaMOV reader;
  PnMediaReadFormat rf{};
  EXPECT_EQ(Open(reader, Movie("cfhd"), rf), kPnErrOpenVideoFile);
  EXPECT_EQ(reader.Close(), kPnErrFailure);
  EXPECT_EQ(reader.QueryIsStereo3D(), 0);
}

TEST_F(MovTest, RefusesVideoCodesItCannotRead) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string movie = Path("mp4v.mov");
  // ffmpeg makes a well-formed movie, so the refusal must come from its video code and not from
  // damage to the file.
  const ToolRun made = RunTool(
      "ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=25:duration=0.2 -c:v mpeg4 " +
      Quote(movie));
  ASSERT_EQ(made.status, 0) << made.out;
  PnMediaMOV reader;
  PnMediaReadFormat rf{};
  EXPECT_EQ(Open(reader, movie, rf), kPnErrOpenVideoFile);
  EXPECT_EQ(reader.Close(), kPnErrFailure);  // the failed open left nothing open
}

}  // namespace

// --- movies from outside ----------------------------------------------------

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
  // Replaces what the file held before. The temporary stream closes at the end of the statement,
  // so the movie is complete on disk when the reader opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Reads four bytes, highest first, without a range check; the caller must know that at + 4 lies
// within the buffer.
uint32_t GetBe32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The atoms on a path from the top (the first of each type): the offsets
// of their size fields, outermost first; empty when the path is missing.
std::vector<size_t> AtomPath(const std::vector<uint8_t>& b, const std::vector<std::string>& path) {
  // Walks the siblings at one level until the type matches, then continues inside that atom. For
  // "trak" this picks the first track, which is the video in the movies written here.
  std::vector<size_t> found;
  size_t begin = 0, end = b.size();
  for (const auto& type : path) {
    size_t at = begin;
    while (at + 8 <= end && std::string(reinterpret_cast<const char*>(&b[at + 4]), 4) != type) {
      uint64_t size = GetBe32(b, at);
      // A size of 1 means that the real size is a 64-bit number right after the type. This lets
      // the walk step over such an atom on its way to a later sibling.
      if (size == 1) size = uint64_t(GetBe32(b, at + 8)) << 32 | GetBe32(b, at + 12);
      // The size includes the 8-byte header. A smaller value, zero included, would make the walk
      // stand still or land inside the header, so the search gives up.
      if (size < 8) return {};
      at += size_t(size);
    }
    if (at + 8 > end) return {};
    found.push_back(at);
    // Children start right after an 8-byte header, and the end comes from the 32-bit size, so an
    // atom on the path itself has to use the short form.
    begin = at + 8;
    end = at + GetBe32(b, at);
  }
  return found;
}

// Puts an atom at the end of the innermost atom of the path, growing every
// atom on the path.
void Append(std::vector<uint8_t>& b, const std::vector<size_t>& path,
            const std::vector<uint8_t>& atom) {
  // The path must not be empty, as back() needs an element; tests assert that before they call
  // this.
  const size_t inner = path.back();
  // The insertion uses the old size to find the end of the innermost atom, so it has to come
  // before the sizes are changed. The offsets in path stay valid because each of those atoms
  // begins before the insertion point.
  b.insert(b.begin() + ptrdiff_t(inner + GetBe32(b, inner)), atom.begin(), atom.end());
  // A parent whose size did not grow would cut off its last child. For a 16-byte "stss" added to
  // "stbl", all five sizes from "moov" down increase by 16.
  for (size_t at : path) PutBe32(b, at, GetBe32(b, at) + uint32_t(atom.size()));
}

// Puts the size and type in front of a payload, so calls can be nested: "mfhd" with 8 bytes is 16
// long, and the "moof" around it 24. The type must have at least four characters.
std::vector<uint8_t> Atom(const char* type, std::vector<uint8_t> payload) {
  std::vector<uint8_t> a(8);
  PutBe32(a, 0, uint32_t(8 + payload.size()));
  std::memcpy(&a[4], type, 4);
  a.insert(a.end(), payload.begin(), payload.end());
  return a;
}

}  // namespace

// Whatever a movie's tables claim must be backed by the file before the
// demuxer builds anything from them: each of these tiny changes to a good
// movie would have the reader build indexes of billions of entries (or loop
// through them), and each is refused at once.
TEST_F(MovTest, TablesClaimingMoreThanTheFileHoldsAreRefused) {
  {
    PnMediaMOV writer;
    auto f = VideoFormat(PnFourCC("2vuy"), 16, 8, 25, 1, kPnMediaMovieWithAudio);
    AddAudio(f, kPnAudio16au, 48000.f, 2, 1, 0);
    ASSERT_EQ(Create(writer, "good", f), 0);
    for (int i = 0; i < 3; ++i) {
      auto px = Pattern(f.image.fileBytes, i);
      auto rq = FrameRequest(f.image, PnFourCC("2vuy"), px, f.image.bytesPerRow);
      ASSERT_EQ(writer.WriteImageFrame(&rq), 0);
      auto s = Pattern(1920 * 4, i);
      PnAudioWriteFormat a{};
      a.samples = s.data();
      a.byteCount = int32_t(s.size());
      ASSERT_EQ(writer.WriteAudioSample(&a), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
  }
  // All the changes below start from this one buffer, so the offsets found in it hold for every
  // copy.
  const auto good = ReadBytes(Movie("good"));
  const std::vector<std::string> video = {"moov", "trak", "mdia", "minf", "stbl"};
  const auto stbl = AtomPath(good, video);
  ASSERT_EQ(stbl.size(), 5u);
  const auto stsz = AtomPath(good, {"moov", "trak", "mdia", "minf", "stbl", "stsz"});
  const auto stsc = AtomPath(good, {"moov", "trak", "mdia", "minf", "stbl", "stsc"});
  ASSERT_FALSE(stsz.empty());
  ASSERT_FALSE(stsc.empty());
  // Both tables have version and flags at +8. In "stsz" the common sample size follows at +12 and
  // the sample count at +16. In "stsc" the entry count is at +12 and the first entry at +16, with
  // its samples per chunk four bytes further on.
  const size_t stszAt = stsz.back(), stscAt = stsc.back();
  // Copies the whole atom with its header, so it can be appended elsewhere as a valid atom of its
  // own.
  const std::vector<uint8_t> stscCopy(good.begin() + ptrdiff_t(stscAt),
                                      good.begin() + ptrdiff_t(stscAt + GetBe32(good, stscAt)));
  // The count says 0x10000000 entries, but no entry follows it; the finished atom is 16 bytes
  // long.
  const std::vector<uint8_t> huge = {0, 0, 0, 0, 0x10, 0, 0, 0};  // version, flags, 2^28 entries

  struct Case {
    const char* label;
    // Edits a copy of the good movie in place. The return type is void because the fatal assertion
    // in one of these lambdas needs it.
    std::function<void(std::vector<uint8_t>&)> change;
  };
  const Case cases[] = {
      // clang-format off
      {"samples of one byte, 2^31 of them",
       [&](auto& b) { PutBe32(b, stszAt + 12, 1), PutBe32(b, stszAt + 16, 0x7FFFFFFF); }},
      {"a chunk of 2^32 - 1 samples", [&](auto& b) { PutBe32(b, stscAt + 16 + 4, 0xFFFFFFFF); }},
      {"sync-sample table of 2^28 entries", [&](auto& b) { Append(b, stbl, Atom("stss", huge)); }},
      {"composition offsets of 2^28 entries", [&](auto& b) { Append(b, stbl, Atom("ctts", huge)); }},
      {"a second sample-to-chunk table", [&](auto& b) { Append(b, stbl, stscCopy); }},
      {"a sample-to-chunk table in the user data",
       [&](auto& b) {
         // clang-format on
         const auto udta = AtomPath(b, {"moov", "udta"});
         ASSERT_FALSE(udta.empty());
         // The table itself is a sound copy; its place under "udta" is what has to be refused.
         Append(b, udta, stscCopy);
       }},
      {"a fragment after the movie",
       [&](auto& b) {
         // This atom goes after everything else at the top level, so there is no parent whose size
         // would have to grow.
         const auto moof = Atom("moof", Atom("mfhd", {0, 0, 0, 0, 0, 0, 0, 1}));
         b.insert(b.end(), moof.begin(), moof.end());
       }},
  };
  {
    // The unchanged movie has to open first. Without this, the refusals below could have some
    // cause other than the change under test.
    PnMediaMOV reader;
    PnMediaReadFormat rf{};
    ASSERT_EQ(Open(reader, Movie("good"), rf), 0);
    EXPECT_EQ(+rf.frameCount, 3u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each change gets a fresh copy, so the cases do not add up and each refusal belongs to one
    // change.
    auto b = good;
    c.change(b);
    WriteBytes(Movie("bad"), b);
    PnMediaMOV reader;
    PnMediaReadFormat rf{};
    EXPECT_EQ(Open(reader, Movie("bad"), rf), kPnErrOpenVideoFile);
  }
}
