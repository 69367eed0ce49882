// Frames of sequences the stand-in host describes, rendered as the player
// renders them: the road each frame takes (the clip's own file through the
// media cache, the host's clip render, or the host's render of the whole
// sequence), the picture it gives judged by its pixels against the host's
// synthetic source, the effects applied to it, and the pictures the host
// handed over given back exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/four_cc.h"
#include "timeline_support.h"

namespace {

using namespace timeline_support;
using host::ClipNode;
using host::CompositorNode;
using host::MediaNode;
using host::PixelCode;
using host::TimelineNode;
using host::TimelineSequence;
using synthetic_pictures::Compare;
using synthetic_pictures::SourceIn;
using synthetic_pictures::SourceRgb;

bool HaveTools() { return HaveTool("ffmpeg") && HaveTool("convert"); }

// The mean of each channel over blocks of 16 x 18 pixels of an RGB picture
// of the sequence's size.
std::vector<uint8_t> BlockMeans(const std::vector<uint8_t>& rgb) {
  constexpr int kBlockW = 16, kBlockH = 18, kW = 320, kH = 180;
  std::vector<uint8_t> out;
  for (int by = 0; by < kH / kBlockH; ++by)
    for (int bx = 0; bx < kW / kBlockW; ++bx)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int y = by * kBlockH; y < (by + 1) * kBlockH; ++y)
          for (int x = bx * kBlockW; x < (bx + 1) * kBlockW; ++x)
            sum += rgb[size_t(3 * (y * kW + x) + c)];
        out.push_back(uint8_t(sum / (kBlockW * kBlockH)));
      }
  return out;
}

#define REQUIRE_CLIP_TOOLS()                                                                 \
  if (!HaveTools()) {                                                                        \
    GTEST_SKIP() << "ffmpeg or ImageMagick is missing (scripts/install-deps installs both)"; \
  }

class CompositorRenderTest : public TimelineTest {
 protected:
  // The picture is the host's 8-bit 4:2:2 rendering of a source frame, byte
  // for byte.
  void ExpectYuvOf(CUtilFrame* frame, int64_t source, const std::string& what) {
    ASSERT_NE(frame, nullptr) << what;
    EXPECT_EQ(frame->QueryFormat(), uint32_t(kFb8BitYuv)) << what;
    ASSERT_EQ(frame->QueryWidth(), kWidth) << what;
    ASSERT_EQ(frame->QueryHeight(), kHeight) << what;
    Compare(Rows(frame, 2 * kWidth), SourceIn("uyvy", kWidth, kHeight, source), 0, 0, what);
  }
  // The picture (ARGB or 10-bit DPX) is the source frame's RGB.
  void ExpectRgbOf(CUtilFrame* frame, int64_t source, int maxDiff, double maxMean,
                   const std::string& what) {
    ASSERT_NE(frame, nullptr) << what;
    ASSERT_EQ(frame->QueryWidth(), kWidth) << what;
    ASSERT_EQ(frame->QueryHeight(), kHeight) << what;
    Compare(CardRgb(frame), SourceRgb(kWidth, kHeight, source), maxDiff, maxMean, what);
  }
  static std::vector<PrPixelFormat> Formats(std::initializer_list<const char*> names) {
    std::vector<PrPixelFormat> out;
    for (const char* name : names) {
      uint32_t code = 0;
      host::ParsePixelCode(name, &code);
      out.push_back(code);
    }
    return out;
  }
  // A clip the host renders clip by clip (no file of its own).
  TimelineNode HostClip(int32_t id, const host::ClipSpec& spec, int32_t alphaType = 0,
                        double speed = 1.0, std::vector<TimelineNode> effects = {}) {
    host_.AddClip(id, spec);
    host::MediaClip clip = Clip("/generated/clip" + std::to_string(id), id, "RAW ");
    clip.alphaType = alphaType;
    clip.speed = speed;
    return ClipNode(MediaNode(clip), std::move(effects));
  }
  // A frame of the sequence and the synthetic picture it shows, from a
  // file of RGB or of 4:2:2.
  struct Shown {
    int64_t frame;
    int64_t source;
    bool rgb;
  };
  void ExpectRenderShows(const Shown& c) {
    const std::string what = "frame " + std::to_string(c.frame);
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(c.frame, picture, lut)) << what;
    if (c.rgb) {
      ExpectRgbOf(picture.get(), c.source, 1, 0.5, what);
    } else {
      ExpectYuvOf(picture.get(), c.source, what);
    }
  }
  TimelineNode FileClip(const std::string& path, const char (&subtype)[5], int32_t alphaType = 0,
                        double speed = 1.0, int32_t fieldType = 0) {
    host::MediaClip clip = Clip(path, 1, subtype);
    clip.alphaType = alphaType;
    clip.speed = speed;
    clip.fieldType = fieldType;
    return ClipNode(MediaNode(clip));
  }
};

