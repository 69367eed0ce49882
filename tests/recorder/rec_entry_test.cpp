// The recorder's entry called directly, in both builds, with hand-made host
// records: what start-up tells the host, the setup name, open and close,
// activation, the options dialog, idle calls, the display position, the
// format query, and the selectors it does not answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostsdk/four_cc.h"
#include "recorder/rec_entry_fixture.h"

namespace {

// Stops at the first zero unit or after the given number of units, so a name field that fills its
// array without a terminator is not read past its end. Each unit is cut down to one char, which
// keeps ASCII names such as the ones compared here intact.
std::string Narrow(const prUTF16Char* text, size_t units) {
  std::string out;
  for (size_t i = 0; i < units && text[i]; ++i) out += char(text[i]);
  return out;
}

// Checks the raw bytes of the half-open range from..to, so neighbouring ranges can share a bound,
// and an empty range passes. The tests use it on a record filled beforehand, to prove that the
// entry left a stretch alone. The caller keeps the range within sizeof record.
template <typename T>
bool AllBytes(const T& record, size_t from, size_t to, uint8_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = from; i < to; ++i)
    if (bytes[i] != value) return false;
  return true;
}

TEST_P(EntryTest, StartupTellsTheHostWhatTheRecorderIs) {
  recStartupRec8 record;
  // The fill makes an unwritten field recognisable: a field expected to be 0 passes only if the
  // entry really stored the 0.
  std::memset(&record, 0xEE, sizeof record);
  ASSERT_EQ(Call(recmod_Startup8, &record), rmNoErr);
  EXPECT_EQ(record.value0, int32_t(0xEEEEEEEE)) << "the host's own field";
  EXPECT_EQ(record.fileType, Sequence() ? FourCCType("QOR ") : FourCCType("MooV"));
  EXPECT_EQ(record.classID, Sequence() ? FourCCType("PNQO") : FourCCType("PNMV"));
  struct Field {
    int32_t value;
    int32_t want;
  };
  // A mismatch prints only the two values, not the field's name, so find the entry by its expected
  // value. fileType696 is cast because the table holds signed numbers and the codes are compared
  // bit for bit.
  for (const auto& [value, want] :
       {Field{record.value12, 1}, Field{record.value16, 1}, Field{record.value20[0], 0},
        Field{record.value20[4], 0}, Field{record.value40, 1}, Field{record.value44, 1},
        Field{record.value48, 1}, Field{record.value52, 0}, Field{record.value56, 1},
        Field{record.value60, 0}, Field{record.value64, 1}, Field{record.value68, 1},
        Field{record.value72, 10}, Field{record.value76, 1}, Field{record.value144, 0},
        Field{record.defaultTimeScale, 30000}, Field{record.defaultSampleSize, 1001},
        Field{record.defaultWidth, 720}, Field{record.defaultHeight, 480},
        Field{record.maxWidth, 2048}, Field{record.maxHeight, 1556}, Field{record.value172[0], 480},
        Field{record.value172[1], 480}, Field{record.value176, 480}, Field{record.value180, 270},
        Field{int32_t(record.fileType696), Sequence() ? 0 : int32_t(FourCCType("MooV"))},
        Field{record.value700, 0}, Field{record.value704, 0}})
    EXPECT_EQ(value, want);
  // The entry must leave the bytes from reserved80 up to offset 143 as the host passed them.
  EXPECT_TRUE(AllBytes(record, offsetof(recStartupRec8, reserved80), 144, 0xEE));
  EXPECT_EQ(Narrow(record.recorderName, kRecNameChars),
            Sequence() ? "QOR Sequence Capture" : "QOR QuickTime Capture");
  EXPECT_EQ(std::string(record.identifier), Sequence() ? "31e36373-7dc2-7a05-7135-70f812345378"
                                                       : "42e36383-8d22-8a95-8135-80f312355679");
  // Byte 744 is the last one the entry writes: it becomes 0, and from 745 to the end of the record
  // the fill must survive.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&record)[744], 0);
  EXPECT_TRUE(AllBytes(record, 745, sizeof record, 0xEE));

  // Without a record the movie build refuses; the sequence build still starts.
  EXPECT_EQ(Call(recmod_Startup8, nullptr), Sequence() ? rmNoErr : rmMemoryError);
  // Shutdown is called twice in a row with no start-up between, and both calls must succeed.
  EXPECT_EQ(Call(recmod_Shutdown, nullptr), rmNoErr);
  EXPECT_EQ(Call(recmod_Shutdown, nullptr), rmNoErr);
}

