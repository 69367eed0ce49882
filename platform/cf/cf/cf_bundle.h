// Where the executable of a loaded module lives.
//
// On this platform a "bundle" is named by any address inside the loaded
// module: a function or an object of its own (for a plug-in, typically the
// address of its entry point). An address inside the main program names the
// program itself. A dlopen handle is NOT a bundle here: pass an address that
// the handle's dlsym returned instead.
#pragma once

#include <cstddef>
#include <string>

// The absolute path of the file that holds the module containing `bundle`
// (symbolic links resolved). False, with `path` untouched, for a null
// address, an address outside every loaded module, or a path that cannot be
// resolved.
bool CfBundleExecutablePath(const void* bundle, std::string& path);
