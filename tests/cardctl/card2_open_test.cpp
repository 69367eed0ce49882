// Opening the capture card object: its identity, the scanned name it keeps,
// what it answers when closed, and the board readouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "card2_fixture.h"

namespace {

using Card2OpenTest = Card2Test;

// The "(unset)" start value shows up in a comparison if the call writes nothing. The call itself
// must succeed even on a card that was never opened.
std::string LastError(CQMX2Card2& card) {
  char text[256] = "(unset)";
  EXPECT_TRUE(card.GetLastError(text));
  return text;
}

// The same scanned name is reported in two forms: the type name keeps the scan's capitals, while
// the display name adds the board's number and rewrites TAVI as Tavi. The trailing blanks belong
// to both texts, so callers that compare them must not trim.
TEST_F(Card2OpenTest, IdentityRecordsTheScannedBoard) {
  Install(BOARD_ID_TAVI3);
  CQMX2Card2& card = Open(1, 0);
  QMX2Card2Identity id{};
  ASSERT_TRUE(card.GetQMX2Card2Identity(&id));
  EXPECT_EQ(Val(id.version), 137u);
  // The number shown to the user is the board index plus one, so index 0 reads as "Board: 1".
  EXPECT_EQ(Text(id.displayName), "Board: 1 Type: Tavi 3  ");
  EXPECT_EQ(Text(id.displayName2), Text(id.displayName));
  EXPECT_EQ(Val(id.boardID), BOARD_ID_TAVI3);
  EXPECT_EQ(Val(id.boardType), BOARDTYPE_QORTAVI);
  EXPECT_EQ(Val(id.boardNumber), 0u);
  EXPECT_EQ(Val(id.captureChannel), 1u);
  EXPECT_EQ(id.constant2, 2u);
  EXPECT_EQ(id.constant0, 0u);
  EXPECT_EQ(Val(id.boardIndex), 0u);
  EXPECT_EQ(card.GetBoardIDNumber(), 0u);
  char text[128];
  ASSERT_TRUE(card.GetBoardTypeName(text));
  EXPECT_STREQ(text, "TAVI 3  ");
  ASSERT_TRUE(card.GetBoardName(text));
  EXPECT_STREQ(text, "Board: 1 Type: Tavi 3  ");
}

// The type name is the scanned name without its last three characters: "TAVI 3  - 1" loses "- 1"
// and keeps both blanks. The number shown comes from the index given at open and not from the
// name's digit, so a name ending in "- 2" opened with index 9 shows "Board: 10".
TEST_F(Card2OpenTest, DisplayNameFromTheScannedName) {
  struct Case {
    const char* scanned;
    uint32_t boardIndex;
    const char* typeText;
    const char* display;
  };
  // The first and third rows do not follow the plain PYRA to Tavi change: "PYRA 2K" is shown as
  // "Tavi 3", and "PYRA RuRovaruv" loses its first word. "ab" is shorter than the three characters
  // to remove and gives an empty type.
  const Case cases[] = {
      {"PYRA 2K  - 0", 0, "PYRA 2K  ", "Board: 1 Type: Tavi 3  "},
      {"TAVI 3  - 1", 1, "TAVI 3  ", "Board: 2 Type: Tavi 3  "},
      {"PYRA RuRovaruv  - 0", 3, "PYRA RuRovaruv  ", "Board: 4 Type: RuRovaruv  "},
      {"TAVI ZAz  - 0", 0, "TAVI ZAz  ", "Board: 1 Type: Tavi ZAz  "},
      // Only the first TAVI and the first PYRA read as Tavi.
      {"TAVI TAVI PYRA - 2", 9, "TAVI TAVI PYRA ", "Board: 10 Type: Tavi TAVI Tavi "},
      {"ab", 0, "", "Board: 1 Type: "},
  };
  // One board serves for each of these names, so the differences in the texts come from the
  // scanned record and not from the board identifier.
  Install(BOARD_ID_TAVI3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scanned);
    // Clearing the whole field first keeps the tail of a longer earlier name from staying behind
    // the new one.
    std::memset(info_.description, 0, sizeof info_.description);
    std::strcpy(info_.description, c.scanned);
    CQMX2Card2& card = Open(1, c.boardIndex);
    char text[128];
    ASSERT_TRUE(card.GetBoardTypeName(text));
    EXPECT_STREQ(text, c.typeText);
    ASSERT_TRUE(card.GetBoardName(text));
    EXPECT_STREQ(text, c.display);
  }
}

