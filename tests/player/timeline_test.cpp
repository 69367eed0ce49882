// The timeline and its segment tree against sequences the stand-in host
// describes: the tree mirrors the host's render graph (cuts, tracks,
// transitions, multi-camera, nested sequences, previews), node properties
// are read by kind and bounded to their fields, every host handle is given
// back, and the timeline answers its time conversions, the media time of
// each clip and the next time at which what plays can change.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "timeline_support.h"

namespace {

using namespace timeline_support;
using host::ClipNode;
using host::CompositorNode;
using host::MediaNode;
using host::TimelineNode;
using host::TimelineSequence;

class SegmentTreeTest : public TimelineTest {
 protected:
  // One line of the tree as the timeline logs it, times in frames.
  static std::string Line(int depth, const std::string& name, int64_t start, int64_t end,
                          int64_t trim, int64_t offset, const std::string& extra = "") {
    return std::string(size_t(2 * depth), ' ') + name + " [" + std::to_string(Frames(start)) +
           ", " + std::to_string(Frames(end)) + ") trim " + std::to_string(Frames(trim)) +
           " offset " + std::to_string(Frames(offset)) + (extra.empty() ? "" : " " + extra) + "\n";
  }
  static std::string Media(const std::string& path, int id, const std::string& subtype) {
    return "\"" + path + "\" clip " + std::to_string(id) + " 320x180 " + subtype +
           " scale 0 aspect 1/1 rate " + std::to_string(Spec().TicksPerFrame()) +
           " field 0 alpha 0/0 speed 1";
  }
};

TEST_F(SegmentTreeTest, MirrorsTheHostsRenderGraphAndGivesEveryHandleBack) {
  TimelineSequence nested;
  nested.segments.push_back(Segment(0, 5, ClipNode(MediaNode(Clip("/m/c.dpx", 3, "10rb")))));
  nested.segments.push_back(Segment(5, 20, ClipNode(MediaNode(Clip("/m/d.mov", 4, "2vuy")))));
  const int32_t nestedID = host_.Segments().AddTimeline(nested);

  TimelineNode upper = ClipNode(MediaNode(Clip("/m/b.tga", 2, "bgr ")));
  upper.inputOffset = Frames(2);
  TimelineNode unknown;
  unknown.type = "RenderableNodeSomethingElseImpl";
  TimelineSequence sequence;
  // A cut between two tracks' worth of clips, a held frame of a preview, a
  // transition, a multi-camera clip, a nested sequence and a node type the
  // player does not know (which is left out).
  sequence.segments.push_back(
      Segment(0, 10, CompositorNode({ClipNode(MediaNode(Clip("/m/a.dpx", 1, "10rb"))), upper})));
  sequence.segments.push_back(
      Segment(10, 20, ClipNode(MediaNode(Clip("/m/p.mov", 5, "2vuy"), true), {}, Frames(3)), 4));
  sequence.segments.push_back(Segment(
      20, 30,
      host::TransitionNode(Frames(10), {ClipNode(MediaNode(Clip("/m/a.dpx", 1, "10rb"))),
                                        ClipNode(MediaNode(Clip("/m/b.tga", 2, "bgr ")))})));
  sequence.segments.push_back(
      Segment(30, 40, host::MulticamNode({ClipNode(MediaNode(Clip("/m/a.dpx", 1, "10rb")))})));
  sequence.segments.push_back(Segment(40, 60, ClipNode(host::NestedSequenceNode(nestedID)), 2));
  sequence.segments.push_back(Segment(60, 70, unknown));
  Play(sequence);

  const std::string want =
      Line(0, "sequence", 0, 0, 0, 0) + Line(1, "compositor", 0, 10, 0, 0) +
      Line(2, "clip", 0, 10, 0, 0) + Line(3, "media", 0, 10, 0, 0, Media("/m/a.dpx", 1, "'10rb'")) +
      Line(2, "clip", 0, 10, 0, 2) + Line(3, "media", 0, 10, 0, 0, Media("/m/b.tga", 2, "'bgr '")) +
      Line(1, "clip", 10, 20, 4, 0, "hold " + std::to_string(Frames(3))) +
      Line(2, "preview", 10, 20, 4, 0, Media("/m/p.mov", 5, "'2vuy'")) +
      Line(1, "transition", 20, 30, 0, 0, "duration " + std::to_string(Frames(10))) +
      Line(2, "clip", 20, 30, 0, 0) +
      Line(3, "media", 20, 30, 0, 0, Media("/m/a.dpx", 1, "'10rb'")) +
      Line(2, "clip", 20, 30, 0, 0) +
      Line(3, "media", 20, 30, 0, 0, Media("/m/b.tga", 2, "'bgr '")) +
      Line(1, "multicam", 30, 40, 0, 0) + Line(2, "clip", 30, 40, 0, 0) +
      Line(3, "media", 30, 40, 0, 0, Media("/m/a.dpx", 1, "'10rb'")) +
      Line(1, "clip", 40, 60, 2, 0) + Line(2, "sequence", 40, 60, 2, 0) +
      Line(3, "clip", 0, 5, 0, 0) + Line(4, "media", 0, 5, 0, 0, Media("/m/c.dpx", 3, "'10rb'")) +
      Line(3, "clip", 5, 20, 0, 0) + Line(4, "media", 5, 20, 0, 0, Media("/m/d.mov", 4, "'2vuy'"));
  EXPECT_EQ(Tree(), want);

  // The tree holds its host handles until it is cleared; the property
  // texts went back at once.
  EXPECT_GT(host_.Segments().LiveHandles(), 0);
  EXPECT_EQ(host_.Memory().Live(), 0);
  timeline_.Clear();
  EXPECT_EQ(host_.Segments().LiveHandles(), 0);
  EXPECT_EQ(Tree(), Line(0, "sequence", 0, 0, 0, 0));

  // Reading again gives the same tree.
  EXPECT_EQ(timeline_.Parse(host_.StdParms()), 0);
  EXPECT_EQ(Tree(), want);
}

// A clip whose nested sequence the host cannot open is left out whole
// (the host renders that stretch), and its handles go back.
TEST_F(SegmentTreeTest, AClipOfASequenceTheHostCannotOpenIsLeftOut) {
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 10, ClipNode(host::NestedSequenceNode(999))));
  sequence.segments.push_back(Segment(10, 20, ClipNode(MediaNode(Clip("/m/a.dpx", 1, "10rb")))));
  Play(sequence);
  EXPECT_EQ(Tree(), Line(0, "sequence", 0, 0, 0, 0) + Line(1, "clip", 10, 20, 0, 0) +
                        Line(2, "media", 10, 20, 0, 0, Media("/m/a.dpx", 1, "'10rb'")));
}

