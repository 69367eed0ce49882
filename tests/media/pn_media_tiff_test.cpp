// TIFF sequences: round trips of every written format in both byte orders,
// the header we write, the directories we read and refuse (crafted damage
// included), and libtiff's tools, ImageMagick and ffmpeg reading what we
// write and writing what we read.
#include "media/pn_media_tiff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "image_seq_test_util.h"
#include "media/pn_media_io.h"

using namespace media_test;

namespace {

// PnMediaTIF is checked from both sides: clips it writes are read back and taken apart field by
// field, and files built by hand or by other tools are given to it to read or refuse. Hand-made
// input comes from HandTiff, which starts as a valid small RGB file; a test alters the description
// and then has it turned into bytes. One table of written formats drives both the round trip and
// the tool checks. Files go into the fixture's dir_.
struct TifCase {
  const char* label;
  uint32_t code;
  uint32_t orientation;
  int width, height;
  int bpp;
  uint32_t readCode;  // what the file reads back as
  bool bigEndian;
};

// The ten written formats, one to a row. The 8-bit big-endian codes read back as the little-endian
// ones, because single-byte samples look the same in either order. Small odd sizes make row
// padding visible: a 5-pixel row of 3 bytes is 15.
const TifCase kTifCases[] = {
    {"rgb_le_b2t", kPixFmt_rgb_, kPnBottomToTop, 5, 3, 3, kPixFmt_rgb_, false},
    {"rgba_le_b2t", kPixFmt_rgba, kPnBottomToTop, 6, 2, 4, kPixFmt_rgba, false},
    {"rgb_le_t2b", kPixFmt_rgb_, kPnTopToBottom, 7, 5, 3, kPixFmt_rgb_, false},
    {"rgba_le_t2b", kPixFmt_rgba, kPnTopToBottom, 9, 4, 4, kPixFmt_rgba, false},
    {"rgb_be_b2t", kPixFmt_rg2b, kPnBottomToTop, 5, 3, 3, kPixFmt_rgb_, true},
    {"rgba_be_b2t", kPixFmt_rgbb, kPnBottomToTop, 6, 2, 4, kPixFmt_rgba, true},
    {"rgb_be_t2b", kPixFmt_rg2b, kPnTopToBottom, 7, 5, 3, kPixFmt_rgb_, true},
    {"rgba_be_t2b_wide", kPixFmt_rgbb, kPnTopToBottom, 300, 20, 4, kPixFmt_rgba, true},
    {"rgb16_b2t", kPixFmt_RGB_, kPnBottomToTop, 5, 3, 6, kPixFmt_RGB_, false},
    {"rgb16_t2b", kPixFmt_RGB_, kPnTopToBottom, 33, 17, 6, kPixFmt_RGB_, false},
};

class TifRoundTrip : public MediaTest, public ::testing::WithParamInterface<TifCase> {};

TEST_P(TifRoundTrip, FramesReadBackAsWritten) {
  const TifCase& c = GetParam();
  const uint32_t rowBytes = static_cast<uint32_t>(c.width * c.bpp);
  PnMediaTIF h;
  PnMediaReadFormat rf;
  std::vector<std::vector<uint8_t>> pictures;
  // The pixels start at byte 512 and follow with no padding: the first case gives 512 + 15 * 3 =
  // 557.
  const SeqRoundTrip clip{
      "tif", c.code,        c.readCode, c.width,  c.height,
      c.bpp, c.orientation, 512,        rowBytes, 512 + rowBytes * static_cast<uint32_t>(c.height)};
  ASSERT_NO_FATAL_FAILURE(RoundTripTwoFrames(h, dir_, clip, &rf, &pictures));
  EXPECT_EQ(V(rf.image.bits), c.code == kPixFmt_RGB_ ? 16u : 8u);
  const auto file = ReadBytes(dir_ / "clip_000001.tif");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file[0], c.bigEndian ? 'M' : 'I');
  EXPECT_EQ(h.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, TifRoundTrip, ::testing::ValuesIn(kTifCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A TIFF file built by hand: a directory of the given entries at 8, the
// pixels after it (or where told), every value in the chosen byte order.
struct HandTiff {
  // One directory entry, 12 bytes in the file. Type 3 is a 16-bit value and type 4 a 32-bit one.
  // What does not fit in the last four bytes lies elsewhere, and value is then its offset.
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  bool big = false;
  std::vector<Entry> entries;
  uint32_t next = 0;  // next directory's offset
  // Goes into the file header as the pointer to the directory. The directory itself stays at 8, so
  // another value makes a pointer that leads astray.
  uint32_t firstDir = 8;
  uint32_t stripOffset = 0;  // 0: just after the directory
  uint32_t pixelBytes = 0;
  // Another value is written as the count while the entries stay as they are, which makes a
  // directory that misstates its own size.
  int32_t entryCount = -1;  // -1: the number of entries

  // An RGB picture of w x h, 8 bits, the given orientation.
  static HandTiff Rgb(int w, int h, uint16_t orientation = 1) {
    HandTiff t;
    // Kept in rising tag order, as TIFF requires. The strip offset, 273, is a placeholder that
    // Bytes fills in. No strip byte count, 279, is given, so the size has to follow from width,
    // height and samples.
    t.entries = {{256, 3, 1, static_cast<uint32_t>(w)},
                 {257, 3, 1, static_cast<uint32_t>(h)},
                 {258, 3, 1, 8},  // one value standing for all three samples
                 {259, 3, 1, 1},
                 {262, 3, 1, 2},
                 {273, 4, 1, 0},
                 {274, 3, 1, orientation},
                 {277, 3, 1, 3},
                 {278, 3, 1, static_cast<uint32_t>(h)},
                 {284, 3, 1, 1}};
    t.pixelBytes = static_cast<uint32_t>(w * h * 3);
    return t;
  }
  // First entry with the tag, or null. The pointer goes stale once entries are added or removed.
  // Callers that follow it directly name tags that Rgb has put in.
  Entry* Find(uint16_t tag) {
    for (Entry& e : entries)
      if (e.tag == tag) return &e;
    return nullptr;
  }
  void Remove(uint16_t tag) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.tag == tag; }),
                  entries.end());
  }
  // The end of the directory: where the pixels go unless told otherwise.
  uint32_t DirectoryEnd() const { return 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4; }

  // Turns the description into a file: header at 0, directory at 8, pixels at the strip offset.
  // Call it after the changes are made, since the layout is worked out from the entries then
  // present. It also stores the strip offset in its entry.
  std::vector<uint8_t> Bytes(const std::vector<uint8_t>& pixels) {
    // With the ten entries of Rgb the directory ends at 8 + 2 + 10 * 12 + 4 = 134, and the pixels
    // start there.
    const uint32_t strip = stripOffset ? stripOffset : DirectoryEnd();
    // With a count above 1 the value is the offset of an array, which the test has set itself and
    // must keep.
    if (Entry* e = Find(273); e && e->count == 1) e->value = strip;
    std::vector<uint8_t> b(DirectoryEnd(), 0);
    auto p16 = [&](size_t at, uint16_t v) {
      big ? pn_media::PutBE16(&b[at], v) : pn_media::PutLE16(&b[at], v);
    };
    auto p32 = [&](size_t at, uint32_t v) {
      big ? pn_media::PutBE32(&b[at], v) : pn_media::PutLE32(&b[at], v);
    };
    b[0] = b[1] = big ? 'M' : 'I';
    p16(2, 42);
    p32(4, firstDir);
    p16(8,
        static_cast<uint16_t>(entryCount < 0 ? static_cast<int32_t>(entries.size()) : entryCount));
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t at = 10 + i * 12;
      p16(at, entries[i].tag);
      p16(at + 2, entries[i].type);
      p32(at + 4, entries[i].count);
      // A single 16-bit value fills the first two bytes of the four-byte field. Written as 32 bits
      // in big-endian order, 8 would land in the last two and read as 0.
      if (entries[i].type == 3 && entries[i].count == 1)
        p16(at + 8, static_cast<uint16_t>(entries[i].value));
      else
        p32(at + 8, entries[i].value);
    }
    p32(DirectoryEnd() - 4, next);
    // For an offset above 1 MiB the file ends with the directory, instead of growing towards 4 GiB
    // to reach a damaged offset.
    if (strip <= 1 << 20) {
      // Takes the larger length, so a strip placed early does not cut the directory off. Pixels
      // not supplied stay zero, and surplus ones are dropped.
      b.resize(std::max<size_t>(b.size(), strip + pixelBytes), 0);
      std::copy(pixels.begin(), pixels.begin() + std::min<size_t>(pixels.size(), pixelBytes),
                b.begin() + strip);
    }
    return b;
  }
};

