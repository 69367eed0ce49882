/*
 * Exercises the file calls in both their forms, the bare functions on a handle and the PnFile
 * object that owns one, on real files in a temporary folder. A file goes through open, seek, read
 * or write, and close; the tests check results and positions on the way and the bytes on disk
 * afterwards. Opening, copying, moving and deleting are checked for what they must leave alone as
 * much as for what they do: no existing file is shortened, and no refused call leaves a new one.
 */
#include "foundation/pn_failure.h"
#include "foundation/pn_file.h"
#include "foundation/pn_text.h"

#include "not_a_file.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Right only for ASCII text, since each byte becomes one wide character.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

class PnFileTest : public TempDirTest {};

// Which opens succeed, and that none of them ever shortens or replaces an
// existing file.
TEST_F(PnFileTest, OpenModesNeverTruncate) {
  struct Case {
    int mode;
    int flags;
    bool exists;
    bool opens;
  };
  // Read by mode: 0 and 1 need an existing file, 2 and 6 open or create, 4 creates and refuses an
  // existing file, and 5 is refused here on an existing one.
  const Case cases[] = {
      {1, 12, true, true},  {1, 12, false, false}, {1, 62, true, true},  {0, 4, true, true},
      {0, 4, false, false}, {2, 18, true, true},   {2, 18, false, true}, {2, 62, true, true},
      {4, 18, true, false}, {4, 62, false, true},  {4, 30, false, true}, {6, 30, true, true},
      {6, 30, false, true}, {5, 62, true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new name for each case, so that a file created by one case does not exist for the next.
    std::string name = "f" + std::to_string(n++);
    if (c.exists) WriteText(name, "keep me");
    void* h = PnOpenFile(Path(name).c_str(), c.mode, c.flags);
    EXPECT_EQ(h != nullptr, c.opens)
        << "mode " << c.mode << " flags " << c.flags << " exists " << c.exists;
    if (h) {
      EXPECT_EQ(PnCloseFile(h), 0);
    }
    // An existing file keeps its text whether or not the open worked; a missing one must appear
    // exactly when the open succeeded.
    if (c.exists) {
      EXPECT_EQ(ReadText(name), "keep me") << "mode " << c.mode;
    } else {
      EXPECT_EQ(Exists(name), c.opens) << "mode " << c.mode;
    }
  }
}

// A named pipe, a device or a folder where a file is expected is refused
// by every open at once, with the reason, and nothing is read from it.
TEST_F(PnFileTest, WhatIsNoFileIsRefusedAtOnceWithItsReason) {
  // Turns a handle into yes or no and closes it, so an open that wrongly succeeds leaves nothing
  // open.
  const auto opened = [](void* handle) {
    if (handle) PnCloseFile(handle);
    return handle != nullptr;
  };
  struct Open {
    const char* name;
    std::function<bool(const std::string&)> opens;
  };
  // Each entry reaches the path by another route, and the copy counts as an open too, since it
  // must read its source. All answer true when they got through.
  const Open opens[] = {
      {"a reader's open",
       [&](const std::string& p) { return opened(PnOpenFile(p.c_str(), 1, 4)); }},
      {"a wide open for reading and writing",
       [&](const std::string& p) { return opened(PnOpenFile(Wide(p).c_str(), 1, 62)); }},
      {"an open that would create it",
       [&](const std::string& p) { return opened(PnOpenFile(p.c_str(), 2, 18)); }},
      {"a copy of it",
       [&](const std::string& p) { return CopyFile(p.c_str(), Path("copy").c_str(), true); }},
  };
  for (const NotAFile& kind : kNotFiles) {
    for (const Open& open : opens) {
      SCOPED_TRACE(std::string(kind.what) + ", " + open.name);
      const std::string path = Path("clip.qor");
      PutNotAFile(path, kind);
      const std::string answer = AnswerWithin10s([&] {
        // Clears the reason of the round before, so the text compared below must come from this
        // open.
        PnClearLastFailure();
        const bool done = open.opens(path);
        return std::string(done ? "opened" : "refused") + ": " + PnLastFailureText();
      });
      EXPECT_EQ(answer, "refused: " + RefusalOf(path, kind));
      EXPECT_FALSE(Exists("copy"));
    }
  }
}

TEST_F(PnFileTest, WritingThroughAnOpenExistingFileOverwritesInPlace) {
  WriteText("a", "0123456789");
  // Both modes start at offset 0 of the existing file: two bytes are replaced and the other eight
  // stay.
  for (int mode : {1, 2}) {
    void* h = PnOpenFile(Path("a").c_str(), mode, 62);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PnWriteFile(h, "AB", 2, nullptr), 0);
    EXPECT_EQ(PnCloseFile(h), 0);
  }
  EXPECT_EQ(ReadText("a"), "AB23456789");
}