// ---- The host's road -------------------------------------------------------------

TEST_F(CompositorRenderTest, TheHostRendersTheFramesThePlayerCannotMake) {
  TimelineSequence sequence;
  sequence.segments.push_back(
      Segment(0, 10,
              host::TransitionNode(Frames(10),
                                   {FileClip("/m/a.mov", "2vuy"), FileClip("/m/b.mov", "2vuy")})));
  sequence.segments.push_back(Segment(10, 20, host::MulticamNode({FileClip("/m/a.mov", "2vuy")})));
  sequence.segments.push_back(Segment(
      20, 30, ClipNode(MediaNode(Clip("/m/a.mov", 1, "2vuy")), {}, Frames(2))));  // a held frame
  sequence.segments.push_back(Segment(30, 40, FileClip("/m/a.avi", "2vuy")));
  sequence.segments.push_back(
      Segment(40, 50, FileClip("/m/a.mxf", "2vuy")));  // the player has no reader for it
  sequence.segments.push_back(Segment(
      50, 60,
      ClipNode(MediaNode(Clip("/m/a.mov", 1, "2vuy")), {host::EffectNode("AE.Someone Else", {})})));
  Play(sequence);  // and nothing from 60 on

  int renders = 0;
  for (int64_t frame : {3, 13, 23, 33, 43, 53, 63}) {
    const std::string what = "frame " + std::to_string(frame);
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(frame, picture, lut)) << what;
    EXPECT_EQ(lut, nullptr) << what;
    const auto renderList = host_.Renders();
    ASSERT_EQ(int(renderList.size()), ++renders) << what;
    const host::PlayRenderRecord& r = renderList.back();
    EXPECT_EQ(r.playID, kPlayId);
    EXPECT_EQ(r.time, Frames(frame));
    EXPECT_EQ(r.requested, Formats({"uyv7", "uyvy", "bgra"}));
    EXPECT_EQ(r.rect.right, kWidth);
    EXPECT_EQ(r.rect.bottom, kHeight);
    EXPECT_EQ(r.params.quality, 2);
    EXPECT_EQ(r.params.compositeOnBlack, 1);
    ExpectYuvOf(picture.get(), frame, what);
  }
  EXPECT_TRUE(host_.ClipRenders().empty());

  // The second eye of a stereoscopic sequence asks for its own layouts.
  for (const auto& [view, second] : {std::pair<int, const char*>{1, "uyv7"}, {2, "yuy3"}}) {
    FramePtr picture;
    LutPtr lut;
    Render(3, picture, lut, view);
    EXPECT_EQ(host_.Renders().back().requested, Formats({"uyv7", second, "bgra"})) << view;
  }
}

// ---- The player's own road: clip files ----------------------------------------------