class TifTest : public MediaTest {
 protected:
  // Writes the bytes over t.tif, opens them in a fresh handler and returns the result. The format
  // is handed out after a failure too, so a caller that wants it has to check the result first.
  PnErr Open(const std::vector<uint8_t>& bytes, PnMediaReadFormat* rf = nullptr) {
    WriteBytes(dir_ / "t.tif", bytes);
    PnMediaTIF h;
    auto f = EmptyRead();
    const PnErr r = h.OpenMediaFile(Path("t.tif").c_str(), 0, nullptr, &f, 1, 13, 0, 0);
    if (rf) *rf = f;
    if (r) {
      EXPECT_EQ(h.Close(), kPnErrFailure);  // a refused file leaves the handler closed
    }
    return r;
  }
};

// The parts of the header have fixed places: 16 entries from 10 to 202, the next pointer at 202,
// the bits values at 206, the two resolutions at 214 and 222, and zeros from 230 up to the pixels
// at 512.
TEST_F(TifTest, HeaderWrittenInEitherByteOrder) {
  struct Field {
    uint16_t tag, type;
    uint32_t count, value;
  };
  // The values of 258, 282 and 283 do not fit in an entry, so 206, 214 and 222 are offsets. Entry
  // 279 is 1920 * 1080 * 4 = 8294400.
  const Field rgba[] = {{254, 4, 1, 0},   {256, 3, 1, 1920}, {257, 3, 1, 1080},    {258, 3, 4, 206},
                        {259, 3, 1, 1},   {262, 3, 1, 2},    {273, 4, 1, 512},     {274, 3, 1, 1},
                        {277, 3, 1, 4},   {278, 3, 1, 1080}, {279, 4, 1, 8294400}, {282, 5, 1, 214},
                        {283, 5, 1, 222}, {284, 3, 1, 1},    {296, 3, 1, 2},       {338, 3, 1, 2}};
  std::vector<uint8_t> pixels[2];
  const auto picture = Pattern(1920, 1080, 4, 0);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const fs::path dir = dir_ / (big ? "be" : "le");
    PnMediaTIF h;
    WriteClip(h, dir, ImageFormat(big ? kPixFmt_rgbb : kPixFmt_rgba, 1920, 1080, kPnTopToBottom),
              {picture}, kPixFmt_rgba, 4);
    const auto b = ReadBytes(dir / "clip_000000.tif");
    ASSERT_EQ(b.size(), 8294912u);
    // clang-format off
    auto u16 = [&](size_t at) { return big ? pn_media::GetBE16(&b[at]) : pn_media::GetLE16(&b[at]); };
    auto u32 = [&](size_t at) { return big ? pn_media::GetBE32(&b[at]) : pn_media::GetLE32(&b[at]); };
    // clang-format on
    EXPECT_EQ(b[0], big ? 0x4D : 0x49);
    EXPECT_EQ(b[1], b[0]);
    EXPECT_EQ(u16(2), 42);
    EXPECT_EQ(u32(4), 8u);
    ASSERT_EQ(u16(8), 16);
    for (size_t i = 0; i < 16; ++i) {
      const size_t at = 10 + 12 * i;
      SCOPED_TRACE(rgba[i].tag);
      EXPECT_EQ(u16(at), rgba[i].tag);
      EXPECT_EQ(u16(at + 2), rgba[i].type);
      EXPECT_EQ(u32(at + 4), rgba[i].count);
      EXPECT_EQ(rgba[i].type == 3 && rgba[i].count == 1 ? u16(at + 8) : u32(at + 8), rgba[i].value);
    }
    EXPECT_EQ(u32(202), 0u);  // no next directory
    for (int i = 0; i < 4; ++i) EXPECT_EQ(u16(206 + 2 * i), 8);
    EXPECT_EQ(u32(214), 72u);
    EXPECT_EQ(u32(218), 1u);
    EXPECT_EQ(u32(222), 72u);
    EXPECT_EQ(u32(226), 1u);
    EXPECT_TRUE(std::all_of(b.begin() + 230, b.begin() + 512, [](uint8_t v) { return v == 0; }));
    pixels[big] = std::vector<uint8_t>(b.begin() + 512, b.end());
  }
  EXPECT_TRUE(pixels[0] == pixels[1]);  // the byte order changes the header only

  // 16-bit RGB: 15 entries, four bits values of 16.
  PnMediaTIF h;
  WriteClip(h, dir_ / "16", ImageFormat(kPixFmt_RGB_, 4, 2, kPnBottomToTop), {Pattern(4, 2, 6, 0)},
            kPixFmt_RGB_, 6);
  const auto b = ReadBytes(dir_ / "16" / "clip_000000.tif");
  // One entry fewer, as there is no alpha to describe, so the next pointer moves up to 10 + 15 *
  // 12 = 190. The bits values stay at 206 even so.
  EXPECT_EQ(LE16(b, 8), 15);
  EXPECT_EQ(LE32(b, 190), 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(LE16(b, 206 + 2 * i), 16);
  // Counting from 0, orientation is entry 7, with its value at 10 + 84 + 8 = 102. The value 4
  // means bottom row first.
  EXPECT_EQ(LE16(b, 10 + 12 * 7 + 8), 4);  // orientation bottom-left
}

