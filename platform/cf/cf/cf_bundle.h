// Where the executable of a loaded module lives.
//
// On this platform a "bundle" is named by any address inside the loaded
// module: a function or an object of its own (for a plug-in, typically the
// address of its entry point). An address inside the main program names the
// program itself. A dlopen handle is NOT a bundle here: pass an address that
// the handle's dlsym returned instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The absolute path of the file that holds the module containing `bundle`
// (symbolic links resolved). False, with `path` untouched, for a null
// address, an address outside every loaded module, or a path that cannot be
// resolved.
bool CfBundleExecutablePath(const void* bundle, std::string& path);

// The package type and creator of the main program's bundle, four-character
// codes with the first character in the most significant byte ('APPL').
// They come from the bundle's PkgInfo file (8 bytes: type, then creator),
// looked for beside the program and in the folder above it (a bundle's
// Contents folder holds it, the program lives in Contents/MacOS). A program
// without one is an application of unknown creator: 'APPL' and '????'.
// False only when the process has no main bundle.
bool CfMainBundlePackageInfo(uint32_t& packageType, uint32_t& creator);

// Test hook: makes CfMainBundlePackageInfo answer these facts (present
// false: no main bundle) until CfClearMainBundlePackageInfo.
void CfSetMainBundlePackageInfo(bool present, uint32_t packageType, uint32_t creator);
void CfClearMainBundlePackageInfo();