TEST_F(CompositorRenderTest, ClipsOfTheProgramsOwnFormatsAreReadFromTheirFiles) {
  REQUIRE_CLIP_TOOLS();
  const std::string movie = Movie("a.mov", 100, 4);
  const std::string dpx = Images("dpx", "dpx", 200, 3, "-depth 10");
  const std::string tga = Images("tga", "tga", 300, 3, "-pix_fmt bgr24");
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 4, FileClip(movie, "2vuy")));
  sequence.segments.push_back(Segment(4, 7, FileClip(dpx, "10rb")));
  sequence.segments.push_back(Segment(7, 10, FileClip(tga, "bgr ")));
  sequence.segments.push_back(Segment(10, 14, FileClip(movie, "2vuy"), 1));  // trimmed by a frame
  sequence.segments.push_back(Segment(14, 16, FileClip(movie, "2vuy", 0, 2.0)));  // twice as fast
  Play(sequence);

  // clang-format off
  const Shown cases[] = {{0, 100, false}, {3, 103, false}, {5, 201, true},  {6, 202, true},
                         {8, 301, true},  {11, 102, false}, {15, 102, false}};
  // clang-format on
  for (const Shown& c : cases) {
    EXPECT_TRUE(Plan(c.frame, &card_)->QueryIsRt()) << "frame " << c.frame;
    ExpectRenderShows(c);
  }
  EXPECT_TRUE(host_.Renders().empty());
  EXPECT_TRUE(host_.ClipRenders().empty());
  for (const std::string& path : {movie, dpx, tga})
    EXPECT_TRUE(cache_.QueryIsOpen(path.c_str())) << path;

  // A card that takes rows top first only gets them turned.
  card_.layouts = {{kFb8BitYuv, false}, {kFbArgb, false}, {kFb10BitDpx, false}};
  for (const Shown& c : {cases[0], cases[2], cases[4]}) {
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(c.frame, picture, lut));
    EXPECT_FALSE(picture->QueryBottomToTop());
    if (c.rgb) {
      ExpectRgbOf(picture.get(), c.source, 1, 0.5, "top first");
    } else {
      ExpectYuvOf(picture.get(), c.source, "top first");
    }
  }
}

// The host times a clip in the sequence: its frames come at the rate the
// host gives the clip, whatever the file tells; past the file's last frame
// the stretch is the host's render of the sequence, while a clip of one
// frame is a still and holds.
TEST_F(CompositorRenderTest, AClipsFramesFollowTheHostsTimingAndEndWithItsFile) {
  REQUIRE_CLIP_TOOLS();
  const std::string movie = Movie("short.mov", 100, 3);
  const std::string still = Images("still", "dpx", 500, 1, "-depth 10");
  host::MediaClip halfRate = Clip(movie, 1, "2vuy");
  halfRate.frameRate = Frames(2);  // each of its frames lasts two of the sequence's
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 5, FileClip(movie, "2vuy")));
  sequence.segments.push_back(Segment(5, 8, FileClip(still, "10rb")));
  sequence.segments.push_back(Segment(8, 12, ClipNode(MediaNode(halfRate))));
  Play(sequence);

  // clang-format off
  const Shown cases[] = {{0, 100, false}, {2, 102, false}, {3, 3, false},   {4, 4, false},
                         {5, 500, true},  {7, 500, true},  {8, 100, false}, {9, 101, false},
                         {10, 101, false}, {11, 102, false}};
  // clang-format on
  for (const Shown& c : cases) ExpectRenderShows(c);
  std::vector<PrTime> rendered;
  for (const host::PlayRenderRecord& r : host_.Renders()) rendered.push_back(r.time);
  EXPECT_EQ(rendered, (std::vector<PrTime>{Frames(3), Frames(4)}));
}

