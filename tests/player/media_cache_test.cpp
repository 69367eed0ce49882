// The media reader cache: it reads clips that ffmpeg and ImageMagick made
// (their pixels judged against the tools' own decoding), follows a clip
// side-car to its master clip only inside the side-car's folder, keeps at
// most ten readers and closes the ones left unused, and never hands out a
// picture it could not read.
#include "player/media_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/pn_data_qor.h"
#include "frame/pixel_format_codes.h"
#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A cache whose clock the test sets.
class ClockedCache : public CMediaCache {
 public:
  // Milliseconds, held in an unsigned so that the clock can wrap around. Tests assign it directly
  // to make readers old without sleeping.
  unsigned now = 1000;

 protected:
  // The cache asks this method for the time, so a reader's age depends only on what the test put
  // in now.
  unsigned QueryMilliseconds() override { return now; }
};

// A file that cannot be opened gives an empty vector. The callers notice that by size:
// WorstDifference rejects an empty list, and the raw comparison checks the length first.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Looks for the name in the output because other programs are called convert too (Windows has
// one), and such a program would start without being able to make the pictures.
bool HaveMagick() {
  return RunTool("convert -version").out.find("ImageMagick") != std::string::npos;
}

// Gives each test a new, open cache and the helpers that make clips and read them back. Googletest
// builds a new fixture object for each test, so the reader counts start from zero.
class MediaCacheTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    cache_.Open();
  }
  void TearDown() override {
    // Closed before the base class tears down, so that no reader still holds a clip of this test
    // by then.
    cache_.Close();
    ToolTest::TearDown();
  }
  // Runs a tool command; {dir} stands for the test's folder.
  void Make(std::string command) {
    // Each pass replaces one five-character {dir}. The folder is quoted on its own, and the rest
    // of the path follows the quote directly, which the shell joins into one word.
    for (size_t at; (at = command.find("{dir}")) != std::string::npos;)
      command.replace(at, 5, Quote(dir_.string()));
    const ToolRun r = RunTool(command);
    // A fatal assertion leaves only this helper. The calling test goes on with the failure
    // recorded, and shows the command and its output.
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
  }
  // Frame `frame` of the clip as the cache reads it: the buffer, the
  // information, and where the pixels start.
  bool Read(const std::string& path, int frame, Bytes& buffer, MediaCacheInfo& info, int& offset) {
    // The information has to come first: it gives the buffer's size and the picture layout that
    // GetFrame is then asked for.
    if (!cache_.GetInfo(path.c_str(), &info)) return false;
    // The filler is not zero, so bytes left unwritten differ from the zeros that a failed read
    // leaves.
    buffer.assign(size_t(info.fileBytes), 0xAB);
    return cache_.GetFrame(path.c_str(), buffer.data(), info.width, info.height, info.bytesPerRow,
                           int(buffer.size()), frame, &offset);
  }
  // Writes a side-car that names its master clip. The frame rate is scale divided by rate, so
  // 24000 and 1001 mean about 23.976 frames a second.
  void SideCar(const std::string& name, const std::wstring& master, int32_t scale, int32_t rate) {
    auto data = std::make_unique<PnQORFileData>();
    // The zeroing also ends the clip name: wcsncpy below copies at most one character fewer than
    // kPnQORMasterClipChars and adds no terminator to a name of that length.
    std::memset(data.get(), 0, sizeof *data);
    std::wcsncpy(data->masterClip, master.c_str(), kPnQORMasterClipChars - 1);
    data->parNum = data->parDen = 1;
    data->timeScale = scale;
    data->timeRate = rate;
    PnFileMetaData meta{};
    PnDataQOR writer;
    const std::wstring path = (dir_ / name).wstring();
    // Creating and closing must both answer 0, since the cache opens the file right after this
    // helper returns.
    ASSERT_EQ(writer.CreateDataFile(path.c_str(), data.get(), &meta, 4, 30, 1), 0);
    ASSERT_EQ(writer.Close(), 0);
  }

  ClockedCache cache_;
};

