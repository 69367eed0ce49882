// Opening and closing boards: finding them by class name and number,
// sharing one driver connection per board, and the failures on the way.
#include <string>
#include <vector>

#include "card_fixture.h"

namespace {

using OpenCloseTest = CardTest;

// Reads register 50, which these tests compare with the board's ID to prove that a card object
// reaches the hardware it claims to. A failed read is recorded as a failure but does not stop the
// test: the caller then gets the initial 0.
unsigned BoardId(CQMX2Card& card) {
  unsigned id = 0;
  EXPECT_TRUE(card.ReadRegister(50, &id));
  return id;
}

TEST_F(OpenCloseTest, CardsOfOneBoardShareOneConnectionUntilTheLastClose) {
  AddBoard(BOARD_ID_TAVI3);
  // AddBoard returns the simulator's index for the board, which ConnectionCount takes. sOpenBoards
  // is keyed by the board number passed to Open instead; here both happen to be 1.
  const int second = AddBoard(BOARD_ID_TAVI2);  // same class, so board 1

  CQMX2Card a, b, c;
  // Board 0 is opened between the two opens of board 1, so sharing has to be looked up by number
  // and cannot simply reuse the latest connection.
  ASSERT_TRUE(a.Open(1, false, BOARDTYPE_QORTAVI, nullptr));
  ASSERT_TRUE(b.Open(0, false, BOARDTYPE_QORTAVI, nullptr));
  ASSERT_TRUE(c.Open(1, false, BOARDTYPE_QORTAVI, nullptr));
  EXPECT_EQ(cardsim::ConnectionCount(second), 1);
  EXPECT_EQ(CQMX2MacDriverInterface::sOpenBoards.at(1).referenceCount, 2);
  EXPECT_EQ(CQMX2MacDriverInterface::sOpenBoards.at(0).referenceCount, 1);
  EXPECT_NE(CQMX2MacDriverInterface::sOpenBoards.at(0).connection,
            CQMX2MacDriverInterface::sOpenBoards.at(1).connection);
  EXPECT_EQ(c.GetBoardNumber(), 1);

  // The first holder goes; the second keeps a working connection.
  EXPECT_TRUE(a.Close());
  EXPECT_FALSE(a.BoardOpened());
  EXPECT_EQ(cardsim::ConnectionCount(second), 1);
  EXPECT_EQ(BoardId(c), BOARD_ID_TAVI2);
  // The connection is still alive through c, so this read can fail only because a itself no longer
  // counts as open.
  unsigned id = 0;
  EXPECT_FALSE(a.ReadRegister(50, &id));

  // The count for board 1 goes from 1 to 0 here, which closes the driver connection and removes
  // the map entry rather than leaving one with a zero count.
  EXPECT_TRUE(c.Close());
  EXPECT_EQ(cardsim::ConnectionCount(second), 0);
  EXPECT_EQ(CQMX2MacDriverInterface::sOpenBoards.count(1), 0u);
  EXPECT_TRUE(b.Close());
}

TEST_F(OpenCloseTest, BoardNumbersCountAcrossTheClassNamesInTheirOrder) {
  // Installed out of order on purpose; numbering follows the class list.
  AddBoard(BOARD_ID_MARLO1, "com_qor_iokit_marlo");
  AddBoard(BOARD_ID_RUROVARUV, "com_qor_iokit_rurovaruv");
  AddBoard(BOARD_ID_TAVI2, "com_qor_iokit_tavi2");
  AddBoard(BOARD_ID_TAVI3, "com_qor_iokit_tavi3");
  // This board shares a class name with the TAVI3 added before it. Position 0 puts it ahead within
  // that class, so it becomes board 0 and the TAVI3 becomes board 1.
  cardsim::BoardSpec first = Spec(BOARD_ID_VELL, "com_qor_iokit_tavi3");
  first.position = 0;
  ASSERT_GE(cardsim::AddBoard(first), 0);

  const QMX2BoardID expected[] = {BOARD_ID_VELL, BOARD_ID_TAVI3, BOARD_ID_TAVI2, BOARD_ID_RUROVARUV,
                                  BOARD_ID_MARLO1};
  for (unsigned short n = 0; n < std::size(expected); ++n) {
    // The card lives for one pass of the loop, so its destructor closes board n before the next is
    // opened. The check for an empty sOpenBoards at the end relies on that.
    CQMX2Card card(n, true, 0xCE, nullptr);
    ASSERT_TRUE(card.BoardOpened()) << "board " << n;
    EXPECT_EQ(card.GetBoardNumber(), n);
    EXPECT_EQ(BoardId(card), expected[n]) << "board " << n;
  }

  // One past the last: every class name is asked, then the open fails.
  cardsim::ClearCallLog();
  CQMX2Card missing;
  // Five boards take numbers 0 to 4, so 5 is the first free number. The eight searches counted
  // below are one for each class name.
  EXPECT_FALSE(missing.Open(5, false, BOARDTYPE_QORTAVI, nullptr));
  EXPECT_EQ(cardsim::CallsOf(cardsim::kTargetFindServices).size(), 8u);
  EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty());
}

