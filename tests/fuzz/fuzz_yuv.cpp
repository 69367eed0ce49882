// The raw YUV reader takes nothing from a frame file but its length, and
// its clip's side-car: the first input byte picks the frame file's length
// (one of the frame sizes it knows, or one byte off), the rest is the
// side-car beside it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "fuzz_clip.h"
#include "media/pn_media_file_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr off_t kLengths[] = {691200, 699840, 829440, 1843200, 4147200, 4423680, 6373376};
  const uint8_t pick = size ? data[0] : 0;
  const off_t length = kLengths[pick % 7] + (pick & 0x80 ? 1 : 0);
  const PnMediaFormat& yuv = PnMediaFormatOf(PnMediaFormatId::YUV);
  const std::string path = qor_fuzz::PutFile(qor_fuzz::ClipFileName(yuv), nullptr, 0);
  // The frame's pixels are never judged: a sparse file of the right length.
  if (::truncate(path.c_str(), length) != 0) std::abort();
  qor_fuzz::PutFile("clip_000000.qor", size ? data + 1 : data, size ? size - 1 : 0);
  std::unique_ptr<PnMediaFileBase> handler(yuv.create());
  qor_fuzz::ReadClip(*handler, path);
  return 0;
}
