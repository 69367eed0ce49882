// What the nub does with one packet: the wire format as the nub reads and
// writes it, the boards one connection has opened, and the answer to each
// query. No sockets here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "cardsim_nub/nub_server.h"

namespace cardsim::nub {

constexpr size_t kHeader = 64;
constexpr size_t kMaxData = 8192;

enum Type : uint32_t {
  kDiscoverQuery = 0,
  kDiscoverReply = 1,
  kOpenQuery = 2,
  kOpenReply = 3,
  kReadQuery = 4,
  kWriteQuery = 6,
  kCarouselStatusQuery = 8,
  kWaitQuery = 10,
  kBitFileQuery = 12,
  kTestPatternQuery = 14,
  kReadMultiQuery = 16,
  kDriverVersionQuery = 18,
  kCarouselControlQuery = 20,
  kBuildInfoQuery = 22,
  kTypes = 24,
};

// The text that names a packet of `type` in `version`; null when that
// version has none. Version 1 sends its Carousel control pair as 8 and 9,
// named by the texts of 20 and 21.
const char* TypeText(uint32_t version, uint32_t type);

// A received packet whose header and text have been checked.
struct Packet {
  uint32_t version = 0;
  uint32_t type = 0;  // as named by its text: version 1's 8 and 9 read as 20 and 21
  const uint8_t* payload = nullptr;
  size_t payloadSize = 0;
  uint32_t Word(size_t offset) const;  // 0 beyond the payload
};
// False for anything that is not a whole packet of a known version, type
// and text.
bool Parse(const uint8_t* bytes, size_t length, Packet* packet);

// A packet to send: header in network order, text, payload of `size` zero
// bytes that Put fills.
class Reply {
 public:
  Reply(uint32_t version, uint32_t type, size_t payloadSize);
  void Put(size_t offset, uint32_t word);
  void PutBytes(size_t offset, const void* bytes, size_t count);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t payloadAt_ = 0;
};

// The boards one connection has opened, by handle; released with it.
class Session {
 public:
  // `stopping` ends a wait early, and so does `clientGone` when it says the
  // client that asked has closed its connection; `waiting` counts the waits
  // in progress.
  Session(const NubOptions& options, const std::atomic<bool>& stopping,
          std::atomic<uint32_t>& waiting, std::function<bool()> clientGone = nullptr)
      : options_(options),
        stopping_(stopping),
        waiting_(waiting),
        clientGone_(std::move(clientGone)) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The reply to a query; empty when the query gets none.
  std::vector<uint8_t> Answer(const Packet& query);

 private:
  struct Board {
    uint32_t port = 0, service = 0, connection = 0;
    uint32_t number = 0, type = 0;
  };
  uint32_t Open(uint32_t number, uint32_t type);
  // Waits for an interrupt of `kind` (11: the change event) on the board's
  // connection, at most the shorter of `timeoutMs` and the longest wait,
  // and no longer once the nub stops or the client has gone; true when it
  // came.
  bool Wait(uint32_t connection, uint32_t kind, uint32_t timeoutMs);
  const Board* Find(uint32_t handle) const;

  const NubOptions& options_;
  const std::atomic<bool>& stopping_;
  std::atomic<uint32_t>& waiting_;
  const std::function<bool()> clientGone_;
  std::vector<Board> boards_;
};

// The discovery reply for this host's boards.
std::vector<uint8_t> DiscoveryReply(const NubOptions& options);

}  // namespace cardsim::nub