TEST_F(OpenCloseTest, OnlyTheTaviTypeOpensOnThisMachine) {
  AddBoard();
  // A board is installed, so each refusal comes from the type alone and not from a missing board.
  for (QMX2BoardType type : {QMX2BoardType(0), BOARDTYPE_TSD, BOARDTYPE_THD, BOARDTYPE_RZ1,
                             BOARDTYPE_TESK, BOARDTYPE_HDQMX}) {
    CQMX2Card card;
    EXPECT_FALSE(card.Open(0, false, type, nullptr)) << "type " << type;
    EXPECT_FALSE(card.BoardOpened());
  }
  EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty());

  // The constructor walks the mask; bits 1, 0x10 and 0x20 are never tried.
  CQMX2Card ignored(0, true, 0x31, nullptr);
  EXPECT_FALSE(ignored.BoardOpened());
  CQMX2Card player(0, true, 0xCE, nullptr);
  ASSERT_TRUE(player.BoardOpened());
  EXPECT_EQ(player.GetBoardType(), BOARDTYPE_QORTAVI);
}

TEST_F(OpenCloseTest, ReopeningTheSameNumberKeepsTheTypeAndAnotherNumberMovesTheObject) {
  AddBoard();
  AddBoard(BOARD_ID_TAVI2);
  CQMX2Card card(0, true, 0xCE, nullptr);
  ASSERT_TRUE(card.BoardOpened());
  // BOARDTYPE_TSD is refused on a fresh object, yet this succeeds: the object already holds board
  // 0, so the call returns true without changing the type or taking a second reference.
  EXPECT_TRUE(card.Open(0, false, BOARDTYPE_TSD, nullptr));
  EXPECT_EQ(card.GetBoardType(), BOARDTYPE_QORTAVI);
  EXPECT_EQ(CQMX2MacDriverInterface::sOpenBoards.at(0).referenceCount, 1);

  // Moving to another number first gives up the old board. This object was its sole holder, so the
  // entry for board 0 disappears.
  EXPECT_TRUE(card.Open(1, false, BOARDTYPE_QORTAVI, nullptr));
  EXPECT_EQ(CQMX2MacDriverInterface::sOpenBoards.count(0), 0u);
  EXPECT_EQ(BoardId(card), BOARD_ID_TAVI2);
}

TEST_F(OpenCloseTest, ClosingAnObjectThatHoldsNoBoardLeavesTheOthersAlone) {
  AddBoard();
  CQMX2Card holder(0, true, 0xCE, nullptr);
  CQMX2Card other(0, true, 0xCE, nullptr);
  ASSERT_EQ(CQMX2MacDriverInterface::sOpenBoards.at(0).referenceCount, 2);

  // An unopened card also reports number 0, so a Close that went by number alone would take a
  // reference away from the real holders. Close has to check the object's own open state.
  CQMX2Card never;  // board number 0, like the holders
  EXPECT_FALSE(never.Close());
  EXPECT_TRUE(other.Close());
  // If this repeated close were counted, the count would fall from 1 to 0 and holder would lose
  // its connection.
  EXPECT_FALSE(other.Close());  // a second close of the same object
  EXPECT_EQ(CQMX2MacDriverInterface::sOpenBoards.at(0).referenceCount, 1);
  EXPECT_EQ(BoardId(holder), BOARD_ID_TAVI3);
}

