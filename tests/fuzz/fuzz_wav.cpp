// The PnMediaWAV reader: the input is a clip's wav file.
#include "fuzz_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor_fuzz::ReadInputAs(PnMediaFormatId::WAV, data, size);
  return 0;
}
