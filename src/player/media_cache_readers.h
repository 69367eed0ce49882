// The media readers the player's media cache opens, chosen by a file's
// extension from the media format registry (media/pn_media_registry.h):
// every format there is read.
#pragma once

class CUtilString;
class PnMediaFileBase;
struct PnMediaFormat;

// The registry's format of files with this extension (without the dot,
// compared as CUtilString compares without regard to case), or null.
const PnMediaFormat* PlayerMediaFormat(const CUtilString& extension);

// A new reader for files with this extension (without the dot, any case),
// or null when the cache reads no such files.
PnMediaFileBase* CreateMediaCacheReader(const CUtilString& extension);
bool IsMediaCacheReaderExtension(const CUtilString& extension);
