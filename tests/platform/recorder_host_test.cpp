// The stand-in host as a recorder plug-in reaches it: the records at the
// byte positions a recorder reads and writes, the standard parameters, the
// suites and callbacks with their call logs, and a whole session driven
// through a small recorder entry of the test's own.
#include "host/recorder_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/param_store.h"
#include "host/recorder_session.h"

namespace {

using host::RecorderHost;
using host::RecorderSession;

// ---- Records ---------------------------------------------------------------

uint32_t Le32(const void* record, size_t at) {
  // Puts the value together byte by byte, lowest first: 11 22 33 44 in hex reads as 0x44332211.
  // Reading single bytes also works at odd positions such as 39, where a direct 32-bit read would
  // be misaligned.
  const auto* b = static_cast<const uint8_t*>(record) + at;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t Le64(const void* record, size_t at) {
  // The low half comes first. Each half is widened before the shift, since shifting a 32-bit value
  // by 32 is undefined.
  return uint64_t(Le32(record, at)) | uint64_t(Le32(record, at + 4)) << 32;
}

uint16_t Le16(const void* record, size_t at) {
  const auto* b = static_cast<const uint8_t*>(record) + at;
  // The two bytes are promoted to int for the arithmetic, hence the cast back to 16 bits.
  return uint16_t(b[0] | b[1] << 8);
}

// A field set through the record's names must land at the byte position
// the host's interface gives.
struct FieldCase {
  const char* name;
  // Offset from the start of the record in bytes, written out by hand. Taking it from the struct
  // with offsetof would make the test agree with whatever the struct says.
  size_t at;
  int width;  // bytes: 1, 2, 4 or 8
  // Writes the pattern through the record's field name. It gets the raw buffer and casts the value
  // down to the field's own type.
  std::function<void(void*, uint64_t)> set;
};

// Writes a pattern through each field's name and reads it back by position. Every case starts from
// a new zeroed buffer, so fields cannot cover for each other. The size must reach past the end of
// each field listed, because the setters write into the buffer directly.
void CheckFields(const std::vector<FieldCase>& cases, size_t size) {
  for (const FieldCase& c : cases) {
    std::vector<uint8_t> record(size, 0);
    // Keeps as many low bytes of the pattern as the field is wide: 0x2211 for 2 bytes, 0x44332211
    // for 4. Width 8 is a case of its own because shifting a 64-bit one by 64 is undefined.
    const uint64_t value =
        0x8877665544332211ull & (c.width == 8 ? ~0ull : (1ull << 8 * c.width) - 1);
    c.set(record.data(), value);
    uint64_t got = 0;
    switch (c.width) {
      case 1: got = record[c.at]; break;
      case 2: got = Le16(record.data(), c.at); break;
      case 4: got = Le32(record.data(), c.at); break;
      default: got = Le64(record.data(), c.at); break;
    }
    EXPECT_EQ(got, value) << c.name << " at byte " << c.at;
    // Nothing else of the record moved.
    size_t touched = 0;
    // Counts the bytes that are no longer zero. This equals the field's width only because no byte
    // of the pattern is zero; a pattern with a zero byte in it would break the check.
    for (uint8_t b : record) touched += b != 0;
    EXPECT_EQ(touched, size_t(c.width)) << c.name;
  }
}

template <typename R>
R& As(void* p) {
  // Views the raw bytes as a record of type R. The caller vouches for the buffer being large
  // enough; nothing is checked here.
  return *static_cast<R*>(p);
}

// The record has no alignment padding between its late fields: the single byte at 614 is followed
// directly by 2-byte fields at 615 and 617 and 4-byte fields at 619 and 623. The buffer is 656
// bytes long because the last callback starts at 648 and takes 8. Between the path at 74 and the
// callback at 594 lie 520 bytes, or 260 two-byte characters.
TEST(RecorderRecords, CaptureParametersLieAtTheHostsBytePositions) {
  using R = recCapParmsRec8;
  // Makes a pointer out of the pattern. It is only stored and read back as bytes, never followed.
  auto ptr = [](uint64_t v) { return reinterpret_cast<void*>(uintptr_t(v)); };
  CheckFields(
      {
          {"callbackID", 0, 8, [&](void* r, uint64_t v) { As<R>(r).callbackID = ptr(v); }},
          {"captureVideo", 12, 4, [](void* r, uint64_t v) { As<R>(r).captureVideo = int32_t(v); }},
          {"captureAudio", 16, 4, [](void* r, uint64_t v) { As<R>(r).captureAudio = int32_t(v); }},
          {"abortOnDrops", 60, 4, [](void* r, uint64_t v) { As<R>(r).abortOnDrops = int32_t(v); }},
          {"filePath[0]", 74, 2, [](void* r, uint64_t v) { As<R>(r).filePath[0] = char16_t(v); }},
          {"statusDisp", 594, 8,
           [](void* r, uint64_t v) {
             // The callback fields take the pattern as a function address in the same way; nothing
             // here calls it.
             As<R>(r).statusDisp = reinterpret_cast<StatusDispFunc>(uintptr_t(v));
           }},
          {"preroll", 602, 8,
           [](void* r, uint64_t v) {
             As<R>(r).preroll = reinterpret_cast<PrerollFunc>(uintptr_t(v));
           }},
          {"durationFrames", 610, 4,
           [](void* r, uint64_t v) { As<R>(r).durationFrames = int32_t(v); }},
          {"reportDrops", 614, 1, [](void* r, uint64_t v) { As<R>(r).reportDrops = uint8_t(v); }},
          {"timeBase", 615, 2, [](void* r, uint64_t v) { As<R>(r).timeBase = int16_t(v); }},
          {"dropFrame", 617, 2, [](void* r, uint64_t v) { As<R>(r).dropFrame = int16_t(v); }},
          {"startFrame", 619, 4, [](void* r, uint64_t v) { As<R>(r).startFrame = int32_t(v); }},
          {"handles", 623, 4, [](void* r, uint64_t v) { As<R>(r).handles = int32_t(v); }},
          {"getDeckTimecode", 648, 8,
           [](void* r, uint64_t v) {
             As<R>(r).getDeckTimecode = reinterpret_cast<GetDeckTimecodeFunc>(uintptr_t(v));
           }},
      },
      656);
  // The clip path runs from byte 74 up to the status callback.
  EXPECT_EQ(74 + 2 * kRecFilePathChars, 594);
}

TEST(RecorderRecords, OpenStartQueryAndOptionsRecordsLieAtTheHostsBytePositions) {
  auto ptr = [](uint64_t v) { return reinterpret_cast<void*>(uintptr_t(v)); };
  // The 8-byte identifier at 28 follows straight on the 4-byte value at 24, which natural
  // alignment would have moved to 32. The 2-byte value at 52 is followed by one at 56, so two
  // bytes lie between them, and the untouched-bytes check covers those as well.
  CheckFields(
      {
          {"disp.view", 0, 8, [&](void* r, uint64_t v) { As<recOpenParms>(r).disp.view = ptr(v); }},
          {"disp.width", 16, 4,
           [](void* r, uint64_t v) { As<recOpenParms>(r).disp.width = int32_t(v); }},
          {"disp.height", 20, 4,
           [](void* r, uint64_t v) { As<recOpenParms>(r).disp.height = int32_t(v); }},
          {"disp.value24", 24, 4,
           [](void* r, uint64_t v) { As<recOpenParms>(r).disp.value24 = int32_t(v); }},
          {"callbackID", 28, 8,
           [&](void* r, uint64_t v) { As<recOpenParms>(r).callbackID = ptr(v); }},
          {"setup", 36, 8, [&](void* r, uint64_t v) { As<recOpenParms>(r).setup = ptr(v); }},
          {"formatChanged", 44, 8,
           [](void* r, uint64_t v) {
             As<recOpenParms>(r).formatChanged = reinterpret_cast<FormatChangedFunc>(uintptr_t(v));
           }},
          {"formatValue", 52, 2,
           [](void* r, uint64_t v) { As<recOpenParms>(r).formatValue = int16_t(v); }},
          {"value56", 56, 4, [](void* r, uint64_t v) { As<recOpenParms>(r).value56 = int32_t(v); }},
          {"value60", 60, 2, [](void* r, uint64_t v) { As<recOpenParms>(r).value60 = int16_t(v); }},
      },
      sizeof(recOpenParms));
  // The three parts of the time follow each other at 39, 43 and 47 and end at 51, the size of the
  // buffer.
  CheckFields(
      {
          {"timecode[0]", 8, 1,
           [](void* r, uint64_t v) { As<recStartRec>(r).timecode[0] = char(v); }},
          {"time.value", 39, 4,
           [](void* r, uint64_t v) { As<recStartRec>(r).time.value = int32_t(v); }},
          {"time.scale", 43, 4,
           [](void* r, uint64_t v) { As<recStartRec>(r).time.scale = int32_t(v); }},
          {"time.sampleSize", 47, 4,
           [](void* r, uint64_t v) { As<recStartRec>(r).time.sampleSize = int32_t(v); }},
      },
      51);
  // Here the buffer takes the record's own size, so the positions are checked but a wrong total
  // size would not show.
  CheckFields(
      {
          {"timeScale", 4, 4,
           [](void* r, uint64_t v) { As<recInfoRec8>(r).timeScale = int32_t(v); }},
          {"sampleSize", 8, 4,
           [](void* r, uint64_t v) { As<recInfoRec8>(r).sampleSize = int32_t(v); }},
          {"subType", 12, 4, [](void* r, uint64_t v) { As<recInfoRec8>(r).subType = uint32_t(v); }},
          {"width", 16, 4, [](void* r, uint64_t v) { As<recInfoRec8>(r).width = int32_t(v); }},
          {"height", 20, 4, [](void* r, uint64_t v) { As<recInfoRec8>(r).height = int32_t(v); }},
          {"fieldOrder", 28, 4,
           [](void* r, uint64_t v) { As<recInfoRec8>(r).fieldOrder = int32_t(v); }},
          {"value32", 32, 4, [](void* r, uint64_t v) { As<recInfoRec8>(r).value32 = int32_t(v); }},
          {"pixelAspect", 36, 4,
           [](void* r, uint64_t v) { As<recInfoRec8>(r).pixelAspect = uint32_t(v); }},
          {"value40", 40, 4, [](void* r, uint64_t v) { As<recInfoRec8>(r).value40 = int32_t(v); }},
          {"value52", 52, 4, [](void* r, uint64_t v) { As<recInfoRec8>(r).value52 = int32_t(v); }},
      },
      sizeof(recInfoRec8));
  CheckFields({{"setup", 12, 8, [&](void* r, uint64_t v) { As<recOptionsRec>(r).setup = ptr(v); }}},
              sizeof(recOptionsRec));
  // The name starts at byte 8; checking its first character pins where the text begins and that
  // its characters are two bytes wide.
  CheckFields({{"setupName[0]", 8, 2,
                [](void* r, uint64_t v) { As<recSetupInfoRec8>(r).setupName[0] = char16_t(v); }}},
              sizeof(recSetupInfoRec8));
}

TEST(RecorderRecords, StartupRecordLiesAtTheHostsBytePositions) {
  using R = recStartupRec8;
  // Elements inside arrays also pin where the array starts and how wide its elements are: index 4
  // at 36 means 4-byte values from 20, and index 1 at 174 means 2-byte values from 172. The
  // identifier starts at 708 and its index 36 lies at 744, which leaves room for 36 characters and
  // a closing zero.
  CheckFields(
      {
          {"fileType", 4, 4, [](void* r, uint64_t v) { As<R>(r).fileType = uint32_t(v); }},
          {"classID", 8, 4, [](void* r, uint64_t v) { As<R>(r).classID = uint32_t(v); }},
          {"value20[4]", 36, 4, [](void* r, uint64_t v) { As<R>(r).value20[4] = int32_t(v); }},
          {"value76", 76, 4, [](void* r, uint64_t v) { As<R>(r).value76 = int32_t(v); }},
          {"value144", 144, 4, [](void* r, uint64_t v) { As<R>(r).value144 = int32_t(v); }},
          {"defaultTimeScale", 148, 4,
           [](void* r, uint64_t v) { As<R>(r).defaultTimeScale = int32_t(v); }},
          {"defaultSampleSize", 152, 4,
           [](void* r, uint64_t v) { As<R>(r).defaultSampleSize = int32_t(v); }},
          {"defaultWidth", 156, 4, [](void* r, uint64_t v) { As<R>(r).defaultWidth = int32_t(v); }},
          {"maxHeight", 168, 4, [](void* r, uint64_t v) { As<R>(r).maxHeight = int32_t(v); }},
          {"value172[1]", 174, 2, [](void* r, uint64_t v) { As<R>(r).value172[1] = int16_t(v); }},
          {"value180", 180, 4, [](void* r, uint64_t v) { As<R>(r).value180 = int32_t(v); }},
          {"recorderName[0]", 184, 2,
           [](void* r, uint64_t v) { As<R>(r).recorderName[0] = char16_t(v); }},
          {"fileType696", 696, 4, [](void* r, uint64_t v) { As<R>(r).fileType696 = uint32_t(v); }},
          {"value704", 704, 4, [](void* r, uint64_t v) { As<R>(r).value704 = int32_t(v); }},
          {"identifier[0]", 708, 1, [](void* r, uint64_t v) { As<R>(r).identifier[0] = char(v); }},
          {"identifier[36]", 744, 1,
           [](void* r, uint64_t v) { As<R>(r).identifier[36] = char(v); }},
      },
      748);
}

TEST(RecorderRecords, StandardParametersLeadToTheBasicSuiteAndTheMemoryFunctions) {
  RecorderHost h;
  rmStdParms* std = h.StdParms();
  ASSERT_NE(std->funcs, nullptr);
  ASSERT_NE(std->funcs->utilFuncs, nullptr);
  ASSERT_NE(std->funcs->memFuncs, nullptr);
  // The same object, not merely one that works: what a recorder acquires this way shows up in the
  // broker the host checks.
  EXPECT_EQ(std->funcs->utilFuncs->getSPBasicSuite(), h.Broker().BasicSuite());
  // The utility table's first function is the settings query.
  const auto* table = reinterpret_cast<void* const*>(std->funcs->utilFuncs);
  // Compares the first slot by position, because a plug-in that has only the table's layout finds
  // the function there and not by its name.
  EXPECT_EQ(table[0], reinterpret_cast<void*>(std->funcs->utilFuncs->getSettings));
  // An uneven size on purpose: the host must report exactly what was asked for, not a figure
  // rounded up for allocation.
  char* block = std->funcs->memFuncs->newPtr(207333);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std->funcs->memFuncs->getPtrSize(block), 207333u);
  std->funcs->memFuncs->disposePtr(block);
  EXPECT_EQ(h.Log().Count("newPtr"), 1);
  EXPECT_EQ(h.Log().Count("disposePtr"), 1);
  EXPECT_TRUE(h.Problems().empty());
}

// ---- Suites and callbacks ----------------------------------------------------

template <typename Suite>
const Suite* Acquire(RecorderHost& h, const char* name, int32_t version) {
  // Takes the route a recorder has, through the standard parameters. Nothing is noted for later,
  // so each caller pairs this with Release; a suite still held counts among the host's problems.
  const void* s = nullptr;
  SPBasicSuite* basic = h.StdParms()->funcs->utilFuncs->getSPBasicSuite();
  EXPECT_EQ(basic->AcquireSuite(name, version, &s), kSPNoError) << name;
  return static_cast<const Suite*>(s);
}

void Release(RecorderHost& h, const char* name, int32_t version) {
  h.StdParms()->funcs->utilFuncs->getSPBasicSuite()->ReleaseSuite(name, version);
}

TEST(RecorderHostSuites, SettingsQueryAnswersTheFoldersAndItem29) {
  RecorderHost h;
  RecGetSettingsFunc query = h.StdParms()->funcs->utilFuncs->getSettings;
  // This early call counts towards the total of the log check at the end of the test.
  EXPECT_EQ(query(kRecSettingItem29), nullptr);  // nothing set yet
  h.SetCaptureFolders("/cap/video", "/cap/audio");
  // Item 29 was never set itself, so it answers with the audio folder. Item 5 is not one the host
  // knows and gives null, not an empty text.
  const std::pair<int32_t, const char*> cases[] = {
      {kRecSettingVideoCaptureFolder, "/cap/video"},
      {kRecSettingAudioCaptureFolder, "/cap/audio"},
      {kRecSettingItem29, "/cap/audio"},
      {5, nullptr},
  };
  for (const auto& [item, text] : cases) {
    const char* got = static_cast<const char*>(query(item));
    if (!text) {
      EXPECT_EQ(got, nullptr) << item;
    } else {
      ASSERT_NE(got, nullptr) << item;
      EXPECT_STREQ(got, text) << item;
    }
  }
  // A value set for the item itself takes precedence over the audio folder. The bytes C3 A9 are
  // UTF-8 for an accented e and must come back unchanged.
  h.SetSetting(kRecSettingItem29, "/elsewhere/\xC3\xA9t\xC3\xA9");
  EXPECT_STREQ(static_cast<const char*>(query(kRecSettingItem29)), "/elsewhere/\xC3\xA9t\xC3\xA9");
  // One query before the folders were set, four from the table and one after the override; queries
  // answered with null are logged too.
  EXPECT_EQ(h.Log().Count("getSettings"), 6);
}

TEST(RecorderHostSuites, FolderTextsComeAsHostTextsTheStringSuiteConvertsAndTakesBack) {
  RecorderHost h;
  // The literal is split after the accented letter because a hex escape takes in as many hex
  // digits as follow, and the d and e of "deo" would be read as part of it.
  h.SetCaptureFolders(
      "/cap/v\xC3\xA9"
      "deo",
      "");
  auto* settings =
      Acquire<PrAppSettingsSuite>(h, kPrAppSettingsSuiteName, kPrAppSettingsSuiteVersion);
  auto* strings = Acquire<PrStringSuite>(h, kPrStringSuiteName, kPrStringSuiteVersion);
  ASSERT_TRUE(settings && strings);

  PrSDKString video{}, audio{};
  ASSERT_EQ(settings->GetSettingString(kPrAppSettingVideoCaptureFolder, &video), kPrSuiteErrorNone);
  // An empty folder is treated as none: the call fails and creates no text. That is why only the
  // video folder's text is live afterwards.
  EXPECT_EQ(settings->GetSettingString(kPrAppSettingAudioCaptureFolder, &audio),
            kPrSuiteErrorNotFound);  // no audio folder set
  EXPECT_EQ(settings->GetSettingString(9, &audio), kPrSuiteErrorNotFound);
  EXPECT_EQ(h.LiveStrings(), 1);

  // Too small a buffer: nothing written, the length needed comes back.
  prUTF16Char small[4] = {u'x', u'x', u'x', u'x'};
  // Goes in as the room in the buffer, counted in 16-bit units, and comes out as the length of the
  // text.
  uint32_t length = 4;
  EXPECT_EQ(strings->CopyToUTF16String(&video, small, &length), kPrSuiteErrorBufferTooSmall);
  // Ten characters and the closing zero. The accented letter is two bytes in the folder's UTF-8
  // but one unit here.
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(small[0], u'x');
  prUTF16Char text[32];
  // Has to be set again, since the failed call replaced the room available with the length needed.
  length = 32;
  ASSERT_EQ(strings->CopyToUTF16String(&video, text, &length), kPrSuiteErrorNone);
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(std::u16string(text), u"/cap/v\u00e9deo");

  EXPECT_FALSE(h.Problems().empty());  // text and suites still held
  EXPECT_EQ(strings->DisposeString(&video), kPrSuiteErrorNone);
  // The text is already gone, so neither a second disposal nor a copy from it may succeed.
  EXPECT_EQ(strings->DisposeString(&video), kPrSuiteErrorInvalidParms);  // twice
  EXPECT_EQ(strings->CopyToUTF16String(&video, text, &length), kPrSuiteErrorInvalidParms);
  // The two suites count as held until these releases, so they must come before the check that no
  // problems are left.
  Release(h, kPrAppSettingsSuiteName, kPrAppSettingsSuiteVersion);
  Release(h, kPrStringSuiteName, kPrStringSuiteVersion);
  EXPECT_TRUE(h.Problems().empty());
  // The refused calls are listed like the others: three settings queries, two copies, two
  // disposals and the copy from the disposed text. Acquiring and releasing suites does not appear.
  EXPECT_EQ(h.Log().Sequence("Suite"), (std::vector<std::string>{
                                           "MediaCore Application Settings Suite::GetSettingString",
                                           "MediaCore Application Settings Suite::GetSettingString",
                                           "MediaCore Application Settings Suite::GetSettingString",
                                           "MediaCore StringSuite::CopyToUTF16String",
                                           "MediaCore StringSuite::CopyToUTF16String",
                                           "MediaCore StringSuite::DisposeString",
                                           "MediaCore StringSuite::DisposeString",
                                           "MediaCore StringSuite::CopyToUTF16String",
                                       }));
}

TEST(RecorderHostSuites, ErrorSuiteAndCallbacksRecordWhatTheRecorderSaid) {
  RecorderHost h;
  auto* errors = Acquire<PrErrorSuite>(h, kPrErrorSuiteName, kPrErrorSuiteVersion);
  ASSERT_NE(errors, nullptr);
  // The two calls differ in text only, and both must be kept, in order, rather than the later one
  // replacing the earlier. The texts are read after the suite has been released.
  EXPECT_EQ(errors->SetErrorString("Disk full", 42), kPrSuiteErrorNone);
  EXPECT_EQ(errors->SetErrorString("No video", 42), kPrSuiteErrorNone);
  Release(h, kPrErrorSuiteName, kPrErrorSuiteVersion);
  EXPECT_EQ(h.ErrorTexts(), (std::vector<std::string>{"Disk full", "No video"}));

  recCapParmsRec8 parms = h.CaptureParms(u"/cap/clip.mov", true, false, 10);
  EXPECT_EQ(static_cast<void*>(parms.callbackID), h.CallbackID());  // packed: by value
  EXPECT_EQ(std::u16string(parms.filePath), u"/cap/clip.mov");
  // The braces copy the field into a temporary; a packed field cannot be bound to the reference
  // the assertion takes.
  EXPECT_EQ(int32_t{parms.startFrame}, -1);
  EXPECT_EQ(parms.statusDisp(parms.callbackID, "NTSC", 3), 0);
  // The answer set here is what the recorder's preroll callback returns. In this interface 0 lets
  // the capture start and the test recorder takes anything else as an abort.
  h.SetPrerollAnswer(1);
  EXPECT_EQ(parms.preroll(parms.callbackID), 1);
  h.SetDeckTimecode(107892, {0, 30000, 1001}, 1);
  recTimeRec time{};
  int32_t drop = 0;
  // One call gives three answers: the frame number as its result, the rate through the time
  // record, and the drop-frame flag through the last pointer.
  EXPECT_EQ(parms.getDeckTimecode(parms.callbackID, &time, &drop), 107892);
  EXPECT_EQ(int32_t{time.scale}, 30000);
  EXPECT_EQ(int32_t{time.sampleSize}, 1001);
  EXPECT_EQ(drop, 1);
  recOpenParms open = h.OpenParms(nullptr);
  // The recorder hands back the formatValue it was given at open, and the host keeps it with the
  // report. This ties a format change to the opening it belongs to.
  EXPECT_EQ(open.formatChanged(open.callbackID, 10, 11, 720, 486, open.formatValue, 30000, 1001),
            0);
  ASSERT_EQ(h.Formats().size(), 1u);
  EXPECT_EQ(h.Formats()[0].height, 486u);
  EXPECT_EQ(h.Formats()[0].openValue, open.formatValue);
  ASSERT_EQ(h.Statuses().size(), 1u);
  EXPECT_EQ(h.Statuses()[0].text, "NTSC");
  EXPECT_EQ(h.Statuses()[0].frames, 3);
  EXPECT_EQ(h.PrerollCalls(), 1);
  EXPECT_EQ(h.DeckTimecodeCalls(), 1);
  EXPECT_TRUE(h.Problems().empty());

  // A callback with an identifier the host never gave is refused and noted.
  int other = 0;
  // Any address other than the host's own identifier will do, here that of a local variable. The
  // call must return -1 and add no status, so the list still holds one entry.
  EXPECT_EQ(parms.statusDisp(&other, "x", 1), -1);
  EXPECT_EQ(h.Statuses().size(), 1u);
  EXPECT_EQ(h.ForeignCallbacks(), 1);
  // Refusing the call is not enough: it must also stay visible as a problem, since a recorder that
  // mixes up identifiers would otherwise go unnoticed.
  EXPECT_FALSE(h.Problems().empty());
}

// ---- A session through a recorder entry -------------------------------------

// A small recorder as the host's interface allows one: holds the error
// suite while open, asks for the folders while preparing, keeps a blob of
// its own in the host's memory, and ends a capture at the frame limit.
struct FakeRecorder {
  rmStdParms* std = nullptr;
  const PrErrorSuite* errors = nullptr;
  // A copy of the host's record, taken while preparing. The start and service calls read the
  // callbacks and the frame limit from it after the host's record may be gone.
  recCapParmsRec8 parms{};
  std::u16string videoFolder;
  std::string item29;
  // Frames since the last prepare, compared with the limit in parms.
  int32_t frames = 0;
  // True from a successful prepare until the capture ends by limit, stop or aborted preroll. While
  // it is false, service calls do nothing.
  bool prepared = false;
  std::vector<uint8_t> openBlob;  // what the blob held at open
};

constexpr uint32_t kFakeBlobSize = 64;
// How many of the next open calls are to fail. It lives outside the recorder because at open there
// is no instance yet that could hold it.
int gFakeOpenFailures = 0;

SPBasicSuite* Basic(rmStdParms* std) { return std->funcs->utilFuncs->getSPBasicSuite(); }

// Plays the plug-in's side of a session: one function that receives every request as a selector.
// Open creates the FakeRecorder and Close deletes it; in between, prepare stores the capture
// parameters, start asks for the preroll, and each service call counts one frame until the limit.
// Requests that need an instance or a record answer rmMemoryError when it is missing, and unknown
// selectors answer rmUnsupported.
int32_t FakeEntry(int32_t selector, rmStdParms* std, void* instance, void* record) {
  // At open the instance argument is the address of the slot the new recorder goes into, not a
  // recorder, so it must not be used as one.
  auto* self = static_cast<FakeRecorder*>(selector == recmod_Open ? nullptr : instance);
  switch (selector) {
    case recmod_Startup8: {
      auto* r = static_cast<recStartupRec8*>(record);
      r->fileType = 0x4D6F6F56;  // 'MooV'
      r->classID = 0x504E4D56;   // 'PNMV'
      const char16_t name[] = u"Fake Capture";
      // The size covers the closing zero: 13 units, or 26 bytes, for a name of 12 characters.
      std::memcpy(r->recorderName, name, sizeof name);
      // Copies 36 characters and the closing zero, which fills the field up to its index 36.
      std::memcpy(r->identifier, "42e36383-8d22-8a95-8135-80f312355679", 37);
      return rmNoErr;
    }
    case recmod_Shutdown: return rmNoErr;
    case recmod_Open: {
      // Fails before anything is allocated or acquired, so there is nothing to undo and the host's
      // instance slot is left as it was.
      if (gFakeOpenFailures > 0) {
        --gFakeOpenFailures;
        return rmDriverError;
      }
      auto* open = static_cast<recOpenParms*>(record);
      auto* rec = new FakeRecorder;
      rec->std = std;
      const void* s = nullptr;
      // The recorder can do without this suite. Where it was not acquired, errors stays null, and
      // both its use and its release check for that.
      if (Basic(std)->AcquireSuite(kPrErrorSuiteName, kPrErrorSuiteVersion, &s) == kSPNoError)
        rec->errors = static_cast<const PrErrorSuite*>(s);
      if (open->setup) {
        // The record carries no size for the blob, so it is asked of the memory functions. The
        // block remains the host's, and the recorder keeps only a copy.
        const uint32_t size = std->funcs->memFuncs->getPtrSize(static_cast<char*>(open->setup));
        const auto* b = static_cast<const uint8_t*>(open->setup);
        rec->openBlob.assign(b, b + size);
      }
      *static_cast<void**>(instance) = rec;
      return rmNoErr;
    }
    case recmod_Close:
      if (!self) return rmMemoryError;
      // Released only if open got it, so that the broker's count balances, and before the delete,
      // as the pointer that tells is in the instance.
      if (self->errors) Basic(std)->ReleaseSuite(kPrErrorSuiteName, kPrErrorSuiteVersion);
      delete self;
      return rmNoErr;
    case recmod_ShowOptions: {
      if (!self || !record) return rmMemoryError;
      auto* options = static_cast<recOptionsRec*>(record);
      // The new block is taken before the old one is touched. If the host has no memory, the call
      // returns with the project's settings still whole in the old block.
      char* fresh = std->funcs->memFuncs->newPtr(kFakeBlobSize);
      if (!fresh) return rmMemoryError;
      if (options->setup) {
        // Copies a fixed 64 bytes, so a blob passed in has to be at least that long.
        std::memcpy(fresh, options->setup, kFakeBlobSize);
        // The exchange moves ownership both ways: the recorder disposes of the block it was
        // handed, and the host becomes the owner of the new one through the record.
        std->funcs->memFuncs->disposePtr(static_cast<char*>(options->setup));
      }
      fresh[0] = char(fresh[0] + 1);  // the user changed one setting
      options->setup = fresh;
      return rmNoErr;
    }
    case recmod_PrepRecord8: {
      if (!self || !record) return rmMemoryError;
      self->parms = *static_cast<recCapParmsRec8*>(record);
      const void* a = nullptr;
      const void* b = nullptr;
      Basic(std)->AcquireSuite(kPrAppSettingsSuiteName, kPrAppSettingsSuiteVersion, &a);
      Basic(std)->AcquireSuite(kPrStringSuiteName, kPrStringSuiteVersion, &b);
      auto* settings = static_cast<const PrAppSettingsSuite*>(a);
      auto* strings = static_cast<const PrStringSuite*>(b);
      PrSDKString text{};
      if (settings->GetSettingString(kPrAppSettingVideoCaptureFolder, &text) == kPrSuiteErrorNone) {
        prUTF16Char buffer[256];
        uint32_t length = 256;
        if (strings->CopyToUTF16String(&text, buffer, &length) == kPrSuiteErrorNone)
          self->videoFolder = buffer;
        // Runs whether or not the copy worked, since the text was handed out either way and would
        // otherwise remain live in the host.
        strings->DisposeString(&text);
      }
      // Both suites are needed only while preparing and go back at once, unlike the error suite,
      // which is held until close.
      Basic(std)->ReleaseSuite(kPrAppSettingsSuiteName, kPrAppSettingsSuiteVersion);
      Basic(std)->ReleaseSuite(kPrStringSuiteName, kPrStringSuiteVersion);
      // The host returns null when the item is not set, and item29 then stays as it was. Otherwise
      // the text is copied, so the recorder does not depend on how long the host keeps it.
      if (const char* t = static_cast<const char*>(std->funcs->utilFuncs->getSettings(29)))
        self->item29 = t;
      // A missing folder is told in two steps: the text goes to the error suite, then the result
      // says that a text was set. Turning the order round would announce a text that is not there
      // yet.
      if (self->videoFolder.empty()) {
        if (self->errors) self->errors->SetErrorString("No capture folder", 0);
        return rmLastErrorSet;
      }
      self->prepared = true;
      // One instance may capture several times. Without the reset the next capture would count on
      // from the last one and reach its limit too early.
      self->frames = 0;
      return rmNoErr;
    }
    case recmod_StartRecord: {
      if (!self || !record) return rmMemoryError;
      // A non-zero answer means the host called the capture off. Clearing prepared makes later
      // service calls do nothing, and a new attempt has to start with another prepare.
      if (self->parms.preroll && self->parms.preroll(self->parms.callbackID) != 0) {
        self->prepared = false;
        return rmPrerollAbort;
      }
      auto* start = static_cast<recStartRec*>(record);
      // Eleven characters and the closing zero.
      std::memcpy(start->timecode, "01:00:00:00", 12);
      return rmNoErr;
    }
    case recmod_ServiceRecord:
      if (!self) return rmMemoryError;
      // No capture is running, which is not an error: the host may go on servicing an idle
      // recorder.
      if (!self->prepared) return rmNoErr;
      ++self->frames;
      // Reported before the limit is checked, so the last frame gets a status as well: a limit of
      // 5 gives five reports.
      self->parms.statusDisp(self->parms.callbackID, "NTSC", self->frames);
      // A negative limit means none. With a limit of 5, the fifth call finds frames at 5 and ends
      // the capture. With 0 the first call already ends it, after counting one frame.
      if (self->parms.durationFrames >= 0 && self->frames >= self->parms.durationFrames) {
        self->prepared = false;
        return rmStatusCaptureDone;
      }
      return rmNoErr;
    case recmod_StopRecord:
      if (!self) return rmMemoryError;
      self->prepared = false;
      return rmNoErr;
    case recmod_CloseRecord:
    case recmod_SetActive:
    case recmod_SetDisp: return self ? rmNoErr : rmMemoryError;
    case recmod_Idle:
      if (!self || !record) return rmMemoryError;
      static_cast<recIdleRec*>(record)->value0 = 0;
      return rmNoErr;
    default: return rmUnsupported;
  }
}

TEST(RecorderSession, DrivesAWholeCaptureAndEverythingComesBackBalanced) {
  RecorderHost h;
  h.SetCaptureFolders("/cap/video", "/cap/audio");
  {
    // The inner scope ends the session before the log and the problems are checked, so anything
    // its destructor might still do is included in them.
    RecorderSession s(h, &FakeEntry);
    host::RecorderFacts facts;
    ASSERT_EQ(s.Startup(&facts), rmNoErr);
    EXPECT_EQ(facts.fileType, 0x4D6F6F56u);
    EXPECT_EQ(facts.name, "Fake Capture");
    EXPECT_EQ(facts.identifier, "42e36383-8d22-8a95-8135-80f312355679");
    ASSERT_EQ(s.Open(), rmNoErr);
    ASSERT_NE(s.Instance(), nullptr);
    EXPECT_EQ(s.SetActive(true), rmNoErr);
    EXPECT_EQ(s.Idle(), rmNoErr);

    int steps = 0;
    // The 100 bounds the number of service calls and is far above the frame limit of 5, so here it
    // is the recorder that ends the capture. The callback runs once per service call, and
    // returning true lets the capture go on.
    const host::CaptureRun run =
        s.Capture(h.CaptureParms(u"/cap/video/clip.mov", true, true, 5), 100, [&] {
          ++steps;
          return true;
        });
    EXPECT_EQ(run.prepare, rmNoErr);
    EXPECT_EQ(run.start, rmNoErr);
    // The fifth service call returns this, and the session takes it as the end: five calls, ended
    // set, and no stop sent in the log below.
    EXPECT_EQ(run.service, rmStatusCaptureDone);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.serviceCalls, 5);
    EXPECT_EQ(steps, 5);
    EXPECT_STREQ(run.startRecord.timecode, "01:00:00:00");
    // The session knows the instance only as an untyped pointer. The test may cast it because
    // FakeEntry created it, but only until Close deletes it.
    auto* rec = static_cast<FakeRecorder*>(s.Instance());
    EXPECT_EQ(rec->videoFolder, u"/cap/video");
    EXPECT_EQ(rec->item29, "/cap/audio");
    ASSERT_EQ(h.Statuses().size(), 5u);
    EXPECT_EQ(h.Statuses().back().frames, 5);

    EXPECT_EQ(s.SetActive(false), rmNoErr);
    EXPECT_EQ(s.Close(), rmNoErr);
    // The session has to forget the pointer once the recorder is deleted, or a later call would
    // pass a dead instance.
    EXPECT_EQ(s.Instance(), nullptr);
    EXPECT_EQ(s.Shutdown(), rmNoErr);
  }
  // The recorder ended the capture itself: no stop, a close record.
  EXPECT_EQ(h.Log().Sequence("recmod"), (std::vector<std::string>{
                                            "recmod::recmod_Startup8",
                                            "recmod::recmod_Open",
                                            "recmod::recmod_SetActive",
                                            "recmod::recmod_Idle",
                                            "recmod::recmod_PrepRecord8",
                                            "recmod::recmod_StartRecord",
                                            "recmod::recmod_ServiceRecord",
                                            "recmod::recmod_ServiceRecord",
                                            "recmod::recmod_ServiceRecord",
                                            "recmod::recmod_ServiceRecord",
                                            "recmod::recmod_ServiceRecord",
                                            "recmod::recmod_CloseRecord",
                                            "recmod::recmod_SetActive",
                                            "recmod::recmod_Close",
                                            "recmod::recmod_Shutdown",
                                        }));
  EXPECT_TRUE(h.Problems().empty()) << ::testing::PrintToString(h.Problems());
}

