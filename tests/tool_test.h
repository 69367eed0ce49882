// The fixture of tests that let an independent program judge our output: a
// fresh folder, raw files in and out, and the program run there through the
// shell (RunTool). A test that needs a program the machine lacks skips with
// the program's name (SKIP_WITHOUT_TOOL).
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
#include "tool_runner.h"

class ToolTest : public TempDirTest {
 protected:
  // Runs a shell command inside the test's folder; true when it exits 0.
  bool Run(const std::string& command) const {
    return RunTool("cd " + Quote(dir_.string()) + " && " + command).status == 0;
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
