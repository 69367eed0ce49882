// The frame object: its factory, opening in each kind, the buffer it owns,
// the queries, and the layout and card-format answers the player and the
// exporter choose conversions by.
#include "frame/util_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/qmx2_enums.h"
#include "dv/dv_codec.h"
#include "foundation/util_rect.h"
#include "frame/pixel_format_codes.h"
#include "frame_test_support.h"
#include "host/four_cc.h"

namespace {

using frame_test::Bytes;
using frame_test::CardFrame;
using frame_test::FakeCardStream;
using frame_test::FramePtr;
using frame_test::FrameTest;
using frame_test::HostPictures;
using frame_test::Make;
using frame_test::PelionFrame;

// The address is tested as an integer, so a null pointer would normally pass as well. A test that
// could meet null needs its own null check.
bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 128 == 0; }

TEST(UtilFrameFactory, MakesEachKindWithItsTypeAndSuites) {
  CSweetPea suites;
  // The numbers 1 to 7 are cast straight to the enum, so a kind numbered 8 needs this bound raised
  // and the refusal of 8 below moved up with it.
  for (uint32_t type = 1; type <= 7; ++type) {
    FramePtr f = Make(UtilFrameType(type), &suites);
    ASSERT_NE(f, nullptr) << type;
    // A frame that has not been opened already answers its queries: the format is the bad-format
    // marker, the size is zero and there is no buffer.
    EXPECT_EQ(f->QueryFormat(), kPixFmt_badf);
    EXPECT_EQ(f->QueryWidth(), 0);
    EXPECT_EQ(f->QueryBuffer(), nullptr);
    EXPECT_FALSE(f->QueryBottomToTop());
  }
  EXPECT_EQ(CUtilFrame::Factory(kUtilFrameTypeNone, &suites), nullptr);
  EXPECT_EQ(CUtilFrame::Factory(UtilFrameType(8), &suites), nullptr);
  // The kinds are told apart by what their Open forms accept.
  FramePtr gui = Make(kUtilFrameTypeGui);
  EXPECT_TRUE(gui->Open(8, 4));
  FramePtr plain = Make(kUtilFrameTypePlain);
  // A plain frame refuses both forms because of its kind, not because of the numbers: 8 pixels of
  // 4 bytes fit the pitch of 32 exactly.
  EXPECT_FALSE(plain->Open(8, 4));
  EXPECT_FALSE(plain->Open(8, 4, 32, kPixFmt_bgra, 0));
}

TEST(UtilFrameOpen, OwnedBuffersAreAlignedAndSizedByPitchOrMinimum) {
  FramePtr f = Make(kUtilFrameTypePlain);
  // The last argument is a minimum size in bytes. With 0 the size comes from pitch times height,
  // here 7680 * 1080 = 8294400 bytes.
  ASSERT_TRUE(f->OpenRaw(1920, 1080, 7680, 0));
  EXPECT_TRUE(Aligned(f->QueryBuffer()));
  // QueryBuffer2 is the start of the allocated block and QueryBuffer the first aligned address in
  // it, so the two differ by 0 to 127 bytes.
  EXPECT_GE(f->QueryBuffer(), reinterpret_cast<uint8_t*>(f->QueryBuffer2()));
  EXPECT_LT(f->QueryBuffer(), reinterpret_cast<uint8_t*>(f->QueryBuffer2()) + 128);
  EXPECT_EQ(f->QueryBufferSize(), 1080 * 7680);
  // The whole picture is writable (the sanitizer build checks the bounds).
  std::memset(f->QueryBuffer(), 1, size_t(f->QueryBufferSize()));
  EXPECT_EQ(f->QueryScan(0), f->QueryBuffer());
  // Rows run from 0 to height - 1. The last one starts at 1079 * 7680 = 8286720 bytes, and an
  // index on either side of the range gives null rather than an address outside the picture.
  EXPECT_EQ(f->QueryScan(1079), f->QueryBuffer() + 1079 * 7680);
  EXPECT_EQ(f->QueryScan(-1), nullptr);
  EXPECT_EQ(f->QueryScan(1080), nullptr);
  unsigned int format = 0;
  f->SetFormat(kPixFmt_v219);
  // The optional second argument receives the frame's current format, which SetFormat changes
  // without touching the buffer or the pitch.
  EXPECT_EQ(f->QueryScan(2, &format), f->QueryBuffer() + 2 * 7680);
  EXPECT_EQ(format, kPixFmt_v219);

  // A minimum larger than the picture: 1000 bytes usable from the bitmap.
  FramePtr small = Make(kUtilFrameTypePlain);
  // The picture needs 10 * 40 = 400 bytes and the minimum asks for 1000. The larger number governs
  // the allocation, while QueryBufferSize goes on reporting the 400 bytes of picture.
  ASSERT_TRUE(small->OpenRaw(10, 10, 40, 1000));
  std::memset(small->QueryBuffer(), 2, 1000);
  EXPECT_EQ(small->QueryBufferSize(), 400);

  char* block = nullptr;
  void* aligned = nullptr;
  // Even a request for 5 bytes must yield an aligned address inside the block. The caller owns the
  // block and must free it through the block pointer, since the aligned address may lie past its
  // start.
  char* made = f->AllocateAligned(&block, &aligned, 5);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, block);
  EXPECT_TRUE(Aligned(aligned));
  delete[] block;
}

