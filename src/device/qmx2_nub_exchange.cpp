#include "device/qmx2_nub_exchange.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "device/qmx2_nub_client.h"
#include "device/qmx2_nub_socket.h"

namespace {

std::atomic<unsigned> gIgnoredReplies[QMX2NubNumPktTypes];

// Bytes a stale reply may leave behind are at most a few packets; the drop
// stops after this many reads whatever the peer keeps sending.
constexpr int kDropReadLimit = 64;

std::atomic<long> gReplyTimeoutForTests{0};

// What each open connection's nub repeats, by socket. A card object's
// connection is one socket for its whole life; closing forgets it, so that
// a socket number used again starts unknown.
std::mutex gEchoMutex;
std::map<int, QMX2NubEcho> gEchoBySocket;

// The reply types of the requests a card object sends: a whole packet of
// one of these answers some request, if not the one waited for.
bool IsReplyOfARequest(const QMX2NubPkt* packet) {
  for (uint32_t t = QMX2NubOpenResp; t < QMX2NubNumPktTypes; t += 2) {
    if (isQMX2NubPacketType(packet, QMX2NubPktType(t))) return true;
  }
  return false;
}

}  // namespace

void QMX2NubForgetConnection(int socket) {
  std::lock_guard<std::mutex> lock(gEchoMutex);
  gEchoBySocket.erase(socket);
}

// ---- Socket transport ------------------------------------------------------

QMX2NubEcho QMX2NubSocketTransport::Echo() const {
  std::lock_guard<std::mutex> lock(gEchoMutex);
  const auto it = gEchoBySocket.find(socket_);
  return it == gEchoBySocket.end() ? QMX2NubEcho::kUnknown : it->second;
}

void QMX2NubSocketTransport::SetEcho(QMX2NubEcho echo) {
  std::lock_guard<std::mutex> lock(gEchoMutex);
  gEchoBySocket[socket_] = echo;
}

