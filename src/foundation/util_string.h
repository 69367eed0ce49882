// CUtilString: the value string of every layer above the operating system.
//
// The text is wide (32-bit code points) and held inline, at most 4095
// characters plus the terminator, so strings made on the stack in loops cost
// no allocation. Narrow text is UTF-8 at every edge, whatever the process
// locale. A result that would not fit is cut at 4095 characters, except
// where the operations below say they change nothing instead.
#pragma once

#include "hostsdk/pr_types.h"

#include <cstddef>

class CUtilString {
 public:
  // Inline capacity in characters, terminator included.
  static constexpr int kCapacity = 4096;
  // Bytes that the UTF-8 form of any string fits in, terminator included:
  // the buffer size that QueryString(char*) assumes.
  static constexpr int kNarrowCapacity = 16384;

  CUtilString();
  CUtilString(const char* text);  // UTF-8; stops at a malformed sequence
  CUtilString(const wchar_t* text);
  CUtilString(const unsigned short* text);  // UTF-16
  CUtilString(const CUtilString& other);
  explicit CUtilString(const CUtilString* other);  // null gives the empty text
  // A four-character code as text (see SetFourcc). The int form makes
  // CUtilString(0) and multi-character literals such as 'v210' pick it.
  explicit CUtilString(unsigned int code);
  explicit CUtilString(int code);
  // Debug text of a host parameter value, chosen by its type number.
  explicit CUtilString(const PrParam& param);

  CUtilString& operator=(const CUtilString& other);
  virtual ~CUtilString();

  // Removes every '?' (what a host's text conversion leaves for characters
  // it could not carry).
  virtual void RemoveQuestionMark();
  virtual void Copy(const CUtilString& other);
  virtual void Copy(const CUtilString* other);
  virtual void Copy(const char* text);
  virtual void Copy(const wchar_t* text);
  virtual void Copy(const unsigned short* text);
  // The UTF-8 text into out, at most size bytes with the terminator; cut at
  // a character boundary when it does not fit.
  virtual void CopyTo(char* out, int size) const;
  // The wide text into out, at most size characters with the terminator.
  virtual void CopyTo(wchar_t* out, int size) const;
  virtual void Append(const CUtilString& other);

  virtual bool QueryEmpty() const;
  virtual int QueryLen() const;
  virtual bool QueryIsSame(const char* text) const;
  virtual bool QueryIsSame(const wchar_t* text) const;
  virtual bool QueryIsSame(const CUtilString& other) const;
  // Equal length and equal characters once "a"-"z" are folded to "A"-"Z".
  virtual bool QueryIsSameCaseInsensitive(const CUtilString& other) const;
  virtual bool QueryIsSameCaseInsensitive(const wchar_t* text) const;
  virtual bool QueryIsSameCaseInsensitive(const char* text) const;

  // The wide text into a buffer of kCapacity characters.
  virtual void QueryString(wchar_t* out) const;
  // The UTF-8 text into out (size bytes). When it fits with its terminator,
  // it is written and its byte count returned. Otherwise out is left holding
  // the empty text and the size needed is returned (the character count when
  // there are more characters than size, else the byte count), which is
  // size or more; -1 when a character has no UTF-8 form.
  virtual int QueryString(char* out, int size) const;
  // QueryString(out, kNarrowCapacity): out must hold kNarrowCapacity bytes.
  virtual int QueryString(char* out) const;

  // Paths: "/" and "\" separate folders; the extension is what follows the
  // last "." of the last component.
  virtual void ExtractExtension(CUtilString& out) const;
  // Replaces the extension (keeping the dot), or appends "." and ext when
  // the name has none. Changes nothing when the result would not fit.
  virtual void ReplaceExtension(const CUtilString& ext);
  // The text before the last separator; empty when there is none.
  virtual void ExtractDirectory(CUtilString& out) const;
  // The last component without its extension.
  virtual void ExtractName(CUtilString& out) const;

  // Trailing numbers: the decimal digits that end the text, never counting
  // its first character.
  virtual int QueryTrailingNumber() const;
  // Makes the run of trailing digits exactly `digits` long (-1: as long as
  // it is now; 0 or no digits: no change) and writes the value's last digits
  // into it with leading zeros. Changes nothing when it would not fit.
  virtual void SetTrailingNumber(int value, int digits);
  virtual int QueryTrailingNumberDigits() const;
  virtual void StripTrailingNumber();
  // Code 0 is "zero"; otherwise the code's bytes, most significant first,
  // up to the first zero byte, each byte one character.
  virtual void SetFourcc(unsigned int code);

  virtual void Printf(const wchar_t* format, ...);
  // Formats into 4096 bytes of UTF-8, then takes the text.
  virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Characters of the value's decimal text, minus sign included.
  int QueryTrailingNumberSize(int value) const;

 private:
  void Assign(const wchar_t* text, size_t length);

  wchar_t text_[kCapacity];
};

wchar_t _wcstoupper(wchar_t c);
// 1 when a is longer than b, -1 when shorter, 0 when equal under the
// folding of "a"-"z", -1 at the first differing pair whatever their order.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _strcmpi(const char* a, const char* b);
