/*
 * Turns a file extension into a media reader through one registry lookup, which the factory and
 * the yes/no test share so that they agree.
 */
#include "player/media_cache_readers.h"

#include "foundation/util_string.h"
#include "media/pn_media_registry.h"

// The comparison is CUtilString's, as the cache's own for side-cars.
const PnMediaFormat* PlayerMediaFormat(const CUtilString& extension) {
  // The first match in registry order wins, and null entries in an extension list are skipped.
  for (const PnMediaFormat& format : PnMediaFormats())
    for (const char* e : format.extensions)
      if (e && extension.QueryIsSameCaseInsensitive(e)) return &format;
  return nullptr;
}

PnMediaFileBase* CreateMediaCacheReader(const CUtilString& extension) {
  const PnMediaFormat* format = PlayerMediaFormat(extension);
  return format ? format->create() : nullptr;
}

bool IsMediaCacheReaderExtension(const CUtilString& extension) {
  return PlayerMediaFormat(extension) != nullptr;
}
