// Running the independent tools (ffprobe, ffmpeg) that judge our files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace media_test {

inline bool HaveTool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command and returns what it printed on standard output.
inline std::string RunCapture(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

// "key=value" lines of ffprobe's flat output: the value of the first `key`
// after the line "[STREAM]" number `stream` (0-based), or "" when absent.
inline std::string StreamValue(const std::string& probe, int stream, const std::string& key) {
  size_t at = 0;
  for (int i = 0; i <= stream; ++i) {
    at = probe.find("[STREAM]", at);
    if (at == std::string::npos) return "";
    at += 8;
  }
  size_t end = probe.find("[/STREAM]", at);
  std::string want = "\n" + key + "=";
  size_t k = probe.find(want, at);
  if (k == std::string::npos || k > end) return "";
  k += want.size();
  return probe.substr(k, probe.find('\n', k) - k);
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace media_test
