// Test hooks of the preferences service: where its permanent copies live,
// and a way to drop what the process holds so that the next reader sees
// only what was synchronised (as a new process would). Program code never
// includes this header.
#pragma once

#include <string>
#include <string_view>

#include "cf/cf_preferences.h"

// Puts the permanent copies in `folder` from now on; an empty folder
// restores the default. Domains already held in the process are dropped.
void CfPreferencesSetStoreFolder(const std::string& folder);

// Drops every domain the process holds, synchronised or not.
void CfPreferencesForget();

// The file that holds a domain's permanent copy.
std::string CfPreferencesDomainFile(std::string_view application, CfPreferencesUser user,
                                    CfPreferencesHost host);
