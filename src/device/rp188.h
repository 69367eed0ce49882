// One SMPTE RP 188 time code as the card reports and accepts it: read from
// and written to the RP 188 registers and carried in every Carousel frame
// stamp. Copied as a unit between the driver, the card object and callers.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct RP188_STRUCT {
  uint32_t DBB;        // distributed binary bits; bits 24-31: the time code's source
  uint32_t Bits0_31;   // time-code bits 0-31 (frames, seconds, their binary groups)
  uint32_t Bits32_63;  // time-code bits 32-63 (minutes, hours, their binary groups)
};
#pragma pack(pop)

static_assert(sizeof(RP188_STRUCT) == 12);
static_assert(offsetof(RP188_STRUCT, DBB) == 0);
static_assert(offsetof(RP188_STRUCT, Bits0_31) == 4);
static_assert(offsetof(RP188_STRUCT, Bits32_63) == 8);