TEST_F(TifTest, ReadsWhatTheDirectorySays) {
  struct Case {
    const char* label;
    void (*change)(HandTiff&);
    uint32_t code;
    uint32_t orientation;
  };
  const Case cases[] = {
      // clang-format off
      {"plain", [](HandTiff&) {}, kPixFmt_rgb_, kPnTopToBottom},
      {"big-endian", [](HandTiff& t) { t.big = true; }, kPixFmt_rgb_, kPnTopToBottom},
      {"bottom-left", [](HandTiff& t) { t.Find(274)->value = 4; }, kPixFmt_rgb_, kPnBottomToTop},
      {"no orientation", [](HandTiff& t) { t.Remove(274); }, kPixFmt_rgb_, kPnTopToBottom},
      {"no rows per strip: one strip", [](HandTiff& t) { t.Remove(278); }, kPixFmt_rgb_, kPnTopToBottom},
      {"rows per strip beyond the height", [](HandTiff& t) { t.Find(278)->value = 60000; }, kPixFmt_rgb_,
       kPnTopToBottom},
      {"width as LONG",
       [](HandTiff& t) {
         // clang-format on
         *t.Find(256) = {256, 4, 1, 4};
       },
       kPixFmt_rgb_, kPnTopToBottom},
      {"private tags after ours",
       [](HandTiff& t) {
         // The tag is higher than the rest, which keeps the order, and its four characters fit in
         // the entry. The directory grows by 12 bytes, so the pixels move from 134 to 146.
         t.entries.push_back({33432, 2, 4, 0});
       },
       kPixFmt_rgb_, kPnTopToBottom},
  };
  const auto picture = Pattern(4, 3, 3, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HandTiff t = HandTiff::Rgb(4, 3);
    c.change(t);
    WriteBytes(dir_ / "t.tif", t.Bytes(picture));
    PnMediaTIF h;
    auto rf = EmptyRead();
    ASSERT_EQ(h.OpenMediaFile(Path("t.tif").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
    EXPECT_EQ(V(rf.image.pixelFormat), c.code);
    EXPECT_EQ(V(rf.image.orientation), c.orientation);
    // The header length is where the pixels start, so it follows the directory: 134 for ten
    // entries, 122 when one is removed.
    EXPECT_EQ(V(rf.image.headerBytes), t.DirectoryEnd());
    std::vector<uint8_t> dst(V(rf.image.fileBytes));
    auto r = ReadRequest(dst, kPixFmt_rgb_, 4, 3, 12, c.orientation, 0);
    r.pixelFormat = kPixFmt_rgba;  // converted, in the file's row order
    r.dstBytesPerRow = 16;
    ASSERT_EQ(h.ReadImageFrame(&r), 0);
    // Source and result are in the same row order, so pixel i is compared with pixel i even in the
    // bottom-left case. The added alpha byte is not looked at.
    for (size_t i = 0; i < 12; ++i)
      EXPECT_TRUE(std::equal(&picture[i * 3], &picture[i * 3] + 3, &dst[i * 4])) << "pixel " << i;
  }
}

TEST_F(TifTest, SixteenBitFilesOfEitherByteOrder) {
  // 1920 x 1080, 16-bit RGB little-endian: the sample size comes from the
  // directory, the picture need not be read to open.
  HandTiff t = HandTiff::Rgb(1920, 1080);
  t.Find(258)->value = 16;
  t.pixelBytes = 12441600;
  PnMediaReadFormat rf;
  ASSERT_EQ(Open(t.Bytes({}), &rf), 0);
  EXPECT_EQ(V(rf.image.pixelFormat), kPixFmt_RGB_);
  EXPECT_EQ(V(rf.image.bits), 16u);
  EXPECT_EQ(V(rf.image.bytesPerRow), 11520u);
  EXPECT_EQ(V(rf.image.imageBytes), 12441600u);

  // Big-endian 16-bit samples keep their byte order in the code they read
  // as, and convert right.
  HandTiff be = HandTiff::Rgb(2, 1);
  be.big = true;
  be.Find(258)->value = 16;
  be.pixelBytes = 12;
  const std::vector<uint8_t> samples = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x12, 0x34, 0xFF, 0xFF};
  WriteBytes(dir_ / "be.tif", be.Bytes(samples));
  PnMediaTIF h;
  auto f = EmptyRead();
  ASSERT_EQ(h.OpenMediaFile(Path("be.tif").c_str(), 0, nullptr, &f, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(f.image.pixelFormat), kPixFmt_RGb_);
  const auto rgb = ReadFrame(h, f, kPixFmt_rgb_, 3, 0);
  // The high byte of each sample remains: 0x8000 gives 128 and 0x1234 gives 18. With the bytes
  // taken in the wrong order they would be 0 and 52.
  EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 128, 0, 0, 18, 255}));
}

