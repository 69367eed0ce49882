// What the commands of qor-host read from their command lines: numbers,
// frame sizes, rates and lengths, and where the built modules lie.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// What every command of qor-host exits with.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Says why on standard error, after "qor-host: ": the format with the text
// in its one %s.
void Fail(const char* format, const std::string& text);
// The value of the option at argv[*i], which moves *i on to it; false,
// after saying so, when the command line ends at the option.
bool TakeValue(int argc, char** argv, int* i, std::string* out);

// A whole decimal number, nothing after it.
bool ParseInt64(std::string_view text, int64_t* value);
// A finite number, nothing after it.
bool ParseDouble(std::string_view text, double* value);
// "1920x1080": each side 1 to 16384.
bool ParseSize(std::string_view text, int32_t* width, int32_t* height);
// "30000/1001", "25", "29.97", "23.976", "59.94": the NTSC family by its
// usual short names, whole rates over 1, others in thousandths.
bool ParseRate(std::string_view text, int64_t* numerator, int64_t* denominator);
// A length in frames ("60") or seconds ("2s") at the rate; 1 to 1000000
// frames.
bool ParseLength(std::string_view text, int64_t rateNumerator, int64_t rateDenominator,
                 int64_t* frames);

// Whether the text is valid UTF-8 (the stand-in host hands paths to
// plug-ins as UTF-16 made from it, and text that is not UTF-8 would name
// another file).
bool IsUtf8(std::string_view text);
// The text with every byte that is not printable ASCII written as \xHH, to
// show a path that is not valid UTF-8.
std::string Escaped(std::string_view text);

// Where a module lies when none is named: the build tree puts qor-host in
// <build>/platform/host and the modules in <build>/src/<folder>.
std::string DefaultModulePath(const char* folder, const char* file);

}  // namespace host
