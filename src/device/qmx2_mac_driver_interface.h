// CQMX2MacDriverInterface: the connection to a card through the card
// driver's user client on this machine. Boards are found by service class
// name and number; every card object of the process that opens the same
// board shares one driver connection through the open-board table.
//
// Each driver operation is one user-client call, takes no lock, and fails
// with false when the object has no connection. A failing call writes one
// line to standard output naming the call and the error in hexadecimal
// (5 when there was no connection).
#pragma once

#include <cstdint>
#include <map>

#include "device/qmx2_driver_interface.h"
#include "device/qmx2_routing.h"
#include "device/rp188.h"
#include "foundation/util_lock.h"

// The error reported for a call made without a driver connection.
constexpr uint32_t kQMX2NoConnection = 5;
// The Carousel's "not ready yet": status, transfer and frame-stamp calls
// fail quietly with it while a caller polls.
constexpr uint32_t kQMX2CarouselNotReady = 0xE00002D7;
// Reads of the three RP 188 registers before a reader gives up on seeing
// two equal in a row.
constexpr int kQMX2RP188ReadLimit = 16;

class CQMX2MacDriverInterface : public CQMX2DriverInterface {
 public:
  // One board held by the process: how many card objects share it and the
  // driver handles they share.
  struct BoardReferenceData {
    int32_t referenceCount = 0;
    uint32_t masterPort = 0;
    uint32_t service = 0;
    uint32_t connection = 0;
    QMX2BoardType boardType = QMX2BoardType(0);
  };

  CQMX2MacDriverInterface() = default;
  ~CQMX2MacDriverInterface() override = default;

  // ---- Virtual operations, in slot order ----------------------------------
  bool Open(unsigned short boardNumber, bool displayErrors, QMX2BoardType boardType,
            const char* hostName) override;
  bool Close() override;
  bool WriteRegister(unsigned registerNumber, unsigned value, unsigned mask = 0xFFFFFFFF,
                     unsigned shift = 0) override;
  bool ReadRegister(unsigned registerNumber, unsigned* value, unsigned mask = 0xFFFFFFFF,
                    unsigned shift = 0) override;
  bool RestoreHardwareProcampRegisters() override;
  bool DmaTransfer(QMX2DMAEngine engine, bool read, unsigned frame, unsigned* buffer,
                   unsigned offset, unsigned bytes, bool synchronous) override;
  bool MapFrameBuffers() override;
  bool UnmapFrameBuffers() override;
  bool MapRegisters() override;
  bool UnmapRegisters() override;
  bool MapPyra2Flash() override;
  bool UnmapPyra2Flash() override;
  bool GetInterruptCount(_INTERRUPT_ENUMS_ kind, unsigned* count) override;
  bool WaitForInterrupt(_INTERRUPT_ENUMS_ kind, unsigned timeoutMs = 50) override;
  bool Carousel(CAROUSEL_DATA& data) override;
  // Remote boards only: the driver version a remote TAVI RZ1 or TESK keeps
  // in register 10000. False on this machine's boards.
  bool GetDriverVersion(unsigned* version) override;
  void SleepMs(int milliseconds) override;
  bool DriverGetBitFileInformation(BITFILE_INFO_STRUCT& info, QMX2T2BitFileType type) override;
  // Loads the design when the board has it (see the .cpp for the pairs);
  // false when the board does not or the driver fails.
  bool SwitchBitfile(QMX2BoardID board, QMX2BitfileType type) override;
  virtual bool SuspendAudio();
  virtual bool ResumeAudio(unsigned value);
  // The driver's clock: the high and low 32 bits of its microsecond count.
  virtual bool GetTime(unsigned* high, unsigned* low);

  // ---- Connection ---------------------------------------------------------
  // Finds the service `countdown` places further on among the services of
  // `className`; the countdown carries what is left into the next name.
  bool OpenBoardByName(const char* className, unsigned short& countdown);
  void InitMemberVariablesOnOpen(QMX2FrameGeometry geometry, QMX2FrameBufferFormat format);
  // Maps a memory window into `address` without keeping it.
  bool MapMemory(MemoryType type, void** address);
  unsigned GetCompileFlag() { return 0; }
  // Forgets the connection without releasing anything.
  void Reset();

  // ---- Driver services ----------------------------------------------------
  // True when the driver answered and its interface version is non-zero;
  // `version` gets the driver version, 0 when the call fails.
  bool GetDriverVersion(NumVersion* version);
  bool ProgramXilinx(void* data, unsigned bytes);
  bool StartDriver(DriverStartPhase phase);
  bool AcquireStreamForApplication(unsigned applicationCode, int processId);
  bool ReleaseStreamForApplication(unsigned applicationCode, int processId);
  bool SetStreamingApplication(unsigned applicationCode, int processId);
  bool GetStreamingApplication(unsigned* applicationCode, int* processId);
  bool SetQuicktimeUsingBoard(unsigned value);
  bool LockFormat();
  bool LoadBitFile(void* data, unsigned bytes, QMX2BitfileType type);
  bool SetDesktopDisplayMode(bool enable, unsigned a, unsigned b, unsigned c);
  unsigned GetDesktopDisplayMode();
  bool SetDefaultVideoOutMode(unsigned a, unsigned b, unsigned c, unsigned d);
  unsigned GetDefaultVideoOutMode();
  bool SetAVSyncPattern(void* pattern, unsigned bytes);
  bool TriggerAVSync(QMX2Crosspoint channel, unsigned value);
  bool WaitForChangeEvent(unsigned timeoutMs);
  bool DriverSetBitFileInformation(BITFILE_INFO_STRUCT& info);
  bool SetDebugFilterStrings(const char* include, const char* exclude);
  bool GetDebugFilterStrings(char* include, char* exclude);
  bool SetDefaultDeviceForPID(int processId);
  bool IsDefaultDeviceForPID(int processId);

