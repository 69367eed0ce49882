// Where the card stream sends its picture: the routings sent with frames
// (golden tables worked out by hand from the routing rules), the fixed
// selectors of boards without a routable signal path, the option
// registers, and the lists of choices the settings dialog shows.
#include <map>
#include <string>
#include <utility>

#include "card_stream_fixture.h"
#include "device/qmx2_routing_builders.h"

namespace card_stream {
namespace {

// Written into registers beforehand, so that a register nobody touched can be told from one that
// was deliberately set to 0.
constexpr uint32_t kUnwritten = 0xDEAD;
constexpr uint32_t kStateRegisters[] = {10012, 10013, 10014, 10015, 10016};

// The entry names the crosspoint field and the value selects its input. They are kept apart
// because the entries are shared constants, while the expected input differs by case.
struct Route {
  Pyra2RoutingEntry entry;
  uint32_t value;
};

// Turns a routing step into text so that a mismatch prints readably. An entry with register 138,
// mask 255, shift 16 and value 6 would read "138/255/16=6".
std::string Text(const Pyra2RoutingEntry& e, uint32_t value) {
  return std::to_string(e.registerNumber) + "/" + std::to_string(e.mask) + "/" +
         std::to_string(e.shift) + "=" + std::to_string(value);
}

std::vector<std::string> Texts(const Pyra2RoutingTable& routing) {
  std::vector<std::string> out;
  // Only the first numEntries slots are in use. Their order is kept, so the comparison covers
  // sequence and repetition as well as content.
  for (uint32_t i = 0; i < routing.numEntries; ++i)
    out.push_back(Text(routing.entries[i], routing.entries[i].value));
  return out;
}

std::vector<std::string> Texts(const std::vector<Route>& routes) {
  std::vector<std::string> out;
  for (const Route& r : routes) out.push_back(Text(r.entry, r.value));
  return out;
}

// Positions in the settings dialog's lists. Everything defaults to 0, so a case names only the
// choices in which it differs.
struct Choices {
  int shared = 0, secondary = 0, sdi1 = 0, sdi2 = 0, hdmi = 0, analog = 0;
};

// Sets up a simulated board, preferences and a sequence for each case, then lets the tests look at
// what the stream builds or programs. Its Play prepares the board but sends no frame; it hides the
// base class's Play, which does send them, so tests that need frames on air call that one by its
// qualified name.
class CardRouting : public CardStreamTest {
 protected:
  // A fresh board of the kind playing a sequence with the choices.
  void Play(QMX2BoardID id, int width, int height, int scale, int size, const Choices& c) {
    // The stream is closed while its board still exists; the reset then clears the simulator, and
    // the clock mode is chosen anew for the next board.
    stream_.Close();
    cardsim::Reset();
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    OpenOn(id);
    // Defaults go in first and the case's choices on top; the other way round the defaults would
    // overwrite them. For the same reason a test that sets further preferences does so after Play
    // and then calls Update again.
    prefs_.SetDefault(nullptr, nullptr);
    prefs_.SetCard(kCardSharedOutput, c.shared);
    prefs_.SetCard(kCardSecondaryFormat, c.secondary);
    prefs_.SetCard(kCardSdi1Output, c.sdi1);
    prefs_.SetCard(kCardSdi2Output, c.sdi2);
    prefs_.SetCard(kCardHdmiOutput, c.hdmi);
    prefs_.SetCard(kCardAnalogOutput, c.analog);
    Sequence(width, height, scale, size, 1);
    ASSERT_TRUE(stream_.Update());
    // Marked after Update, so whatever Update itself wrote is covered and only later writes show.
    for (uint32_t reg : kStateRegisters) cardsim::SetRegister(board_, reg, kUnwritten);
  }
};

// One golden case: the board, the sequence, the dialog choices and the frame's properties go in;
// the exact routing and selected driver registers are expected out.
struct RouteCase {
  const char* what;
  QMX2BoardID board;
  int width, height, scale, size;
  Choices choices;
  int format;  // of the frame
  bool lut;
  // 0 is the first or only picture, 1 the second eye, which is routed through CSC 2 and leaves SDI
  // 1 out of its table.
  int eye;
  // Listed in the order in which they must be added. Read them as a chain: for RGB through the
  // LUT, the LUT takes the frame store (136), CSC 1 takes the LUT (132) and the outputs take CSC 1
  // (5). A repeated entry counts: the dual-link output cases name DuallinkOut twice, and with RGB
  // and a secondary its value changes from 136 to 144 between the two SDI outputs.
  std::vector<Route> routes;
  // Only the registers listed are compared, and an empty map checks none. An expected kUnwritten
  // means that the register must be left alone, as 10012 is when SDI 1 is black.
  std::map<uint32_t, uint32_t> registers;  // driver registers 10012-10016
};

// s: the picture's source; t: the secondary's.
const RouteCase kRouteCases[] = {
    {"1080i 59.94 RGB, no LUT, no secondary, normal output",
     // clang-format off
     BOARD_ID_VELL, 1920, 1080, 30000, 1001, {}, QMX2_FBF_ARGB, false, 0,
     {{CSC1VidInputSelectEntry, 136}, {SDIOut1InputSelectEntry, 5}, {SDIOut2InputSelectEntry, 5},
      {HDMIOutInputSelectEntry, 5}, {AnalogOutInputSelectEntry, 5}},
     {{10012, 0}, {10013, 0}, {10014, 0}, {10015, 1}, {10016, 0}}},
    {"secondary on SDI 2",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.secondary = 1, .sdi2 = 1},
     QMX2_FBF_10BIT_YCBCR, false, 0,
     {{ConversionModInputSelectEntry, 8}, {SDIOut1InputSelectEntry, 8},
      {SDIOut2InputSelectEntry, 6}, {AnalogOutInputSelectEntry, 8}},
     {{10012, 0}, {10013, 1}, {10014, 0}}},
    {"SDI 1 selection 2 is black",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.sdi1 = 2}, QMX2_FBF_10BIT_YCBCR, false, 0,
     {{SDIOut1InputSelectEntry, 0}, {SDIOut2InputSelectEntry, 8},
      {AnalogOutInputSelectEntry, 8}},
     {{10012, kUnwritten}, {10013, 0}, {10014, 0}}},
    {"RGB through the LUT",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {}, QMX2_FBF_ARGB, true, 0,
     {{XptLUTInputSelectEntry, 136}, {CSC1VidInputSelectEntry, 132}, {SDIOut1InputSelectEntry, 5},
      {SDIOut2InputSelectEntry, 5}, {AnalogOutInputSelectEntry, 5}},
     {}},
    {"YCbCr through the LUT",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {}, QMX2_FBF_10BIT_YCBCR, true, 0,
     {{CSC1VidInputSelectEntry, 8}, {XptLUTInputSelectEntry, 133},
      {CSC2VidInputSelectEntry, 132}, {SDIOut1InputSelectEntry, 16},
      {SDIOut2InputSelectEntry, 16}, {AnalogOutInputSelectEntry, 16}},
     {}},
    {"LUT on a board without one",
     BOARD_ID_VELL, 1920, 1080, 30000, 1001, {}, QMX2_FBF_10BIT_YCBCR, true, 0,
     {{SDIOut1InputSelectEntry, 8}, {SDIOut2InputSelectEntry, 8}, {HDMIOutInputSelectEntry, 8},
      {AnalogOutInputSelectEntry, 8}},
     {}},
    {"second eye, RGB",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.shared = kSharedOutputStereo3d}, QMX2_FBF_ARGB,
     false, 1,
     {{CSC2VidInputSelectEntry, 143}, {SDIOut2InputSelectEntry, 16},
      {AnalogOutInputSelectEntry, 16}},
     {{10012, kUnwritten}, {10013, 0}}},
    {"second eye, RGB through LUT 2",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.shared = kSharedOutputStereo3d}, QMX2_FBF_ARGB,
     true, 1,
     {{XptLUT2InputSelectEntry, 143}, {CSC2VidInputSelectEntry, 141},
      {SDIOut2InputSelectEntry, 16}, {AnalogOutInputSelectEntry, 16}},
     {}},
    {"dual-link output, YCbCr",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.shared = kSharedOutputDualLink},
     QMX2_FBF_10BIT_YCBCR, false, 0,
     {{CSC1VidInputSelectEntry, 8}, {DuallinkOutInputSelectEntry, 133},
      {SDIOut1InputSelectEntry, 11}, {DuallinkOutInputSelectEntry, 133},
      {SDIOut2InputSelectEntry, 11}, {AnalogOutInputSelectEntry, 133}},
     {{10012, 0}, {10013, 0}}},
    {"dual-link output, RGB, secondary on SDI 2",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001,
     {.shared = kSharedOutputDualLink, .secondary = 1, .sdi2 = 1}, QMX2_FBF_ARGB, false, 0,
     {{CSC1VidInputSelectEntry, 136}, {ConversionModInputSelectEntry, 5},
      {CSC2VidInputSelectEntry, 6}, {DuallinkOutInputSelectEntry, 136},
      {SDIOut1InputSelectEntry, 11}, {DuallinkOutInputSelectEntry, 144},
      {SDIOut2InputSelectEntry, 11}, {AnalogOutInputSelectEntry, 136}},
     {{10012, 0}, {10013, 1}}},
    {"video plus key, RGB",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.shared = kSharedOutputVideoPlusKey},
     QMX2_FBF_ARGB, false, 0,
     {{CSC1VidInputSelectEntry, 136}, {SDIOut1InputSelectEntry, 5},
      {SDIOut2InputSelectEntry, 14}, {AnalogOutInputSelectEntry, 5}},
     {}},
    {"HDV frame through the compression scaler",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {}, QMX2_FBF_8BIT_HDV, false, 0,
     {{CompressionModInputSelectEntry, 8}, {SDIOut1InputSelectEntry, 7},
      {SDIOut2InputSelectEntry, 7}, {AnalogOutInputSelectEntry, 7}},
     {}},
    {"dual-link format, RGB",
     BOARD_ID_TAVI3, 1920, 1080, 50, 1, {}, QMX2_FBF_ARGB, false, 0,
     {{DuallinkOutInputSelectEntry, 136}, {SDIOut1InputSelectEntry, 11},
      {SDIOut2InputSelectEntry, 11}},
     {{10012, 2}, {10013, 2}, {10014, kUnwritten}}},
    {"dual-link format, YCbCr",
     BOARD_ID_TAVI3, 1920, 1080, 50, 1, {}, QMX2_FBF_10BIT_YCBCR, false, 0,
     {{CSC1VidInputSelectEntry, 8}, {DuallinkOutInputSelectEntry, 133},
      {SDIOut1InputSelectEntry, 8}, {SDIOut2InputSelectEntry, 15}},
     {{10012, 2}, {10013, 2}}},
    {"HDMI shows the secondary",
     BOARD_ID_ZAZ, 1920, 1080, 30000, 1001, {.secondary = 1, .hdmi = 1}, QMX2_FBF_10BIT_YCBCR,
     false, 0,
     {{ConversionModInputSelectEntry, 8}, {SDIOut1InputSelectEntry, 8},
      {HDMIOutInputSelectEntry, 6}, {AnalogOutInputSelectEntry, 8}},
     {{10012, 0}, {10013, 1}, {10014, 0}}},
    {"secondary on SDI 2 of a board with HDMI showing the primary",
     BOARD_ID_VELL, 1920, 1080, 30000, 1001, {.secondary = 1, .sdi2 = 1}, QMX2_FBF_10BIT_YCBCR,
     false, 0,
     {{ConversionModInputSelectEntry, 8}, {SDIOut1InputSelectEntry, 8},
      {SDIOut2InputSelectEntry, 6}, {HDMIOutInputSelectEntry, 8}, {AnalogOutInputSelectEntry, 8}},
     {{10012, 0}, {10013, 1}, {10014, 0}}},
    {"analog choice among the secondary's rows",
     BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.secondary = 1, .analog = 4},
     QMX2_FBF_10BIT_YCBCR, false, 0,
     {{ConversionModInputSelectEntry, 8}, {SDIOut1InputSelectEntry, 8},
      {SDIOut2InputSelectEntry, 8}, {AnalogOutInputSelectEntry, 6}},
     // clang-format on
     // "Composite + S-Video NTSC-J": kind 0, third value 1.
     {{10014, 1}, {10015, 0}, {10016, 1}}},
};

