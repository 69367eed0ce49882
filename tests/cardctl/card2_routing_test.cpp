// The crosspoint routing tables of the capture card object: the playback
// and capture tables for every frame-buffer format under the settings of
// golden/routing.txt (written by make_routing_golden.py from the tables'
// description), and how the card reports a table it could not load.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "card2_fixture.h"
#include "device/qmx2_routing_builders.h"

namespace {

using Card2RoutingTest = Card2Test;

// Ties a crosspoint select to the name it has in golden/routing.txt. The entry serves only as a
// key: its register, mask and shift are compared, never its address or value.
struct NamedSelect {
  const Pyra2RoutingEntry* entry;
  const char* name;
};

// SelectName takes the first match, so two rows must not share register, mask and shift. A select
// missing here still prints, under its register number, and then no longer matches a golden line
// that names it.
const NamedSelect kSelects[] = {
    {&XptLUTInputSelectEntry, "LUT"},
    {&CSC1VidInputSelectEntry, "CSC1Vid"},
    {&ConversionModInputSelectEntry, "ConversionMod"},
    {&CompressionModInputSelectEntry, "CompressionMod"},
    {&FrameBuffer1InputSelectEntry, "FrameBuffer1"},
    {&DuallinkOutInputSelectEntry, "DuallinkOut"},
    {&AnalogOutInputSelectEntry, "AnalogOut"},
    {&SDIOut1InputSelectEntry, "SDIOut1"},
    {&SDIOut2InputSelectEntry, "SDIOut2"},
    {&MixerFGVidInputSelectEntry, "MixerFGVid"},
    {&MixerFGKeyInputSelectEntry, "MixerFGKey"},
    {&MixerBGVidInputSelectEntry, "MixerBGVid"},
    {&MixerBGKeyInputSelectEntry, "MixerBGKey"},
    {&FrameBuffer2InputSelectEntry, "FrameBuffer2"},
    {&CSC2VidInputSelectEntry, "CSC2Vid"},
    {&HDMIOutInputSelectEntry, "HDMIOut"},
};

// Leaves the value out of the comparison, because the value is the source chosen for the select
// and changes from table to table.
std::string SelectName(const Pyra2RoutingEntry& e) {
  for (const NamedSelect& s : kSelects) {
    if (s.entry->registerNumber == e.registerNumber && s.entry->mask == e.mask &&
        s.entry->shift == e.shift) {
      return s.name;
    }
  }
  // A select without a name stays readable: register 136 with mask 255 would print as
  // "reg136/255".
  return "reg" + std::to_string(e.registerNumber) + "/" + std::to_string(e.mask);
}

// Prints the entries in table order, so the golden file fixes their order as well as their values,
// for instance "CSC1Vid=136 SDIOut1=5". A table the builder reports as incomplete still shows what
// it holds, followed by the overflow mark.
std::string Show(const CPyra2Routing& table, bool complete) {
  std::string out;
  for (uint32_t i = 0; i < table.numEntries; ++i) {
    if (i) out += ' ';
    out += SelectName(table.entries[i]) + "=" + std::to_string(table.entries[i].value);
  }
  if (!complete) out += " (overflow)";
  return out;
}

// One scenario line of the golden file.
struct Scenario {
  // The quoted format name contains spaces, such as "1920x1080 @ 29.97i", which is why Parse reads
  // it up to the closing quote. The fields ending in Kind come after a slash in the line, so
  // "in=2/4" gives in 2 and inKind 4.
  std::string board, table, format;
  unsigned sin = 0, sout = 0, in = 0, inKind = 0, sdi1 = 0, sdi1Kind = 0, sdi2 = 0, an = 0,
           anKind = 0, ov = 0, bg = 0, fits = 0, pt = 0, lut = 0;
};

bool Parse(const std::string& line, Scenario& sc) {
  char board[64], table[8], format[64];
  // The widths 63, 7 and 63 each leave one byte of their array for the terminator. Change an array
  // and its width together.
  const int n = std::sscanf(
      line.c_str(),
      "scenario %63s %7s \"%63[^\"]\" sin=%u sout=%u in=%u/%u sdi1=%u/%u sdi2=%u an=%u/%u "
      "ov=%u bg=%u fits=%u pt=%u lut=%u",
      board, table, format, &sc.sin, &sc.sout, &sc.in, &sc.inKind, &sc.sdi1, &sc.sdi1Kind, &sc.sdi2,
      &sc.an, &sc.anKind, &sc.ov, &sc.bg, &sc.fits, &sc.pt, &sc.lut);
  sc.board = board;
  sc.table = table;
  sc.format = format;
  // Three strings and fourteen numbers make 17 conversions. A new field needs its place in the
  // format, its argument and a higher count here, or every scenario is rejected.
  return n == 17;
}

// An unknown name marks the test as failed but does not stop it; the fallback board only lets the
// remaining scenarios run.
QMX2BoardID BoardByName(const std::string& name) {
  if (name == "BOARD_ID_TAVI3") return BOARD_ID_TAVI3;
  if (name == "BOARD_ID_TAVI2") return BOARD_ID_TAVI2;
  if (name == "BOARD_ID_ZAZ") return BOARD_ID_ZAZ;
  if (name == "BOARD_ID_RUROVARUV") return BOARD_ID_RUROVARUV;
  ADD_FAILURE() << "unknown board " << name;
  return BOARD_ID_TAVI3;
}

// A file that cannot be opened gives an empty string, which the caller must check for.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rebuilds the entire golden text: scenario lines are copied, table lines are generated, and the
// two texts are compared once at the end. The golden file can therefore hold nothing but these two
// kinds of line, each ending in a newline.
TEST_F(Card2RoutingTest, TablesOfEveryFrameBufferFormatMatchTheGoldenFile) {
  const std::string golden = ReadFile(std::string(QOR_CARDCTL_GOLDEN_DIR) + "/routing.txt");
  ASSERT_FALSE(golden.empty());
  std::istringstream lines(golden);
  std::string line, actual;
  while (std::getline(lines, line)) {
    // The lines passed over are the expected tables. They are generated again below and not read
    // one by one.
    if (line.rfind("scenario ", 0) != 0) continue;
    Scenario sc;
    ASSERT_TRUE(Parse(line, sc)) << line;
    actual += line + "\n";

    cardsim::Reset();
    Install(BoardByName(sc.board));
    CQMX2Card2& card = Open();
    ChooseFormat(card, FormatRow(card, sc.format.c_str()));
    // Read after the format is chosen, so the raster size is that of the scenario's format.
    QMX2Card2Settings now{};
    card.GetQMX2Card2Settings(&now);
    // An overlay frame of the raster's size, handed to this card.
    std::vector<uint32_t> frame(size_t{now.videoFormat.rasterWidth} * now.videoFormat.rasterHeight);
    // The frame has one 32-bit element per ARGB pixel and lives until the end of the round, so its
    // pointer stays valid while the tables are built.
    if (sc.fits) {
      ASSERT_TRUE(card.EnableOverlay(true, frame.data(), now.videoFormat.rasterWidth,
                                     now.videoFormat.rasterHeight, QMX2_FBF_ARGB, {}));
    }
    if (sc.pt) {
      ASSERT_TRUE(card.PassThru(true));
    }
    // Sets indexes and kinds directly instead of through the individual setters, so a scenario can
    // state any combination. It comes after EnableOverlay and PassThru so that the scenario's
    // values, ov among them, are the ones the builders see.
    EditSettings(card, [&](QMX2Card2Settings& s) {
      s.secondVideoInputFormatIndex = sc.sin;
      s.secondVideoOutputFormatIndex = sc.sout;
      s.videoInputIndex = sc.in;
      s.videoInput.inputKind = sc.inKind;
      s.sdi1OutputIndex = sc.sdi1;
      s.sdi1Output.outputKind = sc.sdi1Kind;
      s.sdi2OutputIndex = sc.sdi2;
      s.analogOutputIndex = sc.an;
      s.analogOutput.analogKind = sc.anKind;
      s.overlayEnable = static_cast<uint8_t>(sc.ov);
      s.overlayBackgroundEnable = static_cast<uint8_t>(sc.bg);
    });
    // Gives 21 tables per scenario, numbers 0 to 20. The LUT flag reaches only the playback
    // builder; a table name other than "out" selects the capture builder.
    for (uint32_t fb = 0; fb <= 20; ++fb) {
      CPyra2Routing table;
      const auto format = static_cast<QMX2FrameBufferFormat>(fb);
      const bool complete = sc.table == "out"
                                ? card.BuildRoutingTableForOutput2(table, format, sc.lut != 0)
                                : card.BuildRoutingTableForInput2(table, format);
      actual += "  fb=" + std::to_string(fb) + ": " + Show(table, complete) + "\n";
    }
    // `card` must not be used after this. The round's card goes before the next round resets the
    // simulator.
    cards_.clear();
  }
  // The whole generated text is written out, so it can be compared with the golden file line by
  // line.
  if (actual != golden) {
    std::ofstream("routing.actual.txt") << actual;
    FAIL() << "routing tables differ from golden/routing.txt; see routing.actual.txt";
  }
}

// The six crosspoint select registers.
std::vector<uint32_t> Crosspoints(int board) {
  std::vector<uint32_t> out;
  for (uint32_t reg = 136; reg <= 141; ++reg) out.push_back(cardsim::GetRegister(board, reg));
  return out;
}

// The mask is in register position and so is applied before the shift: with mask 0xFF00 and shift
// 8, a register holding 0x8805 gives 0x88, which is 136.
uint32_t Select(int board, const Pyra2RoutingEntry& entry) {
  return (cardsim::GetRegister(board, entry.registerNumber) & entry.mask) >> entry.shift;
}

TEST_F(Card2RoutingTest, EachSetterLoadsTheTableOfItsSide) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_ARGB, false));

  // Playback: the RGB frame buffer through converter 1 to every output.
  ASSERT_TRUE(card.SetRoutingTableForOutput(QMX2_FBF_ARGB));
  // Read the values as a chain: converter 1 takes source 136, the frame buffer, and the three
  // outputs take source 5, converter 1.
  EXPECT_EQ(Select(board_, CSC1VidInputSelectEntry), 136u);
  EXPECT_EQ(Select(board_, SDIOut1InputSelectEntry), 5u);
  EXPECT_EQ(Select(board_, SDIOut2InputSelectEntry), 5u);
  EXPECT_EQ(Select(board_, AnalogOutInputSelectEntry), 5u);
  EXPECT_EQ(Select(board_, FrameBuffer1InputSelectEntry), 0u);

  // Capture: SDI input 1 through converter 1 into the frame buffer, the
  // outputs black.
  ASSERT_TRUE(card.SetRoutingTableForInput(QMX2_FBF_ARGB));
  // The outputs go from 5 to 0 and the frame buffer from 0 to 133, so loading one side's table
  // must also replace the selects the other side left behind.
  EXPECT_EQ(Select(board_, CSC1VidInputSelectEntry), 1u);
  EXPECT_EQ(Select(board_, FrameBuffer1InputSelectEntry), 133u);
  EXPECT_EQ(Select(board_, SDIOut1InputSelectEntry), 0u);
  EXPECT_EQ(Select(board_, SDIOut2InputSelectEntry), 0u);
  EXPECT_EQ(Select(board_, AnalogOutInputSelectEntry), 0u);

  // The playback table again, with the LUT on: the LUT is fed first.
  EditSettings(card, [](QMX2Card2Settings& s) { s.lutEnable = 1; });
  // This setter takes no LUT argument, unlike the builder; it gets the flag from the settings.
  // Source 136 moves from the converter to the LUT, and the converter now takes 132, the LUT.
  ASSERT_TRUE(card.SetRoutingTableForOutput(QMX2_FBF_ARGB));
  EXPECT_EQ(Select(board_, XptLUTInputSelectEntry), 136u);
  EXPECT_EQ(Select(board_, CSC1VidInputSelectEntry), 132u);

  CQMX2Card2 closed;
  EXPECT_FALSE(closed.SetRoutingTableForOutput(QMX2_FBF_ARGB));
  EXPECT_EQ(LastErrorText(closed), "Board Not Opened");
  EXPECT_FALSE(closed.SetRoutingTableForInput(QMX2_FBF_ARGB));
}

