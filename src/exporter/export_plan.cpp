/*
 * Turns times, rates and a user's file name into frame indices, sample counts and numbered file
 * names, keeping no state between calls. Frame and sample positions go through one
 * multiply-and-floor, so neighbouring frames meet at the same boundary. PlanFrameFileNames splits
 * the user's name into the record that the FrameFileNames methods later format.
 */
#include "exporter/export_plan.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "foundation/util_string.h"

namespace {

// The 128-bit product cannot overflow. Division truncates toward zero, so an inexact negative
// quotient is lowered by one: -1 x 1 / 2 gives -1, not 0.
int64_t MulDivFloor(int64_t a, int64_t b, int64_t c) {
  const __int128 p = static_cast<__int128>(a) * b;
  __int128 q = p / c;
  if (p % c != 0 && ((p < 0) != (c < 0))) --q;
  return static_cast<int64_t>(q);
}

}  // namespace

int64_t FrameOfTime(int64_t time, int64_t ticksPerSecond, const Ratio& rate) {
  if (ticksPerSecond <= 0 || rate.denominator <= 0) return 0;
  return MulDivFloor(time, rate.numerator, ticksPerSecond * rate.denominator);
}

int64_t SamplesOfFrame(int64_t frame, int32_t sampleRate, const Ratio& rate) {
  if (rate.numerator <= 0) return 0;
  const int64_t perFrame = int64_t(sampleRate) * rate.denominator;
  // A difference of running totals, so rounding never accumulates: at 48000 Hz and 30000/1001,
  // frames 0 to 4 add up to exactly 8008.
  return MulDivFloor(frame + 1, perFrame, rate.numerator) -
         MulDivFloor(frame, perFrame, rate.numerator);
}

int64_t MaxSamplesPerFrame(int32_t sampleRate, const Ratio& rate) {
  if (rate.numerator <= 0) return 0;
  // Rounded up: 1601.6 samples per frame gives 1602.
  return (int64_t(sampleRate) * rate.denominator + rate.numerator - 1) / rate.numerator;
}

Ratio WrittenPixelAspect(const FrameSize& size, const Ratio& chosen) {
  if ((size.width == 1440 && size.height == 1080) || (size.width == 960 && size.height == 720)) {
    return {4, 3};
  }
  if (size.width == 1280 && size.height == 1080) return {3, 2};
  return chosen;
}

std::wstring FrameFileNames::StartText() const {
  wchar_t digits[32] = {};
  std::swprintf(digits, 32, L"%0*lld", width, static_cast<long long>(start));
  return digits;
}

std::wstring FrameFileNames::Name(int64_t k) const {
  wchar_t digits[32] = {};
  std::swprintf(digits, 32, L"%0*lld", width, static_cast<long long>(start + k));
  return folder + L"/" + name + digits + L"." + extension;
}

std::wstring FrameFileNames::ClipName() const {
  // A name that is only "_" is kept, since it would otherwise become empty.
  if (name.size() > 1 && name.back() == L'_') return name.substr(0, name.size() - 1);
  return name;
}

FrameFileNames PlanFrameFileNames(const std::wstring& folder, const std::wstring& fileName,
                                  const std::wstring& extension, int64_t frames) {
  CUtilString name(fileName.c_str());
  FrameFileNames plan;
  plan.folder = folder;
  plan.extension = extension;
  plan.width =
      std::max(name.QueryTrailingNumberSize(int(frames)), name.QueryTrailingNumberDigits());
  // Read before StripTrailingNumber removes the digits from name.
  plan.start = name.QueryTrailingNumber();
  name.StripTrailingNumber();
  std::vector<wchar_t> text(size_t(name.QueryLen()) + 1);
  name.QueryString(text.data());
  plan.name = text.data();
  return plan;
}