TEST(RecorderSession, FailedPrepareAbortedPrerollAndTheServiceBoundEndTheCapture) {
  RecorderHost h;
  RecorderSession s(h, &FakeEntry);
  ASSERT_EQ(s.Startup(), rmNoErr);
  ASSERT_EQ(s.Open(), rmNoErr);

  // No capture folder: the recorder reports the failure as text.
  host::CaptureRun run = s.Capture(h.CaptureParms(u"clip", true, true, 5), 100, nullptr);
  // The folders have not been set yet, so prepare finds none. The session must stop there, with
  // neither a start nor a service call.
  EXPECT_EQ(run.prepare, rmLastErrorSet);
  EXPECT_EQ(run.serviceCalls, 0);
  EXPECT_EQ(h.ErrorTexts(), std::vector<std::string>{"No capture folder"});

  h.SetCaptureFolders("/cap", "/cap");
  // With the folders set, prepare now succeeds, and the capture gets as far as the preroll before
  // this answer ends it.
  h.SetPrerollAnswer(1);
  run = s.Capture(h.CaptureParms(u"clip", true, true, 5), 100, nullptr);
  EXPECT_EQ(run.start, rmPrerollAbort);
  EXPECT_EQ(run.serviceCalls, 0);

  // No frame limit: the host's bound ends it, then it says stop.
  h.SetPrerollAnswer(0);
  // Drops the calls of the two failed runs, so the counts below belong to the third run only.
  h.Log().Clear();
  // With -1 the recorder never ends the capture by itself, so it is the session's bound of 7
  // service calls that does.
  run = s.Capture(h.CaptureParms(u"clip", true, true, -1), 7, nullptr);
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(run.serviceCalls, 7);
  // The stop is sent because the recorder had not reported the end itself. The close record comes
  // in both kinds of ending.
  EXPECT_EQ(h.Log().Count("recmod_StopRecord"), 1);
  EXPECT_EQ(h.Log().Count("recmod_CloseRecord"), 1);
}