// Properties are texts; each is read as its kind and kept within its field.
TEST_F(SegmentTreeTest, PropertiesAreReadByKindWithinTheirFields) {
  TimelineNode media = MediaNode(Clip("/m/a.dpx", 1, "10rb"));
  const std::string longPath = "/" + std::string(4200, 'p');
  // A path cut at the field's end would split this two-byte character.
  const std::string splitPath = "/" + std::string(4093, 'q') + "\xC3\xA9" + "tail";
  struct Case {
    const char* property;
    std::string text;
    int attribute;
    int64_t want;  // integers
  };
  const Case cases[] = {
      {kPrMediaClipID, "-12", kSegAttrClipID, -12},
      {kPrMediaFrameWidth, "+640", kSegAttrWidth, 640},
      {kPrMediaFrameHeight, "36x0", kSegAttrHeight, 3600},  // a stray character counts as 0
      {kPrMediaVidSubType, "-2147483648", kSegAttrSubtype, INT32_MIN},
      {kPrMediaFieldType, "99999999999", kSegAttrFieldType, INT32_MAX},  // held at the type's limit
      {kPrMediaFrameRate, "-8475667200", kSegAttrFrameRate, -8475667200},
      {kPrMediaAlphaType, "", kSegAttrAlphaType, 0},
  };
  for (const Case& c : cases) media.properties[c.property] = c.text;
  media.properties[kPrMediaClipSpeed] = "-0.25";
  for (const std::string& path : {longPath, splitPath}) {
    media.properties[kPrMediaInstanceString] = path;
    TimelineSequence sequence;
    sequence.segments.push_back(Segment(0, 10, ClipNode(media)));
    Play(sequence);
    CSegDb* node = timeline_.QueryRoot()->GetChild(0)->GetChild(0);
    ASSERT_NE(node, nullptr);
    for (const Case& c : cases) {
      int64_t got = 0;
      if (c.attribute == kSegAttrFrameRate) {
        ASSERT_TRUE(node->QueryAttr(c.attribute, &got));
      } else {
        int32_t value = 0;
        ASSERT_TRUE(node->QueryAttr(c.attribute, &value)) << c.property;
        got = value;
      }
      EXPECT_EQ(got, c.want) << c.property << " = \"" << c.text << "\"";
    }
    double speed = 0;
    ASSERT_TRUE(node->QueryAttr(kSegAttrSpeed, &speed));
    EXPECT_EQ(speed, -0.25);
    char stored[kSegDbPathChars + 16];
    std::memset(stored, 'X', sizeof stored);
    ASSERT_TRUE(node->QueryAttr(kSegAttrPath, stored));
    const size_t length = std::strlen(stored);
    EXPECT_LE(length, size_t(kSegDbPathChars - 1));
    EXPECT_EQ(std::string(stored), path.substr(0, path == longPath ? 4095 : 4094))
        << "cut whole characters only";
    EXPECT_EQ(stored[length + 1], 'X') << "nothing written past the terminator";
  }
  // A kind's field of the wrong size is refused; a text field takes what fits.
  PrNodeID handle = timeline_.QueryRoot()->GetChild(0)->GetChild(0)->QueryNodeHandle();
  CSegDb* node = timeline_.QueryRoot()->GetChild(0)->GetChild(0);
  int16_t small = 0;
  EXPECT_FALSE(node->QuerySegmentProperty(host_.StdParms(), &suites_, handle, kPrMediaClipID,
                                          kSegPropInt32, &small, sizeof small));
  char text[5];
  ASSERT_TRUE(node->QuerySegmentProperty(host_.StdParms(), &suites_, handle, kPrMediaClipID,
                                         kSegPropText, text, sizeof text));
  EXPECT_STREQ(text, "-12");
  int32_t missing = 0;
  EXPECT_FALSE(node->QuerySegmentProperty(host_.StdParms(), &suites_, handle,
                                          "MediaNode::NoSuchThing", kSegPropInt32, &missing,
                                          sizeof missing));
  EXPECT_EQ(host_.Memory().Live(), 0);
}

