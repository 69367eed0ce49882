// Plain value types of the compositing host's plug-in interfaces (its
// general plug-in and file-output interfaces): integers, results, times,
// ratios, field labels and the image buffers ("worlds") it hands over.
#pragma once

#include <cstddef>
#include <cstdint>

using A_long = int32_t;
using A_u_long = uint32_t;
using A_short = int16_t;
using A_u_short = uint16_t;
using A_char = char;
using A_Boolean = uint8_t;
using A_FpLong = double;
using A_u_longlong = uint64_t;
using A_UTF16Char = char16_t;
// 16.16 fixed point.
using A_Fixed = int32_t;

// Result of every call in either direction: 0 success, anything else a
// failure the host shows or passes on.
using A_Err = int32_t;
inline constexpr A_Err A_Err_NONE = 0;
inline constexpr A_Err A_Err_GENERIC = 1;
inline constexpr A_Err A_Err_STRUCT = 2;
inline constexpr A_Err A_Err_PARAMETER = 3;
inline constexpr A_Err A_Err_ALLOC = 4;
// A suite the plug-in asked for is not offered.
inline constexpr A_Err A_Err_MISSING_SUITE = 13;

// A rational; pixel aspects are kept as one.
struct A_Ratio {
  A_long num;
  A_u_long den;
};

// A time of value / scale seconds.
struct A_Time {
  A_long value;
  A_u_long scale;
};

// The identifier the host gives a plug-in, and the plug-ins' own pointers
// the host hands back.
using AEGP_PluginID = A_long;
using AEGP_GlobalRefcon = void*;
using AEGP_DeathRefcon = void*;
using AEGP_IORefcon = void*;

// A block of host memory, moved by the host while unlocked.
struct AEGP_MemHandleOpaque;
using AEGP_MemHandle = AEGP_MemHandleOpaque*;

// Field label of a render: how the frames are made of fields.
enum : A_u_long {
  FIEL_Type_FRAME_RENDERED = 0,  // progressive
  FIEL_Type_INTERLACED = 1,
  FIEL_Type_HALF_HEIGHT = 2,
  FIEL_Type_FIELD_DOUBLED = 3,
};
enum : A_u_long {
  FIEL_Order_UPPER_FIRST = 0,
  FIEL_Order_LOWER_FIRST = 1,
};
inline constexpr A_u_long FIEL_Tag = 0x4649454C;  // 'FIEL'

struct FIEL_Label {
  A_u_long signature;  // FIEL_Tag
  A_short version;
  A_u_long type;   // FIEL_Type_...
  A_u_long order;  // FIEL_Order_...
  A_u_long reserved;
};

// An image the host hands a plug-in: rows top to bottom, `rowbytes` apart.
// The pixel layout follows from the render depth: 8-bit components are
// bytes A, R, G, B; 16-bit ones 16-bit words A, R, G, B spanning 0..32768;
// float ones 32-bit floats A, R, G, B spanning 0..1. Renders without alpha
// leave the A component out.
struct PF_EffectWorld {
  A_long world_flags;
  void* data;
  A_long rowbytes;
  A_long width;
  A_long height;
};

struct PF_Point {
  A_long h;
  A_long v;
};