TEST_F(CardRouting, BuildsTheGoldenRoutingOfEachCase) {
  for (const RouteCase& c : kRouteCases) {
    SCOPED_TRACE(c.what);
    Play(c.board, c.width, c.height, c.scale, c.size, c.choices);
    CPyra2Routing routing;
    // One call does both jobs checked here: it fills the table and writes the option registers.
    stream_.BuildRoutingTable(routing, c.format, c.lut, c.eye);
    EXPECT_EQ(Texts(routing), Texts(c.routes));
    for (const auto& [reg, value] : c.registers)
      EXPECT_EQ(cardsim::GetRegister(board_, reg), value) << "register " << reg;
  }
}

TEST_F(CardRouting, ADualLinkFormatRunsBothFrameStoresOnTheDualLinkOutput) {
  Play(BOARD_ID_TAVI3, 1920, 1080, 50, 1, {});
  EXPECT_EQ(CardFormat(), QMX2_FORMAT_1080p_5000_B);
  CPyra2Routing routing;
  stream_.BuildRoutingTable(routing, QMX2_FBF_ARGB, false, 0);
  // Register 0 carries the dual-link switch and register 5 the state of the second channel, whose
  // bit 0x80 must be clear for it to run.
  EXPECT_EQ(cardsim::GetRegister(board_, 0) & 0x8000000u, 0x8000000u);  // dual-link output on
  EXPECT_EQ(cardsim::GetRegister(board_, 5) & 0x80u, 0u);               // channel 2 running
  // A second handle on the same simulated board, used to read back what the stream programmed.
  CQMX2Card card(0, false, 0xCE, nullptr);
  QMX2FrameBufferFormat second{};
  card.GetFrameBufferFormat(QMX2_CHANNEL2, &second);
  // Both frame stores feed the one picture, so channel 2 must have the pixel format of the frame,
  // ARGB.
  EXPECT_EQ(second, QMX2_FBF_ARGB);
  char name[64] = "";
  stream_.QuerySdiName(1, name, sizeof name, 0, 0);
  EXPECT_STREQ(name, "Primary (Dual link)");
}

