/*
 * Makes pictures for a plug-in, hands them out as opaque handles and answers the plug-in's
 * questions about them through three suites. Create lays out an entry over new, reused or the
 * caller's memory; Dispose ends it and keeps its buffer for a later picture of the same size.
 * Entries stay listed after disposal, so a second disposal can be told from that of an unknown
 * handle, and Problems can report both along with pictures never disposed. The static suite
 * functions reach the store through Current(). One mutex guards entries, spares, counters and row
 * orders: most public methods take it themselves, while Find and Live(picture) expect it to be
 * held.
 */
#include "host/picture_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/call_log.h"
#include "host/four_cc.h"
#include "host/host_pixel_formats.h"
#include "host/live_stack.h"
#include "host/suite_broker.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// With AddressSanitizer on, touching a poisoned range is reported at once although the memory is
// still allocated, which is how reads after Dispose are caught in buffers kept as spares.
#define QOR_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QOR_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
// Without the sanitizer nothing happens; the casts only keep the arguments from counting as
// unused.
#define QOR_POISON(address, size) ((void)(address), (void)(size))
#define QOR_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// The opaque picture record the handles point at. Plug-ins never look
// inside; the host recognises its own by the map of handles.
struct PPixRec {
  // Counts from 1 in the order the pictures are made; the messages of Problems name pictures by
  // it.
  uint32_t serial;
};

namespace host {

namespace {

// Enough for the pictures a plug-in holds at once (a frame, the next
// one, a field pair).
constexpr size_t kMaxSpares = 4;

// Gives the step as a positive size, since the row order is settled apart from it in Create. A
// step set in the options is taken as it is and the extra bytes are ignored: -512 gives 512.
// Otherwise a format row of 400 with 64 extra gives 464.
int32_t PictureRowBytes(int32_t width, PrPixelFormat format, const PictureOptions& options) {
  int32_t rowBytes = options.rowBytes;
  if (rowBytes == 0) {
    rowBytes = HostRowBytes(format, width);
    // Leaves before the extra bytes are added, so a format without a row size stays 0 and is
    // refused by BytesFor.
    if (rowBytes == 0) return 0;
    rowBytes += options.extraRowBytes;
  }
  return std::abs(rowBytes);
}

constexpr char kPPix[] = "Premiere PPix Suite";
constexpr char kPPix2[] = "Premiere PPix 2 Suite";
constexpr char kImageProcessing[] = "Premiere Image Processing Suite";

// Prints the pointer without following it, so handles the host never made can be named as well.
std::string HandleText(PPixHand h) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(h));
  return text;
}

}  // namespace

// One picture. Its handle is the address of master inside the entry, so an entry must not move in
// memory while the handle is in use; it is held by unique_ptr, which lets the list of entries grow
// without moving it.
struct PictureStore::Entry {
  PPixRec rec{};
  PPixRec* master = nullptr;  // the handle points here
  PictureInfo info;
  std::unique_ptr<uint8_t[]> pixels;  // null for the caller's memory
  int64_t size = 0;
  // For a bottom-up picture the top row is the last one in memory, and the row bytes are negative.
  uint8_t* top = nullptr;  // the picture's top row
  // Only a kYV12 picture fills all three; the others have just the first, and the null ones tell
  // the suite functions so.
  uint8_t* planes[3] = {};
  int32_t planeRowBytes[3] = {};
  bool disposed = false;
};

PictureStore::PictureStore(CallLog* log) : log_(log) {
  ppix_.Dispose = &PictureStore::SuiteDispose;
  ppix_.GetPixels = &PictureStore::SuiteGetPixels;
  ppix_.GetBounds = &PictureStore::SuiteGetBounds;
  ppix_.GetRowBytes = &PictureStore::SuiteGetRowBytes;
  ppix_.GetPixelAspectRatio = &PictureStore::SuiteGetPixelAspectRatio;
  ppix_.GetPixelFormat = &PictureStore::SuiteGetPixelFormat;
  ppix2_.GetSize = &PictureStore::SuiteGetSize;
  ppix2_.GetYUV420PlanarBuffers = &PictureStore::SuiteGetYUV420PlanarBuffers;
  imageProcessing_.GetRowBytes = &PictureStore::SuiteGetRowBytesForFormat;
  imageProcessing_.CopyPicture = &PictureStore::SuiteCopyPicture;
  imageProcessing_.IsPixelFormatTopDown = &PictureStore::SuiteIsPixelFormatTopDown;
  // Enters the store where Current() looks, after the tables are filled, as the static functions
  // have no other way to it.
  LiveStack<PictureStore>::Push(this);
}

