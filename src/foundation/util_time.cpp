/*
 * Keeps a tick count and its rate together under a lock for each object. Read copies both in one
 * locked step, and calculations then run on the copies, so no method holds two objects' locks.
 * Seconds serve for display, comparison and adding times of different rates; the rest stays in
 * integer ticks.
 */
#include "foundation/util_time.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Tick arithmetic wraps in 64 bits rather than overflowing.
long long WrapAdd(long long a, long long b) {
  return static_cast<long long>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

long long ToTicks(double v) {
  // Only NaN differs from itself. The limits lie just inside the 64-bit range, because casting a
  // double beyond it is undefined.
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return LLONG_MAX;
  if (v <= -9.2e18) return LLONG_MIN;
  return static_cast<long long>(v);
}

}  // namespace

CUtilTime::CUtilTime(long long ticks, long long rate) : ticks_(ticks), rate_(rate) {}

CUtilTime::CUtilTime(const CUtilTime& other) { other.Read(ticks_, rate_); }

CUtilTime& CUtilTime::operator=(const CUtilTime& other) {
  SetTime(other);
  return *this;
}

void CUtilTime::Read(long long& ticks, long long& rate) const {
  // One lock for both values, so a caller never gets the ticks of one SetTime with the rate of
  // another.
  CUtilCritSecAuto hold(lock_);
  ticks = ticks_;
  rate = rate_;
}

double CUtilTime::Seconds(long long ticks, long long rate) {
  return rate == 0 ? 0.0 : static_cast<double>(ticks) / static_cast<double>(rate);
}

void CUtilTime::SetTime(long long ticks) {
  CUtilCritSecAuto hold(lock_);
  ticks_ = ticks;
}

void CUtilTime::SetTime(long long ticks, long long rate) {
  CUtilCritSecAuto hold(lock_);
  ticks_ = ticks;
  rate_ = rate;
}

void CUtilTime::SetTime(const CUtilTime& other) {
  if (&other == this) return;
  long long ticks, rate;
  // Works from a snapshot: a change to other after this line is not seen.
  other.Read(ticks, rate);
  SetTime(ticks, rate);
}

void CUtilTime::SetTime(const CUtilTime* other) {
  if (other) SetTime(*other);
}

long long CUtilTime::QueryTime() const {
  CUtilCritSecAuto hold(lock_);
  return ticks_;
}

double CUtilTime::QueryTimeDouble() const {
  long long ticks, rate;
  Read(ticks, rate);
  return Seconds(ticks, rate);
}

void CUtilTime::QueryString(CUtilString& out, double fps) const {
  double t = QueryTimeDouble();
  // Written as a negation so that NaN becomes zero too. The upper limit keeps the cast below
  // defined.
  if (!(t > 0)) t = 0;
  if (t > UINT_MAX) t = UINT_MAX;
  auto s = static_cast<unsigned int>(t);
  // The fraction of a second in frames: 3661.5 s at 24 fps gives s = 3661 and 12 frames,
  // "01:01:01:12".
  double frames = (t - s) * fps;
  unsigned int f = frames > 0 && frames < UINT_MAX ? static_cast<unsigned int>(frames) : 0;
  out.Printf("%.2u:%.2u:%.2u:%.2u", s / 3600, (s % 3600) / 60, s % 60, f);
}

bool CUtilTime::IsClose(const CUtilTime& other) const {
  double theirs = other.QueryTimeDouble();
  return std::fabs(QueryTimeDouble() - theirs) < 0.0001;
}

void CUtilTime::Add(const CUtilTime& other) {
  long long theirTicks, theirRate;
  // Read before taking the own lock, so adding an object to itself does not lock it twice.
  other.Read(theirTicks, theirRate);
  CUtilCritSecAuto hold(lock_);
  // Equal rates add exactly. Otherwise 50 ticks at rate 25 are 2 seconds, which add 96000 ticks at
  // rate 48000. If either rate alone is 0, nothing is added.
  if (theirRate == rate_) {
    ticks_ = WrapAdd(ticks_, theirTicks);
  } else {
    ticks_ = WrapAdd(ticks_, ToTicks(static_cast<double>(rate_) * Seconds(theirTicks, theirRate)));
  }
}

void CUtilTime::Add(long long ticks) {
  CUtilCritSecAuto hold(lock_);
  ticks_ = WrapAdd(ticks_, ticks);
}

void CUtilTime::SetRate(long long rate) {
  // The ticks stay as they are, so the time in seconds changes with the rate.
  CUtilCritSecAuto hold(lock_);
  rate_ = rate;
}

void CUtilTime::SetTimeInFrames(unsigned int frames) {
  CUtilCritSecAuto hold(lock_);
  ticks_ = static_cast<long long>(static_cast<uint64_t>(frames) * static_cast<uint64_t>(rate_));
}

void CUtilTime::SplitTime(long long value, unsigned int* low, unsigned int* high) {
  // 2^32 + 5 splits into low 5 and high 1; a negative value gives its two's complement halves.
  uint64_t u = static_cast<uint64_t>(value);
  if (low) *low = static_cast<unsigned int>(u);
  if (high) *high = static_cast<unsigned int>(u >> 32);
}