TEST_F(CardRouting, TheRoutingGoesWithTheFrameAndTakesEffectWhenItPlays) {
  // The same board and choices as kRouteCases[1], whose routes serve as the expectation below.
  Play(BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {.secondary = 1, .sdi2 = 1});
  std::vector<std::unique_ptr<CPlayRec>> records;
  records.push_back(Record(3));
  // The qualified name picks the base class's Play, which puts the records on air and returns what
  // was shown.
  const std::vector<Shown> shown = CardStreamTest::Play(records);
  ASSERT_EQ(shown.size(), 1u);
  Pyra2RoutingTable sent{};
  // The routing travels as raw bytes. The size must match exactly before they are copied into a
  // table.
  ASSERT_EQ(shown[0].routing.size(), sizeof sent);
  std::memcpy(&sent, shown[0].routing.data(), sizeof sent);
  CPyra2Routing expected;
  // The index ties this test to the order of kRouteCases; a case inserted before the second one
  // would change what is expected here.
  for (const Route& r : kRouteCases[1].routes) expected.addWithValue(r.entry, r.value);
  EXPECT_EQ(Texts(sent), Texts(expected));
  // SDI 2's crosspoint shows the converter once the frame is on air.
  EXPECT_EQ((cardsim::GetRegister(board_, 138) & 0x00FF0000u) >> 16, 6u);
}

