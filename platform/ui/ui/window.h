// Windows, the responder that receives key presses, and the delegate that
// is asked before the close box closes a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/canvas.h"
#include "ui/geometry.h"
#include "ui/ui_api.h"

namespace ui {

class GraphicsContext;
class View;
class Window;

struct KeyEvent {
  uint16_t keyCode = 0;    // the hardware key (ui/key_codes.h)
  std::string characters;  // what the key typed, UTF-8
};

class UI_API Responder {
 public:
  virtual ~Responder();
  virtual bool AcceptsFirstResponder();
  virtual void KeyDown(const KeyEvent& event);
};

class UI_API WindowDelegate {
 public:
  virtual ~WindowDelegate();
  // Asked when the user clicks the close box; false keeps the window.
  virtual bool WindowShouldClose(Window& window);
};

enum WindowStyleMask : unsigned {
  kWindowStyleBorderless = 0,
  kWindowStyleTitled = 1u << 0,
  kWindowStyleClosable = 1u << 1,
  kWindowStyleMiniaturizable = 1u << 2,
  kWindowStyleResizable = 1u << 3,
  kWindowStyleTexturedBackground = 1u << 8,
};

enum class BackingStore { kRetained = 0, kNonretained = 1, kBuffered = 2 };

inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kFloatingWindowLevel = 3;
inline constexpr int kModalPanelWindowLevel = 8;

// The background a new window's content shows.
inline constexpr Color kWindowBackground{236, 236, 236, 255};

class UI_API Window {
 public:
  // `contentRect` places the content area on the screen (origin bottom-left).
  Window(Rect contentRect, unsigned styleMask, BackingStore backing, bool defer);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Rect ContentRect() const { return contentRect_; }
  View* ContentView() const { return content_.get(); }
  unsigned StyleMask() const { return styleMask_; }
  BackingStore Backing() const { return backing_; }
  bool IsDeferred() const { return defer_; }

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  int Level() const { return level_; }
  void SetLevel(int level) { level_ = level; }
  bool PreservesContentDuringLiveResize() const { return preservesContent_; }
  void SetPreservesContentDuringLiveResize(bool on) { preservesContent_ = on; }
  WindowDelegate* Delegate() const { return delegate_; }
  void SetDelegate(WindowDelegate* delegate) { delegate_ = delegate; }
  Responder* FirstResponder() const { return firstResponder_; }
  // Refused (false) for a responder that does not accept the role.
  bool MakeFirstResponder(Responder* responder);

  // Shows the window in front of the others and makes it the key window.
  void MakeKeyAndOrderFront();
  void OrderFront();
  // Takes the window off the screen.
  void OrderOut();
  bool IsVisible() const { return visible_; }
  bool IsKeyWindow() const;
  // Takes the window off the screen for good; it leaves the application's
  // window list. The object itself belongs to whoever created it.
  void Close();
  bool IsClosed() const { return closed_; }
  // The close box: asks the delegate and closes when it agrees.
  void PerformClose();

  // The pixels of the content area, drawn by graphics contexts.
  Canvas& BackingCanvas() { return canvas_; }
  // The window's graphics context (made on first use, lives with the window).
  GraphicsContext* Context();

 private:
  Rect contentRect_;
  unsigned styleMask_;
  BackingStore backing_;
  bool defer_;
  std::string title_;
  int level_ = kNormalWindowLevel;
  bool preservesContent_ = true;
  WindowDelegate* delegate_ = nullptr;
  Responder* firstResponder_ = nullptr;
  bool visible_ = false;
  bool closed_ = false;
  std::unique_ptr<View> content_;
  Canvas canvas_;
  std::unique_ptr<GraphicsContext> context_;
};

}  // namespace ui
