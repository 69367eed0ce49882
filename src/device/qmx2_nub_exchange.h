// One request to a nub and its reply, over any byte stream: the request
// functions of qmx2_nub_client.h run over a TCP socket, the reply fuzzer
// over bytes in memory.
//
// A reply is read until the whole packet its header announces has come or
// the time-out has passed, and is checked before anything in it is used:
// its data length against what came and against the largest packet, its
// version and type before any text is looked up, and its text. Bytes left
// over from an earlier request that gave up (a late or overlong reply) are
// dropped before the next request goes out, so that they are never taken
// for its answer. A late reply can still come after that, so it is passed
// over: a reply of another request's type, and, from a nub that repeats
// each question in its reply (a register number, an interrupt kind, a
// bit-file type), one that answers another question. Whether a nub repeats
// the question is learnt from its answer to the open, the one reply that
// can answer nothing else, never from a zero in a reply: register 0 and the
// output vertical are the commonest questions there are.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "device/qmx2_carousel_records.h"
#include "device/qmx2_driver_types.h"
#include "device/qmx2_nub_packet.h"

// What a nub repeats of each question in its replies: unknown until the
// connection's open has been answered.
enum class QMX2NubEcho { kUnknown, kRepeats, kSilent };

class QMX2NubTransport {
 public:
  virtual ~QMX2NubTransport() = default;
  // What the nub at the other end repeats; an open sets it.
  virtual QMX2NubEcho Echo() const = 0;
  virtual void SetEcho(QMX2NubEcho echo) = 0;
  // Drops whatever is waiting to be received.
  virtual void DropPending() = 0;
  // 0 when every byte went, -1 otherwise.
  virtual int Send(const uint8_t* bytes, size_t length) = 0;
  // Up to `capacity` bytes within `timeoutMs`: the count, 0 when the peer
  // closed, -1 on an error, -2 on a time-out.
  virtual int Receive(uint8_t* buffer, size_t capacity, long timeoutMs) = 0;
};

class QMX2NubSocketTransport final : public QMX2NubTransport {
 public:
  explicit QMX2NubSocketTransport(int socket) : socket_(socket) {}
  // Kept per socket for as long as the connection lasts.
  QMX2NubEcho Echo() const override;
  void SetEcho(QMX2NubEcho echo) override;
  void DropPending() override;
  int Send(const uint8_t* bytes, size_t length) override;
  int Receive(uint8_t* buffer, size_t capacity, long timeoutMs) override;

 private:
  int socket_;
};

// The payload of a checked reply. Words are read in network order; a read
// outside the payload is refused by Has() first.
class QMX2NubPayload {
 public:
  QMX2NubPayload() = default;
  QMX2NubPayload(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  bool Has(size_t bytes) const { return bytes <= size_; }
  size_t Size() const { return size_; }
  uint32_t Word(size_t offset) const;
  const uint8_t* At(size_t offset) const { return bytes_ + offset; }

 private:
  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// Time allowed for a reply: two seconds, one for several registers.
constexpr long kQMX2NubReplyTimeoutMs = 2000;
constexpr long kQMX2NubReadMultiTimeoutMs = 1000;

// The times in force. A test whose nub does slow work (drawing a pattern in
// a sanitizer build, say) allows every reply `ms` instead, so that the time
// only ever bounds a failure; 0 brings back the usual times.
void QMX2NubSetReplyTimeoutForTests(long ms);
long QMX2NubReplyTimeout();
long QMX2NubReadMultiTimeout();

class QMX2NubExchange {
 public:
  // Builds the query; Built() is false when it cannot be (see
  // BuildNubBasePacket).
  QMX2NubExchange(unsigned version, QMX2NubPktType query, size_t payloadSize);
  QMX2NubExchange(const QMX2NubExchange&) = delete;
  QMX2NubExchange& operator=(const QMX2NubExchange&) = delete;

  bool Built() const { return query_ != nullptr; }
  // A 32-bit word of the query payload, in network order.
  void Put(size_t offset, uint32_t word);

  // Whether a reply of the expected type answers this query rather than an
  // earlier one; a reply too short to tell is taken as this query's.
  using Answers = std::function<bool(const QMX2NubPayload&)>;

  // Sends the query and receives and checks the reply: 0, or -3, -4, -5,
  // -6, -9, -27, or `wrongType` for a packet that is no reply the nub
  // sends (counted). A whole reply of another request's type, and one that
  // `answers` refuses, are counted too and passed over; the next one is
  // read within the same time. When only replies of other types came
  // before the time ran out or the nub closed, the result is `wrongType`.
  int Run(QMX2NubTransport& transport, QMX2NubPktType reply, int wrongType, long timeoutMs,
          const Answers& answers = nullptr);

  // After a successful Run.
  unsigned ReplyVersion() const { return replyVersion_; }
  const QMX2NubPayload& Reply() const { return payload_; }

 private:
  // One reply packet, whole, into reply_: 0 or a failure code.
  int ReceiveOne(QMX2NubTransport& transport,
                 std::chrono::steady_clock::time_point deadline);

  std::unique_ptr<QMX2NubPkt> query_;
  uint8_t* queryPayload_ = nullptr;
  size_t queryPayloadSize_ = 0;
  std::unique_ptr<QMX2NubPkt> reply_;
  unsigned replyVersion_ = 0;
  QMX2NubPayload payload_;
};

// Replies of a wrong type each request kind has met, by the reply type it
// expected.
unsigned QMX2NubIgnoredReplies(QMX2NubPktType expectedReply);

// The requests of qmx2_nub_client.h over a transport. The socket forms
// there check the socket and call these.
namespace qmx2nub {
int OpenRemoteCard(QMX2NubTransport& t, unsigned short boardNumber, unsigned short boardType,
                   int* remoteHandle, unsigned* protocolVersion);
int ReadRegister(QMX2NubTransport& t, int handle, unsigned version, unsigned registerNumber,
                 unsigned* value, unsigned mask, unsigned shift);
int WriteRegister(QMX2NubTransport& t, int handle, unsigned version, unsigned registerNumber,
                  unsigned value, unsigned mask, unsigned shift);
int ReadRegisterMulti(QMX2NubTransport& t, int handle, unsigned version, unsigned count,
                      unsigned* failingRegister, QMX2ReadWriteRegisterSingle* entries);
int WaitForInterrupt(QMX2NubTransport& t, int handle, unsigned version, _INTERRUPT_ENUMS_ kind,
                     unsigned timeoutMs);
int Carousel(QMX2NubTransport& t, int handle, unsigned version, CAROUSEL_DATA& data);
int GetDriverVersion(QMX2NubTransport& t, int handle, unsigned version, unsigned* driverVersion);
int GetBitFileInformation(QMX2NubTransport& t, int handle, unsigned version,
                          BITFILE_INFO_STRUCT& info, QMX2T2BitFileType type);
int GetBuildInformation(QMX2NubTransport& t, int handle, unsigned version, BUILD_INFO_STRUCT& info);
int DownloadTestPattern(QMX2NubTransport& t, int handle, unsigned version, uint32_t channel,
                        uint32_t format, uint16_t signalMask, bool dma, uint32_t pattern);
}  // namespace qmx2nub