// Two results are told apart. Layouts the reader does not take, missing or repeated entries and a
// looping chain give kPnErrFailure; sizes, sample formats and offsets outside the file give
// kPnErrVideoFormatNotSupported.
TEST_F(TifTest, RefusesWhatItDoesNotReadAndDamagedDirectories) {
  struct Case {
    const char* label;
    void (*change)(HandTiff&);
    PnErr result;
  };
  // In these 4 x 3 pictures two rows per strip would need two strips, and 35 of the 36 pixel bytes
  // are one too few. The offset 0xFFFFFFFE plus 2 is 0 in 32 bits, so a bounds check that let it
  // wrap would pass. An entry count of 0xFFFF claims 786420 bytes of entries.
  const Case cases[] = {
      {"LZW", [](HandTiff& t) { t.Find(259)->value = 5; }, kPnErrFailure},
      {"tiled",
       [](HandTiff& t) {
         // A tile width, 322, is added while the strip entries stay, so the tag's presence alone
         // has to be enough for a refusal.
         t.entries.push_back({322, 3, 1, 16});
       },
       kPnErrFailure},
      {"grey", [](HandTiff& t) { t.Find(262)->value = 1; }, kPnErrFailure},
      {"no photometric", [](HandTiff& t) { t.Remove(262); }, kPnErrFailure},
      {"planar", [](HandTiff& t) { t.Find(284)->value = 2; }, kPnErrFailure},
      {"two strips", [](HandTiff& t) { t.Find(278)->value = 2; }, kPnErrFailure},
      {"no strip", [](HandTiff& t) { t.Remove(273); }, kPnErrFailure},
      {"width twice",
       [](HandTiff& t) {
         // Placed first, it keeps the tags in order. Both entries say 4, and the repeat is refused
         // even so.
         t.entries.insert(t.entries.begin(), {256, 3, 1, 4});
       },
       kPnErrFailure},
      {"width 0", [](HandTiff& t) { t.Find(256)->value = 0; }, kPnErrVideoFormatNotSupported},
      {"width 8193",
       [](HandTiff& t) {
         *t.Find(256) = {256, 4, 1, 8193};
         // clang-format off
       },
       kPnErrVideoFormatNotSupported},
      {"two samples", [](HandTiff& t) { t.Find(277)->value = 2; }, kPnErrVideoFormatNotSupported},
      {"12-bit samples", [](HandTiff& t) { t.Find(258)->value = 12; }, kPnErrVideoFormatNotSupported},
      {"bits per sample outside the file",
       [](HandTiff& t) {
         // clang-format on
         *t.Find(258) = {258, 3, 3, 0xFFFFFFF0u};
       },
       kPnErrVideoFormatNotSupported},
      {"16-bit big-endian RGBA",
       [](HandTiff& t) {
         t.big = true;
         t.Find(258)->value = 16;
         t.Find(277)->value = 4;
         // clang-format off
       },
       kPnErrVideoFormatNotSupported},
      {"strip offset wraps", [](HandTiff& t) { t.stripOffset = 0xFFFFFF00u; }, kPnErrVideoFormatNotSupported},
      {"strip beyond the file", [](HandTiff& t) { t.pixelBytes -= 1; }, kPnErrVideoFormatNotSupported},
      {"strip offsets array outside the file",
       [](HandTiff& t) {
         // clang-format on
         *t.Find(273) = {273, 4, 2, 0x7FFFFFF0u};
         // clang-format off
       },
       kPnErrVideoFormatNotSupported},
      {"directory beyond the file", [](HandTiff& t) { t.firstDir = 1u << 30; },
       kPnErrVideoFormatNotSupported},
      {"directory wraps", [](HandTiff& t) { t.firstDir = 0xFFFFFFFEu; }, kPnErrVideoFormatNotSupported},
      {"next directory beyond the file", [](HandTiff& t) { t.next = 0x7FFFFFF0u; },
       kPnErrVideoFormatNotSupported},
      {"directory chain loops on itself", [](HandTiff& t) { t.next = 8; }, kPnErrFailure},
      {"directory bigger than the file", [](HandTiff& t) { t.entryCount = 0xFFFF; },
       kPnErrVideoFormatNotSupported},
      // clang-format on
  };
  const auto picture = Pattern(4, 3, 3, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HandTiff t = HandTiff::Rgb(4, 3);
    c.change(t);
    EXPECT_EQ(Open(t.Bytes(picture)), c.result);
  }
  // A file of a few bytes.
  EXPECT_EQ(Open({'I', 'I', 42, 0}), kPnErrVideoFormatNotSupported);
}