// ---- Reading what the tools made -------------------------------------------

struct Rgb {
  // Samples keep the depth of their decoder, 0 to 255 or 0 to 1023. They are signed so that two of
  // them can be subtracted before std::abs.
  int r, g, b;
};

// The cache's pixels in picture order as RGB, from the file's own layout.
using Decode = std::function<std::vector<Rgb>(const uint8_t* pixels, const MediaCacheInfo& info)>;

// Finds picture row y, counted from the top. In a bottom-to-top file of 32 rows, row 0 starts at
// 31 * bytesPerRow and row 31 at 0. Stepping by bytesPerRow, not by width times pixel size, passes
// over any padding at a row's end.
const uint8_t* Row(const uint8_t* pixels, const MediaCacheInfo& info, int y) {
  return pixels + size_t(info.bottomToTop ? info.height - 1 - y : y) * size_t(info.bytesPerRow);
}

// Three bytes make a pixel, and bgr says that blue is stored first. The result is in RGB order,
// top row first, which is the order ToolRgb gives.
std::vector<Rgb> Decode8(const uint8_t* pixels, const MediaCacheInfo& info, bool bgr) {
  std::vector<Rgb> out;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      const uint8_t* p = Row(pixels, info, y) + 3 * x;
      out.push_back(bgr ? Rgb{p[2], p[1], p[0]} : Rgb{p[0], p[1], p[2]});
    }
  return out;
}

// 10-bit RGB packed in big-endian 32-bit words (red highest).
std::vector<Rgb> Decode10(const uint8_t* pixels, const MediaCacheInfo& info) {
  std::vector<Rgb> out;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      const uint8_t* p = Row(pixels, info, y) + 4 * x;
      // The first byte is widened before its shift, because shifting it as a plain int could reach
      // the sign bit. The other three stay below bit 24.
      const uint32_t w = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
      // Red is bits 31 to 22, green 21 to 12 and blue 11 to 2, and the two lowest bits are
      // dropped. The word 0xFFC00000 gives red 1023, green 0 and blue 0.
      out.push_back({int(w >> 22 & 0x3FF), int(w >> 12 & 0x3FF), int(w >> 2 & 0x3FF)});
    }
  return out;
}

// ImageMagick's RGB of a file, rows turned as the file's origin says (it
// keeps them in file order otherwise): 8-bit, or 16-bit brought to `bits`.
std::vector<Rgb> ToolRgb(const std::string& file, int bits) {
  const std::string out = file + ".rgb";
  // Depths other than 8 are fetched as 16-bit samples and brought down afterwards by at().
  const int depth = bits == 8 ? 8 : 16;
  const ToolRun r =
      RunTool("convert " + Quote(file) + " -auto-orient -set colorspace sRGB -endian LSB -depth " +
              std::to_string(depth) + " rgb:" + Quote(out));
  EXPECT_EQ(r.status, 0) << r.out;
  const Bytes b = ReadBytes(out);
  std::vector<Rgb> rgb;
  const size_t step = depth / 8;
  auto at = [&](size_t i) {
    // Joins the low and high byte, then drops the lowest 16 - bits bits. For 10 bits, 0xFFFF >> 6
    // is 1023, the same range that Decode10 gives.
    return depth == 8 ? int(b[i]) : int((b[i] | b[i + 1] << 8) >> (16 - bits));
  };
  // Takes whole pixels only, three bytes each at depth 8 and six at depth 16, so at() stays inside
  // the data even if the file ends early.
  for (size_t i = 0; i + 3 * step <= b.size(); i += 3 * step)
    rgb.push_back({at(i), at(i + step), at(i + 2 * step)});
  return rgb;
}

