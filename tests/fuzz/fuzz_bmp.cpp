// The PnMediaBMP reader: the input is a clip's bmp file.
#include "fuzz_clip.h"
#include "media/pn_media_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qor_fuzz::PutFile("clip_000000.bmp", data, size);
  PnMediaBMP handler;
  qor_fuzz::ReadClip(handler, path);
  return 0;
}
