#include "host/loaded_module.h"

#include <dlfcn.h>

namespace host {

LoadedModule::~LoadedModule() { Unload(); }

bool LoadedModule::Load(const std::string& path, std::string* error) {
  Unload();
  // Like a host, never unmap a plug-in once loaded: what its globals hold
  // stays reachable, and its code stays valid for anything still pointing in.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    if (error) {
      const char* why = dlerror();
      *error = why ? why : "cannot load " + path;
    }
    return false;
  }
  path_ = path;
  return true;
}

void* LoadedModule::Symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void LoadedModule::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

}  // namespace host