TEST_F(CardRouting, BoardsWithoutRoutingGetTheirFixedOutputSelectors) {
  // The LH model converts but has no crosspoints: the same picture plan
  // sets its SDI 1 selector to the frame store and SDI 2's to the
  // converter, and the frame goes without a routing.
  Play(BOARD_ID_TAVILH, 1920, 1080, 30000, 1001, {.secondary = 1, .sdi2 = 1});
  // Each selector starts with the opposite of its expected value, 0x30 where 0 is wanted and 0
  // where 0x10 is wanted, so both checks fail unless the stream writes them.
  cardsim::SetRegister(board_, 129, 0x30);
  cardsim::SetRegister(board_, 130, 0);
  std::vector<std::unique_ptr<CPlayRec>> records;
  records.push_back(Record(3));
  const std::vector<Shown> shown = CardStreamTest::Play(records);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].routing.empty());
  EXPECT_EQ(cardsim::GetRegister(board_, 129) & 0x30u, 0u);
  EXPECT_EQ(cardsim::GetRegister(board_, 130) & 0x30u, 0x10u);
  // The driver registers get the same values, 0, 1 and 0, as on the board with crosspoints in
  // kRouteCases[1]; only the way the outputs are switched differs.
  EXPECT_EQ(cardsim::GetRegister(board_, 10012), 0u);
  EXPECT_EQ(cardsim::GetRegister(board_, 10013), 1u);
  EXPECT_EQ(cardsim::GetRegister(board_, 10014), 0u);
}