TEST_F(PnFileTest, OpensThatCannotWork) {
  std::filesystem::create_directory(Path("folder"));
  EXPECT_EQ(PnOpenFile(Path("folder").c_str(), 1, 4), nullptr);
  EXPECT_EQ(PnOpenFile(Path("folder").c_str(), 2, 62), nullptr);
  EXPECT_EQ(PnOpenFile(Path("missing/new").c_str(), 4, 62), nullptr) << "the parent must exist";
  // The cast picks the overload, as a bare nullptr would fit the narrow and the wide form alike.
  EXPECT_EQ(PnOpenFile(static_cast<const char*>(nullptr), 2, 62), nullptr);
  EXPECT_EQ(PnOpenFile(static_cast<const wchar_t*>(nullptr), 2, 62), nullptr);
  EXPECT_EQ(PnOpenFile("", 2, 62), nullptr);

  // Access follows the flags: a file opened for writing only cannot be read.
  void* h = PnOpenFile(Path("w").c_str(), 4, 18);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PnWriteFile(h, "xyz", 3, nullptr), 0);
  char buf[3];
  // Goes back to the start so that the three bytes are there to be read; the failure below is then
  // due to the access and not to the end of the file.
  PnSeekFile(h, 0, nullptr, 1);
  EXPECT_EQ(PnReadFile(h, buf, 3, nullptr), kPnErrFailure);
  EXPECT_EQ(PnCloseFile(h), 0);
  h = PnOpenFile(Path("w").c_str(), 1, 12);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PnWriteFile(h, "q", 1, nullptr), kPnErrFailure);
  EXPECT_EQ(PnCloseFile(h), 0);
}

TEST_F(PnFileTest, SeeksPastFourGiBOnASparseFile) {
  PnFile f;
  ASSERT_EQ(f.OpenPnFile(Path("big").c_str(), 4, 62), 0);
  // Holds the upper 32 bits of the distance going in and of the new position coming out: 1 x 2^32
  // + 8.
  int high = 1;
  EXPECT_EQ(f.SeekPnFile(8, &high, 1, 0), 8);
  EXPECT_EQ(high, 1);
  // Four bytes at 4 GiB + 8 make the size 4 GiB + 12, reported as 12 with an upper half of 1. All
  // before them is a hole that takes up no data.
  EXPECT_EQ(f.WritePnFile("tail", 4, nullptr), 0);
  unsigned int sizeHigh = 0;
  EXPECT_EQ(f.GetPnFileSize(&sizeHigh), 12u);
  EXPECT_EQ(sizeHigh, 1u);

  // Ten bytes back from the end: the result is the offset asked for.
  int back = 0;
  EXPECT_EQ(f.SeekPnFile(10, &back, 3, 1), -10);
  // The upper half of -10 as a 64-bit number is all ones, which reads as -1.
  EXPECT_EQ(back, -1);
  EXPECT_EQ(f.SeekPnFile(6, nullptr, 3, 1), -6);
  char buf[4];
  EXPECT_EQ(f.ReadPnFile(buf, 4, nullptr), 0);
  // Six back from the end is 4 GiB + 6: two zero bytes of the hole come first, then the start of
  // "tail". The position is now 4 GiB + 10, which the next seek reports.
  EXPECT_EQ(std::memcmp(buf, "\0\0ta", 4), 0);

  // The bare seek asked for the current position reports it, moving nothing.
  void* h = f.GetPnFileHandle();
  int posHigh = 0;
  EXPECT_EQ(PnSeekFile(h, 0, &posHigh, 2), 10);
  EXPECT_EQ(posHigh, 1);
  EXPECT_EQ(PnReadFile(h, buf, 2, nullptr), 0);
  EXPECT_EQ(std::memcmp(buf, "il", 2), 0);

  // base + count x size is computed in 64 bits: 65536 x 65536 + 8 = 4 GiB + 8.
  EXPECT_EQ(PnSeekFile(h, 8, 65536, 65536, 1), 0);
  // The object's form has to land on the same place as the bare call, whatever position it starts
  // from.
  EXPECT_EQ(f.SeekPnFile(8, 65536, 65536, 1), 0);
  EXPECT_EQ(PnReadFile(h, buf, 4, nullptr), 0);
  EXPECT_EQ(std::memcmp(buf, "tail", 4), 0);
  // From the current position, and a seek before the start fails.
  EXPECT_EQ(PnSeekFile(h, -4, 0, 1, 2), 0);
  // The read above ended at 4 GiB + 12, so four back is the first byte of "tail" again.
  EXPECT_EQ(PnReadFile(h, buf, 1, nullptr), 0);
  EXPECT_EQ(buf[0], 't');
  EXPECT_EQ(PnSeekFile(h, -1, nullptr, 1), kPnErrFailure);
  EXPECT_EQ(f.ClosePnFile(), 0);
}

