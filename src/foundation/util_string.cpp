/*
 * Implements a wide string kept in one inline buffer, with conversion, comparison, path,
 * trailing-number and formatting operations. The text ends at its first zero character, and what
 * lies behind that is undefined, so lengths are measured afresh with wcslen. Wide text mostly
 * enters through Assign, which cuts and terminates it; narrow and UTF-16 text is decoded straight
 * into the buffer by the qor::text converters. The path operations share NameStart and LastDot,
 * and the number operations share QueryTrailingNumberDigits, so each group agrees on where a
 * component or a digit run begins.
 */
#include "foundation/util_string.h"

#include "foundation/pn_text.h"

#include <strings.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Longest text in characters, 4095: the last place of the buffer belongs to the terminator.
constexpr size_t kMaxLen = CUtilString::kCapacity - 1;

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Index just past the last separator: where the last component starts.
size_t NameStart(const wchar_t* text, size_t len) {
  // Scanning from the end makes the first hit the last separator. "a/b.c" gives 2; a text that
  // ends in a separator gives len, so its last component is empty.
  for (size_t i = len; i > 0; --i)
    if (IsSeparator(text[i - 1])) return i;
  return 0;
}

// The last dot of the last component, or -1.
long LastDot(const wchar_t* text, size_t len) {
  // The search stops at the component's start, so a dot in a folder name does not count: "a.b/c"
  // gives -1. A leading dot does count: ".x" gives 0.
  size_t start = NameStart(text, len);
  for (size_t i = len; i > start; --i)
    if (text[i - 1] == L'.') return static_cast<long>(i - 1);
  return -1;
}

bool SameFolded(const wchar_t* a, const wchar_t* b) {
  // Equal lengths let the loop index both texts without running past either end. Neither pointer
  // may be null here; the callers with a raw pointer test it first.
  size_t la = wcslen(a), lb = wcslen(b);
  if (la != lb) return false;
  for (size_t i = 0; i < la; ++i)
    if (_wcstoupper(a[i]) != _wcstoupper(b[i])) return false;
  return true;
}

}  // namespace

CUtilString::CUtilString() { text_[0] = 0; }
CUtilString::CUtilString(const char* text) { Copy(text); }
CUtilString::CUtilString(const wchar_t* text) { Copy(text); }
CUtilString::CUtilString(const unsigned short* text) { Copy(text); }
// Goes through Copy so that the used characters are copied and not the whole 4096-place buffer.
// Copy does not read the still uninitialised text_ of the new object.
CUtilString::CUtilString(const CUtilString& other) { Copy(other); }
CUtilString::CUtilString(const CUtilString* other) { Copy(other); }
CUtilString::CUtilString(unsigned int code) { SetFourcc(code); }
CUtilString::CUtilString(int code) { SetFourcc(static_cast<unsigned int>(code)); }

CUtilString& CUtilString::operator=(const CUtilString& other) {
  Copy(other);
  return *this;
}

CUtilString::~CUtilString() = default;

void CUtilString::Assign(const wchar_t* text, size_t length) {
  // The source must have `length` readable characters but needs no terminator; callers pass pieces
  // from the middle of a text.
  if (length > kMaxLen) length = kMaxLen;
  // The source may lie inside this very string (s.ExtractName(s)).
  std::memmove(text_, text, length * sizeof(wchar_t));
  // Written after the move, because with an overlapping source this place may still hold a
  // character to be copied.
  text_[length] = 0;
}

void CUtilString::RemoveQuestionMark() {
  // Host texts that lost characters in a conversion carry '?' in their
  // place; no folder or clip name of ours is meant to hold one.
  wchar_t* out = text_;
  // Compacts in place: out never gets ahead of in, so no character is overwritten before it is
  // read. "a?b" becomes "ab".
  for (const wchar_t* in = text_; *in; ++in)
    if (*in != L'?') *out++ = *in;
  *out = 0;
}