TEST_F(CardRouting, SecondaryFormatsFollowTheFormatTheCardRuns) {
  Play(BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {});
  // The count includes "None" at position 0, so two real conversions are on offer. Any position
  // past the end, such as 3, is answered like "None".
  ASSERT_EQ(stream_.QuerySecondaryCount(), 3);
  char text[64];
  const char* names[] = {"None", "720x486 @ 29.97", "1280x720 @ 59.94"};
  for (int i = 0; i < 3; ++i) {
    stream_.QuerySecondaryName(text, sizeof text, i);
    EXPECT_STREQ(text, names[i]);
  }
  stream_.QuerySecondaryName(text, sizeof text, 3);
  EXPECT_STREQ(text, "None");
  EXPECT_EQ(stream_.QueryClosestSecondary(1), QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994);
  EXPECT_EQ(stream_.QueryClosestSecondary(3), CAvStream::kSecondaryNone);

  // A down-conversion offers its three styles.
  EXPECT_EQ(stream_.QueryConversionModeCount(0), 1);
  EXPECT_EQ(stream_.QueryConversionModeCount(1), 3);
  // The fourth name is the answer for a position past the three styles.
  const char* styles[] = {"Letterbox", "Crop", "Anamorphic", "None"};
  for (int i = 0; i < 4; ++i) {
    stream_.QueryConversionModeName(text, sizeof text, i, 1);
    EXPECT_STREQ(text, styles[i]);
  }
  // Outputs offer the secondary; analog continues over the secondary's rows.
  EXPECT_EQ(stream_.QuerySdiCount(2, 1), 2);
  EXPECT_EQ(stream_.QuerySdiCount(3, 1), 0);
  EXPECT_EQ(stream_.QueryAnalogCount(1, 0), 3);
  // Without a secondary there are three rows; with one, six more follow. Row 3 is therefore the
  // secondary's first, and the routing case with analog choice 4 lands on its second row, 4 - 3 =
  // 1.
  EXPECT_EQ(stream_.QueryAnalogCount(1, 1), 9);
  stream_.QueryAnalogName(1, text, sizeof text, 3, 1);
  EXPECT_STREQ(text, "Composite + S-Video NTSC - Secondary");

  // 23.976 segmented frames: the Tavi 3 refuses two of its three modes.
  Play(BOARD_ID_TAVI3, 1920, 1080, 24000, 1001, {});
  // "None" and one conversion, since two of the three are refused. The other board accepts all
  // three and so reports four.
  EXPECT_EQ(stream_.QuerySecondaryCount(), 2);
  EXPECT_EQ(stream_.QueryClosestSecondary(1), QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994);
  Play(BOARD_ID_VELL, 1920, 1080, 24000, 1001, {});
  EXPECT_EQ(stream_.QuerySecondaryCount(), 4);
}

