// A plug-in module loaded the way a host loads it: dlopen with its own
// symbols kept local, entries looked up by name, unloaded on destruction.
#pragma once

#include <string>

namespace host {

class LoadedModule {
 public:
  LoadedModule() = default;
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // False, with the loader's reason in *error, when the module cannot be
  // loaded.
  bool Load(const std::string& path, std::string* error);
  bool IsLoaded() const { return handle_ != nullptr; }
  const std::string& Path() const { return path_; }
  // An exported symbol, null when the module does not export it.
  void* Symbol(const char* name) const;
  void Unload();

 private:
  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace host
