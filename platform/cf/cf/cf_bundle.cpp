#include "cf/cf_bundle.h"

#include <dlfcn.h>
#include <link.h>
#include <climits>
#include <cstdlib>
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