// The largest difference in any channel between pixels at the same place, 0 for equal pictures.
// Lists of different length, or empty ones, give 1 << 20, far above the 1023 that samples can
// differ by, so a failed decode does not pass for a match.
int WorstDifference(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
  if (a.size() != b.size() || a.empty()) return 1 << 20;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    worst = std::max(
        {worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
  return worst;
}

// The gradient runs from top to bottom, so a picture read with its rows in the wrong order does
// not match. The trailing blank lets the cases append their own options.
const char kGradient0[] = "convert -size 48x32 gradient:red-blue ";
// Other colours and a half turn set frame 1 apart from frame 0, so a reader that returns the wrong
// frame is noticed.
const char kGradient1[] = "convert -size 48x32 gradient:green-yellow -rotate 180 ";
// ffmpeg's moving test picture, one frame a second so that small pictures
// differ from frame to frame.
std::string Testsrc(const std::string& size) {
  // With -nostdin ffmpeg leaves the test's standard input alone, and -y overwrites a file without
  // asking.
  return "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=1 ";
}

// Each case makes a sequence of two files, opens it by the first and asks for frame 1, so the
// cache has to find the second file itself. The pixels must equal ImageMagick's own decoding
// exactly.
TEST_F(MediaCacheTest, ReadsImageSequencesTheToolsMade) {
  if (!HaveMagick())
    GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps installs it)";
  struct Case {
    const char* what;
    std::vector<std::string> make;
    const char* open;    // any file of the clip
    const char* frame1;  // the file of frame 1, which the test reads
    uint32_t format;
    // Must be the depth that decode returns, because ToolRgb scales its samples to it and the
    // comparison allows no difference.
    int bits;
    Decode decode;
  } cases[] = {
      // clang-format off
      {"ImageMagick DPX",
       {kGradient0 + std::string("-depth 10 {dir}/dpx0000.dpx"), kGradient1 + std::string("-depth 10 {dir}/dpx0001.dpx")},
       "dpx0000.dpx", "dpx0001.dpx", kPixFmt_11rb, 10, Decode10},
      {"ImageMagick TIFF",
       {kGradient0 + std::string("-type TrueColor -alpha off -depth 8 -compress none {dir}/tif0000.tif"),
        kGradient1 + std::string("-type TrueColor -alpha off -depth 8 -compress none {dir}/tif0001.tif")},
       "tif0000.tif", "tif0001.tif", kPixFmt_rgb_, 8,
       [](const uint8_t* p, const MediaCacheInfo& i) { return Decode8(p, i, false); }},
      {"ImageMagick TGA",
       {kGradient0 + std::string("-type TrueColor -alpha off -depth 8 -compress none {dir}/tga0000.tga"),
        kGradient1 + std::string("-type TrueColor -alpha off -depth 8 -compress none {dir}/tga0001.tga")},
       "tga0000.tga", "tga0001.tga", kPixFmt_bgr_, 8,
       [](const uint8_t* p, const MediaCacheInfo& i) { return Decode8(p, i, true); }},
      {"ImageMagick BMP",
       {kGradient0 + std::string("-type TrueColor BMP3:{dir}/bmp0000.bmp"),
        kGradient1 + std::string("-type TrueColor BMP3:{dir}/bmp0001.bmp")},
       "bmp0000.bmp", "bmp0001.bmp", kPixFmt_bgr_, 8,
       [](const uint8_t* p, const MediaCacheInfo& i) { return Decode8(p, i, true); }},
      // clang-format on
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& command : c.make) Make(command);
    Bytes buffer;
    MediaCacheInfo info;
    // A header size cannot be -1, so the later check fails if the offset was not written.
    int offset = -1;
    ASSERT_TRUE(Read(Path(c.open), 1, buffer, info, offset));
    EXPECT_EQ(info.pixelFormat, c.format);
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(offset, info.headerBytes);
    EXPECT_DOUBLE_EQ(info.frameRate, CMediaCache::kDefaultFrameRate);  // nothing tells a rate
    // Holds decoded copies, not pointers into buffer, which the read of frame 0 below overwrites.
    const std::vector<Rgb> ours = c.decode(buffer.data() + offset, info);
    EXPECT_EQ(WorstDifference(ours, ToolRgb(Path(c.frame1), c.bits)), 0);
    // The frame number reaches the reader: frame 0 is another picture.
    ASSERT_TRUE(Read(Path(c.open), 0, buffer, info, offset));
    EXPECT_GT(WorstDifference(ours, c.decode(buffer.data() + offset, info)), 0);
  }
  // A reader belongs to a clip, not to a file or a frame: eight reads from four sequences leave
  // four readers, well under the limit of ten.
  EXPECT_EQ(cache_.QueryOpenReaders(), 4);
}

