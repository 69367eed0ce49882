// The output stream interface: the closest output format to a sequence,
// the choices every stream stores, and the kinds the factory makes.
#include "player/av_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/util_frame.h"

#include "player/av_stream_dummy.h"
#include "player/av_stream_window.h"
#include "player/seg_prefs.h"

namespace {

// Checks the output stream base class through a small subclass that serves a fixed format table
// and reads back the protected choices. The closest-match tests pass a size and rate in and expect
// a row index of that table, or -1 when nothing fits. The remaining tests call setters and compare
// the stored state, ask the base for its default answers, gather layouts into an array, and create
// streams through the factory. Most of them build a stream of their own, so no state passes from
// one test to another.
struct Format {
  int width, height;
  float rate;  // of the records the stream takes
};

// A stream listing formats the way a card stream does, rows in the card's
// order (720p at its field rate and at the repeat cadences' rates), for a
// board without 1080 at 30 frames.
class ListedStream : public CAvStream {
 public:
  // The inherited format count is taken from the list itself, because the three format queries
  // index the list without a bounds check. A count larger than the list would let a search read
  // past its end.
  explicit ListedStream(std::vector<Format> formats) : formats_(std::move(formats)) {
    mFormatCount = int(formats_.size());
  }
  int QueryXResolution(int f) override { return formats_[size_t(f)].width; }
  int QueryYResolution(int f) override { return formats_[size_t(f)].height; }
  float QueryFrameRate(int f) override { return formats_[size_t(f)].rate; }

  // The stored choices, read back.
  int Sdi(int i) const { return mSdi[i]; }
  int Hdmi(int i) const { return mHdmi[i]; }
  int Analog() const { return mAnalog; }
  bool HdmiChanged() const { return mHdmiOptionsChanged; }
  void ClearHdmiChanged() { mHdmiOptionsChanged = false; }
  bool Active() const { return mActive; }
  bool DisplayMode() const { return mDisplayMode; }
  int Secondary() const { return mSecondary; }

