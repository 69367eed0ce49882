/*
 * Splits a file name from its end: extension first, then the run of digits before it, and the rest
 * is the prefix.
 */
#include "host/numbered_name.h"

namespace host {

std::string NumberedName::WithNumber(uintmax_t n) const {
  std::string text = std::to_string(n);
  if (text.size() < digits.size()) text.insert(0, digits.size() - text.size(), '0');
  return prefix + text + extension;
}

NumberedName SplitNumbered(const std::string& name) {
  NumberedName p;
  const size_t dot = name.rfind('.');
  // A dot in first place starts a hidden file's name, not an extension.
  const size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  p.extension = name.substr(stem);
  size_t start = stem;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  p.prefix = name.substr(0, start);
  p.digits = name.substr(start, stem - start);
  // Eighteen digits always fit in 64 bits, so stoull cannot overflow.
  if (!p.digits.empty() && p.digits.size() <= 18) {
    p.numbered = true;
    p.number = std::stoull(p.digits);
  }
  return p;
}

NumberedName SplitFrameName(const std::string& name) {
  NumberedName n = SplitNumbered(name);
  if (n.prefix.empty() && !n.digits.empty()) {
    // "0007.dpx" becomes "0" and "007", number 7; "5.dpx" keeps no digits and is unnumbered.
    n.prefix = n.digits.substr(0, 1);
    n.digits.erase(0, 1);
    n.numbered = !n.digits.empty();
    n.number = n.numbered ? std::stoull(n.digits) : 0;
  }
  return n;
}

}  // namespace host
