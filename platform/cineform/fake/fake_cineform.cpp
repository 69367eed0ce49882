// A stand-in for the optional codec library: the entry points the system
// binds by name, with a trivial payload, call counters and failure hooks.
#include "fake_cineform.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// kOk has to stay 0, because each entry point tests the answer of Enter as a condition and returns
// early on anything else. The CFHD_Error base type lets the constants be returned without a cast.
enum : CFHD_Error { kOk = 0, kBadArgument = 1, kNotPrepared = 2, kNotFound = 3, kWrongKind = 4 };

// Packs four characters with the first in the top byte: "2vuy" becomes 0x32767579. The parameter
// is an array of five, the fifth being the terminator, so a literal of another length does not
// compile. The uint8_t casts keep a negative char from spreading its sign over the other bytes.
constexpr CFHD_PixelFormat Code(const char (&s)[5]) {
  return static_cast<CFHD_PixelFormat>(uint32_t(uint8_t(s[0])) << 24 |
                                       uint32_t(uint8_t(s[1])) << 16 |
                                       uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3])));
}

struct Entry {
  unsigned int tag;
  CFHD_MetadataType type;
  std::vector<uint8_t> bytes;
};

// One type stands behind both decoder and encoder handles, and the flag tells them apart. A width
// of 0 means that no prepare call has succeeded yet; the decode and encode calls test for that.
struct Codec {
  bool decoder;
  int width = 0;
  int height = 0;
  CFHD_PixelFormat format = 0;
  // Keyed by tag, so setting a tag again replaces its earlier value.
  std::map<unsigned int, std::vector<uint8_t>> active;
  std::vector<Entry> attached;
  // The last encoded sample, header included. CFHD_GetSampleData hands out a pointer into this
  // vector, so a new encode or a close ends that pointer's life.
  std::vector<uint8_t> sample;
};

// entries is filled one by one by CFHD_AddMetadata or replaced as a whole by
// CFHD_InitSampleMetadata. cursor is the index of the entry CFHD_ReadMetadata returns next, and
// block keeps the unparsed bytes of the sample.
struct Metadata {
  std::vector<Entry> entries;
  size_t cursor = 0;
  std::vector<uint8_t> block;
};

// Guards the three globals below and nothing else. Codec and Metadata objects have no lock, so one
// handle must not be used by two threads at once.
std::mutex gLock;
std::map<std::string, int> gCalls;
std::map<std::string, CFHD_Error> gFailures;
int gLive = 0;

// Counts the call; answers the injected failure, if any.
CFHD_Error Enter(const char* name) {
  std::lock_guard<std::mutex> lock(gLock);
  // Counted before the failure lookup, so a call that is made to fail still shows up in
  // FakeCFHD_Calls.
  ++gCalls[name];
  auto it = gFailures.find(name);
  return it == gFailures.end() ? kOk : it->second;
}

// Takes gLock itself, and std::mutex is not recursive, so it must not be called with the lock
// held. Enter has already released it by the time the entry points get here.
void Live(int delta) {
  std::lock_guard<std::mutex> lock(gLock);
  gLive += delta;
}

// Answers the sample's header, or null when the bytes cannot be one. The size is tested first, so
// that the magic and the metadata size are read only when they are present.
const FakeCFHD_SampleHeader* Header(const void* sample, unsigned long size) {
  if (sample == nullptr || size < sizeof(FakeCFHD_SampleHeader)) return nullptr;
  auto* h = static_cast<const FakeCFHD_SampleHeader*>(sample);
  if (std::memcmp(h->magic, "FKCF", 4) != 0) return nullptr;
  // The subtraction cannot wrap, because size was found to be at least the 20-byte header. With
  // size 50, a metadata size of 30 passes and 31 is refused.
  if (h->metadataSize > size - sizeof(FakeCFHD_SampleHeader)) return nullptr;
  return h;
}

// Writes in the machine's own byte order, which is also how Parse reads the values back.
void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + 4);
}