TEST_P(EntryTest, SelectorsOutsideTheTableAreUnsupportedAndTouchNothing) {
  // The recorder is opened first so that there is live state which a stray selector could change.
  PnPProCapture* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  // This is a copy, not a reference, because it is compared with the recorder's live block after
  // the calls.
  const PnPProCaptureInfo before = recorder->GetCaptureInfo();
  std::vector<uint8_t> record(1024, 0x5A);
  // The list covers gaps between the answered selectors as well as values beyond them, 100 and the
  // negative -1.
  for (int32_t selector : {0, 4, 9, 10, 13, 16, 17, 18, 19, 20, 22, 23, 24, 25, 29, 30, 31, 32,
                           33, 34, 35, 36, 37, 38, 100, -1}) {
    EXPECT_EQ(Call(selector, record.data()), rmUnsupported) << selector;
  }
  // The record is shared by all the calls and checked once after the loop, so a failure here does
  // not tell which selector wrote to it.
  EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0x5A; }));
  EXPECT_EQ(std::memcmp(&before, &recorder->GetCaptureInfo(), sizeof before), 0);
}

// Every selector that needs the recorder or a record answers 6 without it
// and changes nothing.
TEST_P(EntryTest, MissingInstanceOrRecordIsAMemoryError) {
  // A real record is passed in this first loop, so the error can come only from the missing
  // instance.
  uint8_t record[1024] = {};
  for (int32_t selector :
       {recmod_Close, recmod_StartRecord, recmod_ServiceRecord, recmod_StopRecord,
        recmod_CloseRecord, recmod_ShowOptions, recmod_SetActive, recmod_Idle, recmod_SetDisp,
        recmod_QueryInfo, recmod_GetSetupInfo8, recmod_PrepRecord8}) {
    EXPECT_EQ(Call(selector, record), rmMemoryError) << "no instance, selector " << selector;
  }
  // Open stands apart from the loop because it is the call that makes the instance; here it is
  // refused for lack of its record.
  EXPECT_EQ(Call(recmod_Open, nullptr), rmMemoryError);

  ASSERT_NE(OpenRecorder(), nullptr);
  for (int32_t selector : {recmod_StartRecord, recmod_ShowOptions, recmod_Idle, recmod_SetDisp,
                           recmod_QueryInfo, recmod_GetSetupInfo8, recmod_PrepRecord8}) {
    EXPECT_EQ(Call(selector, nullptr), rmMemoryError) << "no record, selector " << selector;
  }
}

TEST_P(EntryTest, OpenWithoutABoardFails) {
  // No board is added in this test, and the fixture's set-up has emptied the simulated driver, so
  // Open finds nothing to open.
  ASSERT_EQ(session_->Startup(), rmNoErr);
  // The sequence build answers 0 but makes no instance.
  EXPECT_EQ(session_->Open(), Sequence() ? rmNoErr : rmDriverError);
  // The return code alone does not tell whether a recorder exists: the sequence build answers
  // rmNoErr here, so a caller has to look at the instance.
  EXPECT_EQ(session_->Instance(), nullptr);
}

TEST_P(EntryTest, OpenHoldsTheErrorSuiteUntilClose) {
  PnPProCapture* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  EXPECT_NE(recorder->GetErrorSuite(), nullptr);
  EXPECT_NE(recorder->GetBasicSuite(), nullptr);
  // The host's display position was applied and the view painted black
  // (around the logo, when one is installed).
  EXPECT_EQ(recorder->GetViewWidth(), host::RecorderHost::kViewWidth);
  EXPECT_TRUE(recorder->IsVideoWindowStarted());
  EXPECT_EQ(host_->Window().BackingCanvas().At(2, 2), (ui::Color{0, 0, 0, 255}));

  recSetupInfoRec8 setup;
  std::memset(&setup, 0xEE, sizeof setup);
  ASSERT_EQ(Call(recmod_GetSetupInfo8, &setup), rmNoErr);
  EXPECT_EQ(setup.value0, 1);
  EXPECT_EQ(setup.value4, 1);
  EXPECT_EQ(Narrow(setup.setupName, kRecSetupNameChars), Sequence() ? "QOR Seq. Setup" : "QOR QT Setup");

  EXPECT_EQ(session_->Close(), rmNoErr);
  // The host's problems (a suite still held) are checked when the test ends.
}