// Compares stored bytes, not colours: both clips are uncompressed 4:2:2, so what the cache reads
// must equal the raw data byte for byte.
TEST_F(MediaCacheTest, ReadsRawYuvAndMoviesFfmpegMade) {
  if (!HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps installs it)";
  // A raw file holds only pixels, here 720 * 2 * 486 = 699840 bytes, and tells neither size nor
  // rate. The numbering is set to start at 0 because ffmpeg would otherwise begin at 1.
  Make(Testsrc("720x486") +
       "-frames:v 2 -f image2 -c:v rawvideo -pix_fmt uyvy422 -start_number 0 {dir}/yuv%04d.yuv");
  // With three frames, frame 1 is neither the first nor the last. The tag fixes the format code
  // that is written into the movie.
  Make(Testsrc("64x48") + "-frames:v 3 -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy {dir}/clip.mov");
  struct Case {
    const char* open;
    int width, height;
    double rate;
    std::string frame1;  // frame 1 as 8-bit 4:2:2: the raw file itself, or ffmpeg's decode
  } cases[] = {
      {"yuv0000.yuv", 720, 486, CMediaCache::kDefaultFrameRate, "yuv0001.yuv"},
      {"clip.mov", 64, 48, 1, "clip.mov.uyvy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    Bytes buffer;
    MediaCacheInfo info;
    int offset = -1;
    ASSERT_TRUE(Read(Path(c.open), 1, buffer, info, offset));
    EXPECT_EQ(info.pixelFormat, kPixFmt_2vuy);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_NEAR(info.frameRate, c.rate, 1e-9);
    // The filter keeps the frame numbered 1, counting from 0. Its comma is escaped because a bare
    // one would separate two filters, and -vsync 0 keeps ffmpeg from repeating or dropping frames
    // to hold a steady rate.
    if (std::string(c.open).ends_with(".mov"))
      Make(
          "ffmpeg -nostdin -v error -y -i {dir}/clip.mov -vf 'select=eq(n\\,1)' -vsync 0 -frames:v "
          "1 -f rawvideo "
          "-pix_fmt uyvy422 {dir}/clip.mov.uyvy");
    const Bytes theirs = ReadBytes(Path(c.frame1));
    const size_t bytes = size_t(info.bytesPerRow) * size_t(info.height);
    // Checked before comparing, because std::equal below takes its length from theirs alone and
    // would run past the picture if that file were longer.
    ASSERT_EQ(theirs.size(), bytes);
    EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), buffer.begin() + offset));
  }
}

// ---- The clip side-car ------------------------------------------------------

