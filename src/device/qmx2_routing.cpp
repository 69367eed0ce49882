/*
 * Keeps register writes in append order in a fixed array inside the object, with no allocation.
 * The other append forms go through add, which alone checks the room, so a full list refuses them
 * all alike.
 */
#include "device/qmx2_routing.h"

#include <cstring>

bool CPyra2Routing::add(const Pyra2RoutingEntry& entry) {
  if (numEntries >= kPyra2RoutingMaxEntries) return false;
  entries[numEntries++] = entry;
  return true;
}

bool CPyra2Routing::addWithValue(const Pyra2RoutingEntry& entry, uint32_t value) {
  // Working on a copy leaves the shared select entry unchanged for its next use.
  Pyra2RoutingEntry copy = entry;
  copy.value = value;
  return add(copy);
}

bool CPyra2Routing::addWithRegisterAndValue(const Pyra2RoutingEntry& /*entry*/,
                                            uint32_t registerNumber, uint32_t value, uint32_t mask,
                                            uint32_t shift) {
  return add(Pyra2RoutingEntry{registerNumber, mask, shift, value});
}

Pyra2RoutingEntry CPyra2Routing::getRoutingEntry(uint32_t index) const {
  return entries[index < kPyra2RoutingMaxEntries ? index : 0];
}

void CPyra2Routing::clear() {
  numEntries = 0;
  std::memset(entries, 0, sizeof(entries));
}