// Shortening the caller's record in place would pass the first open and damage the next: "TAVI 3
// - 0" would become "TAVI 3  ", and then "TAVI ". The record and the type name are therefore both
// checked after each open.
TEST_F(Card2OpenTest, OpeningLeavesTheCallersRecordWhole) {
  Install(BOARD_ID_TAVI3);
  const std::string scanned = info_.description;
  ASSERT_EQ(scanned, "TAVI 3  - 0");
  // Opened again and again from the same record, as the capture engine
  // does on every open.
  for (int i = 0; i < 3; ++i) {
    CQMX2Card2& card = Open();
    EXPECT_EQ(std::string(info_.description), scanned);
    char text[64];
    ASSERT_TRUE(card.GetBoardTypeName(text));
    EXPECT_STREQ(text, "TAVI 3  ");
  }
}

TEST_F(Card2OpenTest, ANameThatFillsItsFieldKeepsItsEnd) {
  // "BOARD NOT FOUND " and " - 0" make 20 characters: the scan keeps 19 and
  // the terminating zero.
  Install(BOARD_ID_NOTFOUND);
  ASSERT_EQ(std::string(info_.description), "BOARD NOT FOUND  - ");
  // A copy of the record keeps it too, whatever the copy held before.
  OurBoardInfo copy;
  // Filling the copy with 'x' means that the zero at index 19 can only come from the assignment.
  std::memset(copy.description, 'x', sizeof copy.description);
  copy = info_;
  EXPECT_EQ(copy.description[19], 0);
  CQMX2Card2& card = Open();
  char text[128];
  ASSERT_TRUE(card.GetBoardTypeName(text));
  // The digit is already lost here, so removing three characters takes " - " from the 19 and
  // leaves 16, with one trailing blank instead of two.
  EXPECT_STREQ(text, "BOARD NOT FOUND ");
  ASSERT_TRUE(card.GetBoardName(text));
  EXPECT_STREQ(text, "Board: 1 Type: BOARD NOT FOUND ");

  // A record whose name has no terminating zero at all is read within its
  // field.
  std::memcpy(info_.description, "ABCDEFGHIJKLMNOPQRST", 20);
  CQMX2Card2& other = Open();
  ASSERT_TRUE(other.GetBoardTypeName(text));
  // The field holds 20 letters and no zero; taking three from 20 leaves the 17 letters A to Q.
  EXPECT_STREQ(text, "ABCDEFGHIJKLMNOPQ");
}

