// Every description list of every board identifier the software card can
// report, against the golden files written from the lists' description.
// On a difference the dump is left beside the test binary
// (<board>.actual.txt) for diffing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "card2_dump.h"
#include "card2_fixture.h"

namespace {

// Each row of the board table becomes one test. The test installs a board under the row's
// identifier, has DumpCard2Descriptions write its lists as text through two callbacks, and
// compares that text with a golden file line by line. The row's name selects the golden file,
// names the test and names the dump left after a mismatch, so renaming a row means renaming its
// golden file too.
struct BoardCase {
  const char* name;
  uint32_t id;
};

// Every identifier the card's board-ID register can name, and one that no
// table lists.
constexpr BoardCase kBoards[] = {
    {"BOARD_ID_HDQMX", BOARD_ID_HDQMX},
    {"BOARD_ID_TAVI_SD", BOARD_ID_TAVI_SD},
    {"BOARD_ID_TAVI_HD_MM", BOARD_ID_TAVI_HD_MM},
    {"BOARD_ID_TAVIR_MM", BOARD_ID_TAVIR_MM},
    {"BOARD_ID_TAVI_SD_MM", BOARD_ID_TAVI_SD_MM},
    {"BOARD_ID_TAVI_HD", BOARD_ID_TAVI_HD},
    {"BOARD_ID_TAVI_HD2", BOARD_ID_TAVI_HD2},
    {"BOARD_ID_TAVI_SD22_MM", BOARD_ID_TAVI_SD22_MM},
    {"BOARD_ID_OEM_SD", BOARD_ID_OEM_SD},
    {"BOARD_ID_OEM_HD", BOARD_ID_OEM_HD},
    {"BOARD_ID_TAVIR", BOARD_ID_TAVIR},
    {"BOARD_ID_TAVI_HD22", BOARD_ID_TAVI_HD22},
    {"BOARD_ID_TAVI_SD22", BOARD_ID_TAVI_SD22},
    {"BOARD_ID_HDQMX2", BOARD_ID_HDQMX2},
    {"BOARD_ID_TAVI_HD22_MM", BOARD_ID_TAVI_HD22_MM},
    {"BOARD_ID_HDQMX2_MM", BOARD_ID_HDQMX2_MM},
    {"BOARD_ID_TAVI2", BOARD_ID_TAVI2},
    {"BOARD_ID_TAVIHS", BOARD_ID_TAVIHS},
    {"BOARD_ID_TAVIHS2", BOARD_ID_TAVIHS2},
    {"BOARD_ID_TAVILS", BOARD_ID_TAVILS},
    {"BOARD_ID_TAVILH", BOARD_ID_TAVILH},
    {"BOARD_ID_TAVI3", BOARD_ID_TAVI3},
    {"BOARD_ID_TAVIX", BOARD_ID_TAVIX},
    {"BOARD_ID_RZ1", BOARD_ID_RZ1},
    {"BOARD_ID_PYRAX", BOARD_ID_PYRAX},
    {"BOARD_ID_PYRAX2", BOARD_ID_PYRAX2},
    {"BOARD_ID_VELL", BOARD_ID_VELL},
    {"BOARD_ID_TESK", BOARD_ID_TESK},
    {"BOARD_ID_MARLO1", BOARD_ID_MARLO1},
    {"BOARD_ID_ZAZ", BOARD_ID_ZAZ},
    {"BOARD_ID_RUROVARUV", BOARD_ID_RUROVARUV},
    {"BOARD_ID_MARLO22", BOARD_ID_MARLO22},
    {"BOARD_ID_NOTFOUND", BOARD_ID_NOTFOUND},
    {"UNLISTED", 0x10999900},
};

// Binary mode keeps line endings as they are stored. A file that cannot be opened gives an empty
// string, which the test relies on to notice a missing golden file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line where the two texts differ, with its number.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string le, la;
  for (int line = 1;; ++line) {
    const bool he = static_cast<bool>(std::getline(e, le));
    const bool ha = static_cast<bool>(std::getline(a, la));
    if (!he && !ha) return "";
    if (!he || !ha || le != la) {
      return "line " + std::to_string(line) + "\n  expected: " + (he ? le : "<end>") +
             "\n  actual:   " + (ha ? la : "<end>");
    }
  }
}

// Card2Test already brings the test base class, so only the parameter interface is added here.
class Card2GoldenTest : public Card2Test, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(Card2GoldenTest, EveryListMatchesItsDescription) {
  const BoardCase& board = GetParam();
  Install(static_cast<QMX2BoardID>(board.id));
  Card2DumpAccess access;
  // The explicit reference return type matters: without it the lambda would return a copy of the
  // card.
  access.open = [this](int mode) -> CQMX2Card2& { return Open(mode); };
  access.setRegister = [this](uint32_t reg, uint32_t value) { SetRegister(reg, value); };
  const std::string actual = DumpCard2Descriptions(board.name, board.id, access);

  const std::string path = std::string(QOR_CARDCTL_GOLDEN_DIR) + "/" + board.name + ".txt";
  const std::string expected = ReadFile(path);
  ASSERT_FALSE(expected.empty()) << "no golden file " << path;
  const std::string difference = FirstDifference(expected, actual);
  if (!difference.empty()) {
    std::ofstream(std::string(board.name) + ".actual.txt", std::ios::binary) << actual;
  }
  EXPECT_EQ(difference, "") << board.name;
}

INSTANTIATE_TEST_SUITE_P(AllBoards, Card2GoldenTest, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BoardCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
