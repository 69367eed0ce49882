// Views and controls. A view has a frame in its superview's coordinates
// (y grows upwards), may be hidden, carries a tag and owns its subviews.
// Controls add the enabled state, a text value, a font and an action that
// user events send.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/ui_api.h"

namespace ui {

class Canvas;
class Window;

class UI_API View {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect Frame() const { return frame_; }
  void SetFrame(Rect frame) { frame_ = frame; }
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool hidden) { hidden_ = hidden; }
  // Hidden itself or through one of its superviews.
  bool IsHiddenOrHasHiddenAncestor() const;
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  View* Superview() const { return superview_; }
  Window* GetWindow() const;
  // Takes the view over and answers it.
  View* AddSubview(std::unique_ptr<View> view);
  template <typename T>
  T* AddSubview(std::unique_ptr<T> view) {
    return static_cast<T*>(AddSubview(std::unique_ptr<View>(std::move(view))));
  }
  const std::vector<std::unique_ptr<View>>& Subviews() const { return subviews_; }
  // This view or the first descendant (depth first) with the tag.
  View* ViewWithTag(int tag);
  // The frame in the window's content coordinates.
  Rect FrameInWindow() const;

  // Draws the view (not its subviews) into a picture of the window's
  // content, for the test hooks' snapshots. `frame` is in canvas pixels,
  // top-left origin.
  virtual void DrawPlaceholder(Canvas& canvas, int x, int y, int width, int height) const;

 private:
  friend class Window;
  Rect frame_;
  bool hidden_ = false;
  int tag_ = -1;
  View* superview_ = nullptr;
  Window* window_ = nullptr;  // set on a window's content view only
  std::vector<std::unique_ptr<View>> subviews_;
};

// The toolkit's one font: the system font. Its line height fixes the
// fitting height of text fields.
struct Font {
  double pointSize = 13;
  double LineHeight() const;
};

class UI_API Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  explicit Control(Rect frame = {});
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  const std::string& StringValue() const { return text_; }
  void SetStringValue(std::string text) { text_ = std::move(text); }
  Font GetFont() const { return font_; }
  void SetFont(Font font) { font_ = font; }
  // The action user events send; stands for target and selector together.
  void SetAction(Action action) { action_ = std::move(action); }
  bool HasAction() const { return static_cast<bool>(action_); }
  void SendAction();
  // The size the control would take to show its content.
  virtual Size FittingSize() const;

 private:
  bool enabled_ = true;
  std::string text_;
  Font font_;
  Action action_;
};

enum class ButtonType { kMomentaryPushIn, kSwitch };
enum class BezelStyle { kRounded, kTexturedSquare };

class UI_API Button : public Control {
 public:
  explicit Button(Rect frame = {});
  ButtonType GetButtonType() const { return type_; }
  void SetButtonType(ButtonType type) { type_ = type; }
  BezelStyle GetBezelStyle() const { return bezel_; }
  void SetBezelStyle(BezelStyle bezel) { bezel_ = bezel; }
  const std::string& Title() const { return StringValue(); }
  void SetTitle(std::string title) { SetStringValue(std::move(title)); }
  // 0 off, 1 on (check boxes).
  int State() const { return state_; }
  void SetState(int state) { state_ = state ? 1 : 0; }
  // What a mouse click does: a switch toggles its state, then the action
  // is sent.
  void PerformClick();
  void DrawPlaceholder(Canvas& canvas, int x, int y, int width, int height) const override;

 private:
  ButtonType type_ = ButtonType::kMomentaryPushIn;
  BezelStyle bezel_ = BezelStyle::kRounded;
  int state_ = 0;
};

class TextField;

// Told when the user starts and stops editing a text field.
class UI_API TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate();
  virtual void ControlTextDidBeginEditing(TextField& field);
  virtual void ControlTextDidEndEditing(TextField& field);
};

class UI_API TextField : public Control {
 public:
  explicit TextField(Rect frame = {});
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }
  bool IsBezeled() const { return bezeled_; }
  void SetBezeled(bool bezeled) { bezeled_ = bezeled; }
  bool DrawsBackground() const { return drawsBackground_; }
  void SetDrawsBackground(bool draws) { drawsBackground_ = draws; }
  TextFieldDelegate* Delegate() const { return delegate_; }
  void SetDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  // Height: the font's line height plus the bezel's insets.
  Size FittingSize() const override;
  void DrawPlaceholder(Canvas& canvas, int x, int y, int width, int height) const override;

 private:
  bool editable_ = true;
  bool bezeled_ = true;
  bool drawsBackground_ = true;
  TextFieldDelegate* delegate_ = nullptr;
};

struct MenuItem {
  std::string title;
  int tag = 0;
  bool enabled = true;
};

class UI_API PopUpButton : public Control {
 public:
  PopUpButton(Rect frame, bool pullsDown);
  bool PullsDown() const { return pullsDown_; }
  bool AutoenablesItems() const { return autoenables_; }
  void SetAutoenablesItems(bool on) { autoenables_ = on; }
  // A pop-up with entries always shows one: the first entry added to a list
  // with nothing selected becomes the selection.
  void AddItem(std::string title);
  void RemoveAllItems();
  int NumberOfItems() const { return static_cast<int>(items_.size()); }
  MenuItem* ItemAt(int index);
  // -1 when nothing is selected.
  int IndexOfSelectedItem() const { return selected_; }
  // Selects the entry; -1 clears the selection; other indexes are ignored.
  void SelectItemAt(int index);
  void DrawPlaceholder(Canvas& canvas, int x, int y, int width, int height) const override;

 private:
  bool pullsDown_;
  bool autoenables_ = true;
  std::vector<MenuItem> items_;
  int selected_ = -1;
};

enum class BoxType { kPrimary, kSeparator };
enum class BorderType { kNone, kLine, kBezel, kGroove };
enum class TitlePosition { kNoTitle, kAtTop };

class UI_API Box : public View {
 public:
  explicit Box(Rect frame = {});
  BoxType GetBoxType() const { return type_; }
  void SetBoxType(BoxType type) { type_ = type; }
  BorderType GetBorderType() const { return border_; }
  void SetBorderType(BorderType border) { border_ = border; }
  TitlePosition GetTitlePosition() const { return titlePosition_; }
  void SetTitlePosition(TitlePosition position) { titlePosition_ = position; }
  void DrawPlaceholder(Canvas& canvas, int x, int y, int width, int height) const override;

 private:
  BoxType type_ = BoxType::kPrimary;
  BorderType border_ = BorderType::kBezel;
  TitlePosition titlePosition_ = TitlePosition::kAtTop;
};

}  // namespace ui
