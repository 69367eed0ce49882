/*
 * Checks a store of pictures through the suites a plug-in would use and through the store's own
 * calls. A picture is created with a size, a pixel code and options, reached by a top-row pointer
 * and signed row bytes, and then disposed. The store keeps a ledger of all this, which the tests
 * read back as counts and as a list of problems. Further tests cover buffer reuse, row order,
 * planar layouts and copying between pictures whose rows run in opposite directions.
 */
#include "host/picture_store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/call_log.h"
#include "host/four_cc.h"
#include "host/suite_broker.h"

namespace {

using host::PictureOptions;
using host::PixelCode;
using host::RowOrder;

uint32_t Code(const char* text) {
  uint32_t code = 0;
  host::ParsePixelCode(text, &code);
  return code;
}

// Pictures as a plug-in sees them, through the suites the broker hands out.
class PictureStoreTest : public ::testing::Test {
 protected:
  // One pointer serves three acquisitions, so each result is cast and stored before the next call
  // overwrites it.
  PictureStoreTest() : store_(&log_) {
    store_.RegisterSuites(broker_);
    const void* s = nullptr;
    broker_.BasicSuite()->AcquireSuite(kPrPPixSuiteName, kPrPPixSuiteVersion, &s);
    ppix_ = static_cast<const PrPPixSuite*>(s);
    broker_.BasicSuite()->AcquireSuite(kPrPPix2SuiteName, kPrPPix2SuiteVersion, &s);
    ppix2_ = static_cast<const PrPPix2Suite*>(s);
    broker_.BasicSuite()->AcquireSuite(kPrImageProcessingSuiteName, kPrImageProcessingSuiteVersion,
                                       &s);
    imageProcessing_ = static_cast<const PrImageProcessingSuite*>(s);
  }

