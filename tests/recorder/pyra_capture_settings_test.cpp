// The capture engine's settings side: who may change what when, the
// clamps, the writer choice lists of both builds, and the application
// identifier the card is claimed under.
#include <unistd.h>

#include "media/pn_media_registry.h"
#include "pyra_capture_fixture.h"

namespace {

std::string Text(PnErr (PnPyraCapture::*get)(int32_t, char*), PnPyraCapture& e, int32_t i,
                 PnErr* result = nullptr) {
  char text[kPnPyraTextChars] = "unset";
  const PnErr r = (e.*get)(i, text);
  if (result) *result = r;
  return text;
}

TEST_F(PyraCaptureTest, SettersRefuseOutsideTheirStateAndClamp) {
  engine_ = std::make_unique<PnPyraCapture>(PnRecorderBuild::kMovie);
  PnPyraCapture& e = *engine_;
  // Closed: every setter refuses.
  EXPECT_EQ(e.SetHandles(5), kPnErrFailure);
  EXPECT_EQ(e.SetVideoDir(L"/tmp"), kPnErrFailure);
  EXPECT_EQ(e.SetCaptureFileType(0, false), kPnErrFailure);
  ASSERT_EQ(e.OpenCapture(&info_, 0, false), kPnErrSuccess);
  // Open but not active: those needing an active card refuse.
  EXPECT_EQ(e.SetDuration(10), kPnErrFailure);
  EXPECT_EQ(e.SetDefaultClipName(L"x"), kPnErrFailure);
  EXPECT_EQ(e.SetSeqOffset("000010"), kPnErrFailure);
  EXPECT_EQ(e.SetReelName("reel"), kPnErrFailure);
  EXPECT_EQ(e.SetVideoFormat(0), kPnErrFailure);
  EXPECT_EQ(e.SetCaptureFileType(2, false), kPnErrSuccess);
  EXPECT_EQ(e.SetVideoDir(L"/tmp"), kPnErrSuccess);

  struct Clamp {
    PnErr (PnPyraCapture::*set)(int32_t);
    int32_t (PnPyraCapture::*get)() const;
    int32_t in, out;
  };
  const Clamp clamps[] = {
      {&PnPyraCapture::SetHandles, &PnPyraCapture::GetHandles, -5, 0},
      {&PnPyraCapture::SetHandles, &PnPyraCapture::GetHandles, 1500, 999},
      {&PnPyraCapture::SetHandles, &PnPyraCapture::GetHandles, 42, 42},
      {&PnPyraCapture::SetVTRTCInPointOffset, &PnPyraCapture::GetVTRTCInPointOffset, 45, 30},
      {&PnPyraCapture::SetVTRTCInPointOffset, &PnPyraCapture::GetVTRTCInPointOffset, -45, -30},
      {&PnPyraCapture::SetVTRTCInPointOffset, &PnPyraCapture::GetVTRTCInPointOffset, -7, -7},
  };
  for (const Clamp& c : clamps) {
    EXPECT_EQ((e.*c.set)(c.in), kPnErrSuccess) << c.in;
    EXPECT_EQ((e.*c.get)(), c.out) << c.in;
  }

  // The preview step needs the stored card settings on the card.
  EXPECT_EQ(e.Display2Desktop(true, nullptr, false, &owner_, nullptr), kPnErrFailure);
  ASSERT_EQ(e.ActivateCapture(nullptr), kPnErrSuccess);
  EXPECT_EQ(e.Display2Desktop(true, nullptr, false, &owner_, nullptr), kPnErrSuccess);
  EXPECT_EQ(e.SetDuration(250), kPnErrSuccess);
  EXPECT_EQ(e.GetDuration(), 250);
  // A new video format starts the duration over.
  EXPECT_EQ(e.SetVideoFormat(1), kPnErrSuccess);
  EXPECT_EQ(e.GetDuration(), 1);
  char text[kPnPyraTextChars];
  EXPECT_EQ(e.SetReelName(""), kPnErrSuccess);
  e.GetReelName(text);
  EXPECT_STREQ(text, "Untitled");
  // The reel name field holds 31 characters and its terminator.
  EXPECT_EQ(e.SetReelName(std::string(40, 'r').c_str()), kPnErrSuccess);
  e.GetReelName(text);
  EXPECT_EQ(std::string(text), std::string(31, 'r'));
  EXPECT_EQ(e.SetSeqOffset("000123"), kPnErrSuccess);
  e.GetSeqOffset(text);
  EXPECT_STREQ(text, "000123");
  // Names outside their lists.
  EXPECT_EQ(e.SetCaptureType(3), kPnErrFailure);
  EXPECT_EQ(Text(&PnPyraCapture::GetCaptureTypeName, e, 5), "Cannot Capture.");
  // The serial port is the card's here: In/Out capture is offered.
  EXPECT_EQ(e.NumCaptureTypes(), 3);
  EXPECT_EQ(Text(&PnPyraCapture::GetCaptureTypeName, e, 2), "Capture In/Out");

  // Queued: the board is busy for every setter.
  std::filesystem::create_directories(dir_);
  ASSERT_EQ(e.SetVideoDir(dir_.wstring().c_str()), kPnErrSuccess);
  ASSERT_EQ(e.SetCaptureFileType(0, false), kPnErrSuccess);
  ASSERT_EQ(e.SetVideoFormat(0), kPnErrSuccess);
  cardsim::SetRegister(board_, 22, 0);
  int32_t row = 0;
  for (; row < e.NumVideoFormats(); ++row) {
    e.SetVideoFormat(row);
    cardsim::SetRegister(board_, 22, 0x14);
    if (e.DoesIncomingVideoMatch()) break;
  }
  ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
  EXPECT_EQ(e.SetHandles(3), kPnErrFailure);
  EXPECT_EQ(e.SetVideoDir(L"/tmp"), kPnErrFailure);
  EXPECT_EQ(e.SetCaptureFileType(2, false), kPnErrFailure);
  EXPECT_EQ(e.SetVideoFormat(0), kPnErrFailure);
  EXPECT_EQ(e.SetCaptureFileTypeVFormat(0), kPnErrFailure);
  EXPECT_EQ(e.StopCapture(), kPnErrSuccess);
  EXPECT_EQ(e.SetHandles(3), kPnErrSuccess);
}

// Without a capture folder (none given, or the "C:\" the engine starts
// with) a capture is refused rather than written where the process runs.
TEST_F(PyraCaptureTest, NoCaptureFolderRefusesTheQueue) {
  for (const wchar_t* folder : {L"", L"C:\\"}) {
    PnPyraCapture& e = Engine(PnRecorderBuild::kMovie);
    ASSERT_EQ(e.SetVideoDir(folder), kPnErrSuccess);
    EXPECT_EQ(e.QueueCapture(&owner_), kPnErrCreateVideoFile);
    EXPECT_FALSE(e.IsQueued());
    EXPECT_EQ(e.SetHandles(1), kPnErrSuccess);  // not left busy
  }
}

TEST_F(PyraCaptureTest, FileTypeAndStyleListsOfBothBuilds) {
  struct Case {
    PnRecorderBuild build;
    std::vector<const char*> types;  // nullptr: a type without a writer
  };
  const Case cases[] = {
      {PnRecorderBuild::kMovie,
       {"MOV", nullptr, "DPX", "CIN", "TGA", "BMP", "TIF", "YUV"}},
      {PnRecorderBuild::kSequence, {"DPX", "CIN", "TGA", "BMP", "TIF", "YUV"}},
  };
  for (const Case& c : cases) {
    PnPyraCapture& e = Engine(c.build);
    ASSERT_EQ(e.NumCaptureFileTypes(), static_cast<int32_t>(c.types.size()));
    for (int32_t t = 0; t < e.NumCaptureFileTypes(); ++t) {
      SCOPED_TRACE(t);
      PnErr r = 0;
      const std::string name = Text(&PnPyraCapture::GetCaptureFileTypeName, e, t, &r);
      const std::string ext = Text(&PnPyraCapture::GetCaptureFileTypeExt, e, t);
      if (!c.types[t]) {
        EXPECT_EQ(r, kPnErrFailure);
        EXPECT_EQ(ext, "xxx");
        EXPECT_EQ(e.SetCaptureFileType(t, false), kPnErrFailure);
        continue;
      }
      const PnMediaFormat* row = nullptr;
      for (const PnMediaFormat& f : PnMediaFormats()) {
        if (std::string(f.key) == c.types[t]) row = &f;
      }
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(name, row->name);
      EXPECT_EQ(ext, row->Extension());
      ASSERT_EQ(e.SetCaptureFileType(t, false), kPnErrSuccess);
      int32_t stored = -1;
      e.GetCaptureFileType(stored);
      EXPECT_EQ(stored, t);
      EXPECT_EQ(e.IsSeqCapture(), row->sequence);
      std::vector<std::string> styles;
      for (int32_t s = 0; s < e.NumCaptureFileTypeStyles(); ++s) {
        styles.push_back(Text(&PnPyraCapture::GetCaptureFileTypeStyleName, e, s));
      }
      const std::vector<std::string> expected =
          row->sequence
              ? std::vector<std::string>{"Video Only", "Audio Only", "Video - Audio"}
              : std::vector<std::string>{"Video Only", "Audio Only", "Video - Audio",
                                         "Video + Audio"};
      EXPECT_EQ(styles, expected);
      // A style outside the list is stored as the first.
      EXPECT_EQ(e.SetCaptureFileTypeStyle(2), kPnErrSuccess);
      EXPECT_EQ(e.SetCaptureFileTypeStyle(9), kPnErrFailure);
      int32_t style = -1;
      e.GetCaptureFileTypeStyle(style);
      EXPECT_EQ(style, 0);
    }
  }
}

// The style chosen by its place in the dialog's list is what the queued
// clip keeps: its media type and the clips the host is told of.
TEST_F(PyraCaptureTest, EachStyleQueuesTheClipItNames) {
  struct Case {
    PnRecorderBuild build;
    int32_t type;
    const char* style;
    uint32_t mediaType;
    int32_t clips;  // one audio track chosen
  };
  using B = PnRecorderBuild;
  const Case cases[] = {
      {B::kMovie, 0, "Video Only", kPnMediaVideo, 1},
      {B::kMovie, 0, "Audio Only", kPnMediaAudio, 1},
      {B::kMovie, 0, "Video - Audio", kPnMediaVideoAudioFiles, 2},
      {B::kMovie, 0, "Video + Audio", kPnMediaMovieWithAudio, 1},
      {B::kSequence, 0, "Video Only", kPnMediaVideo, 1},
      {B::kSequence, 0, "Audio Only", kPnMediaAudio, 1},
      {B::kSequence, 0, "Video - Audio", kPnMediaVideoAudioFiles, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    PnPyraCapture& e = Engine(c.build, "720x486 @ 29.97i", 0x14, "style" + std::to_string(n++));
    Choose(c.type, c.style);
    ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
    PnMediaWriteFormat format{};
    ASSERT_EQ(e.GetWriteFormat(&format), kPnErrSuccess);
    EXPECT_EQ(format.mediaType, c.mediaType);
    EXPECT_EQ(e.IsVideoPresent(), c.mediaType != kPnMediaAudio);
    EXPECT_EQ(e.IsAudioPresent(), c.mediaType != kPnMediaVideo);
    EXPECT_EQ(e.NumCaptureClips(), c.clips);
    EXPECT_EQ(e.StopCapture(), kPnErrSuccess);
  }
}

// The writer's video formats that the board captures in at the selected
// video format, in the writer's order: 16-bit RGB only at 1080 lines (the
// board has 48-bit frame buffers for those formats alone), the DV codecs
// only at the sizes they encode. A choice that could not capture is not
// offered, and one made at 1080 moves to one that can when the format
// changes.
TEST_F(PyraCaptureTest, VideoFormatsOfferedAreThoseTheBoardCapturesIn) {
  PnPyraCapture& e = Engine(PnRecorderBuild::kMovie, "1920x1080 @ 29.97i");
  ASSERT_EQ(e.SetCaptureFileType(0, false), kPnErrSuccess);
  std::unique_ptr<PnMediaFileBase> writer(PnMediaFormatOf(PnMediaFormatId::MOV).create());
  std::vector<std::string> names;
  for (int32_t i = 0; i < writer->GetNumImageWriteFormats(); ++i) {
    PnImageWriteFormatDescription d{};
    writer->GetImageWriteFormatDescription(i, &d);
    names.push_back(d.name);
  }
  const auto without = [&](std::initializer_list<const char*> gone) {
    std::vector<std::string> out;
    for (const std::string& n : names)
      if (std::find(gone.begin(), gone.end(), n) == gone.end()) out.push_back(n);
    return out;
  };
  const auto offered = [&] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < e.NumCaptureFileTypeVFormats(); ++i)
      out.push_back(Text(&PnPyraCapture::GetCaptureFileTypeVFormatName, e, i));
    return out;
  };
  const std::vector<std::string> at1080 = without({"8-bit YUV 4:2:2 - 'dv25'", "QOR DV50"});
  ASSERT_EQ(offered(), at1080);
  const auto b48r = std::find(at1080.begin(), at1080.end(), "16-bit RGB 4:4:4 - 'b48r'");
  ASSERT_NE(b48r, at1080.end());
  ASSERT_EQ(e.SetCaptureFileTypeVFormat(int32_t(b48r - at1080.begin())), kPnErrSuccess);