TEST_F(MediaCacheTest, ASideCarIsReadThroughItsMasterClipAndKeptUnderItsOwnPath) {
  // The side-car names only the first file of the DPX sequence, yet frame 1 is read through it, so
  // frame numbers count along the master clip's sequence.
  if (!HaveMagick())
    GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps installs it)";
  Make(kGradient0 + std::string("-depth 10 {dir}/dpx0000.dpx"));
  Make(kGradient1 + std::string("-depth 10 {dir}/dpx0001.dpx"));
  SideCar("clip.qor", L"dpx0000.dpx", 24000, 1001);

  Bytes viaSideCar, direct;
  MediaCacheInfo info, directInfo;
  int offset = -1, directOffset = -1;
  ASSERT_TRUE(Read(Path("clip.qor"), 1, viaSideCar, info, offset));
  EXPECT_EQ(info.pixelFormat, kPixFmt_11rb);
  EXPECT_NEAR(info.frameRate, 24000.0 / 1001, 1e-12);  // the side-car's rate
  EXPECT_TRUE(cache_.QueryIsOpen(Path("clip.qor").c_str()));
  EXPECT_TRUE(cache_.QueryIsOpen(Path("CLIP.QOR").c_str()));  // keys match in any case
  // The master clip was read but is not filed under its own path, so the direct read that follows
  // opens a second reader.
  EXPECT_FALSE(cache_.QueryIsOpen(Path("dpx0000.dpx").c_str()));
  ASSERT_TRUE(Read(Path("dpx0000.dpx"), 1, direct, directInfo, directOffset));
  // Compares the whole buffers, so the header bytes before the pixels have to agree as well.
  EXPECT_EQ(viaSideCar, direct);
  EXPECT_EQ(offset, directOffset);
  EXPECT_EQ(cache_.QueryOpenReaders(), 2);

  // A rate below one frame is no rate.
  SideCar("norate.qor", L"dpx0000.dpx", 25, 0);
  // A scale of 25 over a rate of 0 gives no usable quotient. The clip still opens and reports the
  // default rate.
  ASSERT_TRUE(cache_.GetInfo(Path("norate.qor").c_str(), &info));
  EXPECT_DOUBLE_EQ(info.frameRate, CMediaCache::kDefaultFrameRate);
}

// The clips named by down.qor, absolute.qor and sub/up.qor do exist, so those cases are refused
// because of where the name leads, not because a file is missing.
TEST_F(MediaCacheTest, ASideCarCannotLeadOutOfItsFolder) {
  if (!HaveMagick())
    GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps installs it)";
  fs::create_directory(dir_ / "sub");
  Make(kGradient0 + std::string("-depth 10 {dir}/sub/dpx0000.dpx"));
  Make(kGradient0 + std::string("-depth 10 {dir}/top.dpx"));
  const std::wstring absolute = (dir_ / "sub" / "dpx0000.dpx").wstring();
  struct Case {
    const char* sideCar;
    std::wstring master;
  } cases[] = {
      {"down.qor", L"sub/dpx0000.dpx"},
      {"back.qor", L"sub\\dpx0000.dpx"},
      {"absolute.qor", absolute},
      {"sub/up.qor", L"../top.dpx"},
      {"dots.qor", L".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sideCar);
    SideCar(c.sideCar, c.master, 25, 1);
    MediaCacheInfo info;
    EXPECT_FALSE(cache_.GetInfo(Path(c.sideCar).c_str(), &info));
    // The buffer is much smaller than the 192 * 32 = 6144 bytes of such a picture. Its true size
    // is passed along, so whatever a failing call clears has to stay within 64 bytes.
    Bytes buffer(64, 0xAB);
    int offset = -1;
    EXPECT_FALSE(cache_.GetFrame(Path(c.sideCar).c_str(), buffer.data(), 48, 32, 192,
                                 int(buffer.size()), 0, &offset));
  }
  // Five refused clips, each asked for twice, have left no reader behind.
  EXPECT_EQ(cache_.QueryOpenReaders(), 0);
  // The same name beside the side-car is followed.
  SideCar("sub/beside.qor", L"dpx0000.dpx", 25, 1);
  // The name is looked up in the side-car's folder: the test's top folder holds no dpx0000.dpx, so
  // a search there would fail. Passing null for the information asks only whether the clip opens.
  EXPECT_TRUE(cache_.GetInfo(Path("sub/beside.qor").c_str(), nullptr));
}

