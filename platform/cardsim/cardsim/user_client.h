// The user-client interface of the software card: how a process finds the
// card driver's services, opens a connection to one board, calls the
// driver's numbered methods and maps the board's memory into its address
// space. It is the only way the card classes reach the card.
//
// One driver serves the whole process: this library is shared, so every
// module loaded into a process sees the same boards, connections and
// stream owner, as every program on a machine shares one kernel driver.
//
// Handles are plain 32-bit numbers; 0 is never a valid handle. Every call
// returns CARDSIM_SUCCESS or one of the error codes below.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define CARDSIM_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t cardsim_return_t;
typedef uint32_t cardsim_handle_t;

enum {
  CARDSIM_SUCCESS = 0,
  CARDSIM_ERROR_GENERAL = 0xE0000C01,
  CARDSIM_ERROR_BAD_ARGUMENT = 0xE0000C02,  // wrong argument count, size or value
  CARDSIM_ERROR_NOT_FOUND = 0xE0000C03,     // no such service
  CARDSIM_ERROR_UNSUPPORTED = 0xE0000C04,   // unknown method or request
  CARDSIM_ERROR_BUSY = 0xE0000C05,          // the stream belongs to another application
  CARDSIM_ERROR_NOT_OWNER = 0xE0000C06,     // release by someone who does not hold the stream
  CARDSIM_ERROR_OUT_OF_RANGE = 0xE0000C07,  // memory access outside the board's memory
  CARDSIM_ERROR_NO_MEMORY = 0xE0000C08,
  CARDSIM_ERROR_BAD_HANDLE = 0xE0000C09,  // handle unknown or of the wrong kind
  CARDSIM_ERROR_VERSION = 0xE0000C0A,
  // The Carousel has nothing to do yet (no ring set up on the channel, or
  // a frame outside it). Callers poll through it without complaint.
  CARDSIM_ERROR_NOT_READY = 0xE00002D7,
};

// The driver's service class names, in the order the driver registers them.
#define CARDSIM_CLASS_COUNT 8
CARDSIM_API const char* cardsim_class_name(uint32_t index);  // NULL past the end

// The numbered methods of a connection. Scalars are 64-bit; the counts in
// brackets are what each method takes and gives, and a call with other
// counts or structure sizes fails with CARDSIM_ERROR_BAD_ARGUMENT.
enum cardsim_method {
  // clang-format off
  CARDSIM_METHOD_READ_REGISTER = 0,        // [reg, mask] -> [value shifted down to bit 0]
  CARDSIM_METHOD_WRITE_REGISTER = 1,       // [reg, value, mask]; value placed at the mask's lowest bit
  CARDSIM_METHOD_GET_VERSION = 2,          // [] -> [interface version, driver version]
  CARDSIM_METHOD_PROGRAM_BITFILE = 3,      // [bitfile type, 0] switches design; [address, size] programs raw data
  CARDSIM_METHOD_START_DRIVER = 4,         // [phase]
  CARDSIM_METHOD_ACQUIRE_STREAM = 5,       // [application code, pid]
  CARDSIM_METHOD_RELEASE_STREAM = 6,       // [application code, pid]
  CARDSIM_METHOD_SET_STREAM_OWNER = 7,     // [application code, pid]
  CARDSIM_METHOD_GET_STREAM_OWNER = 8,     // [] -> [application code, pid]
  CARDSIM_METHOD_SET_QUICKTIME_BOARD = 9,  // [value]
  CARDSIM_METHOD_LOCK_FORMAT = 10,         // []
  CARDSIM_METHOD_LOAD_BITFILE = 11,        // [address, size, type]
  CARDSIM_METHOD_SET_DESKTOP_MODE = 12,    // [enable, a, b, c]
  CARDSIM_METHOD_GET_DESKTOP_MODE = 13,    // [] -> [mode]
  CARDSIM_METHOD_SET_DEFAULT_VIDEO_OUT = 14,  // [a, b, c, d]
  CARDSIM_METHOD_GET_DEFAULT_VIDEO_OUT = 15,  // [] -> [mode]
  CARDSIM_METHOD_SUSPEND_AUDIO = 16,       // []
  CARDSIM_METHOD_RESUME_AUDIO = 17,        // [value]
  CARDSIM_METHOD_SET_AV_SYNC_PATTERN = 18, // [address, size]
  CARDSIM_METHOD_TRIGGER_AV_SYNC = 19,     // [channel, value]
  CARDSIM_METHOD_WAIT_INTERRUPT = 20,      // [kind, timeout ms] -> [1 came, 0 timed out]
  CARDSIM_METHOD_INTERRUPT_COUNT = 21,     // [kind] -> [count]
  CARDSIM_METHOD_WAIT_CHANGE_EVENT = 22,   // [timeout ms] -> [1 came, 0 timed out]
  CARDSIM_METHOD_GET_TIME = 23,            // [] -> [high, low] of the board clock in microseconds
  CARDSIM_METHOD_DMA_TRANSFER = 24,        // [engine, host address, frame, offset, count, 1 to card / 0 from card]
  CARDSIM_METHOD_RESTORE_PROCAMP = 25,     // []
  CARDSIM_METHOD_SET_BITFILE_INFO = 26,    // struct in: 1024 bytes
  CARDSIM_METHOD_GET_BITFILE_INFO = 27,    // [type] -> struct out: 1024 bytes
  CARDSIM_METHOD_SET_DEBUG_FILTER = 28,    // struct in: 256 bytes
  CARDSIM_METHOD_GET_DEBUG_FILTER = 29,    // struct out: 256 bytes
  CARDSIM_METHOD_CAROUSEL_CONTROL = 30,    // struct in: 96-byte command block
  CARDSIM_METHOD_CAROUSEL_STATUS = 31,     // [channel] -> struct out: 92-byte status
  CARDSIM_METHOD_CAROUSEL_TRANSFER = 32,   // struct in: command block -> struct out: 148-byte transfer status
  CARDSIM_METHOD_CAROUSEL_FRAME_STAMP = 33,  // struct in: command block -> struct out: the block again
  CARDSIM_METHOD_SET_DEFAULT_DEVICE = 34,  // [pid]
  CARDSIM_METHOD_IS_DEFAULT_DEVICE = 35,   // [pid] -> [1 or 0]
  CARDSIM_METHOD_COUNT = 36
  // clang-format on
};