// Converted outputs, the analog converter and a keyed overlay together need
// sixteen selects for an RGB frame buffer: one more than a table holds.
TEST_F(Card2RoutingTest, ATableTheCardCannotTakeIsReportedAndNothingIsLoaded) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 29.97i"), true));
  ASSERT_TRUE(card.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_ARGB, false));
  ASSERT_TRUE(card.SetSecondVideoOutputFormat(1, true));
  ASSERT_TRUE(card.SetSDI1Output(2));
  ASSERT_TRUE(card.SetSDI2Output(1));
  ASSERT_TRUE(card.SetAnalogOutput(3));
  ASSERT_TRUE(card.SetOverlayBG(true));
  // Every setter so far succeeded, so this is the last routing that fitted, and the overlay is
  // what makes the table too long.
  const std::vector<uint32_t> routed = Crosspoints(board_);

  EXPECT_FALSE(card.EnableOverlay(true, nullptr, 0, 0, QMX2_FBF_ARGB, {}));
  EXPECT_EQ(LastErrorText(card), "Routing Table Not Loaded");
  EXPECT_EQ(Crosspoints(board_), routed);
  EXPECT_FALSE(card.SetRoutingTableForOutput(QMX2_FBF_ARGB));
  EXPECT_EQ(Crosspoints(board_), routed);

  // A cascade applies all its steps and reports the routing it could not
  // load, also when that reason is already the last error.
  EXPECT_FALSE(card.SetSecondVideoOutputFormat(2, true));
  EXPECT_EQ(LastErrorText(card), "Routing Table Not Loaded");
  // The new index is recorded although the setter returned false.
  EXPECT_EQ(Val(Settings(card)->secondVideoOutputFormatIndex), 2u);

  // Without the overlay the table fits again.
  EXPECT_TRUE(card.DisableOverlay());
  // A difference from the saved registers shows that a new table was really loaded, not just that
  // the call returned true.
  EXPECT_NE(Crosspoints(board_), routed);
}

TEST_F(Card2RoutingTest, ATableTheDriverRefusesIsReported) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  // The last argument is the number of writes to fail: 1 spoils a single write, while -1 below
  // lasts until ClearFailures.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, 0xE00002BC, 1);
  EXPECT_FALSE(card.SetRoutingTableForOutput(QMX2_FBF_ARGB));
  EXPECT_EQ(LastErrorText(card), "Routing Table Not Loaded");
  // So is a setter whose rebuilt routing is refused.
  ASSERT_TRUE(card.SetAnalogOutput(0));  // a text that must not stay
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, 0xE00002BC, -1);
  EXPECT_FALSE(card.SetSDI2Output(0));
  cardsim::ClearFailures();
  EXPECT_EQ(LastErrorText(card), "Routing Table Not Loaded");
  EXPECT_TRUE(card.SetRoutingTableForOutput(QMX2_FBF_ARGB));
}

}  // namespace
