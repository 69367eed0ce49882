// A small settings dialog built on CDialogBase the way the plug-ins build
// theirs: a control table, answers from its own state, and a log of every
// call the base makes into it.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dialog_base.h"
#include "foundation/dialog_mac.h"

namespace sample {

// Each id ties one row of kTable to the answers Dialog gives for it, so a control added here needs
// a row there and, if it carries a value, a case in the overrides below.
enum Id : int {
  kOk = 5000,
  kCancel = 5001,
  kFormatLabel = 5002,
  kFormat = 5003,
  kRate = 5004,
  kLoop = 5005,
  kOffset = 5006,
  kStatus = 5007,
  kLine = 5008,
  kColumn = 5009,
  kSpare = 5010,
  kAdvanced = 5011,
  kApply = 5012,
};

// The largest control reaches right 340 and bottom 247 units.
inline const DialogCtrl kTable[] = {
    {"OK", 260, 225, 80, 22, kDialogCtrlButton, {0x80, 0x80, 0x80, 0}, kOk, 1, 0},
    {"Cancel", 170, 225, 80, 22, kDialogCtrlButton, {0x80, 0x80, 0x80, 0}, kCancel, 1, 0},
    {"Format", 10, 10, 60, 12, kDialogCtrlStatic, {0x80, 0x80, 0x80, 0}, kFormatLabel, 0, 0},
    {"", 80, 10, 150, 20, kDialogCtrlPopup, {0x80, 0x80, 0x80, 0}, kFormat, 0, 0},
    {"", 80, 40, 150, 20, kDialogCtrlPopup, {0x80, 0x80, 0x80, 0}, kRate, 0, 0},
    {"Loop", 10, 70, 100, 16, kDialogCtrlCheck, {0x80, 0x80, 0x80, 0}, kLoop, 0, 0},
    {"", 80, 100, 100, 20, kDialogCtrlEdit, {0x80, 0x80, 0x80, 0}, kOffset, 0, 0},
    {"", 10, 130, 200, 12, kDialogCtrlStatus, {0x80, 0x80, 0x80, 0}, kStatus, 0, 0},
    {"", 10, 150, 320, 1, kDialogCtrlSeparator, {0x80, 0x80, 0x80, 0}, kLine, 0, 0},
    {"", 250, 10, 1, 108, kDialogCtrlSeparator, {0x80, 0x80, 0x80, 0}, kColumn, 0, 0},
    {"", 10, 170, 50, 12, kDialogCtrlPlaceholder, {0x80, 0x80, 0x80, 0}, kSpare, 0, 0},
    {"Advanced", 10, 190, 100, 16, kDialogCtrlCheck, {0x80, 0x80, 0x80, 0}, kAdvanced, 0, 1},
    {"Apply", 80, 225, 80, 22, kDialogCtrlButton, {0x80, 0x80, 0x80, 0}, kApply, 0, 2},
};
// Counted from the array itself, so a row added to kTable reaches SetControlTable without a second
// edit.
inline constexpr int kRows = sizeof kTable / sizeof kTable[0];

inline const std::vector<std::string> kFormats = {"HD 1080", "HD 720", "SD 486"};
// The outer index is the format and the inner one the rate: format 1 offers 50, 59.94 and 60.
// There must be a row for every entry of kFormats, since kRates[format] is read without a range
// check.
inline const std::vector<std::vector<std::string>> kRates = {
    {"23.98", "24", "25", "29.97"}, {"50", "59.94", "60"}, {"29.97"}};

struct Options {
  int statusMs = 0;
  int pollMs = 0;
  bool modeless = false;
  bool reformatOnEdit = false;
  bool freePool = false;
};

class Dialog : public CDialogBase {
 public:
  explicit Dialog(Options o = {}) {
    SetControlTable(kTable, kRows);
    mTitle = "Sample Settings";
    mStatusMs = o.statusMs;
    mPollMs = o.pollMs;
    mModeless = o.modeless;
    mReformatOnEdit = o.reformatOnEdit;
    mFreePool = o.freePool;
  }