TEST_P(EntryTest, ActivationReportsTheFormatAndDeactivationReleasesTheBoard) {
  PnPProCapture* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  PnPyraCapture& engine = *recorder->GetCurrentEngine();
  ASSERT_EQ(session_->SetActive(true), rmNoErr);
  EXPECT_TRUE(engine.IsActive());
  // Starting from -1 shows that the engine stored the 0 itself.
  int32_t type = -1;
  engine.GetCaptureFileType(type);
  EXPECT_EQ(type, 0);
  QMX2VideoFormatDescription format{};
  ASSERT_EQ(engine.GetVideoFormat(&format), 0);
  const auto formats = host_->Formats();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].width, format.width);
  EXPECT_EQ(formats[0].height, format.height);
  EXPECT_EQ(formats[0].aspectNumerator, uint32_t(format.aspectNumerator));
  EXPECT_EQ(formats[0].aspectDenominator, format.aspectDenominator);
  EXPECT_EQ(formats[0].timeScale, int32_t(format.timeScale));
  EXPECT_EQ(formats[0].sampleSize, int32_t(format.frameDuration));
  EXPECT_EQ(formats[0].openValue, host_->OpenParms(nullptr).formatValue);

  ASSERT_EQ(session_->SetActive(false), rmNoErr);
  EXPECT_FALSE(engine.IsActive());
  // A close record after an activation activates again (deactivate, then
  // activate); after a deactivation it does nothing.
  EXPECT_EQ(session_->CloseRecord(), rmNoErr);
  EXPECT_FALSE(engine.IsActive());
  ASSERT_EQ(session_->SetActive(true), rmNoErr);
  EXPECT_EQ(session_->CloseRecord(), rmNoErr);
  EXPECT_TRUE(engine.IsActive());
  // One report comes from the first activation, one from the second, and one from the close record
  // that activates again. The deactivation and the close record made while inactive add none,
  // which gives 3.
  EXPECT_EQ(host_->Formats().size(), 3u);
}

TEST_P(EntryTest, OptionsReplaceTheHostBlob) {
  PnPProCapture* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(session_->ShowOptions(), rmNoErr);
  const char* first = session_->StoredBlob();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(session_->StoredBlobSize(), sizeof(PnPProCaptureInfo));
  EXPECT_EQ(std::memcmp(first, &recorder->GetCaptureInfo(), sizeof(PnPProCaptureInfo)), 0);
  // The recorder was never activated here, so this single report comes from the options call.
  EXPECT_EQ(host_->Formats().size(), 1u);
  // Again, on the blob the host now holds: the old block is given back.
  ASSERT_EQ(session_->ShowOptions(), rmNoErr);
  // Two options calls leave one live block, the current blob. The pointer in first must not be
  // used from here on.
  EXPECT_EQ(host_->Memory().Live(), 1);
  EXPECT_EQ(host_->Memory().BadDisposals(), 0);

  // The blob reopens the project as it was.
  const PnPProCaptureInfo saved = recorder->GetCaptureInfo();
  // The settings were copied before this call because the instance does not outlive it; the blob
  // stays with the session and is handed to the next Open.
  EXPECT_EQ(session_->Close(), rmNoErr);
  ASSERT_EQ(session_->Open(), rmNoErr);
  auto* reopened = static_cast<PnPProCapture*>(session_->Instance());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(std::memcmp(&saved, &reopened->GetCaptureInfo(), sizeof saved), 0);
}

// A blob the host holds that is not one of ours in size is not read.
TEST_P(EntryTest, StoredBlobOfAnotherSizeIsNotRead) {
  // The steps of OpenRecorder are spelled out because the blob has to be in place between Startup
  // and Open.
  AddCaptureBoard();
  ASSERT_EQ(session_->Startup(), rmNoErr);
  std::vector<uint8_t> shortBlob(100, 0);
  // The blob carries the magic of the build under test, so its size is left as the reason for
  // passing it over.
  const uint32_t magic = Sequence() ? kPnPProCaptureMagicSequence : kPnPProCaptureMagicMovie;
  std::memcpy(shortBlob.data(), &magic, sizeof magic);
  shortBlob[12] = 1;  // display option 1
  session_->SetStoredBlob(shortBlob.data(), shortBlob.size());
  ASSERT_EQ(session_->Open(), rmNoErr);
  auto* recorder = static_cast<PnPProCapture*>(session_->Instance());
  ASSERT_NE(recorder, nullptr);
  // 3 is the option of a recorder opened without a usable blob; a 1 would mean that byte 12 of the
  // short blob had been read.
  EXPECT_EQ(recorder->GetDisplayOption(), 3);
}

