// BMP sequences: round trips of every written format, the header block,
// padded and unpadded rows, files we refuse (crafted damage included), the
// plain entry points, and ImageMagick and ffmpeg reading what we write and
// writing what we read.
#include "media/pn_media_bmp.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/pn_failure.h"
#include "image_seq_test_util.h"
#include "media/pn_media_io.h"

using namespace media_test;

namespace {

// Runs the BMP handler over clips in a scratch directory and compares file bytes, reported fields
// and pixels with values worked out here. Clips the handler writes are checked by a parameterized
// round trip over kBmpCases, a table that the external-tool test walks again. Files the writer
// does not make come from HandBmp, which lays out header and pixels itself so that a single field
// can be changed. A direct read has a fixed order: open with an EmptyRead() format, size the
// buffer from the reported fileBytes, send a request, then look for pixels at the dataOffset it
// returns.
struct BmpCase {
  const char* label;
  uint32_t code;
  uint32_t orientation;
  int width, height;
  uint32_t rowBytes;  // as stored, padded to four bytes
};

// The last number is width times bytes per pixel, rounded up to a multiple of four: 5 pixels of 3
// bytes make 15, stored as 16, and 1366 make 4098, stored as 4100. Four-byte pixels, and 4 pixels
// of 3 bytes (12), need no padding. Both row orders thus meet padded and unpadded rows. Labels
// become test names, so they must stay unique and hold just letters, digits and underscores.
const BmpCase kBmpCases[] = {
    {"rgb_b2t_odd_width", kPixFmt_bgr_, kPnBottomToTop, 5, 3, 16},
    {"rgba_t2b", kPixFmt_bgrA, kPnTopToBottom, 7, 2, 28},
    {"rgb_t2b_1366", kPixFmt_bgr_, kPnTopToBottom, 1366, 4, 4100},
    {"rgba_b2t", kPixFmt_bgrA, kPnBottomToTop, 16, 9, 64},
    {"rgb_t2b_row_of_four", kPixFmt_bgr_, kPnTopToBottom, 4, 1, 12},
};

// Whatever is not kPixFmt_bgrA counts as three bytes, so a new format in the table needs a look
// here first.
int Bpp(uint32_t code) { return code == kPixFmt_bgrA ? 4 : 3; }

class BmpRoundTrip : public MediaTest, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpRoundTrip, FramesReadBackAsWritten) {
  const BmpCase& c = GetParam();
  const int bpp = Bpp(c.code);
  // Padding counts as image data: 5x3 at 24 bits gives 16 x 3 = 48 bytes, not 45.
  const uint32_t imageBytes = c.rowBytes * static_cast<uint32_t>(c.height);
  PnMediaBMP h;
  PnMediaReadFormat rf;
  std::vector<std::vector<uint8_t>> pictures;
  // Filled by position, so the order must follow SeqRoundTrip's fields. The 512 matches the pixel
  // offset that is checked again below.
  const SeqRoundTrip clip{"bmp", c.code,        c.code, c.width,    c.height,
                          bpp,   c.orientation, 512,    c.rowBytes, 512 + imageBytes + 512};
  // An ASSERT inside the helper returns from the helper alone; this wrapper is what ends the test.
  // The lines below depend on what it leaves behind: h still open on the clip, rf filled, and the
  // pictures kept for comparison.
  ASSERT_NO_FATAL_FAILURE(RoundTripTwoFrames(h, dir_, clip, &rf, &pictures));
  const auto file = ReadBytes(dir_ / "clip_000001.bmp");
  // The height field is signed, and a negative value marks rows stored top first. The cast turns
  // the unsigned word back: 0xFFFFFFFE reads as -2 for the 7x2 case.
  EXPECT_EQ(static_cast<int32_t>(LE32(file, 22)),
            c.orientation == kPnTopToBottom ? -c.height : c.height);
  EXPECT_EQ(LE16(file, 28), bpp * 8);
  EXPECT_EQ(LE32(file, 34), imageBytes);