TEST_F(CompositorRenderTest, CutsNestedSequencesAndTracksPickTheirClip) {
  REQUIRE_CLIP_TOOLS();
  const std::string a = Movie("a.mov", 100, 10);
  const std::string b = Movie("b.mov", 200, 10);
  TimelineSequence nested;
  nested.segments.push_back(Segment(0, 10, FileClip(a, "2vuy")));
  const int32_t nestedID = host_.Segments().AddTimeline(nested);
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 5, FileClip(a, "2vuy")));
  sequence.segments.push_back(Segment(5, 10, FileClip(b, "2vuy")));
  sequence.segments.push_back(Segment(10, 20, ClipNode(host::NestedSequenceNode(nestedID))));
  // Two tracks: the upper clip hides the lower one when it is opaque.
  sequence.segments.push_back(
      Segment(20, 25, CompositorNode({FileClip(a, "2vuy"), FileClip(b, "2vuy")})));
  sequence.segments.push_back(
      Segment(25, 30, CompositorNode({FileClip(a, "2vuy"), FileClip(b, "2vuy", 1)})));
  Play(sequence);

  struct Case {
    int64_t frame;
    int64_t source;
    bool host;
  };
  const Case cases[] = {
      {4, 104, false}, {5, 200, false}, {13, 103, false}, {22, 202, false}, {27, 27, true}};
  for (const Case& c : cases) {
    const std::string what = "frame " + std::to_string(c.frame);
    const size_t renders = host_.Renders().size();
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(c.frame, picture, lut)) << what;
    EXPECT_EQ(host_.Renders().size(), renders + (c.host ? 1 : 0)) << what;
    ExpectYuvOf(picture.get(), c.source, what);
  }
}

TEST_F(CompositorRenderTest, AFieldOrderTheCardDoesNotShowIsShiftedByALine) {
  REQUIRE_CLIP_TOOLS();
  const std::string movie = Movie("a.mov", 100, 2);
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 2, FileClip(movie, "2vuy", 0, 1.0, 2)));
  sequence.segments.push_back(Segment(2, 4, FileClip(movie, "2vuy", 0, 1.0, 1)));
  Play(sequence);
  card_.scan = 2;  // the card shows the other field first
  FramePtr picture;
  LutPtr lut;
  ASSERT_TRUE(Render(1, picture, lut));
  EXPECT_EQ(picture->QueryFieldType(), 1);
  // Every line comes from the one below it (the lines move in whole groups
  // of six pixels, the last two of a 320-pixel line stay black).
  const std::vector<uint8_t> got = Rows(picture.get(), 2 * kWidth);
  const std::vector<uint8_t> source = SourceIn("uyvy", kWidth, kHeight, 101);
  const size_t row = 2 * kWidth, groups = 2 * (kWidth / 6 * 6);
  std::vector<uint8_t> moved, below;
  for (int y = 0; y + 1 < kHeight; ++y) {
    moved.insert(moved.end(), got.begin() + long(y * row), got.begin() + long(y * row + groups));
    below.insert(below.end(), source.begin() + long((y + 1) * row),
                 source.begin() + long((y + 1) * row + groups));
  }
  Compare(moved, below, 0, 0, "shifted");
  // A clip of the card's own order goes as it is.
  ASSERT_TRUE(Render(3, picture, lut));
  ExpectYuvOf(picture.get(), 101, "same order");
}

// ---- The player's own road: the host's clip render --------------------------------