TEST_F(PnFileTest, ShortReadsFail) {
  std::string data(200, 'd');
  WriteText("r", data);
  void* h = PnOpenFile(Path("r").c_str(), 1, 4);
  ASSERT_NE(h, nullptr);
  std::vector<char> buf(100);
  // Forty bytes before the end leaves 40 to read; asking for 100 there is a failure, not a short
  // success.
  EXPECT_EQ(PnSeekFile(h, -40, nullptr, 3), -40);
  EXPECT_EQ(PnReadFile(h, buf.data(), 100, nullptr), kPnErrFailure);
  EXPECT_EQ(PnSeekFile(h, 100, nullptr, 1), 100);
  EXPECT_EQ(PnReadFile(h, buf.data(), 100, nullptr), 0) << "a read that ends at the end is whole";
  EXPECT_EQ(PnReadFile(h, buf.data(), 1, nullptr), kPnErrFailure);
  // Nothing is asked for, so being at the end is no failure, while a negative count is refused.
  EXPECT_EQ(PnReadFile(h, buf.data(), 0, nullptr), 0);
  EXPECT_EQ(PnReadFile(h, buf.data(), -1, nullptr), kPnErrFailure);
  EXPECT_EQ(PnGetFileSize(h, nullptr), 200u);
  EXPECT_EQ(PnCloseFile(h), 0);
}

TEST(PnFileCalls, NullHandleAndEmptyObject) {
  char buf[4];
  int high = 0;
  unsigned int sizeHigh = 77;
  EXPECT_EQ(PnReadFile(nullptr, buf, 4, nullptr), kPnErrUndefinedHandle);
  EXPECT_EQ(PnWriteFile(nullptr, buf, 4, nullptr), kPnErrUndefinedHandle);
  EXPECT_EQ(PnSeekFile(nullptr, 0, &high, 2), kPnErrUndefinedHandle);
  EXPECT_EQ(PnSeekFile(nullptr, 0, 1, 1, 1), kPnErrUndefinedHandle);
  EXPECT_EQ(PnGetFileSize(nullptr, &sizeHigh), 0u);
  EXPECT_EQ(PnCloseFile(nullptr), kPnErrUndefinedHandle);
  // This answer does not depend on the handle: the null one gets the same code as an open file
  // does through the object.
  EXPECT_EQ(PnFileIOComplete(nullptr, 0), kPnErrUnsupportedRequest);
  EXPECT_EQ(PnCancelFileIO(nullptr, 0), kPnErrUnsupportedRequest);

  PnFile f;
  EXPECT_EQ(f.GetPnFileHandle(), nullptr);
  EXPECT_EQ(f.ReadPnFile(buf, 4, nullptr), kPnErrUndefinedHandle);
  EXPECT_EQ(f.WritePnFile(buf, 4, nullptr), kPnErrUndefinedHandle);
  EXPECT_EQ(f.SeekPnFile(0, nullptr, 1, 0), kPnErrUndefinedHandle);
  EXPECT_EQ(f.SeekPnFile(0, 1, 1, 1), kPnErrUndefinedHandle);
  EXPECT_EQ(f.GetPnFileSize(nullptr), 0u);
  EXPECT_EQ(f.ClosePnFile(), kPnErrUndefinedHandle);
  // The object looks for an open file first, so it names the missing handle here; once a file is
  // open the same call answers that it is unsupported.
  EXPECT_EQ(f.IsPnFileIOComplete(0), kPnErrUndefinedHandle);
  EXPECT_EQ(f.CancelPnFileIO(), kPnErrUndefinedHandle);
}

