// DPX sequences: round trips of every pixel format in both byte orders and
// row orders, the header as written, per-frame time code, the side-car,
// refusals of headers we do not read and of damaged files.
#include <gtest/gtest.h>

#include <memory>

#include "film_test_util.h"
#include "foundation/pn_data_qor.h"
#include "foundation/pn_failure.h"
#include "media/pn_media_dpx.h"

using namespace film_test;

namespace {

// Writes DPX clips with the handler and checks them as raw header bytes, as fields reported on
// opening and as pixels read back. DpxTest::WriteClip makes a clip, optionally with time codes, a
// start number and file metadata, and DpxTest::Open opens one with a cleared result. Tests of the
// reader mostly patch header fields of a good file and put them back in that file's own byte
// order. Rate and time code can come from the header or from the .qor side-car, so tests about the
// header delete the side-car before they open the clip.
struct RoundTrip {
  const char* label;
  uint32_t code;
  int width, height;
  uint32_t orientation;
  bool bigEndian;
};

class DpxRoundTrip : public MediaTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(DpxRoundTrip, FramesReadBackAsWritten) {
  const RoundTrip& c = GetParam();
  PnMediaDPX dpx;
  // The SMPTE-range code goes to 64..940 and back: one step of rounding.
  PnMediaReadFormat rf;
  RoundTripTwoFrames(dpx, dir_, "dpx", c.code, c.width, c.height, c.orientation,
                     c.code == kPixFmt_11rQ ? 1 : 0, &rf);
  // ASSERTs in the helper do not stop this function, and the lines below need the files and rf it
  // produced.
  ASSERT_FALSE(HasFatalFailure());
  const auto file1 = ReadBytes(dir_ / "clip_000001.dpx");
  // The four magic bytes tell the byte order: the little-endian file holds the same word reversed.
  EXPECT_EQ(std::string(file1.begin(), file1.begin() + 4), c.bigEndian ? "SDPX" : "XPDS");
  // In the file's own format the whole file comes back, with the offset
  // of its pixels.
  std::vector<uint8_t> raw(V(rf.image.fileBytes));
  // Format, row length (width x 4) and orientation are the file's own, so the request needs no
  // conversion. For frame 1 the buffer must then equal clip_000001.dpx byte for byte, header and
  // padding included.
  auto rr =
      ReadRequest(raw, V(rf.image.pixelFormat), c.width, c.height, c.width * 4, c.orientation, 1);
  ASSERT_EQ(dpx.ReadImageFrame(&rr), 0);
  EXPECT_EQ(V(rr.dataOffset), 2048);
  EXPECT_TRUE(std::equal(file1.begin(), file1.end(), raw.begin()));
  EXPECT_EQ(dpx.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DpxRoundTrip,
    ::testing::Values(RoundTrip{"log_be_t2b", kPixFmt_10rb, 64, 48, kPnTopToBottom, true},
                      RoundTrip{"log_be_b2t_odd", kPixFmt_10rb, 33, 7, kPnBottomToTop, true},
                      RoundTrip{"log_le_t2b", kPixFmt_10rl, 64, 48, kPnTopToBottom, false},
                      RoundTrip{"log_le_b2t_ntsc", kPixFmt_10rl, 720, 486, kPnBottomToTop, false},
                      RoundTrip{"lin_be_b2t", kPixFmt_11rb, 64, 48, kPnBottomToTop, true},
                      RoundTrip{"lin_le_t2b_odd", kPixFmt_11rl, 33, 7, kPnTopToBottom, false},
                      RoundTrip{"lin_le_b2t", kPixFmt_11rl, 64, 48, kPnBottomToTop, false},
                      RoundTrip{"smpte_be_t2b_ntsc", kPixFmt_11rQ, 720, 486, kPnTopToBottom, true},
                      RoundTrip{"smpte_be_b2t", kPixFmt_11rQ, 64, 48, kPnBottomToTop, true}),
    [](const auto& info) { return std::string(info.param.label); });

class DpxTest : public MediaTest {
 protected:
  // Writes a clip of `frames` frames of one picture; the frames carry
  // time codes from `timeCode` on when it is non-zero.
  void WriteClip(uint32_t code, int w, int h, int frames, uint32_t timeCode = 0,
                 const char* name = "clip", const char* start = nullptr,
                 PnFileMetaData* meta = nullptr) {
    // ASSERTs in here return to the calling test without ending it, so a failed write shows up
    // there as a missing or short file.
    PnMediaDPX dpx;
    auto f = VideoFormat(code, w, h, kPnTopToBottom);
    // Replaces the whole metadata block that VideoFormat set up, not just single fields.
    if (meta) f.metaData = *meta;
    ASSERT_EQ(dpx.CreateMediaFile(name, start, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    const auto bytes = Bytes(Picture10(w, h));
    for (int k = 0; k < frames; ++k) {
      // The source is top to bottom with four-byte pixels for every code, so the writer converts
      // to the byte order and range of the file.
      auto req =
          WriteRequest(bytes, kPixFmt_10RG, w, h, static_cast<uint32_t>(w * 4), kPnTopToBottom);
      if (timeCode) {
        req.frameMetaData.flags = kPnFrameMetaTimeCode;
        uint32_t tc = 0;
        int32_t first = 0;
        // Goes through a frame count and back because the code is packed decimal: adding k to the
        // word directly would fail at carries, such as frame 9 to 10, which is 0x09 to 0x10 in the
        // top byte.
        PnTimeCodeUtil::ConvertSMPTETCToFrame(timeCode, {30000, 1001}, 0, first);
        PnTimeCodeUtil::ConvertFrameToSMPTETC(first + k, {30000, 1001}, 0, tc);
        req.frameMetaData.timeCode = tc;
        // Four different bytes, so that a wrong byte order in the header would show.
        req.frameMetaData.userBits = 0x44332211;
        req.frameMetaData.timeCodeType = kPnTimeCodeType30;
        req.frameMetaData.timeCodeScale = 30000;
        req.frameMetaData.timeCodeRate = 1001;
      }
      ASSERT_EQ(dpx.WriteImageFrame(&req), 0);
    }
    ASSERT_EQ(dpx.Close(), 0);
  }

  // The result is cleared before the open, so fields from an earlier clip cannot satisfy a check.
  PnErr Open(PnMediaDPX& dpx, const std::string& name, PnMediaReadFormat* rf) {
    *rf = EmptyRead();
    return dpx.OpenMediaFile(Path(name).c_str(), 0, nullptr, rf, 1, 13, 0, 0);
  }
};

TEST_F(DpxTest, HeaderAsWritten) {
  // Every fixed field of a big- and a little-endian header, read in the
  // file's byte order.
  struct Field {
    size_t at;
    int size;  // 1, 2 or 4
    uint32_t value;
  };
  // Each entry is offset, size and value. The file size at 16 is 2048 header bytes, 720 x 486 x 4
  // = 1399680 pixel bytes and 128 of padding; the padding is given again at 816. 1664 and 384 are
  // the two header parts that add up to 2048. Words of 0xFF bytes mark undefined fields, and
  // 0x447FC000 is 1023.0 as a float.
  const Field fields[] = {
      // clang-format off
      {4, 4, 2048},        {16, 4, 1401856},   {20, 4, 1},          {24, 4, 1664},
      {28, 4, 384},        {32, 4, 0},         {660, 4, 0xFFFFFFFF}, {770, 2, 1},
      {772, 4, 720},       {776, 4, 486},      {780, 4, 0},         {784, 4, 0},
      {788, 4, 0},         {792, 4, 1023},     {796, 4, 0x447FC000}, {801, 1, 2},
      {802, 1, 0},         {803, 1, 10},       {804, 2, 1},         {806, 2, 0},
      {808, 4, 2048},      {812, 4, 0},        {816, 4, 128},       {852, 4, 0xFFFFFFFF},
      {872, 1, 0xFF},      {876, 2, 0xFFFF},   {888, 4, 0xFFFFFFFF}, {892, 4, 0},
      {1356, 4, 0},        {1408, 4, 0},       {1412, 4, 0xFFFFFFFF}, {1428, 4, 0xFFFFFFFF},
      {1620, 2, 0xFFFF},   {1628, 4, 10},      {1632, 4, 11},       {1712, 4, 0xFFFFFFFF},
      {1716, 4, 0xFFFFFFFF}, {1720, 4, 1},     {1724, 4, 0},         {1728, 4, 0xFFFFFFFF},
      {1924, 4, 0},        {1928, 1, 0xFF},    {1929, 1, 0xFF},     {1930, 1, 0xFF},
      {1931, 1, 0},        {1932, 4, 0xFFFFFFFF}, {1968, 4, 0xFFFFFFFF}, {1972, 4, 0},
      // clang-format on
  };
  // The frame rate at 1724 is checked as a float below.
  for (uint32_t code : {kPixFmt_11rb, kPixFmt_11rl}) {
    const bool big = code == kPixFmt_11rb;
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // The directory is emptied between the byte orders, so the second pass cannot read a file of
    // the first.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteClip(code, 720, 486, 1);
    const auto b = ReadBytes(dir_ / "clip_000000.dpx");
    ASSERT_EQ(b.size(), 1401856u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), big ? "SDPX" : "XPDS");
    EXPECT_EQ(Text(b, 8, 8), "V1.0");
    EXPECT_EQ(Text(b, 160, 100), "QOR");
    EXPECT_EQ(Text(b, 260, 200), "none");
    EXPECT_EQ(Text(b, 1556, 32), "QOR");
    EXPECT_EQ(Text(b, 1764, 100), "none");
    EXPECT_EQ(b[800], 50);
    // Both bytes are zero, so the check holds in either byte order.
    EXPECT_EQ(b[768] | b[769], 0);  // top to bottom
    for (const Field& f : fields) {
      uint32_t v = 0;
      // Assembles the value in the file's order. For a two-byte field, big-endian shifts the first
      // byte by 8 and the second by 0; little-endian does the reverse.
      for (int i = 0; i < f.size; ++i)
        v |= static_cast<uint32_t>(b[f.at + static_cast<size_t>(i)])
             << (big ? 8 * (f.size - 1 - i) : 8 * i);
      // The 0 in the table is a placeholder for this entry. The rate is compared as a float with a
      // tolerance, since 30000/1001 has no exact form.
      if (f.at == 1724) {
        float fps;
        std::memcpy(&fps, &v, 4);
        EXPECT_NEAR(fps, 29.97003f, 1e-5);
        continue;
      }
      EXPECT_EQ(v, f.value) << "offset " << f.at;
    }
    // The padding after the pixels is zero.
    EXPECT_TRUE(std::all_of(b.end() - 128, b.end(), [](uint8_t x) { return x == 0; }));
  }
}

TEST_F(DpxTest, FormatsSetTheHeaderAndTheRowGeometry) {
  struct Case {
    uint32_t code;
    int width;
    uint32_t orientation;
    const char* name;
    bool big;
    uint8_t descriptor, transfer, bits;
    uint32_t refLow, refHigh;
    uint32_t bytesPerRow, storedPixels, lineEndPadding;
  };
  // A 4:2:2 row of 1280 pixels takes 27 groups: 27 x 128 = 3456 bytes, room for 27 x 48 = 1296
  // pixels. The pixels themselves are 2560 samples at three to a 32-bit word, so 854 words or 3416
  // bytes, which leaves 40 bytes of line padding. 100 pixels need 3 groups: 384 bytes, of which
  // 268 are used and 116 are padding.
  const Case cases[] = {
      // clang-format off
      {kPixFmt_10rb, 1920, kPnTopToBottom, "10-bit Log RGB 444(BE) T2B", true, 50, 3, 10, 0, 1023, 7680, 1920, 0},
      {kPixFmt_10rl, 720, kPnBottomToTop, "10-bit Log RGB 444(LE) B2T", false, 50, 3, 10, 0, 1023, 2880, 720, 0},
      {kPixFmt_11rQ, 720, kPnTopToBottom, "10-bit SMPTE RGB 444(BE) T2B", true, 50, 2, 10, 64, 940, 2880, 720, 0},
      {kPixFmt_rgba, 720, kPnTopToBottom, "8-bit RGBA 4444 (LE)", false, 51, 2, 8, 0, 255, 2880, 720, 0},
      // 10-bit 4:2:2 rows are whole 48-pixel groups of 128 bytes.
      {kPixFmt_10yb, 720, kPnTopToBottom, "10-bit YUV 4:2:2", true, 100, 2, 10, 0, 1023, 1920, 720, 0},
      {kPixFmt_10yb, 1280, kPnTopToBottom, "10-bit YUV 4:2:2", true, 100, 2, 10, 0, 1023, 3456, 1296, 40},
      {kPixFmt_10yb, 1920, kPnTopToBottom, "10-bit YUV 4:2:2", true, 100, 2, 10, 0, 1023, 5120, 1920, 0},
      {kPixFmt_10yb, 2048, kPnTopToBottom, "10-bit YUV 4:2:2", true, 100, 2, 10, 0, 1023, 5504, 2064, 40},
      {kPixFmt_10yb, 100, kPnTopToBottom, "10-bit YUV 4:2:2", true, 100, 2, 10, 0, 1023, 384, 144, 116},
      // clang-format on
  };
  const int height = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(c.width));
    PnMediaDPX dpx;
    auto f = VideoFormat(c.code, c.width, height, c.orientation);
    // The geometry is filled into f by this call, so it can be checked before a frame is written.
    ASSERT_EQ(dpx.CreateMediaFile("g", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    EXPECT_STREQ(f.image.name, c.name);
    EXPECT_EQ(V(f.image.bits), c.bits);
    EXPECT_EQ(V(f.image.bytesPerRow), c.bytesPerRow);
    EXPECT_EQ(V(f.image.storedPixelsPerRow), c.storedPixels);
    EXPECT_EQ(V(f.image.imageBytes), c.bytesPerRow * height);
    // Rounds up to a multiple of 512. 720 RGB pixels on 4 rows give 2048 + 11520 = 13568, which
    // becomes 13824, so 256 bytes of padding end the file.
    const uint32_t fileBytes = (2048 + c.bytesPerRow * height + 511) / 512 * 512;
    EXPECT_EQ(V(f.image.fileBytes), fileBytes);
    // One frame of mid grey.
    std::vector<uint8_t> grey(static_cast<size_t>(c.width) * height * 4, 0x80);
    auto req = WriteRequest(grey, kPixFmt_bgrA, c.width, height, static_cast<uint32_t>(c.width * 4),
                            kPnTopToBottom);
    ASSERT_EQ(dpx.WriteImageFrame(&req), 0);
    ASSERT_EQ(dpx.Close(), 0);
    const auto b = ReadBytes(dir_ / "g_000000.dpx");
    ASSERT_EQ(b.size(), fileBytes);
    // Captures b and c by reference and reads in the byte order of the case at hand.
    const auto u32 = [&](size_t at) { return c.big ? BE32(b, at) : LE32(b, at); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), c.big ? "SDPX" : "XPDS");
    EXPECT_EQ(b[800], c.descriptor);
    EXPECT_EQ(b[801], c.transfer);
    EXPECT_EQ(b[803], c.bits);
    EXPECT_EQ(u32(784), c.refLow);
    EXPECT_EQ(u32(792), c.refHigh);
    EXPECT_EQ(u32(772), static_cast<uint32_t>(c.width));
    EXPECT_EQ(u32(812), c.lineEndPadding);
    // The padding after the image is whatever the rounding to 512 added; it is 0 when header and
    // rows already fill whole blocks, as at 1280 pixels of 4:2:2.
    EXPECT_EQ(u32(816), fileBytes - 2048 - c.bytesPerRow * height);
    // Bottom to top is 2 in this header, unlike Cineon, where it is 1.
    EXPECT_EQ(c.big ? BE16(b, 768) : LE16(b, 768), c.orientation == kPnTopToBottom ? 0 : 2);
    // The pixels end where the header says; the row padding stays zero.
    if (c.lineEndPadding) {
      // Looks at the end of the first row: for 1280 pixels, bytes 3416 to 3455 after the 2048
      // header bytes.
      EXPECT_TRUE(std::all_of(b.begin() + 2048 + c.bytesPerRow - c.lineEndPadding,
                              b.begin() + 2048 + c.bytesPerRow, [](uint8_t x) { return x == 0; }));
    }
    // The next case writes under the same name, so the frame and its side-car go first.
    fs::remove(dir_ / "g_000000.dpx");
    fs::remove(dir_ / "g_000000.qor");
  }
}

TEST_F(DpxTest, WriteFormatsOnOfferAndRefused) {
  PnMediaDPX dpx;
  // The list offered is shorter than what CreateMediaFile takes: 8-bit RGBA and 10-bit 4:2:2 are
  // written in the geometry test but are not among these ten.
  ASSERT_EQ(dpx.GetNumImageWriteFormats(), 10);
  // clang-format off
  const char* names[] = {"10-bit Log RGB 444(BE) T2B", "10-bit Log RGB 444(BE) B2T",
                         "10-bit Log RGB 444(LE) T2B", "10-bit Log RGB 444(LE) B2T",
                         "10-bit RGB 444(BE) T2B",     "10-bit RGB 444(BE) B2T",
                         "10-bit RGB 444(LE) T2B",     "10-bit RGB 444(LE) B2T",
                         "10-bit SMPTE RGB 444(BE) T2B", "10-bit SMPTE RGB 444(BE) B2T"};
  // clang-format on
  const uint32_t codes[] = {kPixFmt_10rb, kPixFmt_10rl, kPixFmt_11rb, kPixFmt_11rl, kPixFmt_11rQ};
  // Formats come in pairs, one code in both row orders: index 5 is codes[2], kPixFmt_11rb, bottom
  // to top.
  for (int i = 0; i < 10; ++i) {
    auto d = Zeroed<PnImageWriteFormatDescription>();
    ASSERT_EQ(dpx.GetImageWriteFormatDescription(i, &d), 0);
    EXPECT_STREQ(d.name, names[i]);
    EXPECT_EQ(V(d.pixelFormat), codes[i / 2]);
    EXPECT_EQ(V(d.orientation), i % 2 ? kPnBottomToTop : kPnTopToBottom);
    EXPECT_EQ(V(d.bits), 10u);
  }
  auto d = Zeroed<PnImageWriteFormatDescription>();
  // Ten is one past the last valid index.
  EXPECT_EQ(dpx.GetImageWriteFormatDescription(10, &d), kPnErrInvalidParameter);
  char text[kPnMediaTextChars];
  dpx.GetMediaName(text);
  EXPECT_STREQ(text, "DPX Sequence");
  dpx.GetMediaImageExtension(text);
  EXPECT_STREQ(text, "dpx");
  EXPECT_EQ(dpx.CanWriteMetaData(), 1);
  auto m = Zeroed<PnMetaDataWriteDescription>();
  ASSERT_EQ(dpx.GetMetaDataWriteDescription(&m), 0);
  EXPECT_EQ(m.flags[0], 1);
  EXPECT_EQ(V(m.pairs[0].value), 224u);

  struct Refusal {
    const char* label;
    PnMediaWriteFormat f;
  };
  // 40000 x 40000 pixels of four bytes are 6.4 GB, beyond the 32-bit file size in the header.
  const Refusal refusals[] = {
      {"pixel format", VideoFormat(kPixFmt_bgrA, 64, 48, kPnTopToBottom)},
      {"orientation", VideoFormat(kPixFmt_10rb, 64, 48, 2)},
      {"no width", VideoFormat(kPixFmt_10rb, 0, 48, kPnTopToBottom)},
      {"no height", VideoFormat(kPixFmt_10rb, 64, -1, kPnTopToBottom)},
      {"too large", VideoFormat(kPixFmt_10rb, 40000, 40000, kPnTopToBottom)},
  };
  // Taken by value because CreateMediaFile needs a pointer to a format it may change.
  for (Refusal r : refusals) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(dpx.CreateMediaFile("x", nullptr, dir_.c_str(), nullptr, &r.f, 4, 31, 0),
              kPnErrVideoFormatNotSupported);
    // A refused clip must not leave even an empty file behind.
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(DpxTest, EachFrameCarriesItsTimeCode) {
  // 10:00:00:00 at 29.97 and the two frames after it; BE stores the word
  // with hours first, LE reversed.
  for (uint32_t code : {kPixFmt_10rb, kPixFmt_10rl}) {
    const bool big = code == kPixFmt_10rb;
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteClip(code, 16, 4, 3, 0x00000010);
    // One row per frame, in the order hours, minutes, seconds, frames; in memory the word has
    // hours in its lowest byte, hence 0x00000010 for ten o'clock.
    const uint8_t want[3][4] = {{0x10, 0, 0, 0}, {0x10, 0, 0, 0x01}, {0x10, 0, 0, 0x02}};
    for (int k = 0; k < 3; ++k) {
      const auto b = ReadBytes(dir_ / ("clip_00000" + std::to_string(k) + ".dpx"));
      // The word sits at 1920. In a big-endian file frame 1's last byte, 0x01, is at 1923; in a
      // little-endian one the four are reversed and it is at 1920.
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b[1920 + static_cast<size_t>(big ? i : 3 - i)], want[k][i]) << "frame " << k;
      // The user bits were passed as 0x44332211, so they are turned round in the same way as the
      // time code.
      EXPECT_EQ(big ? BE32(b, 1924) : LE32(b, 1924), 0x11223344u);
    }
    // From the side-car and from the header alone, frame n reads as the
    // start plus n.
    for (bool sideCar : {true, false}) {
      SCOPED_TRACE(sideCar ? "side-car" : "header");
      // The order of the two passes matters: the side-car is deleted for the second, and there is
      // no other copy of it.
      if (!sideCar) fs::remove(dir_ / "clip_000000.qor");
      PnMediaDPX dpx;
      PnMediaReadFormat rf;
      ASSERT_EQ(Open(dpx, "clip_000000.dpx", &rf), 0);
      EXPECT_EQ(V(rf.metaData.timeCode), 0x00000010u);
      EXPECT_EQ(V(rf.metaData.timeCodeScale), 30000u);
      EXPECT_EQ(V(rf.metaData.timeCodeRate), 1001u);
      EXPECT_EQ(V(rf.metaData.timeCodeType), kPnTimeCodeType30);
      auto m = Zeroed<PnFrameMetaData>();
      // Frame 2 of a clip from 10:00:00:00 is 0x02000010, whichever source the start came from.
      ASSERT_EQ(dpx.ReadFrameMetaData(2, &m), 0);
      EXPECT_EQ(V(m.flags), kPnFrameMetaTimeCode);
      EXPECT_EQ(V(m.timeCode), 0x02000010u);
      EXPECT_EQ(V(m.timeCodeScale), 30000u);
    }
  }
  // A frame written without time code holds 0 even after frames with one.
  PnMediaDPX dpx;
  auto f = VideoFormat(kPixFmt_10rb, 16, 4, kPnTopToBottom);
  ASSERT_EQ(dpx.CreateMediaFile("mix", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  const auto bytes = Bytes(Picture10(16, 4));
  auto req = WriteRequest(bytes, kPixFmt_10RG, 16, 4, 64, kPnTopToBottom);
  req.frameMetaData.flags = kPnFrameMetaTimeCode;
  req.frameMetaData.timeCode = 0x01020304;
  ASSERT_EQ(dpx.WriteImageFrame(&req), 0);
  // Clears the flag alone and leaves 0x01020304 in the request, so the 0 expected in the second
  // file shows that the writer goes by the flag and not by the value.
  req.frameMetaData.flags = 0;
  ASSERT_EQ(dpx.WriteImageFrame(&req), 0);
  ASSERT_EQ(dpx.Close(), 0);
  // Hours are the lowest byte in memory and the first in the file, so 0x01020304 is read back as
  // 0x04030201.
  EXPECT_EQ(BE32(ReadBytes(dir_ / "mix_000000.dpx"), 1920), 0x04030201u);
  EXPECT_EQ(BE32(ReadBytes(dir_ / "mix_000001.dpx"), 1920), 0u);
}

TEST_F(DpxTest, HeaderFrameRateGivesTheTimeCodeBase) {
  // Frame 2 of a clip starting at 01:00:00:00; at 50 and 60 frames a
  // second a time-code frame lasts two pictures.
  struct Case {
    float fps;
    uint32_t type, scale, rate;
    uint32_t frame2;
  };
  // At 50 frames a second the code counts at 25, so picture 2 is time-code frame 1. For 12 the
  // type falls back to 24 and scale and rate are unknown, but the code still moves on by one per
  // picture.
  const Case cases[] = {
      // clang-format off
      {23.976f, kPnTimeCodeType24, 24000, 1001, 0x02000001}, {24, kPnTimeCodeType24, 24000, 1000, 0x02000001},
      {25, kPnTimeCodeType25, 25000, 1000, 0x02000001},      {29.97f, kPnTimeCodeType30, 30000, 1001, 0x02000001},
      {30, kPnTimeCodeType30, 30000, 1000, 0x02000001},      {50, kPnTimeCodeType25, 50000, 1000, 0x01000001},
      {59.94f, kPnTimeCodeType30, 60000, 1001, 0x01000001},  {60, kPnTimeCodeType30, 60000, 1000, 0x01000001},
      {12, kPnTimeCodeType24, UINT32_MAX, UINT32_MAX, 0x02000001},
      // clang-format on
  };
  WriteClip(kPixFmt_11rb, 16, 4, 1, 0x00000001);
  // With the side-car gone the header is the remaining source of rate and time code.
  fs::remove(dir_ / "clip_000000.qor");
  auto b = ReadBytes(dir_ / "clip_000000.dpx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    uint32_t bits;
    std::memcpy(&bits, &c.fps, 4);
    // The clip was written with a big-endian code, hence the true here and in the later patches.
    Put32(b, 1724, bits, true);
    WriteBytes(dir_ / "clip_000000.dpx", b);
    PnMediaDPX dpx;
    PnMediaReadFormat rf;
    ASSERT_EQ(Open(dpx, "clip_000000.dpx", &rf), 0);
    EXPECT_EQ(V(rf.metaData.flags) & kPnMetaTimeCode, kPnMetaTimeCode);
    EXPECT_EQ(V(rf.metaData.timeCodeType), c.type);
    EXPECT_EQ(V(rf.metaData.timeCodeScale), c.scale);
    EXPECT_EQ(V(rf.metaData.timeCodeRate), c.rate);
    // The header's rate is the clip's too when no side-car tells one.
    EXPECT_EQ(V(rf.timeScale), c.scale);
    // Frames count on from the header's time code; with the rate unknown
    // the time code comes without its base.
    auto m = Zeroed<PnFrameMetaData>();
    ASSERT_EQ(dpx.ReadFrameMetaData(2, &m), 0);
    EXPECT_EQ(V(m.timeCode), c.frame2);
    // An unknown rate is reported in two ways: UINT32_MAX for the clip, and 0 in the metadata of a
    // frame.
    EXPECT_EQ(V(m.timeCodeScale), c.scale == UINT32_MAX ? 0u : c.scale);
  }
  // An undefined time code gives a clip without time code.
  Put32(b, 1920, 0xFFFFFFFF, true);
  WriteBytes(dir_ / "clip_000000.dpx", b);
  PnMediaDPX dpx;
  PnMediaReadFormat rf;
  ASSERT_EQ(Open(dpx, "clip_000000.dpx", &rf), 0);
  // No flag may remain set, even though the header still carries the 12 frames a second of the
  // last case.
  EXPECT_EQ(V(rf.metaData.flags), 0u);
  auto m = Zeroed<PnFrameMetaData>();
  EXPECT_EQ(dpx.ReadFrameMetaData(0, &m), kPnErrFailure);
}

// Other programs fill only one of the header's two rate fields: a film
// header without a rate gives way to the television header's. The pixel
// aspect comes from the orientation header, when it says one.
TEST_F(DpxTest, HeaderRateFromEitherHeaderAndPixelAspect) {
  WriteClip(kPixFmt_11rb, 16, 4, 1, 0x00000001);
  fs::remove(dir_ / "clip_000000.qor");
  const auto written = ReadBytes(dir_ / "clip_000000.dpx");
  // Gives the bit pattern of a float, which is what the patched header fields hold.
  auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  };
  struct Case {
    const char* label;
    uint32_t film, television, aspectX, aspectY;
    uint32_t scale, rate;
    int32_t parNum, parDen;
  };
  // Both 0 and 0xFFFFFFFF count as no rate, and when both headers have one the film header's wins:
  // 24 over 25. An aspect that is missing comes back as -1, -1. So does 0x80000000 to 1, since
  // 2^31 does not fit the signed parNum.
  const Case cases[] = {
      {"television only", 0, bits(25), 10, 11, 25000, 1000, 10, 11},
      {"film undefined", 0xFFFFFFFF, bits(29.97f), 1, 1, 30000, 1001, 1, 1},
      {"film first", bits(24), bits(25), 0, 0, 24000, 1000, -1, -1},
      {"neither", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, UINT32_MAX, UINT32_MAX, -1, -1},
      {"aspect 2^31", bits(50), 0, 0x80000000, 1, 50000, 1000, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts again from the file as written, so each case sets its four fields on a clean copy.
    auto b = written;
    Put32(b, 1724, c.film, true);
    Put32(b, 1940, c.television, true);
    Put32(b, 1628, c.aspectX, true);
    Put32(b, 1632, c.aspectY, true);
    WriteBytes(dir_ / "clip_000000.dpx", b);
    PnMediaDPX dpx;
    PnMediaReadFormat rf;
    ASSERT_EQ(Open(dpx, "clip_000000.dpx", &rf), 0);
    EXPECT_EQ(V(rf.timeScale), c.scale);
    EXPECT_EQ(V(rf.timeRate), c.rate);
    // The time code is counted at the clip's rate, so both must come from the same header field.
    EXPECT_EQ(V(rf.metaData.timeCodeScale), c.scale);
    EXPECT_EQ(V(rf.image.parNum), c.parNum);
    EXPECT_EQ(V(rf.image.parDen), c.parDen);
  }
}

// ImageMagick writes a 25 fps clip's rate into the television header only.
TEST_F(DpxTest, ReadsTheRateImageMagickWrites) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  // The picture's content does not matter; the option sets the television rate, the field patched
  // at 1940 in the test above. There is no .qor file here, so the rate must come from the header.
  const ToolRun made = RunTool(
      "convert -size 16x8 gradient:red-blue -depth 10 -define dpx:television.frame_rate=25 " +
      Quote(Path("im_000000.dpx")));
  ASSERT_EQ(made.status, 0) << made.out;
  PnMediaDPX dpx;
  PnMediaReadFormat rf;
  ASSERT_EQ(Open(dpx, "im_000000.dpx", &rf), 0);
  EXPECT_EQ(V(rf.timeScale), 25000u);
  EXPECT_EQ(V(rf.timeRate), 1000u);
  // Expected although the command names no time code: the header's field is taken unless it is
  // marked undefined.
  EXPECT_EQ(V(rf.metaData.flags) & kPnMetaTimeCode, kPnMetaTimeCode);
  EXPECT_EQ(V(rf.metaData.timeCodeType), kPnTimeCodeType25);
  EXPECT_EQ(V(rf.metaData.timeCodeScale), 25000u);
}

TEST_F(DpxTest, ClipsFindTheirOwnSideCar) {
  // Our writer names the side-car after the clip's first file, whatever
  // its number; the reader finds it there, and still finds one named for a
  // clip numbered from 1.
  auto meta = Zeroed<PnFileMetaData>();
  meta.flags = kPnMetaReelName;
  std::strcpy(meta.reelName, "A001");
  // A null start number begins at 000000; the other two clips begin at 000100 and 000001.
  WriteClip(kPixFmt_10rb, 16, 4, 2, 0, "zero", nullptr, &meta);
  WriteClip(kPixFmt_10rb, 16, 4, 2, 0, "hundred", "000100", &meta);
  WriteClip(kPixFmt_10rb, 16, 4, 2, 0, "one", "000001", &meta);
  ASSERT_TRUE(Exists("zero_000000.qor"));
  ASSERT_TRUE(Exists("hundred_000100.qor"));
  // Builds a clip whose one picture is number 2 while its side-car is number 1. There is no
  // other_000002.qor, so the reader has to fall back to the name for a clip numbered from 1.
  fs::copy_file(dir_ / "one_000001.qor", dir_ / "other_000001.qor");
  fs::copy_file(dir_ / "one_000001.dpx", dir_ / "other_000002.dpx");
  for (const char* name : {"zero_000000.dpx", "hundred_000100.dpx", "other_000002.dpx"}) {
    SCOPED_TRACE(name);
    PnMediaDPX dpx;
    PnMediaReadFormat rf;
    ASSERT_EQ(Open(dpx, name, &rf), 0);
    EXPECT_EQ(V(rf.timeScale), 30000u);
    EXPECT_EQ(V(rf.timeRate), 1001u);
    EXPECT_EQ(V(rf.image.fieldOrder), kPnFieldUpperFirst);
    EXPECT_STREQ(rf.metaData.reelName, "A001");
  }
  // The reel name is the header's creator too.
  EXPECT_EQ(Text(ReadBytes(dir_ / "zero_000001.dpx"), 160, 100), "A001");
}

TEST_F(DpxTest, HeadersWeDoNotRead) {
  WriteClip(kPixFmt_11rb, 16, 4, 1);
  const auto good = ReadBytes(dir_ / "clip_000000.dpx");
  struct Case {
    const char* label;
    size_t at;
    int size;
    uint32_t value;
    PnErr result;
  };
  // One field is changed per case. Two changes must still open: undefined line padding counts as
  // none, and orientation 6 is accepted where 1 is refused.
  const Case cases[] = {
      {"8 bits", 803, 1, 8, kPnErrVideoFormatNotSupported},
      {"unpacked", 804, 2, 0, kPnErrVideoFormatNotSupported},
      {"line padding", 812, 4, 4, kPnErrVideoFormatNotSupported},
      {"undefined line padding", 812, 4, 0xFFFFFFFF, kPnErrSuccess},
      {"4:2:2", 800, 1, 100, kPnErrVideoFormatNotSupported},
      {"RGBA", 800, 1, 51, kPnErrVideoFormatNotSupported},
      {"orientation 1", 768, 2, 1, kPnErrVideoFormatNotSupported},
      {"orientation 6", 768, 2, 6, kPnErrSuccess},
      {"width 0", 772, 4, 0, kPnErrVideoFormatNotSupported},
      {"width 8193", 772, 4, 8193, kPnErrVideoFormatNotSupported},
      {"height 0", 776, 4, 0, kPnErrVideoFormatNotSupported},
      {"height 2^31", 776, 4, 0x80000000, kPnErrVideoFormatNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto b = good;
    // Picks the write by field size; the file is big-endian, so the wider fields are stored that
    // way.
    if (c.size == 1) b[c.at] = static_cast<uint8_t>(c.value);
    if (c.size == 2) Put16(b, c.at, static_cast<uint16_t>(c.value), true);
    if (c.size == 4) Put32(b, c.at, c.value, true);
    WriteBytes(dir_ / "c.dpx", b);
    PnMediaDPX dpx;
    PnMediaReadFormat rf;
    EXPECT_EQ(Open(dpx, "c.dpx", &rf), c.result);
    // Closing fails after a refused open, which shows that the handler holds no clip; after a good
    // open it succeeds.
    EXPECT_EQ(dpx.Close(), c.result ? kPnErrFailure : kPnErrSuccess);
  }
}

TEST_F(DpxTest, ByteOrderAndRangeChooseTheFormat) {
  struct Case {
    uint32_t written;
    uint8_t transfer;
    uint32_t refLow, refHigh;
    uint32_t pixelFormat, native;
    const char* name;
  };
  // Transfer 3 gives the log format. The range 64 to 940 selects the SMPTE code in a big-endian
  // file but changes nothing in a little-endian one, which stays kPixFmt_11rl. Transfer 0 with an
  // empty range falls to plain RGB. Little-endian files report kPixFmt_10RG as their native
  // format.
  const Case cases[] = {
      {kPixFmt_10rb, 3, 0, 1023, kPixFmt_10rb, kPixFmt_10rb, "10-bit Log RGB 444(BE) T2B"},
      {kPixFmt_10rl, 3, 0, 1023, kPixFmt_10rl, kPixFmt_10RG, "10-bit Log RGB 444(LE) T2B"},
      {kPixFmt_11rb, 2, 0, 1023, kPixFmt_11rb, kPixFmt_11rb, "10-bit RGB 444(BE) T2B"},
      {kPixFmt_11rb, 2, 64, 940, kPixFmt_11rQ, kPixFmt_11rQ, "10-bit SMPTE RGB 444(BE) T2B"},
      {kPixFmt_11rl, 2, 64, 940, kPixFmt_11rl, kPixFmt_10RG, "10-bit RGB 444(LE) T2B"},
      {kPixFmt_11rb, 0, 0, 0, kPixFmt_11rb, kPixFmt_11rb, "10-bit RGB 444(BE) T2B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteClip(c.written, 16, 4, 1);
    auto b = ReadBytes(dir_ / "clip_000000.dpx");
    // "SDPX" starts a big-endian file and "XPDS" a little-endian one, so the first byte is enough
    // to choose the order for the patches.
    const bool big = b[0] == 'S';
    b[801] = c.transfer;
    Put32(b, 784, c.refLow, big);
    Put32(b, 792, c.refHigh, big);
    WriteBytes(dir_ / "clip_000000.dpx", b);
    PnMediaDPX dpx;
    PnMediaReadFormat rf;
    ASSERT_EQ(Open(dpx, "clip_000000.dpx", &rf), 0);
    EXPECT_EQ(V(rf.image.pixelFormat), c.pixelFormat);
    EXPECT_EQ(V(rf.nativeFormat), c.native);
    EXPECT_STREQ(rf.image.name, c.name);
    // The expected text is widened character by character, which is right as long as the names are
    // plain ASCII.
    EXPECT_EQ(WideText(rf.image.wideName, kPnMediaNameChars),
              std::wstring(c.name, c.name + std::strlen(c.name)));
  }
}

TEST_F(DpxTest, DamagedFilesAreRefused) {
  WriteClip(kPixFmt_10rb, 16, 4, 1);
  const auto good = ReadBytes(dir_ / "clip_000000.dpx");
  ASSERT_EQ(good.size(), 2560u);  // 2048 + 256 pixel bytes + 256 padding
  struct Case {
    const char* label;
    size_t length;    // the file cut to this length (0: as it is)
    uint32_t offset;  // the image data offset, in the header
  };
  // Pixels end at 2048 + 256 = 2304, so a cut at 2300 loses four bytes of them. Added to 256 in 32
  // bits, 0xFFFFFF80 wraps to 0x80 and 0xFFFFFFFF to 0xFF, both of which would seem to lie inside
  // the file.
  const Case cases[] = {
      {"empty", 1, 2048},  // cut to one byte
      {"header only", 2048, 2048},
      {"pixels cut short", 2300, 2048},
      {"header bigger than the file", 1000, 2048},
      {"offset past the end", 0, 4096},
      {"offset that wraps in 32 bits", 0, 0xFFFFFF80},
      {"largest offset", 0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto b = good;
    // Patched before the cut, because the shortest case keeps a single byte and the field at 4
    // would be gone.
    Put32(b, 4, c.offset, true);
    if (c.length) b.resize(c.length);
    WriteBytes(dir_ / "bad.dpx", b);
    PnMediaDPX dpx;
    PnMediaReadFormat rf;
    EXPECT_EQ(Open(dpx, "bad.dpx", &rf), kPnErrVideoFormatNotSupported);
  }
  // An offset inside the file is read from exactly there: a larger header,
  // and a generic header alone (pixels at 1664, no time code to take).
  auto larger = good;
  // Puts 512 bytes of 0xAB between header and pixels; a reader that assumed 2048 would take them
  // for the picture.
  larger.insert(larger.begin() + 2048, 512, 0xAB);
  Put32(larger, 4, 2560, true);
  auto generic = good;
  // Drops the 384 bytes from 1664 to 2047, so the pixels now follow the generic header directly
  // and the file is 2176 bytes long.
  generic.erase(generic.begin() + 1664, generic.begin() + 2048);
  Put32(generic, 4, 1664, true);
  for (const auto& [b, offset] : {std::pair{larger, 2560u}, std::pair{generic, 1664u}}) {
    SCOPED_TRACE(offset);
    WriteBytes(dir_ / "moved.dpx", b);
    PnMediaDPX dpx;
    PnMediaReadFormat rf;
    ASSERT_EQ(Open(dpx, "moved.dpx", &rf), 0);
    EXPECT_EQ(V(rf.image.headerBytes), offset);
    EXPECT_EQ(Worst(ReadPicture10(dpx, 16, 4, kPnTopToBottom, 0), Picture10(16, 4)), 0);
    // Position 1920 now lies just behind the 256 pixel bytes, in zero padding. Read as a time code
    // it would be a plausible 00:00:00:00, so the reader has to notice that this header ends
    // earlier.
    if (offset == 1664) {
      EXPECT_EQ(V(rf.metaData.flags), 0u);
    }
  }
}

// A later frame that is not a picture of the clip's kind is never read as
// one: its read fails, naming its file, and the frames around it read.
TEST_F(DpxTest, LaterFramesThatDoNotMatchFailNamingTheirFile) {
  WriteClip(kPixFmt_10rb, 16, 4, 6);
  WriteClip(kPixFmt_10rb, 32, 4, 1, 0, "wide");
  WriteClip(kPixFmt_10rl, 16, 4, 1, 0, "little");
  auto cut = ReadBytes(dir_ / "clip_000001.dpx");
  // The header is whole, but 52 of the 256 pixel bytes remain.
  cut.resize(2100);
  WriteBytes(dir_ / "clip_000001.dpx", cut);
  // Frame 2 becomes a valid file of twice the width; frame 3, below, has the right size but the
  // other byte order.
  fs::copy_file(dir_ / "wide_000000.dpx", dir_ / "clip_000002.dpx",
                fs::copy_options::overwrite_existing);
  fs::copy_file(dir_ / "little_000000.dpx", dir_ / "clip_000003.dpx",
                fs::copy_options::overwrite_existing);
  // Frame 4 has a larger header that still fits the first frame's
  // allowance; frame 5 one that does not.
  for (auto [frame, extra] : {std::pair{4, 2048}, std::pair{5, 2560}}) {
    auto b = ReadBytes(dir_ / ("clip_00000" + std::to_string(frame) + ".dpx"));
    // Moves the pixels to 4096 in frame 4 and to 4608 in frame 5, and the offset field is changed
    // to match. Both stay valid files on their own; only the room set by the first frame tells
    // them apart.
    b.insert(b.begin() + 2048, static_cast<size_t>(extra), 0);
    Put32(b, 4, 2048 + static_cast<uint32_t>(extra), true);
    WriteBytes(dir_ / ("clip_00000" + std::to_string(frame) + ".dpx"), b);
  }
  PnMediaDPX dpx;
  PnMediaReadFormat rf;
  ASSERT_EQ(Open(dpx, "clip_000000.dpx", &rf), 0);
  // Frames that will not read are still counted, since the clip must not end at the first bad one.
  ASSERT_EQ(V(rf.frameCount), 6u);
  const auto pic = Picture10(16, 4);
  // Indexed by frame number. Good frame 4 follows three bad ones, so a failed read must leave the
  // handler able to go on.
  const bool readable[] = {true, false, false, false, true, false};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    // Neither success nor the expected error, so a result that was not set fails in both branches.
    PnErr r = -1;
    PnClearLastFailure();
    const auto got = ReadPicture10(dpx, 16, 4, kPnTopToBottom, k, &r);
    if (readable[k]) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(got, pic);
      // The text was cleared before the read, so a good frame must not note a failure.
      EXPECT_EQ(PnLastFailureText(), "");
    } else {
      EXPECT_EQ(r, kPnErrVideoFormatNotSupported);
      EXPECT_EQ(PnLastFailureText(), "Cannot read " +
                                         Path("clip_00000" + std::to_string(k) + ".dpx") +
                                         ": it holds no whole picture of the clip's size and "
                                         "format.");
    }
  }
  // A destination smaller than a frame file is refused.
  std::vector<uint8_t> small(V(rf.image.fileBytes) - 1);
  auto req = ReadRequest(small, kPixFmt_10RG, 16, 4, 64, kPnTopToBottom, 0);
  EXPECT_EQ(dpx.ReadImageFrame(&req), kPnErrBufferTooSmall);
}

}  // namespace
