// The PnMediaTGA reader: the input is a clip's tga file.
#include "fuzz_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor_fuzz::ReadInputAs(PnMediaFormatId::TGA, data, size);
  return 0;
}
