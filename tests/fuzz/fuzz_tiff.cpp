// The PnMediaTIF reader: the input is a clip's tif file.
#include "fuzz_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor_fuzz::ReadInputAs(PnMediaFormatId::TIF, data, size);
  return 0;
}
