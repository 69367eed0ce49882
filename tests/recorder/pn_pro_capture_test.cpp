// The recorder object on the software card: boards scanned into engines,
// the settings blob the host stores (which build wrote it, which board each
// record belongs to), the options dialog's Ok and Cancel, and the display
// options.
#include "recorder/pn_pro_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recorder/dialog_recorder.h"
#include "recorder/recorder_fixture.h"
#include "ui/test_hooks.h"

namespace {

// The build given at opening decides which magic the blob carries, and with it which stored blobs
// are accepted.
constexpr auto kMovie = PnRecorderBuild::kMovie;
constexpr auto kSequence = PnRecorderBuild::kSequence;

// The buffer starts zeroed, so an engine that writes nothing yields an empty string, which a
// caller can test for.
std::string BoardName(PnPyraCapture& engine) {
  char name[kPnPyraTextChars] = {};
  engine.GetBoardName(name);
  return name;
}

// A per-board record marked so that its reuse shows.
void Mark(PnPyraCaptureInfo& record, const char* reel, int32_t handles) {
  // snprintf cuts a name too long for the field and still terminates it. IsMarked compares with
  // the full name, so a reel name has to fit to be recognised.
  std::snprintf(record.reelName, sizeof record.reelName, "%s", reel);
  record.handles = handles;
}
// A default record has the reel name "Untitled" and 0 handles, so a mark such as "Reel 42" with 77
// cannot be taken for one.
bool IsMarked(const PnPyraCaptureInfo& record, const char* reel, int32_t handles) {
  return std::strcmp(record.reelName, reel) == 0 && record.handles == handles;
}
// What an engine fills in for a board without a stored record.
bool IsDefault(const PnPyraCaptureInfo& record) {
  // The reel name sets a default record apart from an unused place in the blob, whose bytes are
  // all zero and whose handles would be 0 as well.
  return record.magic == kPnPyraCaptureInfoMagic && std::strcmp(record.reelName, "Untitled") == 0 &&
         record.handles == 0 && std::strcmp(record.seqOffset, "000000") == 0;
}
// Goes through the raw bytes, padding included, so a pass means that the whole record was cleared
// and not just the fields a test would think of.
bool IsZero(const PnPyraCaptureInfo& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i)
    if (bytes[i]) return false;
  return true;
}

TEST_F(RecorderTest, OpensOneEngineForEachBoardUpToEight) {
  struct Case {
    int boards;
    int engines;  // 0: the open fails
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{9, 8}}) {
    SCOPED_TRACE(c.boards);
    // Boards add to those already there, so without the reset the round for two boards would find
    // three.
    cardsim::Reset();
    AddBoards(c.boards);
    PnPProCapture* recorder = Open(kMovie);
    if (c.engines == 0) {
      // Without a board there is no recorder to look into and boards_ has gained nothing, so the
      // round can skip the clean-up at its end.
      EXPECT_EQ(recorder, nullptr);
      continue;
    }
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetNumEngines(), c.engines);
    // Runs over all the places of the blob, not just the engines found. With two boards, places 0
    // and 1 need an engine and a record that is not all zeros, and each later place needs neither.
    for (int i = 0; i < kPnPProMaxBoards; ++i) {
      EXPECT_EQ(recorder->GetEngine(i) != nullptr, i < c.engines) << i;
      // Positions without a board hold zeros in the blob.
      EXPECT_EQ(IsZero(recorder->GetCaptureInfo().boards[i]), i >= c.engines) << i;
    }
    // The ninth board is never opened.
    if (c.boards == 9) {
      EXPECT_EQ(cardsim::ConnectionCount(boards_[8]), 0);
    }
    CloseAll();
    // Emptied so that boards_[8] is the ninth board of its own round. With the three entries of
    // the earlier rounds left in, it would be the sixth.
    boards_.clear();
  }
}

