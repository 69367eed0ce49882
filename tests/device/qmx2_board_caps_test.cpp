/*
 * Pins down the per-board answers about memory layout, resources, video paths, audio channels,
 * yes/no features and accepted values. The checks are driven by tables: each row names a board and
 * what it must answer, and a loop calls the functions and labels failures with the board's name.
 * Many arguments are plain numbers cast to the enum, so values without a name are tried as well.
 * The last two tests turn a register state into a video format and then ask whether a board can
 * run such a state. An unlisted board identifier runs through most tables to fix the default
 * answers.
 */
#include "device/qmx2_board_caps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/qmx2_enum_strings.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
// Matches no board in the tables, so its results show what each function falls back to.
constexpr auto kUnlisted = QMX2BoardID(0x12345678);

// ---------------------------------------------------------------------------
// Frame layout

struct Layout {
  uint32_t frames;
  // Frame size in MiB, so the tables stay readable; it is multiplied out to bytes when compared.
  uint32_t mib;
  // Index of the frame buffer that holds the audio, usually the last one, with the second audio
  // buffer just before it. Signed so that a board without frames can be written as -1 and -2, the
  // results of 0 - 1 and 0 - 2.
  int32_t audio;
  int32_t audio2;
};

// Checks all four layout functions for one board, geometry and format. They belong together: a
// change to the frame count has to move both audio buffers too.
void ExpectLayout(QMX2BoardID b, QMX2FrameGeometry g, QMX2FrameBufferFormat f, Layout want) {
  SCOPED_TRACE(std::string(QMX2BoardIDString(b)) + " geometry " + std::to_string(g) + " format " +
               std::to_string(f));
  EXPECT_EQ(QMX2BoardGetNumberFrameBuffers(b, g, f), want.frames);
  EXPECT_EQ(QMX2BoardGetFrameBufferSize(b, g, f), want.mib * kMiB);
  // The functions return unsigned values, so an expected -1 is compared as 0xFFFFFFFF.
  EXPECT_EQ(QMX2BoardGetAudioFrameBuffer(b, g, f), static_cast<uint32_t>(want.audio));
  EXPECT_EQ(QMX2BoardGetAudioFrameBuffer2(b, g, f), static_cast<uint32_t>(want.audio2));
}

TEST(QMX2FrameLayout, EveryBoardAtBasicTallWideAnd48BitFrames) {
  // The four columns separate the reasons for a larger frame: `tall` and `wide` change the
  // geometry under formats that do not double the frame, while `rgb48` changes only the format.
  struct Case {
    QMX2BoardID board;
    Layout basic;  // 1920x1080, 10-bit YCbCr
    Layout tall;   // 1920x1112, 8-bit YCbCr
    Layout wide;   // 2048x1080, 10-bit YCbCr
    Layout rgb48;  // 1920x1080, 48-bit RGB
  };
  // Doubling the frame halves the count, so the memory covered stays the same: 32 x 8 and 16 x 16
  // are both 256 MiB, and for SD 64 x 2 and 32 x 4 are both 128 MiB.
  const Layout hd{32, 8, 31, 30}, hdHalf{16, 16, 15, 14};
  const Layout sd{64, 2, 63, 62}, sdHalf{32, 4, 31, 30};
  const Layout none{0, 0, -1, -2};
  // Boards differ in whether geometry matters. TAVI_HD keeps 32 frames of 8 MiB for tall and wide
  // pictures, while TAVI3 falls to 16 frames of 16 MiB. 48-bit RGB halves the count on every board
  // here that has frames. On the TESK only the first audio buffer is moved: with 32 frames it is
  // 32 - 4 = 28, while the second stays at 32 - 2 = 30.
  const Case cases[] = {
      {BOARD_ID_HDQMX, {8, 8, 7, 6}, {8, 8, 7, 6}, {8, 8, 7, 6}, {4, 16, 3, 2}},
      {BOARD_ID_TAVI_SD, sd, sd, sd, sdHalf},
      {BOARD_ID_TAVI_HD_MM, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVIR_MM, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVI_SD_MM, sd, sd, sd, sdHalf},
      {BOARD_ID_TAVI_HD, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVI_HD2, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVI_SD22_MM, sd, sd, sd, sdHalf},
      {BOARD_ID_OEM_SD, sd, sd, sd, sdHalf},
      {BOARD_ID_OEM_HD, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVIR, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVI_HD22, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVI_SD22, sd, sd, sd, sdHalf},
      {BOARD_ID_HDQMX2, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVI_HD22_MM, hd, hd, hd, hdHalf},
      {BOARD_ID_HDQMX2_MM, hd, hd, hd, hdHalf},
      {BOARD_ID_TAVI2, {16, 8, 15, 14}, {16, 8, 15, 14}, {16, 8, 15, 14}, {8, 16, 7, 6}},
      // These cannot hold a 2048-wide frame: no frames, but a doubled size.
      {BOARD_ID_TAVIHS, hd, hd, {0, 16, -1, -2}, hdHalf},
      {BOARD_ID_TAVIHS2, hd, hd, {0, 16, -1, -2}, hdHalf},
      {BOARD_ID_TAVILS, {32, 2, 31, 30}, {32, 2, 31, 30}, {32, 2, 31, 30}, {16, 4, 15, 14}},
      {BOARD_ID_TAVILH, {16, 8, 15, 14}, {16, 8, 15, 14}, {0, 16, -1, -2}, {8, 16, 7, 6}},
      {BOARD_ID_TAVI3, hd, hdHalf, hdHalf, hdHalf},
      {BOARD_ID_TAVIX, hd, hd, hd, hdHalf},
      {BOARD_ID_RZ1, none, none, none, none},
      {BOARD_ID_PYRAX, {16, 8, 15, 14}, {8, 16, 7, 6}, {8, 16, 7, 6}, {8, 16, 7, 6}},
      {BOARD_ID_PYRAX2, hd, hdHalf, hdHalf, hdHalf},
      {BOARD_ID_VELL, {16, 2, 15, 14}, {16, 2, 15, 14}, {16, 2, 15, 14}, {8, 4, 7, 6}},
      // The TESK keeps its audio four frames from the end of memory.
      {BOARD_ID_TESK, {32, 1, 28, 30}, {32, 1, 28, 30}, {0, 1, -4, -2}, {16, 2, 12, 14}},
      {BOARD_ID_MARLO1, hd, hdHalf, hdHalf, hdHalf},
      {BOARD_ID_ZAZ, hd, hdHalf, hdHalf, hdHalf},
      {BOARD_ID_RUROVARUV, {16, 8, 15, 14}, {8, 16, 7, 6}, {8, 16, 7, 6}, {8, 16, 7, 6}},
      {BOARD_ID_MARLO22, {64, 8, 63, 62}, {32, 16, 31, 30}, {32, 16, 31, 30}, {32, 16, 31, 30}},
      {BOARD_ID_NOTFOUND, none, none, none, none},
      {kUnlisted, none, none, none, none},
  };
  for (const auto& c : cases) {
    // Uses a 10-bit format at 1920x1080, the combination that the one-argument forms must also
    // agree with.
    ExpectLayout(c.board, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR, c.basic);
    ExpectLayout(c.board, QMX2_FG_1920x1112, QMX2_FBF_8BIT_YCBCR, c.tall);
    ExpectLayout(c.board, QMX2_FG_2048x1080, QMX2_FBF_10BIT_YCBCR, c.wide);
    ExpectLayout(c.board, QMX2_FG_1920x1080, QMX2_FBF_48BIT_RGB, c.rgb48);
  }
}

