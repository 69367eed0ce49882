// Test helpers for the nub protocol: packets written by hand from the wire
// format, and a scripted peer that answers a client's requests over a
// socket pair with whatever bytes a test wants (no network needed).
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nubtest {

using Bytes = std::vector<uint8_t>;

inline void PutBE(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

inline uint32_t GetBE(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A packet: version, type and data length big-endian, 52 zero bytes, the
// text and its NUL, then `payloadSize` bytes holding `words` (big-endian,
// by payload offset) and zeros elsewhere.
inline Bytes Packet(uint32_t version, uint32_t type, const std::string& text, size_t payloadSize,
                    const std::map<size_t, uint32_t>& words = {}) {
  const size_t payloadAt = 64 + text.size() + 1;
  Bytes p(payloadAt + payloadSize, 0);
  PutBE(p, 0, version);
  PutBE(p, 4, type);
  PutBE(p, 8, uint32_t(text.size() + 1 + payloadSize));
  for (size_t i = 0; i < text.size(); ++i) p[64 + i] = uint8_t(text[i]);
  for (const auto& [at, w] : words) {
    Bytes word;
    PutBE(word, 0, w);
    for (size_t i = 0; i < 4 && payloadAt + at + i < p.size(); ++i) p[payloadAt + at + i] = word[i];
  }
  return p;
}

// What the peer does after reading one request.
struct Step {
  Bytes reply;              // sent in one piece unless split
  size_t splitAt = 0;       // > 0: the reply goes in two sends, this many bytes first
  bool closeAfter = false;  // closes the connection once the reply (if any) is out
  bool waitForGo = false;   // holds the reply until Go() is called
};

// Reads each request whole (header, then its data length) and plays the
// steps in order. Every wait is bounded: the peer gives up when the client
// closes its end, half a minute after the client last said anything, or when
// it has played every step. Those times only bound a failure: no reply is
// ever held back by them.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<Step> steps) : steps_(std::move(steps)) {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedPeer() {
    Go();
    // The client's end closing ends the peer's wait for a next request.
    if (fds_[0] >= 0) shutdown(fds_[0], SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  int ClientSocket() const { return fds_[0]; }

  // Releases a reply held by waitForGo, and waits until it has been sent.
  void Go() {
    std::unique_lock<std::mutex> lock(mutex_);
    go_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, kBound, [this] { return !holding_; });
  }

  // The requests read so far.
  std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  static constexpr std::chrono::seconds kBound{30};

  bool ReadExactly(uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
      pollfd p{fds_[1], POLLIN, 0};
      if (poll(&p, 1, int(std::chrono::milliseconds(kBound).count())) != 1) return false;
      const ssize_t r = recv(fds_[1], out + got, n - got, 0);
      if (r <= 0) return false;
      got += size_t(r);
    }
    return true;
  }

  void Send(const uint8_t* b, size_t n) {
    if (n) send(fds_[1], b, n, MSG_NOSIGNAL);
  }

  void Run() {
    for (const Step& step : steps_) {
      Bytes request(64);
      if (!ReadExactly(request.data(), 64)) return;
      const uint32_t data = GetBE(request, 8);
      if (data > 8192) return;
      request.resize(64 + data);
      if (!ReadExactly(request.data() + 64, data)) return;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        requests_.push_back(request);
        if (step.waitForGo) {
          holding_ = true;
          changed_.wait_for(lock, kBound, [this] { return go_; });
          go_ = false;
        }
      }
      const size_t first =
          step.splitAt && step.splitAt < step.reply.size() ? step.splitAt : step.reply.size();
      Send(step.reply.data(), first);
      Send(step.reply.data() + first, step.reply.size() - first);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        changed_.notify_all();
      }
      if (step.closeAfter) {
        shutdown(fds_[1], SHUT_RDWR);
        return;
      }
    }
  }

  std::vector<Step> steps_;
  int fds_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool go_ = false;
  bool holding_ = false;
  std::vector<Bytes> requests_;
};

}  // namespace nubtest
