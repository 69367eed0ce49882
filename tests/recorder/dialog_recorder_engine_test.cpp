// The capture settings dialog on real engines of the software card (a
// Tavi 3 and a Tavi ZAz), driven by scripted events on the toolkit's modal
// session: what the lists show against what the engines and the recorder
// answer, choices reaching their setters, the quality and sequence rows,
// the board list, and Ok and Cancel through the recorder's options call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation_ui/modal_dialog_fixture.h"
#include "recorder/dialog_recorder.h"
#include "recorder/pn_pro_capture.h"
#include "recorder/pn_pyra_capture.h"
#include "recorder_fixture.h"
#include "ui/test_hooks.h"
#include "ui/toolkit.h"

namespace {

namespace t = ui::test;

using Texts = std::vector<std::string>;

// In the movie build's writer, 'dv25' is the first video format with
// quality settings (0 to 4).
constexpr int kDv25Row = 12;

// Board 0 is the Tavi 3 and board 1 the Tavi ZAz, in the order SetUp adds them. Controls are read
// from inside the script, in t::Call steps, because the dialog's whole life lies within one
// blocking Open call; checks placed after Run can only ask the engines and the recorder.
class DialogOnEngines : public RecorderTest {
 protected:
  // The boards are added after the base has set up and before any test opens a recorder, so
  // OpenBoth can count on two engines.
  void SetUp() override {
    RecorderTest::SetUp();
    t::Reset();
    AddBoards(1, BOARD_ID_TAVI3);
    AddBoards(1, BOARD_ID_ZAZ);
  }
  void TearDown() override {
    // Still null when a test ended before OpenBoth got a recorder. Otherwise the engines are
    // stopped first, while the base fixture's recorder and host still stand. The check for
    // leftovers comes before the last Reset, so that it sees the state the test left.
    if (recorder_) {
      for (int i = 0; i < recorder_->GetNumEngines(); ++i)
        recorder_->GetEngine(i)->DeactivateCapture();
    }
    RecorderTest::TearDown();
    modal_dialog::ExpectNothingLeft();
    t::Reset();
  }

  // Opens the recorder of a build with every engine active, as the
  // options call makes them for the dialog.
  void OpenBoth(PnRecorderBuild build) {
    recorder_ = Open(build);
    // The ASSERT macros need a function returning void, so this helper hands back no result. A
    // failure ends the helper alone, not the test that called it.
    ASSERT_NE(recorder_, nullptr);
    ASSERT_EQ(recorder_->GetNumEngines(), 2);
    for (int i = 0; i < 2; ++i) {
      PnPyraCapture* engine = recorder_->GetEngine(i);
      // An engine that is already active is left as it is; the others get the board record of
      // their own index.
      if (!engine->IsActive()) {
        ASSERT_EQ(engine->ActivateCapture(recorder_->GetBoardInfo(i)), 0);
      }
    }
  }
  // Valid only after OpenBoth, with board 0 or 1; the index is not checked here.
  PnPyraCapture& Engine(int board) { return *recorder_->GetEngine(board); }

  // Runs the dialog on the recorder with the script, closed with Ok.
  bool Run(std::vector<t::Event> script) {
    // The script is taken by value, so the closing click can be added without touching the
    // caller's. Everything is queued before Open, which returns only once the dialog has closed.
    script.push_back(t::Click(kRecDlgOk));
    t::Post(script);
    CDialogRecorder dialog;
    const bool result = dialog.Open(recorder_, nullptr);
    // Nothing may be left over or dropped: the expectations sit in the script's own calls, and a
    // call that never ran would otherwise look like a pass.
    EXPECT_EQ(t::PendingEvents(), 0u);
    EXPECT_EQ(t::DroppedEvents(), 0);
    return result;
  }

  // The control is looked up anew at each use and no pointer is kept from one step to the next.
  // Entries and Selected ask for the pop-up type, the rest make do with the base type.
  template <typename T = ui::Control>
  static T* Control(int id) {
    return modal_dialog::Control<T>(id);
  }
  static Texts Entries(int id) {
    Texts out;
    auto* popup = Control<ui::PopUpButton>(id);
    // A control that is not found gives an empty list instead of a crash, so an empty result can
    // mean either no rows or no control.
    for (int i = 0; popup && i < popup->NumberOfItems(); ++i)
      out.push_back(popup->ItemAt(i)->title);
    return out;
  }
  // Gives -1 when no row is chosen, as for an empty list. Like Hidden, it needs the control to
  // exist, so call it only while the dialog is open.
  static int Selected(int id) { return Control<ui::PopUpButton>(id)->IndexOfSelectedItem(); }
  static bool Hidden(int id) { return Control(id)->IsHidden(); }