TEST(UtilFrameOpen, RefusesPitchesTooSmallForARowAndBadSizes) {
  // The expected limits follow from the row layouts. v210 packs 6 pixels in 16 bytes, so 1920
  // pixels take 320 * 16 = 5120 bytes; BGRA takes 720 * 4 = 2880; 16-bit RGB takes 100 * 6 = 600.
  // The unknown layout has no row size to compare with, so a pitch of 1 passes. The last case asks
  // for 65536 * 262144 = 2^34 bytes, which an int cannot hold.
  struct Case {
    const char* what;
    uint32_t format;
    int width, height, pitch;
    bool opens;
  } cases[] = {
      {"card with no video format", QMX2_FBF_8BIT_YCBCR, 1920, 1080, 0, false},
      {"v210 row cut short", QMX2_FBF_10BIT_YCBCR, 1920, 1080, 5119, false},
      {"v210 row whole", QMX2_FBF_10BIT_YCBCR, 1920, 1080, 5120, true},
      {"BGRA a byte short", QMX2_FBF_ARGB, 720, 486, 2879, false},
      {"16-bit RGB", kPixFmt_RGB_, 100, 2, 600, true},
      {"16-bit RGB at 4 bytes", kPixFmt_RGB_, 100, 2, 400, false},
      {"unknown layout, no pitch", kPixFmt_badf, 16, 16, 0, false},
      {"unknown layout", kPixFmt_badf, 16, 16, 1, true},
      {"empty picture", QMX2_FBF_ARGB, 0, 0, 0, true},
      {"negative width", QMX2_FBF_ARGB, -4, 2, 64, false},
      {"negative height", QMX2_FBF_ARGB, 4, -2, 64, false},
      {"negative pitch", kPixFmt_badf, 4, 2, -64, false},
      {"more than an int of bytes", QMX2_FBF_ARGB, 65536, 65536, 262144, false},
  };
  for (const Case& c : cases) {
    FramePtr f = Make(kUtilFrameTypePlain);
    // The format is set before OpenRaw because the row check depends on it; OpenRaw itself is not
    // given one.
    f->SetFormat(c.format);
    EXPECT_EQ(f->OpenRaw(c.width, c.height, c.pitch, 0), c.opens) << c.what;
    // An empty picture that opens still has a non-null buffer, so a null buffer means not opened
    // rather than nothing to show.
    EXPECT_EQ(f->QueryBuffer() != nullptr, c.opens) << c.what;
    if (!c.opens) {
      // A refused open must leave the size at zero, so that no later query describes a picture
      // without memory.
      EXPECT_EQ(f->QueryWidth(), 0) << c.what;
    }
  }
}

TEST(UtilFrameOpen, ReopeningGivesBackTheEarlierBuffer) {
  // Run under the sanitizer build: the first buffer must not leak.
  FramePtr f = Make(kUtilFrameTypePlain);
  ASSERT_TRUE(f->OpenRaw(64, 64, 256, 0));
  // The second open comes without a Close in between, so OpenRaw itself has to release the first
  // block before replacing it.
  ASSERT_TRUE(f->OpenRaw(32, 32, 128, 0));
  EXPECT_EQ(f->QueryWidth(), 32);
  f->Close();
  EXPECT_EQ(f->QueryBuffer(), nullptr);
  // Both pointers are cleared: the pixel address points into the block and must not outlive it.
  EXPECT_EQ(f->QueryBuffer2(), nullptr);
}