  ASSERT_EQ(e.SetVideoFormat(FormatRow("720x486 @ 29.97i")), kPnErrSuccess);
  EXPECT_EQ(offered(), without({"16-bit RGB 4:4:4 - 'b48r'", "8-bit YUV 4:2:2 - 'dv25'",
                                "QOR DV50", "QOR DVCProHD"}));
  int32_t stored = -1;
  EXPECT_EQ(e.GetCaptureFileTypeVFormat(stored), kPnErrSuccess);
  EXPECT_EQ(stored, 0);
  ASSERT_EQ(e.SetVideoFormat(FormatRow("720x480 @ 29.97i")), kPnErrSuccess);
  EXPECT_EQ(offered(), without({"16-bit RGB 4:4:4 - 'b48r'", "QOR DVCProHD"}));
}

// The video formats, audio formats (one half of the writer's list per
// input rate), tracks and quality of the movie writer.
TEST_F(PyraCaptureTest, FormatTrackAndQualityLists) {
  PnPyraCapture& e = Engine(PnRecorderBuild::kMovie, "720x480 @ 29.97i");
  ASSERT_EQ(e.SetCaptureFileType(0, false), kPnErrSuccess);
  std::unique_ptr<PnMediaFileBase> writer(PnMediaFormatOf(PnMediaFormatId::MOV).create());
  int32_t dvRow = -1;
  for (int32_t i = 0; i < e.NumCaptureFileTypeVFormats(); ++i) {
    const std::string name = Text(&PnPyraCapture::GetCaptureFileTypeVFormatName, e, i);
    for (int32_t w = 0; w < writer->GetNumImageWriteFormats(); ++w) {
      PnImageWriteFormatDescription d{};
      writer->GetImageWriteFormatDescription(w, &d);
      if (name == d.name && d.group2Flag && dvRow < 0) dvRow = i;
    }
  }
  PnErr r = 0;
  EXPECT_EQ(Text(&PnPyraCapture::GetCaptureFileTypeVFormatName, e, 99, &r), "No Video Formats.");
  EXPECT_EQ(r, kPnErrFailure);
  EXPECT_EQ(e.SetCaptureFileTypeVFormat(99), kPnErrFailure);
  int32_t stored = -1;
  e.GetCaptureFileTypeVFormat(stored);
  EXPECT_EQ(stored, 0);

  // Quality: only the formats with a quality record; the default when the
  // stored one is outside it.
  EXPECT_FALSE(e.DoesVideoHaveQuality());
  EXPECT_EQ(e.GetVidQuality(), -1);
  EXPECT_EQ(e.SetVidQuality(2), kPnErrFailure);
  ASSERT_GE(dvRow, 0);
  ASSERT_EQ(e.SetCaptureFileTypeVFormat(dvRow), kPnErrSuccess);
  EXPECT_TRUE(e.DoesVideoHaveQuality());
  int32_t minimum = -1, def = -1, maximum = -1;
  EXPECT_EQ(e.GetVidQualityMinMaxDef(minimum, def, maximum), kPnErrSuccess);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 4);
  EXPECT_EQ(def, 5);
  EXPECT_EQ(e.GetVidQuality(), def);  // the stored -1 was outside the range
  EXPECT_EQ(e.SetVidQuality(2), kPnErrSuccess);
  EXPECT_EQ(e.GetVidQuality(), 2);
  EXPECT_EQ(e.SetVidQuality(5), kPnErrFailure);
  EXPECT_EQ(e.GetVidQuality(), 2);

  // Audio formats: the writer's 48 kHz half.
  const int32_t half = writer->GetNumAudioWriteFormats() / 2;
  ASSERT_EQ(e.NumCaptureFileTypeAFormats(), half);
  for (int32_t i = 0; i < half; ++i) {
    PnAudioWriteFormatDescription d{};
    writer->GetAudioWriteFormatDescription(i, &d);
    EXPECT_EQ(Text(&PnPyraCapture::GetCaptureFileTypeAFormatName, e, i), d.name);
  }
  EXPECT_EQ(Text(&PnPyraCapture::GetCaptureFileTypeAFormatName, e, half), "No Audio Formats.");

  // Tracks: as many as both the writer and the card's input take.
  const int32_t tracks = e.NumCaptureFileTypeATracks();
  ASSERT_GT(tracks, 0);
  EXPECT_EQ(Text(&PnPyraCapture::GetCaptureFileTypeATrackName, e, 0), "1");
  EXPECT_EQ(Text(&PnPyraCapture::GetCaptureFileTypeATrackName, e, tracks - 1),
            std::to_string(tracks));
  EXPECT_EQ(e.SetCaptureFileTypeATrack(tracks - 1), kPnErrSuccess);
  EXPECT_EQ(e.SetCaptureFileTypeATrack(tracks), kPnErrFailure);
  e.GetCaptureFileTypeATrack(stored);
  EXPECT_EQ(stored, 0);
  // Choosing an audio format starts the tracks over.
  EXPECT_EQ(e.SetCaptureFileTypeATrack(tracks - 1), kPnErrSuccess);
  EXPECT_EQ(e.SetCaptureFileTypeAFormat(half - 1), kPnErrSuccess);
  e.GetCaptureFileTypeATrack(stored);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(e.SetCaptureFileTypeAFormat(half), kPnErrFailure);

  // The choices are kept per file type.
  ASSERT_EQ(e.SetCaptureFileType(2, false), kPnErrSuccess);
  EXPECT_EQ(e.SetCaptureFileTypeVFormat(1), kPnErrSuccess);
  ASSERT_EQ(e.SetCaptureFileType(0, false), kPnErrSuccess);
  e.GetCaptureFileTypeVFormat(stored);
  EXPECT_EQ(stored, dvRow);
}

