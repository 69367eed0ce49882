// Running programs from tests (our command-line programs, and the
// independent tools that judge what we write: ffprobe, ffmpeg, ImageMagick,
// tiffinfo, sox, xmllint, iconv), and reading their answers. Every test runs
// an outside program through RunTool; tool_test.h adds the fixture that
// gives such a test its own folder.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct ToolRun {
  int status = -1;
  std::string out;  // standard output; standard error follows when asked
};

inline ToolRun RunTool(const std::string& command, bool withErrors = true) {
  ToolRun r;
  // In a group, so that a redirection the command makes itself stands.
  FILE* p = popen(("{ " + command + "\n}" + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!p) return r;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The lines of a program's answer, without their ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether every wanted line is among the lines, in the wanted order (other
// lines may come between).
inline bool HoldsInOrder(const std::vector<std::string>& lines,
                         const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    while (at != lines.end() && *at != w) ++at;
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// ImageMagick's own convert (a different program of that name may come
// first on the path); "" when it is not installed.
inline std::string ImageMagickConvert() {
  for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert-im7.q16", "/usr/bin/magick"})
    if (std::filesystem::exists(p)) return p;
  return RunTool("convert -version").out.find("ImageMagick") != std::string::npos ? "convert" : "";
}

// Skips the test when a program it needs is missing, naming it.
#define SKIP_WITHOUT_TOOL(name)                                                        \
  do {                                                                                 \
    if (!HaveTool(name))                                                               \
      GTEST_SKIP() << (name) << " is not installed; scripts/install-deps installs it"; \
  } while (0)

// "key=value" lines, as ffprobe -of default=nw=1 and soxi print them.
inline std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && !out.count(line.substr(0, eq)))
      out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// A word for the shell, whatever it holds.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The value of the first "key=value" line after the line "[STREAM]" number
// `stream` (0-based) of ffprobe's -show_streams output; "" when absent.
inline std::string StreamValue(const std::string& probe, int stream, const std::string& key) {
  size_t at = 0;
  for (int i = 0; i <= stream; ++i) {
    at = probe.find("[STREAM]", at);
    if (at == std::string::npos) return "";
    at += 8;
  }
  const size_t end = probe.find("[/STREAM]", at);
  const std::string want = "\n" + key + "=";
  size_t k = probe.find(want, at);
  if (k == std::string::npos || k > end) return "";
  k += want.size();
  return probe.substr(k, probe.find('\n', k) - k);
}
