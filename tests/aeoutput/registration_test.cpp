// Registration of the output modules and their callbacks: what each entry
// tells the host, the names the callbacks print, the fixed answers, and
// what happens when the host withholds a suite.
#include <functional>
#include <set>
#include <sstream>

#include "ae_fixture.h"
#include "hostsdk/four_cc.h"
#include "media/pn_media_registry.h"

namespace {

// Loads the bundle's entries into a test host and checks what they register, how the callbacks
// answer and what happens when the host refuses something. The table of modules drives the
// registration, naming and export tests, while the tests of single answers and failures use the
// movie module alone. A module comes from calling its entry, which leaves its description,
// callbacks and death hook in the host's record; the callbacks are then called directly through
// that record. Standard output is captured around them because they print their names.
struct ModuleCase {
  const char* type;  // of the entry's name
  // Four characters, compared as a number through TypeCode; the description must carry it at
  // offsets 0, 60 and 72.
  const char* sig;
  const char* name;
  const char* extension;
  const char* regName;
  int32_t flags;
};

const ModuleCase kModules[] = {
    {"TIF", "QOTF", "QOR TIF", "tif", "QORAEExportTif", 0x4400106E},
    {"YUV", "QOY_", "QOR YUV", "yuv", "QORAEExportYUV", 0x4400106E},
    {"MOV", "QOM_", "QOR MOV", "mov", "QORAEExportMOV", 0x44000036},
    {"DPX", "QOD_", "QOR DPX", "dpx", "QORAEExportDPX", 0x4400106E},
    {"CIN", "QOC_", "QOR CIN", "cin", "QORAEExportCIN", 0x4400106E},
    {"TGA", "QOT_", "QOR TGA", "tga", "QORAEExportTGA", 0x4400106E},
    {"BMP", "QOB_", "QOR BMP", "bmp", "QORAEExportBMP", 0x4400106E},
};

uint32_t TypeCode(const char* text) {
  uint32_t code = 0;
  ParseFourCCType(text, &code);
  return code;
}

// Copied out with memcpy, so the offset need not be aligned; the caller must leave two bytes from
// it inside the vector.
int16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Takes exactly n bytes, zeros included, so the padding of a fixed-size field is compared along
// with its text.
std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

using AeRegistrationTest = AeOutputTest;

// Checks the description by byte offset instead of by field name, so a change in the structure's
// layout fails here even if the code still compiles.
TEST_F(AeRegistrationTest, EachEntryRegistersItsModuleWithItsDescription) {
  for (const ModuleCase& c : kModules) {
    SCOPED_TRACE(c.type);
    // Cleared for each module, so that the sequence compared at the end holds this registration's
    // calls alone.
    host_->Log().Clear();
    host::AeModule* m = Register(c.type);
    std::vector<uint8_t> info(sizeof m->info);
    std::memcpy(info.data(), &m->info, info.size());
    // The offsets below hold only for this size, and a failure here stops the test before they are
    // read.
    ASSERT_EQ(info.size(), 396u);
    const std::string dotExt = std::string(".") + c.extension;
    EXPECT_EQ(uint32_t(Get32(info, 0)), TypeCode(c.sig));
    // The name fills a 32-byte field: "QOR TIF" is 7 characters, so 25 zero bytes must follow.
    EXPECT_EQ(Text(info, 4, 32), std::string(c.name) + std::string(32 - strlen(c.name), '\0'));
    EXPECT_EQ(Get32(info, 36), c.flags);
    EXPECT_EQ(Get32(info, 40), 16);
    EXPECT_EQ(Get32(info, 44), 4096);
    EXPECT_EQ(Get32(info, 48), 3112);
    EXPECT_EQ(Get16(info, 52), 1);
    EXPECT_EQ(Get16(info, 54), 1);
    EXPECT_EQ(Get16(info, 56), 0);
    EXPECT_EQ(uint32_t(Get32(info, 60)), TypeCode(c.sig));
    EXPECT_EQ(Get32(info, 64), -1);
    // A dot and three letters take all four bytes up to the next field at 72, leaving no room for
    // a terminating zero.
    EXPECT_EQ(Text(info, 68, 4), dotExt);
    EXPECT_EQ(uint32_t(Get32(info, 72)), TypeCode(c.sig));
    EXPECT_EQ(Get32(info, 76), -1);
    EXPECT_EQ(Text(info, 80, 4), dotExt);
    EXPECT_EQ(Get32(info, 84), 0);
    EXPECT_EQ(Text(info, 88, 4), dotExt);
    // Everything after the last extension, 304 bytes from 92 to 395, must be zero.
    for (size_t i = 92; i < info.size(); ++i) ASSERT_EQ(info[i], 0) << "byte " << i;

    EXPECT_EQ(m->registeredName, c.regName);
    EXPECT_NE(m->registeredId, 0);
    // Every one of the 22 callbacks is there.
    const auto* slots = reinterpret_cast<void* const*>(&m->callbacks);
    // Lets the block be read as a plain array of pointers: a callback added or removed breaks the
    // build instead of slipping past the loop.
    static_assert(sizeof(AEIO_FunctionBlock) == 22 * sizeof(void*));
    for (int i = 0; i < 22; ++i) EXPECT_NE(slots[i], nullptr) << "callback " << i;
    ASSERT_EQ(m->deathHooks.size(), 1u);
    // The hook must be given the same data pointer as the callbacks.
    EXPECT_EQ(m->deathHooks[0].second, m->refcon);
    EXPECT_EQ(host_->Log().Sequence(), (std::vector<std::string>{
                                           "AEGP Register Suite::AEGP_RegisterDeathHook",
                                           "AEGP Register Suite::AEGP_RegisterIO",
                                           "AEGP Utility Suite::AEGP_RegisterWithAEGP",
                                       }));
  }
}

// Every callback writes its name on standard output before it acts (Idle,
// called all the time, stays quiet), and the callbacks reach their own
// module.
TEST_F(AeRegistrationTest, EveryCallbackPrintsItsName) {
  for (const ModuleCase& c : kModules) {
    SCOPED_TRACE(c.type);
    host::AeModule* m = Register(c.type);
    const AEIO_FunctionBlock& cb = m->callbacks;
    AEIO_OutSpecH out = host_->NewOutput(Settings(std::string("names.") + c.extension));
    host::AeLayer layer;
    ASSERT_TRUE(host::MakeAeLayer(host::SyntheticPicture(64, 48, 0), 32, &layer));
    // One frame's worth of silence in two channels: 48000 x 1001 / 30000 is 1601.6, rounded up to
    // 1602 samples per channel.
    const std::vector<int16_t> sound(1602 * 2, 0);
    const A_Time start{0, 48000};
    A_Boolean flag = 0;
    AEIO_SupportedDepthFlags depths = 0;
    AEIO_Verbiage verbiage{};
    AEIO_Handle flat = nullptr;
    A_u_longlong sizes[2] = {};
    AEIO_LabelFlags labels = 0;
    AEIO_IdleFlags idle = 0;
    AEIO_BasicData* b = &basic_;
    // Posted ahead, since UserOptionsDialog is called from the list below and the click has to be
    // waiting when the dialog opens.
    ui::test::Post(ui::test::Click(5015));  // the settings dialog: Cancel

    testing::internal::CaptureStdout();
    // The order is part of the test, as the printed names are compared as one text.
    // GetFlatOutputOptions must come before DisposeOutputOptions, which takes the handle it fills
    // in, and the death hook goes last.
    const std::vector<std::function<A_Err()>> calls = {
        [&] { return cb.AEIO_InitOutputSpec(b, out, &flag); },
        [&] { return cb.AEIO_StartAdding(b, out, 0); },
        [&] { return cb.AEIO_AddFrame(b, out, 0, 1, &layer.world, nullptr, 0, nullptr); },
        [&] { return cb.AEIO_AddSoundChunk(b, out, &start, 1602, sound.data()); },
        [&] { return cb.AEIO_AddMarker(b, out, 0, nullptr, nullptr); },
        [&] { return cb.AEIO_EndAdding(b, out, 0); },
        [&] { return cb.AEIO_Flush(b, out); },
        [&] { return cb.AEIO_GetDepths(b, out, &depths); },
        [&] { return cb.AEIO_GetOutputInfo(b, out, &verbiage); },
        [&] { return cb.AEIO_GetOutputSuffix(b, out, nullptr); },
        [&] { return cb.AEIO_GetSizes(b, out, &sizes[0], &sizes[1]); },
        [&] { return cb.AEIO_Idle(b, m->info.sig, &idle); },
        [&] { return cb.AEIO_OutputFrame(b, out, &layer.world); },
        [&] { return cb.AEIO_SeqOptionsDlg(b, nullptr, &flag); },
        [&] { return cb.AEIO_SetOutputFile(b, out, u"x"); },
        [&] { return cb.AEIO_SetUserData(b, out, 0, 0, nullptr); },
        [&] { return cb.AEIO_UserOptionsDialog(b, out, nullptr, &flag); },
        [&] { return cb.AEIO_VerifyFileImportable(b, m->info.sig, u"x", &flag); },
        [&] { return cb.AEIO_WriteLabels(b, out, &labels); },
        [&] { return cb.AEIO_GetFlatOutputOptions(b, out, &flat); },
        [&] { return cb.AEIO_DisposeOutputOptions(b, flat); },
        [&] { return cb.AEIO_OutputInfoChanged(b, out); },
        [&] { return m->deathHooks[0].first(nullptr, m->deathHooks[0].second); },
    };
    // Results are ignored on purpose: some callbacks answer with a code other than 0 even when all
    // is well, such as 9992 from GetSizes.
    for (const auto& call : calls) call();
    const std::string printed = testing::internal::GetCapturedStdout();
    // 23 calls give 22 lines, Idle being the silent one. The texts are not always the function's
    // name: AddMarker prints "Add Sound Marker".
    EXPECT_EQ(printed,
              "InitOutputSpec\nStartAdding\nAdd Frame\nAdd Sound Chunk\nAdd Sound Marker\n"
              "EndAdding\nFlush\nGetDepths\nGetOutputInfo\nGetOutputSuffix\nGetSizes\n"
              "OutputFrame\nSeqOptionsDlg\nSetOutputFile\nSetUserData\nUserOptionsDialog\n"
              "VerifyFileImportable\nWriteLabels\nGetFlatOutputOptions\nDisposeOutputOptions\n"
              "OutputInfoChanged\nDeathHook\n");
  }
}

// Answers that need no render: no StartAdding comes first, and several calls pass null where a
// result or a value would go.
TEST_F(AeRegistrationTest, FixedAnswers) {
  host::AeModule* m = Register("MOV");
  const AEIO_FunctionBlock& cb = m->callbacks;
  AEIO_OutSpecH out = host_->NewOutput(Settings("fixed.mov"));
  AEIO_BasicData* b = &basic_;
  AEIO_SupportedDepthFlags depths = 0;
  A_u_longlong sizes[2] = {};
  AEIO_LabelFlags labels = 0;
  A_Boolean importable = 0;
  char suffix[64] = {};
  testing::internal::CaptureStdout();
  EXPECT_EQ(cb.AEIO_GetDepths(b, out, &depths), 0);
  EXPECT_EQ(depths, 0xD8C0);
  // The host does these itself.
  EXPECT_EQ(cb.AEIO_GetOutputSuffix(b, out, suffix), 9992);
  EXPECT_EQ(cb.AEIO_GetSizes(b, out, &sizes[0], &sizes[1]), 9992);
  EXPECT_EQ(cb.AEIO_SetOutputFile(b, out, u"Macintosh HD:x.mov"), 9992);
  EXPECT_EQ(cb.AEIO_WriteLabels(b, out, &labels), 9992);
  EXPECT_EQ(cb.AEIO_Flush(b, out), 0);
  EXPECT_EQ(cb.AEIO_Idle(b, m->info.sig, nullptr), 0);
  EXPECT_EQ(cb.AEIO_AddMarker(b, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(cb.AEIO_SetUserData(b, out, 1, 0, nullptr), 0);
  // The answer is yes for a path the test never creates.
  EXPECT_EQ(cb.AEIO_VerifyFileImportable(b, m->info.sig, u"Macintosh HD:x.mov", &importable), 0);
  EXPECT_EQ(importable, 1);
  EXPECT_EQ(cb.AEIO_SeqOptionsDlg(b, nullptr, nullptr), 0);
  testing::internal::GetCapturedStdout();
  // One message from all the calls above, so the other callbacks must tell the user nothing.
  EXPECT_EQ(Messages(), std::vector<std::string>{"1 Sequence options dialog"});
  // No callback without the module's data.
  AEIO_BasicData stranger = basic_;
  // Only the copy loses its data pointer; basic_ stays usable.
  stranger.aegp_refconPV = nullptr;
  EXPECT_EQ(cb.AEIO_Flush(&stranger, out), A_Err_PARAMETER);
}

// A suite the host does not give, or a registration it refuses, is the
// entry's result; nothing is thrown at the host.
TEST_F(AeRegistrationTest, RegistrationFailuresAreTheEntrysResult) {
  // Each case sets either refuseSuite with its version or failFunction, and leaves the other null.
  struct Case {
    const char* refuseSuite;
    int32_t version;
    const char* failFunction;
    A_Err expected;
    // Follows from the order of registration: death hook, then IO, then the utility suite's call.
    // A failure at the last step finds the IO already registered.
    bool registersIO;
  };
  // The codes 7, 8 and 9 differ so that each result shows which call failed and that its code came
  // through unchanged.
  const Case cases[] = {
      {"AEGP Register Suite", 6, nullptr, A_Err_MISSING_SUITE, false},
      {"AEGP Utility Suite", 10, nullptr, A_Err_MISSING_SUITE, true},
      {nullptr, 0, "AEGP_RegisterDeathHook", 7, false},
      {nullptr, 0, "AEGP_RegisterIO", 8, false},
      {nullptr, 0, "AEGP_RegisterWithAEGP", 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuseSuite ? c.refuseSuite : c.failFunction);
    host_.reset();
    // A new host for each case, so a refusal set for one does not carry over into the next.
    host_ = std::make_unique<host::AeOutputHost>();
    if (c.refuseSuite) host_->Broker().Refuse(c.refuseSuite, c.version);
    if (c.failFunction) host_->FailFunction(c.failFunction, c.expected);
    auto entry =
        reinterpret_cast<AEGP_PluginInitFuncPrototype>(bundle_.Symbol(EntryOf("MOV").c_str()));
    host::AeModule* m = host_->CallEntry(entry, "MOV");
    EXPECT_EQ(m->entryResult, c.expected);
    EXPECT_EQ(m->hasIO, c.registersIO);
    // Suites acquired before the failure must have been given back, on every one of these paths.
    EXPECT_EQ(host_->Broker().OutstandingTotal(), 0);
  }
}

// A callback whose suite is withheld ends with A_Err_MISSING_SUITE and
// leaves nothing behind (no writer, no locked or lost handle).
TEST_F(AeRegistrationTest, CallbacksWithoutTheirSuitesEndWithAnError) {
  host::AeModule* m = Register("MOV");
  const AEIO_FunctionBlock& cb = m->callbacks;
  // Made while every suite is still given, so the errors below come from the callbacks under test
  // and not from the setup.
  AEIO_OutSpecH out = NewOutput(*m, Settings("nosuite.mov"));
  AEIO_BasicData* b = &basic_;
  struct Case {
    const char* suite;
    int32_t version;
  };
  const Case suites[] = {{"AEGP IO Out Suite", 7}, {"AEGP Memory Suite", 1}};
  testing::internal::CaptureStdout();
  for (const Case& s : suites) {
    SCOPED_TRACE(s.suite);
    host_->Broker().Refuse(s.suite, s.version);
    A_Boolean flag = 0;
    AEIO_Verbiage verbiage{};
    AEIO_Handle flat = nullptr;
    EXPECT_EQ(cb.AEIO_InitOutputSpec(b, out, &flag), A_Err_MISSING_SUITE);
    EXPECT_EQ(cb.AEIO_GetOutputInfo(b, out, &verbiage), A_Err_MISSING_SUITE);
    EXPECT_EQ(cb.AEIO_GetFlatOutputOptions(b, out, &flat), A_Err_MISSING_SUITE);
    EXPECT_EQ(cb.AEIO_UserOptionsDialog(b, out, nullptr, &flag), A_Err_MISSING_SUITE);
    EXPECT_EQ(cb.AEIO_StartAdding(b, out, 0), A_Err_MISSING_SUITE);
    EXPECT_EQ(cb.AEIO_EndAdding(b, out, 0), A_Err_NONE);  // nothing was left to finish
    // Given back before the next case, so that each one lacks a single suite.
    host_->Broker().Refuse(s.suite, s.version, false);
  }
  // Only GetOutputInfo is tried without this suite.
  host_->Broker().Refuse("PF ANSI Suite", 1);
  AEIO_Verbiage verbiage{};
  EXPECT_EQ(cb.AEIO_GetOutputInfo(b, out, &verbiage), A_Err_MISSING_SUITE);
  testing::internal::GetCapturedStdout();
  // None of the failed starts may leave a file at the output path.
  EXPECT_FALSE(std::filesystem::exists(Path("nosuite.mov")));
}

// The bundle exports its entries (one per exported format of the
// registry, the modules above among them), the BMP handler's factory pair
// and the movie library's codec entry, and nothing else.
TEST_F(AeRegistrationTest, TheBundleExportsOnlyItsEntries) {
  REQUIRE_TOOL("nm");
  // Limited to defined symbols because those lines have three fields, address, kind and name,
  // which the loop below reads in turn; an undefined symbol has no address and would shift the
  // reading.
  const ToolRun r = RunTool("nm -D --defined-only " + Quote(QOR_AE_BUNDLE), false);
  ASSERT_EQ(r.status, 0);
  std::set<std::string> names;
  std::istringstream in(r.out);
  std::string address, kind, name;
  while (in >> address >> kind >> name) names.insert(name);
  std::set<std::string> expected = {"get_codec", "CreateHandle", "DeleteHandle"};
  for (const ModuleCase& c : kModules) expected.insert(EntryOf(c.type));
  // Adds the registry's formats to the table's; a name found in both counts once in the set.
  for (int i = 0; const PnMediaFormat* f = PnMediaExportedFormat(i); ++i)
    expected.insert(EntryOf(f->key));
  // Equality works both ways: a missing entry fails, and so does any extra symbol that becomes
  // visible.
  EXPECT_EQ(names, expected);
}

// The factory pair makes and destroys a writer by name; a null handle is
// no failure. (The handler stays opaque here: its type lives in the bundle.)
TEST_F(AeRegistrationTest, TheFactoryPairMakesAndDestroysAHandler) {
  using Create = void* (*)();
  using Delete = int32_t (*)(void*);
  // Looked up by plain name and cast, so the compiler cannot check the signature; the two types
  // above must be kept matching the bundle's functions by hand.
  auto create = reinterpret_cast<Create>(bundle_.Symbol("CreateHandle"));
  auto destroy = reinterpret_cast<Delete>(bundle_.Symbol("DeleteHandle"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  void* handle = create();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(destroy(handle), 0);
  EXPECT_EQ(destroy(nullptr), 0);
}

}  // namespace