void CUtilString::Copy(const CUtilString& other) {
  if (&other != this) Assign(other.text_, wcslen(other.text_));
}

void CUtilString::Copy(const CUtilString* other) {
  if (other)
    Copy(*other);
  else
    text_[0] = 0;
}

void CUtilString::Copy(const char* text) {
  // Emptied first, so a null source leaves the empty text.
  text_[0] = 0;
  if (text) qor::text::Utf8ToWide(text, text_, kCapacity);
}

void CUtilString::Copy(const wchar_t* text) {
  if (!text) {
    text_[0] = 0;
    return;
  }
  // Counting stops at 4095, so a longer source is not scanned to its end.
  Assign(text, wcsnlen(text, kMaxLen));
}

void CUtilString::Copy(const unsigned short* text) {
  text_[0] = 0;
  if (text) qor::text::Utf16ToWide(text, text_, kCapacity);
}

void CUtilString::CopyTo(char* out, int size) const {
  if (!out || size <= 0) return;
  qor::text::WideToUtf8(text_, out, static_cast<size_t>(size));
}

void CUtilString::CopyTo(wchar_t* out, int size) const {
  if (!out || size <= 0) return;
  // One place is held back for the terminator: size 4 turns "abcdef" into "abc". The test above
  // keeps size - 1 from wrapping to a huge count.
  size_t n = wcsnlen(text_, static_cast<size_t>(size) - 1);
  std::memcpy(out, text_, n * sizeof(wchar_t));
  out[n] = 0;
}

void CUtilString::Append(const CUtilString& other) {
  // Both lengths are taken before anything is written, so a string can be appended to itself even
  // though the move overwrites its terminator. With 4090 characters present and 10 to add, 5 are
  // taken.
  size_t len = wcslen(text_);
  size_t add = wcslen(other.text_);
  if (len + add > kMaxLen) add = kMaxLen - len;
  std::memmove(text_ + len, other.text_, add * sizeof(wchar_t));
  text_[len + add] = 0;
}

bool CUtilString::QueryEmpty() const { return text_[0] == 0; }
int CUtilString::QueryLen() const { return static_cast<int>(wcslen(text_)); }

// A null text becomes the empty string on the way, so here null equals an empty string, while the
// wide overload below answers false for null.
bool CUtilString::QueryIsSame(const char* text) const { return QueryIsSame(CUtilString(text)); }
// clang-format off
bool CUtilString::QueryIsSame(const wchar_t* text) const { return text && wcscmp(text_, text) == 0; }
bool CUtilString::QueryIsSame(const CUtilString& other) const { return wcscmp(text_, other.text_) == 0; }
// clang-format on

bool CUtilString::QueryIsSameCaseInsensitive(const CUtilString& other) const {
  return SameFolded(text_, other.text_);
}
bool CUtilString::QueryIsSameCaseInsensitive(const wchar_t* text) const {
  return text && SameFolded(text_, text);
}
bool CUtilString::QueryIsSameCaseInsensitive(const char* text) const {
  return QueryIsSameCaseInsensitive(CUtilString(text));
}

void CUtilString::QueryString(wchar_t* out) const { CopyTo(out, kCapacity); }

int CUtilString::QueryString(char* out, int size) const {
  // Success shows as a result from 0 to size - 1. "abc" with size 4 is written and gives 3; with
  // size 3 it gives 3 and an empty buffer. Three two-byte characters with size 4 give 6.
  int chars = QueryLen();
  long bytes = qor::text::Utf8Length(text_);
  // A cut path would name another file, so a text that does not fit is
  // not written at all; the empty text keeps the buffer safe to use.
  if (bytes < 0 || chars > size || bytes + 1 > size) {
    if (out && size > 0) out[0] = 0;
    if (bytes < 0) return -1;
    return chars > size ? chars : static_cast<int>(bytes);
  }
  // With a null out and a large enough size the call only measures.
  if (!out) return static_cast<int>(bytes);
  qor::text::WideToUtf8(text_, out, static_cast<size_t>(size));
  return static_cast<int>(bytes);
}

