// Test helper: xmllint as an independent judge of the XML the system writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// xmllint, when installed, judges the XML the system writes.
class XmlTool {
 public:
  static bool Available() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

  static bool WellFormed(const std::string& file) {
    return std::system(("xmllint --noout " + Quote(file) + " 2>/dev/null").c_str()) == 0;
  }

  // The names of the element children of the element at path, comma-separated.
  static std::string ChildNames(const std::string& file, const std::string& path) {
    std::string expr = "concat(''";
    for (int i = 1; i <= 16; ++i)
      expr += ", name(" + path + "/*[" + std::to_string(i) + "]), substring(',', 1, count(" +
              path + "/*[" + std::to_string(i + 1) + "]))";
    return XPath(file, expr + ")");
  }

  // The string values of the nodes at the paths, '|'-separated.
  static std::string Values(const std::string& file, const std::vector<std::string>& paths) {
    std::string expr = "concat(''";
    for (size_t i = 0; i < paths.size(); ++i)
      expr += std::string(i ? ", '|'" : "") + ", string(" + paths[i] + ")";
    return XPath(file, expr + ")");
  }

  static std::string XPath(const std::string& file, const std::string& expr) {
    const std::string cmd = "xmllint --xpath " + Quote(expr) + " " + Quote(file) + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }
};
