// The overlay list: six slots of copied values, what reading a slot
// answers, and copies that share nothing.
#include "frame/util_display_list.h"

#include <gtest/gtest.h>

namespace {

// Seven primitives are offered: one text, then six rectangles. Rectangle i lands in slot i, so
// slot 5 holds (5, 5, 95, 95), and (6, 6, 94, 94) finds the list full. That add reports nothing;
// only the count tells.
TEST(UtilDisplayList, KeepsTheFirstSixPrimitivesAsCopies) {
  CUtilDisplayList list;
  EXPECT_EQ(list.Open(), 0);
  CUtilString text("00:00:01:02");
  CUtilRect rect(10, 10, 90, 90);
  CUtilColor colour(1, 0.5, 0, 1);
  CUtilPoint point(20, 40);
  list.AddPrimitive(kUtilPrimitiveText, &text, colour, point);
  for (int i = 1; i < 7; ++i) {
    // Both locals die at the end of each pass, so a list that kept pointers to them would read
    // dead objects later.
    CUtilRect r(i, i, 100 - i, 100 - i);
    CUtilPoint thickness(i, i);
    list.AddPrimitive(kUtilPrimitiveCardRect, &r, colour, thickness);
  }
  EXPECT_EQ(list.QueryPrimitiveCount(), 6);
  // What the caller keeps changing afterwards is not the list's.
  text.Copy("changed");
  point = CUtilPoint(1, 1);

  UtilPrimitive type;
  CUtilColor c;
  CUtilPoint p;
  CUtilRect r;
  CUtilString t;
  ASSERT_TRUE(list.QueryPrimitive(0, &type, &c, &p, &r, &t));
  EXPECT_EQ(type, kUtilPrimitiveText);
  EXPECT_TRUE(t.QueryIsSame("00:00:01:02"));
  EXPECT_EQ(p.QueryX(), 20);
  // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up to 128.
  EXPECT_EQ(c.QueryGreen255(), 127);
  ASSERT_TRUE(list.QueryPrimitive(5, &type, &c, &p, &r, &t));
  EXPECT_EQ(type, kUtilPrimitiveCardRect);
  EXPECT_TRUE(r.QueryIsSame(CUtilRect(5, 5, 95, 95)));  // the seventh was dropped
  EXPECT_EQ(p.QueryY(), 5);
  EXPECT_EQ(list.Close(), 0);
}

TEST(UtilDisplayList, ReadingOutsideTheListOrAnUnknownTypeAnswersFalse) {
  CUtilDisplayList list;
  CUtilColor colour(0, 1, 0);
  CUtilPoint point(3, 4);
  CUtilRect rect(1, 2, 3, 4);
  // Adding does not check the type: the entry takes a slot and counts. Only reading it, or copying
  // the list, treats it differently.
  list.AddPrimitive(UtilPrimitive(5), &rect, colour, point);
  EXPECT_EQ(list.QueryPrimitiveCount(), 1);

  UtilPrimitive type = kUtilPrimitiveText;
  CUtilPoint p(9, 9);
  CUtilRect r(7, 7, 8, 8);
  EXPECT_FALSE(list.QueryPrimitive(-1, &type, nullptr, &p, &r, nullptr));
  // With one entry held, index 1 is the first one past the end. Null may be passed for outputs the
  // caller does not want.
  EXPECT_FALSE(list.QueryPrimitive(1, &type, nullptr, &p, &r, nullptr));
  EXPECT_EQ(type, kUtilPrimitiveText);  // nothing written
  EXPECT_EQ(p.QueryX(), 9);
  // Type, colour and point of an unknown type are written; its rectangle is not.
  EXPECT_FALSE(list.QueryPrimitive(0, &type, nullptr, &p, &r, nullptr));
  EXPECT_EQ(type, UtilPrimitive(5));
  EXPECT_EQ(p.QueryX(), 3);
  EXPECT_TRUE(r.QueryIsSame(CUtilRect(7, 7, 8, 8)));
}

// Leaving out the unknown entry closes the gap: the preview rectangle moves from index 2 in the
// source to index 1 in the copy, so indices do not carry over between lists.
TEST(UtilDisplayList, CopiesAreDeepAndLeaveUnknownTypesOut) {
  CUtilDisplayList source;
  CUtilColor colour(1, 1, 1);
  CUtilPoint point(2, 2);
  CUtilString text("1920x1080 29.97");
  CUtilRect rect(5, 5, 95, 95);
  source.AddPrimitive(kUtilPrimitiveText, &text, colour, point);
  source.AddPrimitive(UtilPrimitive(5), &rect, colour, point);
  source.AddPrimitive(kUtilPrimitivePreviewRect, &rect, colour, point);

  CUtilDisplayList copy;
  copy.AddPrimitive(kUtilPrimitiveCardRect, &rect, colour, point);  // replaced by the copy
  copy.Copy(&source);
  EXPECT_EQ(copy.QueryPrimitiveCount(), 2);
  // The source now holds four entries; the copy keeps its own count.
  source.AddPrimitive(kUtilPrimitiveText, &text, colour, point);
  EXPECT_EQ(copy.QueryPrimitiveCount(), 2);

  UtilPrimitive type;
  CUtilString t;
  CUtilRect r;
  ASSERT_TRUE(copy.QueryPrimitive(0, &type, nullptr, nullptr, nullptr, &t));
  EXPECT_TRUE(t.QueryIsSame("1920x1080 29.97"));
  ASSERT_TRUE(copy.QueryPrimitive(1, &type, nullptr, nullptr, &r, nullptr));
  EXPECT_EQ(type, kUtilPrimitivePreviewRect);
  EXPECT_TRUE(r.QueryIsSame(rect));

  // A copy that emptied the target before reading the source would lose everything here. A null
  // source also leaves the list as it is, rather than clearing it.
  copy.Copy(&copy);  // itself: unchanged
  EXPECT_EQ(copy.QueryPrimitiveCount(), 2);
  copy.Copy(nullptr);
  EXPECT_EQ(copy.QueryPrimitiveCount(), 2);
}

TEST(UtilDisplayList, APrimitiveWithoutDataShowsNothingOfAnEarlierOne) {
  // A list rebuilt by Copy reuses its slots; a text or rectangle added
  // without data must not bring back what the slot held before.
  CUtilColor colour(1, 1, 1);
  CUtilPoint point(2, 2);
  CUtilString text("TC 01:00:00:00");
  CUtilRect rect(5, 5, 95, 95);
  CUtilDisplayList list;
  // Fills slots 0 to 2 with text, text and rectangle, so the slots used again below hold old data
  // of the same kind.
  list.AddPrimitive(kUtilPrimitiveText, &text, colour, point);
  list.AddPrimitive(kUtilPrimitiveText, &text, colour, point);
  list.AddPrimitive(kUtilPrimitiveCardRect, &rect, colour, point);
  CUtilDisplayList shorter;
  shorter.AddPrimitive(kUtilPrimitiveCardRect, &rect, colour, point);
  // Brings the count down from three to one, so the next two adds land in slots 1 and 2.
  list.Copy(&shorter);
  list.AddPrimitive(kUtilPrimitiveText, nullptr, colour, point);
  list.AddPrimitive(kUtilPrimitiveCardRect, nullptr, colour, point);

  // The outputs start with other values, so the checks pass only if the query really writes an
  // empty text and a default rectangle. A primitive without data still answers true.
  CUtilString t("stale");
  CUtilRect r(1, 1, 2, 2);
  ASSERT_TRUE(list.QueryPrimitive(1, nullptr, nullptr, nullptr, nullptr, &t));
  EXPECT_TRUE(t.QueryEmpty());
  ASSERT_TRUE(list.QueryPrimitive(2, nullptr, nullptr, nullptr, &r, nullptr));
  EXPECT_TRUE(r.QueryIsSame(CUtilRect()));
}

}  // namespace
