/*
 * Plays a scripted user in the recorder's settings dialog by posting work to the UI test queue one
 * step at a time. Each step finds the dialog afresh, posts one selection and then posts itself for
 * the next index; the last one records the pop-ups again and posts the closing click. The shared
 * script carries the choices in and the findings out, so its results are complete once the modal
 * session has ended.
 */
#include "host/recorder_options.h"

#include <algorithm>
#include <cctype>

#include "ui/test_hooks.h"
#include "ui/view.h"
#include "ui/window.h"

namespace host {

namespace {

std::string Lower(std::string text) {
  // Taking the character as unsigned keeps bytes above 127 from reaching tolower as negative
  // values, which is undefined behaviour.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::vector<std::string> Entries(ui::PopUpButton& popup) {
  std::vector<std::string> out;
  for (int i = 0; i < popup.NumberOfItems(); ++i) out.push_back(popup.ItemAt(i)->title);
  return out;
}

ui::PopUpButton* ShownPopUp(ui::Window* window, int tag) {
  if (!window) return nullptr;
  auto* popup = ui::test::ControlWithTag<ui::PopUpButton>(*window, tag);
  // A hidden pop-up counts as absent, so a choice aimed at it fails instead of changing something
  // the user could not see.
  return popup && !popup->IsHiddenOrHasHiddenAncestor() ? popup : nullptr;
}

std::string Quoted(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "\"" : ", \"") + e + "\"";
  return out.empty() ? "none" : out;
}

// The shown pop-ups the host works, their entries and selections.
void Look(ui::Window* window, std::map<int, std::vector<std::string>>& lists,
          std::map<int, int>& selected) {
  for (int tag : {kRecorderPrimaryFormatTag, kRecorderSequenceTypeTag, kRecorderVideoFormatTag,
                  kRecorderAudioFormatTag, kRecorderAudioTracksTag, kRecorderTimeCodeInputTag}) {
    if (ui::PopUpButton* popup = ShownPopUp(window, tag)) {
      lists[tag] = Entries(*popup);
      selected[tag] = popup->IndexOfSelectedItem();
    }
  }
}

// Step `index` of the script: make choice `index`, or close the dialog.
void Step(const std::shared_ptr<RecorderOptionsScript>& script, size_t index) {
  ui::Window* window = ui::test::FindWindow(kRecorderDialogTitle);
  if (!window) {
    if (script->failure.empty()) script->failure = "the settings dialog did not open";
    return;
  }
  if (index == 0) {
    script->dialogSeen = true;
    Look(window, script->lists, script->selected);
  }
  if (index < script->choices.size() && script->failure.empty()) {
    const RecorderChoice& choice = script->choices[index];
    ui::PopUpButton* popup = ShownPopUp(window, choice.tag);
    const std::vector<std::string> entries = popup ? Entries(*popup) : std::vector<std::string>{};
    const int match = popup ? MatchEntry(entries, choice.text) : -1;
    if (match < 0) {
      script->failure = "\"" + choice.text + "\" is not one entry of " + Quoted(entries);
    } else {
      ui::test::Post(ui::test::ChoosePopUpItem(choice.tag, match));
      // Posted after the selection, so the next step reads the lists as this choice left them.
      ui::test::Post(ui::test::Call([script, index] { Step(script, index + 1); }));
      return;
    }
  }
  Look(window, script->finalLists, script->finalSelected);
  const bool ok = script->ok && script->failure.empty();
  ui::test::Post(ui::test::Click(ok ? kRecorderOkTag : kRecorderCancelTag));
}

}  // namespace

int MatchEntry(const std::vector<std::string>& entries, const std::string& wanted) {
  const std::string w = Lower(wanted);
  // An empty text would be found inside every entry, so it is turned away first.
  if (w.empty()) return -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Whole-text matches win over partial ones: with "PCM" and "PCM 24", "pcm" gives 0, though
    // both entries contain it.
    if (Lower(entries[i]) == w) return int(i);
  }
  int found = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (Lower(entries[i]).find(w) == std::string::npos) continue;
    if (found >= 0) return -1;  // several hold it
    found = int(i);
  }
  return found;
}

void PostRecorderOptionsScript(const std::shared_ptr<RecorderOptionsScript>& script) {
  ui::test::Post(ui::test::Call([script] { Step(script, 0); }));
}

}  // namespace host
