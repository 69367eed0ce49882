// A broken frame in the middle of a sequence, in every sequence format:
// cut short, empty, a picture of another size, random bytes, or something
// that is no file at all. Its read fails with the reason and the frame's
// file named, never handing out a buffer as if it were the picture; the
// frames around it read, and the clip does not end at it.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/pn_failure.h"
#include "media/pn_media_registry.h"
#include "media_test_util.h"
#include "not_a_file.h"

using namespace media_test;

namespace {

constexpr int kFrames = 3;
// Sizes raw YUV files are known by.
constexpr int kWidth = 720, kHeight = 486, kOtherHeight = 576;

class BrokenFrameTest : public MediaTest {
 protected:
  // Each frame of the clip at `first` read as the player's media cache
  // asks for it (the clip's own format, size and rows), in a child given
  // a bounded time: "read" or the failure noted, one line a frame, after
  // the frame count.
  static std::string ReadEveryFrame(const PnMediaFormat& f, const fs::path& first) {
    return AnswerWithin10s([&] {
      std::unique_ptr<PnMediaFileBase> reader(f.create());
      PnMediaReadFormat clip = EmptyRead();
      if (reader->OpenMediaFile(first.c_str(), 0, nullptr, &clip, kPnAccessOpenExisting, 13, 0,
                                0) != kPnErrSuccess)
        return std::string("(not opened)");
      std::string answer = std::to_string(clip.frameCount) + " frames\n";
      std::vector<uint8_t> buffer(clip.image.fileBytes);
      for (int k = 0; k < int(clip.frameCount); ++k) {
        PnImageReadFormat request =
            ReadRequest(buffer, clip.image.pixelFormat, clip.image.width, clip.image.height,
                        int32_t(clip.image.bytesPerRow), clip.image.orientation, k);
        PnClearLastFailure();
        const PnErr r = reader->ReadImageFrame(&request);
        answer += r == kPnErrSuccess ? std::string("read") : PnLastFailureText();
        answer += "\n";
      }
      reader->Close();
      return answer;
    });
  }
};

// What the broken frame's file becomes, from the good one's bytes and a
// frame of another size of the same format.
struct Breakage {
  const char* what;
  const char* reason;
  std::vector<uint8_t> (*make)(const std::vector<uint8_t>& good,
                               const std::vector<uint8_t>& otherSize);
};

constexpr const char* kNoPicture = "it holds no whole picture of the clip's size and format";

const Breakage kBreakages[] = {
    {"cut short", kNoPicture,
     [](const std::vector<uint8_t>& good, const std::vector<uint8_t>&) {
       return std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2);
     }},
    {"empty", "it is empty",
     [](const std::vector<uint8_t>&, const std::vector<uint8_t>&) {
       return std::vector<uint8_t>();
     }},
    {"a picture of another size", kNoPicture,
     [](const std::vector<uint8_t>&, const std::vector<uint8_t>& other) { return other; }},
    {"random bytes", kNoPicture,
     [](const std::vector<uint8_t>&, const std::vector<uint8_t>&) {
       std::mt19937 random(65);
       std::vector<uint8_t> bytes(100000);
       for (uint8_t& b : bytes) b = uint8_t(random());
       return bytes;
     }},
};

TEST_F(BrokenFrameTest, EveryReaderFailsOnABrokenFrameNamingItAndReadsTheOthers) {
  for (const PnMediaFormat& f : PnMediaFormats()) {
    if (!f.sequence) continue;
    const fs::path other = WriteSequenceClip(f, dir_ / f.key / "other", kWidth, kOtherHeight, 1);
    const std::vector<uint8_t> otherSize = ReadBytes(other);
    const std::string brokenName = std::string("clip_000001.") + f.Extension();
    // The second of three frames is the broken one.
    auto expect = [&](const fs::path& first, const std::string& failure) {
      EXPECT_EQ(ReadEveryFrame(f, first),
                std::to_string(kFrames) + " frames\nread\n" + failure + "\nread\n");
    };
    for (const Breakage& b : kBreakages) {
      SCOPED_TRACE(std::string(f.key) + ", " + b.what);
      const fs::path first = WriteSequenceClip(f, dir_ / f.key / b.what, kWidth, kHeight, kFrames);
      const fs::path broken = first.parent_path() / brokenName;
      WriteBytes(broken, b.make(ReadBytes(broken), otherSize));
      expect(first, "Cannot read " + broken.string() + ": " + b.reason + ".");
    }
    for (const NotAFile& kind : kNotFiles) {
      SCOPED_TRACE(std::string(f.key) + ", " + kind.what);
      const fs::path first =
          WriteSequenceClip(f, dir_ / f.key / kind.what, kWidth, kHeight, kFrames);
      const fs::path broken = first.parent_path() / brokenName;
      PutNotAFile(broken.string(), kind);
      expect(first, RefusalOf(broken.string(), kind));
    }
  }
}

}  // namespace
