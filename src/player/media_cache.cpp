/*
 * Keeps a fixed number of clip readers open so that repeated reads of a clip need not reopen it.
 * GetInfo and GetFrame call FindOrOpen, which turns the path into a key, lets Lookup pick a slot
 * and has ReplaceOffset open a reader there on a miss. Lookup, FindOrOpen, ReplaceOffset, Touch
 * and Empty take no lock, so their callers must hold mLock. Until Open has made the slots, lookups
 * fail.
 */
#include "player/media_cache.h"

#include <climits>
#include <cstring>
#include <string>

#include "foundation/pn_data_qor.h"
#include "foundation/pn_os.h"
#include "foundation/pn_text.h"
#include "media/pn_media_file_base.h"
#include "player/media_cache_readers.h"

namespace {

// The clip side-car's extension: read through the master clip it names.
constexpr char kSideCarExtension[] = "qor";

// Subtypes (host codes, first character most significant) whose clips the
// cache never reads, whatever their extension.
constexpr uint32_t kUnsupportedSubtypes[] = {0x61706368 /* apch */, 0x6170636E /* apcn */,
                                             0x7167706A};

// How the readers are opened: existing file only, read and uncached hints,
// no sound, wide paths.
constexpr int32_t kReadAccess = 1;
constexpr int32_t kReadFileFlags = 13;

CUtilString ExtensionOf(const CUtilString& path) {
  CUtilString extension;
  path.ExtractExtension(extension);
  return extension;
}

// The whole UTF-8 path as wide text; false when it is not valid UTF-8 or
// too long, so that no other file than the one named is ever opened.
bool WidePath(const char* path, std::wstring& out) {
  const size_t length = std::strlen(path);
  // UTF-8 never needs more wide units than it has bytes (a three-byte character takes one, a
  // four-byte one at most two), so this leaves room for the terminator too.
  out.assign(length + 1, L'\0');
  bool complete = false, invalid = false;
  out.resize(qor::text::Utf8ToWide(path, out.data(), out.size(), &complete, &invalid));
  return complete && !invalid && !out.empty() && out.size() < CUtilString::kCapacity;
}

// The cache's key for a path; false for a path that is no valid UTF-8 (a
// cut key could name another clip's slot).
bool KeyOf(const char* path, CUtilString& key) {
  // Null is refused here because WidePath measures the path without checking it.
  std::wstring wide;
  if (!path || !WidePath(path, wide)) return false;
  key.Copy(wide.c_str());
  return true;
}

}  // namespace

// While inUse is set, reader is not null and path holds the path that was asked for, which for a
// side-car is not the file actually open.
struct CMediaCache::Slot {
  CUtilString path;
  // The counter at the last touch, used to choose which slot to replace; lastUse holds
  // milliseconds and serves FlushOlder only.
  int64_t stamp = 0;
  MediaCacheInfo info;
  uint32_t orientation = 0;  // the file's own, as the reader reported it
  bool inUse = false;
  std::unique_ptr<PnMediaFileBase> reader;
  uint32_t lastUse = 0;
};

CMediaCache::CMediaCache() = default;

CMediaCache::~CMediaCache() { Close(); }

unsigned CMediaCache::QueryMilliseconds() { return GetTickCount(); }

bool CMediaCache::Open() {
  CUtilCritSecAuto lock(mLock);
  if (!mSlots) mSlots = std::make_unique<Slot[]>(kSlots);
  return true;
}

// FlushAll takes mLock again while it is held here, so the lock must stay re-entrant.
void CMediaCache::Close() {
  CUtilCritSecAuto lock(mLock);
  FlushAll();
  mSlots.reset();
}

bool CMediaCache::QuerySupported(const char* path, uint32_t subtype) {
  for (uint32_t refused : kUnsupportedSubtypes)
    if (subtype == refused) return false;
  if (!path) return false;
  const CUtilString extension = ExtensionOf(CUtilString(path));
  return extension.QueryIsSameCaseInsensitive(kSideCarExtension) ||
         IsMediaCacheReaderExtension(extension);
}

void CMediaCache::SetThrottle(double throttle) {
  CUtilCritSecAuto lock(mLock);
  mThrottle = throttle;
}

void CMediaCache::SetStereo3d(int view) {
  CUtilCritSecAuto lock(mLock);
  mStereoView = view;
}

