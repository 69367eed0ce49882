// Applying a routing list to the card at once.
#include "device/qmx2_card.h"

bool CQMX2Card::OutputRoutingTable(Pyra2RoutingTable* table) {
  if (!table || table->numEntries > kPyra2RoutingMaxEntries) return false;
  bool ok = true;
  for (uint32_t i = 0; i < table->numEntries; ++i) {
    const Pyra2RoutingEntry& e = table->entries[i];
    ok &= WriteRegister(e.registerNumber, e.value, e.mask, e.shift);
  }
  return ok;
}