  // Unconverted: the whole file, pixels at the reported offset in the
  // clip's own row order and padding.
  std::vector<uint8_t> raw(V(rf.image.fileBytes));
  // Code, row length and orientation all equal the clip's own, so nothing needs converting. The
  // closing 1 is the frame index and has to agree with pictures[1] below.
  auto r = ReadRequest(raw, c.code, c.width, c.height, static_cast<int32_t>(c.rowBytes),
                       c.orientation, 1);
  ASSERT_EQ(h.ReadImageFrame(&r), 0);
  EXPECT_EQ(V(r.dataOffset), 512);
  for (int y = 0; y < c.height; ++y) {
    // The kept pictures are packed and start with the top row, while a bottom-to-top file starts
    // with the last. For height 3, y = 0 maps to file row 2, which for 16-byte rows begins at 512
    // + 32 = 544.
    const int fileRow = c.orientation == kPnTopToBottom ? y : c.height - 1 - y;
    const uint8_t* got = &raw[512 + static_cast<size_t>(fileRow) * c.rowBytes];
    const uint8_t* want = &pictures[1][static_cast<size_t>(y) * c.width * bpp];
    // Compares the pixel bytes of a row and leaves its padding out: 15 of 16 bytes for the 5-pixel
    // case.
    EXPECT_TRUE(std::equal(want, want + c.width * bpp, got)) << "row " << y;
  }
  EXPECT_EQ(h.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTrip, ::testing::ValuesIn(kBmpCases),
                         [](const auto& info) { return std::string(info.param.label); });

class BmpTest : public MediaTest {};

// A bitmap file built by hand: 24 bits, the given row length and fields.
struct HandBmp {
  // The defaults describe one valid 5x3 file: 15 pixel bytes padded to 16 per row, and pixels
  // straight after the 14-byte file header and 40-byte info header, at 54. A test that changes one
  // member therefore gets a file with one fault.
  int32_t width = 5;
  int32_t height = 3;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t infoSize = 40;
  uint16_t planes = 1;
  uint32_t offset = 54;
  uint32_t rowBytes = 16;
  // Wider than the 32-bit header field it fills, so -1 stays distinct from what that field can
  // hold, including 0 and 0xFFFFFFF0.
  int64_t imageSize = -1;  // -1: rows x row bytes
  size_t truncateTo = SIZE_MAX;
  char signature[2] = {'B', 'M'};