// Each entry takes 12 bytes of tag, type and size plus its payload, without padding: two entries
// of 4 bytes each make a block of 32.
std::vector<uint8_t> Serialize(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out;
  for (const Entry& e : entries) {
    AppendU32(out, e.tag);
    AppendU32(out, static_cast<uint32_t>(e.type));
    AppendU32(out, static_cast<uint32_t>(e.bytes.size()));
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  return out;
}

// The inverse of Serialize. It stops at the first entry that does not fit and keeps those before
// it. With size 20 and a first payload of 4, the entry ends at 16; the next would need 28 bytes,
// so the last 4 are ignored.
std::vector<Entry> Parse(const uint8_t* p, size_t size) {
  std::vector<Entry> entries;
  size_t at = 0;
  while (at + 12 <= size) {
    uint32_t head[3];
    // Copied instead of read through a uint32_t pointer, since a payload of odd length leaves the
    // next entry unaligned.
    std::memcpy(head, p + at, 12);
    at += 12;
    if (head[2] > size - at) break;
    entries.push_back({head[0], static_cast<CFHD_MetadataType>(head[1]),
                       std::vector<uint8_t>(p + at, p + at + head[2])});
    at += head[2];
  }
  return entries;
}

// An injected failure returns before codec is written or anything is allocated, so the caller's
// variable keeps its old content and the live count does not move.
CFHD_Error OpenCodec(const char* name, void** codec, bool decoder) {
  if (CFHD_Error e = Enter(name)) return e;
  if (codec == nullptr) return kBadArgument;
  *codec = new Codec{decoder, 0, 0, 0, {}, {}, {}};
  Live(+1);
  return kOk;
}

// Closing through the other kind's function answers kWrongKind and deletes nothing, so the object
// stays in the live count.
CFHD_Error CloseCodec(const char* name, void* codec, bool decoder) {
  if (CFHD_Error e = Enter(name)) return e;
  auto* c = static_cast<Codec*>(codec);
  if (c == nullptr) return kBadArgument;
  if (c->decoder != decoder) return kWrongKind;
  delete c;
  Live(-1);
  return kOk;
}

// Null for a null handle or one of the other kind; callers turn both into kBadArgument. The flag
// is read through the pointer, so a non-null handle must still be open.
Codec* AsCodec(void* codec, bool decoder) {
  auto* c = static_cast<Codec*>(codec);
  return c != nullptr && c->decoder == decoder ? c : nullptr;
}

}  // namespace

// C linkage keeps the names unmangled so that they can be looked up as written; default visibility
// exports them even when the library is built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT CFHD_Error CFHD_OpenDecoder(void** codec, void*) {
  return OpenCodec("CFHD_OpenDecoder", codec, true);
}
FAKE_EXPORT CFHD_Error CFHD_CloseDecoder(void* codec) {
  return CloseCodec("CFHD_CloseDecoder", codec, true);
}
FAKE_EXPORT CFHD_Error CFHD_OpenEncoder(void** codec, void*) {
  return OpenCodec("CFHD_OpenEncoder", codec, false);
}
FAKE_EXPORT CFHD_Error CFHD_CloseEncoder(void* codec) {
  return CloseCodec("CFHD_CloseEncoder", codec, false);
}

// count receives the number written, not the number on offer: a capacity of 1 yields only 2vuy and
// a count of 1, and a capacity of 0 yields a count of 0, still with kOk.
FAKE_EXPORT CFHD_Error CFHD_GetOutputFormats(void* codec, void* sample, unsigned long size,
                                             CFHD_PixelFormat* formats, int capacity, int* count) {
  if (CFHD_Error e = Enter("CFHD_GetOutputFormats")) return e;
  if (!AsCodec(codec, true) || !Header(sample, size) || !formats || !count) return kBadArgument;
  static const CFHD_PixelFormat kOut[] = {Code("2vuy"), Code("BGRA")};
  int n = 0;
  for (CFHD_PixelFormat f : kOut) {
    if (n < capacity) formats[n++] = f;
  }
  *count = n;
  return kOk;
}

