/*
 * Passes typed settings to and from the operating system's preferences service. The setters wrap
 * their value in one variant type and hand it to Store; the getters take a variant back from Fetch
 * and pick out the kind they want. Both helpers refuse an empty application identifier and a
 * non-ASCII key, so an object built with a bad identifier stays inert. GetString and CopyString
 * build on LoadString, so both overwrite the shared text buffer.
 */
#include "device/qmx2_preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>

#include "cf/cf_preferences.h"

namespace {

// Null counts as not ASCII, so this one test also keeps a null key, text or identifier from being
// used. An empty text passes.
bool IsAscii(const char* text) {
  if (!text) return false;
  for (const char* p = text; *p; ++p) {
    if (static_cast<unsigned char>(*p) > 0x7F) return false;
  }
  return true;
}

CfPreferencesUser User(bool currentUser) {
  return currentUser ? CfPreferencesUser::kCurrentUser : CfPreferencesUser::kAnyUser;
}

}  // namespace

CQMX2Preferences::CQMX2Preferences(const char* application, bool currentUser)
    : currentUser_(currentUser) {
  if (IsAscii(application)) application_ = application;
}

CQMX2Preferences::~CQMX2Preferences() {
  if (application_.empty()) return;
  // This has to come before application_ is cleared, since the identifier names the domain to
  // synchronise.
  CfPreferencesSynchronize(application_, User(currentUser_), CfPreferencesHost::kCurrentHost);
  application_.clear();
  std::memset(text_, 0, sizeof(text_));
}

// ---- Writes -----------------------------------------------------------------------

namespace {

void Store(const std::string& application, bool currentUser, const char* key,
           const CfPreferenceValue& value) {
  if (application.empty() || !IsAscii(key)) return;
  CfPreferencesSetValue(key, &value, application, User(currentUser),
                        CfPreferencesHost::kCurrentHost);
}

std::optional<CfPreferenceValue> Fetch(const std::string& application, bool currentUser,
                                       const char* key) {
  if (application.empty() || !IsAscii(key)) return std::nullopt;
  return CfPreferencesCopyValue(key, application, User(currentUser),
                                CfPreferencesHost::kCurrentHost);
}

}  // namespace

void CQMX2Preferences::SetDouble(const char* key, double value) {
  // Naming the alternative fixes the stored kind outright, with no overload choice among the
  // double, int and bool alternatives.
  Store(application_, currentUser_, key, CfPreferenceValue(std::in_place_type<double>, value));
}

void CQMX2Preferences::SetInt(const char* key, int value) {
  Store(application_, currentUser_, key, CfPreferenceValue(std::in_place_type<int32_t>, value));
}

void CQMX2Preferences::SetBool(const char* key, bool value) {
  Store(application_, currentUser_, key, CfPreferenceValue(std::in_place_type<bool>, value));
}

void CQMX2Preferences::SetString(const char* key, const char* value) {
  // Only ASCII texts make a text value of the service.
  if (!IsAscii(value)) return;
  Store(application_, currentUser_, key, CfPreferenceValue(std::in_place_type<std::string>, value));
}

// ---- Reads ------------------------------------------------------------------------

double CQMX2Preferences::GetDouble(const char* key, double defaultValue) {
  const auto value = Fetch(application_, currentUser_, key);
  if (!value) return defaultValue;
  if (const auto* d = std::get_if<double>(&*value)) return *d;
  if (const auto* i = std::get_if<int32_t>(&*value)) return *i;
  return defaultValue;
}

int CQMX2Preferences::GetInt(const char* key, int defaultValue) {
  const auto value = Fetch(application_, currentUser_, key);
  if (!value) return defaultValue;
  if (const auto* i = std::get_if<int32_t>(&*value)) return *i;
  if (const auto* d = std::get_if<double>(&*value)) {
    // A double converts when its whole part is an int.
    const double whole = std::trunc(*d);
    // The bounds are tested on the truncated value, so the cast cannot overflow: 2147483647.9
    // gives 2147483647, while 2147483648.0 gives the default. A NaN fails both comparisons and
    // gives the default too.
    if (whole >= -2147483648.0 && whole <= 2147483647.0) return static_cast<int>(whole);
  }
  return defaultValue;
}

bool CQMX2Preferences::GetBool(const char* key, bool defaultValue) {
  const auto value = Fetch(application_, currentUser_, key);
  if (!value) return defaultValue;
  // No number is taken as a flag: a stored int 1 gives the default, not true.
  if (const auto* b = std::get_if<bool>(&*value)) return *b;
  return defaultValue;
}

const char* CQMX2Preferences::LoadString(const char* key, const char* defaultText) {
  // The buffer is cleared even when the key turns out to have no value, so defaultText must not be
  // a text that an earlier LoadString returned from it.
  std::memset(text_, 0, sizeof(text_));
  const auto value = Fetch(application_, currentUser_, key);
  if (!value) return defaultText;
  if (const auto* s = std::get_if<std::string>(&*value); s && IsAscii(s->c_str())) {
    // Copying at most 255 characters leaves the last zeroed byte as the NUL.
    std::memcpy(text_, s->c_str(), std::min(std::strlen(s->c_str()), sizeof(text_) - 1));
  }
  return text_;
}

void CQMX2Preferences::GetString(const char* key, const char* defaultText, char* destination,
                                 long size) {
  const char* text = LoadString(key, defaultText);
  if (!destination || size <= 0) return;
  if (!text) text = "";
  // One byte is kept for the NUL: with size 5, "abcdef" becomes "abcd"; with size 1 only the NUL
  // is written.
  const size_t room = static_cast<size_t>(size) - 1;
  const size_t length = std::min(std::strlen(text), room);
  std::memcpy(destination, text, length);
  destination[length] = '\0';
}

char* CQMX2Preferences::CopyString(const char* key, const char* defaultText) {
  const char* text = LoadString(key, defaultText);
  if (!text) return nullptr;
  // The length is that of the returned text, so a default longer than 255 characters is copied
  // whole. A failed malloc also gives null.
  const size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

void CQMX2Preferences::Remove() {}