  // Set by OpenBoth; TearDown takes null to mean that there are no engines to stop.
  PnPProCapture* recorder_ = nullptr;
};

// What one engine offers for a list: every row's text and the row chosen.
struct Offer {
  Texts texts;
  int chosen = -1;
};
// Takes three callables so that one loop serves both the engine, which answers through out
// parameters and error codes, and the recorder, which returns its values directly.
template <typename Count, typename Name, typename Get>
Offer OfferOf(Count count, Name name, Get get) {
  Offer offer;
  for (int i = 0; i < count(); ++i) {
    // Cleared for each row, so a name call that writes nothing gives an empty text and not the
    // previous row's.
    char text[kDialogTextSize] = {};
    name(i, text);
    offer.texts.emplace_back(text);
  }
  offer.chosen = get();
  return offer;
}

// The engine's own answers for each of its lists, written out call by call.
std::vector<std::pair<int, Offer>> EngineOffers(PnPyraCapture& e) {
  using P = PnPyraCapture;
  // Binds three member functions to this engine. The captures by reference are used up before the
  // call returns; the Offer that comes back holds only copies.
  auto list = [&e](int32_t (P::*count)(), PnErr (P::*name)(int32_t, char*),
                   PnErr (P::*get)(int32_t&)) {
    return OfferOf([&] { return (e.*count)(); }, [&](int i, char* t) { (e.*name)(i, t); },
                   [&] {
                     // The error code is not looked at: a getter that leaves the value alone
                     // counts as row 0.
                     int32_t v = 0;
                     (e.*get)(v);
                     return int(v);
                   });
  };
  // The answers are a snapshot taken at the call. They must be asked for again after a board or
  // format change, which is why the tests call this inside the script.
  return {
      {kRecDlgPrimary, list(&P::NumVideoFormats, &P::GetVideoFormatName, &P::GetVideoFormat)},
      {kRecDlgSecondary, list(&P::NumSecondVideoInputFormats, &P::GetSecondVideoInputFormatName,
                              &P::GetSecondVideoInputFormat)},
      {kRecDlgConversion,
       list(&P::NumConvertVideoModes, &P::GetConvertVideoModeName, &P::GetConvertVideoMode)},
      {kRecDlgRgbLevel, list(&P::NumRGBLevels, &P::GetRGBLevelName, &P::GetRGBLevel)},
      {kRecDlgVideoInput, list(&P::NumVideoInputs, &P::GetVideoInputName, &P::GetVideoInput)},
      {kRecDlgAudioInput, list(&P::NumAudioInputs, &P::GetAudioInputName, &P::GetAudioInput)},
      {kRecDlgSdi1, list(&P::NumSDI1Outputs, &P::GetSDI1OutputName, &P::GetSDI1Output)},
      {kRecDlgSdi2, list(&P::NumSDI2Outputs, &P::GetSDI2OutputName, &P::GetSDI2Output)},
      {kRecDlgAnalog, list(&P::NumAnalogOutputs, &P::GetAnalogOutputName, &P::GetAnalogOutput)},
      {kRecDlgMonitorLevel, list(&P::NumAudioLevels, &P::GetAudioLevelName, &P::GetAudioLevel)},
      {kRecDlgTimeCode,
       list(&P::NumTimeCodeInputs, &P::GetTimeCodeInputName, &P::GetTimeCodeInput)},
      {kRecDlgVideoFormat, list(&P::NumCaptureFileTypeVFormats, &P::GetCaptureFileTypeVFormatName,
                                &P::GetCaptureFileTypeVFormat)},
      {kRecDlgAudioFormat, list(&P::NumCaptureFileTypeAFormats, &P::GetCaptureFileTypeAFormatName,
                                &P::GetCaptureFileTypeAFormat)},
      {kRecDlgAudioTracks, list(&P::NumCaptureFileTypeATracks, &P::GetCaptureFileTypeATrackName,
                                &P::GetCaptureFileTypeATrack)},
  };
}

// These settings belong to the recorder and not to a board, so the same offers are expected
// whichever board is chosen.
std::vector<std::pair<int, Offer>> DisplayOffers(PnPProCapture& r) {
  using R = PnPProCapture;
  auto list = [&r](int (R::*count)() const, int (R::*name)(int, char*) const,
                   int (R::*get)() const) {
    return OfferOf([&] { return (r.*count)(); }, [&](int i, char* t) { (r.*name)(i, t); },
                   [&] { return (r.*get)(); });
  };
  return {
      {kRecDlgDisplay, list(&R::NumDisplayOptions, &R::GetDisplayOptionName, &R::GetDisplayOption)},
      {kRecDlgDisplaySpeed,
       list(&R::NumDisplaySpeedOptions, &R::GetDisplaySpeedOptionName, &R::GetDisplaySpeedOption)},
      {kRecDlgDisplayWidth,
       list(&R::NumDisplayCaptureWidthOptions, &R::GetDisplayCaptureWidthOptionName,
            &R::GetDisplayCaptureWidthOption)},
      {kRecDlgDisplayHeight,
       list(&R::NumDisplayCaptureHeightOptions, &R::GetDisplayCaptureHeightOptionName,
            &R::GetDisplayCaptureHeightOption)},
  };
}

}  // namespace

