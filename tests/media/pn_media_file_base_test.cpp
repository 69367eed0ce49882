// The states every handler shares, seen only through PnMediaFileBase, and
// the RED placeholder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "media/pn_media_red.h"
#include "media/pn_media_registry.h"
#include "media/pn_media_wav.h"
#include "media/pn_media_yuv.h"
#include "media_test_util.h"

using namespace media_test;

namespace {

// These tests pin down what a media handler answers when called through its PnMediaFileBase
// pointer in the wrong state, with a bad argument, or for something it does not support.
// HandlerCase rows drive the parameterized HandlerStates suite: one handler instance writes a
// small clip, then a second one is walked through fresh, open and closed states in an order that
// matters, since each step relies on the state left by the one before. The remaining tests need no
// clip: they compare format descriptions, check the fixed answers of PnMediaRed, and use a bare
// subclass to expose the defaults of the base class.
struct HandlerCase {
  const char* label;
  std::function<PnMediaFileBase*()> make;
  PnErr openWithoutAccess;  // the result of an open whose access lacks bit 0
  const char* mediaName;
  const char* imageExtension;
};

// Runs once per HandlerCase row. A further handler needs more than a new row if its output has
// another name, because MakeClip can return just the two paths spelled out at its end.
class HandlerStates : public MediaTest, public ::testing::WithParamInterface<HandlerCase> {
 protected:
  // Makes a readable clip and returns the path to open.
  std::string MakeClip() {
    // This handler is local to the helper, so the instance under test has not yet created or
    // opened anything when its checks begin.
    std::unique_ptr<PnMediaFileBase> h(GetParam().make());
    PnMediaWriteFormat f = AudioFormat(kPnAudio16au, 16, 2, 48000.0f);
    // The number of image write formats tells the two kinds of handler apart: above zero the audio
    // format is turned into a video one, otherwise it is used as it is.
    if (h->GetNumImageWriteFormats() > 0) {
      f.mediaType = kPnMediaVideo;
      f.image.pixelFormat = kPixFmt_2vuy;
      f.image.orientation = kPnTopToBottom;
      f.image.width = 720;
      f.image.height = 480;
      f.openFirst = 1;
    }
    EXPECT_EQ(h->CreateMediaFile("clip", nullptr, dir_.c_str(), dir_.c_str(), &f, 4, 31, 0), 0);
    // One buffer serves both branches. A 720x480 frame at two bytes per pixel has rows of 1440
    // bytes, and 1440 * 480 = 691200; the audio write takes the first 4000 bytes, which is 1000
    // stereo frames of 16-bit samples.
    std::vector<uint8_t> data(691200, 16);
    auto w = Zeroed<PnImageWriteFormat>();
    w.pixelFormat = kPixFmt_2vuy, w.width = 720, w.height = 480, w.bytesPerRow = 1440;
    w.orientation = kPnTopToBottom, w.source = data.data(), w.sourceSize = 691200;
    auto a = Zeroed<PnAudioWriteFormat>();
    a.samples = data.data(), a.byteCount = 4000;
    // The conditional makes just one of the two calls, so a sequence gets a single image and no
    // audio.
    EXPECT_EQ(h->GetNumImageWriteFormats() > 0 ? h->WriteImageFrame(&w) : h->WriteAudioSample(&a),
              0);
    EXPECT_EQ(h->Close(), 0);
    // The format count still answers after Close, so it can pick the name here too. For a sequence
    // the path is that of the first numbered image, not the bare clip name.
    return Path(h->GetNumImageWriteFormats() > 0 ? "clip_000000.yuv" : "clip.wav");
  }
};

TEST_P(HandlerStates, ClosedOpenAndClosedAgain) {
  const HandlerCase& c = GetParam();
  const std::string path = MakeClip();
  std::unique_ptr<PnMediaFileBase> h(c.make());

  // Fresh: descriptions answer, everything else says nothing is open.
  char text[kPnMediaTextChars];
  ASSERT_EQ(h->GetMediaName(text), 0);
  EXPECT_STREQ(text, c.mediaName);
  // The return value is left unchecked because the two handlers differ: WAV fills in the text yet
  // reports the request as unsupported.
  h->GetMediaImageExtension(text);
  EXPECT_STREQ(text, c.imageExtension);
  // The cast is needed to choose between the char and wchar_t overloads, which a plain nullptr
  // would leave ambiguous.
  EXPECT_EQ(h->GetMediaName(static_cast<char*>(nullptr)), kPnErrInvalidParameter);
  ASSERT_EQ(h->GetVideoFileName(text), 0);
  EXPECT_STREQ(text, "None");
  EXPECT_EQ(h->Close(), kPnErrFailure);
  auto rf = EmptyRead();
  // Seeding a nonzero value proves that the refused call clears the struct rather than leaving it
  // alone. The write format below is checked the same way.
  rf.frameCount = 99;
  EXPECT_EQ(h->GetMediaReadFormat(&rf), kPnErrInvalidParameter);
  EXPECT_EQ(V(rf.frameCount), 0u);
  auto wf = Zeroed<PnMediaWriteFormat>();
  wf.timeScale = 99;
  EXPECT_EQ(h->GetMediaWriteFormat(&wf), kPnErrInvalidParameter);
  EXPECT_EQ(V(wf.timeScale), 0u);
  auto iw = Zeroed<PnImageWriteFormat>();
  EXPECT_EQ(h->WriteImageFrame(&iw), kPnErrFailure);
  EXPECT_EQ(h->SetUsageLevel(0.5), 0.5);
  h->SetStereo3DView(2);
  EXPECT_EQ(h->QueryStereo3DView(), 2);
  EXPECT_EQ(h->QueryIsStereo3D(), 0);

  // Opening.
  EXPECT_EQ(h->OpenMediaFile(path.c_str(), 0, nullptr, nullptr, 1, 13, 0, 0),
            kPnErrInvalidParameter);
  EXPECT_EQ(h->OpenMediaFile(path.c_str(), 0, nullptr, &rf, kPnAccessOpenAlways, 13, 0, 0),
            c.openWithoutAccess);
  // A missing file gives the same error as an access without bit 0. Neither failure may leave the
  // handler half open, or the successful open that follows would be refused.
  EXPECT_EQ(h->OpenMediaFile(Path("missing.yuv").c_str(), 0, nullptr, &rf, 1, 13, 0, 0),
            c.openWithoutAccess);
  // An ASSERT, since the checks below mean nothing unless the handler is open.
  ASSERT_EQ(h->OpenMediaFile(path.c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(h->OpenMediaFile(path.c_str(), 0, nullptr, &rf, 1, 13, 0, 0), kPnErrHandleAlreadyOpen);
  EXPECT_EQ(h->CreateMediaFile("x", nullptr, dir_.c_str(), dir_.c_str(), &wf, 4, 31, 0),
            kPnErrHandleAlreadyOpen);
  EXPECT_EQ(h->DeleteLastCreateFile(), kPnErrFailure);
  EXPECT_EQ(h->DeleteLastOpenFile(), kPnErrFailure);
  EXPECT_EQ(h->WriteImageFrame(&iw), kPnErrFailure);  // open for the other direction
  EXPECT_EQ(h->QuietFile(0), 0);
  EXPECT_EQ(h->QuietFile(1), 0);
  auto again = EmptyRead();
  // Asking again must reproduce, byte for byte, what the open stored in rf. The refused second
  // open was also handed rf, so this catches a change made there too.
  EXPECT_EQ(h->GetMediaReadFormat(&again), 0);
  EXPECT_EQ(std::memcmp(&again, &rf, sizeof rf), 0);
  EXPECT_EQ(h->Close(), 0);
  EXPECT_EQ(h->Close(), kPnErrFailure);
  EXPECT_EQ(h->QuietFile(0), kPnErrFailure);

  // A create whose access asks for no file creates nothing.
  const auto before = Files();
  wf = AudioFormat(kPnAudio16au, 16, 2, 48000.0f);
  // Success here does not mean that a file is open: the directory listing stays the same and the
  // Close that follows fails.
  EXPECT_EQ(h->CreateMediaFile("y", nullptr, dir_.c_str(), dir_.c_str(), &wf, kPnAccessOpenExisting,
                               31, 0),
            0);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(h->Close(), kPnErrFailure);
}

// The label becomes the suffix of the test name, as in
// Handlers/HandlerStates.ClosedOpenAndClosedAgain/yuv. GoogleTest wants these suffixes unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Handlers, HandlerStates,
                         ::testing::Values(HandlerCase{"yuv", [] { return new PnMediaYUV(); },
                                                       kPnErrOpenVideoFile, "YUV Sequence", "yuv"},
                                           HandlerCase{"wav", [] { return new PnMediaWAV(); },
                                                       kPnErrOpenAudioFile, "WAV Audio File",
                                                       "wav"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MediaDescriptions, SequencesOfferTheWavFormatsForTheirAudio) {
  std::unique_ptr<PnMediaFileBase> yuv(new PnMediaYUV());
  std::unique_ptr<PnMediaFileBase> wav(new PnMediaWAV());
  ASSERT_EQ(yuv->GetNumAudioWriteFormats(), 16);
  // The range runs one past each end of the 16 valid indexes, so -1 and 16 check that both
  // handlers reject alike.
  for (int i = -1; i <= 16; ++i) {
    auto a = Zeroed<PnAudioWriteFormatDescription>();
    auto b = Zeroed<PnAudioWriteFormatDescription>();
    EXPECT_EQ(yuv->GetAudioWriteFormatDescription(i, &a),
              wav->GetAudioWriteFormatDescription(i, &b));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(yuv->GetMaxAudioWriteTracks(i), i >= 0 && i < 16 ? 16 : 0);
    // Channels alternate in blocks of four: indexes 0 to 3 are mono, 4 to 7 stereo, and so on.
    // Index 13 gives 13 / 4 = 3, 3 % 2 + 1 = 2, matching the stereo name checked below. Outside
    // the range the answer is 1, while the track count is 0.
    EXPECT_EQ(yuv->GetNumAudioWriteChannels(i), i >= 0 && i < 16 ? (i / 4) % 2 + 1 : 1);
  }
  auto d = Zeroed<PnAudioWriteFormatDescription>();
  ASSERT_EQ(wav->GetAudioWriteFormatDescription(13, &d), 0);
  EXPECT_STREQ(V(d.name), "96kHz 24-bit PCM Stereo");
  EXPECT_EQ(WideText(d.wideName, kPnMediaNameChars), L"96kHz 24-bit PCM Stereo");
  EXPECT_EQ(V(d.audioFormat), kPnAudio24au);
  auto t = Zeroed<PnMediaWriteTypeDescription>();
  yuv->GetMediaWriteTypeDescription(&t);
  EXPECT_EQ((std::vector<int>{V(t.writesVideo), V(t.writesAudio), V(t.audioInSeparateFiles),
                              V(t.audioInContainer)}),
            (std::vector<int>{1, 1, 1, 0}));
  // t still holds the ones from the sequence handler, so the call has to write the zeros itself.
  wav->GetMediaWriteTypeDescription(&t);
  EXPECT_EQ((std::vector<int>{V(t.writesVideo), V(t.writesAudio), V(t.audioInSeparateFiles),
                              V(t.audioInContainer)}),
            (std::vector<int>{0, 1, 0, 0}));
  char text[kPnMediaTextChars];
  EXPECT_EQ(wav->GetMediaImageExtension(text), kPnErrUnsupportedRequest);
  EXPECT_STREQ(text, "wav");
  EXPECT_EQ(yuv->GetMediaAudioExtension(text), 0);
  EXPECT_STREQ(text, "wav");
}

TEST(MediaRed, RefusesToOpenAndDescribesAFixedFrame) {
  std::unique_ptr<PnMediaFileBase> red(new PnMediaRed());
  EXPECT_EQ(red->PnMediaFileID(), kPnMediaIdMovie);
  auto rf = EmptyRead();
  EXPECT_EQ(red->OpenMediaFile("/any/clip.r3d", 0, nullptr, &rf, 1, 13, 0, 0), kPnErrFailure);
  EXPECT_EQ(red->GetMediaReadFormat(nullptr), 0);
  // The description is available even though the open has just failed, so a filled format is no
  // sign of an open clip.
  ASSERT_EQ(red->GetMediaReadFormat(&rf), 0);
  EXPECT_EQ(V(rf.mediaType), kPnMediaVideo);
  EXPECT_EQ(V(rf.image.pixelFormat), kPixFmt_bgrA);
  EXPECT_EQ(V(rf.nativeFormat), kPixFmt_bgrA);
  EXPECT_EQ(V(rf.image.width), 1920);
  EXPECT_EQ(V(rf.image.height), 1080);
  // Four bytes per pixel: 1920 * 4 = 7680 per row, and 1080 such rows make up fileBytes.
  EXPECT_EQ(V(rf.image.bytesPerRow), 7680u);
  EXPECT_EQ(V(rf.image.fileBytes), 1920u * 1080 * 4);
  EXPECT_EQ(V(rf.image.parNum), 2);
  EXPECT_EQ(V(rf.frameCount), 0u);
  // Scale over rate is the frame rate: 24000 / 1001, about 23.976 frames per second.
  EXPECT_EQ(V(rf.timeScale), 24000u);
  EXPECT_EQ(V(rf.timeRate), 1001u);
  char text[8] = "keep";
  EXPECT_EQ(red->GetMediaName(text), kPnErrUnsupportedRequest);
  EXPECT_STREQ(text, "keep");
  auto wf = Zeroed<PnMediaWriteFormat>();
  EXPECT_EQ(red->CreateMediaFile("x", nullptr, "/tmp", "/tmp", &wf, 4, 31, 0),
            kPnErrUnsupportedRequest);
  EXPECT_EQ(red->GetTotalFrames(), 0);
  EXPECT_EQ(red->GetVideoFileHandle(), nullptr);
  // Close succeeds with nothing open, unlike the YUV and WAV handlers, which report a failure.
  EXPECT_EQ(red->Close(), 0);
  EXPECT_EQ(red->DeleteLastOpenFile(), kPnErrUnsupportedRequest);
  // This handler departs from the base class, whose answer to these two streaming calls is 0.
  EXPECT_EQ(red->StartStreaming(), kPnErrUnsupportedRequest);
  EXPECT_EQ(red->IsAsyncWriteComplete(0), kPnErrUnsupportedRequest);
}

// What a handler does not override answers "unsupported" and writes
// nothing: a new format states only what it does.
class BareHandler : public PnMediaFileBase {
 public:
  explicit BareHandler(const PnMediaFormat* row = nullptr) : PnMediaFileBase(row) {}
  // The one override, so the other answers in the tests below come from the base class.
  int32_t PnMediaFileID() override { return kPnMediaIdFile; }
};

TEST(MediaDefaults, WhatAHandlerDoesNotDoIsUnsupportedAndWritesNothing) {
  BareHandler h;
  auto rf = EmptyRead();
  auto wf = Zeroed<PnMediaWriteFormat>();
  auto ir = Zeroed<PnImageReadFormat>();
  auto iw = Zeroed<PnImageWriteFormat>();
  auto ar = Zeroed<PnAudioReadFormat>();
  auto aw = Zeroed<PnAudioWriteFormat>();
  auto meta = Zeroed<PnFrameMetaData>();
  auto file = std::make_unique<PnFileMetaData>();
  // The lambdas capture by reference and run only in the loop below, so the structs above must
  // stay in scope until then.
  const std::vector<std::pair<const char*, std::function<PnErr()>>> refused = {
      {"open", [&] { return h.OpenMediaFile("/x/clip.dpx", 0, nullptr, &rf, 1, 13, 0, 0); }},
      {"create", [&] { return h.CreateMediaFile("clip", nullptr, "/x", "/x", &wf, 4, 31, 0); }},
      {"read image", [&] { return h.ReadImageFrame(&ir); }},
      {"read audio", [&] { return h.ReadAudioSample(&ar); }},
      {"write image", [&] { return h.WriteImageFrame(&iw); }},
      {"write audio", [&] { return h.WriteAudioSample(&aw); }},
      {"frame metadata", [&] { return h.ReadFrameMetaData(0, &meta); }},
      {"file metadata", [&] { return h.ReadFileMetaData(file.get()); }},
      {"read format", [&] { return h.GetMediaReadFormat(&rf); }},
      {"write format", [&] { return h.GetMediaWriteFormat(&wf); }},
      {"quiet", [&] { return h.QuietFile(0); }},
      {"close", [&] { return h.Close(); }},
      {"delete", [&] { return h.DeleteLastCreateFile(); }},
  };
  // The calls share one expectation, so the streamed label is what identifies the one that failed.
  for (const auto& [what, call] : refused) EXPECT_EQ(call(), kPnErrUnsupportedRequest) << what;
  // Eight characters are enough only while these calls write nothing; a handler that answers needs
  // kPnMediaTextChars.
  char text[8] = "keep";
  wchar_t wide[8] = L"keep";
  EXPECT_EQ(h.GetMediaName(text), kPnErrUnsupportedRequest);
  EXPECT_EQ(h.GetMediaImageExtension(wide), kPnErrUnsupportedRequest);
  EXPECT_EQ(h.GetVideoFileName(text), kPnErrUnsupportedRequest);
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(std::wstring(wide), L"keep");
  EXPECT_EQ(h.GetTotalFrames(), 0);
  EXPECT_EQ(h.GetTotalSamples(0), 0);
  EXPECT_EQ(h.GetNumImageWriteFormats(), 0);
  EXPECT_EQ(h.GetVideoFileHandle(), nullptr);
  // Nothing to start or wait for in a handler that writes as it is called.
  EXPECT_EQ(h.StartStreaming(), 0);
  EXPECT_EQ(h.IsAsyncWriteComplete(0), 0);
}

TEST(MediaDefaults, AHandlerWithARowIsNamedByIt) {
  // With a row the same base methods answer from its fields. Of the two extensions the first, xyz,
  // is returned for both image and audio.
  static constexpr PnMediaFormat kRow{
      .key = "XYZ", .name = "XYZ Clip", .extensions = {"xyz", "xy"}};
  BareHandler h(&kRow);
  char text[kPnMediaTextChars];
  wchar_t wide[kPnMediaTextChars];
  ASSERT_EQ(h.GetMediaName(text), 0);
  EXPECT_STREQ(text, "XYZ Clip");
  ASSERT_EQ(h.GetMediaImageExtension(wide), 0);
  EXPECT_EQ(std::wstring(wide), L"xyz");
  ASSERT_EQ(h.GetMediaAudioExtension(text), 0);
  EXPECT_STREQ(text, "xyz");
  EXPECT_EQ(h.GetMediaName(static_cast<char*>(nullptr)), kPnErrInvalidParameter);
}

}  // namespace