PictureStore::~PictureStore() {
  LiveStack<PictureStore>::Remove(this);
  // Lifts the poison Dispose put on the spares before their memory is given back.
  for (auto& [size, pixels] : spares_) QOR_UNPOISON(pixels.get(), size_t(size));
}

PictureStore* PictureStore::Current() { return LiveStack<PictureStore>::Current(); }

void PictureStore::RegisterSuites(SuiteBroker& broker) {
  broker.Register(kPrPPixSuiteName, kPrPPixSuiteVersion, &ppix_);
  broker.Register(kPrPPix2SuiteName, kPrPPix2SuiteVersion, &ppix2_);
  broker.Register(kPrImageProcessingSuiteName, kPrImageProcessingSuiteVersion, &imageProcessing_);
}

void PictureStore::Log(const char* suite, const char* function, std::string detail,
                       PrSuiteError result) {
  if (log_) log_->Add(suite, function, std::move(detail), result);
}

// An order set by SetTopDown goes before the one in the format table; a format in neither counts
// as top-down. It takes the lock, so it must not be called with the lock held.
bool PictureStore::IsTopDown(PrPixelFormat format) const {
  std::lock_guard lock(mutex_);
  auto it = topDown_.find(format);
  if (it != topDown_.end()) return it->second;
  const HostPixelFormat* f = FindHostPixelFormat(format);
  return !(f && f->bottomUp);
}

void PictureStore::SetTopDown(PrPixelFormat format, bool topDown) {
  std::lock_guard lock(mutex_);
  // Affects pictures made from now on and the answer to the plug-in; those already made keep the
  // order they were laid out in.
  topDown_[format] = topDown;
}

// 0 means that no such picture can be made: an empty size, or a format without row bytes. Create
// turns it into a null handle.
int64_t PictureStore::BytesFor(int32_t width, int32_t height, PrPixelFormat format,
                               const PictureOptions& options) {
  if (width <= 0 || height <= 0) return 0;
  const int32_t rowBytes = PictureRowBytes(width, format, options);
  return rowBytes ? HostPictureBytes(format, height, rowBytes) : 0;
}

// With options.pixels set, the memory stays the caller's: it must hold BytesFor bytes for the same
// arguments and last as long as the picture is used. Null is returned when the size is 0 or memory
// runs out.
PPixHand PictureStore::Create(int32_t width, int32_t height, PrPixelFormat format,
                              const PictureOptions& options) {
  const int64_t size = BytesFor(width, height, format, options);
  if (size <= 0) return nullptr;
  const int32_t rowBytes = PictureRowBytes(width, format, options);
  // Asks for the format's order before any lock is taken here, since IsTopDown locks too.
  const bool bottomUp = options.order == RowOrder::kFormatDefault
                            ? !IsTopDown(format)
                            : options.order == RowOrder::kBottomUp;
  auto entry = std::make_unique<Entry>();
  entry->size = size;
  uint8_t* base = options.pixels;
  if (!base) {
    {
      std::lock_guard lock(mutex_);
      for (auto it = spares_.begin(); it != spares_.end(); ++it) {
        // Only a spare of exactly the same size is taken, as the sanitizer's poison and GetSize
        // both go by that size.
        if (it->first != size) continue;
        entry->pixels = std::move(it->second);
        spares_.erase(it);
        break;
      }
    }
    if (entry->pixels) {
      // A spare was poisoned when its last picture was disposed of and has to be opened before
      // use. It still holds that picture's pixels; only new memory starts as zeros.
      QOR_UNPOISON(entry->pixels.get(), size_t(size));
    } else {
      // The nothrow form gives null when memory runs out, which the next line turns into a null
      // handle instead of an exception.
      entry->pixels.reset(new (std::nothrow) uint8_t[size_t(size)]());
      if (!entry->pixels) return nullptr;
    }
    base = entry->pixels.get();
  }
  // Bottom-up, the top row lies last: with 1080 rows of 7680 bytes it starts at 1079 * 7680 =
  // 8286720, and the negative step set below walks back to the base. The product is taken in 64
  // bits so that large pictures do not overflow it.
  entry->top = bottomUp ? base + int64_t(height - 1) * rowBytes : base;
  // clang-format off
  entry->info = {width, height, format, bottomUp ? -rowBytes : rowBytes,
                 options.aspectNumerator, options.aspectDenominator};
  // clang-format on
  entry->planes[0] = entry->top;
  entry->planeRowBytes[0] = entry->info.rowBytes;
  const HostPixelFormat* f = FindHostPixelFormat(format);
  if (f && f->layout == PixelLayout::kYV12) {
    // Chroma planes follow the luma plane, each kept in the luma's order.
    const int32_t chromaRow = (rowBytes + 1) / 2;
    // Halves are rounded up, so 5 rows of luma have 3 of chroma. For 1080 rows of 1920 bytes each
    // chroma plane has 540 rows of 960 bytes; they start at 2073600 and 2592000.
    const int32_t chromaRows = (height + 1) / 2;
    uint8_t* chroma = base + int64_t(height) * rowBytes;
    for (int i = 1; i <= 2; ++i) {
      uint8_t* planeBase = chroma + int64_t(i - 1) * chromaRow * chromaRows;
      entry->planes[i] = bottomUp ? planeBase + int64_t(chromaRows - 1) * chromaRow : planeBase;
      entry->planeRowBytes[i] = bottomUp ? -chromaRow : chromaRow;
    }
  }
  std::lock_guard lock(mutex_);
  entry->rec.serial = uint32_t(entries_.size() + 1);
  entry->master = &entry->rec;
  // Points into the entry on the heap, so it stays the same when the unique_ptr is moved into the
  // list below. The map has to be filled before that move, which leaves entry null.
  PPixHand handle = &entry->master;
  byHandle_[handle] = entry.get();
  entries_.push_back(std::move(entry));
  ++live_;
  return handle;
}