void QMX2NubSocketTransport::DropPending() {
  uint8_t scratch[kQMX2NubMaxPacket];
  for (int i = 0; i < kDropReadLimit; ++i) {
    const ssize_t n = recv(socket_, scratch, sizeof(scratch), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
  }
}

int QMX2NubSocketTransport::Send(const uint8_t* bytes, size_t length) {
  int count = static_cast<int>(length);
  return sendall(socket_, reinterpret_cast<char*>(const_cast<uint8_t*>(bytes)), &count);
}

int QMX2NubSocketTransport::Receive(uint8_t* buffer, size_t capacity, long timeoutMs) {
  const long limitMs = INT_MAX / 1000;
  const long ms = timeoutMs < 0 ? 0 : (timeoutMs > limitMs ? limitMs : timeoutMs);
  return recvtimeout_usec(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(capacity),
                          static_cast<int>(ms * 1000));
}

// ---- Payload ---------------------------------------------------------------

uint32_t QMX2NubPayload::Word(size_t offset) const {
  uint32_t word;
  std::memcpy(&word, bytes_ + offset, 4);
  return ntohl(word);
}

// ---- Exchange --------------------------------------------------------------

QMX2NubExchange::QMX2NubExchange(unsigned version, QMX2NubPktType query, size_t payloadSize) {
  if (payloadSize > kQMX2NubMaxData) return;
  char* payload = nullptr;
  query_.reset(BuildNubBasePacket(version, query, static_cast<unsigned>(payloadSize), &payload));
  queryPayload_ = reinterpret_cast<uint8_t*>(payload);
  queryPayloadSize_ = payloadSize;
}

void QMX2NubExchange::Put(size_t offset, uint32_t word) {
  if (!query_ || offset + 4 > queryPayloadSize_) return;
  const uint32_t network = htonl(word);
  std::memcpy(queryPayload_ + offset, &network, 4);
}

int QMX2NubExchange::ReceiveOne(QMX2NubTransport& transport,
                                std::chrono::steady_clock::time_point deadline) {
  // The header first, then exactly the data it announces: whatever follows
  // is not this reply's.
  auto* bytes = reinterpret_cast<uint8_t*>(reply_.get());
  size_t received = 0, needed = kQMX2NubHeaderBytes;
  while (received < needed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    const int r = transport.Receive(bytes + received, needed - received, left > 0 ? left : 0);
    if (r == -1) {
      perror("recvtimeout_sec");
      return kQMX2NubReceiveError;
    }
    // Part of a reply and then nothing more is a short reply, whether the
    // nub closed or went quiet.
    if (r == 0) return received == 0 ? kQMX2NubClosed : kQMX2NubShortReply;
    if (r < 0) return received == 0 ? kQMX2NubTimedOut : kQMX2NubShortReply;
    received += static_cast<size_t>(r);
    if (received >= kQMX2NubHeaderBytes && needed == kQMX2NubHeaderBytes) {
      const uint32_t data = ntohl(reply_->dataLength);
      if (data > kQMX2NubMaxData) return kQMX2NubOversizedReply;
      needed += data;
    }
  }
  deNBOifyQMX2NubPkt(reply_.get(), static_cast<unsigned>(received));
  return kQMX2NubSuccess;
}

int QMX2NubExchange::Run(QMX2NubTransport& transport, QMX2NubPktType reply, int wrongType,
                         long timeoutMs, const Answers& answers) {
  if (!query_) return kQMX2NubCannotBuild;
  reply_.reset(new (std::nothrow) QMX2NubPkt());
  if (!reply_) return kQMX2NubCannotBuild;

  transport.DropPending();
  const size_t length = kQMX2NubHeaderBytes + query_->dataLength;
  NBOifyQMX2NubPkt(query_.get());
  const int sent = transport.Send(reinterpret_cast<const uint8_t*>(query_.get()), length);
  deNBOifyQMX2NubPkt(query_.get(), kQMX2NubHeaderBytes);
  if (sent != 0) return kQMX2NubSendFailed;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Only replies of other types so far: the nub answered, but not this.
  bool onlyOtherTypes = false;
  for (;;) {
    const int r = ReceiveOne(transport, deadline);
    if (r != kQMX2NubSuccess) {
      const bool ended = r == kQMX2NubTimedOut || r == kQMX2NubClosed;
      return ended && onlyOtherTypes ? wrongType : r;
    }
    if (!isQMX2NubPacketType(reply_.get(), reply)) {
      ++gIgnoredReplies[reply];
      if (!IsReplyOfARequest(reply_.get())) return wrongType;
      // The late reply of an earlier request of another kind.
      onlyOtherTypes = true;
    } else {
      onlyOtherTypes = false;
      const auto* payload = reinterpret_cast<const uint8_t*>(GetNubPktPayloadPtr(reply_.get()));
      const size_t offset = static_cast<size_t>(payload - reply_->data);
      payload_ = QMX2NubPayload(payload, reply_->dataLength - offset);
      replyVersion_ = reply_->protocolVersion;
      if (!answers || answers(payload_)) return kQMX2NubSuccess;
      // A stale reply of the same kind: its request gave up earlier.
      ++gIgnoredReplies[reply];
      payload_ = QMX2NubPayload();
    }
    // A nub that sends nothing else keeps this request no longer than its
    // time.
    if (std::chrono::steady_clock::now() >= deadline) {
      return onlyOtherTypes ? wrongType : kQMX2NubTimedOut;
    }
  }
}

void QMX2NubSetReplyTimeoutForTests(long ms) { gReplyTimeoutForTests = ms > 0 ? ms : 0; }

long QMX2NubReplyTimeout() {
  const long ms = gReplyTimeoutForTests.load();
  return ms > 0 ? ms : kQMX2NubReplyTimeoutMs;
}

long QMX2NubReadMultiTimeout() {
  const long ms = gReplyTimeoutForTests.load();
  return ms > 0 ? ms : kQMX2NubReadMultiTimeoutMs;
}

unsigned QMX2NubIgnoredReplies(QMX2NubPktType expectedReply) {
  return expectedReply < QMX2NubNumPktTypes ? gIgnoredReplies[expectedReply].load() : 0;
}
