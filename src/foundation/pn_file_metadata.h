// Clip and frame metadata records. The file record travels byte for byte in
// media files (the WAV trailer) and in the clip side-car, so its layout is a
// file format: packed, little-endian, every offset fixed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "foundation/pn_err.h"
#include "foundation/pn_time_code.h"

static_assert(std::endian::native == std::endian::little,
              "metadata records are stored in memory order, which files hold little-endian");

// Flag bits of PnFileMetaData::flags: which groups of the record are valid.
enum : uint32_t {
  kPnMetaKeyCode = 0x1,
  kPnMetaTimeCode = 0x2,
  kPnMetaProject = 0x4,
  kPnMetaReelName = 0x8,
  kPnMetaDescription = 0x10,
  kPnMetaScene = 0x20,
  kPnMetaShot = 0x40,
  kPnMetaTake = 0x80,
  kPnMetaHostData = 0x100,
  kPnMetaAllGroups = 0x1FF,
};

// Flag bit of PnFrameMetaData::flags.
enum : uint32_t { kPnFrameMetaTimeCode = 0x2 };

enum : uint32_t {
  kPnFileMetaDataVersion = 1,
  kPnFileMetaDataSize = 4096,
  kPnFileMetaDataMarker = 0x12345678,
  kPnHostMetaDataVersion = 1,
  kPnHostMetaDataSize = 1532,
};

#pragma pack(push, 1)

// The host's metadata block inside PnFileMetaData (flag kPnMetaHostData).
struct PnHostMetaData {
  int32_t version;    // 1
  int32_t blockSize;  // 1532
  char originTimeCode[18];
  int32_t originTimeCodeScale;
  int32_t originTimeCodeRate;
  char alternateTimeCode[18];
  int32_t alternateTimeCodeScale;
  int32_t alternateTimeCodeRate;
  char originReelName[40];
  char alternateReelName[40];
  char comment[256];
  int32_t dataType;
  uint8_t reserved[1132];
};

// Clip metadata. Texts are zero-terminated UTF-8 within their fields.
struct PnFileMetaData {
  int32_t version;      // 1
  uint32_t flags;       // kPnMeta* bits
  uint8_t keyCode[14];  // an 8-byte value, a u32 and a u16, carried as a unit
  uint32_t timeCode;    // start time code, packed BCD
  uint32_t userBits;
  PnTimeCodeType timeCodeType;
  uint8_t dropFrame;
  uint32_t timeCodeScale;
  uint32_t timeCodeRate;
  char project[64];
  char reelName[32];
  char description[128];
  char scene[64];
  char shot[32];
  char take[32];
  PnHostMetaData hostMetaData;
  uint8_t reserved[2161];
  uint32_t recordSize;  // 4096
  uint32_t marker;      // 0x12345678
};

// Per-frame metadata.
struct PnFrameMetaData {
  uint32_t flags;  // kPnFrameMetaTimeCode
  uint8_t keyCode[14];
  uint32_t timeCode;  // packed BCD
  uint32_t userBits;
  PnTimeCodeType timeCodeType;
  uint8_t dropFrame;
  uint32_t timeCodeScale;
  uint32_t timeCodeRate;
};

#pragma pack(pop)

static_assert(sizeof(PnHostMetaData) == 1532);
static_assert(offsetof(PnHostMetaData, version) == 0);
static_assert(offsetof(PnHostMetaData, blockSize) == 4);
static_assert(offsetof(PnHostMetaData, originTimeCode) == 8);
static_assert(offsetof(PnHostMetaData, originTimeCodeScale) == 26);
static_assert(offsetof(PnHostMetaData, originTimeCodeRate) == 30);
static_assert(offsetof(PnHostMetaData, alternateTimeCode) == 34);
static_assert(offsetof(PnHostMetaData, alternateTimeCodeScale) == 52);
static_assert(offsetof(PnHostMetaData, alternateTimeCodeRate) == 56);
static_assert(offsetof(PnHostMetaData, originReelName) == 60);
static_assert(offsetof(PnHostMetaData, alternateReelName) == 100);
static_assert(offsetof(PnHostMetaData, comment) == 140);
static_assert(offsetof(PnHostMetaData, dataType) == 396);
static_assert(offsetof(PnHostMetaData, reserved) == 400);