// Memory windows of a connection.
enum cardsim_memory_type {
  CARDSIM_MEMORY_REGISTERS = 0,      // the hardware registers, one 32-bit word each
  CARDSIM_MEMORY_FRAME_BUFFERS = 1,  // frame count x frame size bytes
  CARDSIM_MEMORY_FLASH = 2,
};

// The driver's registry. A port is needed to look up services; the lookup
// gives an iterator over the boards registered under one class name, in
// their order; each service the iterator hands out is a handle of its own.
// Ports are freed with cardsim_release_port, iterators and services with
// cardsim_release_object.
CARDSIM_API cardsim_return_t cardsim_get_master_port(cardsim_handle_t* port);
CARDSIM_API cardsim_return_t cardsim_release_port(cardsim_handle_t port);
CARDSIM_API cardsim_return_t cardsim_find_services(cardsim_handle_t port, const char* class_name,
                                                   cardsim_handle_t* iterator);
CARDSIM_API cardsim_handle_t cardsim_next_service(cardsim_handle_t iterator);  // 0 at the end
CARDSIM_API cardsim_return_t cardsim_release_object(cardsim_handle_t object);

// A connection to the board behind a service. Any number of connections
// may be open on one board; each is closed once.
CARDSIM_API cardsim_return_t cardsim_open_service(cardsim_handle_t service, uint32_t type,
                                                  cardsim_handle_t* connection);
CARDSIM_API cardsim_return_t cardsim_close_connection(cardsim_handle_t connection);

// clang-format off
// Calls one numbered method. scalar_out_count and struct_out_size carry the
// caller's capacity in and the number of scalars (bytes) written out; either
// may be NULL when the method gives nothing of that kind.
CARDSIM_API cardsim_return_t cardsim_call_method(cardsim_handle_t connection, uint32_t selector,
                                                 const uint64_t* scalars_in, uint32_t scalar_in_count,
                                                 const void* struct_in, size_t struct_in_size,
                                                 uint64_t* scalars_out, uint32_t* scalar_out_count,
                                                 void* struct_out, size_t* struct_out_size);
// clang-format on

// Maps one memory window of the connection's board. The mapping stays valid
// while the board exists; it is not undone by closing the connection.
CARDSIM_API cardsim_return_t cardsim_map_memory(cardsim_handle_t connection, uint32_t memory_type,
                                                void** address, uint64_t* size);

// One 32-bit load or store on a mapped window, as the bus makes it. Most
// of a window is plain memory, but the FPGA programming registers and the
// flash chip act on every single access; code reaches them only through
// these two. An address in no window is plain memory.
CARDSIM_API uint32_t cardsim_mapped_read32(const volatile uint32_t* address);
CARDSIM_API void cardsim_mapped_write32(volatile uint32_t* address, uint32_t value);

#ifdef __cplusplus
}
#endif
