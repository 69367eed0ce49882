/*
 * Edits UTF-8 text together with the colour runs that cover it, and tracks the selection and the
 * first visible line along the way. Changes to part of the text go through one pattern: Clamp cuts
 * the range to the text, SplitAt makes run borders at both ends, the runs between are replaced or
 * recoloured, and Tidy restores the rule that runs are non-empty and neighbours differ. The user's
 * commands check editable_ and then use the same ReplaceCharacters as the program does.
 */
#include "ui/text_view.h"

#include <algorithm>
#include <cmath>

#include "ui/rtf_reader.h"

namespace ui {

namespace {

uint8_t ToByte(double component) {
  // Clamping first keeps the result in 0 to 255; 0.5 gives 127.5 and rounds to 128.
  return static_cast<uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}

// Bytes of the form 10xxxxxx continue a UTF-8 character, so a two-byte character has one of them
// and still counts as one column.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

Color TextColor::ToPixel() const {
  return Color{ToByte(red), ToByte(green), ToByte(blue), ToByte(alpha)};
}

TextView::TextView(Rect frame) : View(frame) {}

TextRange TextView::Clamp(TextRange range) const {
  const size_t size = content_.text.size();
  const size_t location = std::min(range.location, size);
  // Comparing the length with what is left avoids adding location and length, which could
  // overflow. In a text of 10 bytes, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
  return TextRange{location, std::min(range.length, size - location)};
}

TextColor TextView::ColorAt(size_t index) const {
  for (const TextRun& run : content_.runs) {
    if (index >= run.range.location && index < run.range.End()) return run.color;
  }
  return kDefaultTextColor;
}

void TextView::SetSelectedRange(TextRange range) { selection_ = Clamp(range); }

void TextView::SelectAll() { selection_ = TextRange{0, content_.text.size()}; }

void TextView::Delete() {
  if (!editable_) return;
  ReplaceCharacters(selection_, {});
  selection_ = TextRange{selection_.location, 0};
}

void TextView::InsertText(std::string_view text) {
  if (!editable_) return;
  const size_t at = selection_.location;
  ReplaceCharacters(selection_, text);
  // Set here because ReplaceCharacters leaves a bare insertion point in front of the new text, as
  // it counts as lying before the change.
  selection_ = TextRange{at + text.size(), 0};
  ScrollRangeToVisible(selection_);
}

// Returns the number of runs when `at` is the end of the text. Splitting a run {0, 10} at 4 leaves
// {0, 4} and {4, 6} and returns 1. Neighbours then share a colour until Tidy is called.
size_t TextView::SplitAt(size_t at) {
  auto& runs = content_.runs;
  for (size_t i = 0; i < runs.size(); ++i) {
    TextRun& run = runs[i];
    if (run.range.location == at) return i;
    if (at > run.range.location && at < run.range.End()) {
      // Built before the run is shortened, since its length comes from the run's old end.
      TextRun tail{TextRange{at, run.range.End() - at}, run.color};
      run.range.length = at - run.range.location;
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return i + 1;
    }
  }
  return runs.size();
}

void TextView::Tidy() {
  std::vector<TextRun> tidy;
  for (const TextRun& run : content_.runs) {
    if (run.range.length == 0) continue;
    if (!tidy.empty() && tidy.back().color == run.color &&
        tidy.back().range.End() == run.range.location) {
      tidy.back().range.length += run.range.length;
    } else {
      tidy.push_back(run);
    }
  }
  content_.runs = std::move(tidy);
}

void TextView::ReplaceCharacters(TextRange range, std::string_view text) {
  const TextRange r = Clamp(range);
  TextColor color = kDefaultTextColor;
  // The colour is chosen while the old runs are still whole: that of the byte before the range,
  // else that of the first character, else the default.
  if (r.location > 0) {
    color = ColorAt(r.location - 1);
  } else if (!content_.text.empty()) {
    color = ColorAt(0);
  }
  auto& runs = content_.runs;
  const size_t first = SplitAt(r.location);
  // Splitting at the end second keeps `first` valid, because this split can only insert behind it.
  // For an empty range both indices are equal and nothing is erased.
  const size_t last = SplitAt(r.End());
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(first),
             runs.begin() + static_cast<std::ptrdiff_t>(last));
  for (size_t i = first; i < runs.size(); ++i) {
    // Replacing {2, 2} in "abcdef" with three bytes moves the run that starts at 4 to 5. These
    // runs start at or after the range's end, so the subtraction cannot go below zero.
    runs[i].range.location = runs[i].range.location - r.length + text.size();
  }
  // Empty when text is merely deleted; Tidy then drops it.
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(first),
              TextRun{TextRange{r.location, text.size()}, color});
  content_.text.replace(r.location, r.length, text);
  Tidy();