int CUtilString::QueryString(char* out) const { return QueryString(out, kNarrowCapacity); }

void CUtilString::ExtractExtension(CUtilString& out) const {
  size_t len = wcslen(text_);
  long dot = LastDot(text_, len);
  // In "clip.mov" the dot is at 4, so 8 - 4 - 1 = 3 characters are taken from index 5. A text that
  // ends in its dot gives an empty extension, the same as one without a dot.
  if (dot < 0)
    out.text_[0] = 0;
  else
    out.Assign(text_ + dot + 1, len - static_cast<size_t>(dot) - 1);
}

void CUtilString::ReplaceExtension(const CUtilString& ext) {
  size_t len = wcslen(text_);
  size_t extLen = wcslen(ext.text_);
  long dot = LastDot(text_, len);
  // Characters that stay in front of the dot. "clip.mov" with "mxf" keeps 4, puts the dot at 4,
  // the extension at 5 and the terminator at 8.
  size_t keep = dot < 0 ? len : static_cast<size_t>(dot);
  // Tested before the first write, so a refused change leaves the text whole.
  if (keep + 1 + extLen > kMaxLen) return;
  // Read ext before writing: it may be this very string.
  std::memmove(text_ + keep + 1, ext.text_, extLen * sizeof(wchar_t));
  text_[keep] = L'.';
  text_[keep + 1 + extLen] = 0;
}

void CUtilString::ExtractDirectory(CUtilString& out) const {
  size_t start = NameStart(text_, wcslen(text_));
  // start - 1 drops the separator itself: "a/b.c" gives "a". For "/b" that leaves length 0, so a
  // root folder reads as empty too.
  if (start == 0)
    out.text_[0] = 0;
  else
    out.Assign(text_, start - 1);
}

void CUtilString::ExtractName(CUtilString& out) const {
  size_t len = wcslen(text_);
  size_t start = NameStart(text_, len);
  // LastDot never answers a position before start, so end - start cannot wrap. In "a/b.c.d" start
  // is 2 and the dot 5, which gives "b.c".
  long dot = LastDot(text_, len);
  size_t end = dot < 0 ? len : static_cast<size_t>(dot);
  out.Assign(text_ + start, end - start);
}

int CUtilString::QueryTrailingNumberDigits() const {
  size_t len = wcslen(text_);
  // The loop's n + 1 < len keeps the first character out of the run, and covers the empty text
  // without wrapping: "a123" gives 3, "123" gives 2.
  size_t n = 0;
  while (n + 1 < len && IsDigit(text_[len - 1 - n])) ++n;
  return static_cast<int>(n);
}