// No stored blob is passed to Open here, so what the recorder holds is what it made up itself.
TEST_F(RecorderTest, AFreshBlobHoldsTheDefaultsOfItsBuild) {
  AddBoards(2);
  for (const auto build : {kMovie, kSequence}) {
    PnPProCapture* recorder = Open(build);
    ASSERT_NE(recorder, nullptr);
    // This refers to the open recorder's own blob and must not be used after CloseAll. Tests that
    // need the contents longer take a copy with BlobOf.
    const PnPProCaptureInfo& blob = recorder->GetCaptureInfo();
    // The unary plus hands EXPECT_EQ a plain value instead of a reference to the blob's field.
    EXPECT_EQ(+blob.magic, build == kMovie ? kPnPProCaptureMagicMovie : kPnPProCaptureMagicSequence);
    EXPECT_EQ(+blob.currentBoard, 0);
    // By the name lists tested further down, 3 is "Always", display type 0 is "GDI (Safe Mode)"
    // and speed 0 is "Full Speed".
    EXPECT_EQ(+blob.displayOption, 3);
    EXPECT_EQ(+blob.displayType, 0);
    EXPECT_EQ(+blob.displaySpeedOption, 0);
    EXPECT_TRUE(IsDefault(blob.boards[0]));
    EXPECT_TRUE(IsDefault(blob.boards[1]));
    CloseAll();
  }
}

// A blob is taken only by the build that wrote it; the other build starts
// from defaults.
TEST_F(RecorderTest, StoredBlobIsReusedOnlyByTheBuildThatWroteIt) {
  AddBoards(1);
  // Both loops together give four pairings: two where the reader is the writer, and two where it
  // is the other build.
  for (const auto writer : {kMovie, kSequence}) {
    PnPProCapture* saving = Open(writer);
    ASSERT_NE(saving, nullptr);
    // Options 1 and 2 differ from the defaults 3 and 0, so a recorder that fell back to its
    // defaults cannot pass for one that took the blob.
    ASSERT_EQ(saving->SetDisplayOption(1), 0);
    ASSERT_EQ(saving->SetDisplaySpeedOption(2), 0);
    // Copied after the setters, so that both options are in it, and before CloseAll, while the
    // recorder is still there to be read. The mark then goes into the copy alone.
    auto blob = BlobOf(*saving);
    Mark(blob->boards[0], "Reel 42", 77);
    CloseAll();
    for (const auto reader : {kMovie, kSequence}) {
      SCOPED_TRACE(testing::Message() << "written by " << int(writer) << ", read by " << int(reader));
      PnPProCapture* loading = Open(reader, blob.get());
      ASSERT_NE(loading, nullptr);
      const PnPProCaptureInfo& loaded = loading->GetCaptureInfo();
      if (reader == writer) {
        EXPECT_EQ(+loaded.displayOption, 1);
        EXPECT_EQ(+loaded.displaySpeedOption, 2);
        EXPECT_TRUE(IsMarked(loaded.boards[0], "Reel 42", 77));
      } else {
        // A foreign blob is dropped as a whole: the magic is the reader's, the options are back at
        // 3 and 0, and even the board's record is a default one, although the same board is still
        // in place.
        EXPECT_EQ(+loaded.magic, reader == kMovie ? kPnPProCaptureMagicMovie
                                                  : kPnPProCaptureMagicSequence);
        EXPECT_EQ(+loaded.displayOption, 3);
        EXPECT_EQ(+loaded.displaySpeedOption, 0);
        EXPECT_TRUE(IsDefault(loaded.boards[0]));
      }
      CloseAll();
    }
  }
}

TEST_F(RecorderTest, StoredBoardIndexOutsideTheBoardsLoadsAsZero) {
  AddBoards(2);
  PnPProCapture* saving = Open(kMovie);
  ASSERT_NE(saving, nullptr);
  auto blob = BlobOf(*saving);
  CloseAll();
  // With two boards the valid indexes are 0 and 1. Stored 1 is kept, while 2 (the first past the
  // end), 5 and -1 all load as 0, not as the nearest valid index.
  for (const auto& [stored, loaded] : {std::pair{1, 1}, std::pair{5, 0}, std::pair{2, 0},
                                      std::pair{-1, 0}}) {
    blob->currentBoard = stored;
    // Both fields get values other than their defaults in each round, so the 0 and false read
    // below show that they were dropped, even in the round whose board index is kept.
    blob->displayType = 1;
    blob->displayYUVSurface = 1;
    PnPProCapture* recorder = Open(kMovie, blob.get());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetCurrentBoard(), loaded) << stored;
    // The blob has to hold the corrected index too, not just the getter, since the blob is what
    // goes back to the host for storing.
    EXPECT_EQ(+recorder->GetCaptureInfo().currentBoard, loaded) << stored;
    // The display type and surface are never taken from a stored blob.
    EXPECT_EQ(recorder->GetDisplayType(), 0);
    EXPECT_FALSE(recorder->GetDisplayYUVSurface());
    CloseAll();
  }
}