TEST_F(DialogOnEngines, ListsShowWhatTheEngineAndRecorderOfferOnEveryBoard) {
  OpenBoth(PnRecorderBuild::kMovie);
  // Runs inside the modal session, so the expected values are asked for at the same moment as the
  // controls are read.
  auto check = [&](int board, const char* output2Label) {
    for (const auto& [id, offer] : EngineOffers(Engine(board))) {
      EXPECT_EQ(Entries(id), offer.texts) << "board " << board << " list " << id;
      // An empty list shows no choice.
      EXPECT_EQ(Selected(id), offer.texts.empty() ? -1 : offer.chosen)
          << "board " << board << " list " << id;
      EXPECT_FALSE(Hidden(id)) << id;
    }
    for (const auto& [id, offer] : DisplayOffers(*recorder_)) {
      EXPECT_EQ(Entries(id), offer.texts) << id;
      EXPECT_EQ(Selected(id), offer.chosen) << id;
    }
    char status[kDialogTextSize] = {};
    Engine(board).GetCaptureStatus(status);
    EXPECT_EQ(Control(kRecDlgStatus)->StringValue(), status);
    // The second output's label depends on the board: SDI2 for board 0, HDMI for board 1.
    EXPECT_EQ(Control(kRecDlgSdi2Label)->StringValue(), output2Label);
    EXPECT_EQ(Control(kRecDlgPrimaryLabel)->StringValue(), "Primary Format:");
    EXPECT_EQ(Selected(kRecDlgBoard), board);
  };
  Texts boards;
  // Gathered before the dialog opens. The script holds this list by reference, which is sound
  // because Run returns before the list goes out of scope.
  for (int i = 0; i < 2; ++i) {
    char name[kDialogTextSize] = {};
    Engine(i).GetBoardName(name);
    boards.emplace_back(name);
  }
  // Board 1 is checked twice, right after the choice and again after a refresh period, so a
  // refresh that brought back board 0's page would show.
  EXPECT_TRUE(
      Run({t::Call([&] {
             EXPECT_EQ(Entries(kRecDlgBoard), boards);
             check(0, "SDI2 Output:");
           }),
           // The whole page follows the board chosen.
           t::ChoosePopUpItem(kRecDlgBoard, 1), t::Call([&] { check(1, "HDMI Output:"); }),
           t::Advance(CDialogRecorder::kRefreshMs), t::Call([&] { check(1, "HDMI Output:"); })}));
  // The choice outlives the dialog: the recorder itself has moved to board 1.
  EXPECT_EQ(recorder_->GetCurrentBoard(), 1);
}

