/*
 * Implements the view tree and the state, sizing and placeholder drawing of its controls.
 * AddSubview makes each link in both directions: the parent owns the child, and the child keeps a
 * plain pointer back. Hidden state, window and window coordinates are found by walking up those
 * pointers, tags by walking down. Controls keep their text in Control, so a pop-up's selection is
 * mirrored there. Drawing works in canvas pixels and mutes colours through Faded when a control is
 * disabled.
 */
#include "ui/view.h"

#include <algorithm>
#include <cmath>

#include "ui/canvas.h"
#include "ui/window.h"

namespace ui {

namespace {

Color Shade(uint8_t level) { return Color{level, level, level, 255}; }

// Disabled controls are drawn faded halfway into the window's background.
Color Faded(Color c, bool enabled) {
  if (enabled) return c;
  // The bytes are promoted to int before the addition, so sums above 255 do not wrap. Level 80
  // against the background's 236 gives 316 / 2 = 158.
  auto mix = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) / 2); };
  return Color{mix(c.r, kWindowBackground.r), mix(c.g, kWindowBackground.g),
               mix(c.b, kWindowBackground.b), 255};
}

// Fills the whole rectangle with the border colour, then covers all but a one-pixel rim with the
// fill. A 12 by 12 outline has a 10 by 10 inside; at a width or height of 2 or less only the
// border colour shows.
void Outline(Canvas& canvas, int x, int y, int w, int h, Color border, Color fill) {
  canvas.FillRect(x, y, w, h, border);
  if (w > 2 && h > 2) canvas.FillRect(x + 1, y + 1, w - 2, h - 2, fill);
}

}  // namespace

View::View(Rect frame) : frame_(frame) {}

View::~View() = default;

bool View::IsHiddenOrHasHiddenAncestor() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->hidden_) return true;
  }
  return false;
}

Window* View::GetWindow() const {
  // Only a content view carries window_, so the search must reach the root. A tree not attached to
  // a window answers null.
  const View* v = this;
  while (v->superview_) v = v->superview_;
  return v->window_;
}

View* View::AddSubview(std::unique_ptr<View> view) {
  if (!view) return nullptr;
  // The back pointer has to be set before the move below empties `view`.
  view->superview_ = this;
  subviews_.push_back(std::move(view));
  return subviews_.back().get();
}

View* View::ViewWithTag(int tag) {
  // Views start with tag -1, so looking for -1 finds the first view that was never given a tag.
  if (tag_ == tag) return this;
  for (auto& sub : subviews_) {
    if (View* found = sub->ViewWithTag(tag)) return found;
  }
  return nullptr;
}

Rect View::FrameInWindow() const {
  Rect r = frame_;
  // Stops before the root, whose own origin is not added because its inside is already the
  // window's content space. A view at (5, 5) in a box at (10, 20) on the content view lands at
  // (15, 25).
  for (const View* v = superview_; v && v->superview_; v = v->superview_) {
    r.origin.x += v->frame_.origin.x;
    r.origin.y += v->frame_.origin.y;
  }
  return r;
}

void View::DrawPlaceholder(Canvas&, int, int, int, int) const {}

// Rounded up to whole units: 13 points give 15.6, hence 16.
double Font::LineHeight() const { return std::ceil(pointSize * 1.2); }

Control::Control(Rect frame) : View(frame) {}

void Control::SendAction() {
  if (action_) action_(*this);
}

Size Control::FittingSize() const {
  // Estimates the width from the font size instead of measuring glyphs, counting the bytes of the
  // text. At 13 points a character takes 8, so "OK" needs 2 * 8 + 8 = 24 by 16 + 6 = 22.
  double charWidth = std::ceil(font_.pointSize * 0.6);
  return Size{static_cast<double>(text_.size()) * charWidth + 8, font_.LineHeight() + 6};
}

Button::Button(Rect frame) : Control(frame) {}

void Button::PerformClick() {
  // The state flips before the action is sent, so the action already reads the new value. Other
  // button types keep their state.
  if (type_ == ButtonType::kSwitch) state_ = state_ ? 0 : 1;
  SendAction();
}