// A per-board record is reused whole only for the board it names.
TEST_F(RecorderTest, PerBoardRecordIsReusedOnlyForItsBoard) {
  AddBoards(1);
  PnPProCapture* saving = Open(kMovie);
  ASSERT_NE(saving, nullptr);
  // Taken from the engine while it is open. One case below writes this name into a record, and by
  // then the recorder it came from is closed.
  const std::string name = BoardName(*saving->GetEngine(0));
  ASSERT_FALSE(name.empty());
  const auto saved = BlobOf(*saving);
  CloseAll();

  // Each case edits one thing in a copy of the saved record and says whether the whole record must
  // come back or give way to defaults.
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the board's name is passed
    // in as an argument.
    void (*change)(PnPyraCaptureInfo&, const std::string&);
    bool reused;
  };
  const Case cases[] = {
      {"as saved", [](PnPyraCaptureInfo&, const std::string&) {}, true},
      {"second name is the board's",
       [](PnPyraCaptureInfo& r, const std::string& n) {
         // The first name now belongs to another board and the second to this one: a match of
         // either name is enough.
         std::snprintf(r.identity.displayName, sizeof r.identity.displayName, "Board: 7 Type: X");
         std::snprintf(r.identity.displayName2, sizeof r.identity.displayName2, "%s", n.c_str());
       },
       true},
      {"first name is the board's",
       [](PnPyraCaptureInfo& r, const std::string&) {
         // The first name stays as saved and carries the match alone.
         std::snprintf(r.identity.displayName2, sizeof r.identity.displayName2, "Other");
       },
       true},
      {"both names foreign",
       [](PnPyraCaptureInfo& r, const std::string&) {
         std::snprintf(r.identity.displayName, sizeof r.identity.displayName, "Board: 2 Type: X");
         std::snprintf(r.identity.displayName2, sizeof r.identity.displayName2, "Board: 2 Type: X");
       },
       false},
      {"name without terminator",
       [](PnPyraCaptureInfo& r, const std::string&) {
         // Both names are filled to their last byte, so neither holds a terminator and reading one
         // as a string would run on into the fields behind it. The record counts as foreign.
         std::memset(r.identity.displayName, 'B', sizeof r.identity.displayName);
         std::memset(r.identity.displayName2, 'B', sizeof r.identity.displayName2);
       },
       false},
      {"record magic foreign", [](PnPyraCaptureInfo& r, const std::string&) { r.magic = 0x12345790; },
       false},
      {"identity version old",
       [](PnPyraCaptureInfo& r, const std::string&) { r.identity.version = 136; }, false},
      {"settings version old",
       [](PnPyraCaptureInfo& r, const std::string&) { r.settings.version = 136; }, false},
      {"a video input past the board's list",
       [](PnPyraCaptureInfo& r, const std::string&) { r.settings.videoInputIndex = 999; }, false},
      {"a primary format row of other values",
       [](PnPyraCaptureInfo& r, const std::string&) { r.settings.videoFormat.height += 2; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy for each case keeps the edits of the one before out of it.
    auto blob = std::make_unique<PnPProCaptureInfo>(*saved);
    // The mark goes in before the case's change, and no change touches the reel name or the
    // handles. If the mark is gone after loading, the record was refused.
    Mark(blob->boards[0], "Reel 42", 77);
    c.change(blob->boards[0], name);
    PnPProCapture* recorder = Open(kMovie, blob.get());
    ASSERT_NE(recorder, nullptr);
    const PnPyraCaptureInfo& loaded = recorder->GetCaptureInfo().boards[0];
    if (c.reused) {
      // The comparison covers the edited fields as well: where the first name was set to "Board: 7
      // Type: X", that foreign name has to come back unchanged, not corrected to the board's.
      EXPECT_EQ(std::memcmp(&loaded, &blob->boards[0], sizeof loaded), 0);
    } else {
      // One bad field costs the whole record: a format height off by 2 loses "Reel 42" and its 77
      // handles too.
      EXPECT_TRUE(IsDefault(loaded));
    }
    // The engine holds what the blob holds.
    PnPyraCaptureInfo engineRecord{};
    ASSERT_EQ(recorder->GetEngine(0)->GetPyraCaptureSettings(&engineRecord), 0);
    EXPECT_STREQ(engineRecord.reelName, loaded.reelName);
    CloseAll();
  }
}

// Boards of other types in each other's places, and a board gone: each
// place keeps only the record of the board that sits there now.
TEST_F(RecorderTest, ReorderedOrRemovedBoardsGetTheirOwnRecords) {
  // The order of adding gives the places: the TAVI3 board sits at 0 and the TAVI2 board at 1.
  AddBoards(1, BOARD_ID_TAVI3);
  AddBoards(1, BOARD_ID_TAVI2);
  PnPProCapture* saving = Open(kMovie);
  ASSERT_NE(saving, nullptr);
  auto blob = BlobOf(*saving);
  Mark(blob->boards[0], "Three", 3);
  Mark(blob->boards[1], "Two", 2);
  CloseAll();

  cardsim::Reset();
  boards_.clear();
  AddBoards(1, BOARD_ID_TAVI2);
  AddBoards(1, BOARD_ID_TAVI3);
  PnPProCapture* swapped = Open(kMovie, blob.get());
  ASSERT_NE(swapped, nullptr);
  // Records do not follow their boards. Place 0 holds the record marked "Three" but now has the
  // TAVI2 board, so it is refused, and the right record waiting at place 1 is not fetched. The
  // same goes for place 1.
  EXPECT_TRUE(IsDefault(swapped->GetCaptureInfo().boards[0]));
  EXPECT_TRUE(IsDefault(swapped->GetCaptureInfo().boards[1]));
  CloseAll();

  cardsim::Reset();
  boards_.clear();
  AddBoards(1, BOARD_ID_TAVI3);
  PnPProCapture* fewer = Open(kMovie, blob.get());
  ASSERT_NE(fewer, nullptr);
  EXPECT_TRUE(IsMarked(fewer->GetCaptureInfo().boards[0], "Three", 3));
  // The stored blob still carries "Two" at this place. Without a board there, it is cleared to
  // zeros, not kept for the board's return.
  EXPECT_TRUE(IsZero(fewer->GetCaptureInfo().boards[1]));
}

// The refusals come in two groups: from a recorder that was never opened, and from an open one
// given a bad argument or marked as prepared.
TEST_F(RecorderTest, SettingsAreRefusedWhenNotOpenOrWhilePrepared) {
  PnPProCapture closed;
  PnPProCaptureInfo blob{};
  EXPECT_EQ(closed.SetRecorderSettings(&blob, kMovie), -2);
  EXPECT_EQ(closed.FillDefaultRecorderSettings(&blob, kMovie), -2);
  EXPECT_EQ(closed.GetRecorderSettings(&blob), -2);
  EXPECT_EQ(closed.SetRecCapParms(nullptr), -2);
  EXPECT_EQ(closed.CloseCapture(), -2);

  AddBoards(1);
  PnPProCapture* recorder = Open(kMovie);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->FillDefaultRecorderSettings(nullptr, kMovie), -2);
  // An open recorder refuses this blob as well: it was zeroed and never filled in.
  EXPECT_EQ(recorder->GetRecorderSettings(&blob), -2);
  // The flag is set by hand, with no take being prepared, and cleared again so that the opening
  // below meets an ordinary open recorder.
  recorder->SetPrepared(true);
  EXPECT_EQ(recorder->SetRecorderSettings(&blob, kMovie), -2);
  recorder->SetPrepared(false);
  // Opening an open recorder changes nothing.
  recOpenParms open = host_->OpenParms(nullptr);
  // The second opening asks for the other build and still reports success. That the magic stays
  // the movie build's shows that the request had no effect.
  EXPECT_EQ(recorder->OpenCapture(&open, nullptr, kSequence, host_->StdParms()), 0);
  EXPECT_EQ(+recorder->GetCaptureInfo().magic, kPnPProCaptureMagicMovie);
}

