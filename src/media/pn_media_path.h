// A file path kept in the form the caller gave it: narrow (UTF-8 bytes, used
// as they are) or wide. The media handlers build the names of frame files,
// audio files and side-cars from the caller's paths and must open exactly
// the file named, so a narrow path is never taken through another encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/pn_err.h"
#include "foundation/pn_file.h"

class PnMediaPath {
 public:
  PnMediaPath() = default;
  // A caller's argument: wide text when wide is set, else narrow. Null
  // gives the empty path (of that kind).
  PnMediaPath(const void* text, bool wide);

  bool IsWide() const { return wide_; }
  bool Empty() const { return Length() == 0; }
  size_t Length() const { return wide_ ? w_.size() : n_.size(); }
  // The character at i (a byte of a narrow path).
  char32_t At(size_t i) const;
  const std::string& Narrow() const { return n_; }
  const std::wstring& Wide() const { return w_; }

  void Clear() { n_.clear(), w_.clear(); }
  void Truncate(size_t length);
  // Appends ASCII text.
  void Append(const char* ascii);
  // Appends another path's text, converted to this path's kind.
  void Append(const PnMediaPath& other);
  // The text from `from` to the end as a path of the same kind.
  PnMediaPath Tail(size_t from) const;

  // Position of the dot of the file name's extension (after the last "/"),
  // or Length() when the name has none.
  size_t ExtensionDot() const;
  // Position just after the last "/", 0 when there is none.
  size_t NameStart() const;
  // The number of decimal digits that end at `end` (exclusive).
  int DigitsBefore(size_t end) const;
  // The value of those digits (saturating at INT64_MAX / 10).
  int64_t NumberBefore(size_t end) const;

  // The same path with its number before the extension replaced by
  // `number`, written with as many digits as the run has and more when the
  // number needs them: the run widens, the rest of the path stays.
  PnMediaPath WithNumber(int64_t number) const;
  // The path with its extension (dot included) replaced by `dotExt`, or
  // with it appended when the name has none.
  PnMediaPath WithExtension(const char* dotExt) const;

  // The path as wide text; narrow paths are decoded from UTF-8 (false when
  // they are no valid UTF-8).
  bool ToWide(std::wstring& out) const;
  // The path as UTF-8; false when a wide path holds a value that is no
  // character.
  bool ToNarrow(std::string& out) const;

  int Open(PnFile& file, int mode, int flags) const;
  // Begins a new file of this name written whole (PnPendingFile::Begin):
  // `file` is opened on its temporary stand-in. The access mode of a create
  // decides what happens to an existing file of the name: bit 1 (open or
  // create) replaces it once the new one is complete, else it is refused.
  int BeginWhole(PnPendingFile& pending, PnFile& file, int access, int flags) const;
  // Whether a new file of this name and its temporary name fit the file
  // system (PnCheckNewFileName); an existing file of the name is refused as
  // well unless the access mode replaces it. 0, or kPnErrFailure noted.
  int CheckNew(int access) const;
  // 0 when the file was deleted; -2 otherwise (missing included).
  int Delete() const;
  // Whether a file of this name can be opened for reading.
  bool Exists() const;
  // Whether anything stands at this name, a link followed: a file, or a
  // pipe, device or folder.
  bool Occupied() const;

 private:
  bool wide_ = false;
  std::string n_;
  std::wstring w_;
};
