// The nub requests: what each query carries and what each reply gives back.
// Payload offsets are those of the wire format; every field is read only
// after the reply has been found long enough to hold it.
#include "device/qmx2_nub_client.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "device/qmx2_nub_exchange.h"

namespace {

// Result of the handle check: a reply carrying the invalid handle is still
// used, but the request then reports -7.
int HandleResult(const QMX2NubPayload& reply, const char* line) {
  if (reply.Word(0) != kQMX2NubInvalidHandle) return kQMX2NubSuccess;
  if (line) std::puts(line);
  return kQMX2NubGotInvalidHandle;
}

// The nub takes the control commands and the status command only.
bool CarouselControl(uint32_t command) {
  switch (command) {
    case QMX2_CAROUSEL_START:
    case QMX2_CAROUSEL_STOP:
    case QMX2_CAROUSEL_PAUSE:
    case QMX2_CAROUSEL_FLUSH:
    case QMX2_CAROUSEL_ABORT: return true;
    default: return false;
  }
}

// A reply from a nub that repeats the question says what it answers in the
// word where the query carried it: one that holds another value there
// answers an earlier query. A nub known not to repeat it leaves nothing to
// tell by, and its replies are taken as they come; one not yet known to
// (no open answered on this connection) is held to the question. A reply
// too short to hold the word is left to the length checks.
QMX2NubExchange::Answers Echoes(const QMX2NubTransport& t, size_t offset, uint32_t asked) {
  if (t.Echo() == QMX2NubEcho::kSilent) return nullptr;
  return [offset, asked](const QMX2NubPayload& reply) {
    return !reply.Has(offset + 4) || reply.Word(offset) == asked;
  };
}

// The entries, from the first, whose values a reply of several registers
// holds: all of them on success; on failure those the nub read before the
// failing one (none when it names a register that was not asked for).
unsigned EntriesRead(const QMX2NubPayload& reply, unsigned count,
                     const QMX2ReadWriteRegisterSingle* entries) {
  if (reply.Word(8) != 0) return count;
  const uint32_t failing = reply.Word(12);
  unsigned read = 0;
  while (read < count && entries[read].registerNumber != failing) ++read;
  return read == count ? 0 : read;
}

constexpr uint32_t Flag(uint32_t word) { return word != 0 ? 1 : 0; }

// A wait may take its own time-out on the nub before the reply leaves; the
// reply is given that long on top of the usual time.
long WaitReplyTimeout(unsigned waitMs) {
  constexpr long kLongestWaitMs = 60000;
  return QMX2NubReplyTimeout() + (waitMs > kLongestWaitMs ? kLongestWaitMs : long(waitMs));
}

}  // namespace

namespace qmx2nub {

int OpenRemoteCard(QMX2NubTransport& t, unsigned short boardNumber, unsigned short boardType,
                   int* remoteHandle, unsigned* protocolVersion) {
  QMX2NubExchange x(kQMX2NubNewestVersion, QMX2NubOpenQuery, 12);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, boardNumber);
  x.Put(4, boardType);
  int r = x.Run(t, QMX2NubOpenResp, kQMX2NubOpenWrongType, QMX2NubReplyTimeout());
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(12)) return kQMX2NubShortReply;
  // Only a reply to an open can come back to an open, so what it holds
  // where the question went tells whether this nub repeats questions. No
  // board type is 0, so a zero there never passes for a repeat.
  const bool repeats = boardType != 0 && reply.Word(0) == boardNumber && reply.Word(4) == boardType;
  t.SetEcho(repeats ? QMX2NubEcho::kRepeats : QMX2NubEcho::kSilent);
  const uint32_t handle = reply.Word(8);
  r = kQMX2NubSuccess;
  if (handle == kQMX2NubInvalidHandle) {
    std::puts("Got invalid handle on open response.");
    r = kQMX2NubGotInvalidHandle;
  }
  if (remoteHandle) *remoteHandle = static_cast<int>(handle);
  if (protocolVersion) *protocolVersion = x.ReplyVersion();
  return r;
}

int ReadRegister(QMX2NubTransport& t, int handle, unsigned version, unsigned registerNumber,
                 unsigned* value, unsigned mask, unsigned shift) {
  QMX2NubExchange x(version, QMX2NubReadRegisterQuery, 24);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  x.Put(4, registerNumber);
  x.Put(12, mask);
  x.Put(16, shift);
  int r = x.Run(t, QMX2NubReadRegisterResp, kQMX2NubReadWrongType, QMX2NubReplyTimeout(),
                Echoes(t, 4, registerNumber));
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(24)) return kQMX2NubShortReply;
  r = HandleResult(reply, "Got invalid nub handle back from register read.");
  if (reply.Word(20) == 0) return kQMX2NubReadFailed;
  if (value) *value = reply.Word(8);
  return r;
}

