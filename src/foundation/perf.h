// CPerf: processor information and elapsed-time measurement; CExample: the
// empty example class; time64bit: a 64-bit time in two halves.
#pragma once

#include <cstdint>

struct time64bit {
  uint32_t low;
  uint32_t high;
};

// Counts "cycles" on the monotonic clock in nanoseconds from the moment the
// object was made, so cycles per second is 1e9. The processor description
// (vendor, type, family, model, stepping, feature flags, serial number) is
// shared by all instances and holds zeros: nothing here reads the processor.
class CPerf {
 public:
  CPerf();
  virtual ~CPerf() = default;

  double QueryCycles() const;  // elapsed since construction
  double QuerySeconds() const;
  double QueryMilliseconds() const;
  double QueryCyclesPerSecond() const;
  // Copies the first min(size, 13) characters of the vendor identifier (no
  // terminator added) and returns that count; 0 for size <= 0 or null out.
  int QueryVendorId(char* out, int size) const;
  void QueryTFMS(int& type, int& family, int& model, int& stepping) const;
  // Feature bit 0 to 25; 0 for any other number.
  int QueryFeatureEnabled(int bit) const;
  // The three serial-number parts; the result is feature bit 18.
  int QuerySerialNumber(int& high, int& middle, int& low) const;
  // high x 4294967296 + low.
  double Convert64ToDouble(unsigned long high, unsigned long low) const;
  // The two halves as one value; 0 for null.
  unsigned long long ConvertTimeTo64(const time64bit* time) const;

 private:
  static uint64_t Now();

  uint64_t start_;
};

class CExample {
 public:
  CExample() = default;
  virtual ~CExample() = default;
  virtual int Open() { return 0; }
  virtual int Close() { return 0; }
};