TEST_F(TifTest, DirectoryChainsThatNeverEndAreRefused) {
  // Directories without a picture that point at each other, and a chain
  // longer than any sequence frame holds.
  struct Chain {
    const char* label;
    int directories;
    int loopTo;  // -1: the last one ends the chain
  };
  const Chain chains[] = {{"two directories in a loop", 2, 0},
                          {"a loop behind a picture", 3, 1},
                          {"a thousand empty directories", 1000, -1}};
  for (const Chain& ch : chains) {
    SCOPED_TRACE(ch.label);
    HandTiff t = HandTiff::Rgb(4, 3);
    std::vector<uint8_t> b = t.Bytes(Pattern(4, 3, 3, 0));
    const uint32_t first = static_cast<uint32_t>(b.size());
    // The picture's directory leads to the first empty one.
    pn_media::PutLE32(&b[t.DirectoryEnd() - 4], first);
    for (int i = 0; i < ch.directories; ++i) {
      // The last directory ends the chain with 0 or points back. The picture's file is 134 + 36 =
      // 170 bytes, so in the second case the three lie at 170, 176 and 182, and the third leads
      // back to 176: the loop returns neither to the picture's directory nor to the first empty
      // one.
      const uint32_t next = i + 1 < ch.directories ? first + 6 * (i + 1)
                            : ch.loopTo < 0        ? 0
                                                   : first + 6 * ch.loopTo;
      // An empty directory: an entry count of 0 in two bytes, then the offset of the next in four.
      uint8_t dir[6] = {0, 0};
      pn_media::PutLE32(dir + 2, next);
      b.insert(b.end(), dir, dir + 6);
    }
    // The picture itself is whole and would open without the added chain, so what is refused is
    // the chain.
    EXPECT_EQ(Open(b), kPnErrFailure);
  }
}