TEST(UtilFrameOpen, LikeAnotherFrameTakesItsSizePitchAndFormat) {
  // A row needs 30 * 4 = 120 bytes and the source has a pitch of 128. Finding 128 in the new frame
  // shows that the pitch is taken over, not worked out again from the width.
  auto like = PelionFrame(kPixFmt_bgrA, 30, 20, 128);
  like->SetFieldType(2);
  FramePtr f = Make(kUtilFrameTypePlain);
  ASSERT_TRUE(f->Open(like.get()));
  EXPECT_EQ(f->QueryWidth(), 30);
  EXPECT_EQ(f->QueryHeight(), 20);
  EXPECT_EQ(f->QueryPitch(), 128);
  EXPECT_EQ(f->QueryFormat(), kPixFmt_bgrA);
  // The source has field type 2, yet the new frame reports 0: the field type is not among the
  // properties carried over.
  EXPECT_EQ(f->QueryFieldType(), 0);
  EXPECT_FALSE(f->Open(static_cast<CUtilFrame*>(nullptr)));
}

TEST(UtilFrameOpen, MediaFramesKeepTheirFormatAndMayStartAtTheBlock) {
  FramePtr f = Make(kUtilFrameTypePelion);
  ASSERT_TRUE(f->Open(1920, 1080, 5120, kPixFmt_v219, 0));
  EXPECT_EQ(f->QueryFormat(), kPixFmt_v219);
  EXPECT_TRUE(Aligned(f->QueryBuffer()));
  EXPECT_FALSE(f->Open(1920, 1080, 4000, kPixFmt_v219, 0));  // a v210 row takes 5120

  FramePtr cached = Make(kUtilFrameTypePelion);
  // The minimum leaves room for 2048 header bytes plus 720 * 486 * 2 = 699840 bytes of picture.
  // With the last argument true the pixels begin at the block's own start, with no shift for
  // alignment, so header and picture can be read as one run.
  ASSERT_TRUE(cached->Open(720, 486, 1440, kPixFmt_2vuy, 2048 + 720 * 486 * 2, true));
  EXPECT_EQ(cached->QueryBuffer(), reinterpret_cast<uint8_t*>(cached->QueryBuffer2()));
  EXPECT_TRUE(cached->QueryBottomToTop());
  // The media cache reads a stored frame with its header into the block,
  // then points the pixels past the header.
  std::memset(cached->QueryBuffer2(), 0, 2048 + 720 * 486 * 2);
  // The offset counts from the start of the block, not from the current pixel address.
  cached->SetBitmapOffset(2048);
  EXPECT_EQ(cached->QueryBuffer(), reinterpret_cast<uint8_t*>(cached->QueryBuffer2()) + 2048);
}

TEST(UtilFrameOpen, PreviewFramesAreBgraCardFrames) {
  FramePtr f = Make(kUtilFrameTypeGui);
  ASSERT_TRUE(f->Open(320, 180));
  EXPECT_EQ(f->QueryFormat(), unsigned{QMX2_FBF_ARGB});
  // The pitch is worked out from the width: 320 pixels of 4 bytes make 1280.
  EXPECT_EQ(f->QueryPitch(), 1280);
  EXPECT_FALSE(Make(kUtilFrameTypeGui)->Open(-2, 10));
  // 0x20000000 pixels of 4 bytes make 2^31 bytes, one more than the largest 32-bit int.
  EXPECT_FALSE(Make(kUtilFrameTypeGui)->Open(0x20000000, 1));  // a row past the int range
}

