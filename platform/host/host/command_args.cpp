/*
 * Turns the text of command-line options into checked numbers, sizes, rates and lengths, and finds
 * and shows paths. The parsers build on each other: sizes and rates split their text and hand the
 * parts to ParseInt64 or ParseDouble, and ParseLength needs a rate parsed beforehand to turn
 * seconds into frames. They return false without printing and leave the caller's outputs
 * untouched, so the caller words the message, usually through Fail.
 */
#include "host/command_args.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace host {

void Fail(const char* format, const std::string& text) {
  std::fprintf(stderr, "qor-host: ");
  std::fprintf(stderr, format, text.c_str());
  std::fprintf(stderr, "\n");
}

// The index stops on the value, not past it, so a loop that steps once per option goes on with the
// next one.
bool TakeValue(int argc, char** argv, int* i, std::string* out) {
  if (*i + 1 >= argc) {
    Fail("%s needs a value", argv[*i]);
    return false;
  }
  *out = argv[++*i];
  return true;
}

bool ParseInt64(std::string_view text, int64_t* value) {
  if (text.empty()) return false;
  const std::string s(text);
  char* end = nullptr;
  // strtoll reports overflow through errno but doesn't clear it on success, so an old error would
  // otherwise be taken for this one.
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
  // strtod reads "inf" and "nan" without an error, hence the test for a finite value.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParseSize(std::string_view text, int32_t* width, int32_t* height) {
  const size_t x = text.find('x');
  int64_t w, h;
  // A second x is refused as well: "10x20x30" leaves "20x30" for the height, which ParseInt64
  // turns down.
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
  // The tolerance takes in rounded names: 24000/1001 is 23.97602, so both "23.976" and "23.98"
  // become 24000/1001.
  for (int64_t base : {24, 30, 60, 120, 15}) {
    if (std::fabs(r - base * 1000.0 / 1001.0) < 0.005) {
      *numerator = base * 1000, *denominator = 1001;
      return true;
    }
  }
  // "25" becomes 25/1, while "12.5" becomes 12500/1000, which is not reduced.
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
  if (!text.empty() && text.back() == 's' &&
      ParseDouble(text.substr(0, text.size() - 1), &seconds) && seconds > 0) {
    // "2s" at 30000/1001 is 59.94 frames, rounded to 60.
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
  // The two steps up lead from <build>/platform/host to <build>. The path is tidied as text,
  // without asking whether the file exists.
  return (self.parent_path() / ".." / ".." / "src" / folder / file).lexically_normal().string();
}

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int more = 0;
    char32_t value = 0, least = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, value = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, value = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, value = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (i + size_t(more) >= text.size()) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      const auto n = static_cast<unsigned char>(text[i + size_t(k)]);
      if ((n & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
      value = value << 6 | (n & 0x3F);
    }
    // Overlong forms, surrogates and values past the last character name
    // no character.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
    i += size_t(more) + 1;
  }
  return true;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // Where char is signed, a byte above 0x7F would otherwise be negative and print as more than
    // two hex digits.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace host
