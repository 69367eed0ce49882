// The clip side-car: the input is a ".qor" file, opened the way the media
// cache opens one (its master clip and frame rate), then again as the
// side-car of a DPX clip whose first frame lies beside it.
#include <memory>

#include "foundation/pn_data_qor.h"
#include "fuzz_clip.h"
#include "media/pn_media_dpx.h"

namespace {

// One 16 x 8 frame of 10-bit RGB behind a 2048-byte big-endian header, the
// least a DPX reader opens.
std::string PutFrame() {
  std::vector<uint8_t> frame(2048 + 16 * 8 * 4, 0);
  auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) frame[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  be32(0, 0x53445058);  // "SDPX"
  be32(4, 2048);
  be32(772, 16);
  be32(776, 8);
  frame[800] = 50;  // RGB
  frame[801] = 2;
  frame[803] = 10;
  frame[805] = 1;  // packed to 32-bit words
  be32(1920, 0x01000000);
  return qor_fuzz::PutFile("clip_000000.dpx", frame.data(), frame.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string frame = PutFrame();
  static const bool xml = PnDataQORInit() == 0;
  (void)xml;
  const std::string path = qor_fuzz::PutFile("clip_000000.qor", data, size);
  const std::wstring wide = qor_fuzz::Wide(path);
  {
    auto clip = std::make_unique<PnQORFileData>();
    auto meta = std::make_unique<PnFileMetaData>();
    PnDataQOR sideCar;
    if (sideCar.OpenDataFile(wide.c_str(), clip.get(), meta.get(), 1, 30, 1) == 0) {
      wchar_t master[kPnQORMasterClipChars];
      sideCar.GetMasterClipFileName(master, 1);
      char narrow[260];
      sideCar.GetMasterClipFileName(narrow, 0);
      wchar_t extension[kPnQORExtensionChars];
      sideCar.GetMasterClipExtension(extension, 1);
      sideCar.ReadFileMetaData(meta.get());
      sideCar.Close();
    }
  }
  PnMediaDPX handler;
  qor_fuzz::ReadClip(handler, frame);
  return 0;
}
