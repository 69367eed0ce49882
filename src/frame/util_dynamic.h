// Run-time loading of optional libraries.
//
// An optional codec library is never linked: it is looked for at fixed
// paths when a feature needs it, loaded with the dynamic loader, and its
// functions are bound by name on first use. A missing library makes only
// the feature that needs it fail.
#pragma once

#include <cstdint>

// One candidate library: its kind and full path.
struct CUtilDynamicLib {
  int32_t kind;
  const char* path;
};

// One function the loader binds, by index into the table.
struct CUtilDynamicFunc {
  const char* name;
};

class CUtilDynamic {
 public:
  static constexpr int kCacheSize = 64;

  CUtilDynamic() = default;
  virtual ~CUtilDynamic();
  CUtilDynamic(const CUtilDynamic&) = delete;
  CUtilDynamic& operator=(const CUtilDynamic&) = delete;

  // Loads the first library of that kind in the library table that exists
  // on disk. On failure the loader's error text, if any, goes to standard
  // output.
  virtual bool Open(int kind);
  // Unloads the library and forgets every bound address.
  virtual void Close();
  // The address of the index-th function of the function table, or null.
  virtual void* GetFunc(int index);
  virtual bool FileExists(const char* path);

  // The tables the next Open and GetFunc use; the caller keeps them alive.
  void SetTables(const CUtilDynamicFunc* functions, int functionCount,
                 const CUtilDynamicLib* libraries, int libraryCount);

  bool QueryIsLoaded() const { return library_ != nullptr; }

 protected:
  // Name look-ups made in loaded libraries, for checks that the cache works.
  int QueryLookupCount() const { return lookups_; }

 private:
  void* library_ = nullptr;
  void* cache_[kCacheSize] = {};
  int32_t functionCount_ = 0;
  const CUtilDynamicFunc* functions_ = nullptr;
  int32_t libraryCount_ = 0;
  const CUtilDynamicLib* libraries_ = nullptr;
  int lookups_ = 0;
};
