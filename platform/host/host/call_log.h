// The stand-in host's record of every suite call a plug-in makes: which
// suite, which function, a short text of the arguments, and the answer.
// Tests read it to check what a plug-in asked for and in which order.
// Calls may arrive from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct HostCall {
  std::string suite;     // the suite's name without version
  std::string function;  // the function's name in the suite record
  std::string detail;    // arguments, as text
  int32_t result = 0;
};

class CallLog {
 public:
  void Add(std::string_view suite, std::string_view function, std::string detail, int32_t result);
  std::vector<HostCall> Calls() const;
  void Clear();
  // Calls of a function (of any suite when suite is empty).
  int Count(std::string_view function, std::string_view suite = {}) const;
  std::vector<HostCall> Of(std::string_view function, std::string_view suite = {}) const;
  // The functions called, in order, as "Suite::Function" (for suites whose
  // name contains filter, or all).
  std::vector<std::string> Sequence(std::string_view filter = {}) const;

 private:
  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
};

}  // namespace host