TEST_F(CompositorRenderTest, ClipsWithoutAFileComeFromTheHostsClipRender) {
  host::ClipSpec bgra;
  bgra.formats = Formats({"bgra"});
  bgra.sizes = {{kWidth, kHeight}};
  host::ClipSpec withUyvy = bgra;
  withUyvy.formats = Formats({"bgra", "uyvy"});
  host::ClipSpec prefetching = bgra;
  prefetching.prefetch = true;
  prefetching.pendingPolls = 3;
  host::ClipSpec slow = prefetching;
  slow.pendingPolls = 25;
  host::ClipSpec refused = bgra;
  refused.supported = false;

  struct Case {
    const char* what;
    host::ClipSpec spec;
    double speed;
    int64_t clipFrame;  // -1: the host renders the sequence frame instead
    bool yuv;
    int requests;  // frame requests of the clip render
  };
  const Case cases[] = {
      {"8-bit BGRA", bgra, 1.0, 3, false, 1},
      {"4:2:2 offered second", withUyvy, 1.0, 3, true, 1},
      {"half speed", bgra, 0.5, 1, false, 1},  // (3 frames x 0.5, rounded by the host's clock)
      {"prefetched", prefetching, 1.0, 3, false, 4},
      {"prefetched, never ready", slow, 1.0, -1, true, 20},
      {"not the host's to render", refused, 1.0, -1, true, 0},
  };
  int32_t id = 20;
  for (const Case& c : cases) {
    TimelineSequence sequence;
    sequence.segments.push_back(Segment(0, 10, HostClip(++id, c.spec, 0, c.speed)));
    Play(sequence);
    const size_t before = host_.ClipRenders().size(), renders = host_.Renders().size();
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(3, picture, lut)) << c.what;
    const auto requests = host_.ClipRenders();
    EXPECT_EQ(int(requests.size() - before), c.requests) << c.what;
    EXPECT_EQ(host_.Renders().size(), renders + (c.clipFrame < 0 ? 1 : 0)) << c.what;
    if (c.clipFrame >= 0) {
      const host::ClipRenderRecord& last = requests.back();
      EXPECT_TRUE(last.delivered) << c.what;
      EXPECT_EQ(last.clipID, id);
      EXPECT_EQ(last.blocking, !c.spec.prefetch) << c.what;
      EXPECT_EQ(last.clipFrame, c.clipFrame) << c.what;
      EXPECT_EQ(last.size.width, kWidth);
    }
    const int64_t source = c.clipFrame < 0 ? 3 : c.clipFrame;
    if (c.yuv) {
      ExpectYuvOf(picture.get(), source, c.what);
    } else {
      EXPECT_EQ(picture->QueryFormat(), uint32_t(kFbArgb)) << c.what;
      ExpectRgbOf(picture.get(), source, 0, 0, c.what);
    }
    picture.reset();
    EXPECT_EQ(host_.Pictures().Live(), 0) << c.what;
  }
  // The prefetching clip asked for the frame after the one it took.
  EXPECT_EQ(host_.Log().Count("PrefetchFrame"), 2 + 1);
}

TEST_F(CompositorRenderTest, AReducedRenderIsChosenByTheMonitorsReductionAndExpanded) {
  host::ClipSpec reduced;
  reduced.formats = Formats({"bgrx"});
  reduced.sizes = {{40, 22}, {80, 45}, {160, 90}, {kWidth, kHeight}};
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 10, HostClip(30, reduced)));
  Play(sequence);
  for (const auto& [display, width] :
       {std::pair<int, int32_t>{2, 160}, {4, 80}, {1, kWidth}, {3, kWidth}}) {
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(3, picture, lut, 0, display)) << display;
    EXPECT_EQ(host_.ClipRenders().back().size.width, width) << display;
    EXPECT_EQ(picture->QueryFormat(), uint32_t(kFbArgb));
    // Expanded to the frame: over blocks of 16 x 18 pixels, the reduced
    // picture the host rendered, widened by the reduction.
    ASSERT_EQ(picture->QueryWidth(), kWidth);
    const int factor = kWidth / width;
    const std::vector<uint8_t> reducedSource = SourceRgb(width, kHeight / factor, 3);
    std::vector<uint8_t> widened;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &reducedSource[size_t(3 * ((y / factor) * width + x / factor))];
        widened.insert(widened.end(), p, p + 3);
      }
    Compare(BlockMeans(CardRgb(picture.get())), BlockMeans(widened), factor == 1 ? 0 : 8,
            factor == 1 ? 0.0 : 2.0, "reduction " + std::to_string(display));
  }
}

// ---- Effects ------------------------------------------------------------------------------

