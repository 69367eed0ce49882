// Files that are not files: a named pipe, a device or a folder where a
// clip's file, its side-car or its sound is expected is refused at once
// by every reader, with the reason, and nothing waits on it. Each open
// runs in a child process given a bounded time, so a reader that would
// hang fails here instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/pn_failure.h"
#include "media/pn_media_registry.h"
#include "media_test_util.h"
#include "not_a_file.h"

using namespace media_test;

namespace {

class NotAFileTest : public MediaTest {
 protected:
  // What a new reader of `f` makes of `path` (with the sound of a
  // sequence looked for in `folder` when one is given): whether it opened,
  // and the failure it noted.
  static std::string Open(const PnMediaFormat& f, const fs::path& path,
                          const fs::path& folder = {}) {
    return AnswerWithin10s([&] {
      std::unique_ptr<PnMediaFileBase> reader(f.create());
      PnMediaReadFormat clip = EmptyRead();
      PnClearLastFailure();
      const uint8_t withSound = folder.empty() ? 0 : 1;
      const PnErr rc =
          reader->OpenMediaFile(path.c_str(), withSound, withSound ? folder.c_str() : nullptr,
                                &clip, kPnAccessOpenExisting, 13, 0, 0);
      return std::string(rc == kPnErrSuccess ? "opened" : "refused") + ": " + PnLastFailureText();
    });
  }
};

// The clip's own file, for every format: a movie, each kind of frame file
// and a WAV file.
TEST_F(NotAFileTest, EveryReaderRefusesAClipFileThatIsNoFile) {
  for (const PnMediaFormat& f : PnMediaFormats()) {
    for (const NotAFile& kind : kNotFiles) {
      SCOPED_TRACE(std::string(f.key) + ", " + kind.what);
      const fs::path path = dir_ / (std::string("clip0000.") + f.Extension());
      PutNotAFile(path.string(), kind);
      EXPECT_EQ(Open(f, path), "refused: " + RefusalOf(path.string(), kind));
    }
  }
}

// What lies beside a sequence's frames is not needed to play them: a
// side-car or a sound file that is no file is passed over at once, with
// the reason, and the frames open.
TEST_F(NotAFileTest, ASequenceOpensWithoutACompanionThatIsNoFile) {
  for (const PnMediaFormat& f : PnMediaFormats()) {
    if (!f.sequence) continue;
    const fs::path folder = dir_ / f.key;
    // 720x486: a size raw YUV files are known by.
    const fs::path first = WriteSequenceClip(f, folder, 720, 486, 1);
    ASSERT_FALSE(first.empty()) << f.key;
    for (const fs::path& companion :
         {fs::path(first).replace_extension(".qor"), folder / "clip.wav"}) {
      for (const NotAFile& kind : kNotFiles) {
        SCOPED_TRACE(std::string(f.key) + ", " + companion.filename().string() + " " + kind.what);
        PutNotAFile(companion.string(), kind);
        EXPECT_EQ(Open(f, first, folder), "opened: " + RefusalOf(companion.string(), kind));
      }
      fs::remove_all(companion);
    }
  }
}

}  // namespace
