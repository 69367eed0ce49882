// CQMX2Preferences: typed settings of the card SDK in the operating
// system's preferences service, under an application identifier, for this
// host and either the current user or any user. Each call reads or writes
// one key; writes reach the service's permanent copy when the object is
// destroyed.
//
// Keys, texts and the identifier are ASCII; a key, text or identifier with
// other bytes is treated as absent (nothing stored, the default read).
//
// One object is used by one thread: the string reads share the object's
// text buffer, so a text that LoadString returns lasts until the next
// string read of the same object.
#pragma once

#include <string>

class CQMX2Preferences {
 public:
  // `application`: the identifier (null: none; every call then does
  // nothing and reads give their defaults). `currentUser`: the current
  // user's settings, else those of any user.
  CQMX2Preferences(const char* application, bool currentUser);
  // Synchronises the domain.
  virtual ~CQMX2Preferences();
  CQMX2Preferences(const CQMX2Preferences&) = delete;
  CQMX2Preferences& operator=(const CQMX2Preferences&) = delete;

  void SetDouble(const char* key, double value);
  void SetInt(const char* key, int value);
  void SetBool(const char* key, bool value);
  void SetString(const char* key, const char* value);

  // The stored value, or `defaultValue` when the key has none or holds a
  // value of another kind (numbers of either kind read as each other).
  double GetDouble(const char* key, double defaultValue);
  int GetInt(const char* key, int defaultValue);
  bool GetBool(const char* key, bool defaultValue);

  // The stored text in the object's buffer (cut to 255 characters; empty
  // when the key holds a value that is not a text), or `defaultText` when
  // the key has no value.
  const char* LoadString(const char* key, const char* defaultText);
  // As LoadString, copied into `destination` of `size` bytes: the whole
  // text when it fits with its NUL, else as much as leaves room for the
  // NUL. A size of 0 or less, or no destination, writes nothing; no text
  // at all (a null default) writes an empty text.
  void GetString(const char* key, const char* defaultText, char* destination, long size);
  // As LoadString, in a new block from malloc that the caller frees with
  // free; null when there is no text at all (a null default).
  char* CopyString(const char* key, const char* defaultText);

  // Does nothing.
  void Remove();

 private:
  static constexpr size_t kTextBufferSize = 256;

  bool currentUser_;
  char text_[kTextBufferSize] = {};
  std::string application_;  // empty: none
};