TEST_F(OpenCloseTest, DestroyingAnOpenCardClosesIt) {
  AddBoard();
  {
    CQMX2Card card(0, true, 0xCE, nullptr);
    ASSERT_TRUE(card.BoardOpened());
  }
  EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty());
}

TEST_F(OpenCloseTest, EveryFailedOpenReleasesWhatItTookAndSaysWhy) {
  struct Case {
    const char* name;
    // Only 5 gets past the version check in these rows; the versions just below and just above are
    // both refused, so the match is exact and not a minimum.
    uint32_t interfaceVersion;
    uint32_t target;  // injected failure, 0 for none
    std::string printed;
    // The search ends at the class name where the board is found, even if opening it then fails,
    // hence 1. With one master port call failing, seven of the eight names are still searched.
    size_t classNamesAsked;
  };
  const Case cases[] = {
      {"old driver", 4, 0, "", 1},
      {"newer driver", 6, 0, "", 1},
      {"service refuses", 5, cardsim::kTargetOpenService,
       "OpenBoardByName unable to open service error=e0000c01\n", 1},
      // The board sits under the first class name, so losing that name's
      // master port loses the board; the other names are still asked.
      {"no master port", 5, cardsim::kTargetMasterPort,
       "OpenBoardByName unable to open master port error=e0000c01\n", 7},
      {"version call fails", 5, CARDSIM_METHOD_GET_VERSION, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cardsim::Reset();
    cardsim::BoardSpec spec = Spec();
    spec.interfaceVersion = c.interfaceVersion;
    ASSERT_GE(cardsim::AddBoard(spec), 0);
    if (c.target) cardsim::InjectFailure(-1, c.target, CARDSIM_ERROR_GENERAL);
    CQMX2Card card;
    // Starts as true so that the check below passes only if Open really ran and returned false.
    bool opened = true;
    EXPECT_EQ(Printed([&] { opened = card.Open(0, false, BOARDTYPE_QORTAVI, nullptr); }),
              c.printed);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(card.BoardOpened());
    EXPECT_EQ(cardsim::CallsOf(cardsim::kTargetFindServices).size(), c.classNamesAsked);
    // A failure after the service or connection was obtained must still give the handle back; a
    // leak on any of the early exits shows up here.
    EXPECT_EQ(cardsim::OpenHandleCount(), 0);
    EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty());
  }
}

TEST_F(OpenCloseTest, AnOpenReadsTheBoardAndItsFrameLayout) {
  const int board = AddBoard(BOARD_ID_TAVI3);
  // 1280 x 720 frames, 8-bit 4:2:2 (format 1 in bits 1-4 of register 1).
  cardsim::SetRegister(board, 0, QMX2_FG_1280x720 << 3);
  cardsim::SetRegister(board, 1, QMX2_FBF_8BIT_YCBCR << 1);
  CQMX2Card card(0, true, 0xCE, nullptr);
  ASSERT_TRUE(card.BoardOpened());
  EXPECT_EQ(card.GetFrameBufferSize(),
            QMX2BoardGetFrameBufferSize(BOARD_ID_TAVI3, QMX2_FG_1280x720, QMX2_FBF_8BIT_YCBCR));
  EXPECT_EQ(card.GetNumberFrameBuffers(),
            QMX2BoardGetNumberFrameBuffers(BOARD_ID_TAVI3, QMX2_FG_1280x720, QMX2_FBF_8BIT_YCBCR));
  EXPECT_EQ(card.GetCh2Offset(), QMX2BoardGetCh2Offset(BOARD_ID_TAVI3));
}

TEST_F(OpenCloseTest, ARemoteHostThatCannotBeReachedLeavesTheObjectClosed) {
  AddBoard();
  CQMX2Card card;
  // The .invalid domain is reserved and never resolves. A local board 0 is installed, so falling
  // back to it would make this open succeed and fail the test.
  EXPECT_FALSE(card.Open(0, false, BOARDTYPE_QORTAVI, "nub.invalid"));
  EXPECT_FALSE(card.BoardOpened());
  EXPECT_FALSE(card.IsRemote());
  EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty());
}

}  // namespace
