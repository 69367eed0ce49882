#include "frame/util_dynamic.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>

CUtilDynamic::~CUtilDynamic() { CUtilDynamic::Close(); }

void CUtilDynamic::SetTables(const CUtilDynamicFunc* functions, int functionCount,
                             const CUtilDynamicLib* libraries, int libraryCount) {
  functions_ = functions;
  functionCount_ = functions ? functionCount : 0;
  libraries_ = libraries;
  libraryCount_ = libraries ? libraryCount : 0;
  for (void*& slot : cache_) slot = nullptr;
}

bool CUtilDynamic::Open(int kind) {
  // A second open first gives back what the first one made.
  if (library_ != nullptr) Close();
  dlerror();  // forget a stale error of an earlier look-up
  for (int i = 0; i < libraryCount_; ++i) {
    const CUtilDynamicLib& row = libraries_[i];
    if (row.kind != kind || row.path == nullptr || !FileExists(row.path)) continue;
    library_ = dlopen(row.path, RTLD_LAZY | RTLD_LOCAL);
    break;  // the first existing candidate decides, loaded or not
  }
  if (library_ != nullptr) return true;
  if (const char* error = dlerror()) {
    std::printf("%s", error);
    std::fflush(stdout);
  }
  return false;
}

void CUtilDynamic::Close() {
  if (library_ != nullptr) dlclose(library_);
  library_ = nullptr;
  // Addresses inside an unloaded library must never be called again.
  for (void*& slot : cache_) slot = nullptr;
}

void* CUtilDynamic::GetFunc(int index) {
  if (index < 0 || index >= functionCount_ || library_ == nullptr) return nullptr;
  if (index < kCacheSize && cache_[index] != nullptr) return cache_[index];
  const char* name = functions_[index].name;
  if (name == nullptr) return nullptr;
  ++lookups_;
  void* address = dlsym(library_, name);
  if (address == nullptr) {
    dlerror();  // a missing function is an answer, not an error to report later
    return nullptr;
  }
  if (index < kCacheSize) cache_[index] = address;
  return address;
}

bool CUtilDynamic::FileExists(const char* path) {
  struct stat info;
  return path != nullptr && stat(path, &info) == 0;
}
