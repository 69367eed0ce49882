// What the card objects of the capture plug-in (the capture card, the deck
// control and the audio output) tell about their board alike: the board
// type text and display name built from the board scan's record, and the
// serial number text of registers 54 and 55.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_board_scan.h"

// The scanned name without the " - <board number>" the scan appends: the
// board's display name with its trailing blank. The record is only read.
std::string QMX2BoardTypeText(const OurBoardInfo& board);

// "Board: <index + 1> Type: <type>", where a few scanned names read as the
// names the cards are sold as, and the first "TAVI" and the first "PYRA"
// become "Tavi".
std::string QMX2BoardDisplayName(uint32_t boardIndex, const std::string& typeText);

// Register 54's bytes then register 55's, lowest first, and a NUL (9
// bytes). True when every character before the first NUL is a letter,
// digit, blank or '-'; the text is written either way.
bool QMX2SerialNumberText(uint32_t low, uint32_t high, char* text);

// What the card objects' GetBoardName and GetBoardTypeName give: the
// field's text while the board is open, else "Board Not Opened."; the
// result is `open`.
template <size_t N>
bool QMX2CopyBoardText(bool open, const char (&field)[N], char* text) {
  if (!open) {
    std::strcpy(text, "Board Not Opened.");
    return false;
  }
  CopyRecordText(text, field);
  return true;
}