  // Driver-held registers, read and written whole.
  bool SetUserModeDebugLevel(unsigned level);
  bool GetUserModeDebugLevel(unsigned* level);
  bool SetKernelModeDebugLevel(unsigned level);
  bool GetKernelModeDebugLevel(unsigned* level);
  bool SetUserModePingLevel(unsigned level);
  bool GetUserModePingLevel(unsigned* level);
  bool SetKernelModePingLevel(unsigned level);
  bool GetKernelModePingLevel(unsigned* level);
  bool SetLatencyTimerValue(unsigned value);
  bool GetLatencyTimerValue(unsigned* value);
  bool GetQuicktimeUsingBoard(unsigned* value);
  bool SetOutputTimecodeOffset(unsigned frames);
  bool GetOutputTimecodeOffset(unsigned* frames);
  bool SetOutputTimecodeType(unsigned type);
  bool GetOutputTimecodeType(unsigned* type);
  bool SetAudioAVSyncEnable(bool enable);
  bool GetAudioAVSyncEnable(bool* enable);
  bool SetEveryFrameTaskMode(QMX2EveryFrameTaskMode mode);

  // The board's current RP 188 time code. Reads until two reads in a row
  // agree; false when they have not after kQMX2RP188ReadLimit reads (the
  // last read stays in `out`). The channel is not consulted.
  bool ReadRP188Registers(QMX2Channel channel, RP188_STRUCT* out);

  // ---- Records for a driver of the other byte order -----------------------
  static void Swap_CAROUSEL_DATA(CAROUSEL_DATA& data);
  static void Swap_CAROUSEL_STATUS_STRUCT(CAROUSEL_STATUS_STRUCT& status);
  static void Swap_CAROUSEL_TRANSFER_STRUCT(CAROUSEL_TRANSFER_STRUCT& transfer);
  static void Swap_CAROUSEL_TRANSFER_STATUS_STRUCT(CAROUSEL_TRANSFER_STATUS_STRUCT& status);
  static void Swap_CAROUSEL_TASK_STRUCT(CAROUSEL_TASK_STRUCT& task);
  static void Swap_FRAME_STAMP_STRUCT(FRAME_STAMP_STRUCT& stamp);
  static void Swap_BITFILE_INFO_STRUCT(BITFILE_INFO_STRUCT& info);
  static void Swap_RoutingTable(Pyra2RoutingTable& table);
  static void CopyTo_CAROUSEL_DATA_64(const CAROUSEL_DATA& from, CAROUSEL_DATA_64& to);
  static void CopyTo_CAROUSEL_DATA(const CAROUSEL_DATA_64& from, CAROUSEL_DATA& to);
  static void CopyTo_CAROUSEL_TRANSFER_STRUCT_64(const CAROUSEL_TRANSFER_STRUCT& from,
                                                 CAROUSEL_TRANSFER_STRUCT_64& to);
  static void CopyTo_CAROUSEL_TRANSFER_STRUCT(const CAROUSEL_TRANSFER_STRUCT_64& from,
                                              CAROUSEL_TRANSFER_STRUCT& to);
  static void CopyTo_CAROUSEL_TASK_STRUCT_64(const CAROUSEL_TASK_STRUCT& from,
                                             CAROUSEL_TASK_STRUCT_64& to);

  // ---- What the open gave -------------------------------------------------
  uint32_t GetScanWord() const { return scanWord_; }
  unsigned GetNumberFrameBuffers() const { return numberFrameBuffers_; }
  unsigned GetFrameBufferSize() const { return frameBufferSize_; }
  unsigned GetCh2Offset() const { return ch2Offset_; }
  void* GetFrameBufferBase() const { return frameBufferBase_; }
  void* GetCh1FrameBuffer() const { return ch1FrameBuffer_; }
  void* GetCh2FrameBuffer() const { return ch2FrameBuffer_; }
  uint32_t* GetRegisterWindow() const { return registerWindow_; }
  void* GetFlashWindow() const { return flashWindow_; }

  // The process-wide table of open boards and its lock. Open and Close are
  // the only users.
  static std::map<unsigned short, BoardReferenceData> sOpenBoards;
  static PMutex sMutex;

 protected:
  // One user-client call on this object's connection: 0, the driver's
  // error, or kQMX2NoConnection.
  uint32_t CallDriver(uint32_t selector, const uint64_t* in, uint32_t inCount, uint64_t* out,
                      uint32_t outCount, const void* structIn = nullptr, size_t structInSize = 0,
                      void* structOut = nullptr, size_t structOutSize = 0);
  bool HasConnection() const { return connection_ != 0; }
  // True for a call that succeeded; otherwise writes the call's failure
  // line "<call> <word>=<error in hex>" and gives false.
  static bool Reported(uint32_t result, const char* call, const char* word = "error");
  // Releases this object's handles to the driver and clears them.
  void ReleaseHandles();

  void* frameBufferBase_ = nullptr;
  void* ch1FrameBuffer_ = nullptr;
  void* ch2FrameBuffer_ = nullptr;
  uint32_t* registerWindow_ = nullptr;
  void* flashWindow_ = nullptr;
  uint32_t ch2Offset_ = 0;
  uint32_t numberFrameBuffers_ = 0;
  uint32_t frameBufferSize_ = 0;
  uint32_t masterPort_ = 0;
  uint32_t service_ = 0;
  uint32_t connection_ = 0;
};