  // Keep the selection on the same characters where it lay outside the change.
  const bool before = selection_.End() <= r.location;
  const bool after = selection_.location >= r.End();
  if (!before && after) {
    selection_.location = selection_.location - r.length + text.size();
  } else if (!before) {
    // The selection overlapped the change, so it shrinks to an insertion point behind the new
    // text. With the same replacement, {3, 2} becomes {5, 0}, while {4, 1} lies outside and
    // becomes {5, 1}.
    selection_ = TextRange{r.location + text.size(), 0};
  }
  // LineCount is at least 1, so the subtraction is sound even for an empty text.
  firstVisibleLine_ = std::min(firstVisibleLine_, LineCount() - 1);
}

void TextView::SetString(std::string_view text) {
  content_.text.assign(text);
  content_.runs.clear();
  if (!text.empty()) content_.runs.push_back(TextRun{TextRange{0, text.size()}, kDefaultTextColor});
  selection_ = TextRange{};
  firstVisibleLine_ = 0;
}

void TextView::SetTextColor(TextColor color, TextRange range) {
  const TextRange r = Clamp(range);
  if (r.length == 0) return;
  const size_t first = SplitAt(r.location);
  const size_t last = SplitAt(r.End());
  for (size_t i = first; i < last; ++i) content_.runs[i].color = color;
  Tidy();
}

void TextView::SetContent(AttributedText content) {
  // Whatever the runs say, every character ends up with exactly one colour.
  SetString(content.text);
  // Where runs overlap the later one wins, and characters that no run covers keep the default
  // colour from SetString.
  for (const TextRun& run : content.runs) SetTextColor(run.color, run.range);
}

bool TextView::ReadRtf(std::string_view data) {
  AttributedText read;
  // Read into a local first, so a failure leaves the view as it was. The ui:: is needed because
  // the member of the same name hides the free function.
  if (!ui::ReadRtf(data, read)) return false;
  SetContent(std::move(read));
  return true;
}

size_t TextView::LineCount() const {
  return static_cast<size_t>(std::count(content_.text.begin(), content_.text.end(), '\n')) + 1;
}

size_t TextView::LineOf(size_t index) const {
  const size_t end = std::min(index, content_.text.size());
  return static_cast<size_t>(std::count(content_.text.begin(), content_.text.begin() + end, '\n'));
}

size_t TextView::VisibleLineCount() const {
  const double lines = std::floor(Frame().size.height / font_.LineHeight());
  // Never 0, even in a very low view, as ScrollRangeToVisible counts back from the target line by
  // this number.
  return lines < 1 ? 1 : static_cast<size_t>(lines);
}

void TextView::ScrollRangeToVisible(TextRange range) {
  const size_t line = LineOf(range.location);
  const size_t visible = VisibleLineCount();
  if (line < firstVisibleLine_) {
    firstVisibleLine_ = line;
  } else if (line >= firstVisibleLine_ + visible) {
    firstVisibleLine_ = line - visible + 1;
  }
}

void TextView::DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h) const {
  canvas.FillRect(x, y, w, h, Color{160, 160, 160, 255});
  if (w > 2 && h > 2) canvas.FillRect(x + 1, y + 1, w - 2, h - 2, Color{255, 255, 255, 255});
  const int lineHeight = static_cast<int>(font_.LineHeight());
  const int charWidth = static_cast<int>(std::ceil(font_.pointSize * 0.6));
  const int bandHeight = std::max(1, lineHeight * 6 / 10);
  const std::string& text = content_.text;
  size_t index = 0;
  // Stops just behind the line break that ends the last line scrolled away.
  for (size_t line = 0; line < firstVisibleLine_ && index < text.size(); ++index) {
    if (text[index] == '\n') ++line;
  }
  const int right = x + w - 3, bottom = y + h - 3;
  int top = y + 3;
  int column = x + 4;
  // A line is drawn only if its full height fits above the lower margin.
  for (; index < text.size() && top + lineHeight <= bottom + 1; ++index) {
    const char c = text[index];
    if (c == '\n') {
      top += lineHeight;
      column = x + 4;
      continue;
    }
    // Skipped before the column moves on, so a character of several bytes takes one cell.
    if (IsContinuationByte(c)) continue;
    // Blanks and characters beyond the right margin draw nothing but still advance the column;
    // lines do not wrap.
    if (c != ' ' && c != '\t' && column + charWidth - 1 <= right) {
      canvas.FillRect(column, top + (lineHeight - bandHeight) / 2, charWidth - 1, bandHeight,
                      ColorAt(index).ToPixel());
    }
    column += charWidth;
  }
}

}  // namespace ui