// Looks the handle up without following it, and finds disposed pictures too, which Dispose needs
// to recognise a second disposal. The caller holds the lock.
PictureStore::Entry* PictureStore::Find(PPixHand picture) const {
  auto it = byHandle_.find(picture);
  return it == byHandle_.end() ? nullptr : it->second;
}

// What the queries use: a disposed picture is treated like an unknown one. The caller holds the
// lock.
PictureStore::Entry* PictureStore::Live(PPixHand picture) const {
  Entry* e = Find(picture);
  return e && !e->disposed ? e : nullptr;
}

// Tells three cases apart: an unknown handle, a picture already disposed of, and a live one. The
// first two are counted and noted for Problems and change no picture.
PrSuiteError PictureStore::Dispose(PPixHand picture) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(picture);
  if (!e) {
    ++foreignDisposals_;
    badDisposals_.push_back("disposal of a picture the host never made: " + HandleText(picture));
    return kPrSuiteErrorInvalidParms;
  }
  if (e->disposed) {
    ++doubleDisposals_;
    badDisposals_.push_back("picture " + std::to_string(e->rec.serial) + " disposed twice");
    return kPrSuiteErrorInvalidParms;
  }
  e->disposed = true;
  // A plug-in that reads on after disposal reads freed (or poisoned) memory.
  if (e->pixels) {
    // With four spares held, the oldest goes to make room; its poison is lifted before it is
    // freed.
    if (spares_.size() == kMaxSpares) {
      QOR_UNPOISON(spares_.front().second.get(), size_t(spares_.front().first));
      spares_.erase(spares_.begin());
    }
    // Has to come before the move, which leaves e->pixels null. The caller's own memory gets here
    // with no pixels and is neither poisoned nor kept.
    QOR_POISON(e->pixels.get(), size_t(e->size));
    spares_.emplace_back(e->size, std::move(e->pixels));
  }
  // The entry outlives the picture, so it must not keep addresses into a buffer that may soon
  // belong to another one.
  e->top = nullptr;
  for (auto& p : e->planes) p = nullptr;
  --live_;
  return kPrSuiteErrorNone;
}

// info may be null when the caller only wants to know whether the picture is live.
bool PictureStore::Info(PPixHand picture, PictureInfo* info) const {
  std::lock_guard lock(mutex_);
  const Entry* e = Live(picture);
  if (!e) return false;
  if (info) *info = e->info;
  return true;
}

uint8_t* PictureStore::TopRow(PPixHand picture) const {
  std::lock_guard lock(mutex_);
  const Entry* e = Live(picture);
  return e ? e->top : nullptr;
}

