// Cineon sequences: round trips in both row orders, the header as written,
// the first frame's time code in the side-car, and refusals of headers we
// do not read and of damaged files.
#include <gtest/gtest.h>

#include <memory>

#include "film_test_util.h"
#include "foundation/pn_data_qor.h"
#include "foundation/pn_failure.h"
#include "media/pn_media_cineon.h"

using namespace film_test;

namespace {

// Writes Cineon clips with the handler, then checks the raw header bytes, the pixels read back and
// the time code kept in the .qor side-car. The parameterized round trip covers both accepted pixel
// codes in both row orders; the other tests share CineonTest, whose WriteClip makes a small timed
// clip and whose Open resets the result before opening. Damage is made by patching or cutting the
// bytes of a good file, so each refusal has one cause. Offsets are positions in the file, and
// multi-byte fields are big-endian.
struct RoundTrip {
  const char* label;
  uint32_t code;
  int width, height;
  uint32_t orientation;
};

class CineonRoundTrip : public MediaTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(CineonRoundTrip, FramesReadBackAsWritten) {
  const RoundTrip& c = GetParam();
  PnMediaCIN cin;
  PnMediaReadFormat rf;
  RoundTripTwoFrames(cin, dir_, "cin", c.code, c.width, c.height, c.orientation, 0, &rf);
  // A fatal failure in the helper ends just the helper; without this check the test would go on
  // with an unfilled rf.
  ASSERT_FALSE(HasFatalFailure());
  // Both codes write the same header, which says log RGB.
  EXPECT_EQ(V(rf.image.pixelFormat), kPixFmt_10rb);
  EXPECT_EQ(V(rf.nativeFormat), kPixFmt_10rb);
  // Byte 192 holds the row order: 0 for top to bottom, 1 for bottom to top.
  EXPECT_EQ(ReadBytes(dir_ / "clip_000001.cin")[192], c.orientation == kPnTopToBottom ? 0 : 1);
  EXPECT_EQ(cin.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CineonRoundTrip,
    ::testing::Values(RoundTrip{"log_t2b", kPixFmt_10rb, 64, 48, kPnTopToBottom},
                      RoundTrip{"log_b2t_odd", kPixFmt_10rb, 33, 7, kPnBottomToTop},
                      RoundTrip{"linear_t2b_ntsc", kPixFmt_11rb, 720, 486, kPnTopToBottom},
                      RoundTrip{"linear_b2t", kPixFmt_11rb, 64, 48, kPnBottomToTop}),
    [](const auto& info) { return std::string(info.param.label); });

class CineonTest : public MediaTest {
 protected:
  // Every frame gets the same picture, handed over top to bottom whatever order the file uses, so
  // the writer does any flipping.
  void WriteClip(int w, int h, int frames, uint32_t orientation = kPnTopToBottom) {
    PnMediaCIN cin;
    auto f = VideoFormat(kPixFmt_10rb, w, h, orientation);
    ASSERT_EQ(cin.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    const auto bytes = Bytes(Picture10(w, h));
    for (int k = 0; k < frames; ++k) {
      auto req =
          WriteRequest(bytes, kPixFmt_10RG, w, h, static_cast<uint32_t>(w * 4), kPnTopToBottom);
      req.frameMetaData.flags = kPnFrameMetaTimeCode;
      // Time codes are packed decimal with hours in the lowest byte and frames in the highest:
      // frame 2 gets 0x02000001, which is 01:00:00:02. Shifting k in works up to frame 9; a tenth
      // would need 0x10, not 0x0A.
      req.frameMetaData.timeCode = 0x00000001u + (static_cast<uint32_t>(k) << 24);
      req.frameMetaData.timeCodeType = kPnTimeCodeType25;
      req.frameMetaData.timeCodeScale = 25000;
      req.frameMetaData.timeCodeRate = 1000;
      ASSERT_EQ(cin.WriteImageFrame(&req), 0);
    }
    ASSERT_EQ(cin.Close(), 0);
  }
  // Clearing rf first keeps fields of an earlier open from passing for results of this one.
  PnErr Open(PnMediaCIN& cin, const std::string& name, PnMediaReadFormat* rf) {
    *rf = EmptyRead();
    return cin.OpenMediaFile(Path(name).c_str(), 0, nullptr, rf, 1, 13, 0, 0);
  }
};

TEST_F(CineonTest, HeaderAsWritten) {
  WriteClip(720, 486, 1, kPnBottomToTop);
  const auto b = ReadBytes(dir_ / "clip_000000.cin");
  // 2048 header bytes and 720 x 486 x 4 = 1399680 pixel bytes make 1401728; rounding up to a
  // multiple of 512 adds the 128 bytes of padding.
  ASSERT_EQ(b.size(), 1401856u);
  struct Field {
    size_t at;
    int size;
    uint32_t value;
  };
  // Entries are offset, size and value. 0x7F800000 is infinity as a 32-bit float and marks floats
  // left undefined, as 0xFF bytes do for integers. 0x447FC000 is 1023.0, the top 10-bit code.
  const Field fields[] = {
      // clang-format off
      {0, 4, 0x802A5FD7}, {4, 4, 2048},        {8, 4, 1024},        {12, 4, 1024},
      // No user data: the image follows the headers (the 128 bytes of
      // padding come after it).
      {16, 4, 0},         {20, 4, 1401856},    {28, 4, 0},          {192, 1, 1},
      {193, 1, 3},        {196, 1, 0},         {197, 1, 1},         {198, 1, 10},
      {199, 1, 0},        {200, 4, 720},       {204, 4, 486},       {208, 4, 0},
      {212, 4, 0x7F800000}, {216, 4, 0x447FC000}, {220, 4, 0x7F800000}, {225, 1, 2},
      {253, 1, 3},        {256, 4, 720},       {280, 4, 0},         {416, 4, 0},
      {420, 4, 0x7F800000}, {448, 4, 0x7F800000}, {680, 1, 0},      {681, 1, 5},
      {682, 1, 0},        {683, 1, 0},         {684, 4, 0},         {688, 4, 0},
      {712, 4, 0},        {716, 4, 0},         {972, 4, 0x7F800000}, {980, 4, 0x7F800000},
      {984, 4, 0},        {1024, 1, 0xFF},     {1025, 1, 0xFF},     {1026, 1, 0xFF},
      {1027, 1, 0},       {1028, 4, 0xFFFFFFFF}, {1032, 4, 0xFFFFFFFF}, {1068, 4, 0xFFFFFFFF},
      {1308, 4, 0},       {2044, 4, 0},
      // clang-format on
  };
  for (const Field& f : fields) {
    const uint32_t v = f.size == 1 ? b[f.at] : BE32(b, f.at);
    EXPECT_EQ(v, f.value) << "offset " << f.at;
  }
  EXPECT_EQ(Text(b, 24, 8), "V4.5");
  EXPECT_EQ(Text(b, 452, 200), "none");
  EXPECT_EQ(Text(b, 1108, 200), "none");
  // 30000/1001 stored as a float, so it is compared with a tolerance rather than bit by bit.
  EXPECT_NEAR(BEFloat(b, 1072), 29.97003f, 1e-5);
  EXPECT_TRUE(std::all_of(b.end() - 128, b.end(), [](uint8_t x) { return x == 0; }));

  // A 2K full-aperture frame fills whole blocks: no padding at all.
  PnMediaCIN cin;
  auto f = VideoFormat(kPixFmt_10rb, 2048, 1556, kPnTopToBottom);
  ASSERT_EQ(cin.CreateMediaFile("full", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  // 2048 + 2048 x 1556 x 4 = 12748800, exactly 24900 blocks of 512. CreateMediaFile fills in the
  // size, so no frame has to be written to see it.
  EXPECT_EQ(V(f.image.fileBytes), 12748800u);
  EXPECT_EQ(cin.Close(), 0);
}

TEST_F(CineonTest, WriteFormatsAndRefusals) {
  PnMediaCIN cin;
  EXPECT_EQ(cin.GetNumImageWriteFormats(), 1);
  auto d = Zeroed<PnImageWriteFormatDescription>();
  ASSERT_EQ(cin.GetImageWriteFormatDescription(0, &d), 0);
  EXPECT_EQ(V(d.pixelFormat), kPixFmt_10rb);
  EXPECT_STREQ(d.name, "10-bit Log RGB 4:4:4 (BE)");
  EXPECT_EQ(V(d.orientation), kPnTopToBottom);
  EXPECT_EQ(cin.GetImageWriteFormatDescription(1, &d), kPnErrInvalidParameter);
  char text[kPnMediaTextChars];
  cin.GetMediaName(text);
  EXPECT_STREQ(text, "Cineon Sequence");
  cin.GetMediaImageExtension(text);
  EXPECT_STREQ(text, "cin");
  EXPECT_EQ(cin.CanWriteMetaData(), 0);
  auto m = Zeroed<PnMetaDataWriteDescription>();
  ASSERT_EQ(cin.GetMetaDataWriteDescription(&m), 0);
  // The struct starts zeroed, so this shows that the call succeeds without putting anything into
  // it.
  for (size_t i = 0; i < sizeof m; ++i) EXPECT_EQ(reinterpret_cast<const uint8_t*>(&m)[i], 0) << i;
  for (uint32_t code : {kPixFmt_10rl, kPixFmt_11rQ, kPixFmt_bgrA}) {
    auto f = VideoFormat(code, 64, 48, kPnTopToBottom);
    EXPECT_EQ(cin.CreateMediaFile("x", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0),
              kPnErrVideoFormatNotSupported);
  }
  // The linear code is written as log RGB under its own name.
  auto linear = VideoFormat(kPixFmt_11rb, 64, 48, kPnBottomToTop);
  ASSERT_EQ(cin.CreateMediaFile("lin", nullptr, dir_.c_str(), nullptr, &linear, 4, 31, 0), 0);
  EXPECT_STREQ(linear.image.name, "10-bit RGB 4:4:4 (BE)");
  EXPECT_EQ(cin.Close(), 0);
  // Removed so that the empty-directory check at the end speaks for the refused clips alone.
  fs::remove(dir_ / "lin_000000.cin");
  auto f = VideoFormat(kPixFmt_10rb, 64, 48, 3);
  EXPECT_EQ(cin.CreateMediaFile("x", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0),
            kPnErrVideoFormatNotSupported);
  EXPECT_TRUE(Files().empty());
}

TEST_F(CineonTest, FirstFramesTimeCodeGoesToTheSideCar) {
  WriteClip(16, 4, 3);
  PnMediaCIN cin;
  PnMediaReadFormat rf;
  ASSERT_EQ(Open(cin, "clip_000000.cin", &rf), 0);
  EXPECT_EQ(V(rf.metaData.flags) & kPnMetaTimeCode, kPnMetaTimeCode);
  EXPECT_EQ(V(rf.metaData.timeCode), 1u);
  EXPECT_EQ(V(rf.metaData.timeCodeScale), 25000u);
  auto m = Zeroed<PnFrameMetaData>();
  // The clip has three frames, yet frame 10 gets an answer: the code is counted on from the first
  // frame's and not looked up in a file.
  ASSERT_EQ(cin.ReadFrameMetaData(10, &m), 0);
  EXPECT_EQ(V(m.timeCode), 0x10000001u);  // 01:00:00:10
  ASSERT_EQ(cin.Close(), 0);
  // Without its side-car a clip has no time code.
  fs::remove(dir_ / "clip_000000.qor");
  ASSERT_EQ(Open(cin, "clip_000000.cin", &rf), 0);
  EXPECT_EQ(V(rf.metaData.flags), 0u);
  // UINT32_MAX stands for an unknown rate; 0 is not used for it here.
  EXPECT_EQ(V(rf.timeScale), UINT32_MAX);
  EXPECT_EQ(cin.ReadFrameMetaData(0, &m), kPnErrFailure);
}

TEST_F(CineonTest, HeadersWeDoNotReadAndDamagedFiles) {
  WriteClip(16, 4, 1);
  const auto good = ReadBytes(dir_ / "clip_000000.cin");
  // 2048 + 16 x 4 x 4 = 2304, rounded up to 2560. The cut at 2300 thus loses the last four pixel
  // bytes, and not just padding.
  ASSERT_EQ(good.size(), 2560u);
  struct Case {
    const char* label;
    size_t at;
    int size;
    uint32_t value;
    size_t length;  // cut to this length (0: not cut)
  };
  // A size of 0 leaves the header alone. The offset 0xFFFFFF80 plus 256 pixel bytes wraps to 0x80
  // in 32 bits, so a 32-bit sum would seem to lie inside the file.
  const Case cases[] = {
      {"8 bits", 198, 1, 8, 0},
      {"packing 0", 681, 1, 0, 0},
      {"one channel", 193, 1, 1, 0},
      {"orientation 4", 192, 1, 4, 0},
      {"width 0", 200, 4, 0, 0},
      {"height 9000", 204, 4, 9000, 0},
      {"width 2^31", 200, 4, 0x80000000, 0},
      {"empty", 0, 0, 0, 1},
      {"pixels cut short", 0, 0, 0, 2300},
      {"header bigger than the file", 0, 0, 0, 1500},
      {"offset past the end", 4, 4, 4096, 0},
      {"offset that wraps in 32 bits", 4, 4, 0xFFFFFF80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto b = good;
    if (c.size == 1) b[c.at] = static_cast<uint8_t>(c.value);
    if (c.size == 4) Put32(b, c.at, c.value, true);
    if (c.length) b.resize(c.length);
    WriteBytes(dir_ / "bad.cin", b);
    PnMediaCIN cin;
    PnMediaReadFormat rf;
    EXPECT_EQ(Open(cin, "bad.cin", &rf), kPnErrVideoFormatNotSupported);
    EXPECT_EQ(cin.Close(), kPnErrFailure);
  }
  // A later frame cut short is no picture: its read fails, naming it.
  fs::remove(dir_ / "clip_000000.cin");
  fs::remove(dir_ / "clip_000000.qor");
  WriteClip(16, 4, 2);
  auto cut = ReadBytes(dir_ / "clip_000001.cin");
  // Past the 2048 header bytes but short of 2304, so the header is whole and the pixels are not.
  cut.resize(2200);
  WriteBytes(dir_ / "clip_000001.cin", cut);
  PnMediaCIN cin;
  PnMediaReadFormat rf;
  ASSERT_EQ(Open(cin, "clip_000000.cin", &rf), 0);
  // Starts at a value that is not the expected error, so the check below needs the helper to set
  // it.
  PnErr r = -1;
  PnClearLastFailure();
  ReadPicture10(cin, 16, 4, kPnTopToBottom, 1, &r);
  EXPECT_EQ(r, kPnErrVideoFormatNotSupported);
  EXPECT_EQ(PnLastFailureText(), "Cannot read " + Path("clip_000001.cin") +
                                     ": it holds no whole picture of the clip's size and format.");
  // Frame 0 must still read exactly, through the same open handler, after the failure.
  EXPECT_EQ(Worst(ReadPicture10(cin, 16, 4, kPnTopToBottom, 0), Picture10(16, 4)), 0);
}

}  // namespace
