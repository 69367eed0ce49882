// The four ways the card SDK touches chips that act on every single access:
// an FPGA's programming register and a word of the flash window. Unlike the
// rest of the register window, which is memory as far as the code cares,
// these must reach the bus once per call, in program order; every access to
// them goes through here.
#pragma once

#include <cstdint>

uint32_t ReadProgrammingRegister(const volatile uint32_t* reg);
void WriteProgrammingRegister(volatile uint32_t* reg, uint32_t value);
uint32_t ReadFlashWord(const volatile uint32_t* word);
void WriteFlashWord(volatile uint32_t* word, uint32_t value);