static_assert(sizeof(PnFileMetaData) == 4096);
static_assert(offsetof(PnFileMetaData, version) == 0);
static_assert(offsetof(PnFileMetaData, flags) == 4);
static_assert(offsetof(PnFileMetaData, keyCode) == 8);
static_assert(offsetof(PnFileMetaData, timeCode) == 22);
static_assert(offsetof(PnFileMetaData, userBits) == 26);
static_assert(offsetof(PnFileMetaData, timeCodeType) == 30);
static_assert(offsetof(PnFileMetaData, dropFrame) == 34);
static_assert(offsetof(PnFileMetaData, timeCodeScale) == 35);
static_assert(offsetof(PnFileMetaData, timeCodeRate) == 39);
static_assert(offsetof(PnFileMetaData, project) == 43);
static_assert(offsetof(PnFileMetaData, reelName) == 107);
static_assert(offsetof(PnFileMetaData, description) == 139);
static_assert(offsetof(PnFileMetaData, scene) == 267);
static_assert(offsetof(PnFileMetaData, shot) == 331);
static_assert(offsetof(PnFileMetaData, take) == 363);
static_assert(offsetof(PnFileMetaData, hostMetaData) == 395);
static_assert(offsetof(PnFileMetaData, hostMetaData.originTimeCode) == 403);
static_assert(offsetof(PnFileMetaData, hostMetaData.originTimeCodeScale) == 421);
static_assert(offsetof(PnFileMetaData, hostMetaData.originTimeCodeRate) == 425);
static_assert(offsetof(PnFileMetaData, hostMetaData.alternateTimeCode) == 429);
static_assert(offsetof(PnFileMetaData, hostMetaData.alternateTimeCodeScale) == 447);
static_assert(offsetof(PnFileMetaData, hostMetaData.alternateTimeCodeRate) == 451);
static_assert(offsetof(PnFileMetaData, hostMetaData.originReelName) == 455);
static_assert(offsetof(PnFileMetaData, hostMetaData.alternateReelName) == 495);
static_assert(offsetof(PnFileMetaData, hostMetaData.comment) == 535);
static_assert(offsetof(PnFileMetaData, hostMetaData.dataType) == 791);
static_assert(offsetof(PnFileMetaData, reserved) == 1927);
static_assert(offsetof(PnFileMetaData, recordSize) == 4088);
static_assert(offsetof(PnFileMetaData, marker) == 4092);

static_assert(sizeof(PnFrameMetaData) == 39);
static_assert(offsetof(PnFrameMetaData, flags) == 0);
static_assert(offsetof(PnFrameMetaData, keyCode) == 4);
static_assert(offsetof(PnFrameMetaData, timeCode) == 18);
static_assert(offsetof(PnFrameMetaData, userBits) == 22);
static_assert(offsetof(PnFrameMetaData, timeCodeType) == 26);
static_assert(offsetof(PnFrameMetaData, dropFrame) == 30);
static_assert(offsetof(PnFrameMetaData, timeCodeScale) == 31);
static_assert(offsetof(PnFrameMetaData, timeCodeRate) == 35);

// Sets the record's version, size and marker and its host block's version
// and size: what every stored or merged record carries.
void PnSetFileMetaDataHeader(PnFileMetaData* meta);

// Merges the groups flagged in incoming into stored: copies exactly those
// groups, ORs their bits into stored's flags and sets the header. An incoming
// record with no group flagged changes nothing: kPnErrFailure. A null record:
// kPnErrInvalidParameter.
PnErr PnMergeFileMetaData(PnFileMetaData* stored, const PnFileMetaData* incoming);