// The code the card is claimed under comes from the host's bundle; a card
// held by a process that is gone is taken over, one held by a live process
// is not.
TEST_F(PyraCaptureTest, ApplicationIdentifierAndCardClaim) {
  struct Case {
    bool present;
    uint32_t type, creator;
    PnErr result;
    uint32_t code;
  };
  const Case cases[] = {
      {true, Code4("APPL"), Code4("PrMr"), kPnErrSuccess, Code4("PrMr")},
      {true, Code4("FNDR"), Code4("MACS"), kPnErrSuccess, Code4("app0")},
      {true, Code4("FNDR"), Code4("XXXX"), kPnErrSuccess, kPnPyraUnknownAppID},
      {true, Code4("BNDL"), Code4("PrMr"), kPnErrSuccess, kPnPyraUnknownAppID},
      {false, 0, 0, kPnErrFailure, 0},
  };
  PnPyraCapture e(PnRecorderBuild::kMovie);
  for (const Case& c : cases) {
    CfSetMainBundlePackageInfo(c.present, c.type, c.creator);
    uint32_t code = 0;
    EXPECT_EQ(e.GetCurrentAppID(code), c.result);
    EXPECT_EQ(code, c.code);
  }
  // An unknown application cannot claim the card.
  CfSetMainBundlePackageInfo(true, Code4("BNDL"), 0);
  ASSERT_EQ(e.OpenCapture(&info_, 0, false), kPnErrSuccess);
  EXPECT_EQ(e.ActivateCapture(nullptr), kPnErrFailure);
  e.CloseCapture();

  CfSetMainBundlePackageInfo(true, Code4("APPL"), Code4("PrMr"));
  struct Holder {
    int pid;
    PnErr result;
  };
  // Process 1 always exists; 0x3FFFFFFF is above any process number.
  for (const Holder& h : {Holder{1, kPnErrFailure}, Holder{0x3FFFFFFF, kPnErrSuccess}}) {
    SCOPED_TRACE(h.pid);
    CQMX2Card other;
    ASSERT_TRUE(other.Open(0, false, BOARDTYPE_QORTAVI, nullptr));
    ASSERT_TRUE(other.AcquireStreamForApplication(Code4("Othr"), h.pid));
    other.Close();
    PnPyraCapture claimant(PnRecorderBuild::kMovie);
    ASSERT_EQ(claimant.OpenCapture(&info_, 0, false), kPnErrSuccess);
    EXPECT_EQ(claimant.ActivateCapture(nullptr), h.result);
    if (h.result == kPnErrSuccess) {
      EXPECT_EQ(cardsim::GetStreamOwner(board_).processId, static_cast<int32_t>(getpid()));
      EXPECT_EQ(claimant.DeactivateCapture(), kPnErrSuccess);
      EXPECT_EQ(cardsim::GetStreamOwner(board_).processId, 0);
    }
    claimant.CloseCapture();
    CQMX2Card release;
    ASSERT_TRUE(release.Open(0, false, BOARDTYPE_QORTAVI, nullptr));
    release.ReleaseStreamForApplication(Code4("Othr"), h.pid);
    release.Close();
  }
}

}  // namespace