TEST_F(CompositorRenderTest, EffectsAreAppliedToThePictureOrAsALut) {
  host::ClipSpec bgra;
  bgra.formats = Formats({"bgra"});
  bgra.sizes = {{kWidth, kHeight}};
  using host::BoolParam;
  using host::FloatParam;
  using host::IntParam;
  using host::Steady;
  // A clip with alpha, so that the frame effects stay the player's.
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(
      // clang-format off
      0, 10,
      HostClip(40, bgra, 1, 1.0,
               {host::EffectNode("AE.QOR Utility", {Steady(IntParam(0)), Steady(BoolParam(false)), Steady(IntParam(0)),
                                                   Steady(BoolParam(true)), Steady(FloatParam(100)),
                                                   Steady(FloatParam(0)), Steady(FloatParam(0))})})));
  // clang-format on
  std::vector<std::vector<host::TimelineParamKey>> crop(12, Steady(FloatParam(0)));
  crop[1] = Steady(FloatParam(50));  // the left half cut away
  sequence.segments.push_back(
      Segment(10, 20, HostClip(41, bgra, 1, 1.0, {host::EffectNode("AE.QOR Transform", crop)})));
  sequence.segments.push_back(Segment(
      20, 30,
      HostClip(
          42, bgra, 0, 1.0,
          {host::EffectNode("AE.ADBE Invert", {Steady(IntParam(0)), Steady(FloatParam(0))})})));
  Play(sequence);

  {  // Filled with red.
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(3, picture, lut));
    EXPECT_EQ(lut, nullptr);
    std::vector<uint8_t> red;
    for (int i = 0; i < kWidth * kHeight; ++i) red.insert(red.end(), {255, 0, 0});
    Compare(CardRgb(picture.get()), red, 0, 0, "utility");
  }
  {  // Cropped: black on the left, the picture on the right.
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(13, picture, lut));
    EXPECT_EQ(picture->QueryFormat(), uint32_t(kFbArgb));
    const std::vector<uint8_t> got = CardRgb(picture.get()),
                               want = SourceRgb(kWidth, kHeight, 13 - 10);
    std::vector<uint8_t> left, right, wantRight;
    for (int y = 0; y < kHeight; ++y) {
      const size_t row = size_t(y) * kWidth * 3;
      left.insert(left.end(), got.begin() + long(row), got.begin() + long(row + 150 * 3));
      right.insert(right.end(), got.begin() + long(row + 170 * 3),
                   got.begin() + long(row + 310 * 3));
      wantRight.insert(wantRight.end(), want.begin() + long(row + 170 * 3),
                       want.begin() + long(row + 310 * 3));
    }
    Compare(left, std::vector<uint8_t>(left.size(), 0), 0, 0, "cropped away");
    Compare(right, wantRight, 0, 0, "kept");
  }
  {  // A colour effect leaves the picture and hands out an inverting LUT.
    FramePtr picture;
    LutPtr lut;
    ASSERT_TRUE(Render(23, picture, lut));
    ASSERT_NE(lut, nullptr);
    std::vector<unsigned short> r(CUtilLut::kLevels), g(CUtilLut::kLevels), b(CUtilLut::kLevels);
    lut->Build10Bit(r.data(), g.data(), b.data());
    EXPECT_EQ(r.front(), 1023);
    EXPECT_EQ(b.back(), 0);
    ExpectRgbOf(picture.get(), 3, 0, 0, "under the LUT");
  }
  // A card without colour correction leaves colour effects to the host.
  card_.colorCorrection = false;
  const size_t renders = host_.Renders().size();
  FramePtr picture;
  LutPtr lut;
  ASSERT_TRUE(Render(23, picture, lut));
  EXPECT_EQ(lut, nullptr);
  EXPECT_EQ(host_.Renders().size(), renders + 1);
  ExpectYuvOf(picture.get(), 23, "the host's");
}

// ---- One owner per picture --------------------------------------------------------------

TEST_F(CompositorRenderTest, EveryPictureTheHostHandedOverGoesBackOnceAndNoOtherDoes) {
  host::ClipSpec bgra;
  bgra.formats = Formats({"bgra"});
  bgra.sizes = {{kWidth, kHeight}};
  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 10, HostClip(50, bgra)));
  sequence.segments.push_back(Segment(10, 20, host::MulticamNode({})));
  Play(sequence);

  // A stream that takes no layout the pictures come in: nothing is shown,
  // and what the host rendered is given back.
  card_.layouts = {{kFb10BitDpx, true}};
  for (int64_t frame : {3, 13}) {
    FramePtr picture;
    LutPtr lut;
    EXPECT_FALSE(Render(frame, picture, lut)) << frame;
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(host_.Pictures().Live(), 0) << frame;
  }
  EXPECT_EQ(host_.Pictures().Created(),
            3);  // the clip's and the sequence's at 3, the sequence's at 13

  // A render that fails hands nothing over, and nothing is given back.
  card_.layouts = {{kFb8BitYuv, true}};
  host_.FailRenderAt(int(host_.Renders().size()), kPrSuiteErrorFail);
  FramePtr picture;
  LutPtr lut;
  EXPECT_FALSE(Render(13, picture, lut));
  EXPECT_EQ(host_.Pictures().Created(), 3);

  // A picture kept as it came is given back when its frame goes.
  ASSERT_TRUE(Render(13, picture, lut));
  EXPECT_EQ(host_.Pictures().Live(), 1);
  picture.reset();
  EXPECT_EQ(host_.Pictures().Live(), 0);
  EXPECT_EQ(host_.Pictures().DoubleDisposals(), 0);
  EXPECT_EQ(host_.Pictures().ForeignDisposals(), 0);
}

