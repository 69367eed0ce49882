// The remote-card client's reply reader: the input names a request and is
// the nub's answer to it (nub_reply_fuzz.h gives the layout).
#include "fuzz_clip.h"
#include "nub_reply_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QMX2NubReplyFuzzOne(data, size);
  return 0;
}
