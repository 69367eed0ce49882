// Files written whole (PnPendingFile) and the words of file failures: a
// file appears under its name only once it is complete, an older file of
// that name stays as it was until then, and every failure says which file
// and why.
#include "foundation/pn_failure.h"
#include "foundation/pn_file.h"

#include "file_size_limit.h"
#include "temp_dir.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

class PnPendingFileTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    PnClearLastFailure();
  }
  // Writes text as a whole file: 0 or the first failing step's result.
  int WriteWhole(const std::string& name, const std::string& text, bool replace) {
    PnFile file;
    PnPendingFile pending;
    int r = pending.Begin(file, Path(name).c_str(), kPnFileWrite, replace);
    if (r != 0) return r;
    r = file.WritePnFile(text.data(), int(text.size()), nullptr);
    if (r == 0) r = file.ClosePnFile();
    return r == 0 ? pending.Place() : r;
  }
};

TEST(PnFailureWords, NameTheFileAndTheReason) {
  struct Case {
    PnFileStep step;
    int error;
    const char* text;
  };
  const Case cases[] = {
      // clang-format off
      {PnFileStep::kWrite, ENOSPC, "Cannot write /o/c.mov: there is no space left on the disk."},
      {PnFileStep::kCreate, EROFS, "Cannot create /o/c.mov: the disk is read-only."},
      {PnFileStep::kCreate, ENAMETOOLONG, "Cannot create /o/c.mov: the name is too long for the file system."},
      {PnFileStep::kCreate, ENOTDIR, "Cannot create /o/c.mov: a part of the path is not a folder."},
      {PnFileStep::kCreate, ENOENT, "Cannot create /o/c.mov: its folder does not exist."},
      {PnFileStep::kSave, EEXIST, "Cannot save /o/c.mov: a file of that name exists."},
      {PnFileStep::kClose, EIO, "Cannot finish writing /o/c.mov: the disk reported an input/output error."},
      // clang-format on
  };
  for (const Case& c : cases) {
    PnClearLastFailure();
    PnNoteFileFailure(c.step, c.error, "/o/c.mov");
    EXPECT_EQ(PnLastFailureText(), c.text);
    EXPECT_EQ(PnLastFailureOsError(), c.error);
  }
  // The first failure is the cause; what follows from it does not replace it.
  PnClearLastFailure();
  EXPECT_EQ(PnLastFailureText(), "");
  PnNoteFailure("DVCPRO HD cannot encode 720x486.");
  PnNoteFileFailure(PnFileStep::kWrite, ENOSPC, "/o/c.mov");
  EXPECT_EQ(PnLastFailureText(), "DVCPRO HD cannot encode 720x486.");
  EXPECT_EQ(PnLastFailureOsError(), 0);
}

TEST_F(PnPendingFileTest, AppearsUnderItsNameOnlyWhenPlaced) {
  WriteText("clip.mov", "old movie");
  PnFile file;
  PnPendingFile pending;
  ASSERT_EQ(pending.Begin(file, Path("clip.mov").c_str(), kPnFileWrite, true), 0);
  ASSERT_EQ(file.WritePnFile("new", 3, nullptr), 0);
  // Written but not placed: the old file stands, the new one waits beside
  // it under a name that tells what it is for.
  EXPECT_EQ(ReadText("clip.mov"), "old movie");
  const std::vector<std::string> during = Names(dir_);
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[1].rfind("clip.mov.~", 0), 0u) << during[1];
  EXPECT_EQ(during[1].size(),
            std::string("clip.mov").size() + PnPendingFile::kTemporarySuffixChars);
  EXPECT_EQ(pending.TemporaryPath(), Path(during[1]));
  ASSERT_EQ(file.ClosePnFile(), 0);
  ASSERT_EQ(pending.Place(), 0);
  EXPECT_EQ(ReadText("clip.mov"), "new");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"clip.mov"});

  // A file given up (or left by a failure) never reaches its name.
  {
    PnFile other;
    PnPendingFile abandoned;
    ASSERT_EQ(abandoned.Begin(other, Path("clip.mov").c_str(), kPnFileWrite, true), 0);
    ASSERT_EQ(other.WritePnFile("half", 4, nullptr), 0);
    other.ClosePnFile();
  }
  EXPECT_EQ(ReadText("clip.mov"), "new");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"clip.mov"});
}

TEST_F(PnPendingFileTest, WithoutReplaceAnExistingFileIsRefusedAndKept) {
  WriteText("a.wav", "keep");
  EXPECT_NE(WriteWhole("a.wav", "other", false), 0);
  EXPECT_EQ(PnLastFailureText(),
            "Cannot create " + Path("a.wav") + ": a file of that name exists.");
  EXPECT_EQ(ReadText("a.wav"), "keep");
  // A file that appears while the new one is written wins too.
  PnClearLastFailure();
  PnFile file;
  PnPendingFile pending;
  ASSERT_EQ(pending.Begin(file, Path("b.wav").c_str(), kPnFileWrite, false), 0);
  file.ClosePnFile();
  WriteText("b.wav", "first");
  EXPECT_NE(pending.Place(), 0);
  EXPECT_EQ(PnLastFailureText(), "Cannot save " + Path("b.wav") + ": a file of that name exists.");
  EXPECT_EQ(ReadText("b.wav"), "first");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(PnPendingFileTest, RefusalsBeforeAnythingIsMade) {
  WriteText("plain", "a file");
  long most = pathconf(dir_.c_str(), _PC_NAME_MAX);
  if (most <= 0) most = NAME_MAX;
  // The name must leave room for the temporary name's suffix.
  const std::string longest(size_t(most) - PnPendingFile::kTemporarySuffixChars, 'n');
  const std::string tooLong = longest + "x";
  struct Case {
    std::string name;
    const char* reason;
  };
  const Case cases[] = {
      {"plain/clip.mov", "a part of the path is not a folder"},
      {"missing/clip.mov", "its folder does not exist"},
      {tooLong, "the name is too long for the file system"},
  };
  for (const Case& c : cases) {
    PnClearLastFailure();
    EXPECT_NE(WriteWhole(c.name, "x", true), 0) << c.name;
    EXPECT_EQ(PnLastFailureText(), "Cannot create " + Path(c.name) + ": " + c.reason + ".");
  }
  EXPECT_EQ(PnCheckNewFileName(Path(tooLong).c_str()), kPnErrFailure);
  EXPECT_EQ(PnCheckNewFileName(std::wstring(tooLong.begin(), tooLong.end()).c_str()),
            kPnErrFailure);
  EXPECT_EQ(WriteWhole(longest, "fits", false), 0);
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{longest, "plain"}));
}

TEST_F(PnPendingFileTest, AFullDiskFailsTheWriteWithWordsAndLeavesNothing) {
  WriteText("big.mov", "the older export");
  {
    FileSizeLimit limit(4096);
    std::vector<char> data(8192, 'x');
    PnFile file;
    PnPendingFile pending;
    ASSERT_EQ(pending.Begin(file, Path("big.mov").c_str(), kPnFileWrite, true), 0);
    EXPECT_EQ(file.WritePnFile(data.data(), int(data.size()), nullptr), kPnErrFailure);
    file.ClosePnFile();
  }
  // The failure is told under the name the user knows, not the
  // temporary one.
  EXPECT_EQ(PnLastFailureText(), "Cannot write " + Path("big.mov") +
                                     ": the file would grow beyond the largest size allowed.");
  EXPECT_EQ(PnLastFailureOsError(), EFBIG);
  EXPECT_EQ(ReadText("big.mov"), "the older export");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"big.mov"});
}