TEST(UtilFrameOpen, CardFramesTakeTheStreamsSizeAndPitch) {
  // The 10-bit pitches come in blocks of 48 pixels in 128 bytes. 1920 is 40 whole blocks, giving
  // 5120; 1280 needs 26.7 blocks, rounded up to 27, giving 3456. The 8-bit rows take 2 bytes a
  // pixel and the ARGB rows 4.
  struct Case {
    int width, height;
    QMX2Standard standard;
    int format;
    int pitch;
  } cases[] = {
      {1920, 1080, QMX2_STANDARD_1080, QMX2_FBF_10BIT_YCBCR, 5120},
      {1920, 1080, QMX2_STANDARD_1080, QMX2_FBF_ARGB, 7680},
      {1280, 720, QMX2_STANDARD_720, QMX2_FBF_10BIT_YCBCR, 3456},
      {720, 486, QMX2_STANDARD_525, QMX2_FBF_8BIT_YCBCR, 1440},
      {720, 576, QMX2_STANDARD_625, QMX2_FBF_8BIT_YCBCR_YUY2, 1440},
  };
  for (const Case& c : cases) {
    FakeCardStream stream(c.width, c.height, c.standard);
    FramePtr f = CardFrame(stream, c.format);
    ASSERT_NE(f, nullptr) << c.height << " " << c.format;
    EXPECT_EQ(f->QueryWidth(), c.width);
    EXPECT_EQ(f->QueryHeight(), c.height);
    EXPECT_EQ(f->QueryPitch(), c.pitch) << c.height << " " << c.format;
    EXPECT_EQ(f->QueryFormat(), unsigned(c.format));
  }
  // A card without a video format answers pitch 0: no frame, where the
  // kernels would otherwise write 1080 rows into 128 bytes.
  FakeCardStream unknown(1920, 1080, QMX2_STANDARD_UNKNOWN);
  // CardFrame passes on the failed open as a null frame, so the loop above has to check for null
  // before it queries.
  EXPECT_EQ(CardFrame(unknown, QMX2_FBF_8BIT_YCBCR), nullptr);
  // So does the base stream (no card at all), and a missing stream.
  CAvStreamLayout none;
  FramePtr f = Make(kUtilFrameTypeQor);
  EXPECT_TRUE(f->Open(static_cast<void*>(&none), QMX2_FBF_ARGB));  // 0 x 0: nothing to hold
  EXPECT_EQ(f->QueryBufferSize(), 0);
  EXPECT_FALSE(Make(kUtilFrameTypeQor)->Open(static_cast<void*>(nullptr), 2));
}

TEST(UtilFrameQueries, MasterResolutionAndSimpleAnswers) {
  auto f = PelionFrame(kPixFmt_bgrA, 960, 540, 3840);
  int w = -1, h = -1;
  // The result says whether a master resolution was set. The outputs are filled even when it is
  // false, with the frame's own size.
  EXPECT_FALSE(f->QueryMasterResolution(&w, &h));
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 540);
  f->SetMasterResolution(1920, 1080);
  // Either value can be wanted alone: a null height pointer is skipped and the width is still
  // written.
  EXPECT_TRUE(f->QueryMasterResolution(&w, nullptr));
  EXPECT_EQ(w, 1920);
  EXPECT_TRUE(f->QueryIsSameResolution(960, 540));
  EXPECT_FALSE(f->QueryIsSameResolution(960, 541));
  // The rectangle starts with other values, so the comparison proves that QueryRect writes all
  // four edges.
  CUtilRect r(5, 5, 6, 6);
  f->QueryRect(&r);
  EXPECT_TRUE(r.QueryIsSame(CUtilRect(0, 0, 960, 540)));
  EXPECT_TRUE(f->QueryTopToBottom());
}

TEST(UtilFrameQueries, CardFormatOfAFrame) {
  struct Case {
    uint32_t format;
    bool answers;
    unsigned int card;
  } cases[] = {
      {kPixFmt_bgra, true, QMX2_FBF_ARGB},
      {kPixFmt_uyvy, true, QMX2_FBF_8BIT_YCBCR},
      {kPixFmt_v219, true, QMX2_FBF_10BIT_YCBCR},
      {kPixFmt_10rl, true, QMX2_FBF_10BIT_DPX_LITTLEENDIAN},
      {0, true, 0},
      {21, true, 21},            // below 22: a card format number
      {22, false, 0},            // from 22 on: a code, and no row has it
      {kPixFmt_argb, false, 0},  // its only row converts
      {kPixFmt_rgbb, false, 0},  // its channels are swapped on the way
      {kPixFmt_dv26, false, 0},
  };
  for (const Case& c : cases) {
    FramePtr f = Make(kUtilFrameTypePlain);
    f->SetFormat(c.format);
    // The marker value shows that a refusal leaves the output untouched, so callers must look at
    // the result before using the number.
    unsigned int card = 0xDEAD;
    EXPECT_EQ(f->QueryQorFormat(&card), c.answers) << c.format;
    EXPECT_EQ(card, c.answers ? c.card : 0xDEADu) << c.format;
  }
}