// A camera format: a DV movie is read decoded to 4:2:2 and shown at its
// own size.
TEST_F(CompositorRenderTest, DvMoviesAreReadDecodedTo422) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is missing (scripts/install-deps installs it)";
  constexpr int32_t kDvWidth = 720, kDvHeight = 480;
  std::vector<uint8_t> raw;
  for (int64_t frame : {400, 401}) {
    const auto picture = SourceIn("uyvy", kDvWidth, kDvHeight, frame);
    raw.insert(raw.end(), picture.begin(), picture.end());
  }
  WriteAll(Dir() / "dv.uyvy", raw);
  const std::string path = (Dir() / "dv.mov").string();
  const ToolRun made = RunTool(
      "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt uyvy422 -s 720x480 -r 30000/1001 -i " +
      Quote((Dir() / "dv.uyvy").string()) + " -c:v dvvideo -pix_fmt yuv411p -tag:v 'dvc ' " +
      Quote(path));
  ASSERT_EQ(made.status, 0) << made.out;

  TimelineSequence sequence;
  sequence.segments.push_back(Segment(0, 2, FileClip(path, "dvc ")));
  pmNewListParms record = host_.NewListRecord(kPlayId, host_.Segments().AddTimeline(sequence));
  record.width = kDvWidth;
  record.height = kDvHeight;
  CTimeline dv;
  dv.Open(host_.StdParms(), &suites_, &settings_);
  dv.SetNewList(&record);
  dv.Parse(host_.StdParms());
  CCompositor compositor;
  compositor.Open(Frames(1), &settings_, &suites_, &dv, &card_);
  dv.Interpolate(&compositor);
  EXPECT_TRUE(compositor.QueryIsRt());
  std::vector<UtilFrameLayout> layouts = card_.Describe(kDvWidth, kDvHeight);
  CUtilFrame* f = nullptr;
  CUtilLut* l = nullptr;
  ASSERT_TRUE(compositor.Render(&cache_, PrRect{0, 0, kDvWidth, kDvHeight}, f, l, layouts.data(),
                                int(layouts.size()), 0, 1));
  FramePtr picture(f);
  EXPECT_EQ(l, nullptr);
  EXPECT_TRUE(host_.Renders().empty());
  EXPECT_EQ(picture->QueryFormat(), uint32_t(kFb8BitYuv));
  ASSERT_EQ(picture->QueryWidth(), kDvWidth);
  ASSERT_EQ(picture->QueryHeight(), kDvHeight);
  // DV is lossy: close to frame 401, and nearer to it than to frame 400.
  const std::vector<uint8_t> got = Rows(picture.get(), 2 * kDvWidth);
  auto meanDifference = [&](int64_t frame) {
    const auto want = SourceIn("uyvy", kDvWidth, kDvHeight, frame);
    double sum = 0;
    for (size_t i = 0; i < got.size(); ++i) sum += std::abs(int(got[i]) - int(want[i]));
    return sum / double(got.size());
  };
  EXPECT_LT(meanDifference(401), 1.0);
  EXPECT_LT(meanDifference(401), meanDifference(400));
  picture.reset();
  dv.Close();
}

}  // namespace
