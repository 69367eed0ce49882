// Every description list of a capture card object, as text: counts, each
// row (and the one past the end), defaults and carry-overs, under every
// primary format of the board and every second-format choice. The golden
// files under golden/ hold the same text written from the lists'
// description (make_golden.py), so a difference is a list that changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cardctl/qmx2_card2.h"

struct Card2DumpAccess {
  // A newly opened card object on the board, in a usage mode; it stays
  // open until the test ends.
  std::function<CQMX2Card2&(int usageMode)> open;
  // Sets a card register directly (for the bits read at open or per call).
  std::function<void(uint32_t reg, uint32_t value)> setRegister;
};

std::string DumpCard2Descriptions(const std::string& boardName, uint32_t boardID,
                                  const Card2DumpAccess& access);