// ---- Failures ---------------------------------------------------------------

TEST_F(MediaCacheTest, AFrameThatCannotBeReadIsReportedAndLeavesZeros) {
  // The three cases fail at different points: reading the frame file, checking the buffer's size
  // and opening the clip. The caller sees the same result each time: false, offset 0 and a cleared
  // buffer.
  if (!HaveMagick())
    GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps installs it)";
  for (const char* name : {"yuv0000.yuv", "yuv0001.yuv"})
    Make("convert -size 720x486 gradient:red-blue uyvy:{dir}/" + std::string(name));
  const std::string clip = Path("yuv0000.yuv");
  MediaCacheInfo info;
  // The clip is opened while both files exist, so that the missing one shows up when the frame is
  // read and not at opening.
  ASSERT_TRUE(cache_.GetInfo(clip.c_str(), &info));
  fs::remove(dir_ / "yuv0001.yuv");  // frame 1 goes missing after the open

  struct Case {
    const char* what;
    const char* path;
    int frame;
    // The size told to GetFrame, not the real size of the buffer. One byte less than fileBytes is
    // the largest size that is too small.
    int size;
  } cases[] = {
      {"missing frame file", clip.c_str(), 1, info.fileBytes},
      {"buffer too small", clip.c_str(), 0, info.fileBytes - 1},
      {"clip that cannot be opened", "/nonexistent/clip.dpx", 0, info.fileBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Allocated in full for each case, so the shorter size of the second case still lies inside
    // it.
    Bytes buffer(size_t(info.fileBytes), 0xAB);
    // Neither 0 nor a value the call should give, so the check for 0 proves that the call wrote
    // it.
    int offset = 77;
    EXPECT_FALSE(cache_.GetFrame(c.path, buffer.data(), info.width, info.height, info.bytesPerRow,
                                 c.size, c.frame, &offset));
    EXPECT_EQ(offset, 0);
    // Looks only at the bytes the call was told of. In the case of the small buffer the last byte
    // lies outside them.
    for (int i = 0; i < c.size; ++i) ASSERT_EQ(buffer[size_t(i)], 0) << "byte " << i;
  }
  // Frame 0 is still there.
  Bytes buffer(size_t(info.fileBytes), 0xAB);
  int offset = -1;
  // A failed read must not spoil the open reader: the same clip still gives its other frame.
  EXPECT_TRUE(cache_.GetFrame(clip.c_str(), buffer.data(), info.width, info.height,
                              info.bytesPerRow, int(buffer.size()), 0, &offset));
}

