// Running the independent tools (sox, ffmpeg, ffprobe) that judge our output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// True when the named program is on the PATH.
inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; answers its exit status and what it printed on
// standard output and standard error.
inline int RunTool(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#define SKIP_WITHOUT_TOOL(name)                                                  \
  do {                                                                           \
    if (!HaveTool(name)) GTEST_SKIP() << name << " is not installed; "           \
                                      << "scripts/install-deps installs it";     \
  } while (0)
