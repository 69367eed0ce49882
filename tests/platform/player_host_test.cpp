// The stand-in host as a player module meets it: its standard parameters,
// the suites a player calls and what lies behind them, and the ledgers
// that catch what a player leaves behind.
#include "host/player_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/four_cc.h"
#include "host/host_pixel_formats.h"
#include "host/synthetic_source.h"

namespace {

using host::PixelCode;

// Runs each test against a PlayerHost of its own, since the test framework builds a new fixture
// object per test. Tests reach the host as a player would: from the standard parameters to the
// utility functions, from there to the basic suite, and through that to the suites by name and
// version. Each acquisition is noted in held_, and TearDown gives it back, so a test body never
// releases a suite itself. What the player side did is then read from the host object: its log,
// its picture, memory and segment ledgers, and its records of renders and audio.
class PlayerHostTest : public ::testing::Test {
 protected:
  // A suite as a player acquires it, through the basic suite its standard
  // parameters lead to; released again at the end of the test.
  template <typename Suite>
  const Suite* Acquire(const char* name, int32_t version) {
    SPBasicSuite* basic = host_.StdParms()->piSuites->utilFuncs->getSPBasicSuite();
    const void* suite = nullptr;
    // Not a fatal assertion, because those can only be used in functions that return void. After a
    // failure the pointer is still handed back, so a caller that goes on to use it should check it
    // first.
    EXPECT_EQ(basic->AcquireSuite(name, version, &suite), kSPNoError) << name;
    // Keeps the name pointer, not a copy of the text, so a name passed in must live until TearDown
    // has run. A suite acquired twice is noted twice and released twice.
    held_.push_back({name, version});
    return static_cast<const Suite*>(suite);
  }
  // Runs even when a fatal assertion has left the test body early, so suites are given back on
  // failing runs too.
  void TearDown() override {
    SPBasicSuite* basic = host_.StdParms()->piSuites->utilFuncs->getSPBasicSuite();
    // Release goes by name and version rather than by the suite pointer, which is why held_ stores
    // that pair.
    for (const auto& [name, version] : held_) basic->ReleaseSuite(name, version);
  }
  PlugMemoryFuncs* Memory() { return host_.StdParms()->piSuites->memFuncs; }