  // Takes rows without padding, in the order they are to be stored, and spreads them at a stride
  // of rowBytes. The buffer starts as zeros, so padding and header fields not set here read as 0.
  std::vector<uint8_t> Bytes(const std::vector<uint8_t>& packed) const {
    // The absolute value is taken in 64 bits because -2^31 has no positive counterpart in 32. The
    // cap of 16 keeps the buffer small when the height is absurd; the header still gets the height
    // as given.
    const size_t lines = static_cast<size_t>(std::min<int64_t>(std::abs(int64_t{height}), 16));
    // An offset of 10 would put pixels over the header, and 0xFFFFFFF0 would ask for a 4 GB
    // buffer. In such cases the file gets its room for rows after byte 54, the rows stay zero, and
    // the bad offset goes into the header alone.
    const bool pixelsAtOffset = offset >= 54 && offset <= 4096;
    std::vector<uint8_t> b((pixelsAtOffset ? offset : 54) + rowBytes * lines, 0);
    b[0] = static_cast<uint8_t>(signature[0]);
    b[1] = static_cast<uint8_t>(signature[1]);
    // Taken before the cut at the end, so a truncated file still claims its full length.
    pn_media::PutLE32(&b[2], static_cast<uint32_t>(b.size()));
    pn_media::PutLE32(&b[10], offset);
    pn_media::PutLE32(&b[14], infoSize);
    pn_media::PutLE32(&b[18], static_cast<uint32_t>(width));
    pn_media::PutLE32(&b[22], static_cast<uint32_t>(height));
    pn_media::PutLE16(&b[26], planes);
    pn_media::PutLE16(&b[28], bits);
    pn_media::PutLE32(&b[30], compression);
    pn_media::PutLE32(&b[34], static_cast<uint32_t>(imageSize < 0 ? rowBytes * lines : imageSize));
    // Bytes per row before padding. A row that the given picture does not wholly hold is skipped
    // in the loop: a width of 8193 would need 24579 bytes against the 45 passed in, so nothing is
    // copied and neither vector is overrun.
    const size_t packedRow = static_cast<size_t>(width) * bits / 8;
    for (size_t y = 0; y < lines && pixelsAtOffset; ++y)
      for (size_t i = 0; i < packedRow && (y + 1) * packedRow <= packed.size(); ++i)
        b[offset + y * rowBytes + i] = packed[y * packedRow + i];
    // Has to come last: the header writes above need their 54 bytes to exist, even when the file
    // ends up with 30.
    if (truncateTo < b.size()) b.resize(truncateTo);
    return b;
  }
};

TEST_F(BmpTest, ReadsPaddedRowsAndTheUnpaddedRowsOfEarlierVersions) {
  const auto picture = Pattern(5, 3, 3, 4);  // bottom row first, as stored
  struct Case {
    const char* label;
    uint32_t offset, rowBytes;
    int64_t imageSize;
  };
  // With a size given, the row length follows from it: 45 bytes over 3 rows is 15. With size 0 the
  // file's length has to decide. After a 54-byte header, padded rows need 54 + 48 = 102 bytes; the
  // last case has 54 + 45 = 99, so its rows can only be unpadded.
  const Case cases[] = {
      {"padded, size given", 54, 16, -1},
      {"padded, size 0", 54, 16, 0},
      {"unpadded at 512 (earlier versions)", 512, 15, -1},
      {"unpadded, size 0, no room for padding", 54, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HandBmp bmp;
    bmp.offset = c.offset, bmp.rowBytes = c.rowBytes, bmp.imageSize = c.imageSize;
    WriteBytes(dir_ / "old.bmp", bmp.Bytes(picture));
    PnMediaBMP h;
    auto rf = EmptyRead();
    ASSERT_EQ(h.OpenMediaFile(Path("old.bmp").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
    EXPECT_EQ(V(rf.image.bytesPerRow), c.rowBytes);
    EXPECT_EQ(V(rf.image.orientation), kPnBottomToTop);
    EXPECT_EQ(V(rf.image.headerBytes), c.offset);
    std::vector<uint8_t> dst(V(rf.image.fileBytes));
    // Asks for packed rows of 15 bytes. That is the stored layout of the unpadded files, while the
    // padded ones must lose a byte per row on the way.
    auto r = ReadRequest(dst, kPixFmt_bgr_, 5, 3, 15, kPnBottomToTop, 0);
    ASSERT_EQ(h.ReadImageFrame(&r), 0);
    dst.erase(dst.begin(), dst.begin() + V(r.dataOffset));  // unconverted when the rows are packed
    // The buffer was sized for the whole file, so it is cut to the 45 picture bytes before the
    // comparison.
    dst.resize(picture.size());
    EXPECT_TRUE(dst == picture);
  }
}

TEST_F(BmpTest, RefusesFilesItDoesNotReadAndDamagedHeaders) {
  struct Case {
    const char* label;
    void (*change)(HandBmp&);
  };
  // An offset of 0xFFFFFFF0 plus 48 pixel bytes wraps to 0x20 in 32 bits and would look as if it
  // fitted. An image size of 3 * 14 leaves 14 bytes per row where 5 pixels need 15. Cut to 54 + 40
  // bytes, the file cannot hold even unpadded rows, which take 45.
  const Case cases[] = {
      {"bit fields (compression 3)", [](HandBmp& b) { b.compression = 3; }},
      {"16 bits per pixel", [](HandBmp& b) { b.bits = 16; }},
      {"version 4 info header", [](HandBmp& b) { b.infoSize = 108; }},
      {"two planes", [](HandBmp& b) { b.planes = 2; }},
      {"not BM", [](HandBmp& b) { b.signature[1] = 'A'; }},
      {"width 0", [](HandBmp& b) { b.width = 0; }},
      {"width 8193", [](HandBmp& b) { b.width = 8193; }},
      {"height 0", [](HandBmp& b) { b.height = 0; }},
      {"height -2^31", [](HandBmp& b) { b.height = INT32_MIN; }},
      {"pixel offset wraps", [](HandBmp& b) { b.offset = 0xFFFFFFF0u; }},
      {"pixel offset inside the header", [](HandBmp& b) { b.offset = 10; }},
      {"image size beyond the file", [](HandBmp& b) { b.imageSize = 0xFFFFFFF0; }},
      {"rows shorter than the pixels", [](HandBmp& b) { b.imageSize = 3 * 14; }},
      {"pixels cut short", [](HandBmp& b) { b.truncateTo = 54 + 40; }},
      {"header bigger than the file", [](HandBmp& b) { b.truncateTo = 30; }},
  };
  const auto picture = Pattern(5, 3, 3, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HandBmp bmp;
    // Changes a fresh default file, so no fault carries over from the case before.
    c.change(bmp);
    WriteBytes(dir_ / "bad.bmp", bmp.Bytes(picture));
    PnMediaBMP h;
    auto rf = EmptyRead();
    EXPECT_EQ(h.OpenMediaFile(Path("bad.bmp").c_str(), 0, nullptr, &rf, 1, 13, 0, 0),
              kPnErrVideoFormatNotSupported);
    EXPECT_EQ(h.Close(), kPnErrFailure);  // stays closed
  }
}

TEST_F(BmpTest, HeaderOfAFullHdClip) {
  PnMediaBMP h;
  auto f = ImageFormat(kPixFmt_bgr_, 1920, 1080, kPnTopToBottom);
  const auto picture = Pattern(1920, 1080, 3, 0);
  WriteClip(h, dir_, f, {picture}, kPixFmt_bgr_, 3);
  const auto file = ReadBytes(dir_ / "clip_000000.bmp");
  // A row is 1920 x 3 = 5760 bytes, already a multiple of four, and 1080 of them make 6220800.
  ASSERT_EQ(file.size(), 6221312u);  // 512 + 6220800
  struct Field {
    size_t offset, size;
    uint32_t value;
  };
  // 0x4D42 is "BM" read as a little-endian word. The entry at 22 is the negated height of a
  // top-to-bottom file.
  const Field fields[] = {{0, 2, 0x4D42},
                          {2, 4, 6221312},
                          {6, 4, 0},
                          {10, 4, 512},
                          {14, 4, 40},
                          {18, 4, 1920},
                          {22, 4, static_cast<uint32_t>(-1080)},
                          {26, 2, 1},
                          {28, 2, 24},
                          {30, 4, 0},
                          {34, 4, 6220800}};
  for (const Field& fl : fields)
    EXPECT_EQ(fl.size == 2 ? LE16(file, fl.offset) : LE32(file, fl.offset), fl.value)
        << "offset " << fl.offset;
  // Covers the resolution and colour-count fields that end the 54-byte header, then the gap up to
  // the pixels at 512.
  EXPECT_TRUE(std::all_of(file.begin() + 38, file.begin() + 512, [](uint8_t b) { return b == 0; }));
  // Rows are stored top first here, so the picture's first 5760 bytes are also the first ones at
  // 512.
  EXPECT_TRUE(std::equal(picture.begin(), picture.begin() + 5760, file.begin() + 512));
}

TEST_F(BmpTest, AFrameThatDoesNotMatchTheClipFailsNamingItsFile) {
  PnMediaBMP h;
  WriteClip(h, dir_, ImageFormat(kPixFmt_bgr_, 8, 4, kPnTopToBottom),
            {Pattern(8, 4, 3, 1), Pattern(8, 4, 3, 2), Pattern(8, 4, 3, 3)}, kPixFmt_bgr_, 3);
  // Frame 1 becomes a picture of another size, frame 2 a broken file.
  PnMediaBMP other;
  // Written to a directory of its own because its file is also called clip_000000.bmp and would
  // replace frame 0. One row more than the clip is the sole difference in format.
  WriteClip(other, dir_ / "o", ImageFormat(kPixFmt_bgr_, 8, 5, kPnTopToBottom),
            {Pattern(8, 5, 3, 0)}, kPixFmt_bgr_, 3);
  fs::copy_file(dir_ / "o" / "clip_000000.bmp", dir_ / "clip_000001.bmp",
                fs::copy_options::overwrite_existing);
  // 100 bytes still hold the whole header but end well before the pixels at 512.
  fs::resize_file(dir_ / "clip_000002.bmp", 100);

  auto rf = EmptyRead();
  ASSERT_EQ(h.OpenMediaFile(Path("clip_000000.bmp").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  // Broken frames count as frames: opening looks at frame 0 and must not end the clip at frame 1.
  ASSERT_EQ(V(rf.frameCount), 3u);
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    std::vector<uint8_t> dst(V(rf.image.fileBytes), 0xAB);
    auto r = ReadRequest(dst, kPixFmt_bgr_, 8, 4, 24, kPnTopToBottom, k);
    // Without this the text checked below could stem from an earlier failure.
    PnClearLastFailure();
    EXPECT_EQ(h.ReadImageFrame(&r), kPnErrVideoFormatNotSupported);
    EXPECT_EQ(PnLastFailureText(),
              "Cannot read " + Path("clip_00000" + std::to_string(k) + ".bmp") +
                  ": it holds no whole picture of the clip's size and format.");
  }
  // The same open handler must still read frame 0 after two failed reads.
  EXPECT_TRUE(ReadFrame(h, rf, kPixFmt_bgr_, 3, 0) == Pattern(8, 4, 3, 1));
}

TEST_F(BmpTest, WritesOnlyItsFourFormats) {
  struct Case {
    const char* label;
    PnMediaWriteFormat f;
  };
  // 60000 x 60000 pixels of four bytes are 14.4 GB, more than the header's 32-bit size fields can
  // express.
  const Case cases[] = {
      {"red-green-blue order", ImageFormat(kPixFmt_rgb_, 8, 4, kPnTopToBottom)},
      {"orientation 2", ImageFormat(kPixFmt_bgr_, 8, 4, 2)},
      {"no width", ImageFormat(kPixFmt_bgrA, 0, 4, kPnTopToBottom)},
      {"larger than a file can be", ImageFormat(kPixFmt_bgrA, 60000, 60000, kPnTopToBottom)},
  };
  // Copied, not referenced, because CreateMediaFile takes a pointer to a format it may change.
  for (Case c : cases) {
    SCOPED_TRACE(c.label);
    PnMediaBMP h;
    EXPECT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &c.f, 4, 31, 0),
              kPnErrVideoFormatNotSupported);
    EXPECT_TRUE(Files().empty());
  }
  PnMediaBMP h;
  ASSERT_EQ(h.GetNumImageWriteFormats(), 4);
  const char* names[] = {"8-bit RGB 4:4:4 - B2T", "8-bit RGBA 4:4:4:4 - B2T",
                         "8-bit RGB 4:4:4 - T2B", "8-bit RGBA 4:4:4:4 - T2B"};
  // The index alone selects a format: odd ones carry alpha, and the first two are bottom to top.
  // Reordering the handler's list changes what a given index means.
  for (int i = 0; i < 4; ++i) {
    auto d = Zeroed<PnImageWriteFormatDescription>();
    ASSERT_EQ(h.GetImageWriteFormatDescription(i, &d), 0);
    EXPECT_STREQ(d.name, names[i]);
    EXPECT_EQ(V(d.pixelFormat), i % 2 ? kPixFmt_bgrA : kPixFmt_bgr_);
    EXPECT_EQ(V(d.orientation), i < 2 ? kPnBottomToTop : kPnTopToBottom);
  }
  char text[kPnMediaTextChars];
  h.GetMediaName(text);
  EXPECT_STREQ(text, "BMP Sequence");
  h.GetMediaImageExtension(text);
  EXPECT_STREQ(text, "bmp");
}

TEST_F(BmpTest, PlainEntryPointsMakeAndDestroyAHandler) {
  EXPECT_EQ(DeleteHandle(nullptr), 0);
  PnMediaFileBase* h = CreateHandle();
  ASSERT_NE(h, nullptr);
  char text[kPnMediaTextChars];
  h->GetMediaName(text);
  EXPECT_STREQ(text, "BMP Sequence");
  auto f = ImageFormat(kPixFmt_bgr_, 4, 2, kPnBottomToTop);
  // No frame is written and Close is not called, so the clip is still open when the handler is
  // deleted.
  ASSERT_EQ(h->CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  EXPECT_EQ(DeleteHandle(h), 0);  // closes the clip it has open
}

// ---- independent tools ----

class BmpToolTest : public MediaTest {
 protected:
  // GTEST_SKIP returns from here, so the base SetUp does not run and neither does the test body.
  void SetUp() override {
    if (!HaveMagick() || !HaveTool("ffprobe") || !HaveTool("ffmpeg"))
      GTEST_SKIP()
          << "ImageMagick (convert, identify) or ffmpeg (ffprobe) is not installed: cannot check "
             "our BMP files against them (scripts/install-deps installs imagemagick and ffmpeg)";
    MediaTest::SetUp();
  }
};

TEST_F(BmpToolTest, ImageMagickAndFfmpegReadWhatWeWrite) {
  for (const BmpCase& c : kBmpCases) {
    SCOPED_TRACE(c.label);
    const int bpp = Bpp(c.code);
    const auto picture = Pattern(c.width, c.height, bpp, 5);
    // The clips share their file names, so each goes to a directory named after its case.
    const fs::path dir = dir_ / c.label;
    PnMediaBMP h;
    WriteClip(h, dir, ImageFormat(c.code, c.width, c.height, c.orientation), {picture}, c.code,
              bpp);
    const std::string file = (dir / "clip_000000.bmp").string();

    const std::string id = Identify(file);
    EXPECT_EQ(IdentifyValue(id, "Geometry"),
              std::to_string(c.width) + "x" + std::to_string(c.height) + "+0+0")
        << id;
    EXPECT_EQ(IdentifyValue(id, "Depth"), "8-bit");
    const auto probe = Probe(file);
    EXPECT_EQ(StreamValue(probe, 0, "codec_name"), "bmp") << probe;
    EXPECT_EQ(StreamValue(probe, 0, "width"), std::to_string(c.width));
    EXPECT_EQ(StreamValue(probe, 0, "height"), std::to_string(c.height));
    EXPECT_EQ(StreamValue(probe, 0, "pix_fmt"), bpp == 4 ? "bgra" : "bgr24");

    // Both decode to the pixels we wrote, in our row order.
    EXPECT_TRUE(FfmpegPixels(file, bpp == 4 ? "bgra" : "bgr24") == picture);
    // The tool is asked for red first while our picture has blue first, hence the swap. Four-byte
    // pictures are left to the ffmpeg comparison above.
    if (bpp == 3) {
      EXPECT_TRUE(MagickPixels(file, "rgb") == SwapRedBlue(picture, 3));
    }
  }
}

TEST_F(BmpToolTest, WeReadWhatImageMagickAndFfmpegWrite) {
  const int w = 7, hgt = 5;  // rows of 21 bytes, padded to 24
  const auto rgb = Pattern(w, hgt, 3, 9);
  WriteBytes(dir_ / "src.rgb", rgb);
  // Raw pixels carry no header, so size and depth must be spelled out ahead of the file name; the
  // ffmpeg input options below do the same.
  const std::string src = "-size " + std::to_string(w) + "x" + std::to_string(hgt) +
                          " -depth 8 rgb:" + Quote(Path("src.rgb"));
  const std::string raw = "-f rawvideo -pix_fmt rgb24 -s " + std::to_string(w) + "x" +
                          std::to_string(hgt) + " -i " + Quote(Path("src.rgb"));
  struct Case {
    const char* label;
    const char* file;
    std::string command;  // writes file
    uint32_t code;
  };
  // The BMP3: prefix asks ImageMagick for the 40-byte info header. The handler refuses the longer
  // version 4 header, as the test of damaged headers shows.
  const Case cases[] = {
      // clang-format off
      {"imagemagick 24-bit", "im.bmp", "convert " + src + " BMP3:" + Quote(Path("im.bmp")), kPixFmt_bgr_},
      {"ffmpeg 24-bit", "ff24.bmp",
       "ffmpeg -nostdin -v error -y " + raw + " -pix_fmt bgr24 " + Quote(Path("ff24.bmp")), kPixFmt_bgr_},
      {"ffmpeg 32-bit", "ff32.bmp",
       "ffmpeg -nostdin -v error -y " + raw + " -pix_fmt bgra " + Quote(Path("ff32.bmp")), kPixFmt_bgrA},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun out = RunTool(c.command);
    ASSERT_EQ(out.status, 0) << out.out;
    PnMediaBMP h;
    auto rf = EmptyRead();
    ASSERT_EQ(h.OpenMediaFile(Path(c.file).c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
    EXPECT_EQ(V(rf.image.pixelFormat), c.code);
    EXPECT_EQ(V(rf.image.width), w);
    EXPECT_EQ(V(rf.image.height), hgt);
    const int bpp = Bpp(c.code);
    const auto got = ReadFrame(h, rf, c.code, bpp, 0);
    std::vector<uint8_t> want;
    // The source is red first and the files are blue first, so each triple is reversed. It has no
    // alpha either, and the 32-bit file is expected to come back opaque, 255.
    for (size_t i = 0; i < rgb.size(); i += 3) {
      want.insert(want.end(), {rgb[i + 2], rgb[i + 1], rgb[i]});
      if (bpp == 4) want.push_back(255);
    }
    EXPECT_TRUE(got == want);
  }
}

}  // namespace
