#include "foundation/pn_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "foundation/pn_text.h"

namespace {

// The last component of a path, trailing slashes left out.
std::string_view LastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Paths a removal must never act on: nothing, the folder itself or its
// parent (the clip-folder removal builds its path from user input).
bool IsRefusedForRemoval(const std::string& path) {
  if (path.empty()) return true;
  const std::string_view last = LastComponent(path);
  return last.empty() || last == "." || last == ".." || last == "/";
}

int RemoveNative(const std::string& path) {
  if (IsRefusedForRemoval(path)) return kPnErrFailure;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return kPnErrFailure;
  // Never recursive: a folder goes only when it is empty.
  const int result = S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
  return result == 0 ? kPnErrSuccess : kPnErrFailure;
}

}  // namespace

int PnCreateDir(const wchar_t* path) {
  std::string native;
  if (!qor::text::WidePathToNative(path, native) || native.empty()) return kPnErrFailure;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  const std::string_view last = LastComponent(native);
  if (last.empty() || last == "." || last == ".." || last == "/") return kPnErrFailure;
  // The parent must already exist as a folder: only the last component is
  // made.
  std::string parent = native.substr(0, native.size() - last.size());
  if (parent.empty()) parent = ".";
  struct stat info {};
  if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kPnErrFailure;
  return mkdir(native.c_str(), 0777) == 0 ? kPnErrSuccess : kPnErrFailure;
}

int PnRemoveDir(const wchar_t* path) {
  std::string native;
  if (!qor::text::WidePathToNative(path, native)) return kPnErrFailure;
  return RemoveNative(native);
}

int PnRemoveDir(const char* path) { return path ? RemoveNative(path) : kPnErrFailure; }

int PnOpenDir(const char*) { return kPnErrSuccess; }

int PnCreateDir(const char*) { return kPnErrUnsupportedRequest; }
int PnReadDir(const char*) { return kPnErrUnsupportedRequest; }
int PnReadDir(const wchar_t*) { return kPnErrUnsupportedRequest; }
int PnCloseDir(const char*) { return kPnErrUnsupportedRequest; }
int PnCloseDir(const wchar_t*) { return kPnErrUnsupportedRequest; }
int PnGetDiskFreeSpace(const char*, uint64_t*) { return kPnErrUnsupportedRequest; }
int PnGetDiskFreeSpace(const wchar_t*, uint64_t*) { return kPnErrUnsupportedRequest; }
