// Run-time loading, against the fake codec library built with the tests.
#include "frame/dynamic_cineform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../platform/cineform/fake/fake_cineform.h"
#include "../foundation/temp_dir.h"

namespace {

constexpr CFHD_PixelFormat k2vuy = 0x32767579;  // '2vuy'

// A CineForm binding whose libraries are looked for in a test folder.
class TestCineform : public CUtilDynamicCineform {
 public:
  // The table holds pointers into the two strings, so the strings are filled first and must not
  // change or move while the table is in use. Each path serves two kinds, the plain one and its
  // Alt.
  TestCineform(const std::string& encoderPath, const std::string& decoderPath)
      : encoder_(encoderPath), decoder_(decoderPath) {
    table_[0] = {kCineformEncoder, encoder_.c_str()};
    table_[1] = {kCineformEncoderAlt, encoder_.c_str()};
    table_[2] = {kCineformDecoder, decoder_.c_str()};
    table_[3] = {kCineformDecoderAlt, decoder_.c_str()};
    UseLibraryTable(table_, 4);
  }
  using CUtilDynamic::QueryLookupCount;
  using CUtilDynamicCineform::QueryCodec;
  using CUtilDynamicCineform::QueryMetadata;

 private:
  std::string encoder_, decoder_;
  CUtilDynamicLib table_[4];
};

// The fake library's test hooks, reached through its loaded instance.
class FakeHooks {
 public:
  // The loader recognises a library by its file, even when it is opened through a symlink. This
  // handle therefore shares its counters with the binding under test. Holding it also keeps the
  // library loaded after the binding closes, so the live count can still be read.
  FakeHooks() : handle_(dlopen(QOR_FAKE_CINEFORM, RTLD_NOW | RTLD_LOCAL)) {
    calls_ = reinterpret_cast<FakeCFHD_CallsFn>(dlsym(handle_, "FakeCFHD_Calls"));
    fail_ = reinterpret_cast<FakeCFHD_FailFn>(dlsym(handle_, "FakeCFHD_Fail"));
    live_ = reinterpret_cast<FakeCFHD_LiveObjectsFn>(dlsym(handle_, "FakeCFHD_LiveObjects"));
    active_ = reinterpret_cast<FakeCFHD_ActiveValueFn>(dlsym(handle_, "FakeCFHD_ActiveValue"));
    reset_ = reinterpret_cast<FakeCFHD_ResetFn>(dlsym(handle_, "FakeCFHD_Reset"));
    // The counts would otherwise carry over from an earlier test if the library stayed loaded.
    if (reset_) reset_();
  }
  ~FakeHooks() {
    if (handle_) dlclose(handle_);
  }
  // Must be true before any other method is used, since they call through the pointers without a
  // check.
  bool Ready() const { return calls_ && fail_ && live_ && active_ && reset_; }
  int Calls(const char* name) const { return calls_(name); }
  void Fail(const char* name, CFHD_Error code) const { fail_(name, code); }
  int Live() const { return live_(); }
  uint32_t Active(void* codec, unsigned tag) const {
    // Starts at zero, so a tag for which the hook stores nothing reads as 0.
    uint32_t v = 0;
    active_(codec, tag, &v);
    return v;
  }

 private:
  void* handle_;
  FakeCFHD_CallsFn calls_ = nullptr;
  FakeCFHD_FailFn fail_ = nullptr;
  FakeCFHD_LiveObjectsFn live_ = nullptr;
  FakeCFHD_ActiveValueFn active_ = nullptr;
  FakeCFHD_ResetFn reset_ = nullptr;
};

class DynamicCineform : public TempDirTest {
 protected:
  // The temporary folder comes from the base class, so its SetUp goes first. The hooks are a
  // member and so are made anew for each test; they outlive the bindings declared in the test
  // body.
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(hooks_.Ready()) << "the fake codec library has no test hooks";
  }
  // The fake library installed under `name` in the test folder.
  std::string Install(const std::string& name) {
    // A symlink gives the library a path of the test's choosing while it stays the same file, and
    // so the same loaded instance as the hooks.
    std::filesystem::create_symlink(QOR_FAKE_CINEFORM, Path(name));
    return Path(name);
  }
  FakeHooks hooks_;
};

