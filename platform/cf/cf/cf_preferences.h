// The operating system's preferences service: typed values under a key, in
// a domain named by an application identifier, a user (the current one or
// any) and a host (this one or any).
//
// A value set in a domain is seen at once by every reader in the process;
// it reaches the domain's permanent copy only when the domain is
// synchronised. The permanent copy of a domain is one file in the store
// folder (by default "qor-preferences" under the user's configuration
// folder: $XDG_CONFIG_HOME, else $HOME/.config); a domain is read from its
// file the first time the process touches it.
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

enum class CfPreferencesUser { kCurrentUser, kAnyUser };
enum class CfPreferencesHost { kCurrentHost, kAnyHost };

// One stored value: a double-precision number, a 32-bit signed number, a
// boolean or a text. Numbers of either kind read as the other.
using CfPreferenceValue = std::variant<double, int32_t, bool, std::string>;

// Stores `value` under `key`; a null value removes the key. An empty
// application identifier or key stores nothing.
void CfPreferencesSetValue(std::string_view key, const CfPreferenceValue* value,
                           std::string_view application, CfPreferencesUser user,
                           CfPreferencesHost host);

// The value under `key`, or nothing when the key has none.
std::optional<CfPreferenceValue> CfPreferencesCopyValue(std::string_view key,
                                                        std::string_view application,
                                                        CfPreferencesUser user,
                                                        CfPreferencesHost host);

// Writes the domain's values to its permanent copy (replacing the file as
// a whole, so a reader never sees it half-written). False when the file
// cannot be written; the values stay in the process either way.
bool CfPreferencesSynchronize(std::string_view application, CfPreferencesUser user,
                              CfPreferencesHost host);
