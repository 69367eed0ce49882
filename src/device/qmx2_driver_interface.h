// CQMX2DriverInterface: what a card object asks of whatever carries its
// calls to a card. This class holds the identity of the open board and the
// connection to a card on another host (the nub); its own bodies of the
// register, wait, Carousel and information calls are that remote path. The
// local driver connection is CQMX2MacDriverInterface.
//
// Virtual operations are declared in their fixed slot order.
#pragma once

#include <cstdint>
#include <string>

#include "device/qmx2_carousel_records.h"
#include "device/qmx2_driver_types.h"
#include "device/qmx2_enums.h"

constexpr int kQMX2SubscribableInterrupts = 14;
constexpr int kQMX2EventCounters = 7;

class CQMX2DriverInterface {
 public:
  CQMX2DriverInterface() = default;
  virtual ~CQMX2DriverInterface() = default;
  CQMX2DriverInterface(const CQMX2DriverInterface&) = default;
  CQMX2DriverInterface& operator=(const CQMX2DriverInterface&) = default;

  // Board number, display-errors flag (no effect here), board type, host
  // name (null or empty: this machine).
  virtual bool Open(unsigned short boardNumber, bool displayErrors, QMX2BoardType boardType,
                    const char* hostName) = 0;
  virtual bool SetShareMode(bool share);
  virtual bool Close() = 0;
  // The driver applies mask and shift: a read yields (register & mask) >>
  // shift, a write places value << shift under the mask.
  virtual bool WriteRegister(unsigned registerNumber, unsigned value, unsigned mask = 0xFFFFFFFF,
                             unsigned shift = 0);
  virtual bool ReadRegister(unsigned registerNumber, unsigned* value, unsigned mask = 0xFFFFFFFF,
                            unsigned shift = 0);
  // Reads each entry in order; at the first failure `failingRegister`
  // receives that entry's register number.
  virtual bool ReadRegisterMulti(unsigned count, unsigned* failingRegister,
                                 QMX2ReadWriteRegisterSingle* entries);
  virtual bool RestoreHardwareProcampRegisters() = 0;
  virtual bool DmaTransfer(QMX2DMAEngine engine, bool read, unsigned frame, unsigned* buffer,
                           unsigned offset, unsigned bytes, bool synchronous) = 0;
  virtual bool DmaUnlock();
  virtual bool CompleteMemoryForDMA(unsigned* buffer);
  virtual bool PrepareMemoryForDMA(unsigned* buffer, unsigned bytes);
  virtual bool ConfigureInterrupt(bool enable, _INTERRUPT_ENUMS_ kind);
  virtual bool MapFrameBuffers() = 0;
  virtual bool UnmapFrameBuffers();
  virtual bool MapRegisters();
  virtual bool UnmapRegisters();
  virtual bool MapPyra2Flash();
  virtual bool UnmapPyra2Flash();
  virtual bool ConfigureSubscription(bool subscribe, _INTERRUPT_ENUMS_ kind, unsigned*& event);
  virtual bool GetInterruptCount(_INTERRUPT_ENUMS_ kind, unsigned* count) = 0;
  virtual bool WaitForInterrupt(_INTERRUPT_ENUMS_ kind, unsigned timeoutMs = 50);
  virtual bool Carousel(CAROUSEL_DATA& data);
  virtual bool ControlDriverDebugMessages(QMX2_DriverDebugMessageSet set, bool enable);
  virtual bool GetDriverVersion(unsigned* version);
  virtual void SleepMs(int milliseconds);
  virtual bool DriverGetBitFileInformation(BITFILE_INFO_STRUCT& info, QMX2T2BitFileType type);
  virtual bool DriverGetBuildInformation(BUILD_INFO_STRUCT& info);
  virtual bool SwitchBitfile(QMX2BoardID board, QMX2BitfileType type);
  virtual unsigned GetNubProtocolVersion();
  // The hook for user-facing errors: shows nothing in this system.
  virtual bool DisplayQMX2Error(const char* text);
  virtual bool OpenRemote(unsigned short boardNumber, bool displayErrors, unsigned short boardType,
                          const char* hostName);
  virtual bool CloseRemote();

  bool IsRemote() const { return remoteHandle_ != -1; }

 protected:
  unsigned short boardNumber_ = 0;
  bool boardOpened_ = false;
  QMX2BoardType boardType_ = QMX2BoardType(0);
  QMX2BoardID boardID_ = QMX2BoardID(0);
  // Zero in every object; the board scan copies it into each record.
  uint32_t scanWord_ = 0;
  int nubSocket_ = -1;
  std::string hostName_;
  int remoteHandle_ = -1;
  unsigned nubProtocolVersion_ = 0;
  // Output vertical, change, audio, input 1 and 2 vertical, audio in and
  // out wrap, serial transmit and receive, auxiliary vertical, DMA 1 to 4.
  unsigned* eventHandles_[kQMX2SubscribableInterrupts] = {};
  // Output vertical, input 1 and 2 vertical, audio, audio in and out wrap,
  // auxiliary vertical.
  unsigned eventCounters_[kQMX2EventCounters] = {};
};
