// The compositor's plan of a frame: which clips the player can play
// itself, which clip hides the ones below it, and which effects, layers
// and transitions send the frame to the host.
#include <gtest/gtest.h>

#include <string>

#include "timeline_support.h"

namespace {

using namespace timeline_support;

class CompositorPlanTest : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    const pmNewListParms record = host_.NewListRecord(kPlayId, 0);
    timeline_.SetNewList(&record);
  }
  std::unique_ptr<CCompositor> Empty() {
    auto compositor = std::make_unique<CCompositor>();
    compositor->Open(Frames(5), &settings_, &suites_, &timeline_, &card_);
    return compositor;
  }
  // A clip of the sequence's size, opaque unless told.
  static void Add(CCompositor& c, const char* path, const char (&subtype)[5],
                  int32_t width = kWidth, int32_t height = kHeight, int32_t alphaType = 0,
                  bool preview = false, int32_t fieldType = 0, int32_t backwards = 0) {
    c.AddClip(path, HostCode(subtype), 1, 0, width, height, 0, 1, 1, Spec().TicksPerFrame(),
              fieldType, preview, alphaType, 0, 1.0, backwards, nullptr);
  }
};

TEST_F(CompositorPlanTest, KnowsWhichClipsThePlayerPlaysItself) {
  struct Case {
    const char* path;
    const char* subtype;
    bool rgbCard;
    bool realTime;
    bool needsHost;
  };
  const Case cases[] = {
      // clang-format off
      {"/m/clip.MOV", "abcd", true, true, false},    // the extension in any case, any subtype
      {"/m/clip.dpx", "10rb", true, true, false},
      {"/m/clip.cin", "10rb", true, true, false},
      {"/m/clip.cin", "rgb ", true, false, false},   // only its own subtype
      {"/m/clip.avi", "2vuy", true, false, false},   // not a kind the player plays
      {"/m/dir.mov/bars", "RAW ", true, true, true},  // no extension: the host renders it clip by clip
      {"/m/bars", "2vuy", true, false, false},
      {"/m/clip.mxf", "2vuy", true, true, false},
      // A card without RGB at this size plays only what becomes Y'CbCr.
      {"/m/clip.mov", "2vuy", false, true, false},
      {"/m/clip.dpx", "10rb", false, false, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    card_.rgb = c.rgbCard;
    uint32_t subtype = 0;
    host::ParseTypeCode(c.subtype, &subtype);
    bool needsHost = !c.needsHost;
    EXPECT_EQ(Empty()->QueryIsClipRt(c.path, subtype, kWidth, kHeight, 0, &needsHost), c.realTime)
        << c.path;
    if (c.realTime) {
      EXPECT_EQ(needsHost, c.needsHost) << c.path;
    }
  }
}

TEST_F(CompositorPlanTest, ASizeItCannotCopyNeedsTheCardsScaler) {
  const uint32_t subtype = HostCode("2vuy");
  // A clip of another height, to be scaled to the frame.
  EXPECT_TRUE(Empty()->QueryIsClipRt("/m/a.mov", subtype, 320, 240, 0, nullptr));
  EXPECT_FALSE(Empty()->QueryIsClipRt("/m/a.mov", subtype, 320, 240, 1, nullptr));
  card_.scales.push_back({320, 240, kWidth, kHeight});
  EXPECT_TRUE(Empty()->QueryIsClipRt("/m/a.mov", subtype, 320, 240, 1, nullptr));
}

TEST_F(CompositorPlanTest, AClipHidesWhatLiesBelowWhenItCoversTheFrameOpaquely) {
  struct Case {
    int32_t width, height, num, den, alphaType, ignoreAlpha;
    bool covers;
  };
  const Case cases[] = {
      {320, 180, 1, 1, 0, 0, true},   {319, 180, 1, 1, 0, 0, false},
      {320, 179, 1, 1, 0, 0, false},  {240, 180, 4, 3, 0, 0, true},  // widened by its pixel aspect
      {320, 180, 10, 11, 0, 0, true},                                // 10/11 counts as square
      {320, 180, 1, 0, 0, 0, true},                                  // no aspect: square
      {320, 180, 1, 1, 1, 0, false},                                 // with alpha
      {320, 180, 1, 1, 1, 1, true},                                  // alpha ignored
      {320, 180, 1, 1, 2, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        Empty()->QueryIsClipObscuring(c.width, c.height, c.num, c.den, c.alphaType, c.ignoreAlpha),
        c.covers)
        << c.width << "x" << c.height << " " << c.num << "/" << c.den << " alpha " << c.alphaType;
}

TEST_F(CompositorPlanTest, PlaysOneClipAndLeavesMixingToTheHost) {
  {  // One clip: real time, named.
    auto c = Empty();
    Add(*c, "/m/a.mov", "2vuy");
    EXPECT_TRUE(c->QueryIsRt());
    CUtilString name("old");
    EXPECT_TRUE(c->QueryCurrentClip(name));
    EXPECT_TRUE(name.QueryIsSame("/m/a.mov"));
  }
  {  // A clip with alpha over another: the host mixes them.
    auto c = Empty();
    Add(*c, "/m/a.mov", "2vuy");
    c->IncrementLayerNumber();
    Add(*c, "/m/b.mov", "2vuy", kWidth, kHeight, 1);
    EXPECT_FALSE(c->QueryIsRt());
    CUtilString name;
    c->QueryCurrentClip(name);
    EXPECT_TRUE(name.QueryIsSame(" "));
  }
  {  // An opaque clip over another hides it: real time again, with the upper.
    auto c = Empty();
    Add(*c, "/m/a.mov", "2vuy", kWidth, kHeight, 1);
    c->IncrementLayerNumber();
    Add(*c, "/m/b.mov", "2vuy");
    EXPECT_TRUE(c->QueryIsRt());
    EXPECT_STREQ(c->QueryLayer(0).path, "/m/b.mov");
    EXPECT_TRUE(c->QueryFullFrameClipPresent());
  }
  {  // A 1280 x 1080 preview has pixels of 3/2.
    auto c = Empty();
    Add(*c, "/m/p.mov", "2vuy", 1280, 1080, 0, true);
    EXPECT_TRUE(c->QueryIsRt());
    EXPECT_TRUE(c->QueryRtOverride());
    EXPECT_DOUBLE_EQ(c->QueryLayer(0).aspect, 1.5);
  }
  {  // An interlaced clip played backwards, a forced host render, a transition.
    auto c = Empty();
    Add(*c, "/m/a.mov", "2vuy", kWidth, kHeight, 0, false, 2, 1);
    EXPECT_FALSE(c->QueryIsRt());
    auto d = Empty();
    d->ForceAdobeRender(true);
    Add(*d, "/m/a.mov", "2vuy");
    EXPECT_FALSE(d->QueryIsRt());
    auto e = Empty();
    Add(*e, "/m/a.mov", "2vuy");
    e->AddTransition(Frames(10));
    EXPECT_FALSE(e->QueryIsRt());
  }
  {  // Nothing added: no clip name.
    CUtilString name("kept");
    EXPECT_FALSE(Empty()->QueryCurrentClip(name));
    EXPECT_TRUE(name.QueryIsSame("kept"));
  }
}

TEST_F(CompositorPlanTest, EffectsStayRealTimeOnlyWhereThePlayerCanApplyThem) {
  const PrNodeParam on = host::BoolParam(true), off = host::BoolParam(false),
                    zero = host::IntParam(0);
  struct Step {
    int type;
    int parameter;
    PrNodeParam value;
  };
  struct Case {
    const char* what;
    bool fullFrame;
    bool colorCorrection;
    std::vector<Step> steps;
    bool realTime;
  };
  const Case cases[] = {
      {"utility, switch off", false, true, {{kFxUtility, 0, zero}, {kFxUtility, 1, off}}, true},
      {"utility, breaking parameter set", false, true, {{kFxUtility, 1, on}}, false},
      {"transform over a partial clip", false, true, {{kFxTransform, 2, zero}}, true},
      {"transform over a full-frame clip", true, true, {{kFxTransform, 2, zero}}, false},
      {"invert with colour correction", true, true, {{kFxInvert, 0, zero}}, true},
      {"invert without colour correction", true, false, {{kFxInvert, 0, zero}}, false},
      {"parameter 89", false, true, {{kFxUtility, 89, zero}}, true},
      {"parameter 90", false, true, {{kFxUtility, 90, zero}}, false},
      {"unknown effect", false, true, {{kFxUnknown, 0, zero}}, false},
  };
  for (const Case& c : cases) {
    card_.colorCorrection = c.colorCorrection;
    auto comp = Empty();
    Add(*comp, "/m/a.mov", "2vuy", kWidth, kHeight, c.fullFrame ? 0 : 1);
    for (const Step& s : c.steps) comp->AddFx(s.type, s.parameter, s.value);
    EXPECT_EQ(comp->QueryIsRt(), c.realTime) << c.what;
  }
}

TEST_F(CompositorPlanTest, ParametersOfOneEffectGatherAndALayerHoldsSixteenEffects) {
  auto c = Empty();
  Add(*c, "/m/a.mov", "2vuy", kWidth, kHeight, 1);
  c->AddFx(kFxUtility, 4, host::FloatParam(100));
  c->AddFx(kFxUtility, 5, host::FloatParam(50));
  c->AddFx(kFxInvert, 1, host::FloatParam(25));
  const CCompositor::Layer& layer = c->QueryLayer(0);
  ASSERT_EQ(layer.effectCount, 2);
  EXPECT_EQ(layer.effects[0].type, kFxUtility);
  const double kept = layer.effects[0].params[5].doubleValue;  // packed: read by value
  EXPECT_EQ(kept, 50);
  EXPECT_EQ(layer.effects[1].type, kFxInvert);
  for (int i = 2; i < CCompositor::kEffects; ++i)
    c->AddFx(i % 2 ? kFxInvert : kFxUtility, 0, host::IntParam(0));
  EXPECT_TRUE(c->QueryIsRt());
  EXPECT_EQ(layer.effectCount, CCompositor::kEffects);
  c->AddFx(kFxInvert, 0, host::IntParam(0));  // the same effect goes on
  EXPECT_TRUE(c->QueryIsRt());
  c->AddFx(kFxUtility, 0, host::IntParam(0));  // a seventeenth does not
  EXPECT_FALSE(c->QueryIsRt());
  // Effects of a layer above the second.
  auto d = Empty();
  d->IncrementLayerNumber();
  d->IncrementLayerNumber();
  d->AddFx(kFxUtility, 0, host::IntParam(0));
  EXPECT_FALSE(d->QueryIsRt());
}

TEST_F(CompositorPlanTest, TranslatesEffectMatchNamesExactly) {
  for (int type = 1; type < kFxTypes; ++type)
    EXPECT_EQ(CCompositor::TranslateFxType(CCompositor::kFxTable[type].matchName), type);
  EXPECT_EQ(CCompositor::TranslateFxType("AE.QOR transform"), kFxUnknown);
  EXPECT_EQ(CCompositor::TranslateFxType("AE.QOR Transform "), kFxUnknown);
  EXPECT_EQ(CCompositor::TranslateFxType(""), kFxUnknown);
  EXPECT_EQ(CCompositor::TranslateFxType(nullptr), kFxUnknown);
}

}  // namespace
