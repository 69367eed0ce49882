// Opening, closing and the basic calls of the local driver connection:
// registers, memory windows, DMA, interrupts and the Carousel command path.
#include "device/qmx2_mac_driver_interface.h"

#include <cstdio>
#include <ctime>
#include <iterator>

#include "cardsim/user_client.h"
#include "device/qmx2_board_caps.h"

// Opens a board through the driver once per host and lets later objects share that connection. The
// table, keyed by board number, holds the handles and a count of the objects using them: Open adds
// an entry or raises its count, Close lowers the count and releases the handles when it reaches
// zero. Register, DMA, interrupt and Carousel calls then go through CallDriver, which needs the
// connection Open stored. Register access, interrupt waits, Carousel commands and Close check
// IsRemote first and hand a remote board to other methods.
std::map<unsigned short, CQMX2MacDriverInterface::BoardReferenceData>
    CQMX2MacDriverInterface::sOpenBoards;
// Guards sOpenBoards and the counts in it; Open and Close hold it from their table lookup until
// they return.
PMutex CQMX2MacDriverInterface::sMutex;

namespace {

// The driver's services, tried in this order; board numbers count across
// the whole list.
constexpr const char* kServiceClassNames[] = {
    "com_qor_iokit_tavi3",     "com_qor_iokit_tavi2", "com_qor_iokit_tavilh",
    "com_qor_iokit_tavils",    "com_qor_iokit_rudu",  "com_qor_iokit_tavilhi",
    "com_qor_iokit_rurovaruv", "com_qor_iokit_marlo",
};
// OpenService refuses a driver whose first version word differs from this.
constexpr uint64_t kInterfaceVersion = 5;

constexpr unsigned kRegGlobalControl = 0;
constexpr unsigned kRegCh1Control = 1;
constexpr unsigned kRegBoardId = 50;

// Holds the table mutex for a scope, so that each early return in Open and Close gives it back.
// Open calls Close while it holds one of these, and Close makes a second on the same thread, so
// the mutex must let its owner lock it again.
class BoardTableLock {
 public:
  BoardTableLock() { CQMX2MacDriverInterface::sMutex.Lock(); }
  ~BoardTableLock() { CQMX2MacDriverInterface::sMutex.Unlock(); }
  // A copy would unlock the mutex a second time.
  BoardTableLock(const BoardTableLock&) = delete;
  BoardTableLock& operator=(const BoardTableLock&) = delete;
};

// kNotHere lets Open try the next service class; kFailed means the wanted board was found but
// could not be used, which ends the search.
enum class ServiceResult { kOpened, kNotHere, kFailed };

// Host addresses travel to the driver as 64-bit integers; Pointer turns them back.
uint64_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

template <typename T>
T* Pointer(uint64_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

}  // namespace

// ---- Connection ------------------------------------------------------------

namespace {

// Steps 1 to 6 of finding and opening one board; the handles come back
// only when the board opened.
ServiceResult OpenService(const char* className, unsigned short& countdown, uint32_t* portOut,
                          uint32_t* serviceOut, uint32_t* connectionOut) {
  uint32_t port = 0;
  cardsim_return_t r = cardsim_get_master_port(&port);
  if (r != CARDSIM_SUCCESS) {
    printf("OpenBoardByName unable to open master port error=%x\n", r);
    return ServiceResult::kNotHere;
  }
  uint32_t iterator = 0;
  r = cardsim_find_services(port, className, &iterator);
  // A successful search may still give a zero iterator, which counts as no service of this class.
  if (r != CARDSIM_SUCCESS || iterator == 0) {
    cardsim_release_port(port);
    return ServiceResult::kNotHere;
  }
  uint32_t selected = 0;
  // Passes over one service per step of countdown. The caller's counter is changed, so the count
  // runs on into the next class: for board 2, with one service in the first class and two in the
  // second, countdown goes 2, 1 in the first class, then 0, and the second service there is taken.
  while (uint32_t service = cardsim_next_service(iterator)) {
    if (countdown == 0) {
      // This reference is kept, unlike those of the services passed over, because the open call
      // below needs it and the caller later owns it.
      selected = service;
      break;
    }
    --countdown;
    cardsim_release_object(service);
  }
  cardsim_release_object(iterator);
  // countdown now holds what is left to skip, ready for the next class.
  if (selected == 0) {
    cardsim_release_port(port);
    return ServiceResult::kNotHere;
  }
  uint32_t connection = 0;
  r = cardsim_open_service(selected, 0, &connection);
  // From here on a failure returns kFailed. With countdown already 0, going on to the next class
  // would open a different board under this number.
  if (r != CARDSIM_SUCCESS) {
    printf("OpenBoardByName unable to open service error=%x\n", r);
    cardsim_release_object(selected);
    cardsim_release_port(port);
    return ServiceResult::kFailed;
  }
  uint64_t versions[2] = {};
  uint32_t count = 2;
  r = cardsim_call_method(connection, CARDSIM_METHOD_GET_VERSION, nullptr, 0, nullptr, 0, versions,
                          &count, nullptr, nullptr);
  // Two words are asked for, but only the first decides. On a mismatch the connection, service and
  // port are given back in the reverse of the order they were obtained.
  if (r != CARDSIM_SUCCESS || versions[0] != kInterfaceVersion) {
    cardsim_close_connection(connection);
    cardsim_release_object(selected);
    cardsim_release_port(port);
    return ServiceResult::kFailed;
  }
  *portOut = port;
  *serviceOut = selected;
  *connectionOut = connection;
  // The caller now owns all three handles; on the other returns they were released here and the
  // outputs left untouched.
  return ServiceResult::kOpened;
}

}  // namespace

// Returns false both when the class has too few services and when opening fails. In the first case
// countdown has dropped by the number of services passed, so a caller can go on with another class
// name.
bool CQMX2MacDriverInterface::OpenBoardByName(const char* className, unsigned short& countdown) {
  if (OpenService(className, countdown, &masterPort_, &service_, &connection_) !=
      ServiceResult::kOpened) {
    return false;
  }
  boardOpened_ = true;
  return true;
}

bool CQMX2MacDriverInterface::Open(unsigned short boardNumber, bool displayErrors,
                                   QMX2BoardType boardType, const char* hostName) {
  BoardTableLock lock;
  // Asking again for the board already held takes no further reference, so one Close still
  // balances it. Another number gives up the old board first.
  if (boardOpened_) {
    if (boardNumber_ == boardNumber) return true;
    Close();
  }
  // The table holds this host's boards: a board asked for on another host
  // is never one of them, whatever its number.
  const bool remote = hostName && *hostName;
  auto shared = remote ? sOpenBoards.end() : sOpenBoards.find(boardNumber);
  if (shared != sOpenBoards.end() && shared->second.boardType == boardType) {
    // Sharing copies the handles without calling the driver; the raised count keeps them open
    // until the last holder closes.
    ++shared->second.referenceCount;
    masterPort_ = shared->second.masterPort;
    service_ = shared->second.service;
    connection_ = shared->second.connection;
    boardType_ = boardType;
    boardOpened_ = true;
  } else if (remote) {
    if (!OpenRemote(boardNumber, displayErrors, boardType, hostName)) {
      DisplayQMX2Error("Failed to open board on remote host.");
      return false;
    }
    boardType_ = boardType;
    boardOpened_ = true;
  } else {
    boardOpened_ = false;
    // A zero type falls back to the one GetCompileFlag reports.
    boardType_ = boardType ? boardType : QMX2BoardType(GetCompileFlag());
    // Only the one family that this driver serves opens on this machine.
    if (boardType_ != BOARDTYPE_QORTAVI) return false;
    unsigned short countdown = boardNumber;
    ServiceResult result = ServiceResult::kNotHere;
    for (const char* name : kServiceClassNames) {
      result = OpenService(name, countdown, &masterPort_, &service_, &connection_);
      // Both kOpened and kFailed stop the search.
      if (result != ServiceResult::kNotHere) break;
    }
    if (result != ServiceResult::kOpened) return false;
    boardOpened_ = true;
    // The count starts at 1 for this object, and the table's handles are the same values as the
    // members, not second references.
    sOpenBoards[boardNumber] = {1, masterPort_, service_, connection_, BOARDTYPE_QORTAVI};
  }
  unsigned id = 0, geometry = 0, formatLow = 0, formatHigh = 0;
  ReadRegister(kRegBoardId, &id);
  // The ID must be set before InitMemberVariablesOnOpen, which derives the channel offset and the
  // frame buffer size and number from it.
  boardID_ = QMX2BoardID(id);
  ReadRegister(kRegGlobalControl, &geometry, 0x78, 3);
  ReadRegister(kRegCh1Control, &formatLow, 0x1E, 1);
  // The format is split across the register: bits 1-4 are its low four bits and bit 6 is its
  // fifth. A register value of 0x46 gives low 3 and high 1, so the format is 3 | 16 = 19.
  ReadRegister(kRegCh1Control, &formatHigh, 0x40, 6);
  InitMemberVariablesOnOpen(QMX2FrameGeometry(geometry),
                            QMX2FrameBufferFormat(formatLow | (formatHigh << 4)));
  boardNumber_ = boardNumber;
  return true;
}

// Gives the handles back in the reverse of the order OpenService obtained them. Zero handles are
// skipped and all are zeroed afterwards, so a second call does nothing.
void CQMX2MacDriverInterface::ReleaseHandles() {
  if (connection_) cardsim_close_connection(connection_);
  if (service_) cardsim_release_object(service_);
  if (masterPort_) cardsim_release_port(masterPort_);
  connection_ = service_ = masterPort_ = 0;
}

bool CQMX2MacDriverInterface::Close() {
  if (IsRemote()) return CloseRemote();
  BoardTableLock lock;
  // An object that holds no board has nothing to give back; above all it
  // must not take a reference from the objects that share the board of
  // its number.
  if (!boardOpened_) return false;
  boardOpened_ = false;
  // The window pointers are forgotten on every local close, including one where other objects keep
  // the connection.
  frameBufferBase_ = ch1FrameBuffer_ = ch2FrameBuffer_ = flashWindow_ = nullptr;
  registerWindow_ = nullptr;
  auto entry = sOpenBoards.find(boardNumber_);
  if (entry != sOpenBoards.end()) {
    // With two holders the first Close brings the count to 1 and only forgets its copies of the
    // handles. The second brings it to 0, erases the entry and falls through to ReleaseHandles.
    if (--entry->second.referenceCount > 0) {
      connection_ = service_ = masterPort_ = 0;
      boardNumber_ = 0;
      return true;
    }
    sOpenBoards.erase(entry);
  }
  ReleaseHandles();
  boardNumber_ = 0;
  return true;
}

// Forgets the handles without releasing them or lowering the table's count; Close is the call that
// gives them back.
void CQMX2MacDriverInterface::Reset() {
  connection_ = service_ = masterPort_ = 0;
  boardOpened_ = false;
  boardNumber_ = 0;
}

// Runs at the end of each successful Open that takes up a board. The windows start out null, so
// they have to be mapped after opening.
void CQMX2MacDriverInterface::InitMemberVariablesOnOpen(QMX2FrameGeometry geometry,
                                                        QMX2FrameBufferFormat format) {
  ch2Offset_ = QMX2BoardGetCh2Offset(boardID_);
  frameBufferSize_ = QMX2BoardGetFrameBufferSize(boardID_, geometry, format);
  numberFrameBuffers_ = QMX2BoardGetNumberFrameBuffers(boardID_, geometry, format);
  frameBufferBase_ = ch1FrameBuffer_ = ch2FrameBuffer_ = flashWindow_ = nullptr;
  registerWindow_ = nullptr;
  for (auto& handle : eventHandles_) handle = nullptr;
  scanWord_ = 0;
}

uint32_t CQMX2MacDriverInterface::CallDriver(uint32_t selector, const uint64_t* in,
                                             uint32_t inCount, uint64_t* out, uint32_t outCount,
                                             const void* structIn, size_t structInSize,
                                             void* structOut, size_t structOutSize) {
  // Without a connection the driver is not called, and callers get a nonzero code that they treat
  // like any other failure.
  if (!connection_) return kQMX2NoConnection;
  // The driver call takes the counts by address, so copies are passed. What it writes back to them
  // is dropped, and a null output buffer goes with a null count.
  uint32_t scalarsOut = outCount;
  size_t bytesOut = structOutSize;
  return cardsim_call_method(connection_, selector, in, inCount, structIn, structInSize, out,
                             out ? &scalarsOut : nullptr, structOut,
                             structOut ? &bytesOut : nullptr);
}

// Zero is success; any other result is printed in hex under the name of the call.
bool CQMX2MacDriverInterface::Reported(uint32_t result, const char* call, const char* word) {
  if (result == 0) return true;
  printf("%s %s=%x\n", call, word, result);
  return false;
}

// ---- Registers -------------------------------------------------------------

bool CQMX2MacDriverInterface::ReadRegister(unsigned registerNumber, unsigned* value, unsigned mask,
                                           unsigned shift) {
  // The remote path passes mask and shift on to the base class; the local path below leaves shift
  // unused.
  if (IsRemote()) {
    if (CQMX2DriverInterface::ReadRegister(registerNumber, value, mask, shift)) return true;
    DisplayQMX2Error("QMX2ReadRegisterRemote failed");
    return false;
  }
  if (!value) return false;
  // The driver shifts the field down itself, so only the mask travels.
  const uint64_t in[2] = {registerNumber, mask};
  // A failed call stores 0 in *value, so only the return value tells it from a field that really
  // is 0. For mask 0x78, a register holding 0x28 reads as 5.
  uint64_t out = 0;
  const uint32_t r = CallDriver(CARDSIM_METHOD_READ_REGISTER, in, 2, &out, 1);
  *value = r == 0 ? static_cast<unsigned>(out) : 0;
  return r == 0;
}

// The value is given unshifted: 5 with mask 0x78 lands in the register as 0x28.
bool CQMX2MacDriverInterface::WriteRegister(unsigned registerNumber, unsigned value, unsigned mask,
                                            unsigned shift) {
  if (IsRemote()) {
    if (CQMX2DriverInterface::WriteRegister(registerNumber, value, mask, shift)) return true;
    DisplayQMX2Error("QMX2WriteRegisterRemote failed");
    return false;
  }
  // The driver places the value at the lowest bit of the mask.
  const uint64_t in[3] = {registerNumber, value, mask};
  const uint32_t r = CallDriver(CARDSIM_METHOD_WRITE_REGISTER, in, 3, nullptr, 0);
  if (r != 0) {
    printf("WriteRegister error=%x, reg=%d, val=%x\n", r, registerNumber, value);
    return false;
  }
  return true;
}

bool CQMX2MacDriverInterface::RestoreHardwareProcampRegisters() {
  return Reported(CallDriver(CARDSIM_METHOD_RESTORE_PROCAMP, nullptr, 0, nullptr, 0),
                  "RestoreHardwareProcampRegisters");
}

// ---- Memory windows --------------------------------------------------------

bool CQMX2MacDriverInterface::MapMemory(MemoryType type, void** address) {
  if (!address) return false;
  *address = nullptr;
  if (!connection_) return false;
  uint64_t size = 0;
  // A null address counts as failure even when the call reports success, so true means a usable
  // pointer. The size is not passed on to the caller.
  if (cardsim_map_memory(connection_, type, address, &size) != CARDSIM_SUCCESS || !*address) {
    *address = nullptr;
    return false;
  }
  return true;
}

bool CQMX2MacDriverInterface::MapRegisters() {
  void* p = nullptr;
  const bool ok = MapMemory(QMX2_MEMORY_REGISTERS, &p);
  // p stays null when mapping fails, so the member never keeps an earlier window.
  registerWindow_ = static_cast<uint32_t*>(p);
  return ok;
}

// Only forgets the pointer; the driver is not called. The other two unmap methods work the same
// way.
bool CQMX2MacDriverInterface::UnmapRegisters() {
  registerWindow_ = nullptr;
  return true;
}

bool CQMX2MacDriverInterface::MapFrameBuffers() {
  void* p = nullptr;
  if (!MapMemory(QMX2_MEMORY_FRAME_BUFFERS, &p)) {
    frameBufferBase_ = nullptr;
    return false;
  }
  frameBufferBase_ = p;
  // The older boards show their two channels as two fixed halves.
  unsigned id = 0;
  // The ID is read afresh from the register. If the read fails it is 0, and the switch then
  // decides on that.
  ReadRegister(kRegBoardId, &id);
  switch (id) {
    case BOARD_ID_HDQMX:
    case BOARD_ID_TAVI_HD_MM:
    case BOARD_ID_TAVI_SD_MM:
    case BOARD_ID_TAVI_SD22_MM:
    case BOARD_ID_TAVI_HD22_MM:
    case BOARD_ID_HDQMX2_MM:
      ch1FrameBuffer_ = p;
      // ch2Offset_ is in bytes, hence the cast before adding. It was set when the board was
      // opened.
      ch2FrameBuffer_ = static_cast<uint8_t*>(p) + ch2Offset_;
      break;
    // Other boards get only frameBufferBase_; their channel pointers are left as they were.
    default: break;
  }
  return true;
}

bool CQMX2MacDriverInterface::UnmapFrameBuffers() {
  frameBufferBase_ = ch1FrameBuffer_ = ch2FrameBuffer_ = nullptr;
  return true;
}

bool CQMX2MacDriverInterface::MapPyra2Flash() {
  void* p = nullptr;
  const bool ok = MapMemory(QMX2_MEMORY_FLASH, &p);
  flashWindow_ = p;
  return ok;
}

bool CQMX2MacDriverInterface::UnmapPyra2Flash() {
  flashWindow_ = nullptr;
  return true;
}

// ---- DMA -------------------------------------------------------------------

bool CQMX2MacDriverInterface::DmaTransfer(QMX2DMAEngine engine, bool read, unsigned frame,
                                          unsigned* buffer, unsigned offset, unsigned bytes,
                                          bool /*synchronous*/) {
  // Every transfer is complete when the call returns; the driver wires the
  // host buffer for the length of the call.
  const uint64_t in[6] = {engine, Address(buffer), frame, offset, bytes, read ? 0u : 1u};
  // The sixth input word is the direction, 0 for a read and 1 for a write.
  return Reported(CallDriver(CARDSIM_METHOD_DMA_TRANSFER, in, 6, nullptr, 0), "DmaTransfer");
}

// ---- Interrupts ------------------------------------------------------------

bool CQMX2MacDriverInterface::GetInterruptCount(_INTERRUPT_ENUMS_ kind, unsigned* count) {
  const uint64_t in[1] = {kind};
  uint64_t out = 0;
  const uint32_t r = CallDriver(CARDSIM_METHOD_INTERRUPT_COUNT, in, 1, &out, 1);
  // A null count does not stop the call, but the result is then false. On failure the count is set
  // to 0.
  if (count) *count = r == 0 ? static_cast<unsigned>(out) : 0;
  return Reported(r, "GetInterruptCount") && count;
}

bool CQMX2MacDriverInterface::WaitForInterrupt(_INTERRUPT_ENUMS_ kind, unsigned timeoutMs) {
  if (IsRemote()) return CQMX2DriverInterface::WaitForInterrupt(kind, timeoutMs);
  if (!connection_) return false;
  // Change events have a driver call of their own, which takes only the timeout and no interrupt
  // kind.
  if (kind == QMX2_INTERRUPT_CHANGE_EVENT) return WaitForChangeEvent(timeoutMs);
  const uint64_t in[2] = {kind, timeoutMs};
  uint64_t came = 0;
  // False covers both a failed call and a wait that ended without the interrupt; nothing is
  // printed for either.
  return CallDriver(CARDSIM_METHOD_WAIT_INTERRUPT, in, 2, &came, 1) == 0 && came == 1;
}

bool CQMX2MacDriverInterface::WaitForChangeEvent(unsigned timeoutMs) {
  const uint64_t in[1] = {timeoutMs};
  uint64_t came = 0;
  return CallDriver(CARDSIM_METHOD_WAIT_CHANGE_EVENT, in, 1, &came, 1) == 0 && came != 0;
}

void CQMX2MacDriverInterface::SleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  // nanosleep needs the nanosecond part below one billion, so whole seconds are split off: 1500 ms
  // becomes 1 s and 500,000,000 ns.
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// ---- Carousel --------------------------------------------------------------

bool CQMX2MacDriverInterface::Carousel(CAROUSEL_DATA& data) {
  // Remote commands leave here before the clearing below, so the base class gets the caller's
  // block unchanged.
  if (IsRemote()) {
    if (CQMX2DriverInterface::Carousel(data)) return true;
    DisplayQMX2Error("QMX2CarouselRemote failed");
    return false;
  }
  if (!connection_) return false;

  // Addresses a command does not carry are cleared in the caller's block,
  // so that nothing left over reaches the driver.
  switch (data.command) {
    case QMX2_CAROUSEL_GET_FRAME_STAMP: data.address[1] = 0; break;
    // address[2] carries the routing table and address[3] the task record; each transfer command
    // keeps only those it names.
    case QMX2_CAROUSEL_TRANSFER: data.address[2] = data.address[3] = 0; break;
    case QMX2_CAROUSEL_TRANSFER_WITH_ROUTING: data.address[3] = 0; break;
    default: break;
  }
  // Copied after the clearing, so the zeros are in it too. Addresses replaced further down change
  // this copy and not the caller's block.
  CAROUSEL_DATA block = data;
  // Both records are declared outside the switch, so their addresses in block stay valid
  // throughout the driver call.
  CAROUSEL_TRANSFER_STRUCT transfer;
  CAROUSEL_TASK_STRUCT task;

  uint32_t r = 0;
  switch (data.command) {
    case QMX2_CAROUSEL_INIT:
    case QMX2_CAROUSEL_START:
    case QMX2_CAROUSEL_STOP:
    case QMX2_CAROUSEL_PAUSE:
    case QMX2_CAROUSEL_FLUSH:
    case QMX2_CAROUSEL_PREROLL:
    case QMX2_CAROUSEL_ABORT:
      return CallDriver(CARDSIM_METHOD_CAROUSEL_CONTROL, nullptr, 0, nullptr, 0, &block,
                        sizeof(block)) == 0;
    case QMX2_CAROUSEL_GET_STATUS: {
      const uint64_t in[1] = {data.channel};
      // The status is written straight to the caller's record at address[0].
      r = CallDriver(CARDSIM_METHOD_CAROUSEL_STATUS, in, 1, nullptr, 0, nullptr, 0,
                     Pointer<void>(data.address[0]), sizeof(CAROUSEL_STATUS_STRUCT));
      // Not-ready still makes the method return false, but without a message.
      if (r != 0 && r != kQMX2CarouselNotReady) {
        printf("-- Carousel GetCarousel() returned error 0x%08x\n", r);
      }
      break;
    }
    case QMX2_CAROUSEL_GET_FRAME_STAMP:
    case QMX2_CAROUSEL_GET_FRAME_STAMP_WITH_TASK: {
      // A separate answer block keeps the caller's data intact when the call fails; on success the
      // whole block is replaced.
      CAROUSEL_DATA answer{};
      r = CallDriver(CARDSIM_METHOD_CAROUSEL_FRAME_STAMP, nullptr, 0, nullptr, 0, &block,
                     sizeof(block), &answer, sizeof(answer));
      if (r == 0) data = answer;
      break;
    }
    case QMX2_CAROUSEL_TRANSFER:
    case QMX2_CAROUSEL_TRANSFER_WITH_ROUTING:
    case QMX2_CAROUSEL_TRANSFER_WITH_ROUTING_AND_TASK: {
      // The driver reads private copies of the transfer and task records;
      // the routing table and the status are used in place.
      if (!data.address[0]) return false;
      transfer = *Pointer<const CAROUSEL_TRANSFER_STRUCT>(data.address[0]);
      block.address[0] = Address(&transfer);
      // Nonzero only for the command with a task, since the other two transfer commands had it
      // cleared above.
      if (block.address[3]) {
        task = *Pointer<const CAROUSEL_TASK_STRUCT>(block.address[3]);
        block.address[3] = Address(&task);
      }
      // The transfer status goes directly to the caller's address[1]. If that is 0 the pointer is
      // null, and CallDriver then passes no output size either.
      r = CallDriver(CARDSIM_METHOD_CAROUSEL_TRANSFER, nullptr, 0, nullptr, 0, &block,
                     sizeof(block), Pointer<void>(data.address[1]),
                     sizeof(CAROUSEL_TRANSFER_STATUS_STRUCT));
      if (r != 0 && r != kQMX2CarouselNotReady) {
        printf("-- Carousel TransferCarousel() returned error 0x%08x\n", r);
      }
      break;
    }
    default:
      // Start at a time and the capture task are not offered by this driver.
      return false;
  }
  // Any nonzero code gives false, including not-ready, which was not printed.
  return r == 0;
}