// Must succeed before CFHD_DecodeSample, which takes its picture size from here. 2vuy is the one
// format accepted; the resolution and the flags are ignored, and any of the three actual pointers
// may be null.
FAKE_EXPORT CFHD_Error CFHD_PrepareToDecode(void* codec, int width, int height,
                                            CFHD_PixelFormat format, CFHD_DecodedResolution,
                                            unsigned long, void* sample, unsigned long size,
                                            int* actualWidth, int* actualHeight,
                                            CFHD_PixelFormat* actualFormat) {
  if (CFHD_Error e = Enter("CFHD_PrepareToDecode")) return e;
  Codec* c = AsCodec(codec, true);
  const FakeCFHD_SampleHeader* h = Header(sample, size);
  if (!c || !h || format != Code("2vuy")) return kBadArgument;
  // Zero or less means the sample's own size: for a sample 1920 wide, a width of 0 gives 1920 and
  // a width of 960 gives 960.
  c->width = width > 0 ? width : static_cast<int>(h->width);
  c->height = height > 0 ? height : static_cast<int>(h->height);
  c->format = format;
  if (actualWidth) *actualWidth = c->width;
  if (actualHeight) *actualHeight = c->height;
  if (actualFormat) *actualFormat = c->format;
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_DecodeSample(void* codec, void* sample, unsigned long size,
                                         void* output, int pitch) {
  if (CFHD_Error e = Enter("CFHD_DecodeSample")) return e;
  Codec* c = AsCodec(codec, true);
  const FakeCFHD_SampleHeader* h = Header(sample, size);
  if (!c || !h || !output) return kBadArgument;
  // A row is 2 bytes per pixel, so a pitch below that would make rows overlap. A negative pitch is
  // refused by the same test.
  if (c->width <= 0 || pitch < 2 * c->width) return kNotPrepared;
  auto* out = static_cast<uint8_t*>(output);
  for (int r = 0; r < c->height; ++r) {
    // The cast keeps the low byte of the sum: seed 250, row 3 and column 5 give 258, stored as 2.
    // Bytes between the row's end and the pitch are left alone.
    for (int x = 0; x < 2 * c->width; ++x) out[r * pitch + x] = uint8_t(h->seed + r + x);
  }
  return kOk;
}

// Takes a decoder or an encoder, since the kind is not checked here. metadata only has to be
// non-null and is not read. Null data is accepted with size 0 and stores an empty value, which
// still counts as active.
FAKE_EXPORT CFHD_Error CFHD_SetActiveMetadata(void* codec, void* metadata, unsigned int tag,
                                              CFHD_MetadataType, void* data, unsigned int size) {
  if (CFHD_Error e = Enter("CFHD_SetActiveMetadata")) return e;
  auto* c = static_cast<Codec*>(codec);
  if (!c || !metadata || (!data && size)) return kBadArgument;
  const auto* p = static_cast<const uint8_t*>(data);
  c->active[tag] = std::vector<uint8_t>(p, p + size);
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_ClearActiveMetadata(void* codec, void* metadata) {
  if (CFHD_Error e = Enter("CFHD_ClearActiveMetadata")) return e;
  Codec* c = AsCodec(codec, true);
  if (!c || !metadata) return kBadArgument;
  c->active.clear();
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_GetInputFormats(void* codec, CFHD_PixelFormat* formats, int capacity,
                                            int* count) {
  if (CFHD_Error e = Enter("CFHD_GetInputFormats")) return e;
  if (!AsCodec(codec, false) || !formats || !count) return kBadArgument;
  *count = 0;
  if (capacity > 0) formats[(*count)++] = Code("2vuy");
  return kOk;
}

// Unlike the decoder's prepare call, it has no sample to take a size from, so width and height
// must be positive.
FAKE_EXPORT CFHD_Error CFHD_PrepareToEncode(void* codec, int width, int height,
                                            CFHD_PixelFormat format, CFHD_EncodedFormat,
                                            unsigned long, CFHD_EncodingQuality) {
  if (CFHD_Error e = Enter("CFHD_PrepareToEncode")) return e;
  Codec* c = AsCodec(codec, false);
  if (!c || width <= 0 || height <= 0 || format != Code("2vuy")) return kBadArgument;
  c->width = width;
  c->height = height;
  c->format = format;
  return kOk;
}

// The sample keeps a single byte of the picture, the first one, as its seed. After
// CFHD_ApplyWatermark that byte is 0xFF, so a marked frame can be told by a seed of 255.
FAKE_EXPORT CFHD_Error CFHD_EncodeSample(void* codec, void* frame, int pitch) {
  if (CFHD_Error e = Enter("CFHD_EncodeSample")) return e;
  Codec* c = AsCodec(codec, false);
  if (!c || !frame) return kBadArgument;
  if (c->width <= 0 || pitch < 2 * c->width) return kNotPrepared;
  const std::vector<uint8_t> block = Serialize(c->attached);
  FakeCFHD_SampleHeader h{{'F', 'K', 'C', 'F'},
                          uint32_t(c->width),
                          uint32_t(c->height),
                          *static_cast<const uint8_t*>(frame),
                          uint32_t(block.size())};
  // Replaces the previous sample. With one attached entry of 4 bytes the result is 20 bytes of
  // header plus a 16-byte block, 36 in all.
  c->sample.assign(reinterpret_cast<const uint8_t*>(&h),
                   reinterpret_cast<const uint8_t*>(&h) + sizeof h);
  c->sample.insert(c->sample.end(), block.begin(), block.end());
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_GetSampleData(void* codec, void** data, unsigned long* size) {
  if (CFHD_Error e = Enter("CFHD_GetSampleData")) return e;
  Codec* c = AsCodec(codec, false);
  if (!c || !data || !size) return kBadArgument;
  // Even a sample without metadata has its header, so an empty vector can only mean that nothing
  // has been encoded yet.
  if (c->sample.empty()) return kNotPrepared;
  *data = c->sample.data();
  *size = c->sample.size();
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_OpenMetadata(void** metadata) {
  if (CFHD_Error e = Enter("CFHD_OpenMetadata")) return e;
  if (!metadata) return kBadArgument;
  *metadata = new Metadata;
  Live(+1);
  return kOk;
}

// size counts bytes whatever the pointer's type suggests. Entries are appended, so a repeated tag
// is kept twice and CFHD_FindMetadata answers the earlier one.
FAKE_EXPORT CFHD_Error CFHD_AddMetadata(void* metadata, unsigned long tag, CFHD_MetadataType type,
                                        unsigned long size, unsigned long* data, bool) {
  if (CFHD_Error e = Enter("CFHD_AddMetadata")) return e;
  auto* m = static_cast<Metadata*>(metadata);
  if (!m || (!data && size)) return kBadArgument;
  const auto* p = reinterpret_cast<const uint8_t*>(data);
  m->entries.push_back({static_cast<unsigned int>(tag), type, std::vector<uint8_t>(p, p + size)});
  return kOk;
}

// Copies the entries: the metadata object may be closed afterwards, and entries added to it later
// do not reach the encoder without another attach. Each attach replaces the one before.
FAKE_EXPORT CFHD_Error CFHD_AttachMetadata(void* codec, void* metadata) {
  if (CFHD_Error e = Enter("CFHD_AttachMetadata")) return e;
  Codec* c = AsCodec(codec, false);
  auto* m = static_cast<Metadata*>(metadata);
  if (!c || !m) return kBadArgument;
  c->attached = m->entries;
  return kOk;
}

// Pointers given out by the read and find calls point into this object and end with it.
FAKE_EXPORT CFHD_Error CFHD_CloseMetadata(void* metadata) {
  if (CFHD_Error e = Enter("CFHD_CloseMetadata")) return e;
  if (!metadata) return kBadArgument;
  delete static_cast<Metadata*>(metadata);
  Live(-1);
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_ApplyWatermark(void* frame, int width, int height, int pitch,
                                           CFHD_PixelFormat) {
  if (CFHD_Error e = Enter("CFHD_ApplyWatermark")) return e;
  if (!frame || width <= 0 || height <= 0 || pitch < 2 * width) return kBadArgument;
  static_cast<uint8_t*>(frame)[0] = 0xFF;
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_InitSampleMetadata(void* metadata, CFHD_MetadataTrack, void* sample,
                                               unsigned long size) {
  if (CFHD_Error e = Enter("CFHD_InitSampleMetadata")) return e;
  auto* m = static_cast<Metadata*>(metadata);
  const FakeCFHD_SampleHeader* h = Header(sample, size);
  if (!m || !h) return kBadArgument;
  // The block starts right after the header; Header has already checked that metadataSize bytes
  // follow. Both the raw bytes and the entries are copies, so the sample may be freed after this
  // call.
  const auto* block = reinterpret_cast<const uint8_t*>(h + 1);
  m->block.assign(block, block + h->metadataSize);
  m->entries = Parse(block, h->metadataSize);
  // Starts the reading over, so that an object used for a second sample does not begin in the
  // middle.
  m->cursor = 0;
  return kOk;
}

FAKE_EXPORT CFHD_Error CFHD_ReadMetadataFromSample(void* metadata, void** data,
                                                   unsigned int* size) {
  if (CFHD_Error e = Enter("CFHD_ReadMetadataFromSample")) return e;
  auto* m = static_cast<Metadata*>(metadata);
  if (!m || !data || !size) return kBadArgument;
  *data = m->block.data();
  *size = static_cast<unsigned int>(m->block.size());
  return kOk;
}

// Steps through the entries, one per call, until kNotFound marks the end. The outputs are written
// only on success, and data points into the entry, not to a copy.
FAKE_EXPORT CFHD_Error CFHD_ReadMetadata(void* metadata, unsigned int* tag, CFHD_MetadataType* type,
                                         void** data, unsigned int* size) {
  if (CFHD_Error e = Enter("CFHD_ReadMetadata")) return e;
  auto* m = static_cast<Metadata*>(metadata);
  if (!m || !tag || !type || !data || !size) return kBadArgument;
  if (m->cursor >= m->entries.size()) return kNotFound;
  Entry& entry = m->entries[m->cursor++];
  *tag = entry.tag;
  *type = entry.type;
  *data = entry.bytes.data();
  *size = static_cast<unsigned int>(entry.bytes.size());
  return kOk;
}

// Searches from the start without touching the cursor, so it can be mixed with CFHD_ReadMetadata
// calls.
FAKE_EXPORT CFHD_Error CFHD_FindMetadata(void* metadata, unsigned int tag, CFHD_MetadataType* type,
                                         void** data, unsigned int* size) {
  if (CFHD_Error e = Enter("CFHD_FindMetadata")) return e;
  auto* m = static_cast<Metadata*>(metadata);
  if (!m || !type || !data || !size) return kBadArgument;
  for (Entry& entry : m->entries) {
    if (entry.tag != tag) continue;
    *type = entry.type;
    *data = entry.bytes.data();
    *size = static_cast<unsigned int>(entry.bytes.size());
    return kOk;
  }
  return kNotFound;
}

// Test hooks.
FAKE_EXPORT int FakeCFHD_Calls(const char* name) {
  std::lock_guard<std::mutex> lock(gLock);
  auto it = gCalls.find(name ? name : "");
  return it == gCalls.end() ? 0 : it->second;
}

FAKE_EXPORT void FakeCFHD_Fail(const char* name, CFHD_Error code) {
  std::lock_guard<std::mutex> lock(gLock);
  // Removing the entry is what restores normal behaviour, since Enter treats a missing name as
  // success.
  if (code == kOk)
    gFailures.erase(name);
  else
    gFailures[name] = code;
}

FAKE_EXPORT int FakeCFHD_LiveObjects() {
  std::lock_guard<std::mutex> lock(gLock);
  return gLive;
}

// Does not go through Enter, so looking at a value neither changes the call counts nor obeys an
// injected failure.
FAKE_EXPORT CFHD_Error FakeCFHD_ActiveValue(void* codec, unsigned int tag, uint32_t* value) {
  auto* c = static_cast<Codec*>(codec);
  if (!c || !value) return kBadArgument;
  auto it = c->active.find(tag);
  *value = 0;
  if (it == c->active.end()) return kNotFound;
  // At most 4 bytes are copied over the zero set above, so a shorter value leaves the remaining
  // bytes zero.
  std::memcpy(value, it->second.data(), std::min<size_t>(4, it->second.size()));
  return kOk;
}

FAKE_EXPORT void FakeCFHD_Reset() {
  std::lock_guard<std::mutex> lock(gLock);
  gCalls.clear();
  gFailures.clear();
  // The live count restarts as well, so later values are relative to the objects open at this
  // moment.
  gLive = 0;
}

// Every entry point has the shape the system binds it with.
static_assert(std::is_same_v<decltype(&CFHD_OpenDecoder), CFHD_OpenCodecFn>);
// With C linkage a symbol's name says nothing of its parameters, so a wrong signature would still
// be found by name and then called wrongly. These checks turn such a mismatch into a compile
// error.
static_assert(std::is_same_v<decltype(&CFHD_CloseEncoder), CFHD_CloseCodecFn>);
static_assert(std::is_same_v<decltype(&CFHD_GetOutputFormats), CFHD_GetOutputFormatsFn>);
static_assert(std::is_same_v<decltype(&CFHD_PrepareToDecode), CFHD_PrepareToDecodeFn>);
static_assert(std::is_same_v<decltype(&CFHD_DecodeSample), CFHD_DecodeSampleFn>);
static_assert(std::is_same_v<decltype(&CFHD_SetActiveMetadata), CFHD_SetActiveMetadataFn>);
static_assert(std::is_same_v<decltype(&CFHD_ClearActiveMetadata), CFHD_ClearActiveMetadataFn>);
static_assert(std::is_same_v<decltype(&CFHD_GetInputFormats), CFHD_GetInputFormatsFn>);
static_assert(std::is_same_v<decltype(&CFHD_PrepareToEncode), CFHD_PrepareToEncodeFn>);
static_assert(std::is_same_v<decltype(&CFHD_EncodeSample), CFHD_EncodeSampleFn>);
static_assert(std::is_same_v<decltype(&CFHD_GetSampleData), CFHD_GetSampleDataFn>);
static_assert(std::is_same_v<decltype(&CFHD_OpenMetadata), CFHD_OpenMetadataFn>);
static_assert(std::is_same_v<decltype(&CFHD_AddMetadata), CFHD_AddMetadataFn>);
static_assert(std::is_same_v<decltype(&CFHD_AttachMetadata), CFHD_AttachMetadataFn>);
static_assert(std::is_same_v<decltype(&CFHD_CloseMetadata), CFHD_CloseMetadataFn>);
static_assert(std::is_same_v<decltype(&CFHD_ApplyWatermark), CFHD_ApplyWatermarkFn>);
static_assert(std::is_same_v<decltype(&CFHD_InitSampleMetadata), CFHD_InitSampleMetadataFn>);
static_assert(
    std::is_same_v<decltype(&CFHD_ReadMetadataFromSample), CFHD_ReadMetadataFromSampleFn>);
static_assert(std::is_same_v<decltype(&CFHD_ReadMetadata), CFHD_ReadMetadataFn>);
static_assert(std::is_same_v<decltype(&CFHD_FindMetadata), CFHD_FindMetadataFn>);
static_assert(std::is_same_v<decltype(&FakeCFHD_Calls), FakeCFHD_CallsFn>);
static_assert(std::is_same_v<decltype(&FakeCFHD_Fail), FakeCFHD_FailFn>);
static_assert(std::is_same_v<decltype(&FakeCFHD_Reset), FakeCFHD_ResetFn>);
