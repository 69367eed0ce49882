// The movie reader: the input is a QuickTime movie.
extern "C" {
#include <libavutil/log.h>
}

#include "fuzz_clip.h"
#include "media/pn_media_mov.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The demuxer's complaints about broken movies are expected here.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  const std::string path = qor_fuzz::PutFile("clip.mov", data, size);
  PnMediaMOV handler;
  qor_fuzz::ReadClip(handler, path);
  return 0;
}