  host::PlayerHost host_;
  std::vector<std::pair<const char*, int32_t>> held_;
};

TEST_F(PlayerHostTest, OffersEverySuiteOfThePlayersSet) {
  // Name and version must both match for the broker to hand a suite out. A row added here also
  // changes the total expected after the loop.
  const struct {
    const char* name;
    int32_t version;
  } suites[] = {
      {kPrVideoSegmentSuiteName, kPrVideoSegmentSuiteVersion},
      {kPrPlayModuleRenderSuiteName, kPrPlayModuleRenderSuiteVersion},
      {kPrTimeSuiteName, kPrTimeSuiteVersion},
      {kPrPPixSuiteName, kPrPPixSuiteVersion},
      {kPrPPix2SuiteName, kPrPPix2SuiteVersion},
      {kPrLegacySuiteName, kPrLegacySuiteVersion},
      {kPrClipRenderSuiteName, kPrClipRenderSuiteVersion},
      {kPrScopeRenderSuiteName, kPrScopeRenderSuiteVersion},
      {kPrPlayModuleAudioSuiteName, kPrPlayModuleAudioSuiteVersion},
      {kPrAppInfoSuiteName, kPrAppInfoSuiteVersion},
      {kPrAudioSuiteName, kPrAudioSuiteVersion},
      {kPrPPixCreatorSuiteName, kPrPPixCreatorSuiteVersion},
      {kPrPPixCacheSuiteName, kPrPPixCacheSuiteVersion},
      {kPrPlayModuleDeviceControlSuiteName, kPrPlayModuleDeviceControlSuiteVersion},
      {kPrPPixCreator2SuiteName, kPrPPixCreator2SuiteVersion},
      {kPrStringSuiteName, kPrStringSuiteVersion},
      {kPrImageProcessingSuiteName, kPrImageProcessingSuiteVersion},
  };
  // Only the presence of the suite matters here, so it is acquired as an untyped pointer; the
  // row's name tells which one failed.
  for (const auto& s : suites) EXPECT_NE(Acquire<void>(s.name, s.version), nullptr) << s.name;
  // Seventeen rows, each acquired once and none released before TearDown, so the broker must count
  // 17 as outstanding.
  EXPECT_EQ(host_.Broker().OutstandingTotal(), 17);
  EXPECT_EQ(host_.StdParms()->interfaceVer, host::PlayerHost::kInterfaceVersion);
}

TEST_F(PlayerHostTest, MemoryFunctionsKeepALedger) {
  PlugMemoryFuncs* mem = Memory();
  ASSERT_NE(mem, nullptr);
  char* block = mem->newPtr(4096);
  ASSERT_NE(block, nullptr);
  // Checks that new blocks come zero-filled. The assertion is fatal so that one wrong byte ends
  // the test instead of producing thousands of failures.
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0);
  EXPECT_EQ(mem->getPtrSize(block), 4096u);
  // An address the host never gave out: asking for its size must answer 0, which shows that sizes
  // come from the host's ledger and not from bytes in front of the block.
  char stranger[8];
  EXPECT_EQ(mem->getPtrSize(stranger), 0u);
  EXPECT_EQ(host_.Problems().size(), 1u);  // the block is still out
  mem->disposePtr(block);
  EXPECT_TRUE(host_.Problems().empty());
  // The same address a second time. The host has to recognise it as no longer live and count it as
  // a bad disposal instead of freeing it again.
  mem->disposePtr(block);
  EXPECT_EQ(host_.Memory().BadDisposals(), 1);
  // Simulates running out of memory, so that a player's handling of a null block can be exercised.
  host_.Memory().RefuseAllocations(true);
  EXPECT_EQ(mem->newPtr(10), nullptr);
  // The refused request for 10 bytes is logged like the one for 4096, which makes two. The bad
  // disposal counts among the disposals in the same way.
  EXPECT_EQ(host_.Log().Count("newPtr"), 2);
  EXPECT_EQ(host_.Log().Count("disposePtr"), 2);
}

TEST_F(PlayerHostTest, TimeAndLegacySuitesConvertTheSequencesTimeBase) {
  auto* time = Acquire<PrTimeSuite>(kPrTimeSuiteName, kPrTimeSuiteVersion);
  auto* legacy = Acquire<PrLegacySuite>(kPrLegacySuiteName, kPrLegacySuiteVersion);
  PrTime ticks = 0;
  ASSERT_EQ(time->GetTicksPerSecond(&ticks), 0);
  EXPECT_EQ(ticks, host::kTicksPerSecond);
  // The list record carries the sequence's rate as timeScale over sampleSize. The legacy suite
  // must turn that pair into the same frame length the host's own sequence reports.
  const pmNewListParms list = host_.NewListRecord(7, 1);
  EXPECT_EQ(list.playID, 7);
  PrTime perFrame = 0;
  ASSERT_EQ(legacy->GetTicksPerFrame(list.timeScale, list.sampleSize, &perFrame), 0);
  EXPECT_EQ(perFrame, host_.Sequence().TicksPerFrame());
  // A scale of 25 with a sample size of 1 is 25 frames a second, so one frame lasts a twenty-fifth
  // of the ticks in a second.
  ASSERT_EQ(legacy->GetTicksPerFrame(25, 1, &perFrame), 0);
  EXPECT_EQ(perFrame, host::kTicksPerSecond / 25);
  // A time scale of 0 has no frame length, as the division by it is undefined; the suite must
  // answer with a negative result.
  EXPECT_LT(legacy->GetTicksPerFrame(0, 1, &perFrame), 0);
}

