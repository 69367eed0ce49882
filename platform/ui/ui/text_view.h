// Rich text: a text view whose characters carry a colour, kept as runs.
// Text is UTF-8; ranges count bytes of it from the start of the text (the
// toolkit's unit of text everywhere). Ranges reaching past the end are cut
// to the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.h"
#include "ui/view.h"
#include "ui/ui_api.h"

namespace ui {

// A colour as the text system keeps it: calibrated RGB components and
// alpha in 0..1.
struct UI_API TextColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const TextColor&) const = default;
  // The nearest 8-bit pixel colour.
  Color ToPixel() const;
};

// The colour text has when nothing else was said.
inline constexpr TextColor kDefaultTextColor{0, 0, 0, 1};

struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t End() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

struct TextRun {
  TextRange range;
  TextColor color;
  bool operator==(const TextRun&) const = default;
};

// Text with its colour runs: together the runs cover the text in order,
// none is empty, and neighbours differ in colour.
struct AttributedText {
  std::string text;
  std::vector<TextRun> runs;
};

class UI_API TextView : public View {
 public:
  explicit TextView(Rect frame = {});

  // Only an editable view takes the user's editing commands (Delete,
  // InsertText); the program changes the text either way.
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }

  const std::string& String() const { return content_.text; }
  const std::vector<TextRun>& Runs() const { return content_.runs; }
  const AttributedText& Content() const { return content_; }
  // The colour of the character at the index (the default past the end).
  TextColor ColorAt(size_t index) const;

  TextRange SelectedRange() const { return selection_; }
  void SetSelectedRange(TextRange range);
  void SelectAll();

  // Editing commands. Delete removes the selection; InsertText replaces
  // it, takes the colour of the text before it (of the text it replaces
  // at the start, the default in an empty view), leaves the insertion
  // point after it and scrolls it into view.
  void Delete();
  void InsertText(std::string_view text);

  // Changes by the program, editable or not. New text takes its colour as
  // InsertText does; the selection is kept where it can be.
  void ReplaceCharacters(TextRange range, std::string_view text);
  void SetString(std::string_view text);
  void SetTextColor(TextColor color, TextRange range);
  // Replaces the whole content (the runs are tidied to the rule above).
  void SetContent(AttributedText content);
  // Reads a rich-text (RTF) document into the view; false, with the view
  // unchanged, when the data is not one (see ui/rtf_reader.h).
  bool ReadRtf(std::string_view data);

  // Lines are separated by "\n"; the view shows as many whole lines as its
  // height holds, from the first visible one.
  size_t LineCount() const;
  size_t FirstVisibleLine() const { return firstVisibleLine_; }
  size_t VisibleLineCount() const;
  // Scrolls the least that brings the line holding the range's start into
  // view.
  void ScrollRangeToVisible(TextRange range);

  // White paper; each shown line's runs as bands of their colour, one
  // character wide per character.
  void DrawPlaceholder(Canvas& canvas, int x, int y, int width, int height) const override;

 private:
  TextRange Clamp(TextRange range) const;
  // The run index that starts at `at`, splitting the run that spans it.
  size_t SplitAt(size_t at);
  void Tidy();
  size_t LineOf(size_t index) const;

  AttributedText content_;
  bool editable_ = true;
  TextRange selection_;
  size_t firstVisibleLine_ = 0;
  Font font_;
};

}  // namespace ui