TEST(QMX2FrameLayout, GeometriesThatTakeTwoFrames) {
  // 2K, the tall 2K and the tall 1080 frames double; 720, SD and unused
  // geometries do not.
  const Layout hd{32, 8, 31, 30}, half{16, 16, 15, 14};
  struct Case {
    // A plain number, so that 4 and 99, which are not named geometries, can be passed; both must
    // be treated as an ordinary single frame.
    uint32_t geometry;
    Layout want;
  };
  const Case cases[] = {
      // clang-format off
      {QMX2_FG_1280x720, hd},   {QMX2_FG_720x486, hd},     {QMX2_FG_720x612, hd},
      {QMX2_FG_1280x740, hd},   {QMX2_FG_1920x1112, half}, {QMX2_FG_2048x1556, half},
      {QMX2_FG_2048x1588, half}, {QMX2_FG_2048x1112, half}, {4, hd}, {99, hd},
      // clang-format on
  };
  // ZAZ is a board whose frames double with geometry, and ARGB does not double them, so any change
  // seen here comes from the geometry alone.
  for (const auto& c : cases)
    ExpectLayout(BOARD_ID_ZAZ, QMX2FrameGeometry(c.geometry), QMX2_FBF_ARGB, c.want);
  // 48-bit RGB halves once, not twice, on a geometry that already doubles.
  ExpectLayout(BOARD_ID_TAVI3, QMX2_FG_2048x1080, QMX2_FBF_48BIT_RGB, half);
  // The special 2048-wide layouts ignore the format.
  ExpectLayout(BOARD_ID_TAVILH, QMX2_FG_2048x1080, QMX2_FBF_48BIT_RGB, {0, 16, -1, -2});
}

TEST(QMX2FrameLayout, OneArgumentFormsGiveTheBoardsBasicLayout) {
  struct Case {
    QMX2BoardID board;
    // `ch2mib` is where channel 2 starts in memory. In the rows where it is not 0 it lies four
    // frames in: 32 MiB with 8 MiB frames, or 8 MiB with 2 MiB frames.
    uint32_t frames, mib, ch2mib;
    int32_t audio, audio2;
    uint32_t registers, dma;
  };
  // Frame counts, sizes and audio buffers repeat the 1920x1080 10-bit column of the full layout
  // table, so a board changed there has to be changed here as well. An unlisted board has no
  // frames and no registers, yet still reports 3 DMA engines.
  const Case cases[] = {
      {BOARD_ID_HDQMX, 8, 8, 32, 7, 6, 63, 0},       {BOARD_ID_TAVI_SD, 64, 2, 8, 63, 62, 63, 3},
      {BOARD_ID_TAVI2, 16, 8, 32, 15, 14, 237, 4},   {BOARD_ID_TAVILS, 32, 2, 8, 31, 30, 151, 3},
      {BOARD_ID_RZ1, 0, 0, 0, -1, -2, 255, 0},       {BOARD_ID_PYRAX, 16, 8, 0, 15, 14, 151, 3},
      {BOARD_ID_PYRAX2, 32, 8, 0, 31, 30, 170, 4},   {BOARD_ID_VELL, 16, 2, 0, 15, 14, 2624, 0},
      {BOARD_ID_TESK, 32, 1, 0, 28, 30, 255, 4},     {BOARD_ID_MARLO1, 32, 8, 32, 31, 30, 151, 2},
      {BOARD_ID_ZAZ, 32, 8, 32, 31, 30, 235, 3},     {BOARD_ID_RUROVARUV, 16, 8, 0, 15, 14, 235, 2},
      {BOARD_ID_MARLO22, 64, 8, 32, 63, 62, 255, 3}, {kUnlisted, 0, 0, 0, -1, -2, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QMX2BoardIDString(c.board));
    EXPECT_EQ(QMX2BoardGetNumberFrameBuffers(c.board), c.frames);
    EXPECT_EQ(QMX2BoardGetFrameBufferSize(c.board), c.mib * kMiB);
    EXPECT_EQ(QMX2BoardGetCh2Offset(c.board), c.ch2mib * kMiB);
    EXPECT_EQ(QMX2BoardGetAudioFrameBuffer(c.board), static_cast<uint32_t>(c.audio));
    EXPECT_EQ(QMX2BoardGetAudioFrameBuffer2(c.board), static_cast<uint32_t>(c.audio2));
    EXPECT_EQ(QMX2BoardGetNumberRegisters(c.board), c.registers);
    EXPECT_EQ(QMX2GetNumDMAEngines(c.board), c.dma);
  }
  // The casts above would hide a mistake in the sign convention, so the raw unsigned values for a
  // board without frames are spelled out once.
  EXPECT_EQ(QMX2BoardGetAudioFrameBuffer(BOARD_ID_RZ1), 0xFFFFFFFFu);
  EXPECT_EQ(QMX2BoardGetAudioFrameBuffer2(BOARD_ID_RZ1), 0xFFFFFFFEu);
}

TEST(QMX2BoardResources, TransferLimitAndPingLED) {
  // RZ1 has no frame buffers, and its transfer limit is 0.
  EXPECT_EQ(QMX2BoardGetMaxTransferCount(BOARD_ID_RZ1), 0u);
  // Every other board tried, the unlisted one included, gets 0x1FFFFF, which is 2^21 - 1.
  for (QMX2BoardID b : {BOARD_ID_TAVI3, BOARD_ID_HDQMX, kUnlisted})
    EXPECT_EQ(QMX2BoardGetMaxTransferCount(b), 0x1FFFFFu);
  // The mask is one bit that depends on the board: bit 16 for this group and bit 19 for the next,
  // where the unlisted board also falls.
  for (QMX2BoardID b : {BOARD_ID_TAVI2, BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_RZ1, BOARD_ID_ZAZ,
                        BOARD_ID_RUROVARUV})
    EXPECT_EQ(QMX2BoardGetPingLED(b), 0x10000u) << QMX2BoardIDString(b);
  for (QMX2BoardID b : {BOARD_ID_TAVILS, BOARD_ID_TAVIX, BOARD_ID_MARLO22, kUnlisted})
    EXPECT_EQ(QMX2BoardGetPingLED(b), 0x80000u) << QMX2BoardIDString(b);
}