// A sequence of two segments: a clip with an effect, and a nested sequence.
TEST_F(PlayerHostTest, TheSegmentSuiteWalksTheDescribedTimeline) {
  host::SegmentHost& segments = host_.Segments();
  // The nested timeline is added first because the outer sequence refers to it by the ID that
  // AddTimeline returns.
  host::TimelineSequence nested;
  const int32_t nestedID = segments.AddTimeline(nested);
  host::MediaClip clip;
  clip.path = "/media/clip.dpx";
  clip.clipID = 12;
  clip.speed = 0.5;
  host::TimelineNode media = host::MediaNode(clip);
  // Set on the media node but read back through its parent: AcquireInputNode on the clip node
  // returns it as the input's offset.
  media.inputOffset = 1000;
  // Two parameters: the first is 3 at whatever time it is asked for, the second has keys at 0
  // (1.5) and 5000 (2.5). The queries below rely on these positions, 0 and 1.
  host::TimelineNode effect = host::EffectNode(
      "AE.QOR Utility", {host::Steady(host::IntParam(3)),
                         {{0, host::FloatParam(1.5)}, {5000, host::FloatParam(2.5)}}});
  host::TimelineSequence sequence;
  // The leading values are start, end, trim and key, and GetSegmentInfo must return them
  // unchanged. The 3000 given to the clip node comes back later as its frame-hold property.
  sequence.segments.push_back({0, 10000, 250, 41, host::ClipNode(media, {effect}, 3000)});
  // Starts where the first segment ends. Its key, 42, is what the test later uses to acquire the
  // nested node.
  sequence.segments.push_back({10000, 20000, 0, 42, host::NestedSequenceNode(nestedID)});
  const int32_t id = segments.AddTimeline(sequence);

  auto* s = Acquire<PrVideoSegmentSuite>(kPrVideoSegmentSuiteName, kPrVideoSegmentSuiteVersion);
  PrSegmentsID segs = 0;
  ASSERT_EQ(s->AcquireVideoSegments(id, &segs), 0);
  int32_t count = 0;
  ASSERT_EQ(s->GetSegmentCount(segs, &count), 0);
  EXPECT_EQ(count, 2);
  PrTime start = 0, end = 0, trim = 0;
  int64_t key = 0;
  ASSERT_EQ(s->GetSegmentInfo(segs, 0, &start, &end, &trim, &key), 0);
  EXPECT_EQ(end, 10000);
  EXPECT_EQ(trim, 250);
  EXPECT_EQ(key, 41);
  // With two segments the valid indices are 0 and 1, so 2 is the first one out of range and must
  // be an error.
  EXPECT_NE(s->GetSegmentInfo(segs, 2, &start, &end, &trim, &key), 0);

  PrNodeID clipNode = 0, mediaNode = 0, effectNode = 0;
  // Nodes are looked up by the segment's key, 41, not by its index.
  ASSERT_EQ(s->AcquireSegmentNode(segs, 41, &clipNode), 0);
  char type[kPrNodeTypeChars];
  ASSERT_EQ(s->GetNodeType(clipNode, type), 0);
  EXPECT_STREQ(type, kPrNodeTypeClip);
  PrTime offset = 0;
  ASSERT_EQ(s->GetNodeInputCount(clipNode, &count), 0);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(s->AcquireInputNode(clipNode, 0, &offset, &mediaNode), 0);
  EXPECT_EQ(offset, 1000);

  // Properties come as text in blocks of the host's memory functions.
  auto property = [&](PrNodeID node, const char* name) {
    // Turns a property lookup into one comparable string. The text is copied before its block goes
    // back to the host, and a non-zero result takes the place of the text, so a failed lookup
    // cannot pass for a value. Disposing of the block here is what lets the test demand later that
    // no host memory is live.
    char* value = nullptr;
    const PrSuiteError r = s->GetNodeProperty(node, name, &value);
    std::string text = value ? value : "(none)";
    if (value) Memory()->disposePtr(value);
    return r == 0 ? text : "error " + std::to_string(r);
  };
  // Numbers arrive as decimal text: the clip ID 12 as "12" and the speed 0.5 as "0.5", without
  // trailing zeros.
  EXPECT_EQ(property(mediaNode, kPrMediaInstanceString), "/media/clip.dpx");
  EXPECT_EQ(property(mediaNode, kPrMediaClipID), "12");
  EXPECT_EQ(property(mediaNode, kPrMediaClipSpeed), "0.5");
  EXPECT_EQ(property(clipNode, kPrClipFrameHoldAtTime), "3000");
  EXPECT_EQ(property(mediaNode, kPrMediaNestedSequence),
            "error " + std::to_string(kPrSuiteErrorNotFound));

  ASSERT_EQ(s->GetNodeOperatorCount(clipNode, &count), 0);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(s->AcquireOperatorNode(clipNode, 0, &effectNode), 0);
  ASSERT_EQ(s->GetNodeType(effectNode, type), 0);
  EXPECT_STREQ(type, kPrNodeTypeEffect);
  EXPECT_EQ(property(effectNode, kPrEffectFilterMatchName), "AE.QOR Utility");
  ASSERT_EQ(s->GetParamCount(effectNode, &count), 0);
  EXPECT_EQ(count, 2);
  PrNodeParam value{};
  // A parameter without keys has to give its value at a time far past the end of the segment as
  // well.
  ASSERT_EQ(s->GetParam(effectNode, 0, 99999, &value), 0);
  EXPECT_EQ(value.type, kPrParamType_Int32);
  EXPECT_EQ(value.int32Value, 3);
  // Values hold from key to key and are not interpolated: 4999, one tick before the second key,
  // still gives 1.5, and 5000 gives 2.5. A time before the first key, such as -10, takes the first
  // key's value.
  for (const auto& [at, want] : {std::pair<PrTime, double>{4999, 1.5}, {5000, 2.5}, {-10, 1.5}}) {
    ASSERT_EQ(s->GetParam(effectNode, 1, at, &value), 0);
    EXPECT_EQ(double(value.doubleValue), want) << at;
  }

  PrNodeID nestedNode = 0;
  ASSERT_EQ(s->AcquireSegmentNode(segs, 42, &nestedNode), 0);
  EXPECT_EQ(property(nestedNode, kPrMediaNestedSequence), std::to_string(nestedID));

  // Every handle is accounted for until released, and a handle given back
  // twice is caught.
  EXPECT_EQ(segments.LiveHandles(), 5);
  // One segments handle and four nodes (clip, media, effect, nested) are out, and each live handle
  // is reported as a problem of its own.
  EXPECT_EQ(segments.Problems().size(), 5u);
  for (PrNodeID n : {clipNode, mediaNode, effectNode, nestedNode})
    EXPECT_EQ(s->ReleaseVideoNode(n), 0);
  // The refused call must leave the segments handle live, because the proper release on the next
  // line still has to succeed.
  EXPECT_NE(s->ReleaseVideoNode(segs), 0);  // a segments handle is not a node
  EXPECT_EQ(s->ReleaseVideoSegments(segs), 0);
  // Holds because the property helper disposed of each text it was given.
  EXPECT_EQ(host_.Memory().Live(), 0);
  // The five live handles are gone from the list, but the wrong release stays on record: giving
  // things back properly afterwards does not erase it.
  EXPECT_EQ(segments.Problems().size(), 1u);  // the wrong release
  // A second release of the same handle and an unknown sequence ID must both fail rather than be
  // taken as empty work.
  EXPECT_NE(s->ReleaseVideoSegments(segs), 0);
  EXPECT_NE(s->AcquireVideoSegments(999, &segs), 0);
}