TEST_F(DialogOnEngines, AChoiceReachesItsSetter) {
  OpenBoth(PnRecorderBuild::kMovie);
  PnPyraCapture& e = Engine(0);
  auto engineValue = [&](PnErr (PnPyraCapture::*get)(int32_t&)) {
    // The member pointer is copied because the parameter is gone once the outer lambda returns;
    // the engine outlives both.
    return [&e, get] {
      // Starts at -1, which is neither of the rows chosen below, so a getter that writes nothing
      // cannot pass.
      int32_t v = -1;
      (e.*get)(v);
      return int(v);
    };
  };
  const struct {
    int id;
    std::function<int()> value;
  } cases[] = {
      {kRecDlgAnalog, engineValue(&PnPyraCapture::GetAnalogOutput)},
      {kRecDlgTimeCode, engineValue(&PnPyraCapture::GetTimeCodeInput)},
      {kRecDlgVideoFormat, engineValue(&PnPyraCapture::GetCaptureFileTypeVFormat)},
      {kRecDlgDisplay, [&] { return recorder_->GetDisplayOption(); }},
      {kRecDlgDisplaySpeed, [&] { return recorder_->GetDisplaySpeedOption(); }},
      {kRecDlgDisplayHeight, [&] { return recorder_->GetDisplayCaptureHeightOption(); }},
      // Last: the outputs a format offers change with it.
      {kRecDlgPrimary, engineValue(&PnPyraCapture::GetVideoFormat)},
  };
  std::vector<t::Event> script;
  // The whole script is built before the dialog opens, so each row is worked out from the value at
  // that time: a value of 1 gives row 0, and 0 or 3 gives row 1.
  for (const auto& c : cases) {
    // Another row than the one chosen before the dialog opens.
    const int row = c.value() == 1 ? 0 : 1;
    script.push_back(t::ChoosePopUpItem(c.id, row));
    // The case is held by reference into the array, which outlives Run, while the row is copied
    // because it is local to one pass of the loop.
    script.push_back(t::Call([&c, row] {
      EXPECT_EQ(c.value(), row) << c.id;
      // The line above asks the setting itself; this one asks what the dialog shows, which must
      // agree after the setter has run.
      EXPECT_EQ(Selected(c.id), row) << c.id;
    }));
  }
  EXPECT_TRUE(Run(script));
}

TEST_F(DialogOnEngines, QualityRowsFollowTheWriterFormat) {
  OpenBoth(PnRecorderBuild::kMovie);
  PnPyraCapture& e = Engine(0);
  // The starting point has to be a format without quality settings, or the first step would have
  // nothing hidden to find.
  ASSERT_EQ(e.SetCaptureFileTypeVFormat(0), 0);
  ASSERT_FALSE(e.DoesVideoHaveQuality());
  EXPECT_TRUE(Run({t::Call([&] {
                     EXPECT_TRUE(Hidden(kRecDlgQuality));
                     EXPECT_TRUE(Hidden(kRecDlgQualityLabel));
                     EXPECT_TRUE(Entries(kRecDlgQuality).empty());
                     // Relies on the ids of the sequence controls being consecutive, from the
                     // type's label to the offset field.
                     for (int id = kRecDlgSequenceTypeLabel; id <= kRecDlgSequenceOffset; ++id)
                       EXPECT_TRUE(Hidden(id)) << id;  // one movie file per clip
                   }),
                   t::ChoosePopUpItem(kRecDlgVideoFormat, kDv25Row), t::Call([&] {
                     EXPECT_FALSE(Hidden(kRecDlgQuality));
                     EXPECT_FALSE(Hidden(kRecDlgQualityLabel));
                     EXPECT_EQ(Entries(kRecDlgQuality), (Texts{"0", "1", "2", "3", "4"}));
                     // Set on the engine behind the dialog's back, so row 3 can appear in the list
                     // only through the refresh that follows.
                     ASSERT_EQ(e.SetVidQuality(3), 0);
                   }),
                   // The refresh shows the engine's quality.
                   t::Advance(CDialogRecorder::kRefreshMs),
                   t::Call([&] { EXPECT_EQ(Selected(kRecDlgQuality), 3); }),
                   t::ChoosePopUpItem(kRecDlgQuality, 2),
                   t::Call([&] { EXPECT_EQ(Selected(kRecDlgQuality), 2); })}));
  // The last choice made in the dialog replaces the 3 set directly on the engine, and it is still
  // there after Ok.
  EXPECT_EQ(e.GetVidQuality(), 2);
}

