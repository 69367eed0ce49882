// Plain value types that cross the editing host's plug-in interfaces.
#pragma once

#include <cstddef>
#include <cstdint>

// The platform's 16-bit rectangle, edges in the order the platform keeps
// them. Host pictures report their bounds in it.
struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(Rect) == 8);
static_assert(offsetof(Rect, top) == 0 && offsetof(Rect, left) == 2 &&
              offsetof(Rect, bottom) == 4 && offsetof(Rect, right) == 6);

// A rectangle of pixels (right and bottom exclusive).
struct PrRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(PrRect) == 16);

// Host time in ticks; the time suite gives the ticks per second.
using PrTime = int64_t;
// Four-character pixel-format code of a host picture.
using PrPixelFormat = uint32_t;
// Result of a suite call: 0 success, anything else a failure.
using PrSuiteError = int32_t;
inline constexpr PrSuiteError kPrSuiteErrorNone = 0;
// The failures the stand-in host answers; a plug-in only tells 0 from
// non-zero, and passes a host failure on as its own result.
inline constexpr PrSuiteError kPrSuiteErrorFail = static_cast<PrSuiteError>(0x80000000u);
inline constexpr PrSuiteError kPrSuiteErrorInvalidParms = static_cast<PrSuiteError>(0x80000001u);
inline constexpr PrSuiteError kPrSuiteErrorOutOfMemory = static_cast<PrSuiteError>(0x80000002u);
inline constexpr PrSuiteError kPrSuiteErrorNotFound = static_cast<PrSuiteError>(0x80000003u);
inline constexpr PrSuiteError kPrSuiteErrorBufferTooSmall = static_cast<PrSuiteError>(0x80000004u);
inline constexpr PrSuiteError kPrSuiteErrorUnsupportedFormat =
    static_cast<PrSuiteError>(0x80000005u);
// The user stopped an export: the progress call answers it.
inline constexpr PrSuiteError kPrSuiteErrorExportCancelled = static_cast<PrSuiteError>(0x80000010u);

// The host's text unit: UTF-16, zero-terminated.
using prUTF16Char = char16_t;

// An opaque host picture.
struct PPixRec;
using PPixHand = PPixRec**;

// How a picture's pixels are to be reached (0 is the read-only access the
// frame objects ask for).
using PrPPixBufferAccess = int32_t;
inline constexpr PrPPixBufferAccess kPrPPixBufferAccessReadOnly = 0;

// A host parameter value, tagged with its type number.
enum PrParamType : int32_t {
  kPrParamType_Int8 = 1,
  kPrParamType_Int16 = 2,
  kPrParamType_Int32 = 3,
  kPrParamType_Int64 = 4,
  kPrParamType_Float32 = 5,
  kPrParamType_Float64 = 6,
  kPrParamType_Bool = 7,
  kPrParamType_Point = 8,
};

struct PrParamPoint {
  double x;
  double y;
};

struct PrParam {
  PrParamType mType;
  union {
    int8_t mInt8;
    int16_t mInt16;
    int32_t mInt32;
    int64_t mInt64;
    float mFloat32;
    double mFloat64;
    uint8_t mBool;
    PrParamPoint mPoint;
  };
};