  CDialogMac* Window() const { return mWindow; }

  // The subclass's own state.
  int format = 1;
  // An index into kRates[format], so it means something only together with the current format.
  int rate = 0;
  bool loop = false;
  std::string offset = "00:00:00:00";
  std::string status = "Idle";

  // What the base asked of it.
  std::vector<std::pair<unsigned, unsigned>> commands;
  std::vector<std::pair<int, std::string>> pushes;
  std::vector<int> ticks;  // -1 status, -2 poll, as they arrived
  std::vector<int> hotKeys;
  int polls = 0;
  int reformats = 0;

  // Negative ids are noted before the base handles them, so ticks keeps the order of arrival
  // whatever the base then does.
  void DialogProc(int id, int value) override {
    if (id < 0) ticks.push_back(id);
    CDialogBase::DialogProc(id, value);
  }
  int QueryControlValue(int id) override {
    switch (id) {
      case kFormat: return format;
      case kRate: return rate;
      case kLoop: return loop ? 1 : 0;
      default: return 0;
    }
  }
  // The rate count follows the current format, 4 for format 0 but 1 for format 2, so a count read
  // before a format change no longer holds after it.
  int QueryListControlCount(int id) override {
    if (id == kFormat) return static_cast<int>(kFormats.size());
    if (id == kRate) return static_cast<int>(kRates[format].size());
    return 0;
  }
  // Every id but kFormat is answered from the rates, and n must be below the count given above.
  // The buffer must hold kDialogTextSize bytes; longer text is cut and still terminated.
  int QueryListControlString(int id, int n, char* out) override {
    const std::string& s = id == kFormat ? kFormats[n] : kRates[format][n];
    std::snprintf(out, kDialogTextSize, "%s", s.c_str());
    return 0;
  }
  int QueryStaticString(int id, char* out) override {
    std::string s = id == kOffset ? offset : id == kStatus ? status : "Format";
    std::snprintf(out, kDialogTextSize, "%s", s.c_str());
    return 0;
  }
  int PushString(int id, const char* text) override {
    pushes.emplace_back(id, text);
    if (id == kOffset) offset = text;
    return 0;
  }
  // Digits typed without separators become time code.
  int Reformat(int id) override {
    // Counted before the checks, so calls that change nothing show up too.
    ++reformats;
    // Text that already has its separators is 11 characters long and leaves here unchanged.
    if (id != kOffset || offset.empty() || offset.size() > 8) return 0;
    for (char c : offset) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    }
    // Zeros fill from the left, so the digits typed last are the lowest: "1234" becomes "00001234"
    // and then "00:00:12:34".
    std::string d = std::string(8 - offset.size(), '0') + offset;
    offset = d.substr(0, 2) + ":" + d.substr(2, 2) + ":" + d.substr(4, 2) + ":" + d.substr(6, 2);
    return 0;
  }
  int DoCommand(unsigned int id, unsigned int value) override {
    commands.emplace_back(id, value);
    switch (id) {
      case kOk: return 1;
      case kCancel: return 2;
      case kFormat:
        format = static_cast<int>(value);
        // The old index may not exist in the new format's list: rate 2 is valid for format 1 but
        // past the end for format 2.
        rate = 0;
        return 0;
      case kRate: rate = static_cast<int>(value); return 0;
      case kLoop: {
        // The state is read from the window, not from value, so mWindow must be set by now; if the
        // call leaves state untouched, the box counts as off.
        int state = 0;
        mWindow->GetControlValue(kDialogCtrlCheck, kLoop, &state);
        loop = state != 0;
        return 0;
      }
      default: return 0;
    }
  }
  void DoHotKey(int key) override { hotKeys.push_back(key); }
  void Poll() override { ++polls; }
};

}  // namespace sample
