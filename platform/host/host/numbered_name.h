// A file name as a member of a numbered run: the text before its number,
// the number's digits, and the extension ("shot0007.dpx": "shot", "0007",
// ".dpx").
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct NumberedName {
  std::string prefix;
  std::string digits;
  std::string extension;  // with its dot; empty without one
  // Digits there, few enough to count (at most 18).
  bool numbered = false;
  uintmax_t number = 0;

  // The name of another number of the run: its digits in at least as
  // many places, zeros before.
  std::string WithNumber(uintmax_t n) const;
};

NumberedName SplitNumbered(const std::string& name);
// The same as the exporter reads the name of a first frame: a name of
// digits only keeps its first as the name ("0000.dpx": "0", "000").
NumberedName SplitFrameName(const std::string& name);

}  // namespace host