void Button::DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h) const {
  if (type_ == ButtonType::kSwitch) {
    // The check box is at most 12 pixels and shrinks to fit, centred vertically: a height of 20
    // puts it 4 pixels below the top.
    int side = std::min(12, std::min(w, h));
    int top = y + (h - side) / 2;
    Outline(canvas, x, top, side, side, Faded(Shade(80), IsEnabled()), Shade(255));
    // The mark is inset by 3 on each side, so a box of 6 or less has no room for it.
    if (state_ && side > 6) {
      canvas.FillRect(x + 3, top + 3, side - 6, side - 6, Faded(Shade(40), IsEnabled()));
    }
    return;
  }
  Outline(canvas, x, y, w, h, Faded(Shade(120), IsEnabled()), Faded(Shade(210), IsEnabled()));
}

TextFieldDelegate::~TextFieldDelegate() = default;
void TextFieldDelegate::ControlTextDidBeginEditing(TextField&) {}
void TextFieldDelegate::ControlTextDidEndEditing(TextField&) {}

TextField::TextField(Rect frame) : Control(frame) {}

Size TextField::FittingSize() const {
  Size s = Control::FittingSize();
  // Replaces only the height and keeps the width of Control. At 13 points a bezeled field is 22
  // high, a plain one 18.
  s.height = GetFont().LineHeight() + (bezeled_ ? 6 : 2);
  return s;
}

void TextField::DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h) const {
  if (bezeled_) {
    Outline(canvas, x, y, w, h, Faded(Shade(150), IsEnabled()), Shade(255));
  } else if (drawsBackground_) {
    canvas.FillRect(x, y, w, h, Shade(255));
  } else {
    // A label: a faint band where its text runs.
    canvas.FillRect(x, y, w, h, Faded(Shade(222), IsEnabled()));
  }
}

PopUpButton::PopUpButton(Rect frame, bool pullsDown) : Control(frame), pullsDown_(pullsDown) {}

void PopUpButton::AddItem(std::string title) {
  items_.push_back(MenuItem{std::move(title), 0, true});
  // Selects entry 0, not the one just added; the two differ when the selection of a filled list
  // was cleared with -1.
  if (selected_ < 0) SelectItemAt(0);
}

void PopUpButton::RemoveAllItems() {
  items_.clear();
  // Back to -1, so that the next AddItem selects its entry again.
  selected_ = -1;
  SetStringValue("");
}

MenuItem* PopUpButton::ItemAt(int index) {
  if (index < 0 || index >= NumberOfItems()) return nullptr;
  // Points into the vector, so adding or removing items can invalidate it.
  return &items_[index];
}

void PopUpButton::SelectItemAt(int index) {
  if (index == -1) {
    selected_ = -1;
    SetStringValue("");
  } else if (index >= 0 && index < NumberOfItems()) {
    selected_ = index;
    // The title is copied at this moment; changing it later through ItemAt leaves the shown text
    // alone until the entry is selected again. No action is sent.
    SetStringValue(items_[index].title);
  }
}

void PopUpButton::DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h) const {
  Outline(canvas, x, y, w, h, Faded(Shade(120), IsEnabled()), Faded(Shade(245), IsEnabled()));
  // The arrow mark is 6 by 4 pixels, starting 12 from the right edge, and is left out when the
  // button is too small.
  if (w > 16 && h > 8)
    canvas.FillRect(x + w - 12, y + h / 2 - 2, 6, 4, Faded(Shade(60), IsEnabled()));
}

Box::Box(Rect frame) : View(frame) {}

void Box::DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h) const {
  if (type_ != BoxType::kSeparator) {
    Outline(canvas, x, y, w, h, Shade(170), kWindowBackground);
    return;
  }
  // A groove: a dark line with a light one beside it, across the long side.
  if (w >= h) {
    // A square counts as horizontal. With a height of 5 the dark line is on row 2 and the light
    // one on row 3.
    canvas.FillRect(x, y + h / 2, w, 1, Shade(160));
    canvas.FillRect(x, y + h / 2 + 1, w, 1, Shade(255));
  } else {
    canvas.FillRect(x + w / 2, y, 1, h, Shade(160));
    canvas.FillRect(x + w / 2 + 1, y, 1, h, Shade(255));
  }
}

}  // namespace ui
