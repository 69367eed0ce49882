// The stand-in host as an export plug-in reaches it: every suite through
// the basic suite, with the behaviour the plug-in relies on.
#include "host/export_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/four_cc.h"
#include "host/synthetic_source.h"

namespace {

using host::ExportHost;
using host::PixelCode;

template <typename Suite>
const Suite* Acquire(ExportHost& h, const char* name, int32_t version) {
  const void* s = nullptr;
  SPBasicSuite* basic = h.StdParms()->piSuites->utilFuncs->getSPBasicSuite();
  EXPECT_EQ(basic->AcquireSuite(name, version, &s), kSPNoError) << name;
  return static_cast<const Suite*>(s);
}

// Name and version must be those given to Acquire.
void Release(ExportHost& h, const char* name, int32_t version) {
  h.StdParms()->piSuites->utilFuncs->getSPBasicSuite()->ReleaseSuite(name, version);
}

TEST(ExportHost, OffersTheExportSuitesAndThePlayerSet) {
  ExportHost h;
  // The suites are looked up by name and version alone, so the loop below needs no suite types and
  // acquires each one as void.
  const std::pair<const char*, int32_t> suites[] = {
      // clang-format off
      {"MediaCore Export Param Suite", 3},   {"MediaCore Export File Suite", 1},
      {"MediaCore Export Info Suite", 1},    {"Premiere PPix Suite", 1},
      {"Premiere Time Suite", 1},            {"Premiere Memory Manager Suite", 3},
      {"Premiere Window Suite", 1},          {"Premiere Error Suite", 1},
      {"MediaCore Sequence Render Suite", 3}, {"MediaCore Sequence Audio Suite", 1},
      {"MediaCore Export Progress Suite", 2}, {"Premiere Audio Suite", 1},
      // the frame objects' set
      {"MediaCore Video Segment Suite", 3},  {"PremierePlaymodRenderSuite", 4},
      {"Premiere PPix 2 Suite", 2},          {"Premiere Legacy Suite", 1},
      {"Premiere Clip Render Suite", 3},     {"Premiere Scope Render Suite", 2},
      {"Premiere Playmod Audio Suite", 2},   {"MediaCore App Info Suite", 1},
      {"Premiere PPix Creator Suite", 1},    {"Premiere PPix Cache Suite", 3},
      {"Premiere Playmod Device Control Suite", 1}, {"Premiere PPix Creator 2 Suite", 3},
      {"MediaCore StringSuite", 1},          {"Premiere Image Processing Suite", 1},
      // clang-format on
  };
  for (const auto& [name, version] : suites) {
    EXPECT_NE(Acquire<void>(h, name, version), nullptr);
    Release(h, name, version);
  }
  // Every suite in the loop was released again, so the list must be empty here; otherwise the
  // count of one below would not prove anything about the suite kept on purpose.
  EXPECT_TRUE(h.Problems().empty());
  // A suite acquired and kept is a problem at the end.
  Acquire<void>(h, "Premiere Time Suite", 1);
  ASSERT_EQ(h.Problems().size(), 1u);
  EXPECT_NE(h.Problems()[0].find("never released"), std::string::npos);
  Release(h, "Premiere Time Suite", 1);
}

TEST(ExportHost, FileSuiteGivesThePathAsUtf16) {
  ExportHost h;
  auto* file = Acquire<PrSDKExportFileSuite>(h, kPrExportFileSuiteName, kPrExportFileSuiteVersion);
  const uint32_t id = h.AddFileObject("/tmp/Ünïcode/shot0100.dpx");
  int32_t length = 0;
  // A null buffer asks only for the length, which then sizes the string below.
  ASSERT_EQ(file->GetPlatformPath(id, &length, nullptr), 0);
  // The length is in UTF-16 units, not bytes: Ü and ï take one unit each here but two bytes each
  // in UTF-8.
  EXPECT_EQ(length, 26);  // 25 characters and the terminator
  std::u16string path(size_t(length), u'x');
  // One unit short, room for the text but not for its terminator, must already be refused.
  int32_t small = length - 1;
  EXPECT_EQ(file->GetPlatformPath(id, &small, path.data()), kPrSuiteErrorBufferTooSmall);
  ASSERT_EQ(file->GetPlatformPath(id, &length, path.data()), 0);
  // The string was made 26 units long, so the terminator is part of the comparison.
  EXPECT_EQ(path, std::u16string(u"/tmp/Ünïcode/shot0100.dpx") + u'\0');
  EXPECT_NE(file->GetPlatformPath(id + 1, &length, path.data()), 0);
  Release(h, kPrExportFileSuiteName, kPrExportFileSuiteVersion);
}

// Acquires the render and picture suites for each test and releases them in the destructor. The
// host is a member, so it exists before the constructor body runs and is destroyed only after the
// destructor body, which keeps it alive for both.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() {
    render_ = Acquire<PrSDKSequenceRenderSuite>(h_, kPrSequenceRenderSuiteName,
                                                kPrSequenceRenderSuiteVersion);
    ppix_ = Acquire<PrPPixSuite>(h_, kPrPPixSuiteName, kPrPPixSuiteVersion);
  }
  ~RenderTest() override {
    Release(h_, kPrSequenceRenderSuiteName, kPrSequenceRenderSuiteVersion);
    Release(h_, kPrPPixSuiteName, kPrPPixSuiteVersion);
  }
  ExportHost h_;
  const PrSDKSequenceRenderSuite* render_;
  const PrPPixSuite* ppix_;
};

