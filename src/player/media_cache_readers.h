// The media readers the player's media cache opens, chosen by a file's
// extension. The one place that knows which handler reads which files:
// when the media layer describes its formats in one registry, this is what
// reads it.
#pragma once

class CUtilString;
class PnMediaFileBase;

// A new reader for files with this extension (without the dot, any case),
// or null when the cache reads no such files.
PnMediaFileBase* CreateMediaCacheReader(const CUtilString& extension);
bool IsMediaCacheReaderExtension(const CUtilString& extension);