 private:
  std::vector<Format> formats_;
};

const std::vector<Format> kCardLike = {
    // clang-format off
    {1920, 1080, 25},     {1920, 1080, 29.97f},  {1280, 720, 59.94f},
    {1280, 720, 29.97f},  {1280, 720, 23.976f},  {1280, 720, 60},       {1280, 720, 24},
    {1920, 1080, 23.976f}, {1920, 1080, 24},     {2048, 1080, 23.976f}, {2048, 1080, 24},
    {1280, 720, 50},      {720, 486, 29.97f},    {720, 486, 29.97f},    {720, 576, 25},
    {2048, 1556, 14.985f}, {2048, 1556, 15},
    // clang-format on
};

TEST(AvStreamClosestMatch, Cases) {
  ListedStream stream(kCardLike);
  struct Case {
    const char* what;
    int width, height;
    float rate;
    AvStreamOrder order;
    // When false, a failed search may go on to a second rate or a fallback format. 1280 x 720 at
    // 30 has no row, so it gives row 5 (the 60 row) when false and -1 when true.
    bool exact;
    // Row index, or -1 for no match. For 2048 x 1556 at 24 the rows of that very size run at
    // 14.985 and 15, so the answer is row 10, 2048 x 1080 at 24.
    int want;
  } cases[] = {
      // clang-format off
      {"same size and rate", 1920, 1080, 29.97002997f, kAvStreamOrderInterlaced, false, 1},
      {"the order takes no part", 1920, 1080, 25, kAvStreamOrderProgressive, false, 0},
      {"720p 29.97 meets its cadence row", 1280, 720, 29.97f, kAvStreamOrderProgressive, false, 3},
      {"720p 23.976 meets its cadence row", 1280, 720, 23.976f, kAvStreamOrderProgressive, false, 4},
      {"720p 30 is tried again at 60", 1280, 720, 30, kAvStreamOrderProgressive, false, 5},
      {"720p 30 exactly: nothing", 1280, 720, 30, kAvStreamOrderProgressive, true, -1},
      {"smaller picture, nearest larger format; equals keep the first", 720, 480, 29.97f,
       kAvStreamOrderInterlacedOther, true, 12},
      {"rate within 0.01", 720, 486, 29.975f, kAvStreamOrderInterlacedOther, true, 12},
      {"rate off by more", 720, 486, 29.985f, kAvStreamOrderInterlacedOther, true, -1},
      {"2K of the same height", 2048, 1080, 24, kAvStreamOrderProgressive, true, 10},
      {"2K wide takes a 2K format of smaller height", 2048, 1556, 24, kAvStreamOrderProgressive, true, 10},
      {"wider than any format falls back to 1080 29.97", 3840, 2160, 25, kAvStreamOrderProgressive, false, 1},
      {"small falls back to 486-line 29.97", 640, 480, 12, kAvStreamOrderProgressive, false, 12},
      {"no fallback when exact", 640, 480, 12, kAvStreamOrderProgressive, true, -1},
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(stream.QueryClosestMatch(c.width, c.height, c.rate, c.order, c.exact), c.want)
        << c.what;
}

// The inexact searches must also give -1, since a fallback format can only be answered if the list
// holds it.
TEST(AvStreamClosestMatch, AnEmptyListFindsNothingEitherWay) {
  CAvStream empty;
  EXPECT_EQ(empty.QueryClosestMatch(1920, 1080, 29.97f, kAvStreamOrderInterlaced, true), -1);
  EXPECT_EQ(empty.QueryClosestMatch(1280, 720, 30, kAvStreamOrderProgressive, false), -1);
  EXPECT_EQ(empty.QueryClosestMatch(720, 486, 29.97f, kAvStreamOrderInterlaced, false), -1);
}

// Setters number outputs from 1 while the stored arrays start at 0, so SetSdi(4, 2) is read back
// as Sdi(3). SDI outputs 0 and 5, HDMI output 0 and analog output 2 are out of range and must
// leave the stored values alone.
TEST(AvStreamChoices, OutputsOutsideTheirRangeAreIgnored) {
  ListedStream s({});
  s.SetSdi(1, 1);
  s.SetSdi(4, 2);
  s.SetSdi(0, 5);
  s.SetSdi(5, 5);
  s.SetHdmi(2, 1);
  s.SetHdmi(0, 7);
  s.SetAnalog(1, 3);
  s.SetAnalog(2, 9);
  EXPECT_EQ(s.Sdi(0), 1);
  EXPECT_EQ(s.Sdi(1), 0);
  EXPECT_EQ(s.Sdi(3), 2);
  EXPECT_EQ(s.Hdmi(0), 0);
  EXPECT_EQ(s.Hdmi(1), 1);
  EXPECT_EQ(s.Analog(), 3);
}

TEST(AvStreamChoices, HdmiOptionsAreMarkedChangedOnlyByANewValue) {
  ListedStream s({});
  EXPECT_TRUE(s.HdmiChanged());  // from construction on
  EXPECT_TRUE(s.DisplayMode());
  EXPECT_EQ(s.Secondary(), 0);
  // The mark is already set at construction, so it has to be cleared before the setters can show
  // that they leave it alone.
  s.ClearHdmiChanged();
  s.SetHdmiProtocol(0);  // the value already held
  s.SetHdmiColorSpace(0);
  s.SetHdmiAudioChan(0);
  s.SetHdmiVideoRange(0);
  EXPECT_FALSE(s.HdmiChanged());
  using Setter = void (CAvStream::*)(int);
  for (Setter set : {&CAvStream::SetHdmiProtocol, &CAvStream::SetHdmiColorSpace,
                     &CAvStream::SetHdmiAudioChan, &CAvStream::SetHdmiVideoRange}) {
    // Clearing inside the loop makes each setter raise the mark by itself; otherwise the first one
    // would hide a later one that fails to. The value 1 counts as new because 0 is held.
    s.ClearHdmiChanged();
    (s.*set)(1);
    EXPECT_TRUE(s.HdmiChanged());
  }
}

TEST(AvStreamChoices, SharedOutputComesFromTheSettings) {
  CAvStream stream;
  EXPECT_FALSE(stream.QueryIsStereo3d());  // no settings record
  CSegPrefs prefs;
  // The stream is opened once, before the loop changes the setting, so its answers must follow the
  // record's current value and not one read at opening.
  stream.Open(0, &prefs, nullptr);
  const struct {
    int value;
    bool stereo, key, dual;
  } cases[] = {{0, false, false, false},
               {1, true, false, false},
               {2, false, true, false},
               {3, false, false, true}};
  for (const auto& c : cases) {
    prefs.SetCard(kCardSharedOutput, c.value);
    EXPECT_EQ(stream.QueryIsStereo3d(), c.stereo) << c.value;
    EXPECT_EQ(stream.QueryIsVideoPlusKey(), c.key) << c.value;
    EXPECT_EQ(stream.QueryIsDualLink(), c.dual) << c.value;
  }
}

TEST(AvStreamBase, NeutralAnswers) {
  ListedStream s({});
  EXPECT_TRUE(s.Activate());
  EXPECT_TRUE(s.Active());
  s.Deactivate();
  EXPECT_FALSE(s.Active());
  char name[32];
  s.QueryName(name, sizeof name);
  EXPECT_STREQ(name, "base stream");
  // Nonzero starting values show which entries are written. The third pointer is null, so that
  // identifier must be skipped and its entry stays 3.
  int ids[4] = {1, 2, 3, 4};
  s.QueryIdentifiers(&ids[0], &ids[1], nullptr, &ids[3]);
  EXPECT_EQ(ids[0] + ids[1] + ids[3], 0);
  EXPECT_EQ(ids[2], 3);
  // Starts as true so that the false expected below can only come from the call.
  bool scaled = true;
  EXPECT_TRUE(s.QueryScale(1920, 1080, 1920, 1080, &scaled));
  EXPECT_FALSE(scaled);
  // Differing sizes are refused, and the result pointer may be null.
  EXPECT_FALSE(s.QueryScale(1440, 1080, 1920, 1080, nullptr));
  unsigned counts[4] = {9, 9, 9, 9};
  EXPECT_EQ(s.QueryAvailableFrames(&counts[0], &counts[1], &counts[2], &counts[3]), 0);
  EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 0u);
  EXPECT_EQ(s.QueryCacheSpaceNeeded(), 1);
  EXPECT_EQ(s.QueryLayoutFormat(0, 1920, 1080), -1);
  EXPECT_EQ(s.Stop(true, nullptr), 0u);
}

// A stream's layouts all at once are its layout queries one by one, cut to
// the room given; the frame layer sizes a card frame by the stream's
// layout half alone.
TEST(AvStreamLayouts, DescribedAllAtOnceAsTheQueriesTellThemOneByOne) {
  class Layouts : public ListedStream {
   public:
    Layouts() : ListedStream({{1920, 1080, 25}}) {}
    int QueryLayoutCount(int, int) override { return 3; }
    int QueryLayoutFormat(int layout, int, int) override { return 10 + layout; }
    // Multiplying by the format shows that the format, not the layout index, is passed on: layout
    // 1 has format 11, so a width of 64 gives 704, where the index would give 64.
    int QueryLayoutPitch(int format, int width, int) override { return width * format; }
    bool QuerySupportsBottomToTop(int layout, int, int) override { return layout == 1; }
  } s;
  // Zeroed, and one entry longer than the three layouts, so that a write past the count would show
  // in the last entry.
  UtilFrameLayout layouts[4] = {};
  ASSERT_EQ(s.QueryLayouts(64, 2, layouts, 4), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(layouts[i].format, uint32_t(10 + i));
    EXPECT_EQ(layouts[i].pitch, 64 * (10 + i));
    EXPECT_EQ(layouts[i].bottomToTop, i == 1);
  }
  EXPECT_EQ(layouts[3].format, 0u) << "nothing written past the count";
  EXPECT_EQ(s.QueryLayouts(64, 2, layouts, 2), 2);
  EXPECT_EQ(s.QueryLayouts(64, 2, nullptr, 4), 0);
  ListedStream none({});
  EXPECT_EQ(none.QueryLayouts(64, 2, layouts, 4), 0);

  // The calls go through the base pointer and must still reach the overrides: format 2 at width
  // 100 gives a pitch of 200.
  CAvStreamLayout* half = &s;  // what a card frame is given
  EXPECT_EQ(half->QueryXResolution(0), 1920);
  EXPECT_EQ(half->QueryLayoutPitch(2, 100, 1), 200);
}

TEST(AvStreamFactory, MakesTheKindsItKnows) {
  for (AvStreamType type : {kAvStreamTypeWindow, kAvStreamTypeDummy}) {
    CAvStream* stream = CAvStream::Factory(type);
    ASSERT_NE(stream, nullptr) << type;
    EXPECT_EQ(stream->QueryAvType(), type);
    // The cast checks the object's real class, which the type it reports about itself could not
    // prove.
    const bool right = type == kAvStreamTypeWindow
                           ? dynamic_cast<CAvStreamWindow*>(stream) != nullptr
                           : dynamic_cast<CAvStreamDummy*>(stream) != nullptr;
    EXPECT_TRUE(right) << type;
    // The caller owns what the factory returns, and closes it before deleting it.
    stream->Close();
    delete stream;
  }
  // A type value without a kind gives null and no default stream, so callers have to test the
  // result.
  EXPECT_EQ(CAvStream::Factory(AvStreamType(0)), nullptr);
  EXPECT_EQ(CAvStream::Factory(AvStreamType(4)), nullptr);
}

}  // namespace
