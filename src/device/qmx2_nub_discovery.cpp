/*
 * Searches for nubs over UDP and turns their answers into host-order board lists. The search
 * resolves the host, sends the query, then loops on one deadline, passing each datagram through
 * the reply check into the caller's arrays. The count of nubs found is the shared cursor: it picks
 * the next free entry and moves on only after a reply is accepted. The reply check needs no
 * socket, so it also works on a datagram from elsewhere. The dump functions print packets and
 * payloads already in host order.
 */
#include "device/qmx2_nub_discovery.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "device/cp437.h"
#include "device/qmx2_nub_socket.h"

namespace {

// Owns one descriptor, so that every early return of the search closes it.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor twice.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Takes the first IPv4 address found. The AF_INET hint is what makes the cast to sockaddr_in
// valid. A null or empty host is refused before the lookup, and the search reports any failure
// here as -3.
bool Resolve(const char* host, in_addr* address) {
  if (!host || !*host) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
    if (found) freeaddrinfo(found);
    return false;
  }
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// The payload as received, in host order, with at most 16 boards, each
// described as "<nub address>: <its own description>".
void TakePayload(const uint8_t* wire, const sockaddr_in& from, QMX2DiscoverRespPayload* out) {
  std::memcpy(out, wire, sizeof(*out));
  out->numBoards = ntohl(out->numBoards);
  // Must come before the loop, since the count comes off the wire and bounds the index into
  // boards: 20 becomes 16.
  if (out->numBoards > uint32_t(kQMX2NubMaxBoards)) out->numBoards = kQMX2NubMaxBoards;
  char address[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from.sin_addr, address, sizeof(address));
  for (uint32_t i = 0; i < out->numBoards; ++i) {
    QMX2DiscoverBoard& board = out->boards[i];
    board.boardNumber = ntohl(board.boardNumber);
    board.boardType = ntohl(board.boardType);
    board.boardID = ntohl(board.boardID);
    // Room for the whole joined text; the copy reads at most 31 bytes of it.
    char joined[INET_ADDRSTRLEN + 2 + sizeof(board.description) + 1] = {};
    // The longest case is 15 address characters, 2 for the separator and 32 of description: 49 of
    // the 51 bytes. The rest stay zero and end the text, even when the received description fills
    // its field without a NUL.
    const int prefix = std::snprintf(joined, sizeof(joined), "%s: ", address);
    std::memcpy(joined + prefix, board.description,
                strnlen(board.description, sizeof(board.description)));
    strncpyasutf8(board.description, joined, sizeof(board.description));
  }
}

// Ports are left out, so replies from two ports of one host count as one nub.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

bool QMX2TakeDiscoveryReply(const uint8_t* datagram, size_t received, const sockaddr_in& from,
                            QMX2DiscoverRespPayload* out) {
  if (!datagram || !out || received < kQMX2NubHeaderBytes || received > kQMX2NubMaxPacket) {
    return false;
  }
  auto packet = std::make_unique<QMX2NubPkt>();
  std::memcpy(packet.get(), datagram, received);
  deNBOifyQMX2NubPkt(packet.get(), unsigned(received));
  // The discovery reply has the same text in every version, so version 2 serves for all: 9
  // characters and a NUL put the payload at byte 10, and the data must hold at least 10 + 708 =
  // 718 bytes.
  const size_t payloadAt = std::strlen(nubQueryRespStr(2, QMX2NubDiscoverResp)) + 1;
  // The announced length is held against what came before anything relies on it. The subtraction
  // cannot wrap, because shorter datagrams were refused above.
  if (packet->dataLength > received - kQMX2NubHeaderBytes ||
      !isQMX2NubPacketType(packet.get(), QMX2NubDiscoverResp) ||
      packet->dataLength < payloadAt + sizeof(QMX2DiscoverRespPayload)) {
    return false;
  }
  TakePayload(packet->data + payloadAt, from, out);
  return true;
}

int qmx2DiscoverNubs(char* broadcastHost, unsigned short query, int maxNubs, sockaddr_in* nubs,
                     QMX2DiscoverRespPayload* payloads, int& nubCount, int timeoutSeconds,
                     int sendCount) {
  // Set before any return, so a failed search also leaves a valid count.
  nubCount = 0;
  // No room for any answer: the asked number has answered already.
  if (maxNubs <= 0) return -2;
  if (!nubs || !payloads) return -1;
  in_addr destination{};
  if (!Resolve(broadcastHost, &destination)) return -3;

  Socket udp(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (udp.fd() < 0) {
    perror("socket");
    return -1;
  }
  const int on = 1;
  if (setsockopt(udp.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
    perror("setsockopt (SO_BROADCAST)");
    return -1;
  }

  nubs[0] = sockaddr_in{};
  nubs[0].sin_family = AF_INET;
  nubs[0].sin_port = htons(kQMX2NubDiscoveryPort);
  nubs[0].sin_addr = destination;

  char* payload = nullptr;
  std::unique_ptr<QMX2NubPkt> packet(BuildNubBasePacket(2, QMX2NubDiscoverQuery, 4, &payload));
  if (!packet) return -1;
  const uint32_t word = htonl(query);
  std::memcpy(payload, &word, 4);
  // Taken while dataLength is still in host order; the next call swaps it.
  const size_t length = kQMX2NubHeaderBytes + packet->dataLength;
  NBOifyQMX2NubPkt(packet.get());
  const sockaddr_in target = nubs[0];
  // A failed send is only printed, and the wait for replies goes ahead regardless. With several
  // sends a nub may answer more than once, hence the repeat check below.
  for (int i = 0; i < sendCount; ++i) {
    if (sendto(udp.fd(), packet.get(), length, 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof(target)) < 0) {
      perror("sendto");
    }
  }
  packet.reset();

  auto buffer = std::make_unique<QMX2NubPkt>();
  auto* bytes = reinterpret_cast<char*>(buffer.get());
  QMX2DiscoverRespPayload scratch{};  // where a repeated reply is checked
  // Stands until a reply is accepted, so a time-out with no nub found returns -3.
  int result = -3;
  // Each reply is waited for with what is left of the time-out, so that a
  // stream of stray packets cannot keep the search going.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(timeoutSeconds < 0 ? 0 : timeoutSeconds);
  for (;;) {
    // Clears the previous datagram, so that a shorter one is not followed by its leftovers when
    // printed as text.
    std::memset(bytes, 0, kQMX2NubMaxPacket);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    sockaddr_in from{};
    unsigned fromLength = sizeof(from);
    // Asking for one byte less than the buffer keeps a zero at its end for the %s below.
    const int n = QMX2ReceiveFromWithin(udp.fd(), bytes, int(kQMX2NubMaxPacket) - 1, long(left),
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n == -2) break;
    if (n < 0) {
      perror("recvfrom");
      // Replaces an earlier 0 too, but the nubs already found stay in the arrays and in the count.
      result = -1;
      break;
    }
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof(address));
    if (n < int(kQMX2NubHeaderBytes)) {
      std::printf("got packet from %s\n", address);
      std::printf("packet is %d bytes long\n", n);
      std::printf("Received: %s", bytes);
      continue;
    }
    bool repeat = false;
    for (int i = 0; i < nubCount; ++i) repeat |= SameAddress(nubs[i], from);
    // A repeat is checked in scratch, so the first reply's boards stay as they were. Otherwise the
    // entry is in range, as the loop ends once the count reaches maxNubs.
    QMX2DiscoverRespPayload* slot = repeat ? &scratch : &payloads[nubCount];
    if (!QMX2TakeDiscoveryReply(reinterpret_cast<const uint8_t*>(bytes), size_t(n), from, slot)) {
      continue;  // not for us
    }
    if (!repeat) {
      nubs[nubCount] = from;
      ++nubCount;
    }
    if (nubCount == maxNubs) {
      result = -2;
      break;
    }
    result = 0;
  }
  return result;
}

// The count is printed as stored, but the listing stops at 16 entries, so an unchecked payload
// cannot run past the array.
void dumpBoardInventory(QMX2DiscoverRespPayload* payload) {
  if (!payload) return;
  const uint32_t boards =
      payload->numBoards > uint32_t(kQMX2NubMaxBoards) ? kQMX2NubMaxBoards : payload->numBoards;
  std::printf("numBoards: %d\n", payload->numBoards);
  for (uint32_t i = 0; i < boards; ++i) {
    const QMX2DiscoverBoard& b = payload->boards[i];
    std::printf("Board[%d]: boardNumber = %d, boardType = %d, boardID = 0x%08X", i, b.boardNumber,
                b.boardType, b.boardID);
    std::printf("\tDesc: [%.*s]\n", int(sizeof(b.description)), b.description);
  }
}

void dumpDiscoveryPacket(QMX2NubPkt* packet, QMX2DiscoverRespPayload* payload) {
  if (!packet) return;
  std::printf("Discovery Packet Dump\n");
  std::printf("Protocol Version = %d\n", packet->protocolVersion);
  std::printf("pktType = %d\n", packet->pktType);
  std::printf("dataLength = %d\n", packet->dataLength);
  // Limits the scan for a NUL to the data array, whatever length the header claims.
  const size_t data =
      packet->dataLength > kQMX2NubMaxData ? kQMX2NubMaxData : size_t(packet->dataLength);
  std::printf("Payload:");
  std::printf("[%s]\n", std::string(reinterpret_cast<const char*>(packet->data),
                                    strnlen(reinterpret_cast<const char*>(packet->data), data))
                            .c_str());
  if (packet->pktType == QMX2NubDiscoverResp) dumpBoardInventory(payload);
}