void CMediaCache::Empty(Slot& slot) {
  if (slot.reader) slot.reader->Close();
  slot.reader.reset();
  slot.path.Copy("");
  slot.info = MediaCacheInfo();
  slot.orientation = 0;
  slot.inUse = false;
  slot.stamp = 0;
  slot.lastUse = 0;
}

// A failed read still renews the slot's place in the replacement order, but not its time, so
// FlushOlder can drop a clip that keeps failing.
void CMediaCache::Touch(Slot& slot, bool used) {
  if (used) slot.lastUse = QueryMilliseconds();
  slot.stamp = mCounter++;
}

// Returns the matching slot, else a free one, else the one touched longest ago. With the counter
// at 10 and stamps 4, 9 and 7, the ages are 6, 1 and 3, so the first is replaced. The result does
// not say which case applied, so FindOrOpen compares the path again.
int CMediaCache::Lookup(const CUtilString& path) {
  int free = -1, oldest = 0;
  int64_t oldestAge = -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = mSlots[i];
    if (slot.inUse && slot.path.QueryIsSameCaseInsensitive(path)) return i;
    if (!slot.inUse) free = i;
    const int64_t age = mCounter - slot.stamp;
    if (slot.inUse && age > oldestAge) {
      oldest = i;
      oldestAge = age;
    }
  }
  return free >= 0 ? free : oldest;
}

CMediaCache::Slot* CMediaCache::FindOrOpen(const char* path) {
  CUtilString key;
  if (!mSlots || !KeyOf(path, key)) return nullptr;
  Slot& slot = mSlots[Lookup(key)];
  if (slot.inUse && slot.path.QueryIsSameCaseInsensitive(key)) return &slot;
  return ReplaceOffset(path, slot) ? &slot : nullptr;
}

// The slot is emptied first and marked in use last, so a failure at any step leaves it free; the
// clip it held is gone even then. The path must not be null, which KeyOf has already ensured.
bool CMediaCache::ReplaceOffset(const char* path, Slot& slot) {
  Empty(slot);
  std::wstring open;
  if (!WidePath(path, open)) return false;
  const CUtilString requested(open.c_str());

  double rate = 0;
  if (ExtensionOf(requested).QueryIsSameCaseInsensitive(kSideCarExtension)) {
    // The side-car names its master clip as a plain file name of its own
    // folder (PnDataQOR refuses any other), and gives the full path of it.
    rate = kDefaultFrameRate;
    PnDataQOR sideCar;
    auto data = std::make_unique<PnQORFileData>();
    auto meta = std::make_unique<PnFileMetaData>();
    if (sideCar.OpenDataFile(open.c_str(), data.get(), meta.get(), kReadAccess, 30, 1) ==
        kPnErrSuccess) {
      auto master = std::make_unique<wchar_t[]>(kPnQORMasterClipChars);
      if (data->masterClip[0] != L'\0' &&
          sideCar.GetMasterClipFileName(master.get(), 1) == kPnErrSuccess && master[0] != L'\0') {
        open = master.get();
        if (data->timeRate >= 1) rate = static_cast<double>(data->timeScale) / data->timeRate;
      }
      sideCar.Close();
    }
  }

  // If the side-car gave no master clip, this is still the side-car's own path, and the reader is
  // chosen by that extension.
  const CUtilString opened(open.c_str());
  std::unique_ptr<PnMediaFileBase> reader(CreateMediaCacheReader(ExtensionOf(opened)));
  if (!reader) return false;
  auto format = std::make_unique<PnMediaReadFormat>();
  std::memset(format.get(), 0, sizeof *format);
  if (reader->OpenMediaFile(open.c_str(), 0, nullptr, format.get(), kReadAccess, kReadFileFlags, 0,
                            1) != kPnErrSuccess)
    return false;

  const PnImageFormatInfo& image = format->image;
  const int32_t scale = static_cast<int32_t>(format->timeScale);
  const int32_t timeRate = static_cast<int32_t>(format->timeRate);
  // A rate set through the side-car takes precedence over the clip's own. Otherwise 30000 over
  // 1001 gives about 29.97, and a zero or negative part gives the default instead of a bad
  // division.
  if (rate == 0)
    rate = scale > 0 && timeRate > 0 ? static_cast<double>(scale) / timeRate : kDefaultFrameRate;
  slot.info.width = image.width;
  slot.info.height = image.height;
  slot.info.pixelFormat = image.pixelFormat;
  slot.info.bytesPerRow = static_cast<int32_t>(image.bytesPerRow);
  slot.info.fileBytes = static_cast<int32_t>(image.fileBytes);
  slot.info.headerBytes = static_cast<int32_t>(image.headerBytes);
  slot.info.frameRate = rate;
  slot.info.bottomToTop = image.orientation == kPnBottomToTop ? 1 : 0;
  // A count too large for 32 bits is stored as 0 and not cut to a wrong number.
  slot.info.frameCount =
      format->frameCount <= INT32_MAX ? static_cast<int32_t>(format->frameCount) : 0;
  slot.orientation = image.orientation;
  // The requested path is the key, so asking for the same side-car again finds this slot.
  slot.path = requested;
  slot.reader = std::move(reader);
  slot.stamp = mCounter;
  slot.lastUse = QueryMilliseconds();
  slot.inUse = true;
  return true;
}

