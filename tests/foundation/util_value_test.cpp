/*
 * Checks the small value types for rectangles, scales, points, colours and times by setting them
 * and reading them back through their queries. Edges gives rectangles one comparable and printable
 * form, and Text does the same for formatted times. Many tests also pass a null source and expect
 * the old value to stay. The last test runs two times against each other from two threads.
 */
#include "foundation/util_color.h"
#include "foundation/util_rect.h"
#include "foundation/util_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>

namespace {

// All four edges compared at once; the stream operator lets gtest print them when they differ.
struct Edges {
  int left, top, right, bottom;
};

Edges EdgesOf(const CUtilRect& r) {
  return {r.QueryLeft(), r.QueryTop(), r.QueryRight(), r.QueryBottom()};
}

bool operator==(const Edges& a, const Edges& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::ostream& operator<<(std::ostream& os, const Edges& e) {
  return os << "(" << e.left << "," << e.top << "," << e.right << "," << e.bottom << ")";
}

std::wstring Text(const CUtilString& s) {
  wchar_t buf[CUtilString::kCapacity];
  s.QueryString(buf);
  return buf;
}

}  // namespace

TEST(CUtilRect, KeptNormalised) {
  EXPECT_EQ(EdgesOf(CUtilRect(10, 20, 0, 5)), (Edges{0, 5, 10, 20}));
  // The platform rectangle lists top before left, so the values must be mapped by name: left 30
  // and right 0 are swapped into 0 and 30.
  Rect qd{/*top*/ 40, /*left*/ 30, /*bottom*/ 10, /*right*/ 0};
  EXPECT_EQ(EdgesOf(CUtilRect(qd)), (Edges{0, 10, 30, 40}));
  EXPECT_EQ(EdgesOf(CUtilRect(static_cast<const Rect*>(nullptr))), (Edges{0, 0, 0, 0}));
  CUtilRect r;
  // Takes left, top, width and height. A width of -20 from 10 reaches back to -10, and the edges
  // are then put in order.
  r.SetRel(10, 10, -20, 5);
  EXPECT_EQ(EdgesOf(r), (Edges{-10, 10, 10, 15}));
  r.SetAbs(static_cast<const Rect*>(nullptr));
  EXPECT_EQ(EdgesOf(r), (Edges{-10, 10, 10, 15})) << "a null platform rectangle changes nothing";
  r.SetRel(2147483600, 0, 1000, 10);
  EXPECT_EQ(r.QueryRight(), 2147483647) << "clamped, not overflowed";
}

// The rectangle keeps its size and moves onto the centre of the other. In the first row the
// vertical move is (20 - 51) / 2, truncated towards zero to -15. With parity set an odd vertical
// move goes up by one to an even one, -15 to -14 and 15 to 16, while the horizontal -25 stays odd.
// The answer is true in the last row, where nothing moves.
TEST(CUtilRect, Centring) {
  struct Case {
    Edges self, other;
    bool parity;
    Edges result;
    bool same;
  };
  const Case cases[] = {
      {{0, 0, 100, 51}, {0, 0, 50, 20}, false, {-25, -15, 75, 36}, false},
      {{0, 0, 100, 51}, {0, 0, 50, 20}, true, {-25, -14, 75, 37}, false},
      {{0, 0, 50, 20}, {0, 0, 100, 51}, false, {25, 15, 75, 35}, false},
      {{0, 0, 50, 20}, {0, 0, 100, 51}, true, {25, 16, 75, 36}, false},
      {{0, 0, 100, 52}, {0, 0, 50, 20}, true, {-25, -16, 75, 36}, false},  // even move stays
      {{5, 5, 9, 9}, {5, 5, 9, 9}, true, {5, 5, 9, 9}, true},
  };
  for (const auto& c : cases) {
    CUtilRect r(c.self.left, c.self.top, c.self.right, c.self.bottom);
    CUtilRect other(c.other.left, c.other.top, c.other.right, c.other.bottom);
    EXPECT_EQ(r.Center(other, c.parity), c.same);
    EXPECT_EQ(EdgesOf(r), c.result) << c.self << " on " << c.other << " parity " << c.parity;
  }
}

TEST(CUtilRect, SettersAndQueries) {
  CUtilRect r;
  // The percentages are what is taken away from a 100 by 100 square, half on each side: 10 leaves
  // 5 to 95. An odd 15 is halved to 7, which gives 7 to 93.
  r.SetCenteredPercent(10, 20);
  EXPECT_EQ(EdgesOf(r), (Edges{5, 10, 95, 90}));
  r.SetCenteredPercent(15, 0);
  EXPECT_EQ(EdgesOf(r), (Edges{7, 0, 93, 100}));

  r.SetAbs(10, 20, 110, 70);
  EXPECT_EQ(r.QueryWidth(), 100);
  EXPECT_EQ(r.QueryHeight(), 50);
  EXPECT_TRUE(r.QueryIsSameSize(100, 50));
  EXPECT_FALSE(r.QueryIsSameSize(50, 100));
  short l, t, w, h;
  r.QueryRel(&l, &t, &w, &h);
  EXPECT_EQ((Edges{l, t, w, h}), (Edges{10, 20, 100, 50}));
  // Null outputs are skipped, so a caller can ask for the width alone.
  r.QueryRel(nullptr, nullptr, &w, nullptr);

  // The union is the smallest rectangle around both: the lesser left and top, the greater right
  // and bottom.
  r.Union(CUtilRect(-5, 30, 50, 100));
  EXPECT_EQ(EdgesOf(r), (Edges{-5, 20, 110, 100}));
  r.ZeroBase();
  EXPECT_EQ(EdgesOf(r), (Edges{0, 0, 115, 80}));
  // Moves just the left and top edges. Right and bottom stay at 115 and 80, so the size shrinks to
  // 100 by 50.
  r.SetUpperLeft(15, 30);
  EXPECT_EQ(EdgesOf(r), (Edges{15, 30, 115, 80}));
  EXPECT_FALSE(r.QueryNull());
  // A rectangle counts as null as soon as one of its two extents is zero.
  EXPECT_TRUE(CUtilRect(3, 3, 3, 9).QueryNull());
  EXPECT_TRUE(CUtilRect(3, 3, 9, 3).QueryNull());

  CUtilRect copy;
  copy.Copy(r);
  EXPECT_TRUE(copy.QueryIsSame(r));
  copy.Copy(static_cast<const CUtilRect*>(nullptr));
  EXPECT_TRUE(copy.QueryIsSame(r));
  copy.Reset();
  EXPECT_EQ(EdgesOf(copy), (Edges{0, 0, 0, 0}));

  // Out to the platform rectangle, each edge cut to 16 bits.
  Rect out;
  CUtilRect(-1, 2, 70000, 40).Copy(out);
  EXPECT_EQ(out.left, -1);
  EXPECT_EQ(out.top, 2);
  EXPECT_EQ(out.right, 70000 - 65536);
  EXPECT_EQ(out.bottom, 40);
}

TEST(CUtilScaleAndPoint, Basics) {
  CUtilScale unit;
  EXPECT_EQ(unit.QueryLeft(), 0.f);
  EXPECT_EQ(unit.QueryWidth(), 1.f);
  EXPECT_EQ(unit.QueryHeight(), 1.f);
  // Edges given in reverse are put in order here too. The values are exact in binary, so the
  // floats can be compared for equality.
  CUtilScale s(0.75f, 0.5f, 0.25f, 0.f);
  EXPECT_EQ(s.QueryLeft(), 0.25f);
  EXPECT_EQ(s.QueryTop(), 0.f);
  EXPECT_EQ(s.QueryWidth(), 0.5f);
  EXPECT_EQ(s.QueryHeight(), 0.5f);
  unit.SetAbs(&s);
  EXPECT_EQ(unit.QueryLeft(), 0.25f);
  unit.SetAbs(static_cast<const CUtilScale*>(nullptr));
  EXPECT_EQ(unit.QueryLeft(), 0.25f);
  unit.Reset();
  EXPECT_EQ(unit.QueryLeft(), 0.f);
  EXPECT_EQ(unit.QueryWidth(), 1.f);

  CUtilPoint p(3, -4), q;
  EXPECT_EQ(q.QueryX(), 0);
  q.Copy(p);
  q.Add(p);
  q.Add(static_cast<const CUtilPoint*>(nullptr));
  EXPECT_EQ(q.QueryX(), 6);
  EXPECT_EQ(q.QueryY(), -8);
  EXPECT_EQ(q.QueryYFloat(), -8.f);
}

// Components are limited to 0..1 when set and multiplied by 255 when read: 0.5 gives 127.5, cut to
// 127, and 0.999 gives 254.745, cut to 254. Alpha is 1 when it is not given.
TEST(CUtilColor, ClampedComponentsTruncatedTo8Bits) {
  CUtilColor c(1.5, 0.5, -2, 1);
  float r, g, b, a;
  c.QueryRGBA(r, g, b, a);
  EXPECT_EQ(r, 1.f);
  EXPECT_EQ(g, 0.5f);
  EXPECT_EQ(b, 0.f);
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(c.QueryRed255(), 255);
  EXPECT_EQ(c.QueryGreen255(), 127);
  EXPECT_EQ(c.QueryBlue255(), 0);
  EXPECT_EQ(c.RoundToInt(0.999), 254) << "truncated, not rounded";

  CUtilColor black;
  EXPECT_EQ(black.QueryAlpha255(), 255);
  EXPECT_EQ(black.QueryRed255(), 0);
  // A value that is not a number becomes 0 and does not reach the integer conversion; 7 is limited
  // to 1.
  CUtilColor rgb(0.2, std::nan(""), 7);
  EXPECT_EQ(rgb.QueryAlpha255(), 255);
  EXPECT_EQ(rgb.QueryGreen255(), 0);
  EXPECT_EQ(rgb.QueryBlue255(), 255);
  black.Copy(&rgb);
  EXPECT_EQ(black.QueryRed255(), 51);
  black.Copy(static_cast<const CUtilColor*>(nullptr));
  EXPECT_EQ(black.QueryRed255(), 51);
}

// The whole seconds fill the first three fields, and the remaining fraction times the frame rate
// gives the frames, truncated. For 3003 x 45 ticks at 30000 that is 4.5045 seconds: 4 seconds and
// 0.5045 x 29.97 = 15.1, so frame 15. A zero rate and a negative time both read as zero.
TEST(CUtilTime, TextSecondsAndCloseness) {
  struct Case {
    long long ticks, rate;
    double fps;
    const wchar_t* text;
  };
  const Case cases[] = {
      {90090, 30000, 29.97, L"00:00:03:00"},
      {3003 * 45, 30000, 29.97, L"00:00:04:15"},
      {360000LL * 1000 + 500, 1000, 25, L"100:00:00:12"},  // hours do not wrap
      {12345, 0, 25, L"00:00:00:00"},                      // no rate
      {-5000, 1000, 25, L"00:00:00:00"},
  };
  for (const auto& c : cases) {
    CUtilString out;
    CUtilTime(c.ticks, c.rate).QueryString(out, c.fps);
    EXPECT_EQ(Text(out), c.text) << c.ticks << "/" << c.rate;
  }
  // Times are compared in seconds, so different rates can match: both are 3.003 seconds. One
  // millisecond more is already not close.
  EXPECT_TRUE(CUtilTime(90090, 30000).IsClose(CUtilTime(3003, 1000)));
  EXPECT_FALSE(CUtilTime(90090, 30000).IsClose(CUtilTime(3004, 1000)));
  EXPECT_EQ(CUtilTime(5, 0).QueryTimeDouble(), 0.0);
  EXPECT_EQ(CUtilTime(3, 2).QueryTimeDouble(), 1.5);
}

TEST(CUtilTime, SettingAndAdding) {
  CUtilTime t;
  t.SetTime(0);
  t.SetRate(1001);
  // A frame lasts as many ticks as the rate value here: 30 x 1001 = 30030.
  t.SetTimeInFrames(30);
  EXPECT_EQ(t.QueryTime(), 30030);
  t.Add(10);
  EXPECT_EQ(t.QueryTime(), 30040);
  t.Add(CUtilTime(60, 1001));  // same rate: ticks add
  EXPECT_EQ(t.QueryTime(), 30100);
  t.SetTime(0, 48000);
  // With different rates the added time is converted first: 500 / 1000 of a second is 24000 ticks
  // at 48000.
  t.Add(CUtilTime(500, 1000));  // half a second at this rate
  EXPECT_EQ(t.QueryTime(), 24000);
  t.Add(t);  // adding itself doubles it
  EXPECT_EQ(t.QueryTime(), 48000);

  CUtilTime copy(t), assigned;
  assigned = t;
  EXPECT_TRUE(copy.IsClose(t));
  EXPECT_EQ(assigned.QueryTime(), 48000);
  assigned.SetTime(static_cast<const CUtilTime*>(nullptr));
  EXPECT_EQ(assigned.QueryTime(), 48000);
  assigned.SetTime(CUtilTime(7, 1));
  EXPECT_EQ(assigned.QueryTimeDouble(), 7.0);

  unsigned int low = 0, high = 0;
  // The low 32 bits and the bits above them are handed out separately. A negative time keeps its
  // sign bits, so -1 fills the high part with ones, and a null output is skipped.
  CUtilTime::SplitTime(0x123456789ALL, &low, &high);
  EXPECT_EQ(low, 0x3456789Au);
  EXPECT_EQ(high, 0x12u);
  CUtilTime::SplitTime(-1, nullptr, &high);
  EXPECT_EQ(high, 0xFFFFFFFFu);
}

// Two times adding and comparing each other from two threads: each reads
// the other before taking its own lock, so neither can wait on the other.
TEST(CUtilTime, CrossAddsFromTwoThreadsFinish) {
  // Both times start at zero with the same rate, so every sum and copy stays zero however the
  // threads interleave.
  CUtilTime a(0, 1000), b(0, 1000);
  auto run = [](CUtilTime& self, CUtilTime& other) {
    for (int i = 0; i < 20000; ++i) {
      self.Add(other);
      (void)self.IsClose(other);
      self.SetTime(other);
    }
  };
  auto one = std::async(std::launch::async, run, std::ref(a), std::ref(b));
  // The second thread gets the two times in swapped roles, so each one is changed by one thread
  // while the other reads it.
  auto two = std::async(std::launch::async, run, std::ref(b), std::ref(a));
  ASSERT_EQ(one.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  ASSERT_EQ(two.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_EQ(a.QueryTime(), 0);
}