// Each conversion mode takes its scaling style from the converter setting
// of its direction: up (0) to more lines, cross (2) within one standard,
// down (1) otherwise, and the modes that convert nothing.
TEST_F(CardRouting, EachConversionModeTakesTheStyleOfItsDirection) {
  // The values are the positions of the three converter settings. Direction goes by line count
  // even between HD formats: 720p to 1080i is up and 1080i to 720p is down.
  constexpr int kUp = 0, kDown = 1, kCross = 2;
  const std::pair<QMX2T2ConversionMode, int> cases[] = {
      {QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994, kDown},
      {QMX2_CONVERSIONMODE_1080i_5000_TO_625_5000, kDown},
      {QMX2_CONVERSIONMODE_720p_5994_TO_525_5994, kDown},
      {QMX2_CONVERSIONMODE_720p_5000_TO_625_5000, kDown},
      {QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994, kUp},
      {QMX2_CONVERSIONMODE_525_5994_TO_720p_5994, kUp},
      {QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000, kUp},
      {QMX2_CONVERSIONMODE_625_5000_TO_720p_5000, kUp},
      {QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000, kUp},
      {QMX2_CONVERSIONMODE_720p_5994_TO_1080i_5994, kUp},
      {QMX2_CONVERSIONMODE_720p_6000_TO_1080i_6000, kUp},
      {QMX2_CONVERSIONMODE_1080psf_2398_TO_525_2398, kDown},
      {QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994, kDown},
      {QMX2T2ConversionMode(13), kDown},
      {QMX2T2ConversionMode(16), kDown},
      {QMX2_CONVERSIONMODE_1080i_5000_TO_720p_5000, kDown},
      {QMX2_CONVERSIONMODE_1080i_5994_TO_720p_5994, kDown},
      {QMX2_CONVERSIONMODE_1080i_6000_TO_720p_6000, kDown},
      {QMX2_CONVERSIONMODE_1080psf_2398_TO_720p_2398, kDown},
      {QMX2_CONVERSIONMODE_720p_2398_TO_1080psf_2398, kUp},
      {QMX2_CONVERSIONMODE_525_2398_TO_1080psf_2398, kUp},
      {QMX2_CONVERSIONMODE_525_5994_TO_525_5994, kCross},
      {QMX2_CONVERSIONMODE_625_5000_TO_625_5000, kCross},
      {QMX2_CONVERSIONMODE_UNKNOWN, kDown},
  };
  for (const auto& [mode, style] : cases) {
    // The mode is streamed into the message because a mismatch in a loop would not otherwise tell
    // which pair failed.
    EXPECT_EQ(stream_.GetConversionStyle(mode), style) << mode;
  }
}

TEST_F(CardRouting, TheSecondaryConversionIsProgrammed) {
  // Up from 525 to 1080i 59.94 in the "Zoom 14x9" style.
  Play(BOARD_ID_TAVI3, 720, 486, 30000, 1001, {.secondary = 1});
  // Set after Play, which restores the defaults, and carried to the card by the second Update.
  prefs_.SetCard(kCardConversionMode, 2);
  ASSERT_TRUE(stream_.Update());
  CQMX2Card card(0, false, 0xCE, nullptr);
  QMX2T2ConversionMode mode{};
  // Secondary choice 1 is a list position, not a mode. For a 525 sequence it resolves to the
  // conversion to 1080i, read back here from the card.
  ASSERT_TRUE(card.GetT2ConversionMode(&mode));
  EXPECT_EQ(mode, QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994);
  QMX2T2UpConvertMode style{};
  card.GetT2UpConvertMode(&style);
  EXPECT_EQ(style, 2u);
}

TEST_F(CardRouting, ReferenceChoicesNameTheBoardsInputs) {
  // One reference input, two SDI inputs, no others.
  Play(BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {});
  ASSERT_EQ(stream_.QueryReferenceCount(), 4);
  // The list holds four entries, so the fifth name shows what a position past the end yields. The
  // matching source in the next table is free run.
  const char* names[] = {"Free Run", "Ref In", "SDI In 1", "SDI In 2", "tmp"};
  char text[32];
  for (int i = 0; i < 5; ++i) {
    stream_.QueryReferenceName(text, sizeof text, i);
    EXPECT_STREQ(text, names[i]);
  }
  const QMX2ReferenceSource sources[] = {QMX2_REFERENCE_FREERUN, QMX2_REFERENCE_EXTERNAL,
                                         QMX2_REFERENCE_INPUT1, QMX2_REFERENCE_INPUT2,
                                         QMX2_REFERENCE_FREERUN};
  for (int position = 0; position < 5; ++position) {
    // This path changes the source directly, without the preferences; the check further down goes
    // through the stored choice and Update.
    stream_.SetReference(position);
    EXPECT_EQ(stream_.QueryCurrentReference(), sources[position]) << position;
  }
  prefs_.SetCard(kCardReference, 3);
  ASSERT_TRUE(stream_.Update());
  // The source sits in three bits from bit 10 of register 0. List position 3, "SDI In 2", must
  // arrive as 2 both there and in driver register 10032, so the position is translated rather than
  // copied.
  EXPECT_EQ((cardsim::GetRegister(board_, 0) >> 10) & 7u, 2u);
  EXPECT_EQ(cardsim::GetRegister(board_, 10032), 2u);
}

