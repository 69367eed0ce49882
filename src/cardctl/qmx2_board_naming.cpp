#include "cardctl/qmx2_board_naming.h"

#include <cstring>

#include "cardctl/qmx2_record_text.h"

namespace {

// The scan appends " - <board number>" to the display name.
constexpr size_t kScanNumberSuffix = 3;

void ReplaceFirst(std::string& text, const char* from, const char* to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, std::strlen(from), to);
}

bool SerialCharacter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-';
}

}  // namespace

std::string QMX2BoardTypeText(const OurBoardInfo& board) {
  // The scanned name may fill its field; it is read within the field.
  std::string text(board.description, RecordTextLength(board.description));
  text.resize(text.size() >= kScanNumberSuffix ? text.size() - kScanNumberSuffix : 0);
  return text;
}

std::string QMX2BoardDisplayName(uint32_t boardIndex, const std::string& typeText) {
  // A few scanned names read better under the names the cards are sold as.
  std::string shown = typeText;
  if (typeText == "PYRA RuRovaruv  ") shown = "RuRovaruv  ";
  if (typeText == "PYRA 2K  ") shown = "Tavi 3  ";
  std::string display = "Board: " + std::to_string(uint64_t{boardIndex} + 1) + " Type: " + shown;
  ReplaceFirst(display, "TAVI", "Tavi");
  ReplaceFirst(display, "PYRA", "Tavi");
  return display;
}

bool QMX2SerialNumberText(uint32_t low, uint32_t high, char* text) {
  for (int i = 0; i < 4; ++i) {
    text[i] = static_cast<char>((low >> (8 * i)) & 0xFF);
    text[4 + i] = static_cast<char>((high >> (8 * i)) & 0xFF);
  }
  text[8] = 0;
  for (int i = 0; i < 8 && text[i] != 0; ++i) {
    if (!SerialCharacter(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}
