// A scratch folder per fuzzing process, for the targets whose reader takes
// a path: each input is put in a file there before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qor_fuzz {

// The scratch folder of this process (made on first use, removed at exit).
const std::string& ScratchFolder();
// Puts the bytes into the scratch folder under `name` (replacing what was
// there) and returns the file's full path.
std::string PutFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace qor_fuzz