TEST_F(RecorderTest, DisplayOptionsNameAndRefuseOutsideTheirLists) {
  AddBoards(1);
  PnPProCapture* recorder = Open(kMovie);
  ASSERT_NE(recorder, nullptr);
  // Pointers to member functions let one loop put five option lists through the same checks. The
  // names stand in index order, and their number is the count expected.
  struct Option {
    int (PnPProCapture::*num)() const;
    int (PnPProCapture::*name)(int, char*) const;
    int (PnPProCapture::*get)() const;
    int (PnPProCapture::*set)(int);
    std::vector<const char*> names;
  };
  const Option options[] = {
      {&PnPProCapture::NumDisplayTypes, &PnPProCapture::GetDisplayTypeName,
       &PnPProCapture::GetDisplayType, &PnPProCapture::SetDisplayType,
       {"GDI (Safe Mode)", "OpenGL DrawPixels"}},
      {&PnPProCapture::NumDisplayOptions, &PnPProCapture::GetDisplayOptionName,
       &PnPProCapture::GetDisplayOption, &PnPProCapture::SetDisplayOption,
       {"Off", "While Idle Only", "While Capture Only", "Always"}},
      {&PnPProCapture::NumDisplaySpeedOptions, &PnPProCapture::GetDisplaySpeedOptionName,
       &PnPProCapture::GetDisplaySpeedOption, &PnPProCapture::SetDisplaySpeedOption,
       {"Full Speed", "Half Speed", "Quarter Speed"}},
      {&PnPProCapture::NumDisplayCaptureWidthOptions,
       &PnPProCapture::GetDisplayCaptureWidthOptionName,
       &PnPProCapture::GetDisplayCaptureWidthOption, &PnPProCapture::SetDisplayCaptureWidthOption,
       {"Full", "Half", "Quarter", "Eighth", "Sixteenth"}},
      {&PnPProCapture::NumDisplayCaptureHeightOptions,
       &PnPProCapture::GetDisplayCaptureHeightOptionName,
       &PnPProCapture::GetDisplayCaptureHeightOption,
       &PnPProCapture::SetDisplayCaptureHeightOption,
       {"Full", "Half", "Quarter", "Eighth", "Sixteenth"}},
  };
  for (const Option& o : options) {
    const int count = (recorder->*o.num)();
    ASSERT_EQ(count, int(o.names.size()));
    char text[kPnPyraTextChars];
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ((recorder->*o.name)(i, text), 0);
      EXPECT_STREQ(text, o.names[i]);
    }
    // The count is the first index past the end: for the list from "Off" to "Always" it is 4, and
    // 3 is the last good one.
    EXPECT_EQ((recorder->*o.name)(count, text), -2);
    EXPECT_EQ((recorder->*o.name)(-1, text), -2);

    // The last entry is chosen so that a later change would show, above all the attempt to set 0
    // while prepared.
    EXPECT_EQ((recorder->*o.set)(count - 1), 0);
    EXPECT_EQ((recorder->*o.get)(), count - 1);
    EXPECT_EQ((recorder->*o.set)(count), -2);
    EXPECT_EQ((recorder->*o.set)(-1), -2);
    recorder->SetPrepared(true);
    // Index 0 is valid in each list, so the prepared state alone can be the reason for this
    // refusal.
    EXPECT_EQ((recorder->*o.set)(0), -2);
    recorder->SetPrepared(false);
    EXPECT_EQ((recorder->*o.get)(), count - 1);
  }
  char text[kPnPyraTextChars];
  // A refused index still gets a text here: 2 is past the two display types, so the call returns
  // -2 but leaves "None" in the buffer.
  ASSERT_EQ(recorder->GetDisplayTypeName(2, text), -2);
  EXPECT_STREQ(text, "None");
  EXPECT_EQ(recorder->SetDisplayYUVSurface(true), 0);
  EXPECT_TRUE(recorder->GetDisplayYUVSurface());

  PnPProCapture closed;
  // The value 1 was valid on the open recorder, so it is refused here because this one is not
  // open.
  EXPECT_EQ(closed.SetDisplayOption(1), -2);
  EXPECT_EQ(closed.SetDisplayYUVSurface(true), -2);
}

