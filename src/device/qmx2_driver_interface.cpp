/*
 * Carries a card object's calls to a card on another host over a socket to that host's nub.
 * OpenRemote obtains the socket, a card handle and a protocol version; the remote calls pass all
 * three to the nub client functions and turn a result of zero into true. A handle of -1 means no
 * remote card, and calls that have only a remote form then return false without sending anything.
 * Operations with no remote form give a fixed answer.
 */
#include "device/qmx2_driver_interface.h"

#include <unistd.h>

#include "device/qmx2_nub_client.h"

bool CQMX2DriverInterface::SetShareMode(bool) { return false; }

bool CQMX2DriverInterface::WriteRegister(unsigned registerNumber, unsigned value, unsigned mask,
                                         unsigned shift) {
  if (!IsRemote()) return false;
  return QMX2WriteRegisterRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, registerNumber,
                                 value, mask, shift) == 0;
}

bool CQMX2DriverInterface::ReadRegister(unsigned registerNumber, unsigned* value, unsigned mask,
                                        unsigned shift) {
  if (!IsRemote()) return false;
  return QMX2ReadRegisterRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, registerNumber,
                                value, mask, shift) == 0;
}

// A remote read hands the whole list to the nub in one call. Otherwise entries are read one by one
// until the first failure, and a count of 0 succeeds even with null entries.
bool CQMX2DriverInterface::ReadRegisterMulti(unsigned count, unsigned* failingRegister,
                                             QMX2ReadWriteRegisterSingle* entries) {
  if (IsRemote()) {
    return QMX2ReadRegisterMultiRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, count,
                                       failingRegister, entries) == 0;
  }
  if (count && !entries) return false;
  for (unsigned i = 0; i < count; ++i) {
    QMX2ReadWriteRegisterSingle& e = entries[i];
    // The call is virtual, so a derived class's local read can serve each entry. If registers 5, 9
    // and 12 are asked for and 9 fails, failingRegister gets 9 and 12 is not tried.
    if (!ReadRegister(e.registerNumber, &e.registerValue, e.registerMask, e.registerShift)) {
      if (failingRegister) *failingRegister = e.registerNumber;
      return false;
    }
  }
  return true;
}

bool CQMX2DriverInterface::DmaUnlock() { return false; }
bool CQMX2DriverInterface::CompleteMemoryForDMA(unsigned*) { return false; }
bool CQMX2DriverInterface::PrepareMemoryForDMA(unsigned*, unsigned) { return false; }

// The driver delivers every interrupt to a waiting thread without being
// asked, so enabling and subscribing need do nothing.
bool CQMX2DriverInterface::ConfigureInterrupt(bool, _INTERRUPT_ENUMS_) { return true; }
bool CQMX2DriverInterface::ConfigureSubscription(bool, _INTERRUPT_ENUMS_, unsigned*&) {
  return true;
}

bool CQMX2DriverInterface::UnmapFrameBuffers() { return true; }
bool CQMX2DriverInterface::MapRegisters() { return false; }
bool CQMX2DriverInterface::UnmapRegisters() { return true; }
bool CQMX2DriverInterface::MapPyra2Flash() { return false; }
bool CQMX2DriverInterface::UnmapPyra2Flash() { return true; }

bool CQMX2DriverInterface::WaitForInterrupt(_INTERRUPT_ENUMS_ kind, unsigned timeoutMs) {
  if (!IsRemote()) return false;
  return QMX2WaitForInterruptRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, kind,
                                    timeoutMs) == 0;
}

bool CQMX2DriverInterface::Carousel(CAROUSEL_DATA& data) {
  if (!IsRemote()) return false;
  // The nub takes the control and status commands only.
  switch (data.command) {
    case QMX2_CAROUSEL_START:
    case QMX2_CAROUSEL_STOP:
    case QMX2_CAROUSEL_PAUSE:
    case QMX2_CAROUSEL_GET_STATUS:
    case QMX2_CAROUSEL_FLUSH:
    case QMX2_CAROUSEL_ABORT:
      return QMX2CarouselRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, data) == 0;
    // Refused before anything is sent, so data stays as the caller filled it.
    default: return false;
  }
}

bool CQMX2DriverInterface::ControlDriverDebugMessages(QMX2_DriverDebugMessageSet, bool) {
  return false;
}

bool CQMX2DriverInterface::GetDriverVersion(unsigned* version) {
  if (!IsRemote()) return false;
  return QMX2GetDriverVersionRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, version) == 0;
}

void CQMX2DriverInterface::SleepMs(int) {}

bool CQMX2DriverInterface::DriverGetBitFileInformation(BITFILE_INFO_STRUCT& info,
                                                       QMX2T2BitFileType type) {
  if (!IsRemote()) return false;
  return QMX2DriverGetBitFileInformationRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, info,
                                               type) == 0;
}

bool CQMX2DriverInterface::DriverGetBuildInformation(BUILD_INFO_STRUCT& info) {
  if (!IsRemote()) return false;
  return QMX2DriverGetBuildInformationRemote(nubSocket_, remoteHandle_, nubProtocolVersion_,
                                             info) == 0;
}

bool CQMX2DriverInterface::SwitchBitfile(QMX2BoardID, QMX2BitfileType) { return false; }

unsigned CQMX2DriverInterface::GetNubProtocolVersion() { return nubProtocolVersion_; }

bool CQMX2DriverInterface::DisplayQMX2Error(const char*) { return false; }

bool CQMX2DriverInterface::OpenRemote(unsigned short boardNumber, bool, unsigned short boardType,
                                      const char* hostName) {
  // The nub client is told before the close, while the number still names this connection;
  // afterwards the system may give the same number to another descriptor. With no socket this does
  // nothing.
  auto closeSocket = [this] {
    if (nubSocket_ != -1) {
      QMX2NubForgetConnection(nubSocket_);
      close(nubSocket_);
    }
    nubSocket_ = -1;
  };
  if (!hostName || !*hostName) {
    closeSocket();
    return false;
  }
  // One connection per object: a new open on the same host reuses it.
  if (nubSocket_ == -1 || hostName_ != hostName) {
    // Reached with no socket or with one to a different host, which must be closed before the
    // connect overwrites its number.
    closeSocket();
    if (QMX2ConnectToNub(hostName, &nubSocket_) != 0) {
      closeSocket();
      return false;
    }
    // Stored only once connected, so the comparison above is with the host the open socket belongs
    // to.
    hostName_ = hostName;
  }
  const int result =
      QMX2OpenRemoteCard(nubSocket_, boardNumber, boardType, &remoteHandle_, &nubProtocolVersion_);
  if (result == 0) return true;
  if (result == -4) closeSocket();  // the nub closed the connection
  // Makes IsRemote false again. After a result other than -4 the socket stays open, so another try
  // on the same host skips the connect.
  remoteHandle_ = -1;
  return false;
}

bool CQMX2DriverInterface::CloseRemote() {
  // With no connection to close the answer is false, so a second close in a row reports false.
  if (nubSocket_ == -1) {
    boardOpened_ = false;
    return false;
  }
  QMX2NubForgetConnection(nubSocket_);
  close(nubSocket_);
  nubSocket_ = -1;
  remoteHandle_ = -1;
  boardOpened_ = false;
  nubProtocolVersion_ = 0;
  return true;
}
