// The modules' pure helpers: telling a host frame's layout by its render
// depth, converting the host's deep layouts, and turning the host's paths
// into the writers' folder and clip name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "aeoutput/ae_export_layer.h"
#include "aeoutput/ae_export_path.h"
#include "cf/cf_path.h"
#include "frame/pixel_format_codes.h"

namespace {

// The depth agreed with the host tells the layout; nothing else does.
TEST(AeLayerFormat, TheRenderDepthTellsTheLayout) {
  const std::pair<int, uint32_t> cases[] = {
      {24, kPixFmt_rgb_},
      {32, kPixFmt_argB},
      {48, kPixFmt__RgB},
      {64, kPixFmt_ARgB},
      {96, kPixFmt__RgF},
      {128, kPixFmt_ARgF},
      {0, 0},
      {16, 0},
  };
  for (const auto& [depth, code] : cases) EXPECT_EQ(AEExportLayerFormat(depth), code) << depth;
}

std::vector<uint16_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
  std::vector<uint8_t> out(values.size() * sizeof(T));
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

// Two pixels of each deep layout into 16-bit A, R, G, B of 0..32768.
TEST(AeLayerFormat, DeepLayoutsBecomeClamped16BitArgb) {
  struct Case {
    uint32_t code;
    std::vector<uint8_t> pixels;
    std::vector<uint16_t> argb;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      // clang-format off
      {kPixFmt__RgB, Bytes<uint16_t>({1, 2, 3, 40000, 32768, 0}), {32768, 1, 2, 3, 32768, 32768, 32768, 0}},
      {kPixFmt_ARgB, Bytes<uint16_t>({0, 1, 2, 3, 65535, 16384, 32769, 7}),
       {0, 1, 2, 3, 32768, 16384, 32768, 7}},
      {kPixFmt__RgF, Bytes<float>({0.5f, -1.0f, nan, 1.0f, 2.0f, 0.25f}),
       {32768, 16384, 0, 0, 32768, 32768, 32768, 8192}},
      {kPixFmt_ARgF, Bytes<float>({1.0f, 0.0f, 0.5f, 1.0f, 0.5f, 1e9f, -1e9f, 0.75f}),
       {32768, 0, 16384, 32768, 16384, 32768, 0, 24576}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&c.code), 4));
    std::vector<uint8_t> out;
    ASSERT_TRUE(AEExportToARgB(c.pixels.data(), int64_t(c.pixels.size()), 2, 1, c.code, &out));
    EXPECT_EQ(Words(out), c.argb);
    // Rows shorter than their pixels are refused.
    EXPECT_FALSE(AEExportToARgB(c.pixels.data(), int64_t(c.pixels.size()) - 1, 2, 1, c.code, &out));
  }
  std::vector<uint8_t> out;
  const std::vector<uint8_t> eight(8, 0);
  EXPECT_FALSE(AEExportToARgB(eight.data(), 8, 2, 1, kPixFmt_argB, &out)) << "8-bit needs nothing";
}

TEST(AeOutputPath, FolderAndClipName) {
  struct Case {
    const char* path;
    const char* folder;  // null: refused
    const char* clip;
  };
  const Case cases[] = {
      {"/Users/x/out/shot.dpx", "/Users/x/out/", "shot"},
      {"/Users/x/out/my.shot.v2.dpx", "/Users/x/out/", "my.shot.v2"},
      {"/Users/x/out/take", "/Users/x/out/", "take"},
      {"/Users/x/out.d/take", "/Users/x/out.d/", "take"},
      {"/Users/x/out/.hidden", "/Users/x/out/", ".hidden"},
      {"/Users/x/out/a.tiff", "/Users/x/out/", "a"},
      {"shot.mov", "", "shot"},
      {"/Users/x/out/", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string folder = "?", clip = "?";
    const bool ok = AEExportSplitPath(c.path, &folder, &clip);
    EXPECT_EQ(ok, c.folder != nullptr) << c.path;
    if (ok && c.folder) {
      EXPECT_EQ(folder, c.folder) << c.path;
      EXPECT_EQ(clip, c.clip) << c.path;
    }
  }
}

// A sequence's clip is named as its frames are, without the host's run of
// frame-number marks.
TEST(AeOutputPath, SequenceClipNameLeavesOutTheFrameNumberRun) {
  struct Case {
    const char* name;
    const char* clip;
  };
  // A name of nothing but the run is kept: there is nothing else to name
  // the clip by.
  const Case cases[] = {
      {"x_[#####]", "x"}, {"shot[####]", "shot"}, {"shot_[#]_v2", "shot_v2"}, {"shot", "shot"},
      {"a_[##", "a_[##"}, {"a_[#x]", "a_[#x]"},   {"[#####]", "[#####]"},
  };
  for (const Case& c : cases) EXPECT_EQ(AEExportSequenceClipName(c.name), c.clip) << c.name;
}

TEST(AeOutputPath, Utf16BecomesUtf8AndUnpairedSurrogatesAreRefused) {
  std::string out;
  ASSERT_TRUE(AEExportUtf16ToUtf8(u"/x/caf\u00e9 \u2605 \U0001F3AC.mov", &out));
  EXPECT_EQ(out, "/x/caf\xC3\xA9 \xE2\x98\x85 \xF0\x9F\x8E\xAC.mov");
  const char16_t lone[] = {u'/', u'a', char16_t(0xD83C), u'b', 0};
  EXPECT_FALSE(AEExportUtf16ToUtf8(lone, &out));
  const char16_t trailing[] = {u'a', char16_t(0xDF00), 0};
  EXPECT_FALSE(AEExportUtf16ToUtf8(trailing, &out));
}

// The host's paths (volume first, ':' between names) and POSIX paths.
TEST(CfPath, OldStyleAndPosixPathsMapOntoEachOther) {
  struct Case {
    std::u16string hfs;
    std::u16string posix;
  };
  const Case cases[] = {
      {u"Macintosh HD:Users:x:out:shot.dpx", u"/Users/x/out/shot.dpx"},
      {u"Macintosh HD:Users:x:out:", u"/Users/x/out/"},
      {u"Macintosh HD:", u"/"},
      {u"Media:clips:take 1.mov", u"/Volumes/Media/clips/take 1.mov"},
      {u"Macintosh HD:tmp:a/b.mov", u"/tmp/a:b.mov"},
      {u":out:shot.dpx", u"out/shot.dpx"},
  };
  for (const Case& c : cases) {
    std::u16string posix, hfs;
    EXPECT_TRUE(CfHfsPathToPosix(c.hfs.data(), c.hfs.size(), posix));
    EXPECT_EQ(posix, c.posix);
    EXPECT_TRUE(CfPosixPathToHfs(c.posix, hfs));
    EXPECT_EQ(hfs, c.hfs);
  }
  std::u16string out = u"untouched";
  EXPECT_FALSE(CfHfsPathToPosix(u"", 0, out));
  EXPECT_FALSE(CfHfsPathToPosix(u"Macintosh HD:a::b", 17, out)) << "an empty name names a parent";
  EXPECT_EQ(out, u"untouched");
  // The length given is the path's: what follows is not read.
  EXPECT_TRUE(CfHfsPathToPosix(u"Macintosh HD:a:bXYZ", 16, out));
  EXPECT_EQ(out, u"/a/b");
}

}  // namespace
