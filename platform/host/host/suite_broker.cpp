/*
 * Answers suite acquires and releases from a table keyed by name and version, counting and logging
 * them as it goes. The constructor links the basic suite and both parameter blocks to static
 * callbacks, which look up their broker on the live stack because the calls carry no context.
 * Registering and refusing edit the same entries the callbacks read. An entry's counts grow only
 * on success, so acquired minus released is what callers still hold.
 */
#include "host/suite_broker.h"

#include "host/live_stack.h"

namespace host {

namespace {
using Live = LiveStack<SuiteBroker>;
}  // namespace

SuiteBroker::SuiteBroker() {
  basic_.AcquireSuite = &SuiteBroker::Acquire;
  basic_.ReleaseSuite = &SuiteBroker::Release;
  utilFuncs_.getSPBasicSuite = &SuiteBroker::GetBasicSuite;
  // From here the blocks hold pointers to members of this very object, so a copy would point back
  // into the original.
  suites_.utilFuncs = &utilFuncs_;
  playerParms_.piSuites = &suites_;
  exporterParms_.piSuites = &suites_;
  Live::Push(this);
}

SuiteBroker::~SuiteBroker() { Live::Remove(this); }

SuiteBroker::Entry& SuiteBroker::At(std::string_view name, int32_t version) {
  return entries_[Key(std::string(name), version)];
}

const SuiteBroker::Entry* SuiteBroker::Find(std::string_view name, int32_t version) const {
  auto it = entries_.find(Key(std::string(name), version));
  return it == entries_.end() ? nullptr : &it->second;
}

// An existing entry keeps its counts and its refused flag, so a suite can be refused before it is
// offered.
void SuiteBroker::Register(std::string_view name, int32_t version, const void* record) {
  At(name, version).record = record;
}

const void* SuiteBroker::RegisterBlank(std::string_view name, int32_t version, size_t size) {
  // make_unique zeroes the bytes, and their address stays put when blanks_ grows. A size of 0
  // still gets one byte.
  blanks_.push_back(std::make_unique<unsigned char[]>(size == 0 ? 1 : size));
  const void* record = blanks_.back().get();
  Register(name, version, record);
  return record;
}

void SuiteBroker::Refuse(std::string_view name, int32_t version, bool refused) {
  At(name, version).refused = refused;
}

int SuiteBroker::AcquireCount(std::string_view name, int32_t version) const {
  const Entry* e = Find(name, version);
  return e ? e->acquired : 0;
}

int SuiteBroker::ReleaseCount(std::string_view name, int32_t version) const {
  const Entry* e = Find(name, version);
  return e ? e->released : 0;
}

int SuiteBroker::Outstanding(std::string_view name, int32_t version) const {
  const Entry* e = Find(name, version);
  return e ? e->acquired - e->released : 0;
}

int SuiteBroker::OutstandingTotal() const {
  int total = 0;
  for (const auto& [key, e] : entries_) total += e.acquired - e.released;
  return total;
}

SPErr SuiteBroker::Acquire(const char* name, int32_t version, const void** suite) {
  if (suite) *suite = nullptr;
  SuiteBroker* self = Live::Current();
  if (!self || !name || !suite) return kSPSuiteNotFoundError;
  SPErr result = kSPSuiteNotFoundError;
  auto it = self->entries_.find(Key(name, version));
  // An entry created by Refuse alone has no record and is answered like an unknown suite.
  if (it != self->entries_.end() && it->second.record && !it->second.refused) {
    *suite = it->second.record;
    ++it->second.acquired;
    result = kSPNoError;
  }
  self->calls_.push_back({SuiteCall::Kind::kAcquire, name, version, result});
  return result;
}

SPErr SuiteBroker::Release(const char* name, int32_t version) {
  SuiteBroker* self = Live::Current();
  if (!self || !name) return kSPSuiteNotAcquiredError;
  SPErr result = kSPSuiteNotAcquiredError;
  auto it = self->entries_.find(Key(name, version));
  // The refused flag plays no part here: a suite refused after it was acquired can still be given
  // back.
  if (it != self->entries_.end() && it->second.acquired > it->second.released) {
    ++it->second.released;
    result = kSPNoError;
  } else {
    ++self->unbalancedReleases_;
  }
  self->calls_.push_back({SuiteCall::Kind::kRelease, name, version, result});
  return result;
}

SPBasicSuite* SuiteBroker::GetBasicSuite() {
  SuiteBroker* self = Live::Current();
  return self ? &self->basic_ : nullptr;
}

}  // namespace host
