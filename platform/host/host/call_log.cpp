/*
 * Keeps the calls in one vector in order of arrival, behind a mutex that each method holds until
 * it returns. Queries scan the whole vector and hand back copies, so a result stays valid after a
 * later Add or Clear.
 */
#include "host/call_log.h"

namespace host {

void CallLog::Add(std::string_view suite, std::string_view function, std::string detail,
                  int32_t result) {
  std::lock_guard lock(mutex_);
  calls_.push_back({std::string(suite), std::string(function), std::move(detail), result});
}

std::vector<HostCall> CallLog::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void CallLog::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

int CallLog::Count(std::string_view function, std::string_view suite) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  // Both names must match exactly; each match adds 1.
  for (const auto& c : calls_) n += c.function == function && (suite.empty() || c.suite == suite);
  return n;
}

std::vector<HostCall> CallLog::Of(std::string_view function, std::string_view suite) const {
  std::lock_guard lock(mutex_);
  std::vector<HostCall> out;
  for (const auto& c : calls_) {
    if (c.function == function && (suite.empty() || c.suite == suite)) out.push_back(c);
  }
  return out;
}

std::vector<std::string> CallLog::Sequence(std::string_view filter) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& c : calls_) {
    // Unlike the exact match in Count and Of, filter may be any part of the suite's name.
    if (filter.empty() || c.suite.find(filter) != std::string::npos) {
      out.push_back(c.suite + "::" + c.function);
    }
  }
  return out;
}

}  // namespace host