TEST_F(DialogOnEngines, SequenceRowsReplaceTheQualityRows) {
  OpenBoth(PnRecorderBuild::kSequence);
  PnPyraCapture& e = Engine(0);
  ASSERT_TRUE(e.IsSeqCapture());
  Texts types;
  for (int i = 0; i < e.NumCaptureFileTypes(); ++i) {
    char name[kDialogTextSize] = {};
    e.GetCaptureFileTypeName(i, name);
    types.emplace_back(name);
  }
  // With a single type the next row would wrap round to the same one and the choice would prove
  // nothing.
  ASSERT_GE(types.size(), 2u);
  int32_t type = -1;
  ASSERT_EQ(e.GetCaptureFileType(type), 0);
  // The next row, wrapping at the end: with three types and type 2 chosen, (2 + 1) % 3 gives 0.
  const int other = (type + 1) % int(types.size());
  EXPECT_TRUE(Run({t::Call([&] {
                     for (int id = kRecDlgSequenceTypeLabel; id <= kRecDlgSequenceOffset; ++id)
                       EXPECT_FALSE(Hidden(id)) << id;
                     EXPECT_TRUE(Hidden(kRecDlgQuality));
                     EXPECT_EQ(Entries(kRecDlgSequenceType), types);
                     EXPECT_EQ(Selected(kRecDlgSequenceType), type);
                     char offset[kDialogTextSize] = {};
                     e.GetSeqOffset(offset);
                     EXPECT_EQ(Control(kRecDlgSequenceOffset)->StringValue(), offset);
                   }),
                   t::ChoosePopUpItem(kRecDlgSequenceType, other),
                   t::TypeText(kRecDlgSequenceOffset, "000123")}));
  // The typed offset is the last event before Ok, with no time advanced between them, so it has to
  // reach the engine without the help of a refresh.
  ASSERT_EQ(e.GetCaptureFileType(type), 0);
  EXPECT_EQ(type, other);
  char offset[kDialogTextSize] = {};
  e.GetSeqOffset(offset);
  // Compared as text, so the leading zeros must survive.
  EXPECT_STREQ(offset, "000123");
}

TEST_F(DialogOnEngines, ABoardChangeKeepsEachBoardsSequenceOffset) {
  OpenBoth(PnRecorderBuild::kSequence);
  // Different offsets, so that a text written to the wrong board shows. The change of board, the
  // refresh and Ok are the moments at which the one field could carry a value across.
  ASSERT_EQ(Engine(0).SetSeqOffset("000100"), 0);
  ASSERT_EQ(Engine(1).SetSeqOffset("000200"), 0);
  EXPECT_TRUE(Run({t::ChoosePopUpItem(kRecDlgBoard, 1), t::Call([&] {
                     EXPECT_EQ(Control(kRecDlgSequenceOffset)->StringValue(), "000200");
                   }),
                   t::Advance(CDialogRecorder::kRefreshMs)}));
  char offset[kDialogTextSize] = {};
  Engine(0).GetSeqOffset(offset);
  EXPECT_STREQ(offset, "000100");
  // The buffer still holds board 0's text, so a call that wrote nothing would fail the next
  // comparison.
  Engine(1).GetSeqOffset(offset);
  EXPECT_STREQ(offset, "000200");
}

// Through the recorder's options call: the dialog's changes apply to the
// engine at once; Ok keeps them in the blob handed back, Cancel undoes them.
TEST_F(DialogOnEngines, OkKeepsAndCancelUndoesTheChanges) {
  OpenBoth(PnRecorderBuild::kMovie);
  // Both passes use the same engines, so the values to compare with are read afresh at the start
  // of each.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "ok" : "cancel");
    int32_t before = -1;
    ASSERT_EQ(Engine(0).GetVideoFormat(before), 0);
    const int other = before == 1 ? 0 : 1;
    const int displayBefore = recorder_->GetDisplayOption();
    // The next option, wrapping at the end; it differs from the present one as long as there are
    // at least two.
    const int display = (displayBefore + 1) % recorder_->NumDisplayOptions();
    // Posted directly and not through Run, because the options call opens the dialog itself and
    // the closing button differs from pass to pass.
    t::Post({t::ChoosePopUpItem(kRecDlgPrimary, other), t::Call([&] {
               int32_t now = -1;
               Engine(0).GetVideoFormat(now);
               EXPECT_EQ(now, other);  // at once
             }),
             t::ChoosePopUpItem(kRecDlgDisplay, display),
             t::Click(ok ? kRecDlgOk : kRecDlgCancel)});
    PnPProCaptureInfo* blob =
        recorder_->ShowCaptureOptions(nullptr, nullptr, host_->StdParms(), PnRecorderBuild::kMovie);
    // A blob is expected after Cancel as well as after Ok; what tells the two apart is the state
    // of the engine and the recorder.
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(t::PendingEvents(), 0u);
    int32_t after = -1;
    ASSERT_EQ(Engine(0).GetVideoFormat(after), 0);
    EXPECT_EQ(after, ok ? other : before);
    EXPECT_EQ(recorder_->GetDisplayOption(), ok ? display : displayBefore);
    // The blob is the caller's to give back, through the host's memory, on each pass.
    host_->Memory().Dispose(reinterpret_cast<char*>(blob));
  }
}
