/*
 * Keeps one path in one of two strings, with wide_ saying which is live, and edits it, checks it
 * and hands it to the file layer. Positions are indexes into the live string, so in a narrow path
 * they count bytes. NameStart bounds the search in ExtensionDot, whose result tells WithNumber and
 * WithExtension where to cut. Opening and deleting pass the text on in its own kind, while
 * CheckNew, Exists and Occupied first need ToNarrow to succeed.
 */
#include "media/pn_media_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "foundation/pn_failure.h"
#include "foundation/pn_text.h"

PnMediaPath::PnMediaPath(const void* text, bool wide) : wide_(wide) {
  if (!text) return;
  if (wide)
    w_ = static_cast<const wchar_t*>(text);
  else
    n_ = static_cast<const char*>(text);
}

char32_t PnMediaPath::At(size_t i) const {
  // Without the step through unsigned char, a UTF-8 byte such as 0xC3 would turn into 0xFFFFFFC3
  // where char is signed.
  return wide_ ? static_cast<char32_t>(w_[i])
               : static_cast<char32_t>(static_cast<unsigned char>(n_[i]));
}

void PnMediaPath::Truncate(size_t length) {
  if (wide_)
    w_.resize(std::min(length, w_.size()));
  else
    n_.resize(std::min(length, n_.size()));
}

void PnMediaPath::Append(const char* ascii) {
  if (wide_)
    for (; *ascii; ++ascii) w_.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*ascii)));
  else
    n_.append(ascii);
}

void PnMediaPath::Append(const PnMediaPath& other) {
  if (wide_ == other.wide_) {
    if (wide_)
      w_.append(other.w_);
    else
      n_.append(other.n_);
  } else if (wide_) {
    // ToWide overwrites its target, so the conversion needs a string of its own to keep the text
    // already in w_.
    std::wstring w;
    other.ToWide(w);
    w_.append(w);
  } else {
    std::string n;
    other.ToNarrow(n);
    n_.append(n);
  }
}

PnMediaPath PnMediaPath::Tail(size_t from) const {
  PnMediaPath out;
  out.wide_ = wide_;
  if (wide_)
    out.w_ = w_.substr(std::min(from, w_.size()));
  else
    out.n_ = n_.substr(std::min(from, n_.size()));
  return out;
}

size_t PnMediaPath::NameStart() const {
  for (size_t i = Length(); i > 0; --i)
    if (At(i - 1) == U'/') return i;
  return 0;
}

// The scan stops at the name, so a dot in a folder does not count: "/a.b/clip" gives 9, its
// length.
size_t PnMediaPath::ExtensionDot() const {
  const size_t start = NameStart();
  for (size_t i = Length(); i > start; --i)
    if (At(i - 1) == U'.') return i - 1;
  return Length();
}

// `end` must not exceed Length(), as At does not check its index.
int PnMediaPath::DigitsBefore(size_t end) const {
  int digits = 0;
  while (end > 0 && At(end - 1) >= U'0' && At(end - 1) <= U'9') --end, ++digits;
  return digits;
}

int64_t PnMediaPath::NumberBefore(size_t end) const {
  const int digits = DigitsBefore(end);
  int64_t value = 0;
  for (size_t i = end - static_cast<size_t>(digits); i < end; ++i) {
    // Tested before the multiplication, so that ten times the value plus a digit cannot overflow.
    if (value > INT64_MAX / 10 - 10) return INT64_MAX / 10;
    value = value * 10 + static_cast<int64_t>(At(i) - U'0');
  }
  return value;
}

// With 100, "shot_0099.dpx" has its dot at 9 and a run of 4, so it is cut to "shot_" and gets
// "0100" and ".dpx". A negative number is written as 0; a name without digits gets the number
// inserted before the dot.
PnMediaPath PnMediaPath::WithNumber(int64_t number) const {
  const size_t dot = ExtensionDot();
  const size_t run = static_cast<size_t>(DigitsBefore(dot));
  char digits[32];
  const int n = std::snprintf(digits, sizeof digits, "%lld",
                              static_cast<long long>(std::max<int64_t>(number, 0)));
  std::string text(run > static_cast<size_t>(n) ? run - static_cast<size_t>(n) : 0, '0');
  text.append(digits, static_cast<size_t>(n));
  PnMediaPath out = *this;
  out.Truncate(dot - run);
  out.Append(text.c_str());
  out.Append(Tail(dot));
  return out;
}

PnMediaPath PnMediaPath::WithExtension(const char* dotExt) const {
  PnMediaPath out = *this;
  out.Truncate(ExtensionDot());
  out.Append(dotExt);
  return out;
}

bool PnMediaPath::ToWide(std::wstring& out) const {
  if (wide_) {
    out = w_;
    return true;
  }
  // A decoded character takes at least one byte, so valid text always fits.
  out.assign(n_.size() + 1, L'\0');
  bool complete = false;
  bool invalid = false;
  const size_t len = qor::text::Utf8ToWide(n_.c_str(), out.data(), out.size(), &complete, &invalid);
  out.resize(len);
  return complete && !invalid;
}

bool PnMediaPath::ToNarrow(std::string& out) const {
  if (!wide_) {
    out = n_;
    return true;
  }
  return qor::text::WidePathToNative(w_.c_str(), out);
}

int PnMediaPath::Open(PnFile& file, int mode, int flags) const {
  return wide_ ? file.OpenPnFile(w_.c_str(), mode, flags)
               : file.OpenPnFile(n_.c_str(), mode, flags);
}

int PnMediaPath::BeginWhole(PnPendingFile& pending, PnFile& file, int access, int flags) const {
  const bool replace = (access & kPnOpenAlways) != 0;
  return wide_ ? pending.Begin(file, w_.c_str(), flags, replace)
               : pending.Begin(file, n_.c_str(), flags, replace);
}

int PnMediaPath::CheckNew(int access) const {
  std::string native;
  if (Empty() || !ToNarrow(native)) return kPnErrFailure;
  if (PnCheckNewFileName(native.c_str()) != kPnErrSuccess) return kPnErrFailure;
  struct stat st;
  // lstat does not follow links, so even a link to nothing counts as an existing file here, though
  // Occupied reports false for it.
  if (!(access & kPnOpenAlways) && ::lstat(native.c_str(), &st) == 0) {
    PnNoteFileFailure(PnFileStep::kCreate, EEXIST, native);
    return kPnErrFailure;
  }
  return kPnErrSuccess;
}

int PnMediaPath::Delete() const {
  if (Empty()) return kPnErrFailure;
  return wide_ ? PnDeleteFile(w_.c_str()) : PnDeleteFile(n_.c_str());
}

bool PnMediaPath::Exists() const {
  std::string native;
  if (Empty() || !ToNarrow(native)) return false;
  struct stat st;
  // Only the file type is tested, after following links; no open is tried.
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PnMediaPath::Occupied() const {
  std::string native;
  if (Empty() || !ToNarrow(native)) return false;
  struct stat st;
  return ::stat(native.c_str(), &st) == 0;
}