// ---- The options dialog -----------------------------------------------------------

TEST_F(RecorderTest, OptionsCancelLeavesTheBlobAsItWas) {
  AddBoards(2);
  // A project opened again: its stored blob holds what the boards hold (a
  // fresh one would still pick each board's default format when the
  // dialog first activates the boards).
  PnPProCapture* first = Open(kMovie);
  ASSERT_NE(first, nullptr);
  const auto stored = BlobOf(*first);
  CloseAll();
  PnPProCapture* recorder = Open(kMovie, stored.get());
  ASSERT_NE(recorder, nullptr);
  // Changed after opening, so that the recorder's blob differs from the stored one. Cancel has to
  // bring back the state just before the dialog, with option 2, and not the stored blob.
  ASSERT_EQ(recorder->SetDisplayOption(2), 0);
  const auto before = BlobOf(*recorder);
  // The block comes from the host's own memory because ShowCaptureOptions disposes of the block it
  // is given and returns another one, even on Cancel.
  char* hostBlob = host_->Memory().Allocate(sizeof(PnPProCaptureInfo));
  std::memcpy(hostBlob, before.get(), sizeof *before);

  // No user action: the dialog's session ends as a Cancel.
  PnPProCaptureInfo* returned = recorder->ShowCaptureOptions(
      nullptr, reinterpret_cast<PnPProCaptureInfo*>(hostBlob), host_->StdParms(), kMovie);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(host_->Memory().Size(reinterpret_cast<char*>(returned)), sizeof(PnPProCaptureInfo));
  EXPECT_EQ(std::memcmp(returned, before.get(), sizeof *before), 0);

  EXPECT_EQ(std::memcmp(&recorder->GetCaptureInfo(), before.get(), sizeof *before), 0);
  // The host's old block was given back; only the new one lives.
  EXPECT_EQ(host_->Memory().Live(), 1);
  // Only the current board's engine stays active.
  EXPECT_TRUE(recorder->GetEngine(0)->IsActive());
  EXPECT_FALSE(recorder->GetEngine(1)->IsActive());
  // The returned block belongs to the caller, which has to dispose of it.
  host_->Memory().Dispose(reinterpret_cast<char*>(returned));
}

