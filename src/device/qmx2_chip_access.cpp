/*
 * Passes each register or flash-word access straight to one mapped read or write call, keeping no
 * value between calls.
 */
#include "device/qmx2_chip_access.h"

#include "cardsim/user_client.h"

uint32_t ReadProgrammingRegister(const volatile uint32_t* reg) {
  return cardsim_mapped_read32(reg);
}

void WriteProgrammingRegister(volatile uint32_t* reg, uint32_t value) {
  cardsim_mapped_write32(reg, value);
}

uint32_t ReadFlashWord(const volatile uint32_t* word) { return cardsim_mapped_read32(word); }

void WriteFlashWord(volatile uint32_t* word, uint32_t value) {
  cardsim_mapped_write32(word, value);
}