int CUtilString::QueryTrailingNumber() const {
  size_t len = wcslen(text_);
  size_t digits = static_cast<size_t>(QueryTrailingNumberDigits());
  // Checking after each digit keeps the 64-bit value far from overflow however long the run is. No
  // digits give 0, "a007" gives 7, and a number beyond int gives INT_MAX.
  long long v = 0;
  for (size_t i = len - digits; i < len; ++i) {
    v = v * 10 + (text_[i] - L'0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

void CUtilString::StripTrailingNumber() {
  // Puts the terminator on the first digit of the run, so "clip007" becomes "clip" and "2024"
  // becomes "2". Without a run it rewrites the existing terminator.
  text_[wcslen(text_) - static_cast<size_t>(QueryTrailingNumberDigits())] = 0;
}

void CUtilString::SetTrailingNumber(int value, int digits) {
  int current = QueryTrailingNumberDigits();
  if (digits == -1) digits = current;
  if (digits <= 0) return;
  // Index where the present run begins; the new digits start here whether the run grows or
  // shrinks.
  size_t start = wcslen(text_) - static_cast<size_t>(current);
  if (start + static_cast<size_t>(digits) > kMaxLen) return;
  // The magnitude is formed in unsigned arithmetic so that INT_MIN works as well. The sign is not
  // written.
  unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value);
  // Fills from the last place backwards. For "clip07" and value 123, four digits give "clip0123"
  // and two give "clip23".
  for (int i = digits - 1; i >= 0; --i) {
    text_[start + static_cast<size_t>(i)] = static_cast<wchar_t>(L'0' + v % 10);
    v /= 10;
  }
  text_[start + static_cast<size_t>(digits)] = 0;
}

int CUtilString::QueryTrailingNumberSize(int value) const {
  // The longest int text, "-2147483648", takes 11 characters and a terminator.
  char buf[16];
  return std::snprintf(buf, sizeof buf, "%d", value);
}

void CUtilString::SetFourcc(unsigned int code) {
  // Without this case code 0 would give an empty text, as the loop stops at its first zero byte.
  if (code == 0) {
    Copy(L"zero");
    return;
  }
  size_t n = 0;
  // 0x76323130 gives "v210"; 0x41420043 stops at its third byte and gives "AB".
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char byte = static_cast<unsigned char>(code >> shift);
    if (!byte) break;
    text_[n++] = static_cast<wchar_t>(byte);
  }
  text_[n] = 0;
}

void CUtilString::Printf(const wchar_t* format, ...) {
  // Cleared before the arguments are read, so none of them may point into this text.
  text_[0] = 0;
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  std::vswprintf(text_, kCapacity, format, ap);
  va_end(ap);
  // vswprintf reports an error when the result does not fit; this keeps the text bounded in that
  // case too.
  text_[kMaxLen] = 0;
}

void CUtilString::Printf(const char* format, ...) {
  text_[0] = 0;
  if (!format) return;
  char buf[kCapacity];
  va_list ap;
  va_start(ap, format);
  // A result longer than the buffer is cut and still gives a positive count; a negative one means
  // the formatting failed, and the text stays empty.
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  Copy(buf);
}

CUtilString::CUtilString(const PrParam& param) {
  // Integers show their low 32 bits in hex; a point its two coordinates.
  auto hex = [](long long v) { return static_cast<unsigned int>(v); };
  // The type number decides which member is read. An Int64 of 2^32 + 5 prints as 5.
  switch (param.mType) {
    case kPrParamType_Int8: Printf(L"Param Int 8:   %x\n", hex(param.mInt8)); break;
    case kPrParamType_Int16: Printf(L"Param Int16:   %x\n", hex(param.mInt16)); break;
    case kPrParamType_Int32: Printf(L"Param Int32:   %x\n", hex(param.mInt32)); break;
    case kPrParamType_Int64: Printf(L"Param Int64:   %x\n", hex(param.mInt64)); break;
    case kPrParamType_Float32:
      Printf(L"Param Float32: %f\n", static_cast<double>(param.mFloat32));
      break;
    case kPrParamType_Float64: Printf(L"Param Float64: %f\n", param.mFloat64); break;
    case kPrParamType_Bool: Printf(L"Param Bool:    %x\n", hex(param.mBool)); break;
    case kPrParamType_Point:
      Printf(L"Param Point:   %x,%x\n", hex(static_cast<long long>(param.mPoint.x)),
             hex(static_cast<long long>(param.mPoint.y)));
      break;
    default: Printf(L"Param Unknown type:\n"); break;
  }
}

// Folds ASCII letters alone, independent of the locale; other characters come back unchanged.
wchar_t _wcstoupper(wchar_t c) { return (c >= L'a' && c <= L'z') ? c - 32 : c; }

int _wcsicmp(const wchar_t* a, const wchar_t* b) {
  // Length decides before content, so "b" against "aa" gives -1.
  size_t la = wcslen(a), lb = wcslen(b);
  if (la > lb) return 1;
  if (la < lb) return -1;
  for (size_t i = 0; i < la; ++i)
    if (_wcstoupper(a[i]) != _wcstoupper(b[i])) return -1;
  return 0;
}

int _strcmpi(const char* a, const char* b) { return strcasecmp(a, b); }
