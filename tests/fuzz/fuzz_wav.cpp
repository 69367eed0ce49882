// The PnMediaWAV reader: the input is a clip's wav file.
#include "fuzz_clip.h"
#include "media/pn_media_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qor_fuzz::PutFile("clip.wav", data, size);
  PnMediaWAV handler;
  qor_fuzz::ReadClip(handler, path);
  return 0;
}