TEST_F(PlayerHostTest, TheRenderSuiteRendersTheSequenceInTheFirstFormatItCan) {
  auto* render = Acquire<PrPlayModuleRenderSuite>(kPrPlayModuleRenderSuiteName,
                                                  kPrPlayModuleRenderSuiteVersion);
  auto* ppix = Acquire<PrPPixSuite>(kPrPPixSuiteName, kPrPPixSuiteVersion);
  // In order of preference. The host has no rendering for the first code, so it moves on to the
  // second and never needs the third.
  const PrPixelFormat formats[] = {PixelCode("abcd"), PixelCode("uyv7"), PixelCode("bgra")};
  const PrRect rect{0, 0, 320, 180};
  // The third value, 2, is the quality, which the host's render record must show unchanged.
  const PrPlayRenderParams params{1, 1, 2, 0, 1};
  // One tick past the start of frame 5, so the host has to round the time down to the frame that
  // contains it; the render record must say 5.
  const PrTime time = 5 * host_.Sequence().TicksPerFrame() + 1;
  PPixHand picture = nullptr;
  ASSERT_EQ(render->RenderVideoFrame(3, time, formats, 3, &rect, &params, &picture), 0);
  ASSERT_NE(picture, nullptr);
  PrPixelFormat format = 0;
  ppix->GetPixelFormat(picture, &format);
  EXPECT_EQ(format, PixelCode("uyv7"));
  host::PictureInfo info;
  ASSERT_TRUE(host_.Pictures().Info(picture, &info));
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 180);
  // The synthetic picture of frame 5, drawn as 4:2:2.
  std::vector<uint8_t> want(size_t(info.rowBytes) * 180);
  // Draws the expected picture with the row length the host chose. The picture reports uyv7 while
  // the reference is drawn as uyvy: the test requires the same bytes for both codes.
  ASSERT_TRUE(host::RenderPicture(host::SyntheticPicture(320, 180, 5), PixelCode("uyvy"),
                                  want.data(), info.rowBytes));
  // Compares whole rows, padding included. The reference buffer started out zeroed, so any padding
  // in the host's picture has to be zero too.
  EXPECT_EQ(std::memcmp(host_.Pictures().TopRow(picture), want.data(), want.size()), 0);
  EXPECT_EQ(ppix->Dispose(picture), 0);
  ASSERT_EQ(host_.Renders().size(), 1u);
  EXPECT_EQ(host_.Renders()[0].sequenceFrame, 5);
  EXPECT_EQ(host_.Renders()[0].params.quality, 2);

  // Failures are negative results with no picture.
  const PrPixelFormat unknown[] = {PixelCode("abcd")};
  // The handle still holds the value of the picture disposed of above, so the null check that
  // follows proves that a failing render clears it.
  EXPECT_LT(render->RenderVideoFrame(3, time, unknown, 1, &rect, &params, &picture), 0);
  EXPECT_EQ(picture, nullptr);
  // The same request succeeded earlier, so the failure that follows comes from the one set here
  // and not from the formats or the size.
  host_.FailRenderAt(2, kPrSuiteErrorFail);
  EXPECT_LT(render->RenderVideoFrame(3, time, formats, 3, &rect, &params, &picture), 0);
  EXPECT_EQ(picture, nullptr);
  EXPECT_EQ(render->PlayerSettingsChanged(3), 0);
  EXPECT_EQ(host_.Log().Count("PlayerSettingsChanged", kPrPlayModuleRenderSuiteName), 1);
  EXPECT_TRUE(host_.Pictures().Problems().empty());
}

