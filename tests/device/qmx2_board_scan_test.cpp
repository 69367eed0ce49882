// The board scan over software boards of different models: what each
// record holds, which boards are tried, and that a scan leaves every board
// free for the cards opened after it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "device/qmx2_board_scan.h"

namespace {

constexpr uint32_t kIsdi = 0x69736469, kIaes = 0x69616573, kIalg = 0x69616C67, kOut = 0x6F757420;
constexpr uint32_t kAESPresent = 1u << 21;  // register 24

// A record as the capability tables describe the board.
struct Expected {
  QMX2BoardID id;
  const char* description;
  // SDI in/out, analog in/out, HDMI in/out, input/output converters,
  // up/down converters, down-converter delay.
  std::array<int16_t, 11> counts;
  // Iso convert, DVCPRO HD, QREZ, HDV, quarter expand, video processing,
  // dual link, colour correction, programmable CSC, RGB+alpha out,
  // breakout box, proc amp, 2K, ProRes, 3G, LTC in, LTC out, LTC in on the
  // reference port, stereo out.
  std::array<bool, 19> flags;
  std::vector<uint32_t> rates, channels, bits, sources, destinations;
  // Analog, AES, embedded, HDMI inputs, then the same outputs.
  std::array<int16_t, 8> audioChannels;
  int16_t dmaEngines;
  uint32_t pingLED;
};

template <typename T>
std::vector<uint32_t> Values(const std::vector<T>& list) {
  return std::vector<uint32_t>(list.begin(), list.end());
}

void ExpectRecord(const OurBoardInfo& info, const Expected& x, uint32_t number) {
  SCOPED_TRACE(x.description);
  EXPECT_EQ(info.boardType, BOARDTYPE_QORTAVI);
  EXPECT_EQ(info.boardID, x.id);
  EXPECT_EQ(info.boardNumber, number);
  EXPECT_EQ(info.scanWord, 0u);
  EXPECT_STREQ(info.description, x.description);
  const std::array<int16_t, 11> counts = {
      info.numVideoInputs,      info.numVideoOutputs,     info.numAnlgVideoInputs,
      info.numAnlgVideoOutputs, info.numHDMIVideoInputs,  info.numHDMIVideoOutputs,
      info.numInputConverters,  info.numOutputConverters, info.numUpConverters,
      info.numDownConverters,   info.downConverterDelay};
  EXPECT_EQ(counts, x.counts);
  const std::array<bool, 19> flags = {// clang-format off
      info.canDoIsoConvert,      info.canDoDVCProHD,        info.canDoQREZ,
      info.canDoHDV,             info.canDoQuarterExpand,   info.canDoVideoProcessing,
      info.canDoDualLink,        info.canDoColorCorrection, info.canDoProgrammableCSC,
      info.canDoRGBPlusAlphaOut, info.canDoBreakoutBox,     info.canDoProcAmp,
      info.canDo2KVideo,         info.canDoProRes,          info.canDo3G,
      info.canDoLTCIn,           info.canDoLTCOut,          info.canDoLTCInOnRefPort,
      info.canDoStereoOut};
                                      // clang-format on
  for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i], x.flags[i]) << "flag " << i;
  EXPECT_EQ(Values(info.sampleRates), x.rates);
  EXPECT_EQ(Values(info.channelsPerFrame), x.channels);
  EXPECT_EQ(Values(info.bitsPerSample), x.bits);
  EXPECT_EQ(Values(info.audioSources), x.sources);
  EXPECT_EQ(Values(info.audioDestinations), x.destinations);
  const std::array<int16_t, 8> audio = {
      info.numAnalogAudioInputChannels,    info.numAESAudioInputChannels,
      info.numEmbeddedAudioInputChannels,  info.numHDMIAudioInputChannels,
      info.numAnalogAudioOutputChannels,   info.numAESAudioOutputChannels,
      info.numEmbeddedAudioOutputChannels, info.numHDMIAudioOutputChannels};
  EXPECT_EQ(audio, x.audioChannels);
  EXPECT_EQ(info.numDMAEngines, x.dmaEngines);
  EXPECT_EQ(info.pingLED, x.pingLED);
}