TEST(SegmentBase64, DecodesWholeGroupsWithinTheCapacity) {
  struct Case {
    const char* text;
    int capacity;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      // clang-format off
      {"TWFu", 16, {'M', 'a', 'n'}},
      {"TWFuTWE=", 16, {'M', 'a', 'n', 'M', 'a', 0}},  // "=" ends it; the group still gives three bytes
      {"TW", 16, {'M', 0x60, 0}},                       // a partial group at the end, too
      {"TWFuTWFu", 5, {'M', 'a', 'n'}},                 // no group that would pass the capacity
      {"TWFuTWFu", 6, {'M', 'a', 'n', 'M', 'a', 'n'}},
      {"T*Fu", 16, {0x4C, 0x01, 0x6E}},                 // outside the alphabet: 0
      {"", 16, {}},
      // clang-format on
  };
  CSegDbMedia node;
  for (const Case& c : cases) {
    std::vector<uint8_t> out(20, 0xEE);
    const int written = node.ConvertFromBase64(out.data(), c.text, c.capacity, 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + written), c.want) << c.text;
    EXPECT_EQ(out[size_t(written)], 0xEE) << c.text;
  }
}

// ---- Time ----------------------------------------------------------------------------

// A suite set whose host cannot tell its clock.
class NoClockSuites : public CSweetPea {
 public:
  PrTimeSuite* TimeSuite() override { return &broken_; }

 private:
  static PrSuiteError Fail(PrTime*) { return kPrSuiteErrorFail; }
  PrTimeSuite broken_{&Fail};
};

TEST_F(SegmentTreeTest, AnswersTheSequencesTimeBase) {
  pmNewListParms record = host_.NewListRecord(kPlayId, 0);
  record.pixelAspectNumerator = 0;
  record.pixelAspectDenominator = 1;
  timeline_.SetNewList(&record);
  EXPECT_EQ(timeline_.QueryPixelAspectNumerator(), 1);
  EXPECT_EQ(timeline_.QueryPixelAspectDenominator(), 1);
  record.pixelAspectNumerator = 10;
  record.pixelAspectDenominator = 11;
  timeline_.SetNewList(&record);
  EXPECT_EQ(timeline_.QueryPixelAspectNumerator(), 10);
  EXPECT_EQ(timeline_.QueryPixelAspectDenominator(), 11);
  EXPECT_EQ(timeline_.QueryPlayId(), kPlayId);
  EXPECT_EQ(timeline_.QueryNativeWidth(), kWidth);
  EXPECT_EQ(timeline_.QueryTicksPerFrame(), Spec().TicksPerFrame());
  EXPECT_FLOAT_EQ(timeline_.QueryFramesPerSecond(), 30000.0f / 1001);
  EXPECT_DOUBLE_EQ(timeline_.QuerySecondsPerFrame(), 1001.0 / 30000);
  EXPECT_DOUBLE_EQ(timeline_.QuerySeconds(Frames(30)), 30 * 1001.0 / 30000);
  EXPECT_EQ(timeline_.QueryQuality(), 2);

  // Without the host's clock the answer is still seconds (of the clock
  // every such host counts in), not a frame rate.
  NoClockSuites noClock;
  ASSERT_EQ(noClock.Open(host_.StdParms(), kSuiteFlagAll), 0);
  CTimeline blind;
  blind.Open(host_.StdParms(), &noClock, &settings_);
  blind.SetNewList(&record);
  EXPECT_DOUBLE_EQ(blind.QuerySeconds(host::kTicksPerSecond / 2), 0.5);
  EXPECT_DOUBLE_EQ(blind.QuerySeconds(0), 0.0);
  blind.Close();
  noClock.Close();

  // A time base without frames answers no rate rather than dividing by 0.
  record.timeScale = 0;
  record.sampleSize = 0;
  timeline_.SetNewList(&record);
  EXPECT_EQ(timeline_.QueryFramesPerSecond(), 0.0f);
  EXPECT_EQ(timeline_.QuerySecondsPerFrame(), 0.0);
  EXPECT_EQ(timeline_.QueryTicksPerFrame(), 0);
}