int WriteRegister(QMX2NubTransport& t, int handle, unsigned version, unsigned registerNumber,
                  unsigned value, unsigned mask, unsigned shift) {
  QMX2NubExchange x(version, QMX2NubWriteRegisterQuery, 24);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  x.Put(4, registerNumber);
  x.Put(8, value);
  x.Put(12, mask);
  x.Put(16, shift);
  int r = x.Run(t, QMX2NubWriteRegisterResp, kQMX2NubWriteWrongType, QMX2NubReplyTimeout(),
                Echoes(t, 4, registerNumber));
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(24)) return kQMX2NubShortReply;
  r = HandleResult(reply, "Got invalid nub handle back from register write.");
  if (reply.Word(20) == 0) {
    std::printf("Write Register %d failed on remote side.\n", registerNumber);
    return kQMX2NubWriteFailed;
  }
  return r;
}

int ReadRegisterMulti(QMX2NubTransport& t, int handle, unsigned version, unsigned count,
                      unsigned* failingRegister, QMX2ReadWriteRegisterSingle* entries) {
  if (count > 0 && !entries) return kQMX2NubCannotBuild;
  // The count is checked before it sizes anything: a packet holds at most
  // 510 entries.
  if (count >= kQMX2NubMaxData / 16) return kQMX2NubCannotBuild;
  QMX2NubExchange x(version, QMX2NubReadRegisterMultiQuery, 16 * (size_t(count) + 1));
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  x.Put(4, count);
  for (unsigned i = 0; i < count; ++i) {
    const size_t at = 16 + 16 * size_t(i);
    x.Put(at, entries[i].registerNumber);
    x.Put(at + 8, entries[i].registerMask);
    x.Put(at + 12, entries[i].registerShift);
  }
  // Each entry names its register: those the nub read must be the ones
  // asked for.
  auto answers = [count, entries](const QMX2NubPayload& reply) {
    if (!reply.Has(16)) return true;
    const unsigned read = EntriesRead(reply, count, entries);
    for (unsigned i = 0; i < read && reply.Has(16 + 16 * (size_t(i) + 1)); ++i) {
      if (reply.Word(16 + 16 * size_t(i)) != entries[i].registerNumber) return false;
    }
    return true;
  };
  int r = x.Run(t, QMX2NubReadRegisterMultiResp, kQMX2NubReadMultiWrongType,
                QMX2NubReadMultiTimeout(), answers);
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(16)) return kQMX2NubShortReply;
  r = HandleResult(reply, "Got invalid nub handle back from read reg multi.");
  const uint32_t number = reply.Word(12);
  if (reply.Word(8) == 0) {
    std::printf("Read register multi failed on remote side on register number %d.\n", number);
    const unsigned read = EntriesRead(reply, count, entries);
    for (unsigned i = 0; i < read && reply.Has(16 + 16 * (size_t(i) + 1)); ++i) {
      entries[i].registerValue = reply.Word(16 + 16 * size_t(i) + 4);
    }
    if (failingRegister) *failingRegister = number;
    return kQMX2NubReadMultiFailed;
  }
  if (!reply.Has(16 + 16 * size_t(count))) return kQMX2NubShortReply;
  for (unsigned i = 0; i < count; ++i) {
    const size_t at = 16 + 16 * size_t(i);
    entries[i].registerNumber = reply.Word(at);
    entries[i].registerValue = reply.Word(at + 4);
  }
  if (failingRegister) *failingRegister = number;
  return r;
}

int WaitForInterrupt(QMX2NubTransport& t, int handle, unsigned version, _INTERRUPT_ENUMS_ kind,
                     unsigned timeoutMs) {
  QMX2NubExchange x(version, QMX2NubWaitForInterruptQuery, 16);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  x.Put(8, kind);
  x.Put(12, timeoutMs);
  int r = x.Run(t, QMX2NubWaitForInterruptResp, kQMX2NubWaitWrongType, WaitReplyTimeout(timeoutMs),
                Echoes(t, 8, kind));
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(8)) return kQMX2NubShortReply;
  r = HandleResult(reply, nullptr);
  if (reply.Word(4) == 0) return kQMX2NubWaitFailed;
  return r;
}