// A sample for the fake codec is nothing but its header: the mark, the picture size and a seed
// from which the decoded bytes are made.
std::vector<uint8_t> FakeSample(uint32_t width, uint32_t height, uint32_t seed) {
  FakeCFHD_SampleHeader h{{'F', 'K', 'C', 'F'}, width, height, seed, 0};
  const auto* p = reinterpret_cast<const uint8_t*>(&h);
  return std::vector<uint8_t>(p, p + sizeof h);
}

TEST_F(DynamicCineform, DecodesAClipTheWayTheMovieReaderDoes) {
  // The encoder path leads nowhere, which must not matter to a binding opened for decoding.
  TestCineform cf(Path("missing-encoder.so"), Install("decoder.so"));
  ASSERT_TRUE(cf.Open(kCineformDecoderAlt));
  EXPECT_FALSE(cf.QueryIsStereo3D());
  EXPECT_EQ(hooks_.Live(), 2);  // codec and metadata instances

  std::vector<uint8_t> sample = FakeSample(8, 4, 40);
  CFHD_PixelFormat formats[16];
  int count = 0;
  EXPECT_TRUE(cf.GetOutputFormats(sample.data(), sample.size(), formats, 16, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(formats[0], k2vuy);
  EXPECT_TRUE(cf.InitSampleMetadata(2, sample.data(), sample.size()));
  int width = 0, height = 0;
  CFHD_PixelFormat format = 0;
  EXPECT_TRUE(cf.PrepareToDecode(8, 4, k2vuy, 1, 0, sample.data(), sample.size(), &width, &height,
                                 &format));
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 4);
  EXPECT_EQ(format, k2vuy);
  uint32_t one = 1, two = 2;
  EXPECT_TRUE(cf.SetActiveMetadata(0x4C4F4F4B, 2, &one, 4));
  EXPECT_TRUE(cf.SetActiveMetadata(0x47414D41, 2, &two, 4));
  // The values are read back from the codec instance itself, which shows that metadata set through
  // the binding has reached the decoder.
  EXPECT_EQ(hooks_.Active(cf.QueryCodec(), 0x4C4F4F4B), 1u);
  EXPECT_EQ(hooks_.Active(cf.QueryCodec(), 0x47414D41), 2u);

  // Eight pixels of 2vuy take 16 bytes, so a pitch of 20 leaves 4 bytes of padding on each of the
  // 4 rows.
  std::vector<uint8_t> picture(4 * 20, 0);
  ASSERT_TRUE(cf.DecodeSample(sample.data(), sample.size(), picture.data(), 20));
  EXPECT_EQ(picture[0], 40);
  // The fake decoder writes seed + row + byte column, so the last byte of the last row is 40 + 3 +
  // 15 = 58.
  EXPECT_EQ(picture[3 * 20 + 15], 40 + 3 + 15);
  EXPECT_EQ(picture[19], 0);  // the row padding is the caller's

  // A failing codec call is a false answer.
  hooks_.Fail("CFHD_DecodeSample", 7);
  EXPECT_FALSE(cf.DecodeSample(sample.data(), sample.size(), picture.data(), 20));

  cf.Close();
  EXPECT_EQ(hooks_.Live(), 0);
  EXPECT_FALSE(cf.QueryIsLoaded());
}

TEST_F(DynamicCineform, EncodesWithMetadataThatTheDecoderReadsBack) {
  const std::string lib = Install("codec.so");
  TestCineform encoder(lib, lib);
  ASSERT_TRUE(encoder.Open(kCineformEncoder));
  CFHD_PixelFormat formats[4];
  int count = 0;
  EXPECT_TRUE(encoder.GetInputFormats(formats, 4, &count));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(encoder.PrepareToEncode(6, 2, k2vuy, 0, 0, 0));
  void* metadata = nullptr;
  // The metadata is built in a handle of its own: opened, filled, attached to the encoder and
  // closed, all before the frame is encoded. The value must still come out of the sample, so it
  // does not depend on that handle staying open.
  ASSERT_TRUE(encoder.MetadataOpen(&metadata));
  unsigned long value = 0x1234;
  EXPECT_TRUE(encoder.MetadataAdd(metadata, 0x54494D45, 2, sizeof value, &value, false));
  EXPECT_TRUE(encoder.MetadataAttach(metadata));
  EXPECT_TRUE(encoder.MetadataClose(metadata));
  std::vector<uint8_t> frame(2 * 12, 77);
  EXPECT_TRUE(encoder.EncodeSample(frame.data(), 12));
  void* data = nullptr;
  unsigned long size = 0;
  ASSERT_TRUE(encoder.GetSampleData(&data, &size));
  // The bytes are copied out, so the decoding below does not lean on memory handed out by the
  // encoder.
  const std::vector<uint8_t> coded(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

  TestCineform decoder(lib, lib);
  ASSERT_TRUE(decoder.Open(kCineformDecoder));
  std::vector<uint8_t> sample = coded;
  ASSERT_TRUE(decoder.InitSampleMetadata(2, sample.data(), sample.size()));
  CFHD_MetadataType type = 0;
  void* found = nullptr;
  unsigned int foundSize = 0;
  // Finding goes by tag and does not use up the entry: the ReadMetadata below still returns it as
  // the first one, and then reports the end.
  ASSERT_TRUE(decoder.FindMetadata(0x54494D45, &type, &found, &foundSize));
  EXPECT_EQ(type, 2);
  ASSERT_EQ(foundSize, sizeof value);
  EXPECT_EQ(*static_cast<unsigned long*>(found), 0x1234u);
  unsigned int tag = 0;
  EXPECT_TRUE(decoder.ReadMetadata(&tag, &type, &found, &foundSize));
  EXPECT_EQ(tag, 0x54494D45u);
  EXPECT_FALSE(decoder.ReadMetadata(&tag, &type, &found, &foundSize));  // no second entry
  EXPECT_TRUE(decoder.ReadMetadataFromSample(&found, &foundSize));
  EXPECT_EQ(foundSize, 12 + sizeof value);
  EXPECT_TRUE(decoder.ClearActiveMetadata(decoder.QueryMetadata()));
}

// The library counts calls for both bindings together, so a count of zero proves that neither let
// the call through. The answers are gathered while the table is being built and judged in the loop
// afterwards.
TEST_F(DynamicCineform, OperationsOfTheOtherKindDoNotReachTheLibrary) {
  const std::string lib = Install("codec.so");
  TestCineform decoder(lib, lib), encoder(lib, lib);
  ASSERT_TRUE(decoder.Open(kCineformDecoder));
  ASSERT_TRUE(encoder.Open(kCineformEncoderAlt));
  std::vector<uint8_t> sample = FakeSample(2, 2, 0);
  std::vector<uint8_t> frame(16);
  CFHD_PixelFormat formats[4];
  int count;
  void* data;
  unsigned long size;
  unsigned long value = 0;

  struct Case {
    const char* function;
    bool answer;
  } cases[] = {
      {"CFHD_GetOutputFormats",
       encoder.GetOutputFormats(sample.data(), sample.size(), formats, 4, &count)},
      {"CFHD_PrepareToDecode", encoder.PrepareToDecode(2, 2, k2vuy, 1, 0, sample.data(),
                                                       sample.size(), &count, &count, formats)},
      {"CFHD_DecodeSample", encoder.DecodeSample(sample.data(), sample.size(), frame.data(), 8)},
      {"CFHD_ClearActiveMetadata", encoder.ClearActiveMetadata(encoder.QueryMetadata())},
      {"CFHD_GetInputFormats", decoder.GetInputFormats(formats, 4, &count)},
      {"CFHD_PrepareToEncode", decoder.PrepareToEncode(2, 2, k2vuy, 0, 0, 0)},
      {"CFHD_EncodeSample", decoder.EncodeSample(frame.data(), 8)},
      {"CFHD_GetSampleData", decoder.GetSampleData(&data, &size)},
      {"CFHD_AddMetadata", decoder.MetadataAdd(decoder.QueryMetadata(), 1, 2, 8, &value, false)},
      {"CFHD_AttachMetadata", decoder.MetadataAttach(decoder.QueryMetadata())},
  };
  // This call returns nothing, so the library's count is the only sign that the decoder held it
  // back.
  decoder.ApplyWatermark(frame.data(), 2, 2, 8, k2vuy);
  EXPECT_EQ(hooks_.Calls("CFHD_ApplyWatermark"), 0);
  for (const Case& c : cases) {
    EXPECT_FALSE(c.answer) << c.function;
    EXPECT_EQ(hooks_.Calls(c.function), 0) << c.function;
  }
  // The same call on the encoder goes through and marks the frame, which shows that the zero above
  // was a refusal and not a dead hook.
  encoder.ApplyWatermark(frame.data(), 2, 2, 8, k2vuy);
  EXPECT_EQ(hooks_.Calls("CFHD_ApplyWatermark"), 1);
  EXPECT_EQ(frame[0], 0xFF);
}

TEST_F(DynamicCineform, AMissingLibraryFailsOnlyItsOwnKind) {
  TestCineform encoder(Path("absent/libCFHDEncoder.so"), Install("decoder.so"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(encoder.Open(kCineformEncoder));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing was tried, nothing to say
  // Runs from one below the first index to one past the last, so both the valid and the invalid
  // ones must answer null without a library.
  for (int i = -1; i <= kCFHD_FuncCount; ++i) EXPECT_EQ(encoder.GetFunc(i), nullptr) << i;
  std::vector<uint8_t> frame(16);
  EXPECT_FALSE(encoder.EncodeSample(frame.data(), 8));
  EXPECT_FALSE(encoder.SetActiveMetadata(1, 2, frame.data(), 4));

  TestCineform decoder(Path("absent/libCFHDEncoder.so"), Path("decoder.so"));
  // The decoder library was installed by the first binding's arguments, and the absent encoder
  // does not stop it from opening.
  EXPECT_TRUE(decoder.Open(kCineformDecoderAlt));
}

TEST_F(DynamicCineform, AFileThatIsNoLibraryReportsTheLoaderError) {
  // The file exists, so unlike a missing one it does get as far as the loader, whose message is
  // printed to standard output.
  WriteText("broken.so", "not a library");
  TestCineform cf(Path("broken.so"), Path("broken.so"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(cf.Open(kCineformDecoder));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("broken.so"), std::string::npos) << said;
  EXPECT_NE(said.back(), '\n');  // the loader's text as it is
}

TEST_F(DynamicCineform, KindsOutsideTheTableTouchNothing) {
  TestCineform cf(Install("codec.so"), Path("codec.so"));
  // -1 and 4 lie just outside the four kinds, 0 to 3. Each is tried through the typed Open and
  // through the one taking a plain number.
  for (int kind : {-1, 4, 1000}) {
    EXPECT_FALSE(cf.Open(static_cast<CineformPluginType>(kind))) << kind;
    EXPECT_FALSE(cf.Open(kind)) << kind;
    EXPECT_FALSE(cf.QueryIsLoaded());
  }
  EXPECT_EQ(hooks_.Calls("CFHD_OpenDecoder") + hooks_.Calls("CFHD_OpenEncoder"), 0);
  // A plain kind number opens like the typed one.
  EXPECT_TRUE(cf.Open(3));
  EXPECT_NE(cf.QueryCodec(), nullptr);
}

TEST_F(DynamicCineform, FailedOpensLeaveNothingBehindAfterClose) {
  const std::string lib = Install("codec.so");
  {
    // A failure set here stays in force until it is set again with code 0, which is why each
    // block's setting is undone afterwards.
    hooks_.Fail("CFHD_OpenMetadata", 5);
    TestCineform cf(lib, lib);
    EXPECT_FALSE(cf.Open(kCineformDecoder));
    EXPECT_EQ(cf.QueryMetadata(), nullptr);
    // With no metadata instance the binding answers false by itself, and the library never sees
    // the call.
    EXPECT_FALSE(cf.SetActiveMetadata(1, 2, nullptr, 0));
    EXPECT_FALSE(cf.InitSampleMetadata(2, nullptr, 0));
    EXPECT_EQ(hooks_.Calls("CFHD_SetActiveMetadata"), 0);
    EXPECT_EQ(hooks_.Live(), 1);  // the codec instance, until Close
    cf.Close();
    EXPECT_EQ(hooks_.Live(), 0);
    hooks_.Fail("CFHD_OpenMetadata", 0);
  }
  {
    hooks_.Fail("CFHD_OpenDecoder", 9);
    TestCineform cf(lib, lib);
    EXPECT_FALSE(cf.Open(kCineformDecoder));
    EXPECT_EQ(cf.QueryCodec(), nullptr);
    // The codec is the first instance to be opened, so when that fails there is nothing to give
    // back even before Close.
    EXPECT_EQ(hooks_.Live(), 0);
  }  // the destructor closes
  hooks_.Fail("CFHD_OpenDecoder", 0);
  {
    TestCineform cf(lib, lib);
    ASSERT_TRUE(cf.Open(kCineformDecoder));
    // Earlier blocks have already closed decoders, so the count is compared with its value here
    // and not with a fixed number.
    const int closed = hooks_.Calls("CFHD_CloseDecoder");
    ASSERT_TRUE(cf.Open(kCineformEncoder));  // reopening gives back the first instances
    EXPECT_EQ(hooks_.Calls("CFHD_CloseDecoder"), closed + 1);
    // Two live objects, not four: the codec and metadata of the decoder are gone, and only the
    // encoder's pair remains.
    EXPECT_EQ(hooks_.Live(), 2);
  }
  EXPECT_EQ(hooks_.Live(), 0);
}

TEST_F(DynamicCineform, FunctionsAreLookedUpOnceAndForgottenOnClose) {
  const std::string lib = Install("codec.so");
  TestCineform cf(lib, lib);
  ASSERT_TRUE(cf.Open(kCineformDecoder));
  // Taken after Open, so that lookups made while opening are not counted. The three requests below
  // then add just one.
  const int before = cf.QueryLookupCount();
  void* first = cf.GetFunc(kCFHD_DecodeSample);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cf.GetFunc(kCFHD_DecodeSample), first);
  EXPECT_EQ(cf.GetFunc(kCFHD_DecodeSample), first);
  EXPECT_EQ(cf.QueryLookupCount(), before + 1);
  EXPECT_EQ(cf.GetFunc(-1), nullptr);
  EXPECT_EQ(cf.GetFunc(kCFHD_FuncCount), nullptr);

  cf.Close();
  // The remembered pointer must be dropped with the library, because after unloading it could
  // point to code that is no longer mapped.
  EXPECT_EQ(cf.GetFunc(kCFHD_DecodeSample), nullptr);
  ASSERT_TRUE(cf.Open(kCineformDecoder));
  const int reopened = cf.QueryLookupCount();
  EXPECT_NE(cf.GetFunc(kCFHD_DecodeSample), nullptr);
  EXPECT_EQ(cf.QueryLookupCount(), reopened + 1);  // looked up afresh in the new load
}

TEST(CUtilDynamicBase, LoadsAnyTableAndAnswersFileExistence) {
  // GetFunc takes the position in this table, so 0 is a name the fake library has and 1 is one it
  // lacks.
  static const CUtilDynamicFunc functions[] = {{"CFHD_OpenMetadata"}, {"NoSuchFunction"}};
  // Kind 7 is listed twice, with a missing file first, so opening it has to go on to the second
  // row. Kind 8 has only a missing file.
  static const CUtilDynamicLib libraries[] = {
      {7, "/nonexistent/first.so"}, {7, QOR_FAKE_CINEFORM}, {8, "/nonexistent/other.so"}};
  CUtilDynamic loader;
  EXPECT_TRUE(loader.FileExists(QOR_FAKE_CINEFORM));
  EXPECT_FALSE(loader.FileExists("/nonexistent/first.so"));
  EXPECT_FALSE(loader.Open(7));  // no tables yet
  loader.SetTables(functions, 2, libraries, 3);
  EXPECT_FALSE(loader.Open(8));
  ASSERT_TRUE(loader.Open(7));  // the first candidate that exists
  EXPECT_NE(loader.GetFunc(0), nullptr);
  EXPECT_EQ(loader.GetFunc(1), nullptr);  // a missing name answers null
  loader.Close();
  EXPECT_FALSE(loader.QueryIsLoaded());
}

TEST(CineformTables, InstalledPathsAndNames) {
  // The paths are compared as text only, so this part passes whether or not the library is
  // installed.
  EXPECT_STREQ(CineformLibTable[0].path,
               "/Library/Application Support/CineForm/Libs/libCFHDEncoder.dylib");
  EXPECT_STREQ(CineformLibTable[3].path,
               "/Library/Application Support/CineForm/Libs/libCFHDDecoder.dylib");
  EXPECT_EQ(CineformLibTable[2].kind, 2);
  EXPECT_STREQ(FuncTable[kCFHD_OpenDecoder].name, "CFHD_OpenDecoder");
  EXPECT_STREQ(FuncTable[kCFHD_FindMetadata].name, "CFHD_FindMetadata");
  EXPECT_STREQ(FuncTable[kCFHD_ApplyWatermark].name, "CFHD_ApplyWatermark");
  // Without the library installed, only the codec feature fails.
  CUtilDynamicCineform cf;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(cf.Open(kCineformDecoderAlt));
  // Ends the capture and gives standard output back; whatever was printed is dropped, since only
  // the false answer counts.
  testing::internal::GetCapturedStdout();
}

}  // namespace