// Where each clip's frame 0 lies on the sequence, as the compositor gets it.
TEST_F(SegmentTreeTest, GivesEachClipItsMediaTime) {
  host::MediaClip backwards = Clip("/m/back.dpx", 2, "10rb");
  backwards.backwards = 1;
  TimelineSequence nested;
  nested.segments.push_back(Segment(0, 5, ClipNode(MediaNode(Clip("/m/n0.dpx", 3, "10rb")))));
  nested.segments.push_back(
      Segment(5, 30, ClipNode(MediaNode(Clip("/m/n1.dpx", 4, "10rb")), {}), 1));
  const int32_t nestedID = host_.Segments().AddTimeline(nested);
  TimelineNode offsetClip = ClipNode(MediaNode(Clip("/m/a.dpx", 1, "10rb")));
  offsetClip.inputOffset = Frames(3);

  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 10, CompositorNode({offsetClip}), 4));
  sequence.segments.push_back(Segment(10, 20, ClipNode(MediaNode(backwards))));
  sequence.segments.push_back(Segment(20, 40, ClipNode(host::NestedSequenceNode(nestedID)), 2));
  Play(sequence);

  struct Case {
    int64_t frame;
    const char* path;
    int64_t mediaTime;  // frames
  };
  const Case cases[] = {
      {6, "/m/a.dpx", 3 + 0 - 4},    // offset + segment start - trim
      {10, "/m/back.dpx", 10 - 10},  // backwards, at its start: less the whole span
      {15, "/m/back.dpx", 10 - 10 + 10},
      {19, "/m/back.dpx", 10 - 10 + 18},
      // The nested sequence starts where its clip's media would (20 - 2),
      // its own segments from there.
      {22, "/m/n0.dpx", 18 + 0},
      {23, "/m/n1.dpx", 18 + 5 - 1},
      {39, "/m/n1.dpx", 18 + 5 - 1},
  };
  for (const Case& c : cases) {
    auto compositor = Plan(c.frame, &card_);
    const CCompositor::Layer& layer = compositor->QueryLayer(0);
    EXPECT_STREQ(layer.path, c.path) << c.frame;
    EXPECT_EQ(layer.mediaTime, Frames(c.mediaTime)) << c.frame;
  }
  // Before the first segment and after the last nothing plays.
  EXPECT_FALSE(Plan(40, &card_)->QueryLayer(0).hasClip);
  EXPECT_FALSE(PlanAt(-1, &card_)->QueryLayer(0).hasClip);
}

TEST_F(SegmentTreeTest, TellsTheNextTimeAtWhichWhatPlaysCanChange) {
  TimelineSequence sequence;
  sequence.segments.push_back(
      Segment(0, 10, CompositorNode({ClipNode(MediaNode(Clip("/m/a.dpx", 1, "10rb")))})));
  sequence.segments.push_back(
      Segment(10, 20, CompositorNode({ClipNode(MediaNode(Clip("/m/b.dpx", 2, "10rb")))})));
  sequence.segments.push_back(Segment(20, 30, ClipNode(MediaNode(Clip("/m/c.dpx", 3, "10rb")))));
  Play(sequence);
  struct Case {
    PrTime time;
    PrTime next;
  };
  const Case cases[] = {
      // a plain clip after it keeps the boundary found
      {Frames(0), Frames(10)},        {Frames(5), Frames(10)}, {Frames(10), Frames(20)},
      {Frames(25), kSegDbNoNextTime}, {-Frames(1), 0},
  };
  for (const Case& c : cases) {
    PrTime next = 0;
    bool flag = false;
    EXPECT_EQ(timeline_.GetNextTime(c.time, &next, &flag), 0);
    EXPECT_EQ(next, c.next) << c.time;
    EXPECT_TRUE(flag);
  }
}

}  // namespace