TEST_F(CardRouting, HdmiOptionsReachTheZazOnly) {
  Play(BOARD_ID_TAVI3, 1920, 1080, 30000, 1001, {});
  // The four counts are added because a board without these options should offer no choice in any
  // of the lists.
  EXPECT_EQ(stream_.QueryHdmiProtocolCount() + stream_.QueryHdmiColorSpaceCount() +
                stream_.QueryHdmiAudioChanCount() + stream_.QueryHdmiVideoRangeCount(),
            0);

  Play(BOARD_ID_ZAZ, 1920, 1080, 30000, 1001, {});
  EXPECT_EQ(stream_.QueryHdmiProtocolCount(), 3);
  EXPECT_EQ(stream_.QueryHdmiColorSpaceCount(), 4);
  EXPECT_EQ(stream_.QueryHdmiAudioChanCount(), 2);
  EXPECT_EQ(stream_.QueryHdmiVideoRangeCount(), 2);
  char text[32];
  stream_.QueryHdmiColorSpaceName(text, sizeof text, 3);
  EXPECT_STREQ(text, "YCbCr 10bit");
  stream_.QueryHdmiProtocolName(text, sizeof text, 2);
  EXPECT_STREQ(text, "DVI");

  prefs_.SetCard(kCardHdmiColorSpace, 3);
  prefs_.SetCard(kCardHdmiProtocol, 2);
  prefs_.SetCard(kCardHdmiVideoRange, 1);
  ASSERT_TRUE(stream_.Update());
  // The stored number is not always the list position: colour space choice 3 is written as 4,
  // while protocol choice 2 stays 2.
  EXPECT_EQ(cardsim::GetRegister(board_, 10089), 4u);
  EXPECT_EQ(cardsim::GetRegister(board_, 10092), 2u);
  // One hardware register combines several options, so each is checked through its own mask.
  const uint32_t hdmi = cardsim::GetRegister(board_, 125);
  EXPECT_EQ(hdmi & 0x40000000u, 0x40000000u);  // DVI
  EXPECT_EQ(hdmi & 0x10000000u, 0x10000000u);  // full range
  EXPECT_EQ(hdmi & 0x4000u, 0x4000u);          // 10 bit
  EXPECT_EQ(hdmi & 0x100u, 0u);                // YCbCr
  EXPECT_EQ(hdmi & 0x7u, 0u);                  // the 1080 standard

  // Unchanged options on the same standard are not sent again.
  cardsim::SetRegister(board_, 10089, kUnwritten);
  ASSERT_TRUE(stream_.Update());
  EXPECT_EQ(cardsim::GetRegister(board_, 10089), kUnwritten);
}

TEST_F(CardRouting, SharedOutputModesFollowTheBoard) {
  // The same mode can sit at different positions: "Video + Key" is 2 on the first board and 1 on
  // the second, so a list position means nothing without its board.
  const struct {
    QMX2BoardID board;
    std::vector<std::string> names;
  } cases[] = {
      {BOARD_ID_TAVI3, {"Normal", "Stereoscopic", "Video + Key", "DualLink"}},
      {BOARD_ID_VELL, {"Normal", "Video + Key"}},
      {BOARD_ID_ZAZ, {"Normal"}},
  };
  for (const auto& c : cases) {
    Play(c.board, 1920, 1080, 30000, 1001, {});
    ASSERT_EQ(stream_.QuerySharedOutputCount(), static_cast<int>(c.names.size()));
    for (size_t i = 0; i < c.names.size(); ++i) {
      char text[32] = "";
      stream_.QuerySharedOutputName(text, sizeof text, static_cast<int>(i));
      EXPECT_EQ(text, c.names[i]);
    }
    // A position one past the end leaves the caller's buffer as it was, unlike the secondary
    // names, which answer "None".
    char text[32] = "kept";
    stream_.QuerySharedOutputName(text, sizeof text, static_cast<int>(c.names.size()));
    EXPECT_STREQ(text, "kept");
  }
  // A setting for a mode the board lacks is no mode at all.
  Play(BOARD_ID_ZAZ, 1920, 1080, 30000, 1001, {.shared = kSharedOutputStereo3d});
  EXPECT_FALSE(stream_.QueryIsStereo3d());
  // The qualified call bypasses the card stream's override. The base class goes by the setting and
  // still says yes, which shows that the refusal above comes from the board's abilities and not
  // from a lost preference.
  EXPECT_TRUE(stream_.CAvStream::QueryIsStereo3d());
}

}  // namespace
}  // namespace card_stream