// Null for a disposed picture and for a plane the format does not have; rowBytes is then left
// alone. It is negative for a bottom-up picture.
uint8_t* PictureStore::Plane(PPixHand picture, int plane, int32_t* rowBytes) const {
  std::lock_guard lock(mutex_);
  const Entry* e = Live(picture);
  if (!e || plane < 0 || plane > 2 || !e->planes[plane]) return nullptr;
  if (rowBytes) *rowBytes = e->planeRowBytes[plane];
  return e->planes[plane];
}

int PictureStore::Created() const {
  std::lock_guard lock(mutex_);
  // Counts disposed pictures too, since their entries stay.
  return int(entries_.size());
}

int PictureStore::Live() const {
  std::lock_guard lock(mutex_);
  return live_;
}

int PictureStore::DoubleDisposals() const {
  std::lock_guard lock(mutex_);
  return doubleDisposals_;
}

int PictureStore::ForeignDisposals() const {
  std::lock_guard lock(mutex_);
  return foreignDisposals_;
}

// Bad disposals come first, in the order they happened, then the pictures still live, in the order
// they were made. Pictures in use are listed as never disposed, so the answer means something only
// once the plug-in should be done.
std::vector<std::string> PictureStore::Problems() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out = badDisposals_;
  for (const auto& e : entries_) {
    if (!e->disposed) {
      out.push_back("picture " + std::to_string(e->rec.serial) + " (" +
                    std::to_string(e->info.width) + "x" + std::to_string(e->info.height) + " '" +
                    PixelCodeText(e->info.format) + "') never disposed");
    }
  }
  return out;
}

// ---- Suite functions ---------------------------------------------------------

PrSuiteError PictureStore::SuiteDispose(PPixHand picture) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = self->Dispose(picture);
  self->Log(kPPix, "Dispose", HandleText(picture), result);
  return result;
}

// The address is that of the top row, to be stepped through with the signed row bytes of
// GetRowBytes. A refused picture sets *pixels to null; access is only logged.
PrSuiteError PictureStore::SuiteGetPixels(PPixHand picture, PrPPixBufferAccess access,
                                          char** pixels) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  uint8_t* top = self->TopRow(picture);
  const PrSuiteError result = top && pixels ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms;
  if (pixels) *pixels = reinterpret_cast<char*>(top);
  self->Log(kPPix, "GetPixels", HandleText(picture) + " access " + std::to_string(access), result);
  return result;
}

PrSuiteError PictureStore::SuiteGetBounds(PPixHand picture, Rect* bounds) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PictureInfo info;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  // Height is filled in before width: a 1920x1080 picture gives {0, 0, 1080, 1920}.
  if (bounds && self->Info(picture, &info)) {
    *bounds = {0, 0, int16_t(info.height), int16_t(info.width)};
    result = kPrSuiteErrorNone;
  }
  self->Log(kPPix, "GetBounds", HandleText(picture), result);
  return result;
}

// Keeps the sign: rows of 7680 bytes are told as -7680 when the picture is bottom-up, to be added
// to the address from GetPixels.
PrSuiteError PictureStore::SuiteGetRowBytes(PPixHand picture, int32_t* rowBytes) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PictureInfo info;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  if (rowBytes && self->Info(picture, &info)) {
    *rowBytes = info.rowBytes;
    result = kPrSuiteErrorNone;
  }
  self->Log(kPPix, "GetRowBytes", HandleText(picture), result);
  return result;
}

PrSuiteError PictureStore::SuiteGetPixelAspectRatio(PPixHand picture, uint32_t* numerator,
                                                    uint32_t* denominator) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PictureInfo info;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  if (numerator && denominator && self->Info(picture, &info)) {
    *numerator = info.aspectNumerator;
    *denominator = info.aspectDenominator;
    result = kPrSuiteErrorNone;
  }
  self->Log(kPPix, "GetPixelAspectRatio", HandleText(picture), result);
  return result;
}

PrSuiteError PictureStore::SuiteGetPixelFormat(PPixHand picture, PrPixelFormat* format) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PictureInfo info;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  if (format && self->Info(picture, &info)) {
    *format = info.format;
    result = kPrSuiteErrorNone;
  }
  self->Log(kPPix, "GetPixelFormat", HandleText(picture), result);
  return result;
}

PrSuiteError PictureStore::SuiteGetSize(PPixHand picture, size_t* size) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    // Info does not tell the size, so the entry is read here under the lock, which the block gives
    // back before the call is logged.
    std::lock_guard lock(self->mutex_);
    const Entry* e = self->Live(picture);
    if (e && size) {
      *size = size_t(e->size);
      result = kPrSuiteErrorNone;
    }
  }
  self->Log(kPPix2, "GetSize", HandleText(picture), result);
  return result;
}

