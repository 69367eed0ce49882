/*
 * Turns one fuzz input into one nub request and the bytes that answer it. The first three bytes
 * choose the request and how the reply is delivered; the rest feed an in-memory transport that the
 * qmx2nub calls read as if from a socket. Discovery skips the transport and parses the bytes
 * directly. Everything is built afresh on each call, so an input gives the same run every time.
 */
#include "nub_reply_fuzz.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "device/qmx2_nub_discovery.h"
#include "device/qmx2_nub_exchange.h"

namespace {

// Delivers the reply bytes in pieces of at most `piece` bytes; once they
// run out, every receive times out at once.
class MemoryTransport final : public QMX2NubTransport {
 public:
  // A piece of 0 becomes the whole size, since a zero-length piece would make Receive return 0
  // without ever advancing.
  MemoryTransport(const uint8_t* data, size_t size, size_t piece, QMX2NubEcho echo)
      : data_(data), size_(size), piece_(piece ? piece : size), echo_(echo) {}
  QMX2NubEcho Echo() const override { return echo_; }
  void SetEcho(QMX2NubEcho echo) override { echo_ = echo; }
  // Unread bytes stay, so a later exchange in the same run reads on from where the last one
  // stopped.
  void DropPending() override {}
  int Send(const uint8_t*, size_t) override { return 0; }
  int Receive(uint8_t* buffer, size_t capacity, long) override {
    if (at_ == size_) return -2;
    // With 10 bytes, pieces of 4 and a capacity of 8, the calls return 4, 4, 2 and then -2. at_
    // never passes size_, so the subtraction cannot wrap.
    const size_t n = std::min({capacity, piece_, size_ - at_});
    std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return static_cast<int>(n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t piece_;
  QMX2NubEcho echo_;
  size_t at_ = 0;
};

}  // namespace

int QMX2NubReplyFuzzOne(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  MemoryTransport t(data + 3, size - 3, data[1],
                    (data[2] & 4) ? QMX2NubEcho::kSilent : QMX2NubEcho::kUnknown);
  // A control byte of 6 gives version 2 with kSilent.
  const unsigned version = data[2] % 4;
  constexpr int kHandle = 1;
  switch (data[0] % 11) {
    case 0: {
      int handle = 0;
      unsigned v = 0;
      return qmx2nub::OpenRemoteCard(t, 0, 8, &handle, &v);
    }
    case 1: {
      unsigned value = 0;
      return qmx2nub::ReadRegister(t, kHandle, version, 50, &value, ~0u, 0);
    }
    case 2: return qmx2nub::WriteRegister(t, kHandle, version, 50, 1, ~0u, 0);
    case 3: {
      QMX2ReadWriteRegisterSingle entries[5] = {
          {50, 0, ~0u, 0}, {21, 0, ~0u, 0}, {22, 0, ~0u, 0}, {0, 0, ~0u, 0}, {1, 0, ~0u, 0}};
      unsigned failing = 0;
      return qmx2nub::ReadRegisterMulti(t, kHandle, version, 5, &failing, entries);
    }
    case 4:
      return qmx2nub::WaitForInterrupt(t, kHandle, version, QMX2_INTERRUPT_OUTPUT_VERTICAL, 0);
    case 5: {
      CAROUSEL_STATUS_STRUCT status{};
      CAROUSEL_DATA d{};
      d.command = QMX2_CAROUSEL_GET_STATUS;
      // The address travels as an integer, so status must outlive the call.
      d.address[0] = reinterpret_cast<uintptr_t>(&status);
      return qmx2nub::Carousel(t, kHandle, version, d);
    }
    case 6: {
      CAROUSEL_DATA d{};
      d.command = QMX2_CAROUSEL_PAUSE;
      d.flag[0] = 1;
      return qmx2nub::Carousel(t, kHandle, version, d);
    }
    case 7: {
      unsigned v = 0;
      return qmx2nub::GetDriverVersion(t, kHandle, version, &v);
    }
    case 8: {
      BITFILE_INFO_STRUCT info{};
      return qmx2nub::GetBitFileInformation(t, kHandle, version, info, QMX2_BITFILE_NONE);
    }
    case 10: {
      // A datagram answering a discovery, from a loopback address.
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      QMX2DiscoverRespPayload payload{};
      return QMX2TakeDiscoveryReply(data + 3, size - 3, from, &payload) ? 0 : -1;
    }
    // Only 9 lands here.
    default: {
      BUILD_INFO_STRUCT info{};
      const int r = qmx2nub::GetBuildInformation(t, kHandle, version, info);
      return r != kQMX2NubCannotBuild
                 ? r
                 : qmx2nub::DownloadTestPattern(t, kHandle, version, 1, 0, 7, true, 12);
    }
  }
}
