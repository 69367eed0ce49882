// Shared pieces of the media tests: a fresh folder per test, record
// builders, file helpers and the outside tools that judge our files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/pn_media_file_base.h"
#include "tool_run.h"

namespace media_test {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline uint16_t LE16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Runs a shell command; what it printed (errors included) as text.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  return RunCapture(command + " 2>&1", status);
}

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qor-media-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::wstring WPath(const std::string& name) const { return (dir_ / name).wstring(); }
  bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// A write format for an audio-only clip.
inline PnMediaWriteFormat AudioFormat(uint32_t code, uint32_t bits, uint32_t channels, float rate,
                                      uint32_t tracks = 1) {
  PnMediaWriteFormat f;
  std::memset(&f, 0, sizeof f);
  f.mediaType = kPnMediaAudio;
  f.audio.audioFormat = code;
  f.audio.bits = bits;
  f.audio.channels = channels;
  f.audio.sampleRate = rate;
  f.audio.tracks = tracks;
  f.timeScale = 25000;
  f.timeRate = 1000;
  return f;
}

// Fields of the packed records are read by value: a reference to one (as
// the test macros take) may be misaligned.
template <typename T>
T V(T v) {
  return v;
}

// A wide text field of a packed record, read byte-wise.
inline std::wstring WideText(const void* field, size_t chars) {
  std::wstring out;
  for (size_t i = 0; i < chars; ++i) {
    wchar_t c;
    std::memcpy(&c, static_cast<const uint8_t*>(field) + i * sizeof c, sizeof c);
    if (!c) break;
    out.push_back(c);
  }
  return out;
}

inline PnMediaReadFormat EmptyRead() {
  PnMediaReadFormat f;
  std::memset(&f, 0, sizeof f);
  return f;
}

template <typename T>
T Zeroed() {
  T v;
  std::memset(&v, 0, sizeof v);
  return v;
}

}  // namespace media_test
