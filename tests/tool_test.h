// Tests that let an independent program judge our output: a fresh folder,
// raw files in and out, and the program run through the shell. A test that
// needs a program the machine lacks skips with the program's name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/temp_dir.h"

class ToolTest : public TempDirTest {
 protected:
  static bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
  }

  // Runs a shell command inside the test's folder; true when it exits 0.
  bool Run(const std::string& command) const {
    const std::string line = "cd '" + dir_.string() + "' && " + command;
    return std::system(line.c_str()) == 0;
  }

  template <typename T>
  void WriteRaw(const std::string& name, const std::vector<T>& data) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(T)));
  }

  template <typename T>
  std::vector<T> ReadRaw(const std::string& name) const {
    const std::string bytes = ReadText(name);
    std::vector<T> data(bytes.size() / sizeof(T));
    if (!data.empty()) std::memcpy(data.data(), bytes.data(), data.size() * sizeof(T));
    return data;
  }
};

#define SKIP_WITHOUT_TOOL(name)                                                    \
  do {                                                                             \
    if (!HaveTool(name)) GTEST_SKIP() << (name) << " is not installed; run scripts/install-deps"; \
  } while (0)