TEST_F(RenderTest, RendersTheFrameAtATimeInTheFirstFormatItKnows) {
  uint32_t id = 0;
  ASSERT_EQ(render_->MakeVideoRenderer(7, &id, h_.Sequence().TicksPerFrame()), 0);
  // The first code is one the host cannot render, so it has to pass over it and take uyvy. The
  // bgra entry shows that the order of the list decides.
  const PrPixelFormat formats[] = {PixelCode("zzzz"), PixelCode("uyvy"), PixelCode("bgra")};
  SequenceRender_ParamsRec params{formats, 3, 64, 36, 1, 1, kPrRenderQuality_High, 0, 1, 0, 1};
  SequenceRender_GetFrameReturnRec got{};
  // The exact start of frame 45 at 29.97, and one tick before it.
  const PrTime t45 = 45 * h_.Sequence().TicksPerFrame();
  for (PrTime t : {t45, t45 - 1}) {
    ASSERT_EQ(render_->RenderVideoFrame(id, t, &params, kRenderCacheType_None, &got), 0);
    PrPixelFormat format = 0;
    ppix_->GetPixelFormat(got.outFrame, &format);
    EXPECT_EQ(format, PixelCode("uyvy"));
    // The picture is the sequence frame at that time.
    std::vector<uint8_t> want(64 * 2 * 36);
    // The two times are one tick apart but belong to frames 45 and 44: a time shows the frame it
    // falls in, not the nearest one. Rows are 64 x 2 = 128 bytes.
    host::RenderPicture(host::SyntheticPicture(64, 36, t == t45 ? 45 : 44), format, want.data(),
                        128);
    char* pixels = nullptr;
    ppix_->GetPixels(got.outFrame, 0, &pixels);
    EXPECT_EQ(std::memcmp(pixels, want.data(), want.size()), 0) << t;
    // Each picture belongs to the caller once rendered and is disposed here; the check for picture
    // problems near the end relies on it.
    ppix_->Dispose(got.outFrame);
  }
  // The last render was the one a tick early, hence 44. The record keeps all three requested
  // formats, not just the one chosen.
  EXPECT_EQ(h_.Renders().back().sequenceFrame, 44);
  EXPECT_EQ(h_.Renders().back().requested.size(), 3u);

  // Nothing it can render: no picture, a failure.
  params.inRequestedPixelFormatArrayCount = 1;
  // With the count cut to 1 only the unknown format is left in the request.
  EXPECT_EQ(render_->RenderVideoFrame(id, 0, &params, 0, &got), kPrSuiteErrorUnsupportedFormat);
  // The structure still held the last picture's handle, already disposed, so a failed render must
  // clear it or a caller might use it again.
  EXPECT_EQ(got.outFrame, nullptr);
  // A render the test makes fail (the fourth call).
  h_.FailRenderAt(3, kPrSuiteErrorOutOfMemory);
  // The index counts from 0 and includes the failed render: two calls in the loop and the
  // unsupported one make the next call number 3. The full format list is put back so that only the
  // ordered failure can stop it.
  params.inRequestedPixelFormatArrayCount = 3;
  EXPECT_EQ(render_->RenderVideoFrame(id, 0, &params, 0, &got), kPrSuiteErrorOutOfMemory);
  EXPECT_EQ(got.outFrame, nullptr);

  EXPECT_EQ(h_.OutstandingVideoRenderers(), 1);
  EXPECT_EQ(render_->ReleaseVideoRenderer(7, id), 0);
  // A second release of the same renderer is refused, so the outstanding count cannot drop below
  // the true number.
  EXPECT_NE(render_->ReleaseVideoRenderer(7, id), 0);
  EXPECT_NE(render_->RenderVideoFrame(id, 0, &params, 0, &got), 0);  // released
  EXPECT_EQ(h_.OutstandingVideoRenderers(), 0);
  EXPECT_TRUE(h_.Pictures().Problems().empty());
  h_.RefuseVideoRenderer(true);
  EXPECT_NE(render_->MakeVideoRenderer(7, &id, 100), 0);
}

