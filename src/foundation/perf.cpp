/*
 * Measures elapsed time by subtracting a stamp taken at construction from a fresh monotonic
 * reading. Seconds and milliseconds are scaled from that one difference. The processor queries
 * answer from a single constant record, and the two converters join a high and a low half into one
 * number.
 */
#include "foundation/perf.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// The processor description, shared by every CPerf.
struct ProcessorInfo {
  char vendorId[13] = {};
  int type = 0, family = 0, model = 0, stepping = 0;
  uint32_t features = 0;
  int serial[3] = {};
};
const ProcessorInfo kProcessor;

constexpr double kCyclesPerSecond = 1e9;

}  // namespace

CPerf::CPerf() : start_(Now()) {}

uint64_t CPerf::Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds are widened before the multiplication: 2 s and 5 ns give 2000000005.
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// A double holds whole nanoseconds exactly up to 2^53, about 104 days.
double CPerf::QueryCycles() const { return static_cast<double>(Now() - start_); }
double CPerf::QuerySeconds() const { return QueryCycles() / kCyclesPerSecond; }
double CPerf::QueryMilliseconds() const { return QuerySeconds() * 1000.0; }
double CPerf::QueryCyclesPerSecond() const { return kCyclesPerSecond; }

int CPerf::QueryVendorId(char* out, int size) const {
  if (!out || size <= 0) return 0;
  // 13 is the size of vendorId, so the copy never reads past it.
  int n = std::min(size, 13);
  std::memcpy(out, kProcessor.vendorId, static_cast<size_t>(n));
  return n;
}

void CPerf::QueryTFMS(int& type, int& family, int& model, int& stepping) const {
  type = kProcessor.type;
  family = kProcessor.family;
  model = kProcessor.model;
  stepping = kProcessor.stepping;
}

int CPerf::QueryFeatureEnabled(int bit) const {
  if (bit < 0 || bit > 25) return 0;
  return static_cast<int>((kProcessor.features >> bit) & 1u);
}

int CPerf::QuerySerialNumber(int& high, int& middle, int& low) const {
  high = kProcessor.serial[0];
  middle = kProcessor.serial[1];
  low = kProcessor.serial[2];
  return QueryFeatureEnabled(18);
}

double CPerf::Convert64ToDouble(unsigned long high, unsigned long low) const {
  return static_cast<double>(high) * 4294967296.0 + static_cast<double>(low);
}

unsigned long long CPerf::ConvertTimeTo64(const time64bit* time) const {
  if (!time) return 0;
  // Widened first, since shifting a 32-bit value by 32 is undefined; high 1 and low 5 give
  // 4294967301.
  return (static_cast<unsigned long long>(time->high) << 32) | time->low;
}
