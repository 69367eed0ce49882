// The PnMediaMOV reader: the input is a clip's mov file.
#include "fuzz_clip.h"
#include "media/pn_media_mov.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qor_fuzz::PutFile("clip.mov", data, size);
  PnMediaMOV handler;
  qor_fuzz::ReadClip(handler, path);
  return 0;
}