// Kept pictures (for timing a plug-in alone): frame f shows frame
// f % count, drawn once; each render is still a picture of its own.
TEST_F(RenderTest, KeptPicturesAreDrawnOnceAndShownAgain) {
  // With two pictures kept, frames 0, 1 and 2 show pictures 0, 1 and 0.
  h_.KeepRenderedPictures(2);
  uint32_t id = 0;
  ASSERT_EQ(render_->MakeVideoRenderer(7, &id, h_.Sequence().TicksPerFrame()), 0);
  const PrPixelFormat formats[] = {PixelCode("uyvy")};
  SequenceRender_ParamsRec params{formats, 1, 64, 36, 1, 1, kPrRenderQuality_High, 0, 1, 0, 1};
  std::vector<std::vector<uint8_t>> shown;
  std::vector<PPixHand> handles;
  for (int64_t frame : {0, 1, 2}) {
    SequenceRender_GetFrameReturnRec got{};
    ASSERT_EQ(
        render_->RenderVideoFrame(id, frame * h_.Sequence().TicksPerFrame(), &params, 0, &got), 0);
    char* pixels = nullptr;
    ppix_->GetPixels(got.outFrame, 0, &pixels);
    // The pixels are copied out so that the comparisons below do not depend on the pictures
    // staying alive.
    shown.emplace_back(pixels, pixels + 64 * 2 * 36);
    handles.push_back(got.outFrame);
  }
  std::vector<uint8_t> want(64 * 2 * 36);
  host::RenderPicture(host::SyntheticPicture(64, 36, 0), PixelCode("uyvy"), want.data(), 128);
  EXPECT_EQ(shown[0], want);
  EXPECT_EQ(shown[2], want);  // frame 2 shows frame 0
  EXPECT_NE(shown[1], want);
  // Both pictures are still undisposed here, so different handles prove two separate pictures;
  // after a dispose a handle might simply have been used again.
  EXPECT_NE(handles[0], handles[2]);
  for (PPixHand h : handles) EXPECT_EQ(ppix_->Dispose(h), 0);
  EXPECT_EQ(render_->ReleaseVideoRenderer(7, id), 0);
  EXPECT_TRUE(h_.Pictures().Problems().empty());
}

