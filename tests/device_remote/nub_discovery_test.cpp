// Finding nubs by UDP on loopback only: queries go to 127.255.255.255 or
// 127.0.0.1, answered by nubs on 127.0.0.x or by a scripted peer that
// sends what a test wants.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cardsim_nub/nub_server.h"
#include "device/card_fixture.h"
#include "device/qmx2_nub_discovery.h"
#include "nub_peer.h"

namespace {

using nubtest::Bytes;
using nubtest::Packet;

std::string Address(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof(text));
  return text;
}

// Answers the first discovery query on 127.0.0.1:7777 with the given
// datagrams, all from that address, then with `last` from 127.0.0.2;
// records the query. Datagrams one thread sends on loopback arrive in the
// order sent.
class ScriptedUdpPeer {
 public:
  ScriptedUdpPeer(std::vector<Bytes> replies, Bytes last)
      : replies_(std::move(replies)), last_(std::move(last)) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(7777);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    other_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    bound_ = bound_ && bind(other_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedUdpPeer() {
    thread_.join();
    close(fd_);
    close(other_);
  }
  bool Bound() const { return bound_; }
  const Bytes& Query() const { return query_; }  // after the discovery returned

 private:
  void Run() {
    pollfd p{fd_, POLLIN, 0};
    if (!bound_ || poll(&p, 1, 30000) != 1) return;  // bounds a failure only
    Bytes buffer(9000);
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    const ssize_t n =
        recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n <= 0) return;
    buffer.resize(size_t(n));
    query_ = buffer;
    for (const Bytes& r : replies_) {
      sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
    sendto(other_, last_.data(), last_.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
  }

  std::vector<Bytes> replies_;
  Bytes last_;
  int fd_ = -1;
  int other_ = -1;
  bool bound_ = false;
  Bytes query_;
  std::thread thread_;
};

// A discovery reply announcing `boards` boards, each described by `text`.
Bytes DiscoveryReply(uint32_t boards, const std::string& text) {
  Bytes reply = Packet(2, 1, "QMX2DiscR", 708, {{0, boards}});
  const size_t payload = 64 + 10;
  for (uint32_t i = 0; i < 16; ++i) {
    const size_t at = payload + 4 + 44 * i;
    nubtest::PutBE(reply, at, i);
    nubtest::PutBE(reply, at + 4, 8);
    nubtest::PutBE(reply, at + 8, 0x10196500 + i);
    for (size_t k = 0; k < text.size() && k < 32; ++k) reply[at + 12 + k] = uint8_t(text[k]);
  }
  return reply;
}

class NubDiscoveryTest : public CardTest {
 protected:
  void TearDown() override {
    for (auto& nub : nubs_) nub->Stop();
    CardTest::TearDown();
  }
  cardsim::NubServer& StartNub(const std::string& address) {
    cardsim::NubOptions options;
    options.address = address;
    nubs_.push_back(std::make_unique<cardsim::NubServer>(options));
    EXPECT_TRUE(nubs_.back()->Start()) << "cannot bind " << address << ":7474 and :7777";
    return *nubs_.back();
  }
  // A search that ends at the asked count is given half a minute, which
  // only bounds a failure; one that must wait out its time, a few seconds.
  int Discover(const char* host, int maxNubs, int timeoutSeconds, int sends = 1) {
    nubs.assign(size_t(maxNubs > 0 ? maxNubs : 0), sockaddr_in{});
    payloads.assign(nubs.size(), QMX2DiscoverRespPayload{});
    count = -1;
    std::string name = host;
    return qmx2DiscoverNubs(name.data(), 0x1234, maxNubs, nubs.data(), payloads.data(), count,
                            timeoutSeconds, sends);
  }

  std::vector<std::unique_ptr<cardsim::NubServer>> nubs_;
  std::vector<sockaddr_in> nubs;
  std::vector<QMX2DiscoverRespPayload> payloads;
  int count = -1;
};

TEST_F(NubDiscoveryTest, ABroadcastFindsEveryNubOnceAndStopsAtTheAskedCount) {
  AddBoard();
  AddBoard(BOARD_ID_TAVI2, "com_qor_iokit_tavi2");
  StartNub("127.0.0.1");
  StartNub("127.0.0.2");
  // Sent three times, answered three times by each: each nub counts once.
  EXPECT_EQ(Discover("127.255.255.255", 2, 30, 3), -2);
  ASSERT_EQ(count, 2);
  std::vector<std::string> found = {Address(nubs[0]), Address(nubs[1])};
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
  for (int i = 0; i < 2; ++i) {
    const QMX2DiscoverRespPayload& p = payloads[size_t(i)];
    ASSERT_EQ(p.numBoards, 2u);
    EXPECT_EQ(p.boards[0].boardID, uint32_t(BOARD_ID_TAVI3));
    EXPECT_EQ(p.boards[1].boardID, uint32_t(BOARD_ID_TAVI2));
    EXPECT_EQ(p.boards[1].boardNumber, 1u);
    EXPECT_EQ(p.boards[1].boardType, 8u);
    EXPECT_STREQ(p.boards[1].description, (Address(nubs[size_t(i)]) + ": Software card 1").c_str());
  }

  // Room for one: the search ends with the first answer and writes nothing
  // past the arrays (the sanitizer build would see it).
  EXPECT_EQ(Discover("127.255.255.255", 1, 30), -2);
  EXPECT_EQ(count, 1);
}

TEST_F(NubDiscoveryTest, ASearchThatWaitsOutItsTimeReportsWhatCame) {
  AddBoard();
  StartNub("127.0.0.1");
  EXPECT_EQ(Discover("127.0.0.1", 4, 3), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(Address(nubs[0]), "127.0.0.1");
  EXPECT_EQ(ntohs(nubs[0].sin_port), 7777);
  EXPECT_EQ(payloads[0].numBoards, 1u);
}

TEST_F(NubDiscoveryTest, NothingAnswersOrNothingCanBeAsked) {
  EXPECT_EQ(Discover("127.0.0.1", 4, 1), -3);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ntohs(nubs[0].sin_port), 7777) << "the first entry names where the query went";
  EXPECT_EQ(Discover("", 4, 1), -3) << "no host to ask";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Discover("127.0.0.1", 0, 1), -2);
  EXPECT_EQ(count, 0);
}

// What a peer sends is taken apart with care: strays are ignored, a repeat
// counts once, more than 16 boards are 16, and descriptions are cut on a
// character boundary.
TEST_F(NubDiscoveryTest, RepliesAreCheckedAndCut) {
  // "ü" is two bytes; the 32-byte field (with its NUL) ends inside the
  // fourth one after "127.0.0.1: Nub cards ".
  const std::string text = "Nub cards \xC3\xBC \xC3\xBC \xC3\xBC \xC3\xBC \xC3\xBC";
  Bytes oversized = DiscoveryReply(3, "x");
  nubtest::PutBE(oversized, 8, 9000);
  Bytes wrongText = DiscoveryReply(3, "x");
  wrongText[64] = 'X';
  Bytes shortPayload = Packet(2, 1, "QMX2DiscR", 100, {{0, 1}});
  ScriptedUdpPeer peer({Bytes(20, 'a'), oversized, wrongText, shortPayload,
                        DiscoveryReply(40, text), DiscoveryReply(1, "again")},
                       DiscoveryReply(1, "last"));
  ASSERT_TRUE(peer.Bound()) << "cannot bind 127.0.0.1:7777 and 127.0.0.2";
  // The repeat from 127.0.0.1 is skipped, so the second nub found is the
  // last sender's.
  EXPECT_EQ(Discover("127.0.0.1", 2, 30), -2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Address(nubs[1]), "127.0.0.2");
  EXPECT_EQ(payloads[1].numBoards, 1u);
  EXPECT_STREQ(payloads[1].boards[0].description, "127.0.0.2: last");
  EXPECT_EQ(peer.Query(), Packet(2, 0, "QMX2DiscQ", 4, {{0, 0x1234}}));
  const QMX2DiscoverRespPayload& p = payloads[0];
  EXPECT_EQ(p.numBoards, 16u);
  EXPECT_EQ(p.boards[15].boardID, 0x10196500u + 15);
  const std::string expected = "127.0.0.1: Nub cards \xC3\xBC \xC3\xBC \xC3\xBC ";
  ASSERT_EQ(expected.size(), 30u);
  EXPECT_EQ(std::string(p.boards[0].description), expected);
  EXPECT_EQ(std::string(p.boards[15].description), expected);
}

}  // namespace
