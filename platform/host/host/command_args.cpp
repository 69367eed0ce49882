#include "host/command_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace host {

bool ParseInt64(std::string_view text, int64_t* value) {
  if (text.empty()) return false;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *value = v;
  return true;
}

bool ParseDouble(std::string_view text, double* value) {
  if (text.empty()) return false;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParseSize(std::string_view text, int32_t* width, int32_t* height) {
  const size_t x = text.find('x');
  int64_t w, h;
  if (x == std::string_view::npos || !ParseInt64(text.substr(0, x), &w) ||
      !ParseInt64(text.substr(x + 1), &h) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    return false;
  }
  *width = int32_t(w);
  *height = int32_t(h);
  return true;
}

bool ParseRate(std::string_view text, int64_t* numerator, int64_t* denominator) {
  const size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    int64_t n, d;
    if (!ParseInt64(text.substr(0, slash), &n) || !ParseInt64(text.substr(slash + 1), &d) ||
        n <= 0 || d <= 0 || n > 1000000 || d > 1000000) {
      return false;
    }
    *numerator = n, *denominator = d;
    return true;
  }
  double r;
  if (!ParseDouble(text, &r) || r <= 0 || r > 1000) return false;
  for (int64_t base : {24, 30, 60, 120, 15}) {
    if (std::fabs(r - base * 1000.0 / 1001.0) < 0.005) {
      *numerator = base * 1000, *denominator = 1001;
      return true;
    }
  }
  if (std::fabs(r - std::round(r)) < 1e-9) {
    *numerator = int64_t(std::round(r)), *denominator = 1;
  } else {
    *numerator = int64_t(std::round(r * 1000)), *denominator = 1000;
  }
  return true;
}

bool ParseLength(std::string_view text, int64_t rateNumerator, int64_t rateDenominator,
                 int64_t* frames) {
  double seconds;
  int64_t n = 0;
  if (!text.empty() && text.back() == 's' && ParseDouble(text.substr(0, text.size() - 1), &seconds) &&
      seconds > 0) {
    n = int64_t(std::llround(seconds * double(rateNumerator) / double(rateDenominator)));
  } else if (!ParseInt64(text, &n)) {
    return false;
  }
  if (n <= 0 || n > 1000000) return false;
  *frames = n;
  return true;
}

std::string DefaultModulePath(const char* folder, const char* file) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return file;
  return (self.parent_path() / ".." / ".." / "src" / folder / file).lexically_normal().string();
}

}  // namespace host
