// The software card's nub as a long-running server: it keeps serving after
// many connections have come and gone, bounds what one client may ask of
// it (the length of a wait, the handles it holds, the time it may sit
// silent), lets a client that closed go at once, and stops promptly even
// while a client waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "device/qmx2_nub_client.h"
#include "device/qmx2_status.h"
#include "nub_fixture.h"
#include "nub_peer.h"

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr unsigned short kServedType = 8;
// Bounds a failure only: every call here ends far sooner when it works.
constexpr auto kGenerous = std::chrono::seconds(10);

// A raw connection to the nub, closed with the object.
class Connection {
 public:
  Connection() {
    if (QMX2ConnectToNub(kHost, &socket_) != 0 && socket_ >= 0) {
      close(socket_);
      socket_ = -1;
    }
  }
  ~Connection() {
    if (socket_ >= 0) {
      QMX2NubForgetConnection(socket_);
      close(socket_);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int Socket() const { return socket_; }
  // The handle of a board opened on this connection; -1 when refused.
  int Open(unsigned short board) const {
    int handle = -1;
    unsigned version = 0;
    return QMX2OpenRemoteCard(socket_, board, kServedType, &handle, &version) == 0 ? handle : -1;
  }
  // Asks for the next output vertical, for as long as a client may, without
  // listening for the answer.
  bool SendLongWait(int handle) const {
    const nubtest::Bytes query =
        nubtest::Packet(3, QMX2NubWaitForInterruptQuery, "WaitIntQ", 16,
                        {{0, uint32_t(handle)}, {8, QMX2_INTERRUPT_OUTPUT_VERTICAL}, {12, ~0u}});
    return send(socket_, query.data(), query.size(), MSG_NOSIGNAL) == ssize_t(query.size());
  }
  // Whether the nub has closed its end (nothing more will come).
  bool ClosedByNub() const {
    uint8_t byte;
    return recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

 private:
  int socket_ = -1;
};

// True once `done` holds; false when it still does not after a generous
// time.
bool Eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kGenerous;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A client's wait for the next output vertical for as long as it may ask.
std::future<int> WaitForever(const Connection& c, int handle) {
  return std::async(std::launch::async, [&c, handle] {
    return QMX2WaitForInterruptRemote(c.Socket(), handle, 3, QMX2_INTERRUPT_OUTPUT_VERTICAL,
                                      0xFFFFFFFF);
  });
}

class NubServerTest : public NubTest {
 protected:
  void SetUp() override {
    NubTest::SetUp();
    board_ = AddBoard();
    cardsim::SetClockMode(cardsim::ClockMode::kManual);  // waits last until they time out
  }
  // Waits, bounded, until the nub is inside `count` waits of clients.
  bool NubWaiting(uint32_t count) {
    return Eventually([this, count] { return nub_->ClientsWaiting() == count; });
  }
  int board_ = -1;
};

TEST_F(NubServerTest, ServesConnectionAfterConnectionLongAfterTheFirst32) {
  StartNub();
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    CQMX2Status card(0, false, BOARDTYPE_QORTAVI, kHost);
    ASSERT_TRUE(card.BoardOpened());
    EXPECT_EQ(card.GetBoardID(), BOARD_ID_TAVI3);
  }
  // Each connection released its board when it ended.
  EXPECT_TRUE(Eventually([this] { return cardsim::ConnectionCount(board_) == 0; }));
}

// A wait far longer than any client would wait for its answer is cut
// short, so that the answer comes while the client still listens.
TEST_F(NubServerTest, AWaitLongerThanTheLongestIsCutShort) {
  cardsim::NubOptions options;
  options.longestWaitMs = 50;
  StartNub(options);
  Connection c;
  const int handle = c.Open(0);
  ASSERT_GT(handle, 0);
  auto wait = WaitForever(c, handle);
  ASSERT_EQ(wait.wait_for(kGenerous), std::future_status::ready) << "the nub is still waiting";
  EXPECT_EQ(wait.get(), kQMX2NubWaitFailed) << "no vertical came: the wait timed out";
}

TEST_F(NubServerTest, StopReturnsWhileAClientWaits) {
  StartNub();
  Connection c;
  const int handle = c.Open(0);
  ASSERT_GT(handle, 0);
  // A long wait ends when its interrupt comes.
  auto came = WaitForever(c, handle);
  ASSERT_TRUE(NubWaiting(1));
  cardsim::StepFrames(board_);
  ASSERT_EQ(came.wait_for(kGenerous), std::future_status::ready);
  EXPECT_EQ(came.get(), kQMX2NubSuccess);

  // One that nothing ends does not hold the nub's stop.
  auto wait = WaitForever(c, handle);
  ASSERT_TRUE(NubWaiting(1));
  auto stop = std::async(std::launch::async, [this] { nub_->Stop(); });
  ASSERT_EQ(stop.wait_for(kGenerous), std::future_status::ready) << "Stop() waits for the client";
  ASSERT_EQ(wait.wait_for(kGenerous), std::future_status::ready);
  EXPECT_NE(wait.get(), kQMX2NubSuccess);
  EXPECT_EQ(cardsim::ConnectionCount(board_), 0) << "the nub released the board it opened";
}

// Whether a new client is served: its card opens and reads the board.
bool ANewClientIsServed() {
  CQMX2Status card(0, false, BOARDTYPE_QORTAVI, kHost);
  return card.BoardOpened() && card.GetBoardID() == BOARD_ID_TAVI3;
}

// Clients that ask for a long wait and close take up every place the nub
// has; each wait ends when its client goes, not when its time is up.
TEST_F(NubServerTest, ClientsThatCloseInAWaitFreeTheirPlacesAtOnce) {
  StartNub();  // waits of up to a minute, with no vertical to end them
  std::vector<std::unique_ptr<Connection>> clients;
  for (int i = 0; i < 32; ++i) {
    clients.push_back(std::make_unique<Connection>());
    const int handle = clients.back()->Open(0);
    ASSERT_GT(handle, 0) << i;
    ASSERT_TRUE(clients.back()->SendLongWait(handle)) << i;
  }
  ASSERT_TRUE(NubWaiting(32));
  clients.clear();
  EXPECT_TRUE(NubWaiting(0)) << "the nub still waits for clients that have gone";
  EXPECT_TRUE(Eventually(ANewClientIsServed));
}

// Connections that open a board and then say nothing more are closed after
// the idle time-out, so that they cannot hold every place; a wait longer
// than that time-out is not silence.
TEST_F(NubServerTest, SilentConnectionsAreClosedAfterTheIdleTimeOut) {
  cardsim::NubOptions options;
  options.idleTimeoutMs = 200;
  StartNub(options);
  std::vector<std::unique_ptr<Connection>> silent;
  for (int i = 0; i < 32; ++i) {
    silent.push_back(std::make_unique<Connection>());
    // Held up on a loaded machine, a client may be closed before its open.
    if (silent.back()->Open(0) <= 0) {
      ASSERT_TRUE(silent.back()->ClosedByNub()) << i;
    }
  }
  EXPECT_TRUE(Eventually([&silent] {
    for (const auto& c : silent) {
      if (!c->ClosedByNub()) return false;
    }
    return true;
  })) << "a silent connection is still open";
  EXPECT_TRUE(Eventually([this] { return cardsim::ConnectionCount(board_) == 0; }))
      << "the nub released the boards of the connections it closed";
  EXPECT_TRUE(Eventually(ANewClientIsServed));
  // A client held up between its open and its wait may be closed as idle;
  // it then tries again. A wait itself is never cut short as idle.
  EXPECT_TRUE(Eventually([] {
    Connection c;
    const int handle = c.Open(0);
    return handle > 0 &&
           QMX2WaitForInterruptRemote(c.Socket(), handle, 3, QMX2_INTERRUPT_OUTPUT_VERTICAL,
                                      4 * 200) == kQMX2NubWaitFailed;
  })) << "a wait longer than the idle time-out was not answered";
}

// One connection opening boards again and again holds one handle per
// board, and no more than sixteen in all.
TEST_F(NubServerTest, HandlesOfOneConnectionAreBounded) {
  cardsim::BoardSpec small = Spec();
  small.frameCount = 1;
  small.frameSize = 0x1000;
  std::vector<int> boards = {board_};
  while (boards.size() < 17) boards.push_back(cardsim::AddBoard(small));
  StartNub();
  Connection c;
  const int first = c.Open(0);
  ASSERT_GT(first, 0);
  EXPECT_EQ(QMX2NubSocketTransport(c.Socket()).Echo(), QMX2NubEcho::kRepeats)
      << "the nub repeats each question in its replies";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(c.Open(0), first);
  EXPECT_EQ(cardsim::ConnectionCount(board_), 1);
  for (unsigned short b = 1; b < 16; ++b) EXPECT_GT(c.Open(b), 0) << b;
  EXPECT_EQ(c.Open(16), -1) << "a seventeenth board on one connection";
  EXPECT_EQ(cardsim::ConnectionCount(boards[16]), 0);
  // Another connection has handles of its own.
  Connection other;
  EXPECT_GT(other.Open(16), 0);
}

}  // namespace
