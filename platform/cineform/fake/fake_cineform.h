// Test hooks of the fake codec library, looked up by name like its entry
// points. The fake's payload: a coded sample is a small header (magic,
// width, height, seed, metadata size) followed by a metadata block of
// entries {tag, type, size, bytes}; decoding fills each 2-byte-per-pixel row
// with (seed + row + column) & 0xFF.
#pragma once

#include <cstdint>

#include "cineform/cfhd_interface.h"

extern "C" {

struct FakeCFHD_SampleHeader {
  char magic[4];  // "FKCF"
  uint32_t width;
  uint32_t height;
  uint32_t seed;
  uint32_t metadataSize;
};

// Calls of the named entry point since the library was loaded.
typedef int (*FakeCFHD_CallsFn)(const char* name);
// From now on the named entry point answers `code` without doing anything
// (0 restores it).
typedef void (*FakeCFHD_FailFn)(const char* name, CFHD_Error code);
// Codec and metadata instances not closed yet.
typedef int (*FakeCFHD_LiveObjectsFn)();
// The active metadata value (first 4 bytes) of a tag on a codec; 0 when the
// tag is not active.
typedef CFHD_Error (*FakeCFHD_ActiveValueFn)(void* codec, unsigned int tag, uint32_t* value);

// Forgets the counts and failures (the library may stay loaded between tests).
typedef void (*FakeCFHD_ResetFn)();

}  // extern "C"