TEST_F(PnFileTest, OneObjectServesOneFileAfterAnother) {
  PnFile f;
  EXPECT_EQ(f.OpenPnFile(Path("missing").c_str(), 1, 12), kPnErrFailure);
  EXPECT_EQ(f.GetPnFileHandle(), nullptr);
  ASSERT_EQ(f.OpenPnFile(Path("one").c_str(), 4, 18), 0);
  // The second open must be refused before it touches the disk, or an empty "two" would be left
  // behind and the create further down would fail.
  EXPECT_EQ(f.OpenPnFile(Path("two").c_str(), 4, 18), kPnErrHandleAlreadyOpen);
  EXPECT_FALSE(Exists("two"));
  EXPECT_EQ(f.IsPnFileIOComplete(0), kPnErrUnsupportedRequest);
  EXPECT_EQ(f.CancelPnFileIO(), kPnErrUnsupportedRequest);
  EXPECT_EQ(f.WritePnFile("1", 1, nullptr), 0);
  EXPECT_EQ(f.ClosePnFile(), 0);
  EXPECT_EQ(f.ClosePnFile(), kPnErrUndefinedHandle);
  ASSERT_EQ(f.OpenPnFile(Wide(Path("two")).c_str(), 4, 18), 0);
  EXPECT_EQ(f.WritePnFile("2", 1, nullptr), 0);

  // Moving hands the open file over; the destructor closes it.
  PnFile g(std::move(f));
  // The source gives up its handle, so only g closes the file. The write through g goes on at the
  // same position, which makes the text "22" in the end.
  EXPECT_EQ(f.GetPnFileHandle(), nullptr);
  EXPECT_EQ(g.WritePnFile("2", 1, nullptr), 0);
  {
    // Never closed by hand; the end of this scope has to do it.
    PnFile h;
    ASSERT_EQ(h.OpenPnFile(Path("three").c_str(), 4, 18), 0);
    EXPECT_EQ(h.WritePnFile("3", 1, nullptr), 0);
  }
  EXPECT_EQ(ReadText("one"), "1");
  EXPECT_EQ(ReadText("three"), "3");
  EXPECT_EQ(g.ClosePnFile(), 0);
  EXPECT_EQ(ReadText("two"), "22");
}

TEST_F(PnFileTest, WidePathsBeyondTheBasicPlane) {
  // The first special character lies above U+FFFF: one wide character here, but a pair of units in
  // UTF-16 and four bytes in UTF-8.
  const std::wstring name = L"clip \U0001F3AC \u00e9t\u00e9 \u65e5.dpx";
  const std::wstring wide = Wide(dir_.string()) + L"/" + name;
  void* h = PnOpenFile(wide.c_str(), 4, 18);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PnWriteFile(h, "data", 4, nullptr), 0);
  EXPECT_EQ(PnCloseFile(h), 0);

  // The name on disk is the UTF-8 form of every character.
  const std::string utf8Name = "clip \xF0\x9F\x8E\xAC \xC3\xA9t\xC3\xA9 \xE6\x97\xA5.dpx";
  EXPECT_EQ(ReadText(utf8Name), "data");
  // The same file through its UTF-8 narrow path, and through the path that
  // went round UTF-16 first.
  h = PnOpenFile(Path(utf8Name).c_str(), 1, 4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PnCloseFile(h), 0);
  // Room for the worst case, two units for each wide character, and the terminator.
  std::vector<unsigned short> utf16(wide.size() * 2 + 1, 0);
  PnWChar2UTF16(utf16.data(), wide.c_str());
  std::vector<wchar_t> roundTrip(wide.size() + 1);
  PnUTF162WChar(utf16.data(), roundTrip.data());
  h = PnOpenFile(roundTrip.data(), 1, 4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PnCloseFile(h), 0);

  // A value that is no character names no file at all.
  std::wstring bad = Wide(dir_.string()) + L"/x";
  // Half of a surrogate pair on its own, which has no UTF-8 form. Mode 2 would create a missing
  // file, so the null below shows that the name itself was refused.
  bad += static_cast<wchar_t>(0xD800);
  EXPECT_EQ(PnOpenFile(bad.c_str(), 2, 62), nullptr);
  EXPECT_EQ(PnDeleteFile(bad.c_str()), kPnErrFailure);

  EXPECT_EQ(PnDeleteFile(wide.c_str()), 0);
  EXPECT_FALSE(Exists(utf8Name));
}