  // Built before store_ and destroyed after it, as the store holds a pointer to this log.
  host::CallLog log_;
  host::SuiteBroker broker_;
  host::PictureStore store_;
  const PrPPixSuite* ppix_ = nullptr;
  const PrPPix2Suite* ppix2_ = nullptr;
  const PrImageProcessingSuite* imageProcessing_ = nullptr;
};

TEST_F(PictureStoreTest, PicturesOfAnyFormatAndRowOrderAreReachableRowByRow) {
  struct Case {
    const char* format;
    PictureOptions options;
    int32_t width, height;
    int32_t rowBytes;  // as the suite reports it
  };
  PictureOptions explicitRows;
  // Needed for a code whose pixel size the host does not know; without it Create refuses the same
  // code, as the next test shows.
  explicitRows.rowBytes = 100;
  PictureOptions topDown;
  topDown.order = RowOrder::kTopDown;
  PictureOptions padded;
  // Added to the packed row: 6 pixels of uyvy at 2 bytes are 12, and 12 more give the 24 expected
  // below.
  padded.extraRowBytes = 12;
  padded.aspectNumerator = 10;
  padded.aspectDenominator = 11;
  // A negative figure means that the top row lies last in memory. The bgra rows are 7 pixels of 4
  // bytes, 28 either way, and only the sign follows the order. For v210, 49 pixels are one more
  // than a block holds, so a row takes two blocks, 256 bytes.
  const Case cases[] = {
      {"bgra", {}, 7, 5, -28},  // the host keeps RGB bottom row first
      {"bgra", topDown, 7, 5, 28},       {"uyvy", padded, 6, 3, 24},  // Y'CbCr top row first
      {"v210", {}, 49, 2, 256},           // whole 128-byte blocks of 48 pixels
      {"zzzz", explicitRows, 9, 4, 100},  // a format the host cannot draw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    PPixHand h = store_.Create(c.width, c.height, Code(c.format), c.options);
    ASSERT_NE(h, nullptr);
    Rect bounds{};
    int32_t rowBytes = 0;
    char* top = nullptr;
    PrPixelFormat format = 0;
    uint32_t num = 0, den = 0;
    ASSERT_EQ(ppix_->GetBounds(h, &bounds), 0);
    ASSERT_EQ(ppix_->GetRowBytes(h, &rowBytes), 0);
    ASSERT_EQ(ppix_->GetPixels(h, kPrPPixBufferAccessReadOnly, &top), 0);
    ASSERT_EQ(ppix_->GetPixelFormat(h, &format), 0);
    ASSERT_EQ(ppix_->GetPixelAspectRatio(h, &num, &den), 0);
    EXPECT_EQ(bounds.right - bounds.left, c.width);
    EXPECT_EQ(bounds.bottom - bounds.top, c.height);
    EXPECT_EQ(rowBytes, c.rowBytes);
    EXPECT_EQ(num, c.options.aspectNumerator);
    EXPECT_EQ(den, c.options.aspectDenominator);
    EXPECT_EQ(host::PixelCodeText(format), c.format);
    // Every row is writable at top + y * rowBytes (the sanitizer build
    // catches a row outside the allocation); the lowest row in memory is
    // the bottom row exactly when the row bytes are negative.
    for (int32_t y = 0; y < c.height; ++y)
      std::memset(top + int64_t(y) * rowBytes, y, size_t(std::abs(rowBytes)));
    // The store and the suite must agree on where the top row is, for negative row bytes as well.
    EXPECT_EQ(store_.TopRow(h), reinterpret_cast<uint8_t*>(top));
    EXPECT_EQ(ppix_->Dispose(h), 0);
  }
  // Each picture was disposed inside the loop, so the ledger has nothing to report.
  EXPECT_TRUE(store_.Problems().empty());
}

TEST_F(PictureStoreTest, RefusesWhatItCannotMake) {
  EXPECT_EQ(store_.Create(8, 8, PixelCode("zzzz")), nullptr);  // no row bytes known
  EXPECT_EQ(store_.Create(0, 8, PixelCode("bgra")), nullptr);
  EXPECT_EQ(store_.Create(8, -1, PixelCode("bgra")), nullptr);
  // A refused picture does not count as created.
  EXPECT_EQ(store_.Created(), 0);
}

TEST_F(PictureStoreTest, LedgerCatchesLeaksDoubleDisposalAndForeignHandles) {
  PPixHand a = store_.Create(4, 4, PixelCode("bgra"));
  PPixHand b = store_.Create(4, 4, PixelCode("uyvy"));
  PPixHand c = store_.Create(4, 4, PixelCode("v210"));
  EXPECT_EQ(store_.Live(), 3);
  EXPECT_EQ(ppix_->Dispose(a), 0);
  EXPECT_NE(ppix_->Dispose(a), 0);  // twice
  PPixRec* fake = nullptr;
  // The address of a local pointer has the type of a handle but was not given out by this store,
  // so it counts as foreign and not as a second disposal.
  EXPECT_NE(ppix_->Dispose(&fake), 0);  // never made here
  // Disposing through the store itself settles the same ledger as the suite call.
  EXPECT_EQ(store_.Dispose(b), 0);
  // A disposed picture answers no more questions.
  int32_t rowBytes = 0;
  EXPECT_NE(ppix_->GetRowBytes(a, &rowBytes), 0);

  EXPECT_EQ(store_.Created(), 3);
  EXPECT_EQ(store_.Live(), 1);
  EXPECT_EQ(store_.DoubleDisposals(), 1);
  EXPECT_EQ(store_.ForeignDisposals(), 1);
  const auto problems = store_.Problems();
  // One entry each for a disposed twice, the foreign handle, and c, which is still live at this
  // point. The last also names the pixel format, which helps to find the leak.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("disposed twice"), std::string::npos);
  EXPECT_NE(problems[1].find("never made"), std::string::npos);
  EXPECT_NE(problems[2].find("never disposed"), std::string::npos);
  EXPECT_NE(problems[2].find("'v210'"), std::string::npos);
  store_.Dispose(c);
  // Only the suite's Dispose is logged: twice for a and once for the foreign handle. The store's
  // own calls for b and c do not count.
  EXPECT_EQ(log_.Count("Dispose"), 3);
}

// A host that renders every frame anew makes no new memory for each: a
// disposed picture's buffer serves the next picture of its size.
TEST_F(PictureStoreTest, DisposedBuffersServeTheNextPicturesOfTheirSize) {
  // 64 by 8 pixels of 4 bytes take 2048 bytes. The 32-pixel picture below needs 1024 and so must
  // not be given this buffer.
  PPixHand a = store_.Create(64, 8, PixelCode("bgra"));
  uint8_t* const first = store_.Plane(a, 0, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(store_.Dispose(a), 0);
  PPixHand other = store_.Create(32, 8, PixelCode("bgra"));  // another size: a buffer of its own
  EXPECT_NE(store_.Plane(other, 0, nullptr), first);
  PPixHand b = store_.Create(64, 8, PixelCode("bgra"));
  EXPECT_EQ(store_.Plane(b, 0, nullptr), first);
  // The memory is shared but the handle is new; otherwise the stale handle a would come back to
  // life and a late use of it would go unnoticed.
  EXPECT_NE(b, a);
  // The disposed handle stays disposed; the ledger counts every picture.
  int32_t rowBytes = 0;
  EXPECT_NE(ppix_->GetRowBytes(a, &rowBytes), 0);
  EXPECT_EQ(store_.Created(), 3);
  // Three made and one disposed leave other and b.
  EXPECT_EQ(store_.Live(), 2);
  store_.Dispose(b);
  store_.Dispose(other);
  EXPECT_TRUE(store_.Problems().empty());
}

TEST_F(PictureStoreTest, RowOrderAnswerFollowsThePicturesTheHostMakes) {
  struct Case {
    const char* format;
    int32_t topDown;
  };
  // The code is case-sensitive text, so bgra and Bgra are separate formats, both kept bottom row
  // first. The unknown zzzz is reported as top row first.
  for (const Case& c :
       {Case{"bgra", 0}, Case{"Bgra", 0}, Case{"uyvy", 1}, Case{"v210", 1}, Case{"zzzz", 1}}) {
    // Neither of the valid answers, so a call that wrote nothing would fail the comparison.
    int32_t answer = -1;
    ASSERT_EQ(imageProcessing_->IsPixelFormatTopDown(Code(c.format), &answer), 0);
    EXPECT_EQ(answer, c.topDown) << c.format;
  }
  // Told to keep BGRA top row first, it says so and makes them so.
  store_.SetTopDown(PixelCode("bgra"), true);
  int32_t answer = 0;
  imageProcessing_->IsPixelFormatTopDown(PixelCode("bgra"), &answer);
  EXPECT_EQ(answer, 1);
  PPixHand h = store_.Create(4, 4, PixelCode("bgra"));
  int32_t rowBytes = 0;
  ppix_->GetRowBytes(h, &rowBytes);
  // 4 pixels of 4 bytes, now positive: the setting changes the pictures made, not just the answer.
  EXPECT_EQ(rowBytes, 16);
  store_.Dispose(h);
}

TEST_F(PictureStoreTest, PlanarPicturesGiveThreePlanes) {
  PPixHand h = store_.Create(8, 6, PixelCode("yv12"));
  char* planes[3] = {};
  // Holds the bytes per row of each plane, not the number of rows.
  uint32_t rows[3] = {};
  ASSERT_EQ(ppix2_->GetYUV420PlanarBuffers(h, 0, &planes[0], &rows[0], &planes[1], &rows[1],
                                           &planes[2], &rows[2]),
            0);
  EXPECT_EQ(rows[0], 8u);
  EXPECT_EQ(rows[1], 4u);
  EXPECT_EQ(rows[2], 4u);
  // The planes lie one after another without gaps. The first has 8 by 6 bytes, so the second
  // starts at 48; the other two are halved both ways to 4 by 3, so the third starts at 60.
  EXPECT_EQ(planes[1], planes[0] + 8 * 6);
  EXPECT_EQ(planes[2], planes[1] + 4 * 3);
  size_t size = 0;
  ASSERT_EQ(ppix2_->GetSize(h, &size), 0);
  // 48 bytes and twice 12 make 72.
  EXPECT_EQ(size, size_t(8 * 6 + 2 * 4 * 3));
  // A packed picture has no planes.
  PPixHand packed = store_.Create(8, 6, PixelCode("uyvy"));
  EXPECT_NE(ppix2_->GetYUV420PlanarBuffers(packed, 0, &planes[0], &rows[0], &planes[1], &rows[1],
                                           &planes[2], &rows[2]),
            0);
  store_.Dispose(h);
  store_.Dispose(packed);
}

}  // namespace

namespace {

// Rows are matched by their place in the picture and not by their place in memory, so a plain copy
// of the whole buffer would turn the picture upside down and fail here.
TEST(PictureCopy, CopiesAcrossRowOrdersAndPlanes) {
  host::SuiteBroker broker;
  host::PictureStore store;
  for (const char* format : {"bgra", "yv12"}) {
    SCOPED_TRACE(format);
    uint32_t code = 0;
    host::ParsePixelCode(format, &code);
    host::PictureOptions up, down;
    up.order = RowOrder::kBottomUp;
    down.order = RowOrder::kTopDown;
    PPixHand a = store.Create(6, 4, code, up);
    PPixHand b = store.Create(6, 4, code, down);
    // Tries three planes for either format; a packed picture gives null for those it lacks, and
    // they are skipped.
    for (int plane = 0; plane < 3; ++plane) {
      int32_t step = 0;
      uint8_t* p = store.Plane(a, plane, &step);
      if (!p) continue;
      // The picture is 4 rows high, and the second and third planes have half as many.
      const int32_t rows = plane == 0 ? 4 : 2;
      for (int32_t y = 0; y < rows; ++y)
        std::memset(p + int64_t(y) * step, 10 * plane + y + 1, size_t(std::abs(step)));
    }
    ASSERT_EQ(store.ImageProcessingSuite()->CopyPicture(a, b), 0);
    for (int plane = 0; plane < 3; ++plane) {
      int32_t step = 0;
      uint8_t* p = store.Plane(b, plane, &step);
      if (!p) continue;
      const int32_t rows = plane == 0 ? 4 : 2;
      // Each row was filled with a value of its own: 1 to 4 in the first plane, 11 and 12 in the
      // second, 21 and 22 in the third. A swapped row or plane therefore shows up, and so does one
      // left at zero.
      for (int32_t y = 0; y < rows; ++y)
        EXPECT_EQ(p[int64_t(y) * step], 10 * plane + y + 1) << plane << " " << y;
    }
    // Pictures of different sizes do not copy.
    PPixHand c = store.Create(4, 4, code, down);
    EXPECT_NE(store.ImageProcessingSuite()->CopyPicture(a, c), 0);
    for (PPixHand h : {a, b, c}) store.Dispose(h);
  }
}

}  // namespace