// clang-format off
const Expected kTavi3 = {
    BOARD_ID_TAVI3, "TAVI 3  - 0", {2, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1},
    {true, true, false, true, true, true, true, true, true, true, true, false, true, false,
     false, false, false, false, true},
    {48000, 96000}, {8}, {32}, {kIsdi, kIaes}, {kOut}, {0, 8, 16, 0, 8, 8, 16, 0}, 4, 0x10000};
const Expected kTaviLH = {
    BOARD_ID_TAVILH, "TAVI LH  - 1", {1, 2, 1, 1, 0, 0, 1, 1, 0, 1, 1},
    {false, true, true, true, true, true, false, true, false, true, true, true, false, false,
     false, false, false, false, false},
    {48000}, {2, 6, 8}, {32}, {kIsdi, kIalg}, {kOut}, {2, 2, 8, 0, 2, 2, 8, 0}, 3, 0x10000};
const Expected kRuRovaruv = {
    BOARD_ID_RUROVARUV, "RuRovaruv  - 2", {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0},
    {false, true, false, true, true, false, false, false, false, false, false, false, false,
     false, true, true, true, true, false},
    {48000, 96000}, {8}, {32}, {kIsdi, kIaes, kIalg}, {kOut}, {0, 2, 8, 2, 2, 2, 8, 8}, 2,
    0x10000};
// clang-format on

class BoardScanTest : public CardTest {
 protected:
  // Three models under their own services; the driver numbers them in
  // the order of its service list (Tavi 3, then LH, then RuRovaruv).
  void AddThree() {
    rurovaruv_ = AddBoard(BOARD_ID_RUROVARUV, "com_qor_iokit_rurovaruv");
    tavi3_ = AddBoard(BOARD_ID_TAVI3, "com_qor_iokit_tavi3");
    lh_ = AddBoard(BOARD_ID_TAVILH, "com_qor_iokit_tavilh");
    cardsim::SetRegister(tavi3_, 24, kAESPresent);
    cardsim::SetRegister(lh_, 24, ~kAESPresent);
    cardsim::SetRegister(rurovaruv_, 24, kAESPresent);
  }
  int tavi3_ = -1, lh_ = -1, rurovaruv_ = -1;
};

}  // namespace

TEST_F(BoardScanTest, RecordsEachBoardsIdentityAndCapabilities) {
  AddThree();
  CQMX2BoardScan scan(true, 0xCE);
  const Expected* expected[] = {&kTavi3, &kTaviLH, &kRuRovaruv};
  for (uint32_t i = 0; i < 3; ++i) {
    OurBoardInfo info;
    ASSERT_TRUE(scan.GetBoardInfo(i, info, false));
    ExpectRecord(info, *expected[i], i);
  }
  OurBoardInfo untouched;
  untouched.boardNumber = 77;
  EXPECT_FALSE(scan.GetBoardInfo(3, untouched, false));
  EXPECT_EQ(untouched.boardNumber, 77u);

  EXPECT_TRUE(scan.BoardIDPresent(BOARD_ID_TAVILH, false));
  EXPECT_FALSE(scan.BoardIDPresent(BOARD_ID_VELL, false));
  EXPECT_TRUE(scan.BoardTypePresent(BOARDTYPE_QORTAVI, false));
  EXPECT_FALSE(scan.BoardTypePresent(BOARDTYPE_THD, false));

  // Nothing stays open: every board is free for the cards opened next, by
  // their index in the list.
  for (int board : {tavi3_, lh_, rurovaruv_}) EXPECT_EQ(cardsim::ConnectionCount(board), 0);
  EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty());
  for (uint16_t i = 0; i < 3; ++i) {
    CQMX2Card card(i, true, 0xCE, nullptr);
    ASSERT_TRUE(card.BoardOpened());
    EXPECT_EQ(card.GetBoardID(), expected[i]->id);
  }
}

