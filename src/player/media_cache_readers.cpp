#include "player/media_cache_readers.h"

#include "foundation/util_string.h"
#include "media/pn_media_bmp.h"
#include "media/pn_media_cineon.h"
#include "media/pn_media_dpx.h"
#include "media/pn_media_mov.h"
#include "media/pn_media_tga.h"
#include "media/pn_media_tiff.h"
#include "media/pn_media_wav.h"
#include "media/pn_media_yuv.h"

namespace {

struct ReaderRow {
  const char* extension;
  PnMediaFileBase* (*create)();
};

template <typename Handler>
PnMediaFileBase* Make() {
  return new Handler();
}

const ReaderRow kReaders[] = {
    {"dpx", Make<PnMediaDPX>}, {"cin", Make<PnMediaCIN>}, {"tga", Make<PnMediaTGA>},
    {"bmp", Make<PnMediaBMP>}, {"tif", Make<PnMediaTIF>}, {"yuv", Make<PnMediaYUV>},
    {"wav", Make<PnMediaWAV>}, {"mov", Make<PnMediaMOV>},
};

const ReaderRow* Find(const CUtilString& extension) {
  for (const ReaderRow& row : kReaders)
    if (extension.QueryIsSameCaseInsensitive(row.extension)) return &row;
  return nullptr;
}

}  // namespace

PnMediaFileBase* CreateMediaCacheReader(const CUtilString& extension) {
  const ReaderRow* row = Find(extension);
  return row ? row->create() : nullptr;
}

bool IsMediaCacheReaderExtension(const CUtilString& extension) { return Find(extension) != nullptr; }