// Opening succeeds on the strength of the first frame. A later one that is cut short, or gone,
// fails on its own read and leaves the handler able to read the first.
TEST_F(TifTest, LaterFramesAreReadWhereTheFirstHasItsPixels) {
  PnMediaTIF h;
  WriteClip(h, dir_, ImageFormat(kPixFmt_rgb_, 8, 4, kPnTopToBottom),
            {Pattern(8, 4, 3, 1), Pattern(8, 4, 3, 2)}, kPixFmt_rgb_, 3);
  // A whole frame is 512 + 8 * 4 * 3 = 608 bytes, so 600 keeps the header and loses 8 bytes of
  // pixels.
  fs::resize_file(dir_ / "clip_000001.tif", 600);  // cut inside the pixels
  auto rf = EmptyRead();
  ASSERT_EQ(h.OpenMediaFile(Path("clip_000000.tif").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  PnErr r = 0;
  ReadFrame(h, rf, kPixFmt_rgb_, 3, 1, &r);
  EXPECT_EQ(r, kPnErrVideoFormatNotSupported);
  // One byte less than a whole file needs. The request is for frame 0, which is intact, so the
  // buffer is what is refused.
  std::vector<uint8_t> small(V(rf.image.fileBytes) - 1);
  auto req = ReadRequest(small, kPixFmt_rgb_, 8, 4, 24, kPnTopToBottom, 0);
  EXPECT_EQ(h.ReadImageFrame(&req), kPnErrBufferTooSmall);
  fs::remove(dir_ / "clip_000001.tif");
  ReadFrame(h, rf, kPixFmt_rgb_, 3, 1, &r);
  EXPECT_NE(r, 0);  // the file layer's answer
  EXPECT_TRUE(ReadFrame(h, rf, kPixFmt_rgb_, 3, 0) == Pattern(8, 4, 3, 1));
}

TEST_F(TifTest, WritesOnlyItsTenFormats) {
  PnMediaTIF h;
  ASSERT_EQ(h.GetNumImageWriteFormats(), 10);
  // Listed by format index, so a format inserted in the middle changes the index of those after
  // it. Indices 8 and 9 are the 16-bit ones.
  const char* names[] = {"8-bit RGB 4:4:4(LE) - B2T",  "8-bit RGBA 4:4:4:4(LE) - B2T",
                         "8-bit RGB 4:4:4(LE) - T2B",  "8-bit RGBA 4:4:4:4(LE) - T2B",
                         "8-bit RGB 4:4:4(BE) - B2T",  "8-bit RGBA 4:4:4:4(BE) - B2T",
                         "8-bit RGB 4:4:4(BE) - T2B",  "8-bit RGBA 4:4:4:4(BE) - T2B",
                         "16-bit RGB 4:4:4(LE) - B2T", "16-bit RGB 4:4:4(LE) - T2B"};
  for (int i = 0; i < 10; ++i) {
    auto d = Zeroed<PnImageWriteFormatDescription>();
    ASSERT_EQ(h.GetImageWriteFormatDescription(i, &d), 0);
    EXPECT_STREQ(d.name, names[i]);
    EXPECT_EQ(V(d.bits), i >= 8 ? 16u : 8u);
  }
  char text[kPnMediaTextChars];
  h.GetMediaName(text);
  EXPECT_STREQ(text, "TIFF Sequence");
  h.GetMediaImageExtension(text);
  EXPECT_STREQ(text, "tif");
  // In turn: blue-first pixels, an orientation value other than the two row orders, and a width of
  // 70000, above the 65535 that a 16-bit field holds.
  for (auto f :
       {ImageFormat(kPixFmt_bgr_, 8, 4, kPnTopToBottom), ImageFormat(kPixFmt_RGB_, 8, 4, 3),
        ImageFormat(kPixFmt_rgb_, 70000, 1, kPnTopToBottom)}) {
    EXPECT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0),
              kPnErrVideoFormatNotSupported);
    EXPECT_TRUE(Files().empty());
  }
}