TEST(UtilFrameQueries, ClosestLayoutFollowsTheTablesPreference) {
  // The index is a position in the caller's list, not a layout number. For uyvy with {2, 5, 1} the
  // answer 2 means the third entry, layout 1. For v210 with {1, 0} the second entry wins although
  // layout 1 is offered first, so the order of the list does not decide.
  struct Case {
    uint32_t format;
    std::vector<uint32_t> layouts;
    int index;
    bool plain;
  } cases[] = {
      {kPixFmt_bgra, {1, 2}, 1, true},
      {kPixFmt_bgra, {1}, 0, false},
      {kPixFmt_bgra, {4}, -1, false},
      {PnFourCC("zzzz"), {4, 1}, 1, false},
      {kPixFmt_uyvy, {2, 5, 1}, 2, true},
      {kPixFmt_v210, {1, 0}, 1, false},
      // A pair without a conversion is passed over for the fallback.
      {kPixFmt_BGra, {4, 1}, 1, false},
      {kPixFmt_rgbb, {2}, 0, false},
      {kPixFmt_bgra, {}, -1, false},
  };
  for (const Case& c : cases) {
    std::vector<UtilFrameLayout> layouts;
    for (uint32_t l : c.layouts) layouts.push_back({l, 0, false});
    FramePtr f = Make(kUtilFrameTypePlain);
    f->SetFormat(c.format);
    // The flag starts as the opposite of the expected answer, so the call must write it in every
    // case, including those that find no layout and return -1.
    bool plain = !c.plain;
    EXPECT_EQ(f->FindClosestLayout(layouts.data(), int(layouts.size()), &plain), c.index)
        << c.format;
    EXPECT_EQ(plain, c.plain) << c.format;
  }
}

TEST(UtilFrameQueries, CanCopy) {
  // The last argument demands equal sizes. With it true, a difference in height or in width alone
  // is enough to refuse; with it false, 486 rows against 480 are accepted.
  EXPECT_TRUE(CUtilFrame::QueryCanCopy(720, 486, 720, 486, true));
  EXPECT_FALSE(CUtilFrame::QueryCanCopy(720, 486, 720, 480, true));
  EXPECT_TRUE(CUtilFrame::QueryCanCopy(720, 486, 720, 480, false));
  EXPECT_FALSE(CUtilFrame::QueryCanCopy(1280, 720, 1920, 720, true));
}

// ---- Frames over host pictures -------------------------------------------------

class HostPictureFrames : public FrameTest {
 protected:
  // The order of these two members matters: they are initialised as declared, and the reference
  // below is obtained from this object.
  HostPictures host_;
  host::PictureStore& store_ = host_.Store();
};

