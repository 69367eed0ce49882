// The PnMediaDPX reader: the input is a clip's dpx file.
#include "fuzz_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor_fuzz::ReadInputAs(PnMediaFormatId::DPX, data, size);
  return 0;
}