TEST_P(EntryTest, IdleClearsItsRecord) {
  PnPProCapture* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  recIdleRec idle{-1, {}};
  EXPECT_EQ(Call(recmod_Idle, &idle), rmNoErr);
  EXPECT_EQ(idle.value0, 0);
  ASSERT_EQ(session_->SetActive(true), rmNoErr);
  // Set back to -1 so that the second call, now with the recorder active, has to clear the field
  // again.
  idle.value0 = -1;
  EXPECT_EQ(Call(recmod_Idle, &idle), rmNoErr);
  EXPECT_EQ(idle.value0, 0);
}

TEST_P(EntryTest, DisplayWithoutASizeIsTakenAs640By480) {
  PnPProCapture* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  struct Case {
    int width, height, wantWidth, wantHeight;
  };
  // One missing dimension replaces both: 0 by 200 becomes 640 by 480, not 640 by 200. The 320 by
  // 240 case comes first, so the view has another size when the first empty one arrives.
  for (const Case& c : {Case{320, 240, 320, 240}, Case{0, 0, 640, 480}, Case{0, 200, 640, 480},
                        Case{300, 0, 640, 480}}) {
    recDisplayPos pos = host_->DisplayPos(c.width, c.height);
    const recDisplayPos sent = pos;
    EXPECT_EQ(Call(recmod_SetDisp, &pos), rmNoErr);
    EXPECT_EQ(recorder->GetViewWidth(), c.wantWidth);
    EXPECT_EQ(recorder->GetViewHeight(), c.wantHeight);
    EXPECT_EQ(std::memcmp(&pos, &sent, sizeof pos), 0) << "the host's record is its own";
  }
}

TEST_P(EntryTest, QueryInfoDescribesTheSelectedFormat) {
  PnPProCapture* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  recInfoRec8 info;
  std::memset(&info, 0xEE, sizeof info);
  ASSERT_EQ(Call(recmod_QueryInfo, &info), rmNoErr);
  // The expected values are read from the engine rather than written as constants, so the test
  // holds for whichever format the engine selected on opening.
  PnPyraCaptureInfo settings{};
  ASSERT_EQ(recorder->GetCurrentEngine()->GetPyraCaptureSettings(&settings), 0);
  const QMX2VideoFormatDescription& f = settings.settings.videoFormat;
  EXPECT_EQ(info.value0, 1);
  EXPECT_EQ(info.timeScale, int32_t(f.timeScale));
  EXPECT_EQ(info.sampleSize, int32_t(f.frameDuration));
  EXPECT_EQ(info.subType, 0x58785878u);
  EXPECT_EQ(info.width, int32_t(f.width));
  EXPECT_EQ(info.height, int32_t(f.height));
  EXPECT_EQ(info.value24, 0);
  // The engine's field order is renumbered for the host: 0 or less gives 0, 1 gives 2, and
  // anything else gives 1.
  EXPECT_EQ(info.fieldOrder, f.fieldOrder <= 0 ? 0 : f.fieldOrder == 1 ? 2 : 1);
  EXPECT_EQ(info.value32, -1);
  // The aspect is packed into one word, numerator in the upper 16 bits and denominator in the
  // lower; 10 over 11 would be 0x000A000B.
  EXPECT_EQ(info.pixelAspect, uint32_t(f.aspectNumerator) << 16 | f.aspectDenominator);
  EXPECT_EQ(info.value40, -1);
  EXPECT_EQ(info.value44, 0);
  EXPECT_EQ(info.value48, 0);
  EXPECT_EQ(info.value52, 0);
  // Without this, a description of all zeros on both sides would pass the comparisons of width and
  // height.
  EXPECT_GT(info.width, 0);
}

// Each test above runs once per entry of kEntryBuilds, with the build's name as suffix. GoogleTest
// needs these names to be unique and made of letters, digits or underscores, which a new build's
// name must respect.
INSTANTIATE_TEST_SUITE_P(Builds, EntryTest, ::testing::ValuesIn(kEntryBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