TEST(ExportHost, SoundContinuesFromTheStartTimeAcrossReads) {
  host::SequenceSpec seq;
  seq.frames = 30;  // about a second at 29.97
  ExportHost h(seq);
  auto* audio =
      Acquire<PrSDKSequenceAudioSuite>(h, kPrSequenceAudioSuiteName, kPrSequenceAudioSuiteVersion);
  uint32_t stereo = 0, mono = 0;
  const PrTime start = host::kTicksPerSecond / 2;  // sample 24000
  ASSERT_EQ(audio->MakeAudioRenderer(1, start, kPrAudioChannelType_Stereo,
                                     kPrAudioSampleType_32BitFloat, 48000, &stereo),
            0);
  ASSERT_EQ(audio->MakeAudioRenderer(1, 0, kPrAudioChannelType_Mono, kPrAudioSampleType_32BitFloat,
                                     48000, &mono),
            0);
  // The mono variable already holds the renderer read from below, so this refused request must
  // also leave it as it was.
  EXPECT_EQ(audio->MakeAudioRenderer(1, 0, kPrAudioChannelType_Mono, kPrAudioSampleType_16BitInt,
                                     48000, &mono),
            kPrSuiteErrorUnsupportedFormat);
  std::vector<float> l(1000), r(1000), m(1000);
  float* both[2] = {l.data(), r.data()};
  float* one[1] = {m.data()};
  // This read moves the renderer from sample 24000 to 24600. Its samples are overwritten by the
  // next read, which is the one compared.
  ASSERT_EQ(audio->GetAudio(stereo, 600, both, 1), 0);
  ASSERT_EQ(audio->GetAudio(stereo, 1000, both, 1), 0);  // samples 24600 to 25599
  ASSERT_EQ(audio->GetAudio(mono, 1000, one, 1), 0);
  for (int i = 0; i < 1000; i += 111) {
    EXPECT_FLOAT_EQ(l[size_t(i)], host::ToneSample(0, 24600 + i, 48000)) << i;
    EXPECT_FLOAT_EQ(r[size_t(i)], host::ToneSample(1, 24600 + i, 48000)) << i;
    // The mono renderer started at time 0 and has its own position, untouched by the stereo reads.
    // Its sound is the mean of the two channels.
    EXPECT_FLOAT_EQ(m[size_t(i)],
                    (host::ToneSample(0, i, 48000) + host::ToneSample(1, i, 48000)) / 2);
  }
  // Past the sequence's end (30 frames = 48048 samples) there is silence.
  for (int i = 0; i < 23; ++i) audio->GetAudio(stereo, 1000, both, 1);  // up to 48600
  // The reads add up to 24000 + 600 + 24 x 1000 = 48600, so the last buffer starts at sample
  // 47600. Index 447 is then the sequence's last sample and 448 the first one past it.
  EXPECT_NE(l[447], 0.0f);                                              // sample 48047
  EXPECT_EQ(l[448], 0.0f);
  // Two reads before the loop and 23 in it; reads past the end are recorded as well.
  EXPECT_EQ(h.AudioRenderers()[0].reads.size(), 25u);
  EXPECT_EQ(h.OutstandingAudioRenderers(), 2);
  audio->ReleaseAudioRenderer(1, stereo);
  audio->ReleaseAudioRenderer(1, mono);
  EXPECT_EQ(h.OutstandingAudioRenderers(), 0);
  Release(h, kPrSequenceAudioSuiteName, kPrSequenceAudioSuiteVersion);
}

