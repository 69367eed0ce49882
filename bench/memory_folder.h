// A fresh folder for a benchmark's files in memory-backed storage (/dev/shm,
// else the temporary folder), so that the disk's speed is not measured; empty
// when none can be made. The benchmark removes it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::filesystem::path MemoryFolder(const std::string& prefix) {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code ec;
  const std::filesystem::path base =
      std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}