bool CMediaCache::GetInfo(const char* path, MediaCacheInfo* info) {
  CUtilCritSecAuto lock(mLock);
  Slot* slot = FindOrOpen(path);
  if (!slot) return false;
  if (info) *info = slot->info;
  Touch(*slot, true);
  return true;
}

bool CMediaCache::GetFrame(const char* path, void* buffer, int width, int height, int pitch,
                           int bufferSize, int frameNumber, int* bitmapOffset) {
  CUtilCritSecAuto lock(mLock);
  if (bitmapOffset) *bitmapOffset = 0;
  Slot* slot = FindOrOpen(path);
  PnErr result = kPnErrFailure;
  if (slot) {
    // A reader stays open between calls, so the current throttle and view are passed on before
    // each read.
    slot->reader->SetUsageLevel(mThrottle);
    slot->reader->SetStereo3DView(mStereoView);
    PnImageReadFormat request;
    std::memset(&request, 0, sizeof request);
    request.pixelFormat = slot->info.pixelFormat;
    request.dstWidth = width;
    request.dstHeight = height;
    request.dstBytesPerRow = pitch;
    // Asking for the file's own orientation keeps its row order; callers learn which it is from
    // bottomToTop in the clip's info.
    request.dstOrientation = slot->orientation;
    request.frameNumber = frameNumber;
    request.destination = static_cast<uint8_t*>(buffer);
    request.destinationSize = bufferSize;
    result = slot->reader->ReadImageFrame(&request);
    Touch(*slot, result == kPnErrSuccess);
    if (result == kPnErrSuccess && bitmapOffset) *bitmapOffset = request.dataOffset;
  }
  // A frame that could not be read must not reach the card or the monitor
  // as whatever the buffer held: the caller is told, and gets zeros.
  if (result != kPnErrSuccess && buffer && bufferSize > 0)
    std::memset(buffer, 0, static_cast<size_t>(bufferSize));
  return result == kPnErrSuccess;
}

void CMediaCache::Flush(const char* path) {
  CUtilCritSecAuto lock(mLock);
  CUtilString key;
  if (!mSlots || !KeyOf(path, key)) return;
  for (int i = 0; i < kSlots; ++i)
    if (mSlots[i].inUse && mSlots[i].path.QueryIsSameCaseInsensitive(key)) Empty(mSlots[i]);
}

void CMediaCache::FlushAll() {
  CUtilCritSecAuto lock(mLock);
  if (!mSlots) return;
  for (int i = 0; i < kSlots; ++i) Empty(mSlots[i]);
}

void CMediaCache::FlushOlder(unsigned ageMs) {
  CUtilCritSecAuto lock(mLock);
  if (!mSlots) return;
  // Unsigned subtraction stays right when the tick count wraps: a last use of 0xFFFFFFF0 and a
  // present 0x10 give 32 ms. An age of 0 empties every slot in use.
  const unsigned now = QueryMilliseconds();
  for (int i = 0; i < kSlots; ++i)
    if (mSlots[i].inUse && now - mSlots[i].lastUse >= ageMs) Empty(mSlots[i]);
}

int CMediaCache::QueryOpenReaders() {
  CUtilCritSecAuto lock(mLock);
  int open = 0;
  for (int i = 0; mSlots && i < kSlots; ++i) open += mSlots[i].inUse;
  return open;
}

// Only looks: it neither opens the clip nor renews its slot.
bool CMediaCache::QueryIsOpen(const char* path) {
  CUtilCritSecAuto lock(mLock);
  CUtilString key;
  if (!mSlots || !KeyOf(path, key)) return false;
  for (int i = 0; i < kSlots; ++i)
    if (mSlots[i].inUse && mSlots[i].path.QueryIsSameCaseInsensitive(key)) return true;
  return false;
}
