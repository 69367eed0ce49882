// The movie reader: the input is a QuickTime movie.
extern "C" {
#include <libavutil/log.h>
}

#include "fuzz_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The demuxer's complaints about broken movies are expected here.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  qor_fuzz::ReadInputAs(PnMediaFormatId::MOV, data, size);
  return 0;
}
