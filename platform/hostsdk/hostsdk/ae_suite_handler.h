// AEGP_SuiteHandler: the SDK's helper that a plug-in keeps for the length
// of one host call. It acquires each suite the first time it is asked for,
// and releases what it acquired when it goes.
//
// It never throws: a suite the host does not give comes back null, and
// MissingSuite() says that happened, so the caller can end its call with
// A_Err_MISSING_SUITE.
#pragma once

#include "hostsdk/ae_suites.h"
#include "hostsdk/sp_basic_suite.h"

class AEGP_SuiteHandler {
 public:
  explicit AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {}
  ~AEGP_SuiteHandler() {
    Release(register6_, kAEGPRegisterSuite, kAEGPRegisterSuiteVersion6);
    Release(utility10_, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion10);
    Release(ioOut7_, kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7);
    Release(memory1_, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    Release(ansi1_, kPFANSISuite, kPFANSISuiteVersion1);
  }
  AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
  AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

  const AEGP_RegisterSuite6* RegisterSuite6() {
    return Get(register6_, kAEGPRegisterSuite, kAEGPRegisterSuiteVersion6);
  }
  const AEGP_UtilitySuite10* UtilitySuite10() {
    return Get(utility10_, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion10);
  }
  const AEGP_IOOutSuite7* IOOutSuite7() {
    return Get(ioOut7_, kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7);
  }
  const AEGP_MemorySuite1* MemorySuite1() {
    return Get(memory1_, kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
  }
  const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() {
    return Get(ansi1_, kPFANSISuite, kPFANSISuiteVersion1);
  }

  bool MissingSuite() const { return missing_; }

 private:
  template <typename Suite>
  struct Slot {
    const Suite* suite = nullptr;
    bool tried = false;
  };

  template <typename Suite>
  const Suite* Get(Slot<Suite>& slot, const char* name, int32_t version) {
    if (!slot.tried) {
      slot.tried = true;
      const void* record = nullptr;
      if (basic_ && basic_->AcquireSuite &&
          basic_->AcquireSuite(name, version, &record) == kSPNoError && record) {
        slot.suite = static_cast<const Suite*>(record);
      }
    }
    if (!slot.suite) missing_ = true;
    return slot.suite;
  }

  template <typename Suite>
  void Release(Slot<Suite>& slot, const char* name, int32_t version) {
    if (slot.suite && basic_->ReleaseSuite) basic_->ReleaseSuite(name, version);
    slot.suite = nullptr;
  }

  const SPBasicSuite* basic_;
  bool missing_ = false;
  Slot<AEGP_RegisterSuite6> register6_;
  Slot<AEGP_UtilitySuite10> utility10_;
  Slot<AEGP_IOOutSuite7> ioOut7_;
  Slot<AEGP_MemorySuite1> memory1_;
  Slot<PF_ANSICallbacksSuite1> ansi1_;
};
