// The folder calls: the last component made inside an existing parent, and
// removal that takes one empty folder or one file, never more.
#include "foundation/pn_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/pn_text.h"
#include "foundation/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Decodes UTF-8 into a buffer of one element per byte plus one. That is always enough, as no
// character takes less than one byte; the string is then cut to the count returned.
std::wstring Wide(const std::string& s) {
  std::wstring out(s.size() + 1, L'\0');
  out.resize(qor::text::Utf8ToWide(s.c_str(), out.data(), out.size()));
  return out;
}

class PnDir : public TempDirTest {};

}  // namespace

TEST_F(PnDir, CreatesOnlyTheLastComponentInsideAnExistingParent) {
  // The order matters: the first case makes "clip", and the later cases that go through "clip"
  // rely on it being there.
  const struct {
    std::string path;
    int result;
  } cases[] = {
      {"clip", 0},           {"clip/", -2},  // exists by now
      {"missing/clip", -2},                  // the parent is not made
      {"file.txt/clip", -2},                 // the parent is no folder
      {"clip/..", -2},       {"clip/.", -2}, {"clip/Cl\u00efp \u4e2d", 0},  // a Unicode name
  };
  WriteText("file.txt", "x");
  for (const auto& c : cases)
    EXPECT_EQ(PnCreateDir(Wide(Path(c.path)).c_str()), c.result) << c.path;
  EXPECT_TRUE(fs::is_directory(Path("clip/Cl\u00efp \u4e2d")));
  EXPECT_FALSE(Exists("missing"));
  EXPECT_EQ(PnCreateDir(static_cast<const wchar_t*>(nullptr)), -2);
  EXPECT_EQ(PnCreateDir(L""), -2);
  // A different answer from the -2 of a refused wide path, so a caller can tell an unsupported
  // form from a failure.
  EXPECT_EQ(PnCreateDir(Path("narrow").c_str()), -1);  // the narrow form is not offered
  EXPECT_FALSE(Exists("narrow"));
}

TEST_F(PnDir, RemovesAnEmptyFolderOrAFileAndNeverAFolderWithContents) {
  fs::create_directories(Path("full/inner"));
  WriteText("full/inner/frame.dpx", "frame");
  fs::create_directory(Path("empty"));
  WriteText("loose.wav", "audio");
  fs::create_directory(Path("target"));
  WriteText("target/keep", "k");
  // The target holds a file, so a removal that followed the link would fail with -2; the expected
  // 0 shows the link itself was taken.
  fs::create_directory_symlink(Path("target"), Path("link"));

  const struct {
    std::string name;
    int result;
    bool gone;
  } cases[] = {
      {"full", -2, false},  // not recursive
      {"full/inner", -2, false}, {"empty", 0, true},
      {"loose.wav", 0, true},    {"link", 0, true},  // the link goes, not what it points at
      {"absent", -2, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PnRemoveDir(Wide(Path(c.name)).c_str()), c.result) << c.name;
    // symlink_status looks at the link itself, where a plain exists would follow it and report on
    // the target.
    EXPECT_EQ(!fs::exists(fs::symlink_status(Path(c.name))), c.gone) << c.name;
  }
  EXPECT_TRUE(Exists("full/inner/frame.dpx"));
  EXPECT_TRUE(Exists("target/keep"));
}

TEST_F(PnDir, RefusesNothingTheFolderItselfAndItsParent) {
  fs::create_directories(Path("a/b"));
  // With a null buffer getcwd allocates the text itself, which is why it is copied and then freed.
  const char* current = getcwd(nullptr, 0);
  ASSERT_NE(current, nullptr);
  const std::string cwd = current;
  free(const_cast<char*>(current));
  ASSERT_EQ(chdir(Path("a/b").c_str()), 0);
  // Relative forms, made empty so that only the refusal keeps them.
  const char* refused[] = {"", ".", "..", "./", "../", "x/..", "x/.", "/"};
  for (const char* path : refused) {
    EXPECT_EQ(PnRemoveDir(path), -2) << path;
    EXPECT_EQ(PnRemoveDir(Wide(path).c_str()), -2) << path;
  }
  // The working directory belongs to the whole process, so it is put back before the checks and
  // before the temporary folder is cleared away.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(Path("a/b")));
  EXPECT_EQ(PnRemoveDir(Path("a/b/..").c_str()), -2);
  EXPECT_TRUE(fs::is_directory(Path("a")));
  EXPECT_EQ(PnRemoveDir(static_cast<const char*>(nullptr)), -2);
  EXPECT_EQ(PnRemoveDir(static_cast<const wchar_t*>(nullptr)), -2);
}

TEST_F(PnDir, NarrowRemovalTakesUtf8Paths) {
  // Creating is offered for wide paths only, so the folder is made by its wide name and removed by
  // its UTF-8 name, which shows that both reach the same entry.
  const std::string name = "Caf\u00e9 \u65e5\u672c";
  ASSERT_EQ(PnCreateDir(Wide(Path(name)).c_str()), 0);
  EXPECT_EQ(PnRemoveDir(Path(name).c_str()), 0);
  EXPECT_FALSE(Exists(name));
}

// Needs no temporary folder. The open answers 0 but the read and close calls answer -1, and the 7
// in the output shows that a refused query leaves it unwritten.
TEST(PnDirUnsupported, AnswersMinusOneOrNothingDone) {
  uint64_t free = 7;
  EXPECT_EQ(PnOpenDir("/tmp"), 0);
  EXPECT_EQ(PnReadDir("/tmp"), -1);
  EXPECT_EQ(PnReadDir(L"/tmp"), -1);
  EXPECT_EQ(PnCloseDir("/tmp"), -1);
  EXPECT_EQ(PnCloseDir(L"/tmp"), -1);
  EXPECT_EQ(PnGetDiskFreeSpace("/tmp", &free), -1);
  EXPECT_EQ(PnGetDiskFreeSpace(L"/tmp", &free), -1);
  EXPECT_EQ(free, 7u);
}
