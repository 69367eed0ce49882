/*
 * Wraps the system's clocks, sleep, processor count and module path lookup in small functions that
 * keep no state between calls. Failures come back as plain values: an error code for paths, 1 for
 * the processor count, 0 for the clocks.
 */
#include "foundation/pn_os.h"

#include "foundation/pn_text.h"

#include "cf/cf_bundle.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

int PnGetModuleFileName(void* bundle, wchar_t* out, int capacity) {
  if (!bundle || !out) return kPnErrFailure;
  std::string path;
  if (!CfBundleExecutablePath(bundle, path)) return kPnErrFailure;
  size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 2048;
  if (room > 2048) room = 2048;
  bool complete = false, invalid = false;
  // A name that is not UTF-8 cannot be named in wide text faithfully.
  qor::text::Utf8ToWide(path.c_str(), out, room, &complete, &invalid);
  if (invalid) {
    out[0] = 0;
    return kPnErrFailure;
  }
  // A path cut to fit the buffer still counts as success; only invalid text fails here.
  return kPnErrSuccess;
}

int PnGetModuleFileName(void*, char*, int) { return kPnErrUnsupportedRequest; }

int PnGetNumProcs() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

void PnSleep(int ms) {
  if (ms <= 0) return;
  // 1500 ms becomes 1 s and 500,000,000 ns, as the nanosecond part must stay below one second.
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal ends nanosleep early with the unslept time in left, so the loop sleeps only the
  // remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void Sleep(int ms) { PnSleep(ms); }

unsigned int GetTickCount() {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, wrapping after about 49.7 days; unsigned subtraction still works across
  // the wrap: 5 - 4294967290 gives 11.
  return static_cast<unsigned int>(ms);
}

unsigned int GetTickCountMicroSeconds() {
  timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) return 0;
  return static_cast<unsigned int>(tv.tv_usec);
}

void PrintTickCount(const char* label) {
  std::printf("%s: %lld\n", label ? label : "", static_cast<long long>(GetTickCount()));
}

unsigned short PnSwapUI2(unsigned short value, unsigned char swap) {
  return swap ? __builtin_bswap16(value) : value;
}

unsigned int PnSwapUI4(unsigned int value, unsigned char swap) {
  return swap ? __builtin_bswap32(value) : value;
}

float PnSwapF4(float value, unsigned char swap) {
  if (!swap) return value;
  uint32_t bits;
  // Copying the bytes gives the float's bit pattern without breaking aliasing rules.
  std::memcpy(&bits, &value, sizeof bits);
  bits = __builtin_bswap32(bits);
  std::memcpy(&value, &bits, sizeof bits);
  return value;
}