// ---------------------------------------------------------------------------
// Video paths and audio channels

TEST(QMX2BoardVideoPaths, CountsOfASampleOfBoards) {
  using Fn = uint32_t (*)(QMX2BoardID);
  // The order here defines the columns of the table below. A function added, removed or moved
  // needs the same change in every row.
  const Fn fns[] = {
      // clang-format off
      QMX2BoardGetNumVideoInputs,       QMX2BoardGetNumVideoOutputs,
      QMX2BoardGetNumAnlgVideoInputs,   QMX2BoardGetNumAnlgVideoOutputs,
      QMX2BoardGetNumHDMIVideoInputs,   QMX2BoardGetNumHDMIVideoOutputs,
      QMX2BoardGetNumReferenceVideoInputs, QMX2BoardGetNumFrameStores,
      QMX2BoardGetNumCSCs,              QMX2BoardGetNumLUTs,
      QMX2BoardGetNumFrameSyncs,        QMX2BoardGetNumInputConverters,
      QMX2BoardGetNumOutputConverters,  QMX2BoardGetNumUpConverters,
      QMX2BoardGetNumCrossConverters,   QMX2BoardGetNumDownConverters,
      QMX2BoardGetDownConverterDelay,
      // clang-format on
  };
  struct Case {
    QMX2BoardID board;
    // One number per function, matched by position only; the size check in the loop catches a row
    // that is too short or too long, but not two swapped numbers.
    std::vector<uint32_t> counts;
  };
  // Read across, TAVILH has 1 video input, 2 outputs, 1 analog input and 1 analog output, no HDMI,
  // 1 reference input and 2 frame stores. Related columns need not agree: RUROVARUV has a
  // down-converter, but its down-converter delay is 0.
  const Case cases[] = {
      {BOARD_ID_TAVI_HD22, {2, 2, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0}},
      {BOARD_ID_TAVILH, {1, 2, 1, 1, 0, 0, 1, 2, 1, 1, 0, 1, 1, 0, 0, 1, 1}},
      {BOARD_ID_RZ1, {2, 1, 1, 1, 0, 0, 1, 0, 2, 2, 2, 1, 1, 1, 1, 1, 1}},
      {BOARD_ID_PYRAX, {0, 2, 0, 0, 0, 0, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0}},
      {BOARD_ID_VELL, {2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 2, 1, 1, 1, 1, 1, 1}},
      {BOARD_ID_TESK, {1, 1, 1, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {BOARD_ID_ZAZ, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 0, 1, 1, 1, 1, 1, 1}},
      {BOARD_ID_RUROVARUV, {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0}},
      {BOARD_ID_MARLO22, {2, 2, 0, 0, 0, 0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
      {kUnlisted, {1, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Must stop the test, because the loop indexes `counts` by the number of functions and would
    // run past a shorter row.
    ASSERT_EQ(c.counts.size(), std::size(fns));
    for (size_t i = 0; i < std::size(fns); ++i)
      EXPECT_EQ(fns[i](c.board), c.counts[i]) << QMX2BoardIDString(c.board) << " column " << i;
  }
}

TEST(QMX2BoardAudio, ChannelsPerInterface) {
  using Fn = uint32_t (*)(QMX2BoardID);
  // Four input interfaces, then four output interfaces in the same order, then the overall
  // maximum. As above, the position decides which column a number belongs to.
  const Fn fns[] = {
      // clang-format off
      QMX2BoardGetNumAnalogAudioInputChannels,  QMX2BoardGetNumAESAudioInputChannels,
      QMX2BoardGetNumEmbeddedAudioInputChannels, QMX2BoardGetNumHDMIAudioInputChannels,
      QMX2BoardGetNumAnalogAudioOutputChannels, QMX2BoardGetNumAESAudioOutputChannels,
      QMX2BoardGetNumEmbeddedAudioOutputChannels, QMX2BoardGetNumHDMIAudioOutputChannels,
      // clang-format on
      QMX2BoardGetMaxAudioChannels,
  };
  struct Case {
    QMX2BoardID board;
    std::vector<uint32_t> counts;
  };
  // The last column is a value of its own and not the largest of the others. TAVIHS2 has at most 6
  // channels on an interface but a maximum of 8, PYRAX2 has none on any interface but 16, and
  // TAVILS has 8 embedded channels but a maximum of 6.
  const Case cases[] = {
      {BOARD_ID_TAVI_SD, {0, 6, 6, 0, 6, 6, 6, 0, 6}},
      {BOARD_ID_TAVI_HD2, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {BOARD_ID_TAVIHS2, {0, 6, 6, 0, 6, 6, 6, 0, 8}},
      {BOARD_ID_TAVILS, {2, 2, 8, 0, 2, 2, 8, 0, 6}},
      {BOARD_ID_TAVI3, {0, 8, 16, 0, 8, 8, 16, 0, 16}},
      {BOARD_ID_RZ1, {8, 8, 8, 0, 8, 8, 8, 0, 8}},
      {BOARD_ID_PYRAX2, {0, 0, 0, 0, 0, 0, 0, 0, 16}},
      {BOARD_ID_VELL, {2, 8, 8, 8, 4, 8, 8, 8, 8}},
      {BOARD_ID_ZAZ, {2, 2, 8, 2, 2, 2, 8, 8, 8}},
      {BOARD_ID_RUROVARUV, {0, 2, 8, 2, 2, 2, 8, 8, 8}},
      {BOARD_ID_MARLO22, {0, 0, 16, 0, 0, 0, 16, 0, 16}},
      {kUnlisted, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.counts.size(), std::size(fns));
    for (size_t i = 0; i < std::size(fns); ++i)
      EXPECT_EQ(fns[i](c.board), c.counts[i]) << QMX2BoardIDString(c.board) << " column " << i;
  }
}

// ---------------------------------------------------------------------------
// Yes/no features

using Feature = bool (*)(QMX2BoardID);
// Pairs a function with its own name, so that a failed profile prints readable names rather than a
// row of true and false.
struct NamedFeature {
  const char* name;
  Feature fn;
};
// The argument is used twice, once as text and once as the function, so the name and the function
// cannot drift apart.
#define FEATURE(f) \
  NamedFeature { #f, f }
// The order matters. FeaturesOf walks this table from top to bottom, and the profiles below are
// compared as ordered lists, so moving an entry breaks expectations even if every answer stays the
// same.
const NamedFeature kFeatures[] = {
    // clang-format off
    FEATURE(QMX2BoardIsDirectAddressable),   FEATURE(QMX2BoardCanDoPIO),
    FEATURE(QMX2BoardCanDoQREZ),             FEATURE(QMX2BoardCanDoDVCProHD),
    FEATURE(QMX2BoardCanDoHDV),              FEATURE(QMX2BoardCanDoProRes),
    FEATURE(QMX2BoardCanDoQuarterExpand),    FEATURE(QMX2BoardCanDoVideoProcessing),
    FEATURE(QMX2BoardCanDoDualLink),         FEATURE(QMX2BoardCanDoColorCorrection),
    FEATURE(QMX2BoardCanDoProgrammableCSC),  FEATURE(QMX2BoardCanDoRP188),
    FEATURE(QMX2BoardCanDoRGBPlusAlphaOut),  FEATURE(QMX2BoardCanDoSDVideo),
    FEATURE(QMX2BoardCanDoHDVideo),          FEATURE(QMX2BoardCanDo2KVideo),
    FEATURE(QMX2BoardCanDoAudio),            FEATURE(QMX2BoardCanDoAESAudioIn),
    FEATURE(QMX2BoardCanDoProAudio),         FEATURE(QMX2BoardCanDoAnalogAudio),
    FEATURE(QMX2BoardCanDoAnalogVideoIn),    FEATURE(QMX2BoardCanDoAnalogVideoOut),
    FEATURE(QMX2BoardCanDoAudio96K),         FEATURE(QMX2BoardCanDoAudio2Channels),
    FEATURE(QMX2BoardCanDoAudio6Channels),   FEATURE(QMX2BoardCanDoAudio8Channels),
    FEATURE(QMX2BoardCanDoBreakoutBox),      FEATURE(QMX2BoardCanDoIsoConvert),
    FEATURE(QMX2BoardCanDo3G),               FEATURE(QMX2BoardCanDoLTCIn),
    FEATURE(QMX2BoardCanDoLTCOut),           FEATURE(QMX2BoardCanDoLTCInOnRefPort),
    FEATURE(QMX2BoardCanDoStereoOut),        FEATURE(QMX2BoardCanDoAudio2),
    FEATURE(QMX2BoardCanDoMixer2),           FEATURE(QMX2BoardCanDoUART2),
    FEATURE(QMX2BoardCanDoLTC2In),           FEATURE(QMX2BoardCanDoLTC2Out),
    FEATURE(QMX2BoardHasColorSpaceConverterOnChannel2), FEATURE(QMX2BoardCanDoProcAmp),
    FEATURE(QMX2BoardCanDoDSKOpacity),       FEATURE(QMX2BoardNeedsRoutingSetup),
    FEATURE(QMX2BoardCanChangeFrameBufferSize), FEATURE(QMX2BoardCanDoFreezeOutput),
    FEATURE(QMX2BoardCanChangeEmbeddedAudioClock), FEATURE(QMX2BoardHasSPIFlash),
    FEATURE(QMX2BoardCanDoLTC),
    // clang-format on
};
#undef FEATURE

// The features a board answers true for, by name.
std::vector<std::string> FeaturesOf(QMX2BoardID board) {
  // Names are gathered in table order and not sorted; a board with no features would give an empty
  // list.
  std::vector<std::string> names;
  for (const auto& f : kFeatures)
    if (f.fn(board)) names.push_back(f.name);
  return names;
}

TEST(QMX2BoardFeatures, WholeProfileOfSomeBoards) {
  using V = std::vector<std::string>;
  // Identifiers the tables do not list answer true only where a feature is
  // "every board except ...".
  const V basic = {"QMX2BoardCanDoPIO", "QMX2BoardCanDoVideoProcessing", "QMX2BoardCanDoRP188",
                   "QMX2BoardCanDoAudio", "QMX2BoardCanDoAudio6Channels"};
  // The unlisted board and the "not found" value must match exactly, so an identifier that is not
  // recognised cannot gain a feature unnoticed.
  EXPECT_EQ(FeaturesOf(kUnlisted), basic);
  EXPECT_EQ(FeaturesOf(BOARD_ID_NOTFOUND), basic);

  // clang-format off
  EXPECT_EQ(FeaturesOf(BOARD_ID_MARLO22),
            (V{"QMX2BoardIsDirectAddressable", "QMX2BoardCanDoPIO", "QMX2BoardCanDoVideoProcessing",
               "QMX2BoardCanDoProgrammableCSC", "QMX2BoardCanDoRP188",
               "QMX2BoardCanDoRGBPlusAlphaOut", "QMX2BoardCanDoSDVideo", "QMX2BoardCanDoHDVideo",
               "QMX2BoardCanDoAudio", "QMX2BoardCanDoAudio8Channels", "QMX2BoardCanDo3G",
               "QMX2BoardCanDoLTCIn", "QMX2BoardCanDoAudio2", "QMX2BoardCanDoMixer2",
               "QMX2BoardCanDoUART2", "QMX2BoardCanDoLTC2In", "QMX2BoardCanDoLTC2Out",
               "QMX2BoardHasColorSpaceConverterOnChannel2", "QMX2BoardNeedsRoutingSetup",
               "QMX2BoardCanChangeFrameBufferSize", "QMX2BoardCanChangeEmbeddedAudioClock",
               "QMX2BoardHasSPIFlash", "QMX2BoardCanDoLTC"}));
  // clang-format on

  EXPECT_EQ(FeaturesOf(BOARD_ID_RZ1),
            (V{"QMX2BoardCanDoDualLink", "QMX2BoardCanDoColorCorrection", "QMX2BoardCanDoRP188",
               "QMX2BoardCanDoSDVideo", "QMX2BoardCanDoHDVideo", "QMX2BoardCanDoAudio",
               "QMX2BoardCanDoAESAudioIn", "QMX2BoardCanDoAnalogAudio",
               "QMX2BoardCanDoAnalogVideoIn", "QMX2BoardCanDoAnalogVideoOut",
               "QMX2BoardCanDoAudio96K", "QMX2BoardCanDoAudio8Channels", "QMX2BoardCanDoIsoConvert",
               "QMX2BoardHasColorSpaceConverterOnChannel2", "QMX2BoardCanDoProcAmp",
               "QMX2BoardNeedsRoutingSetup", "QMX2BoardCanDoFreezeOutput", "QMX2BoardCanDoLTC"}));

  // A full list also proves what is absent: TAVILS lacks video processing and RP188, which even an
  // unlisted board answers true for. It answers true for 2, 6 and 8 audio channels at once, so
  // these three are not exclusive.
  EXPECT_EQ(
      FeaturesOf(BOARD_ID_TAVILS),
      (V{"QMX2BoardIsDirectAddressable", "QMX2BoardCanDoPIO", "QMX2BoardCanDoSDVideo",
         "QMX2BoardCanDoAudio", "QMX2BoardCanDoAESAudioIn", "QMX2BoardCanDoAnalogAudio",
         "QMX2BoardCanDoAnalogVideoIn", "QMX2BoardCanDoAnalogVideoOut",
         "QMX2BoardCanDoAudio2Channels", "QMX2BoardCanDoAudio6Channels",
         "QMX2BoardCanDoAudio8Channels", "QMX2BoardCanDoBreakoutBox", "QMX2BoardCanDoProcAmp"}));

  // A listed board can have fewer features than the default. This one answers false for audio and
  // for 6 channels, both of which an unlisted board has.
  EXPECT_EQ(FeaturesOf(BOARD_ID_HDQMX2_MM),
            (V{"QMX2BoardCanDoPIO", "QMX2BoardCanDoVideoProcessing", "QMX2BoardCanDoRP188",
               "QMX2BoardCanDoRGBPlusAlphaOut", "QMX2BoardCanDoHDVideo"}));
}

TEST(QMX2BoardFeatures, SingleAnswersAcrossTheTable) {
  // Spot checks for single answers, mostly set at the borders of a feature's board list; the full
  // profiles above cover only a few boards.
  struct Case {
    Feature fn;
    QMX2BoardID board;
    bool want;
  };
  // Several rows go against what a name or a related table suggests. TAVI_HD2 answers true for
  // audio although its channel counts are all 0, and TAVIHS2 answers false for 8 channels although
  // its maximum is 8. Deriving one answer from another would break these rows.
  const Case cases[] = {
      {QMX2BoardIsDirectAddressable, BOARD_ID_TAVI_HD_MM, false},
      {QMX2BoardIsDirectAddressable, BOARD_ID_OEM_HD, true},
      {QMX2BoardCanDoPIO, BOARD_ID_VELL, false},
      {QMX2BoardCanDoPIO, BOARD_ID_TESK, true},
      {QMX2BoardCanDoQREZ, BOARD_ID_TAVILH, true},
      {QMX2BoardCanDoQREZ, BOARD_ID_TAVILS, false},
      {QMX2BoardCanDoDVCProHD, BOARD_ID_TAVIR_MM, true},
      {QMX2BoardCanDoDVCProHD, BOARD_ID_TAVI_HD_MM, false},
      {QMX2BoardCanDoHDV, BOARD_ID_RUROVARUV, true},
      {QMX2BoardCanDoHDV, BOARD_ID_TAVIR, false},
      {QMX2BoardCanDoProRes, BOARD_ID_TESK, true},
      {QMX2BoardCanDoVideoProcessing, BOARD_ID_MARLO1, false},
      {QMX2BoardCanDoVideoProcessing, BOARD_ID_HDQMX, true},
      {QMX2BoardCanDoDualLink, BOARD_ID_PYRAX2, true},
      {QMX2BoardCanDoDualLink, BOARD_ID_TAVI_HD22_MM, true},
      {QMX2BoardCanDoDualLink, BOARD_ID_HDQMX2, false},
      {QMX2BoardCanDoColorCorrection, BOARD_ID_TAVI_HD2, true},
      {QMX2BoardCanDoColorCorrection, BOARD_ID_VELL, false},
      {QMX2BoardCanDoRP188, BOARD_ID_TAVILS, false},
      {QMX2BoardCanDoRP188, BOARD_ID_TAVILH, true},
      {QMX2BoardCanDoSDVideo, BOARD_ID_TAVI_HD, false},
      {QMX2BoardCanDoSDVideo, BOARD_ID_TESK, true},
      {QMX2BoardCanDoHDVideo, BOARD_ID_HDQMX, true},
      {QMX2BoardCanDoHDVideo, BOARD_ID_TAVILS, false},
      {QMX2BoardCanDo2KVideo, BOARD_ID_TAVIX, true},
      {QMX2BoardCanDo2KVideo, BOARD_ID_ZAZ, false},
      {QMX2BoardCanDoAudio, BOARD_ID_TAVI_SD22_MM, false},
      {QMX2BoardCanDoAudio, BOARD_ID_TAVI_HD2, true},
      {QMX2BoardCanDoAESAudioIn, BOARD_ID_TAVI_HD2, false},
      {QMX2BoardCanDoAESAudioIn, BOARD_ID_RUROVARUV, true},
      {QMX2BoardCanDoProAudio, BOARD_ID_PYRAX2, true},
      {QMX2BoardCanDoProAudio, BOARD_ID_PYRAX, false},
      {QMX2BoardCanDoAnalogVideoIn, BOARD_ID_TESK, true},
      {QMX2BoardCanDoAnalogVideoOut, BOARD_ID_TESK, false},
      {QMX2BoardCanDoAudio6Channels, BOARD_ID_TAVIX, false},
      {QMX2BoardCanDoAudio6Channels, BOARD_ID_TAVI2, true},
      {QMX2BoardCanDoAudio8Channels, BOARD_ID_TAVIX, true},
      {QMX2BoardCanDoAudio8Channels, BOARD_ID_TAVIHS2, false},
      {QMX2BoardCanDoLTCOut, BOARD_ID_ZAZ, false},
      {QMX2BoardCanDoLTCInOnRefPort, BOARD_ID_ZAZ, true},
      {QMX2BoardCanDoStereoOut, BOARD_ID_TAVI3, true},
      {QMX2BoardCanDoDSKOpacity, BOARD_ID_ZAZ, true},
      {QMX2BoardNeedsRoutingSetup, BOARD_ID_TAVIX, false},
      {QMX2BoardNeedsRoutingSetup, BOARD_ID_PYRAX, true},
      {QMX2BoardCanChangeFrameBufferSize, BOARD_ID_TAVIHS2, true},
      {QMX2BoardCanChangeFrameBufferSize, BOARD_ID_TAVIX, false},
      {QMX2BoardHasSPIFlash, BOARD_ID_PYRAX, false},
      {QMX2BoardCanDoLTC, BOARD_ID_TESK, false},
  };
  for (const auto& c : cases) {
    // The case holds only the function, so its name is looked up by comparing pointers in the
    // feature table. A function that is not in that table would print as "?".
    const char* name = "?";
    for (const auto& f : kFeatures)
      if (f.fn == c.fn) name = f.name;
    EXPECT_EQ(c.fn(c.board), c.want) << name << " " << QMX2BoardIDString(c.board);
  }
}

// ---------------------------------------------------------------------------
// Accepted values

TEST(QMX2BoardAccepts, VideoFormats) {
  // The TAVI_HD2 takes no video format at all although it is an HD board.
  for (uint32_t v = 0; v < 70; ++v)
    EXPECT_FALSE(QMX2BoardCanDoVideoFormat(BOARD_ID_TAVI_HD2, QMX2VideoFormat(v))) << v;
  // Being an HD board and accepting a video format are separate tables, so neither may be worked
  // out from the other.
  EXPECT_TRUE(QMX2BoardCanDoHDVideo(BOARD_ID_TAVI_HD2));

  // The TAVI3 and TAVIX accept every value 1-67 but the single-link 1080p
  // formats, including values that name no format.
  for (QMX2BoardID b : {BOARD_ID_TAVI3, BOARD_ID_TAVIX}) {
    // Runs from 0 to 69 so that both ends are crossed: 0 is refused, 1 and 67 are accepted, 68 and
    // 69 are refused.
    for (uint32_t v = 0; v < 70; ++v) {
      // The gap 23 to 25 is the set that the register state test below reaches from standard 4 at
      // rates 8, 2 and 1.
      const bool want = v >= 1 && v <= 67 && (v < 23 || v > 25);
      EXPECT_EQ(QMX2BoardCanDoVideoFormat(b, QMX2VideoFormat(v)), want) << v;
    }
  }

  struct Case {
    QMX2BoardID board;
    // The number of the format rather than its name, so that a value far out of range, 0xFFFFFFFF,
    // can be tried too.
    uint32_t format;
    bool want;
  };
  // Rows for one board tend to sit on either side of a boundary: TAVI_HD takes 16 but not 17, and
  // TAVI_HD22 does take 17. The last value for MARLO22 makes sure that a huge number is refused
  // and not used as an index or a shift.
  const Case cases[] = {
      // clang-format off
      {BOARD_ID_HDQMX, 1, false},       {BOARD_ID_TAVI_SD, 32, true},
      {BOARD_ID_TAVI_SD, 2, false},     {BOARD_ID_TAVI_HD, 16, true},
      {BOARD_ID_TAVI_HD, 17, false},    {BOARD_ID_TAVI_HD, 25, true},
      {BOARD_ID_TAVI_HD22, 17, true},   {BOARD_ID_TAVI2, 8, false},
      {BOARD_ID_TAVI2, 17, true},       {BOARD_ID_TAVIHS, 13, false},
      {BOARD_ID_TAVIHS, 15, true},      {BOARD_ID_VELL, 21, true},
      {BOARD_ID_VELL, 35, true},        {BOARD_ID_VELL, 22, false},
      {BOARD_ID_TESK, 3, false},        {BOARD_ID_TESK, 22, true},
      {BOARD_ID_ZAZ, 25, true},         {BOARD_ID_ZAZ, 64, false},
      {BOARD_ID_RUROVARUV, 13, false},  {BOARD_ID_MARLO22, 35, true},
      {BOARD_ID_MARLO22, 0xFFFFFFFF, false}, {kUnlisted, 1, false},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(QMX2BoardCanDoVideoFormat(c.board, QMX2VideoFormat(c.format)), c.want)
        << QMX2BoardIDString(c.board) << " " << c.format;
}

TEST(QMX2BoardAccepts, FrameBufferFormatsConversionModesInputsAndWidgets) {
  // An unlisted board still takes the basic frame-buffer formats 0-6.
  for (uint32_t f = 0; f <= 21; ++f)
    EXPECT_EQ(QMX2BoardCanDoFrameBufferFormat(kUnlisted, QMX2FrameBufferFormat(f)), f <= 6) << f;

  // Selects which of the four functions a row is for, so that one table and one loop serve them
  // all.
  enum Kind { FBF, Conv, Input, Widget };
  struct Case {
    Kind kind;
    QMX2BoardID board;
    // Its meaning depends on `kind`: 2 is a frame-buffer format in one row and an input source in
    // another. It is cast to the right enum only at the call.
    uint32_t value;
    bool want;
  };
  // Pairs mark where a board's list ends. PYRAX takes frame-buffer format 16 but not 17, TAVI3
  // takes widget 36 but not 37, and RZ1 takes conversion 21 but not 22. Ranges also have holes:
  // TAVI3 takes format 16 while it refuses 10 and 14. Value 0 is refused for conversions and
  // inputs on an unlisted board, unlike its basic frame-buffer formats.
  const Case cases[] = {
      // clang-format off
      {FBF, BOARD_ID_TAVI_HD, 7, true},        {FBF, BOARD_ID_TAVI_HD, 8, false},
      {FBF, BOARD_ID_TAVI_HD, 14, true},       {FBF, BOARD_ID_TAVI2, 2, false},
      {FBF, BOARD_ID_TAVI2, 11, true},         {FBF, BOARD_ID_TAVI3, 10, false},
      {FBF, BOARD_ID_TAVI3, 16, true},         {FBF, BOARD_ID_TAVI3, 14, false},
      {FBF, BOARD_ID_PYRAX, 16, true},         {FBF, BOARD_ID_PYRAX, 17, false},
      {FBF, BOARD_ID_VELL, 4, false},          {FBF, BOARD_ID_VELL, 19, true},
      {FBF, BOARD_ID_MARLO1, 5, true},         {FBF, BOARD_ID_MARLO1, 2, false},
      {FBF, BOARD_ID_RUROVARUV, 9, true},      {FBF, BOARD_ID_RUROVARUV, 20, false},
      {Conv, BOARD_ID_TAVI2, 8, false},        {Conv, BOARD_ID_TAVI2, 22, true},
      {Conv, BOARD_ID_TAVI3, 13, false},       {Conv, BOARD_ID_TAVI3, 24, true},
      {Conv, BOARD_ID_RZ1, 11, false},         {Conv, BOARD_ID_RZ1, 21, true},
      {Conv, BOARD_ID_RZ1, 22, false},         {Conv, BOARD_ID_ZAZ, 15, true},
      {Conv, BOARD_ID_ZAZ, 25, false},         {Conv, BOARD_ID_TAVILH, 12, true},
      {Conv, BOARD_ID_MARLO22, 0, false},      {Conv, kUnlisted, 0, false},
      {Input, BOARD_ID_TAVI2, 4, true},        {Input, BOARD_ID_TAVI2, 1, false},
      {Input, BOARD_ID_TESK, 3, true},         {Input, BOARD_ID_TESK, 2, false},
      {Input, BOARD_ID_RZ1, 2, true},          {Input, BOARD_ID_MARLO1, 1, false},
      {Input, BOARD_ID_TAVIX, 0, false},       {Input, kUnlisted, 0, false},
      {Widget, BOARD_ID_TAVI2, 5, false},      {Widget, BOARD_ID_TAVI2, 29, true},
      {Widget, BOARD_ID_TAVI3, 36, true},      {Widget, BOARD_ID_TAVI3, 37, false},
      {Widget, BOARD_ID_PYRAX2, 34, true},     {Widget, BOARD_ID_PYRAX, 34, false},
      {Widget, BOARD_ID_TESK, 35, true},       {Widget, BOARD_ID_MARLO22, 38, true},
      {Widget, BOARD_ID_MARLO22, 39, false},   {Widget, BOARD_ID_RZ1, 30, true},
      {Widget, BOARD_ID_HDQMX, 0, false},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Stays false if no case matches, so a new kind without a case of its own fails every row that
    // expects true.
    bool got = false;
    switch (c.kind) {
      case FBF:
        got = QMX2BoardCanDoFrameBufferFormat(c.board, QMX2FrameBufferFormat(c.value));
        break;
      case Conv: got = QMX2BoardCanDoConversionMode(c.board, QMX2T2ConversionMode(c.value)); break;
      case Input: got = QMX2BoardCanDoInputSource(c.board, QMX2InputSource(c.value)); break;
      case Widget: got = QMX2BoardCanDoWidget(c.board, QMX2WidgetID(c.value)); break;
    }
    // The kind prints as its number in the enum, counting from 0 for FBF.
    EXPECT_EQ(got, c.want) << "kind " << c.kind << " " << QMX2BoardIDString(c.board) << " "
                           << c.value;
  }
}

TEST(QMX2BoardAccepts, DigitiserAndKeyerModes) {
  using AdcFn = bool (*)(QMX2BoardID, QMX2LSVideoADCMode);
  // Brightness, contrast and saturation must follow the same rules, so the three functions share
  // one set of checks. Hue differs and is tested on its own below.
  for (AdcFn fn : {QMX2BoardCanDoBrightnessAdjustment, QMX2BoardCanDoContrastAdjustment,
                   QMX2BoardCanDoSaturationAdjustment}) {
    // On TAVILS the mode is limited, with 11 the last one accepted and 12 refused. TAVILH accepts
    // even 99, so the same limit does not apply there.
    EXPECT_TRUE(fn(BOARD_ID_TAVILS, QMX2LSVideoADCMode(11)));
    EXPECT_FALSE(fn(BOARD_ID_TAVILS, QMX2LSVideoADCMode(12)));
    EXPECT_TRUE(fn(BOARD_ID_TAVILH, QMX2LSVideoADCMode(99)));
    EXPECT_TRUE(fn(BOARD_ID_RZ1, QMX2LSVideoADCMode(0)));
    EXPECT_FALSE(fn(BOARD_ID_TAVI3, QMX2LSVideoADCMode(0)));
  }
  // One counter serves as both the digitiser mode and the keyer mode. It goes to 12, one past the
  // last digitiser mode that TAVILS accepts.
  for (uint32_t m = 0; m < 13; ++m) {
    // These are the modes from 0 to 12 with bit 1 set: 6 is 110 in binary and passes, while 5 is
    // 101 and does not. RZ1 ignores the mode and accepts all of them.
    const bool hue = m == 2 || m == 3 || m == 6 || m == 7 || m == 10 || m == 11;
    EXPECT_EQ(QMX2BoardCanDoHueAdjustment(BOARD_ID_TAVILS, QMX2LSVideoADCMode(m)), hue) << m;
    EXPECT_EQ(QMX2BoardCanDoHueAdjustment(BOARD_ID_TAVILH, QMX2LSVideoADCMode(m)), hue) << m;
    EXPECT_TRUE(QMX2BoardCanDoHueAdjustment(BOARD_ID_RZ1, QMX2LSVideoADCMode(m)));
    // TAVILH refuses the keyer modes 3, 4 and 5 only, and accepts those above as well as those
    // below. TAVI3 and ZAZ accept every mode tried, RZ1 none.
    EXPECT_EQ(QMX2BoardCanDoDSKMode(BOARD_ID_TAVILH, QMX2DSKMode(m)), m < 3 || m > 5) << m;
    EXPECT_TRUE(QMX2BoardCanDoDSKMode(BOARD_ID_TAVI3, QMX2DSKMode(m)));
    EXPECT_TRUE(QMX2BoardCanDoDSKMode(BOARD_ID_ZAZ, QMX2DSKMode(m)));
    EXPECT_FALSE(QMX2BoardCanDoDSKMode(BOARD_ID_RZ1, QMX2DSKMode(m)));
  }
}

// ---------------------------------------------------------------------------
// Register state to video format, and what a board can run

TEST(QMX2VideoFormatFromState, EveryNamedStateAndItsVariants) {
  struct Case {
    // Given as raw numbers in the order standard, rate, geometry; the function itself takes rate,
    // geometry, standard.
    uint32_t standard, rate, geometry, smpte372;
    bool found;
    uint32_t format;
  };
  // Each row is a state followed by the result. Standard 0 at rate 4 is format 2, but 19 when the
  // SMPTE 372 value is not zero; the row with 7 shows that any such value counts, not only 1.
  // Geometry 10 turns standard 0 at rate 6 from 7 into 16, yet at rate 3 it changes nothing. A
  // rate that the standard does not have gives no format.
  const Case cases[] = {
      // clang-format off
      // 1080: SMPTE 372 turns the interlaced rates into the dual-link 1080p
      // formats, the 2048-wide geometry the 24 Hz rates into their 2K forms.
      {0, 3, 0, 0, true, 3},   {0, 3, 0, 1, true, 20},  {0, 4, 0, 0, true, 2},
      {0, 4, 0, 7, true, 19},  {0, 5, 0, 0, true, 1},   {0, 5, 0, 1, true, 18},
      {0, 6, 0, 0, true, 7},   {0, 6, 10, 0, true, 16}, {0, 7, 0, 0, true, 6},
      {0, 7, 10, 1, true, 15}, {0, 6, 0, 1, true, 7},   {0, 3, 10, 0, true, 3},
      {0, 1, 0, 0, false, 0},  {0, 2, 0, 0, false, 0},  {0, 8, 0, 0, false, 0},
      {1, 1, 1, 0, true, 5},   {1, 2, 1, 0, true, 4},   {1, 5, 1, 0, true, 22},
      {1, 7, 1, 0, true, 21},  {1, 8, 1, 0, true, 17},  {1, 3, 1, 0, false, 0},
      {1, 6, 1, 0, false, 0},
      {2, 4, 2, 0, true, 32},  {2, 6, 2, 0, true, 35},  {2, 7, 2, 0, true, 34},
      {2, 5, 2, 0, false, 0},
      // 625 names one format whatever the rate says.
      {3, 5, 3, 0, true, 33},  {3, 0, 3, 0, true, 33},  {3, 14, 3, 1, true, 33},
      {4, 1, 0, 0, true, 25},  {4, 2, 0, 0, true, 24},  {4, 3, 0, 0, true, 9},
      {4, 4, 0, 1, true, 8},   {4, 5, 0, 0, true, 10},  {4, 6, 0, 0, true, 12},
      {4, 6, 10, 0, true, 14}, {4, 7, 0, 0, true, 11},  {4, 7, 10, 0, true, 13},
      {4, 8, 0, 0, true, 23},  {4, 13, 0, 0, false, 0},
      {5, 6, 11, 0, true, 67}, {5, 7, 11, 0, true, 66}, {5, 13, 11, 0, true, 65},
      {5, 14, 11, 0, true, 64}, {5, 5, 11, 0, false, 0},
      {6, 4, 0, 0, false, 0},  {0xFFFFFFFF, 4, 0, 0, false, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "standard " << c.standard << " rate " << c.rate
                                    << " geometry " << c.geometry << " smpte372 " << c.smpte372);
    // Starts as a value that no row expects. As rows without a match expect 0, this shows that the
    // function clears the output when it fails and does not leave it alone.
    auto format = QMX2VideoFormat(0x55);
    EXPECT_EQ(QMX2BoardGetVideoFormatFromState(&format, QMX2FrameRate(c.rate),
                                               QMX2FrameGeometry(c.geometry),
                                               QMX2Standard(c.standard), c.smpte372),
              c.found);
    EXPECT_EQ(format, c.format);
  }
  // The state itself is a valid 525 one, so false can only come from the null output pointer,
  // which must not be written through.
  EXPECT_FALSE(QMX2BoardGetVideoFormatFromState(nullptr, QMX2_FRAMERATE_2997, QMX2_FG_720x486,
                                                QMX2_STANDARD_525, 0));
}

TEST(QMX2BoardCanDoFormat, RulesOfEachBoardGroup) {
  struct Case {
    QMX2BoardID board;
    // Here the order is rate, geometry, standard, as in the function's own arguments and unlike
    // the state table above.
    uint32_t rate, geometry, standard;
    bool want;
  };
  // Some groups list what is allowed and others only what is not. HDQMX2_MM takes geometry 99 with
  // standard 9, because its group rules out little more than SD, while TAVI2 refuses geometry 8
  // where it accepts 0 for the same standard and rate. For RZ1 the state is first turned into a
  // format: 625 names one whatever the rate, so rate 0 passes, and standard 4 at rate 3 names
  // format 9, which is refused.
  const Case cases[] = {
      // clang-format off
      // SD boards: 525 at 29.97 and 625 at 25, each on its three geometries.
      {BOARD_ID_TAVI_SD, 4, 2, 2, true},       {BOARD_ID_TAVI_SD, 4, 14, 2, true},
      {BOARD_ID_TAVI_SD, 4, 3, 2, false},      {BOARD_ID_TAVI_SD, 7, 2, 2, false},
      {BOARD_ID_TAVILS, 5, 15, 3, true},       {BOARD_ID_TAVILS, 4, 3, 3, false},
      {BOARD_ID_OEM_SD, 3, 0, 0, false},
      // HD boards: anything but SD standards and geometries; 720 at 60/59.94.
      {BOARD_ID_TAVI_HD, 0, 0, 0, true},       {BOARD_ID_TAVI_HD, 14, 11, 5, true},
      {BOARD_ID_TAVI_HD, 4, 2, 0, false},      {BOARD_ID_TAVI_HD, 4, 2, 2, false},
      {BOARD_ID_TAVI_HD, 5, 3, 3, false},      {BOARD_ID_TAVI_HD, 2, 1, 1, true},
      {BOARD_ID_TAVI_HD, 8, 1, 1, false},      {BOARD_ID_PYRAX2, 1, 0, 4, true},
      {BOARD_ID_HDQMX2_MM, 4, 99, 9, true},
      // TAVI2: the basic geometry of each standard only.
      {BOARD_ID_TAVI2, 3, 0, 0, true},         {BOARD_ID_TAVI2, 3, 8, 0, false},
      {BOARD_ID_TAVI2, 8, 1, 1, true},         {BOARD_ID_TAVI2, 8, 9, 1, false},
      {BOARD_ID_TAVI2, 4, 2, 2, true},         {BOARD_ID_TAVI2, 4, 6, 2, false},
      {BOARD_ID_TAVI2, 5, 3, 3, true},         {BOARD_ID_TAVI2, 4, 0, 4, false},
      // HS group.
      {BOARD_ID_TAVILH, 7, 13, 4, true},       {BOARD_ID_TAVILH, 2, 0, 4, false},
      {BOARD_ID_MARLO1, 3, 11, 0, false},      {BOARD_ID_MARLO1, 1, 9, 1, true},
      {BOARD_ID_RUROVARUV, 5, 7, 3, true},     {BOARD_ID_RUROVARUV, 6, 11, 5, false},
      // VELL: 720 also at 23.98, 525 also at 23.98, no 2048-wide frames.
      {BOARD_ID_VELL, 7, 1, 1, true},          {BOARD_ID_VELL, 5, 1, 1, false},
      {BOARD_ID_VELL, 7, 14, 2, true},         {BOARD_ID_VELL, 6, 10, 0, false},
      {BOARD_ID_VELL, 6, 8, 4, true},
      // ZAZ and MARLO22: 1080p at every rate up to 50.
      {BOARD_ID_ZAZ, 1, 0, 4, true},           {BOARD_ID_ZAZ, 1, 0, 0, false},
      {BOARD_ID_MARLO22, 8, 13, 4, true},      {BOARD_ID_MARLO22, 5, 9, 1, true},
      {BOARD_ID_MARLO22, 6, 9, 1, false},      {BOARD_ID_MARLO22, 6, 11, 5, false},
      // TAVI3 and TAVIX: everything but 1080p at 60, 59.94 and 50.
      {BOARD_ID_TAVI3, 2, 0, 4, false},        {BOARD_ID_TAVIX, 8, 8, 4, false},
      {BOARD_ID_TAVIX, 3, 0, 4, true},         {BOARD_ID_TAVI3, 14, 11, 5, true},
      {BOARD_ID_TAVI3, 0, 4, 7, true},
      // RZ1: the formats it accepts, named by a plain state.
      {BOARD_ID_RZ1, 4, 0, 0, true},           {BOARD_ID_RZ1, 8, 1, 1, true},
      {BOARD_ID_RZ1, 3, 0, 4, false},          {BOARD_ID_RZ1, 4, 6, 2, false},
      {BOARD_ID_RZ1, 13, 11, 5, false},        {BOARD_ID_RZ1, 5, 1, 1, false},
      {BOARD_ID_RZ1, 0, 3, 3, true},
      // No rule at all.
      {BOARD_ID_TESK, 4, 0, 0, false},         {BOARD_ID_TAVI_HD2, 4, 0, 0, false},
      {BOARD_ID_HDQMX, 4, 0, 0, false},        {kUnlisted, 4, 0, 0, false},
      // clang-format on
  };
  // The message repeats all three numbers, since many rows share a board and differ in only one of
  // them.
  for (const auto& c : cases)
    EXPECT_EQ(QMX2BoardCanDoFormat(c.board, QMX2FrameRate(c.rate), QMX2FrameGeometry(c.geometry),
                                   QMX2Standard(c.standard)),
              c.want)
        << QMX2BoardIDString(c.board) << " rate " << c.rate << " geometry " << c.geometry
        << " standard " << c.standard;
}

}  // namespace