TEST_F(PnFileTest, DeleteByEitherPath) {
  WriteText("n", "x");
  WriteText("w", "x");
  std::filesystem::create_directory(Path("folder"));
  EXPECT_EQ(PnDeleteFile(Path("n").c_str()), 0);
  EXPECT_FALSE(Exists("n"));
  EXPECT_EQ(PnDeleteFile(Wide(Path("w")).c_str()), 0);
  EXPECT_FALSE(Exists("w"));
  EXPECT_EQ(PnDeleteFile(Path("n").c_str()), kPnErrFailure);
  EXPECT_EQ(PnDeleteFile(Wide(Path("w")).c_str()), kPnErrFailure);
  EXPECT_EQ(PnDeleteFile(Path("folder").c_str()), kPnErrFailure);
  EXPECT_TRUE(Exists("folder"));
  // No path means nothing to delete and counts as done, unlike a path whose file is missing.
  EXPECT_EQ(PnDeleteFile(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(PnDeleteFile(static_cast<const wchar_t*>(nullptr)), 0);
  EXPECT_EQ(PnFileExist(Path("folder").c_str()), kPnErrUnsupportedRequest);
  EXPECT_EQ(PnFileExist(Wide(Path("folder")).c_str()), kPnErrUnsupportedRequest);
}

TEST_F(PnFileTest, CopyAndMove) {
  WriteText("src", "source");
  WriteText("dst", "old");
  // With true the copy fails if the target exists; with false it replaces the target.
  EXPECT_FALSE(CopyFile(Path("src").c_str(), Path("dst").c_str(), true));
  EXPECT_EQ(ReadText("dst"), "old");
  EXPECT_TRUE(CopyFile(Path("src").c_str(), Path("dst").c_str(), false));
  EXPECT_EQ(ReadText("dst"), "source");
  EXPECT_TRUE(CopyFileW(Wide(Path("src")).c_str(), Wide(Path("new")).c_str(), true));
  EXPECT_EQ(ReadText("new"), "source");
  EXPECT_FALSE(CopyFile(Path("missing").c_str(), Path("other").c_str(), false));
  EXPECT_FALSE(Exists("other"));

  WriteText("dst", "old");
  EXPECT_FALSE(MoveFile(Path("src").c_str(), Path("dst").c_str())) << "a move never replaces";
  EXPECT_FALSE(MoveFileW(Wide(Path("src")).c_str(), Wide(Path("dst")).c_str()));
  EXPECT_EQ(ReadText("dst"), "old");
  // With these flags the existing target is replaced and the source is gone afterwards, where the
  // plain moves above refused.
  EXPECT_TRUE(MoveOrCopyFileW(Wide(Path("src")).c_str(), Wide(Path("dst")).c_str(), true, false));
  EXPECT_EQ(ReadText("dst"), "source");
  EXPECT_FALSE(Exists("src"));
  EXPECT_TRUE(MoveFileW(Wide(Path("dst")).c_str(), Wide(Path("moved")).c_str()));
  EXPECT_TRUE(MoveFile(Path("moved").c_str(), Path("back").c_str()));
  EXPECT_EQ(ReadText("back"), "source");

  // No temporary copy is left anywhere.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++entries;
  }
  // A temporary copy left by any of the calls above would raise this count.
  EXPECT_EQ(entries, 2);  // new, back
}

TEST_F(PnFileTest, MoveAcrossVolumes) {
  struct stat a, b;
  const char* other = "/dev/shm";
  // On a single file system a rename would do, and the path being tested would never run. Across
  // two, rename cannot work and the contents have to be copied before the source goes.
  if (stat(dir_.c_str(), &a) != 0 || stat(other, &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system than " << dir_;
  WriteText("far", "across");
  // The folder is shared by all processes, so the process id keeps runs at the same time apart.
  std::string target = std::string(other) + "/qor-move-" + std::to_string(getpid());
  ASSERT_TRUE(MoveFile(Path("far").c_str(), target.c_str()));
  EXPECT_FALSE(Exists("far"));
  // Tests the way back and also takes the file out of the shared folder again.
  ASSERT_TRUE(MoveFile(target.c_str(), Path("home").c_str()));
  EXPECT_EQ(ReadText("home"), "across");
}

TEST(PnFileCalls, PageAlignedBlocks) {
  long page = sysconf(_SC_PAGESIZE);
  for (int size : {1, 4096, 1 << 20, 12345}) {
    void* p = PnNew(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(page), 0u);
    // Writes the whole block, so a size that was rounded down would show as a crash or a damaged
    // heap.
    std::memset(p, 0x5A, static_cast<size_t>(size));
    EXPECT_EQ(PnFree(p, size), 0);
  }
  // Sizes of zero or less get no block, and freeing a null pointer is accepted.
  EXPECT_EQ(PnNew(0), nullptr);
  EXPECT_EQ(PnNew(-1), nullptr);
  EXPECT_EQ(PnFree(nullptr, 0), 0);
}
