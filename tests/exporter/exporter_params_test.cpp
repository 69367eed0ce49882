// The exporter's entry and parameters, through the stand-in host: the file
// types it announces, the suites it holds, the settings it builds and how
// they enable each other, and what it reports of them.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "exporter_fixture.h"
#include "media/pn_media_registry.h"

namespace {

using host::PixelCode;
using host::TypeCode;
using Kind = host::SuiteCall::Kind;

// Ticks in one second; the output settings express a frame rate as the length of one frame in
// these ticks, so 30 fps is expected as kTicks / 30.
constexpr PrTime kTicks = host::kTicksPerSecond;

// One file type per exported format of the registry, in its order; these
// first.
TEST_F(ExporterTest, StartupAnnouncesEveryExportedFileType) {
  StartHost();
  int32_t last = 0;
  const auto types = session_->Startup(&last);
  EXPECT_EQ(last, exportReturn_IterateExporterDone);
  struct Want {
    uint32_t type, classID;
    const char* name;
    const char* extension;
  };
  const Want want[] = {
      {TypeCode("MooV"), TypeCode("PNMV"), "QOR QuickTime Movie", "mov"},
      {TypeCode("DPX "), TypeCode("PNDP"), "QOR DPX Sequence", "dpx"},
      {TypeCode("CIN "), TypeCode("PNCN"), "QOR Cineon Sequence", "cin"},
      {TypeCode("TIFF"), TypeCode("PNTF"), "QOR TIFF Sequence", "tif"},
      {TypeCode("TPIC"), TypeCode("PNTG"), "QOR TGA Sequence", "tga"},
      {TypeCode("YUV "), TypeCode("PNYV"), "QOR YUV Sequence", "yuv"},
      {TypeCode("DIBB"), TypeCode("PNBP"), "QOR BMP Sequence", "bmp"},
  };
  // The registry is asked for index 0, 1, 2 and so on until it has no format to give. The expected
  // count is therefore taken from the registry, and a format added after the first seven needs no
  // change here.
  size_t exported = 0;
  while (PnMediaExportedFormat(int(exported))) ++exported;
  ASSERT_EQ(types.size(), exported);
  // The loop below checks names and codes just for the rows in want, so a shorter list would
  // otherwise pass with some rows never compared.
  ASSERT_GE(types.size(), std::size(want));
  for (size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(types[i].name);
    if (i < std::size(want)) {
      EXPECT_EQ(types[i].fileType, want[i].type);
      EXPECT_EQ(types[i].classID, want[i].classID);
      EXPECT_EQ(types[i].name, want[i].name);
      EXPECT_EQ(types[i].extension, want[i].extension);
    }
    const exExporterInfoRec& r = types[i].info;
    // The request index comes back unchanged in the record, so each type's position in the list is
    // also the index the host asked with.
    EXPECT_EQ(r.exportReqIndex, int32_t(i));
    const int32_t flags[] = {r.wantsNoProgressBar, r.hideInUI,       r.doesNotSupportAudioOnly,
                             r.canExportVideo,     r.canExportAudio, r.singleFrameOnly};
    // Compared as one vector so that a failure prints the six flags together. In the order above:
    // the progress bar and the UI entry stay, audio alone is not supported, video and audio can
    // both be exported, and output is not limited to single frames.
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 6), (std::vector<int32_t>{0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.interfaceVersion, 3);
  }
  // Past the last type nothing is filled in.
  exExporterInfoRec info{};
  // Indices run from 0, so the count itself is the first index with no type. The odd file type is
  // a marker: finding it intact afterwards shows that the record was left alone, as does the name,
  // still empty from the zeroed record.
  info.exportReqIndex = int32_t(exported);
  info.fileType = 0xABCD;
  EXPECT_EQ(session_->Call(exSelStartup, &info), exportReturn_IterateExporterDone);
  EXPECT_EQ(info.fileType, 0xABCDu);
  EXPECT_EQ(info.fileTypeName[0], 0);
}

// Covers the selectors that need little or no state: the extension query answers by file type,
// some selectors are refused as unsupported, and others succeed without doing anything the test
// can see.
TEST_F(ExporterTest, FileExtensionAndUnhandledSelectors) {
  StartHost();
  session_->BeginInstance(TypeCode("TIFF"));
  std::string extension;
  EXPECT_EQ(session_->FileExtension(&extension), 0);
  EXPECT_EQ(extension, "tif");
  exQueryExportFileExtensionRec rec{};
  // A type the exporter does not know gets its own error, distinct from the Unsupported result for
  // a selector it does not handle.
  rec.fileType = TypeCode("JPEG");
  EXPECT_EQ(session_->Call(exSelQueryExportFileExtension, &rec), exportReturn_UnknownFileType);
  for (int32_t selector :
       {int32_t(exSelQueryOutputFileList), int32_t(exSelQueryStillSequence), 15, 99}) {
    // One zeroed record serves for all four selectors, since the exporter is expected to turn them
    // down whatever the record holds.
    exQueryOutputFileListRec any{};
    EXPECT_EQ(session_->Call(selector, &any), exportReturn_Unsupported) << selector;
  }
  exParamButtonRec button{};
  EXPECT_EQ(session_->Call(exSelParamButton, &button), 0);
  exValidateOutputSettingsRec validate{};
  EXPECT_EQ(session_->Call(exSelValidateOutputSettings, &validate), 0);
  // Shutdown carries no record, so the exporter has to accept null here.
  EXPECT_EQ(session_->Call(exSelShutdown, nullptr), 0);
}

// The names of the exporter's twelve suites in the order it acquires them,
// and in the order it gives them back.
const char* const kAcquired[] = {
    // clang-format off
    "MediaCore Export Param Suite",   "MediaCore Export File Suite",
    "MediaCore Export Info Suite",    "Premiere PPix Suite",
    "Premiere Time Suite",            "Premiere Memory Manager Suite",
    "Premiere Window Suite",          "Premiere Error Suite",
    "MediaCore Sequence Render Suite", "MediaCore Sequence Audio Suite",
    "MediaCore Export Progress Suite", "Premiere Audio Suite",
    // clang-format on
};
// Not a plain reversal of the order above: the last five suites acquired go back in reverse, from
// Audio to Error, then the first seven in the order they were acquired, from Param to Window. A
// change to the exporter's release code must keep this order or update the table.
const char* const kReleased[] = {
    // clang-format off
    "Premiere Audio Suite",           "MediaCore Export Progress Suite",
    "MediaCore Sequence Audio Suite", "MediaCore Sequence Render Suite",
    "Premiere Error Suite",           "MediaCore Export Param Suite",
    "MediaCore Export File Suite",    "MediaCore Export Info Suite",
    "Premiere PPix Suite",            "Premiere Time Suite",
    "Premiere Memory Manager Suite",  "Premiere Window Suite",
    // clang-format on
};

// The broker's log of one kind of call, without the frame objects' set
// (the seventeen player suites, which come first and go first).
std::vector<std::string> Calls(const host::SuiteBroker& broker, Kind kind, size_t skip) {
  // Filters by kind first and skips afterwards, so skip counts calls of that kind and not entries
  // of the whole log.
  std::vector<std::string> names;
  for (const auto& c : broker.Calls()) {
    if (c.kind == kind) names.push_back(c.name);
  }
  // The skip is capped at the number of names found, so a log with fewer calls than skip gives an
  // empty list instead of an iterator past the end.
  return std::vector<std::string>(names.begin() + std::min(skip, names.size()), names.end());
}

// Follows one instance from start to end through the broker's log, checking the order in both
// directions and then that nothing stays held or is released twice.
TEST_F(ExporterTest, SuitesAreAcquiredAndReleasedInOrderAndBalance) {
  StartHost();
  ASSERT_EQ(session_->BeginInstance(TypeCode("MooV")), 0);
  ASSERT_NE(session_->PrivateData(), nullptr);
  // First the frame objects' set of seventeen, then the exporter's own.
  EXPECT_EQ(Calls(host_->Broker(), Kind::kAcquire, 17),
            std::vector<std::string>(std::begin(kAcquired), std::end(kAcquired)));
  // The filtered lists leave out the first seventeen calls, so the head of the raw log is checked
  // here to show that the frame objects' set really comes first.
  EXPECT_EQ(host_->Broker().Calls()[0].name, "MediaCore Video Segment Suite");
  // 17 suites of the frame objects' set plus the exporter's own 12.
  EXPECT_EQ(host_->Broker().OutstandingTotal(), 29);
  // Ended here and not left to TearDown, because the release log has to be read while the host
  // still exists.
  EXPECT_EQ(session_->EndInstance(), 0);
  EXPECT_EQ(Calls(host_->Broker(), Kind::kRelease, 17),
            std::vector<std::string>(std::begin(kReleased), std::end(kReleased)));
  EXPECT_EQ(host_->Broker().OutstandingTotal(), 0);
  EXPECT_EQ(host_->Broker().UnbalancedReleases(), 0);
}

TEST_F(ExporterTest, ARefusedSuiteEndsTheStartAndEverythingHeldIsGivenBack) {
  // The first suite (version 3), one in the middle and the last.
  const struct {
    // Index into kAcquired, so it also says how many of the exporter's own suites were obtained
    // before the refusal.
    int index;
    int32_t version;
  } cases[] = {{0, 3}, {7, 1}, {11, 1}};
  for (const auto& c : cases) {
    const int refused = c.index;
    SCOPED_TRACE(kAcquired[refused]);
    // A new host for each case brings a new broker, so neither the refusal nor the log of the
    // previous case carries over.
    StartHost();
    // The refusal has to be in place before BeginInstance, which is when the suites are acquired.
    host_->Broker().Refuse(kAcquired[refused], c.version);
    EXPECT_EQ(session_->BeginInstance(TypeCode("DPX ")), kSPSuiteNotFoundError);
    // Acquisition stops at the refused suite.
    const auto acquired = Calls(host_->Broker(), Kind::kAcquire, 17);
    // The refused request is logged as well, hence the extra one: refusing index 7 leaves eight
    // entries, seven granted and the refused one last.
    ASSERT_EQ(acquired.size(), size_t(refused + 1));
    EXPECT_EQ(acquired.back(), kAcquired[refused]);
    // The host ends the half-made instance; what was held is released.
    EXPECT_EQ(session_->EndInstance(), 0);
    // The two counts work as a pair: nothing outstanding means that the granted suites were all
    // returned, and no unbalanced release means that the refused one, and those never asked for,
    // were not.
    EXPECT_EQ(host_->Broker().OutstandingTotal(), 0);
    EXPECT_EQ(host_->Broker().UnbalancedReleases(), 0);
  }
  // A refused suite of the frame objects' set does not stop the start.
  StartHost();
  // The exporter's own twelve are required, but a missing suite of the other set is tolerated, and
  // ending the instance must then not release the one that was never obtained.
  host_->Broker().Refuse(kPrPPix2SuiteName, kPrPPix2SuiteVersion);
  EXPECT_EQ(session_->BeginInstance(TypeCode("DPX ")), 0);
  EXPECT_EQ(session_->EndInstance(), 0);
  EXPECT_EQ(host_->Broker().OutstandingTotal(), 0);
}

// Calls the entry point directly with hand-made host structures, because the host session would
// supply a basic suite. No host or session is created, so TearDown's null check on the session
// matters here.
TEST_F(ExporterTest, NoBasicSuiteNoInstance) {
  PlugUtilFuncs util{};  // no basic suite to give
  piSuites suites{0, nullptr, &util};
  imStdParms parms{0, &suites};
  exExporterInstanceRec rec{};
  EXPECT_EQ(entry_(exSelBeginInstance, &parms, &rec), exportReturn_ErrMemory);
  EXPECT_EQ(rec.privateData, nullptr);
  // Ending an instance that never got its private block must succeed, since the host also ends
  // instances whose start failed.
  EXPECT_EQ(entry_(exSelEndInstance, &parms, &rec), 0);
}

TEST_F(ExporterTest, BuildsTheGroupsAndParametersOfTheSettings) {
  StartInstance("MooV");
  const uint32_t id = session_->PluginID();
  EXPECT_EQ(host_->Params().MultiGroups(id), 1);
  EXPECT_EQ(host_->Params().ParamsVersion(id), 1);
  const auto groups = host_->Params().Groups(id);
  // Each row is parent, identifier and display name, in the order of creation; a parent tab is
  // added before the groups inside it.
  const std::vector<std::vector<std::string>> wantGroups = {
      {"ADBETopParamGroup", "ADBEVideoTabGroup", "Sample top-level video param group"},
      {"ADBEVideoTabGroup", "ADBEVideoCodecGroup", "Codec Settings"},
      {"ADBEVideoTabGroup", "ADBEBasicVideoGroup", "Video Parameters"},
      {"ADBETopParamGroup", "ADBEAudioTabGroup", "Sample top-level video param group"},
      {"ADBEAudioTabGroup", "ADBEBasicAudioGroup", "Audio Parameters"},
  };
  ASSERT_EQ(groups.size(), wantGroups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ((std::vector<std::string>{groups[i].parent, groups[i].identifier,
                                        host::Utf8(groups[i].name)}),
              wantGroups[i]);
  }
  // Expected state of one parameter straight after it is built. Value and range are compared as
  // integers for switches as well as for numbers.
  struct Want {
    const char* id;
    const char* name;
    const char* group;
    exParamType type;
    int32_t value, min, max;
  };
  // What the value means differs by row. The codec is a packed four-character code, resolution and
  // frame rate are positions in a list (0 to 10 and 0 to 18), and the audio rate is in Hz. A range
  // of 0 to 0 does not bound the value: the codec default lies far outside it.
  const Want want[] = {
      // clang-format off
      {"ADBEVideoCodec", "Codec", "ADBEVideoCodecGroup", exParamType_int, int32_t(PixelCode("2vuy")), 0, 0},
      {"QORBottomToTop", "Bottom to Top", "ADBEVideoCodecGroup", exParamType_bool, 0, 0, 1},
      {"QORSmpteRgb", "Assume SMPTE RGB", "ADBEVideoCodecGroup", exParamType_bool, 0, 0, 1},
      {"QORRenderYuvId", "Render YUV", "ADBEVideoCodecGroup", exParamType_bool, 0, 0, 1},
      {"QORSdMatrixId", "YUV SD Matrix", "ADBEVideoCodecGroup", exParamType_int, 0, 0, 0},
      {"QORSdSuperBlacks", "Allow Super Blacks", "ADBEVideoCodecGroup", exParamType_bool, 0, 0, 1},
      {"QORSdSuperWhites", "Allow Super Whites", "ADBEVideoCodecGroup", exParamType_bool, 0, 0, 1},
      {"QORHdMatrixId", "YUV HD Matrix", "ADBEVideoCodecGroup", exParamType_int, 0, 0, 0},
      {"QORHdSuperBlacks", "Allow Super Blacks", "ADBEVideoCodecGroup", exParamType_bool, 0, 0, 1},
      {"QORHdSuperWhites", "Allow Super Whites", "ADBEVideoCodecGroup", exParamType_bool, 0, 0, 1},
      {"QORVideoResolution", "Resolution", "ADBEBasicVideoGroup", exParamType_int, 1, 0, 10},
      {"QORPixelAspectId", "Pixel Aspect Ratio", "ADBEBasicVideoGroup", exParamType_int, 0, 0, 0},
      {"QORFrameRate", "Frame Rate", "ADBEBasicVideoGroup", exParamType_int, 15, 0, 18},
      {"QORVideoFieldId", "Fields", "ADBEBasicVideoGroup", exParamType_int, 0, 0, 2},
      {"QORAudioRateId", "Rate", "ADBEBasicAudioGroup", exParamType_int, 48000, 48000, 96000},
      {"QORAudioSizeId", "Size", "ADBEBasicAudioGroup", exParamType_int, 3, 3, 6},
      {"QORAudioChannelsId", "Channels", "ADBEBasicAudioGroup", exParamType_int, 2, 1, 2},
      // clang-format on
  };
  const auto params = host_->Params().Params(id);
  // Has to stop the test on a mismatch, because the loop indexes want by the position of each
  // stored parameter.
  ASSERT_EQ(params.size(), 17u);
  for (size_t i = 0; i < params.size(); ++i) {
    const auto& p = params[i];
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(p.identifier, want[i].id);
    EXPECT_EQ(host::Utf8(p.name), want[i].name);
    EXPECT_EQ(p.group, want[i].group);
    EXPECT_EQ(p.type, want[i].type);
    EXPECT_EQ(p.values.value.intValue, want[i].value);
    EXPECT_EQ(p.values.rangeMin.intValue, want[i].min);
    EXPECT_EQ(p.values.rangeMax.intValue, want[i].max);
    // Switches are check boxes: no choice list.
    if (p.type == exParamType_bool) {
      EXPECT_TRUE(p.choices.empty());
    }
  }
  // Every value is cached in the block, in parameter order.
  struct Block {
    // Mirrors the start of the exporter's private block, which is read here as raw memory. With
    // 8-byte pointers the values begin at byte 13 * 8 + 4 = 108, so adding, removing or resizing
    // anything before them in the exporter requires the same change here.
    void* pointers[13];
    uint32_t videoRenderID;
    int32_t values[17];
  };
  const auto* block = static_cast<const Block*>(session_->PrivateData());
  for (size_t i = 0; i < 17; ++i) EXPECT_EQ(block->values[i], want[i].value) << want[i].id;
}

// Choice labels in stored order, as UTF-8, so that a whole list can be compared at once, order
// included.
std::vector<std::string> Labels(const host::StoredParam& p) {
  std::vector<std::string> labels;
  for (const auto& c : p.choices) labels.push_back(host::Utf8(c.label));
  return labels;
}

TEST_F(ExporterTest, ChoicesAndDefaultsFollowTheFileType) {
  struct Case {
    const char* type;
    const char* codec;  // the default
    int32_t bottomToTop;
    std::vector<std::string> codecs;
    std::vector<std::string> sizes;
  };
  const Case cases[] = {
      // clang-format off
      {"MooV", "2vuy", 0,
       {"8-bit  YUV  4:2:2 - '2vuy'", "10-bit YUV  4:2:2 - 'v210'", "8-bit  RGB  4:4:4 - Apple 'rgb '",
        "8-bit  RGB  4:4:4 - Win 'bgr '", "8-bit  RGBA 4:4:4:4 - Apple 'rgba'",
        "8-bit  RGBA 4:4:4:4 - Win A 'bgrA'", "8-bit  RGBA 4:4:4:4 - Win B 'argB'",
        "10-bit RGB  4:4:4 - Log '10rb'", "10-bit RGB  4:4:4 - Full A '11rb'",
        "10-bit RGB  4:4:4 - SMPTE A '11rQ'", "16-bit RGB  4:4:4 - 'b48r'", "Apple  DV25 - 'dv26'",
        "QOR DV50 - 'dv51'", "QOR DVCProHD - 'dvhd'"},
       {"16 bit", "24 bit (BE)", "32 bit (BE)", "32 bit float (BE)"}},
      {"DPX ", "10rb", 1,
       {"10-bit Log RGB 444(BE)T2B", "10-bit Log RGB 444(LE)T2B", "10-bit RGB 444(BE)T2B",
        "10-bit RGB 444(LE)T2B", "10-bit SMPTE RGB 444(BE)T2B"},
       {"16 bit", "24 bit", "32 bit", "32 bit float"}},
      {"CIN ", "10rb", 1, {"10-bit Log RGB 444(BE)"}, {"16 bit", "24 bit", "32 bit", "32 bit float"}},
      {"TIFF", "rgb ", 0,
       {"8-bit RGB 4:4:4(LE) - T2B", "8-bit RGBA 4:4:4:4(LE) - T2B", "8-bit RGB 4:4:4(BE) - T2B",
        "8-bit RGBA 4:4:4:4(BE) - T2B", "16-bit RGB 4:4:4(LE) - T2B"},
       {"16 bit", "24 bit", "32 bit", "32 bit float"}},
      {"TPIC", "bgr ", 0, {"8-bit RGB 4:4:4 - T2B", "8-bit RGBA 4:4:4:4 - T2B"}, {"16 bit", "24 bit", "32 bit", "32 bit float"}},
      {"YUV ", "2vuy", 0, {"8-bit YUV 4:2:2"}, {"16 bit", "24 bit", "32 bit", "32 bit float"}},
      {"DIBB", "bgr ", 0, {"8-bit RGB 4:4:4 - T2B", "8-bit RGBA 4:4:4:4 - T2B"}, {"16 bit", "24 bit", "32 bit", "32 bit float"}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    StartInstance(c.type);
    uint32_t codec = 0;
    host::ParsePixelCode(c.codec, &codec);
    // The stored value is the packed code and the table holds its readable form, so the text is
    // parsed before the two are compared.
    EXPECT_EQ(uint32_t(Param("ADBEVideoCodec").values.value.intValue), codec);
    EXPECT_EQ(Param("QORBottomToTop").values.value.intValue, c.bottomToTop);
    EXPECT_EQ(Labels(Param("ADBEVideoCodec")), c.codecs);
    EXPECT_EQ(Labels(Param("QORAudioSizeId")), c.sizes);
    // The lists every type shares.
    EXPECT_EQ(Labels(Param("QORSdMatrixId")),
              (std::vector<std::string>{"601 CGR", "601 SMPTE", "709 CGR", "709 SMPTE"}));
    // 19 and 11 choices match the index ranges 0 to 18 and 0 to 10 that these two parameters are
    // built with.
    EXPECT_EQ(Param("QORFrameRate").choices.size(), 19u);
    EXPECT_EQ(Param("QORVideoResolution").choices.size(), 11u);
    // List order is not value order: Stereo comes first but is stored as 2, and Mono as 1.
    EXPECT_EQ(Labels(Param("QORAudioChannelsId")), (std::vector<std::string>{"Stereo", "Mono"}));
    session_->EndInstance();
  }
}

// Each setting is enabled only where it acts: for the codecs it applies
// to, "Bottom to Top" only for image sequences (movies are stored top row
// first), the matrices only while the host does not render Y'CbCr itself,
// the SD matrix and levels at SD sizes and the HD ones at HD sizes.
TEST_F(ExporterTest, SettingsAreEnabledOnlyWhereTheyAct) {
  const char* const sdSettings[] = {"QORSdMatrixId", "QORSdSuperBlacks", "QORSdSuperWhites"};
  const char* const hdSettings[] = {"QORHdMatrixId", "QORHdSuperBlacks", "QORHdSuperWhites"};
  struct Case {
    const char* type;
    const char* codec;
    bool bottomToTop, yuv, smpteRgb;
  };
  // The last three columns say which settings should be enabled. Bottom to Top does not follow
  // from being a sequence alone: the YUV sequence in the last row expects it disabled, as the
  // movies do.
  const Case cases[] = {
      {"MooV", "2vuy", false, true, false},  // the default, as first built
      {"MooV", "10rb", false, false, false}, {"MooV", "11rQ", false, false, true},
      {"MooV", "dvhd", false, true, false},  {"MooV", "argB", false, false, false},
      {"MooV", "bgrA", false, false, false}, {"MooV", "RGB ", false, false, false},
      {"DPX ", "11rQ", true, false, true},   {"TIFF", "rgb ", true, false, false},
      {"TPIC", "bgrA", true, false, false},  {"YUV ", "2vuy", false, true, false},
  };
  // The default size, 720 x 486, is SD; 1920 x 1080 (7) is HD.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.codec);
    StartInstance(c.type);
    uint32_t codec = 0;
    host::ParsePixelCode(c.codec, &codec);
    // A codec that is already the default is not set again, so that row checks the enabling as
    // first built, before any change has made the exporter work it out anew.
    if (uint32_t(Param("ADBEVideoCodec").values.value.intValue) != codec)
      Set("ADBEVideoCodec", int32_t(codec));
    EXPECT_EQ(Param("QORBottomToTop").values.disabled, !c.bottomToTop);
    EXPECT_EQ(Param("QORSmpteRgb").values.disabled, !c.smpteRgb);
    EXPECT_EQ(Param("QORRenderYuvId").values.disabled, !c.yuv);
    for (const bool hd : {false, true}) {
      SCOPED_TRACE(hd ? "HD" : "SD");
      Set("QORVideoResolution", hd ? 7 : 1);
      // For a Y'CbCr codec exactly one of the two sets is enabled: 2vuy at 1920 x 1080 has the HD
      // three enabled and the SD three disabled. For an RGB codec such as 10rb both sets are
      // disabled at either size.
      for (const char* id : sdSettings) EXPECT_EQ(Param(id).values.disabled, !c.yuv || hd) << id;
      for (const char* id : hdSettings) EXPECT_EQ(Param(id).values.disabled, !c.yuv || !hd) << id;
      // Render YUV is itself disabled for these codecs, so switching it has nothing to show.
      if (!c.yuv) continue;
      // The host's own Y'CbCr comes with its own matrix; its levels stay.
      Set("QORRenderYuvId", 1);
      EXPECT_EQ(Param(hd ? "QORHdMatrixId" : "QORSdMatrixId").values.disabled, 1);
      EXPECT_EQ(Param(hd ? "QORHdSuperBlacks" : "QORSdSuperBlacks").values.disabled, 0);
      // Switched back off both to see the matrix return and to let the HD pass begin from the same
      // state as the SD one.
      Set("QORRenderYuvId", 0);
      EXPECT_EQ(Param(hd ? "QORHdMatrixId" : "QORSdMatrixId").values.disabled, 0);
    }
    session_->EndInstance();
  }
  // Changing what no rule reads leaves the enabling alone.
  StartInstance("MooV");
  // Building the instance may log changes too, so the log is emptied first; what is counted
  // afterwards are the exporter's answers to this one change.
  host_->Log().Clear();
  Set("QORFrameRate", 14);
  EXPECT_EQ(host_->Log().Count("ChangeParam"), 0);
}

TEST_F(ExporterTest, SummariesNameTheChosenSettings) {
  StartInstance("MooV");
  host::ExportSummary s;
  ASSERT_EQ(session_->Summary(&s), 0);
  // The text follows from the default values: resolution 1, pixel aspect 0, frame rate 15 and
  // fields 0. The 0.9091 is 10:11 rounded to four places.
  EXPECT_EQ(s.video, "720 w X 486 h  D1/DV NTSC (0.9091)  30 fps  No fields (Progressive Scan)");
  EXPECT_EQ(s.audio, "48000 Hz  16 bit  Stereo");
  EXPECT_EQ(s.bitrate, " ");
  Set("QORVideoResolution", 7);
  Set("QORPixelAspectId", 1);
  Set("QORFrameRate", 14);
  Set("QORVideoFieldId", 1);
  Set("QORAudioRateId", 96000);
  // Sizes are stored codes and not list positions: the default 3 names the first choice, 16 bit,
  // and 10 names 32 bit (BE), although it lies beyond the parameter's range of 3 to 6.
  Set("QORAudioSizeId", 10);
  Set("QORAudioChannelsId", 1);
  ASSERT_EQ(session_->Summary(&s), 0);
  EXPECT_EQ(s.video, "1920 w X 1080 h  Square pixels (1.0)  29.97 fps  Upper Field First");
  EXPECT_EQ(s.audio, "96000 Hz  32 bit (BE)  Mono");
  // Only what is exported is summarised.
  ASSERT_EQ(session_->Summary(&s, false, true), 0);
  EXPECT_EQ(s.video, " ");
  ASSERT_EQ(session_->Summary(&s, true, false), 0);
  EXPECT_EQ(s.audio, " ");
}

TEST_F(ExporterTest, OutputSettingsReportTheChosenOutput) {
  StartInstance("DPX ");
  exQueryOutputSettingsRec o{};
  ASSERT_EQ(session_->OutputSettings(&o), 0);
  EXPECT_EQ(o.outVideoWidth, 720);
  EXPECT_EQ(o.outVideoHeight, 486);
  // The rate is reported as ticks per frame, not as frames per second.
  EXPECT_EQ(o.outVideoFrameRate, kTicks / 30);
  EXPECT_EQ(o.outVideoAspectNum, 10);  // D1/DV NTSC, exactly 10:11
  EXPECT_EQ(o.outVideoAspectDen, 11);
  EXPECT_EQ(o.outVideoFieldType, 0);
  EXPECT_EQ(o.outAudioSampleRate, 48000.0);
  EXPECT_EQ(o.outAudioSampleType, 3);
  EXPECT_EQ(o.outAudioChannelType, 2);
  // Settings the host changed behind the exporter's back are read afresh.
  exParamValues v{};
  const uint32_t id = session_->PluginID();
  // Going through the suite directly avoids the session's ChangeParam, so the exporter is not told
  // of the change and its cached values are out of date until the query.
  const auto* suite = host_->Params().Suite();
  struct Change {
    const char* id;
    int32_t value;
  };
  for (const Change& c : {Change{"QORVideoResolution", 9}, Change{"QORFrameRate", 11},
                          Change{"QORPixelAspectId", 6}, Change{"QORVideoFieldId", 2}}) {
    // The stored record is read first so that writing it back replaces the value alone and keeps
    // the parameter's range and disabled flag.
    suite->GetParamValue(id, 0, c.id, &v);
    v.value.intValue = c.value;
    suite->ChangeParam(id, 0, c.id, &v);
  }
  ASSERT_EQ(session_->OutputSettings(&o), 0);
  EXPECT_EQ(o.outVideoWidth, 2048);
  EXPECT_EQ(o.outVideoHeight, 1556);
  // Frame rate 11 is 24000/1001, about 23.976 fps, so one frame lasts 1001/24000 of a second.
  // Multiplying before dividing keeps the integer division from dropping a remainder early.
  EXPECT_EQ(o.outVideoFrameRate, kTicks * 1001 / 24000);
  EXPECT_EQ(o.outVideoAspectNum, 3);  // DVCPRO HD, exactly 3:2
  EXPECT_EQ(o.outVideoAspectDen, 2);
  EXPECT_EQ(o.outVideoFieldType, 2);
  // A value outside its table reports nothing rather than reading past it.
  suite->GetParamValue(id, 0, "QORVideoResolution", &v);
  // The resolution table ends at index 10, so 11 is the first value past it.
  v.value.intValue = 11;
  suite->ChangeParam(id, 0, "QORVideoResolution", &v);
  // Cleared so that the 2048 of the previous query cannot be mistaken for an answer. The query
  // still succeeds and the width stays 0.
  o = {};
  ASSERT_EQ(session_->OutputSettings(&o), 0);
  EXPECT_EQ(o.outVideoWidth, 0);
}

}  // namespace
