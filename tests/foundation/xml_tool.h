// Test helper: xmllint as an independent judge of the XML the system writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tool_runner.h"

// xmllint, when installed, judges the XML the system writes.
class XmlTool {
 public:
  static bool Available() { return HaveTool("xmllint"); }

  static bool WellFormed(const std::string& file) {
    return RunTool("xmllint --noout " + Quote(file)).status == 0;
  }

  // The names of the element children of the element at path, comma-separated.
  static std::string ChildNames(const std::string& file, const std::string& path) {
    std::string expr = "concat(''";
    for (int i = 1; i <= 16; ++i)
      expr += ", name(" + path + "/*[" + std::to_string(i) + "]), substring(',', 1, count(" + path +
              "/*[" + std::to_string(i + 1) + "]))";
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
    std::string out = RunTool("xmllint --xpath " + Quote(expr) + " " + Quote(file)).out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};