// ---- independent tools ----

class TifToolTest : public MediaTest {
 protected:
  void SetUp() override {
    if (!HaveTool("tiffinfo") || !HaveTool("tiffdump") || !HaveMagick() || !HaveTool("ffprobe"))
      GTEST_SKIP()
          << "tiffinfo/tiffdump, ImageMagick or ffprobe is not installed: cannot check our TIFF "
             "files "
             "against them (scripts/install-deps installs libtiff-tools, imagemagick and ffmpeg)";
    MediaTest::SetUp();
  }
};

// tiffdump's entries: tag number to "TYPE count<values>", from lines like
// "ImageWidth (256) SHORT (3) 1<5>".
std::map<int, std::string> DumpEntries(const std::string& dump) {
  std::map<int, std::string> out;
  std::istringstream in(dump);
  for (std::string l; std::getline(in, l);) {
    std::istringstream words(l);
    std::string name, tag, type, code, values;
    // Takes four words and then the rest of the line, which may hold spaces, as in 4<8 8 8 8>.
    // Headings and other lines without a bracketed tag or a value in angle brackets are passed
    // over.
    if (!(words >> name >> tag >> type >> code) || !std::getline(words >> std::ws, values) ||
        tag.size() < 3 || tag[0] != '(' || values.find('<') == std::string::npos)
      continue;
    // atoi starts after the opening bracket and stops at the closing one, so (256) gives 256. The
    // type's number is dropped, which leaves SHORT 1<5> for the example above.
    out[std::atoi(tag.c_str() + 1)] = type + " " + values;
  }
  return out;
}

TEST_F(TifToolTest, LibtiffImageMagickAndFfmpegReadWhatWeWrite) {
  for (const TifCase& c : kTifCases) {
    SCOPED_TRACE(c.label);
    const auto picture = Pattern(c.width, c.height, c.bpp, 5);
    const fs::path dir = dir_ / c.label;
    PnMediaTIF h;
    WriteClip(h, dir, ImageFormat(c.code, c.width, c.height, c.orientation), {picture}, c.code,
              c.bpp);
    const std::string file = (dir / "clip_000000.tif").string();
    const bool alpha = c.bpp == 4;
    const bool wide = c.bpp == 6;

    const ToolRun info = RunTool("tiffinfo " + Quote(file));
    EXPECT_EQ(info.status, 0) << info.out;
    // tiffinfo can succeed and still complain about a tag, so its text is searched as well.
    EXPECT_EQ(info.out.find("Warning"), std::string::npos) << info.out;
    const auto entries = DumpEntries(RunTool("tiffdump " + Quote(file)).out);
    const std::string w = std::to_string(c.width), hgt = std::to_string(c.height);
    const std::string bits = wide ? "16" : "8";
    // The whole map is compared, so an entry too many fails as well as one missing. Rows per strip
    // equals the height, which makes one strip, and its byte count is width * height * bytes per
    // pixel, 45 in the first case.
    std::map<int, std::string> want = {
        {254, "LONG 1<0>"},
        {256, "SHORT 1<" + w + ">"},
        {257, "SHORT 1<" + hgt + ">"},
        {258, alpha ? "SHORT 4<8 8 8 8>" : "SHORT 3<" + bits + " " + bits + " " + bits + ">"},
        {259, "SHORT 1<1>"},
        {262, "SHORT 1<2>"},
        {273, "LONG 1<512>"},
        {274, std::string("SHORT 1<") + (c.orientation == kPnTopToBottom ? "1" : "4") + ">"},
        {277, alpha ? "SHORT 1<4>" : "SHORT 1<3>"},
        {278, "SHORT 1<" + hgt + ">"},
        {279, "LONG 1<" + std::to_string(c.width * c.height * c.bpp) + ">"},
        {282, "RATIONAL 1<72>"},
        {283, "RATIONAL 1<72>"},
        {284, "SHORT 1<1>"},
        {296, "SHORT 1<2>"},
    };
    if (alpha) want[338] = "SHORT 1<2>";
    EXPECT_EQ(entries, want);

    const std::string id = Identify(file);
    EXPECT_EQ(IdentifyValue(id, "Geometry"), w + "x" + hgt + "+0+0") << id;
    EXPECT_EQ(IdentifyValue(id, "Depth"), bits + "-bit");
    EXPECT_EQ(IdentifyValue(id, "Endianness"), c.bigEndian ? "MSB" : "LSB");
    const auto probe = Probe(file);
    EXPECT_EQ(StreamValue(probe, 0, "codec_name"), "tiff") << probe;
    EXPECT_EQ(StreamValue(probe, 0, "pix_fmt"), wide ? "rgb48le" : alpha ? "rgba" : "rgb24");
    // The pixels, in the picture's row order.
    EXPECT_TRUE(MagickPixels(file, alpha ? "rgba" : "rgb", wide ? 16 : 8, "-auto-orient") ==
                picture);
  }
}