TEST_F(HostPictureFrames, WrapsPicturesOfEitherRowOrderWithoutCopying) {
  struct Case {
    const char* format;
    host::RowOrder order;
    bool bottomToTop;
  } cases[] = {
      {"bgra", host::RowOrder::kFormatDefault, true},  // the host keeps RGB bottom first
      {"uyvy", host::RowOrder::kFormatDefault, false},
      // Negative row bytes for a layout the host would keep top first: the
      // rows in memory still run bottom first.
      {"uyvy", host::RowOrder::kBottomUp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    host::PictureOptions options;
    options.order = c.order;
    // PnFourCC takes a reference to an array of five chars, and the table holds plain pointers.
    // The cast is valid here because each string is four letters and a terminator; a shorter
    // string would be read past its end.
    const uint32_t code = PnFourCC(reinterpret_cast<const char(&)[5]>(*c.format));
    PPixHand picture = store_.Create(1920, 1080, code, options);
    ASSERT_NE(picture, nullptr);
    host::PictureInfo info;
    store_.Info(picture, &info);
    FramePtr f = Make(kUtilFrameTypePix, host_.Suites());
    // The last argument is false, so the frame borrows the picture and the test must dispose of
    // it.
    ASSERT_TRUE(f->Open(picture, 0, false));
    EXPECT_EQ(f->QueryWidth(), 1920);
    EXPECT_EQ(f->QueryHeight(), 1080);
    // The host's row bytes may be negative, but a frame's pitch is positive; the direction is kept
    // apart in QueryBottomToTop.
    EXPECT_EQ(f->QueryPitch(), std::abs(info.rowBytes));
    EXPECT_EQ(f->QueryFormat(), code);
    EXPECT_EQ(f->QueryBottomToTop(), c.bottomToTop);
    // The frame addresses the lowest row in memory, 1079 rows below the
    // host's first row when the host counts rows downwards in memory.
    const int64_t back = info.rowBytes < 0 ? int64_t{1079} * -info.rowBytes : 0;
    EXPECT_EQ(f->QueryBuffer(), store_.TopRow(picture) - back);
    // No block is allocated for a wrapped picture, so the pixel pointer is the host's memory and
    // is good only while the picture lives.
    EXPECT_EQ(f->QueryBuffer2(), nullptr);
    f->Close();
    EXPECT_EQ(store_.Live(), 1);  // not the frame's to give back
    store_.Dispose(picture);
  }
  EXPECT_TRUE(store_.Problems().empty());
}

TEST_F(HostPictureFrames, AnOwningFrameGivesThePictureBackOnce) {
  PPixHand picture = store_.Create(64, 32, kPixFmt_bgra);
  {
    FramePtr f = Make(kUtilFrameTypePix, host_.Suites());
    // With true the frame takes over the picture, and the test must not dispose of it afterwards.
    ASSERT_TRUE(f->Open(picture, 0, true));
    EXPECT_EQ(store_.Live(), 1);
    f->Close();
    EXPECT_EQ(store_.Live(), 0);
  }  // deleting after Close disposes of nothing more
  EXPECT_EQ(store_.DoubleDisposals(), 0);
  {
    PPixHand second = store_.Create(64, 32, kPixFmt_bgra);
    FramePtr f = Make(kUtilFrameTypePix, host_.Suites());
    ASSERT_TRUE(f->Open(second, 0, true));
    f.reset();  // the destructor closes too
    EXPECT_EQ(store_.Live(), 0);
  }
  EXPECT_TRUE(store_.Problems().empty());
  FramePtr f = Make(kUtilFrameTypePix, host_.Suites());
  EXPECT_FALSE(f->Open(nullptr, 0, true));
  FramePtr noSuites = Make(kUtilFrameTypePix);
  PPixHand third = store_.Create(8, 8, kPixFmt_bgra);
  // Without the host's suites the frame cannot reach the picture. Ownership was not passed either,
  // so the test gives it back itself.
  EXPECT_FALSE(noSuites->Open(third, 0, false));
  store_.Dispose(third);
}

TEST_F(HostPictureFrames, PlanarPicturesAreConvertedAndHandedBack) {
  constexpr int w = 8, h = 4;
  PPixHand picture = store_.Create(w, h, kPixFmt_yv12);
  ASSERT_NE(picture, nullptr);
  int32_t rows[3];
  // Each plane has its own row length, written through the second argument; the chroma rows cannot
  // be assumed to be half the luma row.
  uint8_t* planes[3] = {store_.Plane(picture, 0, &rows[0]), store_.Plane(picture, 1, &rows[1]),
                        store_.Plane(picture, 2, &rows[2])};
  // Each sample encodes its plane and position. Luma runs from 16 to 53, the first chroma plane
  // from 100 to 113 and the second from 200 to 213, so a swapped plane or a wrong row shows up in
  // the value.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) planes[0][y * rows[0] + x] = uint8_t(16 + 10 * y + x);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      planes[1][y * rows[1] + x] = uint8_t(100 + 10 * y + x);  // the host's first chroma plane
      planes[2][y * rows[2] + x] = uint8_t(200 + 10 * y + x);
    }
  FramePtr f = Make(kUtilFrameTypePixMpeg, host_.Suites());
  ASSERT_TRUE(f->Open(picture, 0, false));
  // This kind gives the picture back although the last argument was false, unlike the wrapping
  // kind. The plane pointers taken above must not be used from here on.
  EXPECT_EQ(store_.Live(), 0);  // converted and given back at once
  EXPECT_EQ(f->QueryFormat(), kPixFmt_uyvy);
  EXPECT_EQ(f->QueryPitch(), 2 * w);
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < w / 2; ++k) {
      const uint8_t* q = f->QueryScan(y) + 4 * k;
      // Four bytes hold two pixels: first chroma, luma, second chroma, luma. Each chroma row
      // serves two picture rows unchanged, hence y / 2. For y = 3 and k = 2 the bytes are 112, 50,
      // 212 and 51.
      const Bytes expected = {uint8_t(100 + 10 * (y / 2) + k), uint8_t(16 + 10 * y + 2 * k),
                              uint8_t(200 + 10 * (y / 2) + k), uint8_t(17 + 10 * y + 2 * k)};
      ASSERT_EQ(Bytes(q, q + 4), expected) << y << " " << k;
    }
  // A packed picture has no planes: refused, and still handed back.
  PPixHand packed = store_.Create(w, h, kPixFmt_uyvy);
  FramePtr g = Make(kUtilFrameTypePixMpeg, host_.Suites());
  EXPECT_FALSE(g->Open(packed, 0, false));
  EXPECT_EQ(store_.Live(), 0);
  EXPECT_TRUE(store_.Problems().empty());
}