// Ok keeps what the dialog did: the board chosen, the display options, and
// each engine's settings read back into the blob.
TEST_F(RecorderTest, OptionsOkReadsTheEnginesBack) {
  AddBoards(2);
  PnPProCapture* recorder = Open(kMovie);
  ASSERT_NE(recorder, nullptr);
  const auto before = BlobOf(*recorder);
  namespace t = ui::test;
  t::Reset();
  // The events are queued beforehand because ShowCaptureOptions does not return until the dialog
  // ends. The board comes first, so that the format choice goes to board 1, and Ok comes last
  // because it closes the dialog.
  t::Post({t::ChoosePopUpItem(kRecDlgBoard, 1), t::ChoosePopUpItem(kRecDlgPrimary, 2),
           t::ChoosePopUpItem(kRecDlgDisplay, 1), t::Click(kRecDlgOk)});
  PnPProCaptureInfo* returned =
      recorder->ShowCaptureOptions(nullptr, nullptr, host_->StdParms(), kMovie);
  ASSERT_NE(returned, nullptr);
  // All four actions were used; one left over would mean that the dialog ended early.
  EXPECT_EQ(t::PendingEvents(), 0u);
  EXPECT_EQ(+returned->currentBoard, 1);
  EXPECT_EQ(recorder->GetCurrentBoard(), 1);
  EXPECT_EQ(+returned->displayOption, 1);
  EXPECT_EQ(std::memcmp(returned, &recorder->GetCaptureInfo(), sizeof *returned), 0);
  // Both engines are compared, so the board that was not chosen has to be read back as well.
  for (int i = 0; i < 2; ++i) {
    PnPyraCaptureInfo engineRecord{};
    ASSERT_EQ(recorder->GetEngine(i)->GetPyraCaptureSettings(&engineRecord), 0);
    EXPECT_EQ(std::memcmp(&returned->boards[i], &engineRecord, sizeof engineRecord), 0) << i;
  }
  // Shows that the format choice reached board 1. Without it, the comparison above could pass on
  // records that the dialog never changed.
  EXPECT_NE(std::memcmp(&returned->boards[1].settings, &before->boards[1].settings,
                        sizeof before->boards[1].settings),
            0);
  // Only the chosen board's engine stays active.
  EXPECT_FALSE(recorder->GetEngine(0)->IsActive());
  EXPECT_TRUE(recorder->GetEngine(1)->IsActive());
  host_->Memory().Dispose(reinterpret_cast<char*>(returned));
}