// Callers may query a card before opening it. Counts are zero except for the sync output, and
// failing calls still fill in a name or text, so a display has something to show.
TEST_F(Card2OpenTest, AClosedCardAnswersWithoutABoard) {
  CQMX2Card2 card;
  EXPECT_EQ(LastError(card), "Board Not Opened");
  EXPECT_EQ(card.GetNumberofVideoFormats(), 0);
  EXPECT_EQ(card.GetNumberofVideoInputs(), 0);
  EXPECT_EQ(card.GetNumberofAnalogOutputs(), 0);
  EXPECT_EQ(card.GetNumberofTimeCodeInputs(), 0);
  EXPECT_EQ(card.GetNumberofVideoSyncOutputs(), 1);  // the primary output always exists

  QMX2VideoFormatDescription format{};
  EXPECT_FALSE(card.GetVideoFormatDescription(0, format));
  EXPECT_EQ(Text(format.name), "Not a Valid Board ID.");
  EXPECT_EQ(Val(format.videoFormat), QMX2_FORMAT_1080i_5994);
  QMX2SecondVideoInputFormatDescription second{};
  EXPECT_FALSE(card.GetSecondVideoInputFormatDescription(0, second));
  EXPECT_EQ(Text(second.name), "Not Available");
  QMX2ConvertVideoModeDescription mode{};
  EXPECT_FALSE(card.GetConvertVideoModeDescription(0, mode));
  EXPECT_EQ(Text(mode.name), "Not Available");
  QMX2VideoInputDescription input{};
  EXPECT_FALSE(card.GetVideoInputDescription(0, input));
  EXPECT_EQ(Text(input.name), "Not a Valid Board ID.");
  // The failed call must replace the 7 with 0, so a caller that ignores the result still holds a
  // usable index.
  unsigned index = 7;
  EXPECT_FALSE(card.GetVideoInput(index));
  EXPECT_EQ(index, 0u);

  char text[64];
  EXPECT_FALSE(card.GetVideoFormatName(QMX2_FORMAT_1080i_5994, text));
  EXPECT_STREQ(text, "Unknown Video Format");
  EXPECT_FALSE(card.GetBoardName(text));
  EXPECT_STREQ(text, "Board Not Opened.");
  // This is the same answer an open card gives when no signal arrives, so the two cannot be told
  // apart by this call.
  EXPECT_EQ(card.GetIncomingVideoName(text), -1);
  EXPECT_STREQ(text, "Video Input Not Detected");
  QMX2Card2Identity identity{};
  EXPECT_FALSE(card.GetQMX2Card2Identity(&identity));
  EXPECT_FALSE(card.HasLUT());
  EXPECT_EQ(card.GetSerialNumberLow(), 0u);
}

TEST_F(Card2OpenTest, ABoardThatIsNotThereDoesNotOpen) {
  Install(BOARD_ID_TAVI3);
  // The copy differs from the installed board's record in its board number alone, so that number
  // is what makes the open fail. A null record is refused as well, and the card then answers as if
  // it had never been opened.
  OurBoardInfo missing = info_;
  missing.boardNumber = 5;
  CQMX2Card2 card;
  EXPECT_FALSE(card.OpenCard2(1, &missing, 0));
  EXPECT_FALSE(card.OpenCard2(1, nullptr, 0));
  EXPECT_FALSE(card.BoardOpened());
  EXPECT_EQ(LastError(card), "Board Not Opened");
}