TEST_F(PlayerHostTest, TheClipRenderSuiteDeliversPrefetchedFramesWhenReady) {
  auto* clips = Acquire<PrClipRenderSuite>(kPrClipRenderSuiteName, kPrClipRenderSuiteVersion);
  auto* ppix = Acquire<PrPPixSuite>(kPrPPixSuiteName, kPrPPixSuiteVersion);
  host::ClipSpec spec;
  spec.prefetch = true;
  // The index given to GetPixelFormat counts through this list: 1 is the second entry, and 2 is
  // past the end and must give the not-found error.
  spec.formats = {PixelCode("BGrx"), PixelCode("bgrx")};
  // The entry of zeros counts like the others, so the suite reports three sizes and index 2 is 960
  // by 540.
  spec.sizes = {{480, 270}, {0, 0}, {960, 540}};
  // After a prefetch, two requests for the frame must be turned away before the third one delivers
  // it.
  spec.pendingPolls = 2;
  spec.rateNumerator = 25;
  spec.rateDenominator = 1;
  host_.AddClip(9, spec);

  int32_t supported = 0, prefetch = 0;
  ASSERT_EQ(clips->SupportsClip(9, &supported, &prefetch), 0);
  EXPECT_TRUE(supported && prefetch);
  // A clip the host does not know is not a failed call: the result is 0 and the answer is in the
  // supported flag.
  ASSERT_EQ(clips->SupportsClip(10, &supported, &prefetch), 0);
  EXPECT_FALSE(supported);
  PrPixelFormat format = 0;
  ASSERT_EQ(clips->GetPixelFormat(9, 1, &format), 0);
  EXPECT_EQ(format, PixelCode("bgrx"));
  EXPECT_EQ(clips->GetPixelFormat(9, 2, &format), kPrSuiteErrorNotFound);
  int32_t count = 0;
  ASSERT_EQ(clips->GetSizeCount(9, format, &count), 0);
  EXPECT_EQ(count, 3);
  PrClipFrameSize size{};
  ASSERT_EQ(clips->GetSize(9, format, 2, &size), 0);
  EXPECT_EQ(size.width, 960);

  const PrTime time = host::kTicksPerSecond * 2;  // frame 50 of the clip
  PPixHand picture = nullptr;
  // The result is the same as for a frame that was prefetched but is not ready, so a caller cannot
  // tell the two cases apart by it.
  EXPECT_EQ(clips->GetFrame(9, time, format, &size, 0, &picture),
            kPrSuiteErrorNotFound);  // not prefetched
  ASSERT_EQ(clips->PrefetchFrame(9, time, format, &size), 0);
  EXPECT_EQ(clips->GetFrame(9, time, format, &size, 0, &picture), kPrSuiteErrorNotFound);
  EXPECT_EQ(clips->GetFrame(9, time, format, &size, 0, &picture), kPrSuiteErrorNotFound);
  ASSERT_EQ(clips->GetFrame(9, time, format, &size, 0, &picture), 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(host_.ClipRenders().back().clipFrame, 50);
  EXPECT_EQ(ppix->Dispose(picture), 0);
  // The flag 1 asks the host to wait. The picture must come on the first call, with no new
  // prefetch and no polls in between.
  ASSERT_EQ(clips->GetFrame(9, time, format, &size, 1, &picture), 0);  // blocking
  EXPECT_EQ(host_.Pictures().Problems().size(), 1u);                   // that picture is still out
  ppix->Dispose(picture);
  // Not one of the sizes the clip was given. Such a request fails even when blocking; the host
  // does not scale to fit.
  const PrClipFrameSize unknown{100, 100};
  EXPECT_NE(clips->GetFrame(9, time, format, &unknown, 1, &picture), 0);
  EXPECT_TRUE(host_.Pictures().Problems().empty());
}

TEST_F(PlayerHostTest, ThePlaymodAudioSuiteHandsOutTheSequencesChannels) {
  auto* audio =
      Acquire<PrPlayModuleAudioSuite>(kPrPlayModuleAudioSuiteName, kPrPlayModuleAudioSuiteVersion);
  const PrPlayAudioFormat format{48000, 32768, {}};
  ASSERT_EQ(audio->PreparePlayerAudio(4, 0, &format), 0);
  PrPlayAudioRange range{};
  // The range starts at a tenth of a second, which at 48000 samples a second is 4800, so the first
  // buffer covers samples 4800 to 4899.
  range.current = host::kTicksPerSecond / 10;  // sample 4800
  ASSERT_EQ(audio->StartAudioRange(4, &range, 0, 1.0f), 0);
  // Each vector holds eight channels of 100 samples end to end; channel c starts at c times 100.
  std::vector<float> first(8 * 100), second(8 * 100);
  float* firstSet[8];
  float* secondSet[8];
  for (int c = 0; c < 8; ++c)
    firstSet[c] = &first[size_t(c) * 100], secondSet[c] = &second[size_t(c) * 100];
  // Two reads into the same buffers, so the second overwrites the first. What is checked below
  // therefore shows that the host moved its position on by the 100 samples already taken.
  ASSERT_EQ(audio->GetNextAudioBuffer(4, firstSet, secondSet, 100), 0);
  ASSERT_EQ(audio->GetNextAudioBuffer(4, firstSet, secondSet, 100), 0);
  // The second buffer starts at sample 4900; a stereo sequence fills the
  // first two of the player's channels, the host's own mix is mono.
  for (int i = 0; i < 100; ++i) {
    ASSERT_FLOAT_EQ(secondSet[0][i], host::ToneSample(0, 4900 + i, 48000)) << i;
    ASSERT_FLOAT_EQ(secondSet[1][i], host::ToneSample(1, 4900 + i, 48000)) << i;
    // Channel 5 stands for those beyond the stereo pair. The suite must leave silence there, not
    // repeat the sound.
    ASSERT_EQ(secondSet[5][i], 0.0f);
    ASSERT_FLOAT_EQ(
        firstSet[3][i],
        (host::ToneSample(0, 4900 + i, 48000) + host::ToneSample(1, 4900 + i, 48000)) / 2)
        << i;
  }
  host::PlayAudioState state;
  // The host notes the size of each read in order, hence two entries of 100.
  ASSERT_TRUE(host_.AudioState(4, &state));
  EXPECT_EQ(state.reads, (std::vector<uint32_t>{100, 100}));
  // Sound only for a player that asked to take it.
  EXPECT_EQ(audio->PrepareHostAudio(5, 0, 0, 1, 0), 0);
  // Player 5 asked the host to play the sound itself, so taking buffers must fail for it although
  // player 4 can.
  EXPECT_NE(audio->GetNextAudioBuffer(5, firstSet, secondSet, 100), 0);
  EXPECT_EQ(audio->SetAudioSpeed(4, 2.0f), 0);
  EXPECT_EQ(audio->StopAudio(4), 0);
  // The state outlives the stop: playing is off, but the speed set just before is still there to
  // be read.
  ASSERT_TRUE(host_.AudioState(4, &state));
  EXPECT_FALSE(state.playing);
  EXPECT_EQ(state.speed, 2.0f);
  // Prepare, start, two reads, the host-audio prepare, the refused read, speed and stop make
  // eight, so a refused call is logged as well.
  EXPECT_EQ(host_.Log().Sequence("Playmod Audio").size(), 8u);
}

TEST_F(PlayerHostTest, TheDeckAnswersAsToldAndSignalsThePlayerWhenItRolls) {
  auto* deck = Acquire<PrPlayModuleDeviceControlSuite>(kPrPlayModuleDeviceControlSuiteName,
                                                       kPrPlayModuleDeviceControlSuiteVersion);
  // Named semaphores are shared across the system; the process ID keeps test runs at the same time
  // from signalling each other.
  const std::string event = "qor-player-host-test-" + std::to_string(getpid());
  // Created with a count of 0, so any count seen later was posted by the host. The leading slash
  // belongs to the semaphore's name only; the host is given the name without it.
  sem_t* sem = sem_open(("/" + event).c_str(), O_CREAT, 0600, 0);
  ASSERT_NE(sem, SEM_FAILED);
  host_.SignalOnDeviceStart(event);
  // Aims the error at the second device call alone: prepare before it and start after it must
  // still succeed.
  host_.SetDeviceResult(1, kPrSuiteErrorFail);
  EXPECT_EQ(deck->PrepareDevice(77), 0);
  EXPECT_EQ(deck->PrerollDevice(77), kPrSuiteErrorFail);
  // The non-blocking wait fails while the count is 0, which shows that neither the prepare nor the
  // failed preroll signalled.
  EXPECT_NE(sem_trywait(sem), 0);
  EXPECT_EQ(deck->StartDevice(77), 0);
  // The first wait takes the one signal that starting the deck posted; the second must find
  // nothing left.
  EXPECT_EQ(sem_trywait(sem), 0);  // signalled once
  EXPECT_NE(sem_trywait(sem), 0);
  EXPECT_EQ(deck->StopDevice(77), 0);
  // Closing only drops this process's hold. Without the unlink the name would stay in the system
  // after the test has ended.
  sem_close(sem);
  sem_unlink(("/" + event).c_str());
  EXPECT_EQ(host_.Log().Sequence("Device Control"),
            (std::vector<std::string>{"Premiere Playmod Device Control Suite::PrepareDevice",
                                      "Premiere Playmod Device Control Suite::PrerollDevice",
                                      "Premiere Playmod Device Control Suite::StartDevice",
                                      "Premiere Playmod Device Control Suite::StopDevice"}));
}

}  // namespace
