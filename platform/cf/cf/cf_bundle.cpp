#include "cf/cf_bundle.h"

#include <dlfcn.h>
#include <link.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <cstdint>

namespace {

struct Search {
  uintptr_t address;
  bool found;
  bool isMainProgram;
  std::string name;
};

// Walks the loaded objects and keeps the one whose loaded segments hold the
// address. The first object reported is always the main program.
int VisitObject(dl_phdr_info* info, size_t, void* data) {
  auto* s = static_cast<Search*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (s->address >= start && s->address < start + ph.p_memsz) {
      s->found = true;
      s->name = info->dlpi_name ? info->dlpi_name : "";
      return 1;
    }
  }
  s->isMainProgram = false;  // only the first visit can be the program
  return 0;
}

bool Resolve(const char* file, std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(file, buf)) return false;
  path = buf;
  return true;
}

}  // namespace

bool CfBundleExecutablePath(const void* bundle, std::string& path) {
  if (!bundle) return false;
  Search s{reinterpret_cast<uintptr_t>(bundle), false, true, {}};
  dl_iterate_phdr(VisitObject, &s);
  if (!s.found) return false;
  // The loader names the program "" (and a module by the path it was loaded
  // with, possibly relative), so the program's own file comes from the
  // kernel.
  if (s.isMainProgram) return Resolve("/proc/self/exe", path);
  if (s.name.empty()) return false;  // the kernel's own page has no file
  return Resolve(s.name.c_str(), path);
}

namespace {

struct PackageOverride {
  bool set = false;
  bool present = false;
  uint32_t type = 0;
  uint32_t creator = 0;
};
std::mutex gPackageMutex;
PackageOverride gPackage;

uint32_t Code(const unsigned char* c) {
  return uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3];
}

bool ReadPkgInfo(const std::string& path, uint32_t& type, uint32_t& creator) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char bytes[8];
  const bool ok = std::fread(bytes, 1, 8, f) == 8;
  std::fclose(f);
  if (!ok) return false;
  type = Code(bytes);
  creator = Code(bytes + 4);
  return true;
}

}  // namespace

bool CfMainBundlePackageInfo(uint32_t& packageType, uint32_t& creator) {
  {
    std::lock_guard<std::mutex> lock(gPackageMutex);
    if (gPackage.set) {
      if (!gPackage.present) return false;
      packageType = gPackage.type;
      creator = gPackage.creator;
      return true;
    }
  }
  packageType = 0x4150504C;  // 'APPL'
  creator = 0x3F3F3F3F;      // '????'
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return true;
  exe[n] = '\0';
  std::string folder(exe);
  folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
  const std::string parent = folder.substr(0, folder.rfind('/'));
  if (!ReadPkgInfo(folder + "/PkgInfo", packageType, creator)) {
    ReadPkgInfo(parent + "/PkgInfo", packageType, creator);
  }
  return true;
}

void CfSetMainBundlePackageInfo(bool present, uint32_t packageType, uint32_t creator) {
  std::lock_guard<std::mutex> lock(gPackageMutex);
  gPackage = {true, present, packageType, creator};
}

void CfClearMainBundlePackageInfo() {
  std::lock_guard<std::mutex> lock(gPackageMutex);
  gPackage = {};
}
