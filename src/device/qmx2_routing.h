// A crosspoint routing: a short list of register writes, each setting one
// crosspoint's source. Written to the card at once or handed to the driver
// with a frame so that it applies in step with that frame; the driver reads
// it in place, so the layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

struct Pyra2RoutingEntry {
  uint32_t registerNumber;
  uint32_t mask;
  uint32_t shift;
  uint32_t value;
};

constexpr uint32_t kPyra2RoutingMaxEntries = 15;

struct Pyra2RoutingTable {
  uint32_t numEntries;  // entries in use, 0 to 15
  Pyra2RoutingEntry entries[kPyra2RoutingMaxEntries];
};

static_assert(sizeof(Pyra2RoutingEntry) == 16);
static_assert(offsetof(Pyra2RoutingEntry, mask) == 4);
static_assert(offsetof(Pyra2RoutingEntry, shift) == 8);
static_assert(offsetof(Pyra2RoutingEntry, value) == 12);
static_assert(sizeof(Pyra2RoutingTable) == 244);
static_assert(offsetof(Pyra2RoutingTable, entries) == 4);

// The list with its operations; the same bytes as the plain table, so its
// address can go to the driver as one.
class CPyra2Routing : public Pyra2RoutingTable {
 public:
  CPyra2Routing() { clear(); }

  // Appends a copy; false, and no change, when 15 entries are held.
  bool add(const Pyra2RoutingEntry& entry);
  // As add, with the entry's value replaced.
  bool addWithValue(const Pyra2RoutingEntry& entry, uint32_t value);
  // As add, with an entry made of the four numbers; `entry` is not used.
  bool addWithRegisterAndValue(const Pyra2RoutingEntry& entry, uint32_t registerNumber,
                               uint32_t value, uint32_t mask, uint32_t shift);
  // The slot at index (used or not) when index < 15, else slot 0.
  Pyra2RoutingEntry getRoutingEntry(uint32_t index) const;
  // Count 0 and every slot zero.
  void clear();
};

static_assert(sizeof(CPyra2Routing) == sizeof(Pyra2RoutingTable));
