// A plug-in must not change its host's environment: writing and reading
// movies, the movie libraries' one-time initialisation included, sets,
// unsets and puts no environment variable. Every such call in this process
// is counted from its start (the libraries initialise once per process).
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/temp_dir.h"
#include "frame/pixel_format_codes.h"
#include "media/pn_media_mov.h"

namespace {
// Replaces the C library's setenv, unsetenv and putenv for the whole process with versions that
// count each call and pass it on, then writes and reads a small movie and expects the count to be
// zero. The counter is constant-initialised, so calls made by static constructors before main are
// counted too.
std::atomic<int> gChanges{0};

template <typename F>
F Next(const char* name) {
  // RTLD_NEXT finds the definition after this program's own; a plain lookup could return the
  // replacement itself and recurse without end.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
  ++gChanges;
  static const auto next = Next<int (*)(const char*, const char*, int)>("setenv");
  return next(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
  ++gChanges;
  static const auto next = Next<int (*)(const char*)>("unsetenv");
  return next(name);
}

extern "C" int putenv(char* text) {
  ++gChanges;
  static const auto next = Next<int (*)(char*)>("putenv");
  return next(text);
}

namespace {

class MovieEnvironmentTest : public TempDirTest {};

TEST_F(MovieEnvironmentTest, WritingAndReadingMoviesLeavesTheEnvironmentAlone) {
  const char* home = std::getenv("HOME");
  // Copied because the text getenv points to may change with the environment. An unset HOME counts
  // as an empty one.
  const std::string before = home ? home : "";

  PnMediaWriteFormat f{};
  f.mediaType = kPnMediaMovieWithAudio;
  f.image.pixelFormat = PnFourCC("2vuy");
  f.image.orientation = kPnTopToBottom;
  f.image.width = 16;
  f.image.height = 8;
  f.audio.audioFormat = kPnAudio16au;
  f.audio.channels = 2;
  f.audio.sampleRate = 48000.0f;
  f.audio.tracks = 1;
  f.timeScale = 25;
  f.timeRate = 1;
  {
    PnMediaMOV writer;
    ASSERT_EQ(writer.CreateMediaFile("env", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    // Two bytes a pixel give rows of 32 bytes and a frame of 256.
    std::vector<uint8_t> frame(16 * 8 * 2, 0x80);
    PnImageWriteFormat r{};
    r.pixelFormat = PnFourCC("2vuy");
    r.width = 16;
    r.height = 8;
    r.bytesPerRow = 32;
    r.orientation = kPnTopToBottom;
    r.frameNumber = -1;
    r.source = frame.data();
    r.sourceSize = uint32_t(frame.size());
    ASSERT_EQ(writer.WriteImageFrame(&r), 0);
    ASSERT_EQ(writer.Close(), 0);
  }
  PnMediaMOV reader;
  PnMediaReadFormat rf{};
  const std::string path = (std::filesystem::path(dir_) / "env.mov").string();
  ASSERT_EQ(reader.OpenMediaFile(path.c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(+rf.frameCount, 1u);
  EXPECT_EQ(reader.Close(), 0);

  // Checked after both movies are closed, so changes made while closing count as well.
  EXPECT_EQ(gChanges.load(), 0);
  home = std::getenv("HOME");
  EXPECT_EQ(home ? home : "", before);
}

}  // namespace
