// What the capture command asks of the recorder's settings dialog and of
// the software card: the dialog script's choices by entry text, made one
// after another on the dialog as it is then, and the card's input status
// word for a format named as the recorder names it.
#include "host/recorder_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/recorder_card.h"
#include "ui/application.h"
#include "ui/geometry.h"
#include "ui/test_hooks.h"
#include "ui/view.h"
#include "ui/window.h"

namespace {

using host::MatchEntry;

TEST(RecorderOptions, AnEntryIsNamedByItsWholeTextOrAPartOnlyItHolds) {
  const std::vector<std::string> entries = {"720x486 @ 29.97i", "720x486 (Wide) @ 29.97i",
                                            "1920x1080 @ 29.97i", "DPX", "DPX (10-bit log)"};
  const std::pair<const char*, int> cases[] = {
      {"720x486 @ 29.97i", 0},  // exact, though another entry holds it too
      {"dpx", 3},               // any case, exact wins over the longer entry
      {"(wide)", 1},            // the only one holding it
      {"1920", 2},
      {"29.97i", -1},  // several hold it
      {"TIFF", -1},
      {"", -1},
  };
  for (const auto& [wanted, index] : cases) EXPECT_EQ(MatchEntry(entries, wanted), index) << wanted;
}

TEST(RecorderOptions, InputStatusCarriesTheFormatsRateGeometryAndScan) {
  struct Case {
    const char* name;
    bool ok;
    uint32_t status;
    int16_t timeBase;
  };
  const Case cases[] = {
      // rate code bits 0-2 (bit 3 in bit 28), geometry bits 4-6, progressive bit 7
      {"720x486 @ 29.97i", true, 0x14, 29},
      {"720x480 (Wide) @ 29.97i", true, 0x14, 29},
      {"720x576 @ 25.00i", true, 0x25, 25},
      {"1280x720 @ 59.94p", true, 0x32, 59},
      {"1280x720 @ 50.00p", true, 0x10000030, 50},
      {"1280x720 @ 23.976p", true, 0x32, 23},  // travels in the 59.94 signal
      {"1920x1080 @ 29.97i", true, 0x44, 29},
      {"1920x1080 @ 25.00sF", true, 0x45, 25},
      {"1920x1080 @ 23.976sF", true, 0x47, 23},
      {"1920x1080 @ 24.00p", true, 0xC6, 24},
      {"1920x1080 @ 59.94i", false, 0, 0},
      {"1920x1080 @ 59.94p", true, 0x4444, 59},  // two links, on inputs 1 and 2
      {"1920x1080 @ 50.00p", true, 0x4545, 50},
      {"2048x1556 @ 15.00sF", false, 0, 0},
      {"720x486 @ 29.97i trailing", false, 0, 0},
      {"ntsc", false, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t status = 0;
    int16_t timeBase = 0;
    ASSERT_EQ(host::InputStatusForFormat(c.name, &status, &timeBase), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(timeBase, c.timeBase) << c.name;
  }
}

// A dialog with the recorder's title and tags: picking a sequence type
// changes the list of video formats, as the recorder's does.
class FakeDialog {
 public:
  FakeDialog()
      : window_(ui::MakeRect(0, 0, 400, 300), ui::kWindowStyleTitled, ui::BackingStore::kBuffered,
                false) {
    window_.SetTitle(host::kRecorderDialogTitle);
    format_ = AddPopUp(host::kRecorderPrimaryFormatTag, {"720x486 @ 29.97i", "720x576 @ 25.00i"});
    type_ = AddPopUp(host::kRecorderSequenceTypeTag, {"DPX", "TIFF"});
    video_ = AddPopUp(host::kRecorderVideoFormatTag, {"10-bit DPX", "8-bit DPX"});
    hidden_ = AddPopUp(host::kRecorderAudioFormatTag, {"PCM"});
    hidden_->SetHidden(true);
    type_->SetAction([this](ui::Control&) {
      video_->RemoveAllItems();
      const bool tiff = type_->IndexOfSelectedItem() == 1;
      for (const char* e : tiff ? std::vector<const char*>{"8-bit TIFF", "16-bit TIFF"}
                                : std::vector<const char*>{"10-bit DPX", "8-bit DPX"})
        video_->AddItem(e);
    });
    for (int tag : {host::kRecorderOkTag, host::kRecorderCancelTag}) {
      auto* button = window_.ContentView()->AddSubview(
          std::make_unique<ui::Button>(ui::MakeRect(0, 0, 80, 13)));
      button->SetTag(tag);
      button->SetAction([this, tag](ui::Control&) {
        closedWith_ = tag;
        ui::Application::Shared().StopModal();
      });
    }
  }

  // Runs the dialog modally, as the recorder does (bounded).
  void Run() {
    ui::Application& app = ui::Application::Shared();
    ui::ModalSession* session = app.BeginModalSession(window_);
    for (int step = 0; step < 100; ++step) {
      if (app.RunModalSession(session) != ui::kModalResponseContinue) break;
    }
    app.EndModalSession(session);
  }

  ui::PopUpButton* format_;
  ui::PopUpButton* type_;
  ui::PopUpButton* video_;
  ui::PopUpButton* hidden_;
  int closedWith_ = 0;

 private:
  ui::PopUpButton* AddPopUp(int tag, std::vector<const char*> entries) {
    auto* popup = window_.ContentView()->AddSubview(
        std::make_unique<ui::PopUpButton>(ui::MakeRect(0, 0, 95, 20), false));
    popup->SetTag(tag);
    for (const char* e : entries) popup->AddItem(e);
    return popup;
  }

  ui::Window window_;
};

TEST(RecorderOptions, ScriptMakesItsChoicesOnTheDialogAsItIsThenAndClosesWithOk) {
  ui::test::Reset();
  FakeDialog dialog;
  auto script = std::make_shared<host::RecorderOptionsScript>();
  script->choices = {{host::kRecorderPrimaryFormatTag, "576"},
                     {host::kRecorderSequenceTypeTag, "tiff"},
                     {host::kRecorderVideoFormatTag, "16-bit"}};
  host::PostRecorderOptionsScript(script);
  dialog.Run();
  EXPECT_TRUE(script->dialogSeen);
  EXPECT_EQ(script->failure, "");
  EXPECT_EQ(dialog.closedWith_, host::kRecorderOkTag);
  EXPECT_EQ(dialog.format_->IndexOfSelectedItem(), 1);
  EXPECT_EQ(dialog.type_->IndexOfSelectedItem(), 1);
  EXPECT_EQ(dialog.video_->ItemAt(dialog.video_->IndexOfSelectedItem())->title, "16-bit TIFF");
  // The lists as the dialog opened; hidden pop-ups are not offered.
  EXPECT_EQ(script->lists[host::kRecorderVideoFormatTag],
            (std::vector<std::string>{"10-bit DPX", "8-bit DPX"}));
  EXPECT_EQ(script->selected[host::kRecorderPrimaryFormatTag], 0);
  EXPECT_EQ(script->lists.count(host::kRecorderAudioFormatTag), 0u);
  EXPECT_EQ(ui::test::PendingEvents(), 0u);
}

TEST(RecorderOptions, AChoiceNoEntryMatchesClosesWithCancelAndSaysWhatThereWas) {
  const std::pair<host::RecorderChoice, std::string> cases[] = {
      {{host::kRecorderVideoFormatTag, "DPX"},
       "\"DPX\" is not one entry of \"10-bit DPX\", \"8-bit DPX\""},
      {{host::kRecorderAudioFormatTag, "PCM"}, "\"PCM\" is not one entry of none"},  // hidden
  };
  for (const auto& [choice, failure] : cases) {
    ui::test::Reset();
    FakeDialog dialog;
    auto script = std::make_shared<host::RecorderOptionsScript>();
    script->choices = {{host::kRecorderPrimaryFormatTag, "576"}, choice};
    host::PostRecorderOptionsScript(script);
    dialog.Run();
    EXPECT_EQ(script->failure, failure);
    EXPECT_EQ(dialog.closedWith_, host::kRecorderCancelTag);
    EXPECT_EQ(ui::test::PendingEvents(), 0u);
  }
}

}  // namespace