TEST_F(BoardScanTest, OnlyTheDriversFamiliesAreTriedAndEachScanStartsAfresh) {
  AddThree();
  CQMX2BoardScan scan(false, 0xCE);
  OurBoardInfo info;
  EXPECT_FALSE(scan.GetBoardInfo(0, info, false));

  // Bits 1, 0x10 and 0x20 are never tried; without bit 8 nothing opens here.
  cardsim::ClearCallLog();
  scan.ScanHardware(0x31);
  EXPECT_FALSE(scan.GetBoardInfo(0, info, false));
  EXPECT_TRUE(cardsim::CallLog().empty());

  scan.ScanHardware(0xFF);
  EXPECT_TRUE(scan.GetBoardInfo(2, info, false));
  EXPECT_FALSE(scan.GetBoardInfo(3, info, false));

  // A rescan sees what was added since, in the driver's order.
  AddBoard(BOARD_ID_TAVI2, "com_qor_iokit_tavi2");
  EXPECT_FALSE(scan.BoardIDPresent(BOARD_ID_TAVI2, false));
  EXPECT_TRUE(scan.BoardIDPresent(BOARD_ID_TAVI2, true));
  ASSERT_TRUE(scan.GetBoardInfo(1, info, false));
  EXPECT_EQ(info.boardID, BOARD_ID_TAVI2);
  EXPECT_STREQ(info.description, "TAVI2  - 1");
  ASSERT_TRUE(scan.GetBoardInfo(3, info, true));
  EXPECT_EQ(info.boardID, BOARD_ID_RUROVARUV);
  EXPECT_EQ(info.boardNumber, 3u);
}

TEST_F(BoardScanTest, DescriptionsAreCutToNineteenCharacters) {
  cardsim::BoardSpec spec = Spec();
  spec.boardId = BOARD_ID_NOTFOUND;
  ASSERT_GE(cardsim::AddBoard(spec), 0);
  spec.boardId = 0x10196501;  // no display name
  ASSERT_GE(cardsim::AddBoard(spec), 0);
  CQMX2BoardScan scan(true, BOARDTYPE_QORTAVI);
  OurBoardInfo info;
  ASSERT_TRUE(scan.GetBoardInfo(0, info, false));
  EXPECT_STREQ(info.description, "BOARD NOT FOUND  - ");
  EXPECT_EQ(std::strlen(info.description), 19u);
  ASSERT_TRUE(scan.GetBoardInfo(1, info, false));
  EXPECT_STREQ(info.description, " - 1");
  // An unknown board has the default row's capabilities.
  EXPECT_EQ(info.numVideoInputs, 1);
  EXPECT_EQ(info.numDMAEngines, 3);
  EXPECT_EQ(info.pingLED, 0x80000u);
}

TEST_F(BoardScanTest, ABoardWithoutAudioHasNoFormatsButItsChannelCounts) {
  AddBoard(BOARD_ID_TAVI_SD22, "com_qor_iokit_tavi3");
  CQMX2BoardScan scan(true, 0xCE);
  OurBoardInfo info;
  ASSERT_TRUE(scan.GetBoardInfo(0, info, false));
  ExpectRecord(info,
               {BOARD_ID_TAVI_SD22,
                "OEM SD22  - 0",
                {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                {false, false, false, false, false, true, false, false, false, true, false, false,
                 false, false, false, false, false, false, false},
                {},
                {},
                {},
                {},
                {},
                {0, 6, 6, 0, 6, 6, 6, 0},
                3,
                0x80000},
               0);
}

TEST_F(BoardScanTest, ACopyHoldsItsOwnRecords) {
  AddThree();
  CQMX2BoardScan scan(true, 0xCE);
  CQMX2BoardScan copy(scan);
  CQMX2BoardScan assigned(false, 0);
  assigned = scan;
  assigned = assigned;

  // The original moves on; the copies keep what it had.
  cardsim::Reset();
  scan.ScanHardware(0xCE);
  OurBoardInfo info;
  EXPECT_FALSE(scan.GetBoardInfo(0, info, false));
  const Expected* expected[] = {&kTavi3, &kTaviLH, &kRuRovaruv};
  for (CQMX2BoardScan* s : {&copy, &assigned}) {
    for (uint32_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(s->GetBoardInfo(i, info, false));
      ExpectRecord(info, *expected[i], i);
    }
  }
}
