// The stand-in host's suite broker: serves suite records by (name, version)
// through a basic suite and the player's and exporter's parameter blocks,
// can be told to refuse any suite, and logs every acquire and release.
//
// A real host has one broker per process, and the basic suite's calls carry
// no context, so the most recently constructed live broker is the one the
// calls reach (see live_stack.h). Single-threaded, like the host's calling
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostsdk/pr_std_parms.h"
#include "hostsdk/sp_basic_suite.h"

namespace host {

struct SuiteCall {
  enum class Kind { kAcquire, kRelease };
  Kind kind;
  std::string name;
  int32_t version;
  SPErr result;

  bool operator==(const SuiteCall&) const = default;
};

class SuiteBroker {
 public:
  SuiteBroker();
  ~SuiteBroker();
  SuiteBroker(const SuiteBroker&) = delete;
  SuiteBroker& operator=(const SuiteBroker&) = delete;

  // Offers a suite record under (name, version); the record stays the
  // caller's and must outlive the broker's use of it.
  void Register(std::string_view name, int32_t version, const void* record);
  // Offers a zero-filled record of the given size that the broker owns (for
  // callers that only need a distinct, valid pointer). Returns it.
  const void* RegisterBlank(std::string_view name, int32_t version, size_t size = 256);
  // A refused suite is answered with kSPSuiteNotFoundError even when offered.
  void Refuse(std::string_view name, int32_t version, bool refused = true);

  SPBasicSuite* BasicSuite() { return &basic_; }
  pmStdParms* PlayerParms() { return &playerParms_; }
  imStdParms* ExporterParms() { return &exporterParms_; }

  // Test hooks: the call log and the balance of acquisitions.
  const std::vector<SuiteCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  int AcquireCount(std::string_view name, int32_t version) const;  // successful ones
  int ReleaseCount(std::string_view name, int32_t version) const;  // successful ones
  int Outstanding(std::string_view name, int32_t version) const;
  int OutstandingTotal() const;
  int UnbalancedReleases() const { return unbalancedReleases_; }

 private:
  using Key = std::pair<std::string, int32_t>;
  struct Entry {
    const void* record = nullptr;
    bool refused = false;
    int acquired = 0;
    int released = 0;
  };

  static SPErr Acquire(const char* name, int32_t version, const void** suite);
  static SPErr Release(const char* name, int32_t version);
  static SPBasicSuite* GetBasicSuite();
  const Entry* Find(std::string_view name, int32_t version) const;
  Entry& At(std::string_view name, int32_t version);

  SPBasicSuite basic_{};
  PlugUtilFuncs utilFuncs_{};
  piSuites suites_{};
  pmStdParms playerParms_{};
  imStdParms exporterParms_{};
  std::map<Key, Entry> entries_;
  std::vector<std::unique_ptr<unsigned char[]>> blanks_;
  std::vector<SuiteCall> calls_;
  int unbalancedReleases_ = 0;
};

}  // namespace host