PrSuiteError PictureStore::SuiteGetYUV420PlanarBuffers(PPixHand picture, PrPPixBufferAccess,
                                                       char** plane0, uint32_t* rowBytes0,
                                                       char** plane1, uint32_t* rowBytes1,
                                                       char** plane2, uint32_t* rowBytes2) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  char** planes[3] = {plane0, plane1, plane2};
  uint32_t* rows[3] = {rowBytes0, rowBytes1, rowBytes2};
  int32_t step[3] = {};
  uint8_t* address[3] = {self->Plane(picture, 0, &step[0]), self->Plane(picture, 1, &step[1]),
                         self->Plane(picture, 2, &step[2])};
  // All three planes are needed, so a picture that is not planar is refused and the outputs stay
  // untouched. Each output pointer may be null on its own.
  if (address[0] && address[1] && address[2]) {
    result = kPrSuiteErrorNone;
    for (int i = 0; i < 3; ++i) {
      if (planes[i]) *planes[i] = reinterpret_cast<char*>(address[i]);
      // Planar strides are unsigned in this call: bottom-up planar pictures
      // report the step's size, as the host's own planar pictures are never
      // bottom-up.
      if (rows[i]) *rows[i] = uint32_t(std::abs(step[i]));
    }
  }
  self->Log(kPPix2, "GetYUV420PlanarBuffers", HandleText(picture), result);
  return result;
}

// Tells the format's own row size for a width, without a picture; one made with extra or fixed row
// bytes can differ, and GetRowBytes tells its step. *rowBytes becomes 0 when the format has none.
PrSuiteError PictureStore::SuiteGetRowBytesForFormat(PrPixelFormat format, int32_t width,
                                                     int32_t* rowBytes) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const int32_t rb = HostRowBytes(format, width);
  const PrSuiteError result = rb && rowBytes ? kPrSuiteErrorNone : kPrSuiteErrorUnsupportedFormat;
  if (rowBytes) *rowBytes = rb;
  self->Log(kImageProcessing, "GetRowBytes",
            "'" + PixelCodeText(format) + "' " + std::to_string(width), result);
  return result;
}

PrSuiteError PictureStore::SuiteCopyPicture(PPixHand source, PPixHand destination) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    // Held during the whole copy, so neither picture can be disposed of, and its buffer reused, by
    // another thread meanwhile.
    std::lock_guard lock(self->mutex_);
    const Entry* s = self->Live(source);
    Entry* d = self->Live(destination);
    // Nothing is scaled or converted: size, format and byte count must agree, otherwise the call
    // is refused before a byte is written.
    if (s && d && s->info.width == d->info.width && s->info.height == d->info.height &&
        s->info.format == d->info.format && s->size == d->size) {
      // Row by row and plane by plane, so pictures of opposite row order
      // copy correctly.
      for (int plane = 0; plane < 3 && s->planes[plane] && d->planes[plane]; ++plane) {
        const int32_t rows = plane == 0 ? s->info.height : (s->info.height + 1) / 2;
        // Steps may be negative, so their sizes are compared; the shorter one keeps the copy
        // within a row of both pictures.
        const int64_t rowLength =
            std::min(std::abs(s->planeRowBytes[plane]), std::abs(d->planeRowBytes[plane]));
        for (int32_t y = 0; y < rows; ++y) {
          std::memcpy(d->planes[plane] + int64_t(y) * d->planeRowBytes[plane],
                      s->planes[plane] + int64_t(y) * s->planeRowBytes[plane], size_t(rowLength));
        }
      }
      result = kPrSuiteErrorNone;
    }
  }
  self->Log(kImageProcessing, "CopyPicture", HandleText(source) + " -> " + HandleText(destination),
            result);
  return result;
}

// Gives the order Create uses for RowOrder::kFormatDefault, a change by SetTopDown included; a
// picture made with an order of its own may differ.
PrSuiteError PictureStore::SuiteIsPixelFormatTopDown(PrPixelFormat format, int32_t* topDown) {
  PictureStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  if (topDown) {
    *topDown = self->IsTopDown(format) ? 1 : 0;
    result = kPrSuiteErrorNone;
  }
  self->Log(kImageProcessing, "IsPixelFormatTopDown", "'" + PixelCodeText(format) + "'", result);
  return result;
}

}  // namespace host