TEST(ExportHost, AudioSuiteInterleavesAndScalesToIntegers) {
  ExportHost h;
  auto* a = Acquire<PrAudioSuite>(h, kPrAudioSuiteName, kPrAudioSuiteVersion);
  // The values cover zero, halves, full scale, twice full scale and one too small for 16 bits.
  float left[] = {0.0f, 0.5f, 1.0f, -1.0f, 2.0f};
  float right[] = {-0.5f, 0.25f, -2.0f, 1e-6f, -0.0f};
  float* ch[2] = {left, right};
  int16_t s16[10];
  ASSERT_EQ(a->ConvertAndInterleaveTo16BitInteger(ch, s16, 2, 5), 0);
  // Left and right alternate. The scale is 32768, so 0.5 gives 16384, while 1.0 would give 32768
  // and is held at 32767; -1.0 fits exactly as -32768.
  const int16_t want16[] = {0, -16384, 16384, 8192, 32767, -32768, -32768, 0, 32767, 0};
  EXPECT_EQ(std::memcmp(s16, want16, sizeof want16), 0);
  // Ten samples of three bytes, so sample k starts at byte 3k: byte 3 is the first right sample, 6
  // the second left and 12 the third left.
  char s24[30];
  ASSERT_EQ(a->ConvertAndInterleaveTo24BitInteger(ch, s24, 2, 5), 0);
  // 0.5 -> 0x400000 and -0.5 -> 0xC00000, three bytes little-endian.
  EXPECT_EQ(std::memcmp(s24 + 3, "\x00\x00\xC0", 3), 0);
  EXPECT_EQ(std::memcmp(s24 + 6, "\x00\x00\x40", 3), 0);
  EXPECT_EQ(std::memcmp(s24 + 12, "\xFF\xFF\x7F", 3), 0);  // held at full scale
  int32_t s32[10];
  ASSERT_EQ(a->ConvertAndInterleaveTo32BitInteger(ch, s32, 2, 5), 0);
  EXPECT_EQ(s32[2], 1 << 30);
  EXPECT_EQ(s32[4], INT32_MAX);
  EXPECT_EQ(s32[5], INT32_MIN);
  // The product with 2^31 is about 2147.48, and the fraction is lost.
  EXPECT_EQ(s32[7], 2147);  // 1e-6 of full scale
  Release(h, kPrAudioSuiteName, kPrAudioSuiteVersion);
}

TEST(ExportHost, ProgressIsObservedAndCanBeCancelled) {
  ExportHost h;
  auto* p = Acquire<PrSDKExportProgressSuite>(h, kPrExportProgressSuiteName,
                                              kPrExportProgressSuiteVersion);
  std::vector<float> seen;
  h.onProgress = [&](float v) { seen.push_back(v); };
  // The index counts from 0, so the third update is the one answered with a cancel. The observer
  // and the record still receive its value.
  h.CancelAtProgress(2);
  EXPECT_EQ(p->UpdateProgressPercent(1, 0.0f), 0);
  EXPECT_EQ(p->UpdateProgressPercent(1, 0.25f), 0);
  EXPECT_EQ(p->UpdateProgressPercent(1, 0.5f), kPrSuiteErrorExportCancelled);
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f}));
  EXPECT_EQ(h.Progress(), seen);
  EXPECT_EQ(h.Log().Count("UpdateProgressPercent", "MediaCore Export Progress Suite"), 3);
  Release(h, kPrExportProgressSuiteName, kPrExportProgressSuiteVersion);
}

TEST(ExportHost, MemoryBlocksAreTracked) {
  ExportHost h;
  auto* m =
      Acquire<PrMemoryManagerSuite>(h, kPrMemoryManagerSuiteName, kPrMemoryManagerSuiteVersion);
  char* a = m->NewPtr(100);
  // A request for 0 bytes still gives a real block, which has to be disposed like any other.
  char* b = m->NewPtr(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  m->DisposePtr(a);
  // The suite is released before the problems are read, so the block still held is the only one
  // reported.
  Release(h, kPrMemoryManagerSuiteName, kPrMemoryManagerSuiteVersion);
  ASSERT_EQ(h.Problems().size(), 1u);
  EXPECT_NE(h.Problems()[0].find("1 memory blocks"), std::string::npos);
  m->DisposePtr(b);
  EXPECT_TRUE(h.Problems().empty());
}

}  // namespace
