// A user at the recorder's settings dialog, scripted: the host posts the
// steps before it sends recmod_ShowOptions, and the dialog's modal session
// plays them. Each step looks at the dialog as it is then (a choice can
// change the lists of the others), picks the entry whose text matches,
// and at the end closes the dialog with Ok or Cancel. A choice no entry
// matches closes the dialog with Cancel, so nothing changes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The dialog's window title and the tags of the controls the host works.
inline constexpr char kRecorderDialogTitle[] = "QOR Capture Settings";
inline constexpr int kRecorderPrimaryFormatTag = 5006;
inline constexpr int kRecorderTimeCodeInputTag = 5026;
inline constexpr int kRecorderVideoFormatTag = 5040;
inline constexpr int kRecorderAudioFormatTag = 5042;
inline constexpr int kRecorderAudioTracksTag = 5044;
inline constexpr int kRecorderSequenceTypeTag = 5048;
inline constexpr int kRecorderOkTag = 5051;
inline constexpr int kRecorderCancelTag = 5052;

struct RecorderChoice {
  int tag = 0;
  std::string text;  // the entry: its whole text or a part only it holds, any case
};

struct RecorderOptionsScript {
  std::vector<RecorderChoice> choices;  // made in order
  bool ok = true;                       // how the dialog is closed
  // What the script saw and did.
  bool dialogSeen = false;
  // Every shown pop-up's entries and selection as the dialog opened, by tag.
  std::map<int, std::vector<std::string>> lists;
  std::map<int, int> selected;
  // The same once the choices were made, as the dialog closed.
  std::map<int, std::vector<std::string>> finalLists;
  std::map<int, int> finalSelected;
  // Why a choice was not made (empty when all were).
  std::string failure;
};

// Index of the entry that `wanted` names: the one whose text equals it
// (any case), else the only one that holds it; -1 when none or several do.
int MatchEntry(const std::vector<std::string>& entries, const std::string& wanted);

// Posts the script's steps for the next modal session; the script must
// live until the session has ended.
void PostRecorderOptionsScript(const std::shared_ptr<RecorderOptionsScript>& script);

}  // namespace host
