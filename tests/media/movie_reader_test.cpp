// What the movie demuxer says about a damaged movie: never a line on the
// host's standard error; the words reach the thread's failure text, for
// the reader that was opening on that thread.
#include "media/movie_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/pn_failure.h"
#include "foundation/temp_dir.h"
#include "media/pn_media_mov.h"
#include "media_test_util.h"

namespace {

using namespace media_test;

class MovieReaderTest : public TempDirTest {
 protected:
  // A small movie of our own writing, video only.
  std::vector<uint8_t> GoodMovie() {
    const uint32_t code = PnFourCC("2vuy");
    PnMediaWriteFormat f = ImageFormat(code, 16, 8, kPnTopToBottom);
    fs::remove(Path("good.mov"));
    {
      PnMediaMOV writer;
      EXPECT_EQ(
          writer.CreateMediaFile("good", nullptr, dir_.string().c_str(), nullptr, &f, 4, 31, 0), 0);
      const std::vector<uint8_t> picture(16 * 8 * 2, 0x80);
      for (int i = 0; i < 2; ++i) {
        auto request = WriteRequest(picture, code, 16, 8, 16 * 2, kPnTopToBottom);
        EXPECT_EQ(writer.WriteImageFrame(&request), 0);
      }
      EXPECT_EQ(writer.Close(), 0);
    }
    return ReadBytes(Path("good.mov"));
  }

  // Where the first atom of `type` starts.
  static size_t AtomAt(const std::vector<uint8_t>& movie, const char* type) {
    const std::string bytes(movie.begin(), movie.end());
    const size_t at = bytes.find(type);
    EXPECT_NE(at, std::string::npos) << type;
    return at == std::string::npos ? 0 : at - 4;
  }

  static void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  }

  // The damaged movies: the demuxer reads past the end of the data-reference
  // table and goes on (the movie reads), or finds a sample-description
  // table of no entries and gives up.
  std::string Overread() {
    auto movie = GoodMovie();
    PutBe32(movie, AtomAt(movie, "dref") + 16, 20);  // its one entry, 12 bytes, said to be 20
    WriteBytes(Path("overread.mov"), movie);
    return Path("overread.mov");
  }
  std::string NoDescriptions() {
    auto movie = GoodMovie();
    PutBe32(movie, AtomAt(movie, "stsd") + 12, 0);
    WriteBytes(Path("nodesc.mov"), movie);
    return Path("nodesc.mov");
  }
};

TEST_F(MovieReaderTest, TheDemuxersComplaintsReachTheFailureTextNotStandardError) {
  const std::string overread = Overread(), noDescriptions = NoDescriptions();

  testing::internal::CaptureStderr();
  PnClearLastFailure();
  auto read = PnMovieReader::Open(overread.c_str());
  const std::string readFailure = PnLastFailureText();
  PnClearLastFailure();
  auto refused = PnMovieReader::Open(noDescriptions.c_str());
  const std::string refusedFailure = PnLastFailureText();
  PnClearLastFailure();
  PnMediaMOV handler;
  PnMediaReadFormat format = EmptyRead();
  const PnErr handled =
      handler.OpenMediaFile(noDescriptions.c_str(), 1, nullptr, &format, 1, 0, 0, 0);
  const std::string handlerFailure = PnLastFailureText();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Read in spite of it: the complaint is the movie's damage.
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->VideoLength(0), 2);
  EXPECT_EQ(read->Complaints(), "overread end of atom 'dref' by 8 bytes");
  EXPECT_EQ(readFailure, "The movie " + overread + " is damaged: " + read->Complaints() + ".");

  // Not read: the complaint is the reason.
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(refusedFailure, "Cannot read the movie " + noDescriptions +
                                ": invalid STSD entries 0; error reading header.");
  EXPECT_EQ(handled, kPnErrOpenVideoFile);
  EXPECT_EQ(handlerFailure, refusedFailure);

  // A good movie leaves nothing behind.
  PnClearLastFailure();
  const auto good = PnMovieReader::Open(Path("good.mov").c_str());
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->Complaints(), "");
  EXPECT_EQ(PnLastFailureText(), "");
}

// Readers opening on several threads at once each hear their own demuxer.
TEST_F(MovieReaderTest, EachThreadHearsTheDemuxerOfItsOwnReader) {
  const std::string movies[] = {Overread(), NoDescriptions()};
  std::string heard[2][50];
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (std::string& words : heard[t]) {
        PnClearLastFailure();
        PnMovieReader::Open(movies[t].c_str());
        words = PnLastFailureText();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (const std::string& words : heard[0]) {
    EXPECT_EQ(words,
              "The movie " + movies[0] + " is damaged: overread end of atom 'dref' by 8 bytes.");
  }
  for (const std::string& words : heard[1]) {
    EXPECT_EQ(words, "Cannot read the movie " + movies[1] +
                         ": invalid STSD entries 0; error reading header.");
  }
}

}  // namespace