TEST_F(TifToolTest, WeReadSingleStripFilesImageMagickWritesAndRefuseTheOthers) {
  const int w = 12, h = 7;
  const auto rgb = Pattern(w, h, 3, 4);
  WriteBytes(dir_ / "src.rgb", rgb);
  const std::string src = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                          " -depth 8 rgb:" + Quote(Path("src.rgb")) + " -compress none ";
  // ImageMagick would otherwise choose the strip height itself; the full height gives the single
  // strip the reader needs.
  const std::string strip = " -define tiff:rows-per-strip=" + std::to_string(h) + " ";
  struct Case {
    const char* label;
    std::string options;
    PnErr result;
    uint32_t code;
    int bpp;
  };
  // The options follow the -compress none in src and override it where they name a compression of
  // their own. 16-bit RGBA is read although it is not among the formats written.
  const Case cases[] = {
      // clang-format off
      {"little-endian", strip + "-define tiff:endian=lsb", 0, kPixFmt_rgb_, 3},
      {"big-endian", strip + "-define tiff:endian=msb", 0, kPixFmt_rgb_, 3},
      {"alpha big-endian", strip + "-alpha on -define tiff:endian=msb", 0, kPixFmt_rgba, 4},
      {"16-bit little-endian", strip + "-depth 16 -define tiff:endian=lsb", 0, kPixFmt_RGB_, 6},
      {"16-bit alpha little-endian", strip + "-depth 16 -alpha on -define tiff:endian=lsb", 0, kPixFmt_RGBA,
       8},
      {"16-bit big-endian", strip + "-depth 16 -define tiff:endian=msb", 0, kPixFmt_RGb_, 6},
      {"LZW", strip + "-compress lzw", kPnErrFailure, 0, 0},
      {"zip", strip + "-compress zip", kPnErrFailure, 0, 0},
      {"one row per strip", " -define tiff:rows-per-strip=1", kPnErrFailure, 0, 0},
      {"planes", strip + "-interlace plane", kPnErrFailure, 0, 0},
      {"tiled", strip + "-define tiff:tile-geometry=16x16", kPnErrFailure, 0, 0},
      // clang-format on
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    const std::string file = Path("im" + std::to_string(i) + ".tif");
    const ToolRun out = RunTool(src + c.options + " " + Quote(file));
    // A failed tool ends the test here, so that a missing file is not taken for a refusal.
    ASSERT_EQ(out.status, 0) << out.out;
    PnMediaTIF t;
    auto rf = EmptyRead();
    ASSERT_EQ(t.OpenMediaFile(file.c_str(), 0, nullptr, &rf, 1, 13, 0, 0), c.result);
    if (c.result) continue;
    EXPECT_EQ(V(rf.image.pixelFormat), c.code);
    // Compared as 8-bit RGB: 16-bit samples of an 8-bit picture hold each
    // value twice.
    EXPECT_TRUE(ReadFrame(t, rf, kPixFmt_rgb_, 3, 0) == rgb);
  }
}

}  // namespace