// What a board can do is kept apart from what is switched on: a newly opened card reports
// pass-through, overlay and LUT as disabled, even where the board has an overlay or a LUT.
TEST_F(Card2OpenTest, CapabilitiesComeFromTheScanAndTheBoard) {
  struct Case {
    QMX2BoardID id;
    bool overlay, lut, rp188, routing, hdv, rgb, zaz, ruRovaruv, hdmi;
    const char* input1Label;
    const char* output2Label;
  };
  // The labels follow the board too. Among these rows the Tavi 3 alone numbers its first SDI
  // input, and the second output is labelled HDMI exactly where IsVideo2HDMI is true.
  const Case cases[] = {
      {BOARD_ID_TAVI3, true, true, true, true, true, true, false, false, false, "Single Link SDI 1",
       "SDI2 Output"},
      {BOARD_ID_ZAZ, true, true, true, true, true, true, true, false, true, "Single Link SDI",
       "HDMI Output"},
      {BOARD_ID_RUROVARUV, false, false, true, true, true, false, false, true, true,
       "Single Link SDI", "HDMI Output"},
      {BOARD_ID_TAVILS, false, false, false, false, false, true, false, false, false,
       "Single Link SDI", "SDI2 Output"},
      {BOARD_ID_MARLO1, false, false, true, true, false, false, false, false, false,
       "Single Link SDI", "SDI2 Output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(c.id);
    EXPECT_EQ(card.HasOverlay(), c.overlay);
    EXPECT_EQ(card.HasLUT(), c.lut);
    EXPECT_EQ(card.IsRP188TimeCodeSupported(), c.rp188);
    EXPECT_EQ(card.NeedsRoutingTable(), c.routing);
    EXPECT_EQ(card.CanConvert1440HDV(), c.hdv);
    EXPECT_EQ(card.CanDoRGBFrameBuffer(), c.rgb);
    EXPECT_EQ(card.NeedsFixForBug1301(), c.zaz);
    EXPECT_EQ(card.IsRuRovaruv(), c.ruRovaruv);
    EXPECT_EQ(card.IsVideo2HDMI(), c.hdmi);
    EXPECT_FALSE(card.IsPassThruEnabled());
    EXPECT_FALSE(card.IsOverlayEnabled());
    EXPECT_FALSE(card.IsLUTEnabled());
    EXPECT_STREQ(card.GetVideoInput1Label(), c.input1Label);
    EXPECT_STREQ(card.GetVideoOutput2Label(), c.output2Label);
  }
}

// The register bit is sampled while opening and then remembered. The first card was opened before
// the bit was set and keeps reporting 3 inputs, and a card opened afterwards reports 4.
TEST_F(Card2OpenTest, SerialControlIsReadAtOpen) {
  Install(BOARD_ID_TAVI3);
  CQMX2Card2& before = Open();
  SetRegister(72, kSerialControlBit);
  EXPECT_EQ(before.GetNumberofTimeCodeInputs(), 3);
  CQMX2Card2& after = Open();
  EXPECT_EQ(after.GetNumberofTimeCodeInputs(), 4);
  QMX2TimeCodeInputDescription tc{};
  // The added port is asked for with index 4, which equals the new count and is not one less than
  // it.
  ASSERT_TRUE(after.GetTimeCodeInputDescription(4, tc));
  EXPECT_EQ(Text(tc.name), "External LTC Port");
}

// Eight characters come from two registers, the low one first and the lowest byte of each first.
// 0x34333231 gives "1234", and 0x2D204241 gives 'A', 'B', a blank and a dash. A zero byte ends the
// text early. A control byte makes the result false, but the text is still delivered with that
// byte in it.
TEST_F(Card2OpenTest, SerialNumberText) {
  struct Case {
    const char* what;
    uint32_t low, high;
    const char* text;
    bool valid;
  };
  // The last expected text is split into two literals because the digits after \x7F would
  // otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"digits", 0x34333231, 0x38373635, "12345678", true},
      {"letters, blank and dash", 0x2D204241, 0x7A797831, "AB -1xyz", true},
      {"shorter, zero-padded", 0x00003231, 0x00000000, "12", true},
      {"a control byte", 0x347F3231, 0x38373635,
       "12\x7F"
       "45678",
       false},
  };
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRegister(54, c.low);
    SetRegister(55, c.high);
    char text[16];
    // With the buffer full of '?', the string comparison passes only if the call writes the
    // terminating zero itself.
    std::memset(text, '?', sizeof text);
    EXPECT_EQ(card.GetSerialNumberString(text), c.valid);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(card.GetSerialNumberLow(), c.low);
    EXPECT_EQ(card.GetSerialNumberHigh(), c.high);
  }
}

TEST_F(Card2OpenTest, DriverInfoTextsStayWithinTheirFields) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  BITFILE_INFO_STRUCT block{};
  block.recordVersion = 4;
  block.recordSize = 1024;
  // Date and time are copied without a terminating zero; the zeroed block supplies it. The
  // 16-character design name leaves no room for one, so the reader has to cut it to 15.
  std::memcpy(block.date, "2010/05/04", 10);
  std::memcpy(block.time, "12:34:56", 8);
  std::memcpy(block.designName, "tavi3_design_xyz", 16);  // fills the field
  ASSERT_TRUE(card.DriverSetBitFileInformation(block));
  QMX2QORDriverInfo info{};
  ASSERT_TRUE(card.GetQORDriverInfo(info));
  EXPECT_EQ(Text(info.date), "2010/05/04");
  EXPECT_EQ(Text(info.time), "12:34:56");
  EXPECT_EQ(Text(info.designName), "tavi3_design_xy");  // 15 characters and its NUL

  // The same info structure still holds the first date, so the empty text shows that a failed read
  // clears it and leaves no stale value.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_GET_BITFILE_INFO, 0xE00002BC);
  EXPECT_FALSE(card.GetQORDriverInfo(info));
  EXPECT_EQ(Text(info.date), "");
}

}  // namespace
