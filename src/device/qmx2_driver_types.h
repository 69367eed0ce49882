// The types that cross the driver connection besides the Carousel records:
// interrupt kinds, DMA engines, bit-file designs and the driver's
// bit-file and build records. Records the driver reads or writes are
// packed little-endian with their layout pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

// The interrupt kinds the driver can wait for and count.
enum _INTERRUPT_ENUMS_ : uint32_t {
  QMX2_INTERRUPT_OUTPUT_VERTICAL = 0,
  QMX2_INTERRUPT_INPUT1_VERTICAL = 2,
  QMX2_INTERRUPT_INPUT2_VERTICAL = 3,
  QMX2_INTERRUPT_AUDIO = 4,
  QMX2_INTERRUPT_AUDIO_IN_WRAP = 5,  // the input audio buffer wrapped
  QMX2_INTERRUPT_AUDIO_OUT_WRAP = 6,
  QMX2_INTERRUPT_DMA1 = 7,
  QMX2_INTERRUPT_DMA2 = 8,
  QMX2_INTERRUPT_DMA3 = 9,
  QMX2_INTERRUPT_DMA4 = 10,
  QMX2_INTERRUPT_CHANGE_EVENT = 11,
  QMX2_INTERRUPT_UART_TX = 14,
  QMX2_INTERRUPT_UART_RX = 15,
  QMX2_INTERRUPT_AUX_VERTICAL = 16,
  QMX2_INTERRUPT_PUSHBUTTON_CHANGE = 17,
  QMX2_INTERRUPT_LOW_POWER = 18,
  QMX2_INTERRUPT_DISPLAY_FIFO = 19,
  QMX2_INTERRUPT_SATA_CHANGE = 20,
  QMX2_INTERRUPT_TEMP1_HIGH = 21,
  QMX2_INTERRUPT_TEMP2_HIGH = 22,
  QMX2_INTERRUPT_POWER_BUTTON_CHANGE = 23,
};

// Register 20 as a whole; its bits are the board's business.
enum QMX2InterruptMask : uint32_t {};

// A DMA engine number, passed to the driver unchanged (boards number their
// engines from 1).
enum QMX2DMAEngine : uint32_t {
  QMX2_DMA1 = 1,
  QMX2_DMA2 = 2,
  QMX2_DMA3 = 3,
  QMX2_DMA4 = 4,
  QMX2_DMA7 = 7,  // the card classes' frames, overlays and audio, and test patterns
};

enum QMX2FieldID : uint32_t {
  QMX2_FIELD0 = 0,
  QMX2_FIELD1 = 1,
};

// The FPGA designs the driver can load, by board family. 0 means none or
// unknown.
enum QMX2BitfileType : uint32_t {
  QMX2_BITFILE_NONE = 0,
  QMX2_BITFILE_TAVIHS_SD = 1,
  QMX2_BITFILE_TAVIHS_HD = 2,
  QMX2_BITFILE_TAVI2_DOWNCONVERT = 3,
  QMX2_BITFILE_TAVI2_UPCONVERT = 4,
  QMX2_BITFILE_TAVILH_SD = 5,
  QMX2_BITFILE_TAVILH_HD = 6,
  QMX2_BITFILE_TAVILS_UART = 7,
  QMX2_BITFILE_TAVILS_CH2 = 8,
  QMX2_BITFILE_TAVI3_DOWNCONVERT = 9,
  QMX2_BITFILE_TAVI3_UPCONVERT = 10,
  QMX2_BITFILE_TAVI3_1080_TO_720 = 11,
  QMX2_BITFILE_TAVI3_720_TO_1080 = 12,
  QMX2_BITFILE_TAVILH_HD_QREZ = 13,
  QMX2_BITFILE_TAVILH_SD_QREZ = 14,
  QMX2_BITFILE_TAVIHS2_SD = 15,
  QMX2_BITFILE_TAVIHS2_HD = 16,
  QMX2_BITFILE_VELL_DOWNCONVERT = 17,
  QMX2_BITFILE_VELL_UPCONVERT = 18,
  QMX2_BITFILE_VELL_1080_TO_720 = 19,
  QMX2_BITFILE_VELL_720_TO_1080 = 20,
  QMX2_BITFILE_TAVI3_CSC = 21,
  QMX2_BITFILE_TESK_CODEC = 23,
  QMX2_BITFILE_TESK_UFC = 24,
};
// The register model's name for the same numbers.
using QMX2T2BitFileType = QMX2BitfileType;

// Which FPGA of a board a bit-file record is about: the driver's number,
// passed through.
enum QMX2XilinxFPGA : uint32_t {};

// Driver debug message groups and start-up phases: the driver's numbers,
// passed through.
enum QMX2_DriverDebugMessageSet : uint32_t {};
enum DriverStartPhase : uint32_t {};

// What the driver does on every frame besides moving frames (driver
// register 10022, bits 31 and 29).
enum QMX2EveryFrameTaskMode : uint32_t {
  QMX2_TASKS_OFF = 0,
  QMX2_TASKS_ALL = 1,    // bits 31 and 29
  QMX2_TASKS_BASIC = 2,  // bit 31 only
};

// The memory windows of a driver connection.
enum MemoryType : uint32_t {
  QMX2_MEMORY_REGISTERS = 0,
  QMX2_MEMORY_FRAME_BUFFERS = 1,
  QMX2_MEMORY_FLASH = 2,
};

// The driver's version as the version call reports it.
struct NumVersion {
  uint32_t value;
};
static_assert(sizeof(NumVersion) == 4);

// One entry of a several-register read.
struct QMX2ReadWriteRegisterSingle {
  uint32_t registerNumber;
  uint32_t registerValue;
  uint32_t registerMask;
  uint32_t registerShift;
};
static_assert(sizeof(QMX2ReadWriteRegisterSingle) == 16);

#pragma pack(push, 1)

// What the driver knows of the loaded FPGA design: written after the FPGA
// is programmed and read back for the version texts and bit-file choice.
struct BITFILE_INFO_STRUCT {
  uint32_t word0;
  uint32_t recordVersion;  // 4
  uint32_t recordSize;     // 1024
  uint32_t byteCount;      // of the configuration stream
  char date[16];           // NUL-padded text
  char time[16];
  char designName[16];
  uint32_t bitfileType;  // QMX2BitfileType
  uint32_t reserved68[4];
  uint32_t fpga;  // which FPGA of the board the record is about
  uint8_t reserved88[936];
};

// The driver's build record; only remote nubs answer it.
struct BUILD_INFO_STRUCT {
  uint32_t recordVersion;
  uint32_t recordSize;
  uint8_t buildText[1024];
};

#pragma pack(pop)

static_assert(sizeof(BITFILE_INFO_STRUCT) == 1024);
static_assert(offsetof(BITFILE_INFO_STRUCT, recordVersion) == 4);
static_assert(offsetof(BITFILE_INFO_STRUCT, recordSize) == 8);
static_assert(offsetof(BITFILE_INFO_STRUCT, byteCount) == 12);
static_assert(offsetof(BITFILE_INFO_STRUCT, date) == 16);
static_assert(offsetof(BITFILE_INFO_STRUCT, time) == 32);
static_assert(offsetof(BITFILE_INFO_STRUCT, designName) == 48);
static_assert(offsetof(BITFILE_INFO_STRUCT, bitfileType) == 64);
static_assert(offsetof(BITFILE_INFO_STRUCT, fpga) == 84);
static_assert(sizeof(BUILD_INFO_STRUCT) == 1032);
static_assert(offsetof(BUILD_INFO_STRUCT, buildText) == 8);