int Carousel(QMX2NubTransport& t, int handle, unsigned version, CAROUSEL_DATA& data) {
  const bool status = data.command == QMX2_CAROUSEL_GET_STATUS;
  if (!status && !CarouselControl(data.command)) return kQMX2NubCannotBuild;
  auto* record = reinterpret_cast<CAROUSEL_STATUS_STRUCT*>(static_cast<uintptr_t>(data.address[0]));
  if (status && !record) return kQMX2NubCannotBuild;

  QMX2NubExchange x(version, status ? QMX2NubCarouselStatusQuery : QMX2NubCarouselControlQuery,
                    status ? 104 : 72);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  x.Put(8, data.command);
  x.Put(12, data.channel);
  if (data.command == QMX2_CAROUSEL_PAUSE) x.Put(40, data.flag[0]);
  int r = x.Run(t, status ? QMX2NubCarouselStatusResp : QMX2NubCarouselControlResp,
                kQMX2NubCarouselWrongType, QMX2NubReplyTimeout());
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(status ? 104 : 8)) return kQMX2NubShortReply;
  r = HandleResult(reply, nullptr);
  if (!status) return reply.Word(4) == 0 ? kQMX2NubCarouselControlFailed : r;

  if (reply.Word(4) == 0) {
    std::puts("Carousel GET failed on remote side.");
    return kQMX2NubCarouselStatusFailed;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(record);
  for (size_t i = 0; i < 5; ++i) {
    const uint32_t word = reply.Word(12 + 4 * i);
    std::memcpy(bytes + 4 * i, &word, 4);
  }
  std::memcpy(bytes + 20, reply.At(32), 32);  // four 64-bit words, as sent
  record->framesProcessed = reply.Word(64);
  record->framesDropped = reply.Word(68);
  record->bufferLevel = reply.Word(72);
  // The wire carries six of the seven flags; the fourth stays as it was.
  record->flags[0] = Flag(reply.Word(76));
  record->flags[1] = Flag(reply.Word(80));
  record->flags[2] = Flag(reply.Word(88));
  record->flags[4] = Flag(reply.Word(92));
  record->flags[5] = Flag(reply.Word(96));
  record->flags[6] = Flag(reply.Word(100));
  return r;
}

int GetDriverVersion(QMX2NubTransport& t, int handle, unsigned version, unsigned* driverVersion) {
  QMX2NubExchange x(version, QMX2NubDriverVersionQuery, 12);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  int r = x.Run(t, QMX2NubDriverVersionResp, kQMX2NubDriverVersionWrongType, QMX2NubReplyTimeout());
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(12)) return kQMX2NubShortReply;
  r = HandleResult(reply, "Got invalid nub handle back from get driver version.");
  if (reply.Word(4) == 0) {
    std::puts("Get driver version failed on remote side.");
    return kQMX2NubDriverVersionFailed;
  }
  if (driverVersion) *driverVersion = reply.Word(8);
  return r;
}

int GetBitFileInformation(QMX2NubTransport& t, int handle, unsigned version,
                          BITFILE_INFO_STRUCT& info, QMX2T2BitFileType type) {
  QMX2NubExchange x(version, QMX2NubBitFileInfoQuery, 12 + sizeof(BITFILE_INFO_STRUCT));
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  x.Put(8, type);
  x.Put(96, info.fpga);
  int r = x.Run(t, QMX2NubBitFileInfoResp, kQMX2NubBitFileWrongType, QMX2NubReplyTimeout(),
                Echoes(t, 8, type));
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(100)) return kQMX2NubShortReply;
  r = HandleResult(reply, "Got invalid nub handle back from get bitfile info.");
  if (reply.Word(4) == 0) return kQMX2NubBitFileFailed;
  info.word0 = reply.Word(12);
  info.recordVersion = reply.Word(16);
  info.recordSize = reply.Word(20);
  info.byteCount = reply.Word(24);
  auto* bytes = reinterpret_cast<uint8_t*>(&info);
  std::memcpy(bytes + 16, reply.At(28), 48);  // date, time and design texts
  info.bitfileType = reply.Word(76);
  info.fpga = reply.Word(96);
  return r;
}

int GetBuildInformation(QMX2NubTransport& t, int handle, unsigned version,
                        BUILD_INFO_STRUCT& info) {
  QMX2NubExchange x(version, QMX2NubBuildInfoQuery, 2056);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  int r = x.Run(t, QMX2NubBuildInfoResp, kQMX2NubBuildInfoWrongType, QMX2NubReplyTimeout());
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(16 + sizeof(info.buildText))) return kQMX2NubShortReply;
  r = HandleResult(reply, "Got invalid nub handle back from get build info.");
  if (reply.Word(4) == 0) return kQMX2NubBuildInfoFailed;
  info.recordVersion = reply.Word(8);
  info.recordSize = reply.Word(12);
  std::memcpy(info.buildText, reply.At(16), sizeof(info.buildText));
  return r;
}