// The new block is had before the host's is given up: without memory the
// host keeps its blob and gets null.
TEST_F(RecorderTest, OptionsKeepTheHostBlobWhenNoNewBlockCanBeHad) {
  AddBoards(1);
  PnPProCapture* recorder = Open(kMovie);
  ASSERT_NE(recorder, nullptr);
  char* hostBlob = host_->Memory().Allocate(sizeof(PnPProCaptureInfo));
  // Switched on after the host's own block has been allocated, which would otherwise be refused
  // too.
  host_->Memory().RefuseAllocations(true);
  EXPECT_EQ(recorder->ShowCaptureOptions(nullptr, reinterpret_cast<PnPProCaptureInfo*>(hostBlob),
                                         host_->StdParms(), kMovie),
            nullptr);
  host_->Memory().RefuseAllocations(false);
  // The host's memory still knows the block at its full size, so it was not given back, and the
  // test can dispose of it itself afterwards.
  EXPECT_EQ(host_->Memory().Size(hostBlob), sizeof(PnPProCaptureInfo));
  EXPECT_EQ(host_->Memory().BadDisposals(), 0);
  host_->Memory().Dispose(hostBlob);

  PnPProCapture closed;
  EXPECT_EQ(closed.ShowCaptureOptions(nullptr, nullptr, host_->StdParms(), kMovie), nullptr);
}

// ---- Display thread ---------------------------------------------------------------

TEST_F(RecorderTest, DisplayThreadStartsSuspendsResumesAndStopsByItsFlags) {
  AddBoards(1);
  PnPProCapture* recorder = Open(kMovie);
  ASSERT_NE(recorder, nullptr);
  // Counted with the recorder already open, so that the differences below come from the display
  // thread alone.
  const int threadsBefore = ThreadCount();
  // The second round starts the thread while the first round's is still running, since nothing
  // stops it in between.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(recorder->StartDisplayThread(), 0);
    EXPECT_TRUE(recorder->IsDisplayThreadRunning());
    EXPECT_EQ(recorder->SuspendDisplayThread(), 0);
    EXPECT_TRUE(recorder->IsDisplayThreadSuspended());
    EXPECT_EQ(recorder->ResumeDisplayThread(), 0);
    EXPECT_FALSE(recorder->IsDisplayThreadSuspended());
    EXPECT_TRUE(recorder->IsDisplayThreadRunning());
  }
  // A start stops the thread before (one thread at a time), and the stop
  // joins it: no thread is left behind.
  EXPECT_EQ(ThreadCount(), threadsBefore + 1);
  EXPECT_EQ(recorder->StopDisplayThread(), 0);
  EXPECT_FALSE(recorder->IsDisplayThreadRunning());
  EXPECT_EQ(ThreadCount(), threadsBefore);
  // Stopping, suspending and resuming without a thread do nothing.
  EXPECT_EQ(recorder->StopDisplayThread(), 0);
  EXPECT_EQ(recorder->SuspendDisplayThread(), 0);
  // Suspending without a thread reports success but leaves the flag unset.
  EXPECT_FALSE(recorder->IsDisplayThreadSuspended());
  EXPECT_EQ(recorder->ResumeDisplayThread(), 0);

  // Closing the recorder stops a running thread too.
  ASSERT_EQ(recorder->StartDisplayThread(), 0);
  CloseAll();
  // The thread is already gone when CloseAll returns, so closing waits for its end as the explicit
  // stop does.
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

}  // namespace
