// The text of a result code for the user, and the small number-to-text
// helper of board names.
#pragma once

#include <cstddef>

#include "foundation/pn_err.h"

// Room enough for every text of the table.
inline constexpr size_t kPnErrorStringSize = 128;

// Writes the text of the code (codes outside the table: "Unknown
// Failure."), cut to capacity - 1 characters and terminated; returns 1.
int PnGetErrorString(PnErr code, char* text, size_t capacity = kPnErrorStringSize);

// Writes the decimal digits of value (a leading '-' when negative) and
// returns text, which must hold 12 characters. The radix is not used.
char* itoaq(int value, char* text, int radix);