TEST(RecorderSession, KeepsTheBlobTheOptionsDialogHandsBackAndOpensOnIt) {
  RecorderHost h;
  {
    RecorderSession s(h, &FakeEntry);
    ASSERT_EQ(s.Startup(), rmNoErr);
    std::vector<uint8_t> stored(kFakeBlobSize);
    // Gives neighbouring bytes different values, so a blob that was shifted or only partly copied
    // would not compare equal.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(i * 7);
    s.SetStoredBlob(stored.data(), stored.size());
    ASSERT_EQ(s.Open(), rmNoErr);
    // What the recorder read through the host's memory functions at open must match what was
    // stored, in size and in content.
    EXPECT_EQ(static_cast<FakeRecorder*>(s.Instance())->openBlob, stored);

    const char* before = s.StoredBlob();
    ASSERT_EQ(s.ShowOptions(), rmNoErr);
    // The addresses are certain to differ, because the recorder takes the new block while the old
    // one is still allocated.
    EXPECT_NE(s.StoredBlob(), before);  // a new block replaced it
    ASSERT_EQ(s.StoredBlobSize(), kFakeBlobSize);
    // Repeats on the test's copy what the recorder did to its first byte, here 0 to 1. The other
    // 63 bytes must have been carried over.
    stored[0] = uint8_t(stored[0] + 1);
    EXPECT_EQ(std::memcmp(s.StoredBlob(), stored.data(), stored.size()), 0);

    // The next opening of the project gets the new blob.
    ASSERT_EQ(s.Close(), rmNoErr);
    ASSERT_EQ(s.Open(), rmNoErr);
    EXPECT_EQ(static_cast<FakeRecorder*>(s.Instance())->openBlob, stored);
    // The blob now stored is the only block left; the one it replaced was disposed of by the
    // recorder.
    EXPECT_EQ(h.Memory().Live(), 1);
  }
  // The host gave the project's blob back itself; every block the
  // recorder took went back.
  EXPECT_EQ(h.Log().Count("newPtr"), 1);
  // The recorder's disposal of the first blob. The host's own handling of the stored blob is not
  // logged, which is why allocations and disposals each count 1.
  EXPECT_EQ(h.Log().Count("disposePtr"), 1);
  EXPECT_TRUE(h.Problems().empty()) << ::testing::PrintToString(h.Problems());
}

