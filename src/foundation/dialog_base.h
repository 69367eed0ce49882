// CDialogBase: the base of every settings dialog. A subclass describes its
// dialog as a table of control rows, copied into the base at construction;
// the base builds the window from the table, fills the controls from the
// subclass's answers, hands every user action and timer tick to the
// subclass, and runs the window modally (or modeless).
#pragma once

#include <cstdint>
#include <string>

class CDialogMac;
class CUtilRect;

// Control types of a row.
enum DialogCtrlType : int32_t {
  kDialogCtrlButton = 1,       // push button, title = name
  kDialogCtrlEdit = 2,         // editable text field
  kDialogCtrlPopup = 3,        // pop-up list
  kDialogCtrlStatic = 4,       // label
  kDialogCtrlCheck = 5,        // check box, title = name
  kDialogCtrlPlaceholder = 6,  // nothing is created
  kDialogCtrlSeparator = 7,    // a line; vertical when narrower than 5 units
  kDialogCtrlStatus = 8,       // label redrawn only when its text changes
};

enum DialogCtrlState : int32_t {
  kDialogCtrlShown = 0,  // shown and enabled
  kDialogCtrlHidden = 1,
  kDialogCtrlDisabled = 2,  // shown, disabled
};

// One control row. Positions and sizes are in dialog units from the top
// left; the window uses twice these values, in points.
struct DialogCtrl {
  char name[32];  // zero-terminated; the title of buttons and check boxes
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t type;      // DialogCtrlType
  uint8_t color[4];  // red, green, blue, spare
  int32_t id;        // the key of every call
  int32_t reserved;  // not read by the dialog code
  int32_t state;     // DialogCtrlState
};
static_assert(sizeof(DialogCtrl) == 68);

// A row of a control table in the dialogs' grey (0x808080), shown; the
// name is cut to 31 characters. `reserved` is each dialog's own flag.
constexpr DialogCtrl DialogRow(const char* name, int left, int top, int width, int height,
                               DialogCtrlType type, int id, int32_t reserved = 0) {
  DialogCtrl row{};
  for (int i = 0; i < int(sizeof row.name) - 1 && name[i]; ++i) row.name[i] = name[i];
  row.left = left;
  row.top = top;
  row.width = width;
  row.height = height;
  row.type = type;
  row.color[0] = row.color[1] = row.color[2] = 0x80;
  row.id = id;
  row.reserved = reserved;
  row.state = kDialogCtrlShown;
  return row;
}

inline constexpr int kDialogMaxControls = 100;
// The size of the text buffers the base hands the subclass's text hooks;
// an override writes at most this many bytes, terminator included.
inline constexpr int kDialogTextSize = 1024;

class CDialogBase {
 public:
  CDialogBase();
  virtual ~CDialogBase();
  CDialogBase(const CDialogBase&) = delete;
  CDialogBase& operator=(const CDialogBase&) = delete;

  // Builds and shows the dialog. Modal: returns when it is closed, true
  // when it was closed as OK. Modeless: true once shown.
  virtual bool Open();
  // Modeless: closes the window as OK and deletes it. Modal: nothing.
  virtual int Close();
  // The single entry of the window: id -1 is the status tick, -2 the poll
  // tick, anything else a control's id.
  virtual void DialogProc(int id, int value);
  // A key pressed in the window, as a mapped key code or -1.
  virtual void DoHotKey(int key);
  // Brings the window in line with the subclass: full puts the subclass's
  // texts into the edit fields; otherwise their texts go to PushString.
  virtual void UpdateControls(bool full, bool unused);
  virtual void ReformatControls();

  // Table access by row index; out of range gives 0, null or empty.
  virtual void QueryControlColor(int index, char* red, char* green, char* blue);
  virtual void QueryControlSize(int index, CUtilRect& rect);
  virtual void QueryControlLocation(int index, CUtilRect& rect);
  virtual int QueryControlType(int index);
  virtual int QueryControlCount();
  virtual int QueryControlState(int index);
  virtual const char* QueryControlName(int index);

  // Subclass hooks (by control id).
  virtual int QueryControlValue(int id);
  virtual void QueryDialogSize(CUtilRect& rect);
  virtual int QueryControlId(int index);
  // The row index of the id, -1 when none.
  virtual int QueryControlNum(int id);
  virtual int QueryListControlCount(int id);
  // out holds kDialogTextSize bytes.
  virtual int QueryListControlString(int id, int n, char* out);
  virtual int QueryStaticString(int id, char* out);
  virtual int QueryHotKeyCount();
  virtual int QueryHotKey(int n);
  virtual void RegisterHotKeys(void* window, bool on);
  virtual int PushString(int id, const char* text);
  virtual int Reformat(int id);
  // Sets the text of a text control (edit or static) at once.
  virtual int SetString(int id, const char* text);
  // Result 1 closes the dialog as OK, 2 as cancel, 0 refreshes the
  // controls; anything else does nothing more.
  virtual int DoCommand(unsigned int id, unsigned int value);
  // The window follows at the next UpdateControls.
  virtual void SetControlState(int index, DialogCtrlState state);
  virtual void Poll();

 protected:
  // Copies a table (at most kDialogMaxControls rows) and sets the count.
  void SetControlTable(const DialogCtrl* rows, int count);
  // The number of rows the base uses: the count, limited to the table.
  int RowCount() const;

  CDialogMac* mWindow;  // owned; null when there is no window
  int32_t mCount;
  DialogCtrl mControls[kDialogMaxControls];
  std::string mTitle;  // narrow text
  void* mUserData;     // cleared by the base, the subclass's own
  int32_t mStatusMs;   // 0: no status tick
  int32_t mPollMs;     // 0: no poll tick
  bool mModeless;
  bool mReformatOnEdit;
  bool mFreePool;

 private:
  // Hands the current text of one edit field to PushString.
  void PushEditText(int id);
  void PushEditTexts();
  void CloseWindowObject();
};
