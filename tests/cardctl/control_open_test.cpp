// The deck control's opening, identity, settings and lists, and how it
// answers on a closed board or a board without a controllable serial port.
#include <cstring>

#include "deck_fixture.h"

namespace {

using ControlTest = DeckBoardTest;

TEST_F(ControlTest, OpensOnlyWithASerialPortUnderTheCardsControl) {
  Install(BOARD_ID_TAVI3, false);
  EXPECT_FALSE(control_.OpenControl(&info_, 0));
  char text[256];
  control_.GetLastError(text);
  EXPECT_STREQ(text, "Control Not Opened");  // closed again
  EXPECT_FALSE(control_.BoardOpened());
  // The failed open has to give back the connection it made to look at the port.
  EXPECT_EQ(cardsim::ConnectionCount(board_), 0);

  // The same board opens once this bit in register 72 is set, so the bit alone made the first
  // attempt fail.
  cardsim::SetRegister(board_, 72, kSerialControlBit);
  ASSERT_TRUE(control_.OpenControl(&info_, 2));
  QMX2ControlIdentity id;
  ASSERT_TRUE(control_.GetQMX2ControlIdentity(&id));
  EXPECT_EQ(Val(id.version), 137u);
  // The name shows the board's index plus one, so index 2 reads as 3, while boardIndex and
  // GetBoardIDNumber keep the 2. The trailing blanks belong to the name.
  EXPECT_EQ(Text(id.displayName), "Board: 3 Type: Tavi 3  ");
  EXPECT_EQ(Text(id.displayName2), Text(id.displayName));
  EXPECT_EQ(Val(id.boardID), uint32_t{BOARD_ID_TAVI3});
  EXPECT_EQ(Val(id.boardType), uint32_t{info_.boardType});
  EXPECT_EQ(Val(id.boardIndex), 2u);
  EXPECT_EQ(control_.GetBoardIDNumber(), 2u);
  ASSERT_TRUE(control_.GetBoardTypeName(text));
  EXPECT_STREQ(text, "TAVI 3  ");

  // A failed open of an open control leaves its board open.
  EXPECT_FALSE(control_.OpenControl(nullptr, 0));
  control_.GetLastError(text);
  EXPECT_STREQ(text, "Could Not Open Control");
  EXPECT_TRUE(control_.BoardOpened());

  // A second control can open the same board while the first has it open, and it starts with no
  // error of its own.
  CQMX2Control fresh;
  ASSERT_TRUE(fresh.OpenControl(&info_, 0));
  ASSERT_TRUE(fresh.GetLastError(text));
  EXPECT_STREQ(text, "None");
}

TEST_F(ControlTest, SettingsDefaultsAndLists) {
  UseDeck();
  QMX2ControlSettings s;
  ASSERT_TRUE(control_.GetQMX2ControlSettings(&s));
  EXPECT_EQ(Val(s.version), 137u);
  EXPECT_EQ(Text(s.format.name), "Base 30 DF");
  EXPECT_EQ(Val(s.format.framesPerSecond), 30u);
  EXPECT_EQ(Val(s.format.dropFrame), 1);
  EXPECT_EQ(Val(s.format.timeScale), 30000u);
  // 30000 / 1000 gives the nominal 30 frames per second; drop-frame is told by its flag, not by a
  // rate of 29.97.
  EXPECT_EQ(Val(s.format.frameDuration), 1000u);
  EXPECT_EQ(Val(s.formatIndex), 3u);
  EXPECT_EQ(Text(s.source.name), "LTC");
  EXPECT_EQ(Val(s.sourceIndex), 0u);
  EXPECT_EQ(Val(s.prerollSeconds), 2u);

  const struct {
    const char* name;
    uint32_t fps;
    uint8_t drop;
    uint32_t scale;
  } formats[] = {
      {"Base 24", 24, 0, 24000},
      {"Base 25", 25, 0, 25000},
      {"Base 25 (50 fps)", 25, 0, 50000},
      {"Base 30 DF", 30, 1, 30000},
      {"Base 30 NDF", 30, 0, 30000},
      {"Base 30 DF (60 fps)", 30, 1, 60000},
      {"Base 30 NDF (60 fps)", 30, 0, 60000},
  };
  ASSERT_EQ(control_.GetNumberofVTRTimeCodeFormats(), 7);
  for (unsigned i = 0; i < 7; ++i) {
    QMX2VTRTimeCodeFormatDescription d;
    ASSERT_TRUE(control_.GetVTRTimeCodeFormatDescription(i, d));
    EXPECT_EQ(Text(d.name), formats[i].name);
    EXPECT_EQ(Val(d.framesPerSecond), formats[i].fps);
    EXPECT_EQ(Val(d.dropFrame), formats[i].drop);
    EXPECT_EQ(Val(d.timeScale), formats[i].scale);
    EXPECT_EQ(Val(d.frameDuration), 1000u);
    // Time code is shared where the scale over 1000 is twice the frames per second: 50000 / 1000
    // is 50 pictures for 25 labels, so two pictures carry the same label. That holds for rows 2, 5
    // and 6.
    EXPECT_EQ(control_.ModeHasSharedTC(i), i == 2 || i == 5 || i == 6);
  }
  char text[256];
  QMX2VTRTimeCodeFormatDescription d;
  EXPECT_FALSE(control_.GetVTRTimeCodeFormatDescription(7, d));
  // An index past the end fails but still fills in the first entry, so the caller's record is
  // never left unset. Sources behave the same way below.
  EXPECT_EQ(Text(d.name), "Base 24");
  control_.GetLastError(text);
  EXPECT_STREQ(text, "TC Format Not Found");
  EXPECT_FALSE(control_.SetVTRTimeCodeFormat(7));

  const char* sources[] = {"LTC", "VITC", "LTC + VITC"};
  ASSERT_EQ(control_.GetNumberofVTRTimeCodeSources(), 3);
  for (unsigned i = 0; i < 3; ++i) {
    QMX2VTRTimeCodeSourceDescription src;
    ASSERT_TRUE(control_.GetVTRTimeCodeSourceDescription(i, src));
    EXPECT_EQ(Text(src.name), sources[i]);
  }
  QMX2VTRTimeCodeSourceDescription src;
  EXPECT_FALSE(control_.GetVTRTimeCodeSourceDescription(3, src));
  EXPECT_EQ(Text(src.name), "LTC");
  EXPECT_FALSE(control_.SetVTRTimeCodeSource(3));
  control_.GetLastError(text);
  EXPECT_STREQ(text, "TC Source Not Found");

  // A record is taken whole by Set, each part checked.
  s.formatIndex = 5;
  s.sourceIndex = 2;
  s.prerollSeconds = 15;
  ASSERT_TRUE(control_.SetQMX2ControlSettings(&s));
  QMX2ControlSettings now;
  ASSERT_TRUE(control_.GetQMX2ControlSettings(&now));
  EXPECT_EQ(Text(now.format.name), "Base 30 DF (60 fps)");
  EXPECT_EQ(Text(now.source.name), "LTC + VITC");
  // The rest of the name field has to be zero, so no old bytes travel with the record.
  EXPECT_EQ(std::memcmp(now.source.name + 16, std::string(16, '\0').data(), 16), 0);
  EXPECT_EQ(Val(now.prerollSeconds), 15u);
  // 15 seconds is the longest preroll taken. The format and source in the record stay valid, so
  // the refusal can only come from the preroll, and the 15 set before has to survive it.
  s.prerollSeconds = 16;
  EXPECT_FALSE(control_.SetQMX2ControlSettings(&s));
  control_.GetLastError(text);
  EXPECT_STREQ(text, "Preroll Time Invalid");
  uint32_t preroll = 0;
  ASSERT_TRUE(control_.GetPrerollTime(preroll));
  EXPECT_EQ(preroll, 15u);
  EXPECT_FALSE(control_.SetQMX2ControlSettings(nullptr));
  EXPECT_FALSE(control_.FillQMX2ControlSettings(nullptr));
}

TEST_F(ControlTest, PortSetUpOnActivationAndRelease) {
  UseDeck();
  // Opening leaves the port register alone; the set-up waits for the first command that needs the
  // line.
  EXPECT_EQ(cardsim::GetRegister(board_, 72), kSerialControlBit);
  ASSERT_TRUE(control_.Play());  // activates on the way
  EXPECT_EQ(cardsim::GetRegister(board_, 72) & 0xFF, 0xC9u);
  ASSERT_TRUE(control_.DeactivateControl());
  // 0xC9 already contains both bits of 0xC0, so the low byte reads 0xC9 after the release as well.
  EXPECT_EQ(cardsim::GetRegister(board_, 72) & 0xFF, 0xC9u | 0xC0u);

  // A port that is no longer the card's cannot be set up.
  cardsim::SetRegister(board_, 72, 0);
  EXPECT_FALSE(control_.Play());
  char text[256];
  control_.GetLastError(text);
  EXPECT_STREQ(text, "Could Not Activate Control");
  EXPECT_TRUE(cardsim::GetDeck(board_).received.size() == 1u);  // only the first Play
}

TEST_F(ControlTest, AClosedControlRefusesEverything) {
  char text[256];
  // Asking for the error works on a closed control too, and the closed state is itself the answer.
  EXPECT_TRUE(control_.GetLastError(text));
  EXPECT_STREQ(text, "Control Not Opened");
  EXPECT_FALSE(control_.GetBoardName(text));
  EXPECT_STREQ(text, "Board Not Opened.");
  EXPECT_FALSE(control_.Play());
  EXPECT_FALSE(control_.Jog(0));
  EXPECT_FALSE(control_.CloseControl());
  EXPECT_FALSE(control_.GetTimecode(text));
  // Refused queries still fill their outputs with defaults: zero time with colons, the preroll of
  // 2 seconds, and a status marked offline.
  EXPECT_STREQ(text, "00:00:00:00");
  EXPECT_FALSE(control_.GetTimecode188(text));
  uint32_t preroll = 0;
  EXPECT_FALSE(control_.GetPrerollTime(preroll));
  EXPECT_EQ(preroll, 2u);
  EXPECT_EQ(control_.GetNumberofVTRTimeCodeFormats(), 0);
  QMX2ControlStatus status;
  EXPECT_FALSE(control_.GetStatus(status));
  EXPECT_TRUE(status.entry[0]);
  EXPECT_EQ(control_.GetSpeed(), 0.0);
  // The first byte counts the command bytes after it, here the two of Stop. The command is well
  // formed, so only the closed control can refuse it.
  uint8_t command[] = {2, 0x20, 0x00};
  EXPECT_FALSE(control_.WriteCommand(command, true));
}

TEST_F(ControlTest, TimeCode188IsAlwaysZero) {
  UseDeck();
  char text[16] = "xx";
  EXPECT_TRUE(control_.GetTimecode188(text));
  // Colons even though the default format is drop-frame: the text is fixed and does not follow the
  // format or the deck.
  EXPECT_STREQ(text, "00:00:00:00");
  EXPECT_FALSE(control_.GetTimecode188(nullptr));
}

}  // namespace