TEST(RecorderSession, UnknownSelectorsAndAFailedOpenLeaveNoInstance) {
  RecorderHost h;
  RecorderSession s(h, &FakeEntry);
  ASSERT_EQ(s.Startup(), rmNoErr);
  // Selectors the recorder has no case for, including numbers such as -1, must come back as
  // unsupported through the session and not be swallowed there.
  for (int32_t selector :
       {int32_t(recmod_Startup), int32_t(recmod_PrepRecord), int32_t(recmod_StepRecord), 38, -1})
    EXPECT_EQ(s.Call(selector, nullptr), rmUnsupported) << selector;
  // Just one failure: the entry counts it down to 0 on the next open, so tests that run later are
  // not affected.
  gFakeOpenFailures = 1;
  EXPECT_EQ(s.Open(), rmDriverError);
  // A failed open must leave the session without an instance, so nothing later is sent to a
  // recorder that does not exist.
  EXPECT_EQ(s.Instance(), nullptr);
  // The log gives the result by name and not by number, so a failed call can be read straight from
  // it.
  EXPECT_EQ(h.Log().Of("recmod_Open").back().detail, "2 -> rmDriverError");
  EXPECT_STREQ(host::RecorderResultName(400), "rmIsCacheable");
  EXPECT_STREQ(host::RecorderResultName(-1), "rmBadFile");
  EXPECT_STREQ(host::RecorderSelectorName(37), "recmod_GetSelectedDeviceVideoStandard");
}

}  // namespace