// ---- Decoded DV ---------------------------------------------------------------------

TEST_F(FrameTest, DvFramesDecodeIntoUyvyOfTheFramesOwnSize) {
  // A DV25 frame of a flat colour from our own encoder.
  constexpr int w = 720, h = 480;
  Bytes picture(size_t(w) * 2 * h);
  // Each step of four bytes covers two pixels that share the chroma values 90 and 160 and both
  // have luma 120.
  for (size_t i = 0; i < picture.size(); i += 4) {
    picture[i] = 90, picture[i + 1] = 120, picture[i + 2] = 160, picture[i + 3] = 120;
  }
  DVEncoderHandle encoder = DVNewEnc();
  ASSERT_NE(encoder, nullptr);
  Bytes coded(200000);
  const int32_t bytes = DVCompressBuffer(encoder, picture.data(), 2 * w, coded.data(),
                                         int32_t(coded.size()), w, h, 0, kDVFourCC_UYVY);
  DVDoneEnc(encoder);
  // A 525-line DV25 frame has a fixed size whatever the picture: 10 sequences of 150 blocks of 80
  // bytes.
  ASSERT_EQ(bytes, 120000);

  FramePtr f = Make(kUtilFrameTypeDv);
  // No width or height is passed, so the frame has to learn its size from the coded data.
  ASSERT_TRUE(f->Open(coded.data(), bytes, false));
  EXPECT_EQ(f->QueryWidth(), w);
  EXPECT_EQ(f->QueryHeight(), h);
  EXPECT_EQ(f->QueryPitch(), 2 * w);
  EXPECT_EQ(f->QueryFormat(), kPixFmt_uyvy);
  // In row 240, w bytes along is pixel 360, the middle of the row. 720 is a multiple of 4, so the
  // address falls on the first byte of a pixel pair and mid[0] is chroma. DV is lossy, hence the
  // tolerance of 4.
  const uint8_t* mid = f->QueryScan(h / 2) + w;
  EXPECT_NEAR(mid[0], 90, 4);
  EXPECT_NEAR(mid[1], 120, 4);
  EXPECT_NEAR(mid[2], 160, 4);
  f->Close();  // ends the decoder; the picture stays
  EXPECT_NE(f->QueryBuffer(), nullptr);

  // Not a DV frame, and a frame cut short: nothing decoded.
  Bytes junk(120000, 0x42);
  // The junk has exactly the length of a real frame, so it has to be refused for its content.
  EXPECT_FALSE(Make(kUtilFrameTypeDv)->Open(junk.data(), int(junk.size()), false));
  FramePtr cut = Make(kUtilFrameTypeDv);
  // The header is genuine here and half of the data is gone, so the length has to be checked
  // against the frame the header describes.
  EXPECT_FALSE(cut->Open(coded.data(), 60000, false));
  EXPECT_EQ(cut->QueryBuffer(), nullptr);
  EXPECT_FALSE(Make(kUtilFrameTypeDv)->Open(nullptr, 120000, false));
}

}  // namespace