// The cache is not opened and the files need not exist, because the answer comes from the path and
// the subtype alone.
TEST(MediaCacheSupport, ByExtensionAndSubtype) {
  CMediaCache cache;
  // A subtype of 0 leaves the decision to the extension.
  const uint32_t none = 0;
  struct Case {
    const char* path;
    // Matters for the movies here: of the three .mov subtypes only 0x32767579 is supported. The
    // extension is matched in any case and taken from the file name alone, so /a.dpx/clip has
    // none.
    uint32_t subtype;
    bool supported;
  } cases[] = {
      // clang-format off
      {"/a/clip.dpx", none, true},       {"/a/clip.DPX", none, true},        {"/a/clip.qor", none, true},
      {"/a/clip.mov", 0x32767579, true}, {"/a/clip.MOV", 0x61706368, false}, {"/a/clip.mov", 0x6170636E, false},
      {"/a/clip.tif", 0x7167706A, false}, {"/a/clip.avi", none, false},      {"/a/clip", none, false},
      {"/a.dpx/clip", none, false},      {"/a/clip.wav", none, true},        {"/a/clip.tiff", none, false},
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(cache.QuerySupported(c.path, c.subtype), c.supported) << c.path;
  // A null path is answered with false and must not be read.
  EXPECT_FALSE(cache.QuerySupported(nullptr, none));
}

// ---- Keeping readers ---------------------------------------------------------

class MediaCacheReaders : public MediaCacheTest {
 protected:
  // Eleven single-frame clips, each its own file.
  void MakeClips() {
    // ImageMagick runs once, and the clips are plain copies, since only their paths matter here.
    Make(kGradient0 + std::string("-type TrueColor BMP3:{dir}/one.bmp"));
    for (int i = 0; i < 11; ++i) fs::copy_file(dir_ / "one.bmp", dir_ / Name(i));
  }
  // The names end in a letter, a for 0 up to k for 10. Numbered names could be taken for the
  // frames of one sequence and so share a reader.
  static std::string Name(int i) { return std::string("clip_") + char('a' + i) + ".bmp"; }
  // Asking for the information is enough to open a clip, or to mark an open one as just used.
  bool Use(int i) { return cache_.GetInfo(Path(Name(i)).c_str(), nullptr); }
  // Opens nothing itself, which the reader counts checked after it rely on.
  bool IsOpen(int i) { return cache_.QueryIsOpen(Path(Name(i)).c_str()); }
};

// The clock stands at 1000 throughout, so the order of use has to hold even when the time readings
// are equal.
TEST_F(MediaCacheReaders, AnEleventhClipTakesTheLeastRecentlyUsedReader) {
  if (!HaveMagick())
    GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps installs it)";
  MakeClips();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Use(i));
  EXPECT_EQ(cache_.QueryOpenReaders(), 10);
  ASSERT_TRUE(Use(0));  // clip 1 is now the least recently used
  // From oldest to newest the readers are now 1 to 9 and then 0, so clip 10 takes the place of
  // clip 1.
  ASSERT_TRUE(Use(10));
  EXPECT_EQ(cache_.QueryOpenReaders(), 10);
  EXPECT_FALSE(IsOpen(1));
  EXPECT_TRUE(IsOpen(0));
  EXPECT_TRUE(IsOpen(10));
  // Reopening clip 1 now takes clip 2's reader.
  ASSERT_TRUE(Use(1));
  EXPECT_FALSE(IsOpen(2));

  cache_.Flush(Path(Name(0)).c_str());
  EXPECT_FALSE(IsOpen(0));
  cache_.Flush(Path("never-opened.bmp").c_str());  // closes no other reader
  // Ten readers less the one of clip 0.
  EXPECT_EQ(cache_.QueryOpenReaders(), 9);
  cache_.FlushAll();
  EXPECT_EQ(cache_.QueryOpenReaders(), 0);
}

TEST_F(MediaCacheReaders, ReadersUnusedForTheAgeAreClosed) {
  if (!HaveMagick())
    GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps installs it)";
  MakeClips();
  cache_.now = 1000;
  ASSERT_TRUE(Use(0));
  cache_.now = 1001;
  ASSERT_TRUE(Use(1));
  cache_.now = 4500;
  ASSERT_TRUE(Use(2));
  cache_.now = 5000;
  // The limit itself counts as old: the ages are now 4000, 3999 and 500, and only the first reader
  // is closed.
  cache_.FlushOlder(4000);
  EXPECT_FALSE(IsOpen(0));  // used 4000 ms ago
  EXPECT_TRUE(IsOpen(1));   // 3999 ms ago
  EXPECT_TRUE(IsOpen(2));
  // The clock wraps around its 32 bits.
  cache_.now = 0xFFFFFF00u;
  ASSERT_TRUE(Use(3));
  cache_.now = 0x00000100u;
  // The age has to be an unsigned 32-bit difference: 0x100 - 0xFFFFFF00 wraps to 0x200, which is
  // 512. Taken as a wider or absolute difference it would look like weeks.
  cache_.FlushOlder(4000);
  EXPECT_TRUE(IsOpen(3));  // 512 ms ago
}

}  // namespace
