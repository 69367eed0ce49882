// The FPGA bit-file header reader: the input is the start of a bit file,
// read as both programmers read it (from a stream up to the signature, and
// as the 128 bytes a flash slot stores).
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "device/qmx2_bitfile_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<uint8_t> header;
  BitfileHeader parsed;
  if (ReadBitfileUpToSignature(in, header, 182)) {
    ParseBitfileHeader(header.data(), header.size(), &parsed);
  }
  uint8_t stored[128];
  std::memset(stored, 0xFF, sizeof(stored));
  std::memcpy(stored, data, std::min(size, sizeof(stored)));
  ParseBitfileHeader(stored, sizeof(stored), &parsed);
  ParseBitfileHeader(data, size, &parsed);
  return 0;
}