int DownloadTestPattern(QMX2NubTransport& t, int handle, unsigned version, uint32_t channel,
                        uint32_t format, uint16_t signalMask, bool dma, uint32_t pattern) {
  QMX2NubExchange x(version, QMX2NubTestPatternQuery, 28);
  if (!x.Built()) return kQMX2NubCannotBuild;
  x.Put(0, uint32_t(handle));
  x.Put(8, channel);
  x.Put(12, format);
  x.Put(16, signalMask);
  x.Put(20, dma ? 1 : 0);
  x.Put(24, pattern);
  int r = x.Run(t, QMX2NubTestPatternResp, kQMX2NubTestPatternWrongType, QMX2NubReplyTimeout());
  if (r != 0) return r;
  const QMX2NubPayload& reply = x.Reply();
  if (!reply.Has(8)) return kQMX2NubShortReply;
  r = HandleResult(reply, "Got invalid nub handle back from download test pattern.");
  if (reply.Word(4) == 0) {
    std::puts("Download test pattern failed on remote side.");
    return kQMX2NubTestPatternFailed;
  }
  return r;
}

}  // namespace qmx2nub

// ---- Over the card object's socket -----------------------------------------

namespace {

template <typename Request, typename... Args>
int OverSocket(int socket, Request request, Args&&... args) {
  if (socket < 0) return kQMX2NubNoConnection;
  QMX2NubSocketTransport t(socket);
  return request(t, std::forward<Args>(args)...);
}

}  // namespace

int QMX2OpenRemoteCard(int socket, unsigned short boardNumber, unsigned short boardType,
                       int* remoteHandle, unsigned* protocolVersion) {
  return OverSocket(socket, qmx2nub::OpenRemoteCard, boardNumber, boardType, remoteHandle,
                    protocolVersion);
}

int QMX2ReadRegisterRemote(int socket, int remoteHandle, unsigned protocolVersion,
                           unsigned registerNumber, unsigned* value, unsigned mask,
                           unsigned shift) {
  return OverSocket(socket, qmx2nub::ReadRegister, remoteHandle, protocolVersion, registerNumber,
                    value, mask, shift);
}

int QMX2WriteRegisterRemote(int socket, int remoteHandle, unsigned protocolVersion,
                            unsigned registerNumber, unsigned value, unsigned mask,
                            unsigned shift) {
  return OverSocket(socket, qmx2nub::WriteRegister, remoteHandle, protocolVersion, registerNumber,
                    value, mask, shift);
}

int QMX2ReadRegisterMultiRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                unsigned count, unsigned* failingRegister,
                                QMX2ReadWriteRegisterSingle* entries) {
  return OverSocket(socket, qmx2nub::ReadRegisterMulti, remoteHandle, protocolVersion, count,
                    failingRegister, entries);
}

int QMX2WaitForInterruptRemote(int socket, int remoteHandle, unsigned protocolVersion,
                               _INTERRUPT_ENUMS_ kind, unsigned timeoutMs) {
  return OverSocket(socket, qmx2nub::WaitForInterrupt, remoteHandle, protocolVersion, kind,
                    timeoutMs);
}

int QMX2CarouselRemote(int socket, int remoteHandle, unsigned protocolVersion,
                       CAROUSEL_DATA& data) {
  return OverSocket(socket, qmx2nub::Carousel, remoteHandle, protocolVersion, data);
}

int QMX2GetDriverVersionRemote(int socket, int remoteHandle, unsigned protocolVersion,
                               unsigned* driverVersion) {
  return OverSocket(socket, qmx2nub::GetDriverVersion, remoteHandle, protocolVersion,
                    driverVersion);
}

int QMX2DriverGetBitFileInformationRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                          BITFILE_INFO_STRUCT& info, QMX2T2BitFileType type) {
  return OverSocket(socket, qmx2nub::GetBitFileInformation, remoteHandle, protocolVersion, info,
                    type);
}

int QMX2DriverGetBuildInformationRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                        BUILD_INFO_STRUCT& info) {
  return OverSocket(socket, qmx2nub::GetBuildInformation, remoteHandle, protocolVersion, info);
}

int QMX2DownloadTestPatternRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                  uint32_t channel, uint32_t frameBufferFormat, uint16_t signalMask,
                                  bool dma, uint32_t pattern) {
  return OverSocket(socket, qmx2nub::DownloadTestPattern, remoteHandle, protocolVersion, channel,
                    frameBufferFormat, signalMask, dma, pattern);
}
