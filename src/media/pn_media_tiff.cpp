/*
 * Reads and writes image sequences in which each frame is its own uncompressed TIFF file with the
 * pixels in one strip. For writing, SetUpWriteImage builds one header, and WriteImageFrame hands
 * it over with each frame's pixels until ReleaseClip drops it. For reading, ParseHeader has
 * WalkDirectories gather the tags of the directory chain into a Directory, judges them and fills
 * the image block with format, size and strip offset. ParseFirstFile does this for the clip, and
 * ReadImageFrame repeats it on the frame's own file, delivering the pixels only when that frame
 * matches the clip.
 */
#include "media/pn_media_tiff.h"

#include "media/pn_media_registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "media/pn_media_io.h"

using namespace pn_media;

namespace {

// The constructor passes this table on with a literal count of 10, so a row added or removed here
// needs that number changed too. A new pixel format must also be made known to BytesPerPixel,
// HasAlpha and IsBigEndian, which otherwise take it for three little-endian bytes.
const PnMediaSeqHandler::WriteFormatRow kWriteFormats[] = {
    {kPixFmt_rgb_, "8-bit RGB 4:4:4(LE) - B2T", kPnBottomToTop, 8},
    {kPixFmt_rgba, "8-bit RGBA 4:4:4:4(LE) - B2T", kPnBottomToTop, 8},
    {kPixFmt_rgb_, "8-bit RGB 4:4:4(LE) - T2B", kPnTopToBottom, 8},
    {kPixFmt_rgba, "8-bit RGBA 4:4:4:4(LE) - T2B", kPnTopToBottom, 8},
    {kPixFmt_rg2b, "8-bit RGB 4:4:4(BE) - B2T", kPnBottomToTop, 8},
    {kPixFmt_rgbb, "8-bit RGBA 4:4:4:4(BE) - B2T", kPnBottomToTop, 8},
    {kPixFmt_rg2b, "8-bit RGB 4:4:4(BE) - T2B", kPnTopToBottom, 8},
    {kPixFmt_rgbb, "8-bit RGBA 4:4:4:4(BE) - T2B", kPnTopToBottom, 8},
    {kPixFmt_RGB_, "16-bit RGB 4:4:4(LE) - B2T", kPnBottomToTop, 16},
    {kPixFmt_RGB_, "16-bit RGB 4:4:4(LE) - T2B", kPnTopToBottom, 16},
};

// Tags.
enum : uint16_t {
  kNewSubfileType = 254,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfig = 284,
  kResolutionUnit = 296,
  kExtraSamples = 338,
  // The walk takes the whole range from kTileWidth to kTileOffsets as the sign of a tiled file, so
  // tag 323 between them counts without a name here.
  kTileWidth = 322,
  kTileOffsets = 324,
  // Directories list their tags in rising order; the walk ends at the
  // private ones.
  kLastTagRead = 2000,
};

// Field types.
enum : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

// Where the header we write keeps its value arrays.
constexpr uint32_t kDirectoryOffset = 8;
// The directory starts at 8: a 2-byte count, up to 16 entries of 12 bytes and the 4-byte link to
// the next directory end at 8 + 2 + 192 + 4 = 206. The bits array takes four SHORTs up to 214 and
// each resolution two LONGs, so the last one ends at 230, inside the 512-byte header. A
// seventeenth entry would run into these arrays, and the offsets would have to move.
constexpr uint32_t kBitsArray = 206;
constexpr uint32_t kXResArray = 214;
constexpr uint32_t kYResArray = 222;

constexpr uint16_t kOrientationTopLeft = 1;
constexpr uint16_t kOrientationBottomLeft = 4;
// Sizes the buffer in ReadValues at 8 * 4 = 32 bytes. A field with more values is refused there;
// WalkDirectories cuts a longer list of strip offsets to this many before asking.
constexpr uint32_t kMaxSamples = 8;

bool IsBigEndian(uint32_t code) { return code == kPixFmt_rg2b || code == kPixFmt_rgbb; }
bool HasAlpha(uint32_t code) { return code == kPixFmt_rgba || code == kPixFmt_rgbb; }

uint32_t BytesPerPixel(uint32_t code) {
  if (code == kPixFmt_RGB_) return 6;
  return HasAlpha(code) ? 4 : 3;
}

// Integers in a file's byte order.
struct ByteOrder {
  bool big;
  uint16_t U16(const uint8_t* p) const { return big ? GetBE16(p) : GetLE16(p); }
  uint32_t U32(const uint8_t* p) const { return big ? GetBE32(p) : GetLE32(p); }
  void Put16(uint8_t* p, uint16_t v) const { big ? PutBE16(p, v) : PutLE16(p, v); }
  void Put32(uint8_t* p, uint32_t v) const { big ? PutBE32(p, v) : PutLE32(p, v); }
  // A directory entry's value: a SHORT sits in the first two bytes of the
  // value field, a LONG fills it.
  uint32_t Value(uint16_t type, const uint8_t* field) const {
    // Types other than LONG are read as SHORT. When an entry has more values than the field can
    // hold, the field is an offset and this result means nothing, which is why bits per sample and
    // strip offsets go through ReadValues.
    return type == kLong ? U32(field) : U16(field);
  }
};

// What the directory chain of a file says.
struct Directory {
  // These count how often each tag turns up over the whole chain, not per directory. ParseHeader
  // takes a width or height count other than 1 as no picture or more than one.
  int widths = 0, heights = 0, rowsPerStrips = 0;
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint32_t compression = 1, planar = 1;  // the defaults when absent
  // Differs from 2, so a file without the tag fails the RGB test in ParseHeader.
  uint32_t photometric = UINT32_MAX;
  uint32_t samples = 1;
  uint32_t orientation = kOrientationTopLeft;
  bool haveStrip = false, tiled = false;
  uint64_t stripOffset = 0;
  uint32_t bits = 0;  // all samples' bits when they agree; 0 when absent or mixed
  bool haveBits = false;
};

// Reads count values of a field whose values lie at offset (or in the
// value field itself when they fit in four bytes): the first one, and
// whether all agree. False when they lie outside the file.
bool ReadValues(PnFile& file, uint64_t length, const ByteOrder& order, uint16_t type,
                uint32_t count, const uint8_t* field, uint32_t& first, bool& same) {
  const uint32_t size = type == kLong ? 4 : 2;
  if (count == 0 || count > kMaxSamples) return false;
  uint8_t values[kMaxSamples * 4];
  // Two SHORTs or one LONG fit in the field itself. The three SHORTs of an RGB picture's bits per
  // sample take 6 bytes, so there the field holds their offset.
  if (static_cast<uint64_t>(count) * size <= 4) {
    std::memcpy(values, field, 4);
  } else {
    const uint64_t at = order.U32(field);
    // The sum is taken in 64 bits; in 32 bits an offset near 4 GB plus the size would wrap round
    // and pass the test.
    if (at + static_cast<uint64_t>(count) * size > length ||
        ReadAt(file, at, values, static_cast<int>(count * size)) != 0)
      return false;
  }
  first = size == 4 ? order.U32(values) : order.U16(values);
  same = true;
  for (uint32_t i = 1; i < count; ++i)
    same = same && (size == 4 ? order.U32(values + 4 * i) : order.U16(values + 2 * i)) == first;
  return true;
}

// Walks the directory chain. 0, -2 (a loop or too many directories) or
// 100000 (an offset outside the file).
PnErr WalkDirectories(PnFile& file, uint64_t length, const ByteOrder& order,
                      uint32_t firstDirectory, Directory& d) {
  // Offsets of the directories already visited. A chain that leads back to one of them, or grows
  // past kMaxDirectories, ends in a failure instead of running on.
  std::vector<uint32_t> seen;
  for (uint32_t at = firstDirectory; at != 0;) {
    if (std::find(seen.begin(), seen.end(), at) != seen.end() ||
        seen.size() >= static_cast<size_t>(PnMediaTIF::kMaxDirectories))
      return kPnErrFailure;
    seen.push_back(at);
    uint8_t countBytes[2];
    if (uint64_t{at} + 2 > length || ReadAt(file, at, countBytes, 2) != 0)
      return kPnErrVideoFormatNotSupported;
    const uint32_t entries = order.U16(countBytes);
    const uint64_t bytes = uint64_t{entries} * 12 + 4;
    // Tested before the buffer is made. The count has 16 bits, so the block is at most 65535 * 12
    // + 4 = 786424 bytes and fits the int that ReadAt is given.
    if (uint64_t{at} + 2 + bytes > length) return kPnErrVideoFormatNotSupported;
    std::vector<uint8_t> dir(bytes);
    if (ReadAt(file, uint64_t{at} + 2, dir.data(), static_cast<int>(bytes)) != 0)
      return kPnErrVideoFormatNotSupported;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = &dir[i * 12];
      const uint16_t tag = order.U16(e);
      const uint16_t type = order.U16(e + 2);
      const uint32_t count = order.U32(e + 4);
      const uint8_t* field = e + 8;
      if (tag > kLastTagRead) return kPnErrSuccess;
      const uint32_t value = order.Value(type, field);
      switch (tag) {
        case kImageWidth:
          // The first width is kept and later ones are only counted: a second directory with its
          // own width makes the count 2, and ParseHeader refuses the file.
          if (d.widths++ == 0) d.width = value;
          break;
        case kImageLength:
          if (d.heights++ == 0) d.height = value;
          break;
        case kRowsPerStrip:
          if (d.rowsPerStrips++ == 0) d.rowsPerStrip = value;
          break;
        case kBitsPerSample: {
          uint32_t bits = 0;
          bool same = false;
          d.haveBits = true;
          // Mixed or unreadable depths become 0 with haveBits set, which ParseHeader turns down. A
          // missing tag is another case: there the depth is estimated from the file's length.
          d.bits =
              ReadValues(file, length, order, type, count, field, bits, same) && same ? bits : 0;
          break;
        }
        case kCompression: d.compression = value; break;
        case kPhotometric: d.photometric = value; break;
        case kStripOffsets: {
          bool same = false;
          uint32_t offset = 0;
          // Several strips: the first one's offset (the rows per strip
          // then tell that the picture does not fit in it).
          if (!ReadValues(file, length, order, type, std::min(count, kMaxSamples), field, offset,
                          same))
            return kPnErrVideoFormatNotSupported;
          d.stripOffset = count == 1 ? value : offset;
          d.haveStrip = true;
          break;
        }
        case kOrientation: d.orientation = value; break;
        case kSamplesPerPixel: d.samples = value; break;
        case kPlanarConfig: d.planar = value; break;
        default:
          if (tag >= kTileWidth && tag <= kTileOffsets) d.tiled = true;
          break;
      }
    }
    // The link to the next directory is the 4 bytes behind the last entry, already in the buffer;
    // 0 ends the chain.
    at = order.U32(&dir[entries * 12]);
  }
  return kPnErrSuccess;
}

}  // namespace

PnMediaTIF::PnMediaTIF()
    : PnMediaSeqHandler(PnMediaFormatOf(PnMediaFormatId::TIF), kWriteFormats, 10) {}

PN_MEDIA_FACTORY(TIF, PnMediaTIF)

PnMediaTIF::~PnMediaTIF() = default;

// ---- writing ----

PnErr PnMediaTIF::SetUpWriteImage(PnMediaWriteFormat& clip) {
  PnImageFormatInfo& image = clip.image;
  // Width, height and rows per strip are written as SHORT values.
  const PnErr r =
      CompleteWriteImage(image, BytesPerPixel(image.pixelFormat), 1, kHeaderBytes, UINT16_MAX);
  if (r != kPnErrSuccess) return r;
  // Built once per clip and used for each frame, since size and format stay the same.
  // WriteImageFrame fails while this is null.
  header_.reset(new (std::nothrow) uint8_t[kHeaderBytes]);
  if (!header_) return kPnErrOutOfMemory;
  SetUpHeader(image, header_.get());
  return kPnErrSuccess;
}

// Puts mark, directory and value arrays at fixed places and leaves the rest zero up to
// kHeaderBytes, where the strip begins. The buffer must hold kHeaderBytes, and clip must already
// have its size, orientation and imageBytes, because they go into the entries as they are.
void PnMediaTIF::SetUpHeader(const PnImageFormatInfo& clip, uint8_t* h) {
  const ByteOrder order{IsBigEndian(clip.pixelFormat)};
  const bool alpha = HasAlpha(clip.pixelFormat);
  const uint16_t samples = alpha ? 4 : 3;
  const uint16_t bits = clip.pixelFormat == kPixFmt_RGB_ ? 16 : 8;
  std::memset(h, 0, kHeaderBytes);
  h[0] = h[1] = order.big ? 'M' : 'I';
  order.Put16(h + 2, 42);
  order.Put32(h + 4, kDirectoryOffset);
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  // The tags rise, as TIFF asks and as our own walk expects. The alpha entry has the highest tag
  // and stands last, so leaving it out for RGB takes no more than a count of 15 instead of 16.
  const Entry entries[] = {
      {kNewSubfileType, kLong, 1, 0},
      {kImageWidth, kShort, 1, static_cast<uint32_t>(clip.width)},
      {kImageLength, kShort, 1, static_cast<uint32_t>(clip.height)},
      {kBitsPerSample, kShort, samples, kBitsArray},
      {kCompression, kShort, 1, 1},
      {kPhotometric, kShort, 1, 2},
      {kStripOffsets, kLong, 1, kHeaderBytes},
      {kOrientation, kShort, 1,
       clip.orientation == kPnTopToBottom ? kOrientationTopLeft : kOrientationBottomLeft},
      {kSamplesPerPixel, kShort, 1, samples},
      {kRowsPerStrip, kShort, 1, static_cast<uint32_t>(clip.height)},
      {kStripByteCounts, kLong, 1, clip.imageBytes},
      {kXResolution, kRational, 1, kXResArray},
      {kYResolution, kRational, 1, kYResArray},
      {kPlanarConfig, kShort, 1, 1},
      {kResolutionUnit, kShort, 1, 2},
      {kExtraSamples, kShort, 1, 2},  // unassociated alpha, 'rgba' and 'rgbb' only
  };
  const uint16_t count = alpha ? 16 : 15;
  order.Put16(h + kDirectoryOffset, count);
  uint8_t* e = h + kDirectoryOffset + 2;
  for (uint16_t i = 0; i < count; ++i, e += 12) {
    const Entry& entry = entries[i];
    order.Put16(e, entry.tag);
    order.Put16(e + 2, entry.type);
    order.Put32(e + 4, entry.count);
    // A SHORT value in the first two bytes of the field; offsets (of the
    // bits array and the rationals) are LONG.
    if (entry.type == kShort && entry.tag != kBitsPerSample)
      order.Put16(e + 8, static_cast<uint16_t>(entry.value));
    else
      order.Put32(e + 8, entry.value);
  }
  order.Put32(e, 0);  // no next directory
  // Four values are written in either case; for RGB the entry's count of 3 leaves the fourth out.
  for (int i = 0; i < 4; ++i) order.Put16(h + kBitsArray + 2 * i, bits);
  for (uint32_t at : {kXResArray, kYResArray}) {
    // Numerator, then denominator: 72 / 1, which with resolution unit 2 means 72 dots per inch.
    order.Put32(h + at, 72);
    order.Put32(h + at + 4, 1);
  }
}

PnErr PnMediaTIF::WriteImageFrame(PnImageWriteFormat* request) {
  if (!SeqOpenForWriting() || !request || !SeqHasVideo() || !header_) return kPnErrFailure;
  const PnImageFormatInfo& clip = SeqWriteFormat()->image;
  SeqTakeFirstTimeCode(request->frameMetaData);
  return SeqWriteImage(*request, clip, header_.get(), kHeaderBytes, clip.pixelFormat);
}

// ---- reading ----

PnErr PnMediaTIF::ParseHeader(PnFile& file, const PnMediaPath* sideCar, PnMediaReadFormat& format) {
  const uint64_t length = FileLength(file);
  uint8_t head[8];
  if (length < sizeof head || ReadAt(file, 0, head, sizeof head) != 0)
    return kPnErrVideoFormatNotSupported;
  const ByteOrder order{head[0] == 'M'};
  Directory d;
  if (const PnErr r = WalkDirectories(file, length, order, order.U32(head + 4), d)) return r;

  // The layout is judged first and answered with kPnErrFailure; sizes and depths further down give
  // kPnErrVideoFormatNotSupported. Rows per strip may be absent, but when present it must cover
  // the height: a 1080-line picture with 128 rows per strip lies in several strips and is refused
  // here.
  if (d.tiled || d.photometric != 2 || d.compression != 1 || d.planar != 1 || d.widths != 1 ||
      d.heights != 1 || d.rowsPerStrips > 1 || !d.haveStrip ||
      (d.rowsPerStrips && d.rowsPerStrip < d.height))
    return kPnErrFailure;
  if (d.width < 1 || d.width > kMaxImageSide || d.height < 1 || d.height > kMaxImageSide ||
      (d.samples != 3 && d.samples != 4))
    return kPnErrVideoFormatNotSupported;
  const uint64_t pixels = uint64_t{d.width} * d.height;
  // Without a bits-per-sample entry the file's size tells 8 from 16 bits.
  const uint32_t bits = d.haveBits ? d.bits : length < 6 * pixels ? 8 : 16;
  const bool alpha = d.samples == 4;
  uint32_t code = 0;
  const char* name = nullptr;
  const bool bottomUp = d.orientation == kOrientationBottomLeft;
  // Single-byte samples do not depend on the byte order, so a file written as 'rg2b' or 'rgbb'
  // comes back as 'rgb_' or 'rgba'.
  if (bits == 8) {
    code = alpha ? kPixFmt_rgba : kPixFmt_rgb_;
    name = alpha ? (bottomUp ? "8-bit RGBA 4:4:4:4 - B2T" : "8-bit RGBA 4:4:4:4 - T2B")
                 : (bottomUp ? "8-bit RGB 4:4:4 - B2T" : "8-bit RGB 4:4:4 - T2B");
  } else if (bits == 16 && !order.big) {
    code = alpha ? kPixFmt_RGBA : kPixFmt_RGB_;
    name = alpha ? (bottomUp ? "16-bit RGBA 4:4:4:4 - B2T" : "16-bit RGBA 4:4:4:4 - T2B")
                 : (bottomUp ? "16-bit RGB 4:4:4 - B2T" : "16-bit RGB 4:4:4 - T2B");
  } else if (bits == 16 && !alpha) {
    // Reached only by big-endian files, as the branch before takes the little-endian ones.
    // Big-endian 16-bit RGBA is left to the error below.
    code = kPixFmt_RGb_;  // big-endian 16-bit samples
    name = bottomUp ? "16-bit RGB 4:4:4(BE) - B2T" : "16-bit RGB 4:4:4(BE) - T2B";
  } else {
    return kPnErrVideoFormatNotSupported;
  }
  const uint32_t bpp = d.samples * bits / 8;
  // Kept in 64 bits so that the test below sees the true size; the image block's fields hold only
  // 32, hence its second limit.
  const uint64_t imageBytes = pixels * bpp;
  // The strip must lie inside the file.
  if (d.stripOffset + imageBytes > length || d.stripOffset + imageBytes > UINT32_MAX)
    return kPnErrVideoFormatNotSupported;

  PnImageFormatInfo& image = format.image;
  image.pixelFormat = code;
  format.nativeFormat = code;
  SetNames(image.name, image.wideName, kPnMediaNameChars, name);
  image.orientation = bottomUp ? kPnBottomToTop : kPnTopToBottom;
  image.width = static_cast<int32_t>(d.width);
  image.height = static_cast<int32_t>(d.height);
  SeqMarkUnknowns(format);
  image.bits = bits;
  image.imageBytes = static_cast<uint32_t>(imageBytes);
  image.bytesPerRow = d.width * bpp;
  // This is where the strip starts, not the length of some header. ReadImageFrame takes the pixel
  // offset of each frame from here.
  image.headerBytes = static_cast<uint32_t>(d.stripOffset);
  image.fileBytes = static_cast<uint32_t>(d.stripOffset + imageBytes);
  // ParseFirstFile passes a side-car path; ReadImageFrame passes null, so single frames do not
  // look for one.
  if (sideCar) SeqReadSideCar(*sideCar, format);
  return kPnErrSuccess;
}

PnErr PnMediaTIF::ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) {
  const PnMediaPath sideCar = SideCarOf(path);
  return ParseHeader(file, &sideCar, clip);
}

PnErr PnMediaTIF::ReadImageFrame(PnImageReadFormat* request) {
  // Each frame's own directory says where its pixels lie: a later frame
  // written by another program may keep them elsewhere, or be another
  // picture altogether.
  return ReadCheckedFrame(
      request,
      [this](PnFile& file, uint64_t& offset) {
        // A scratch record: parsing into the clip's own format would overwrite what the first file
        // set, and there would be nothing left to compare with.
        auto frame = std::make_unique<PnMediaReadFormat>();
        if (ParseHeader(file, nullptr, *frame) != kPnErrSuccess ||
            !SeqFrameMatches(frame->image, SeqReadFormat()->image))
          return false;
        offset = frame->image.headerBytes;
        return true;
      },
      [&](PnFile& file, uint64_t offset) {
        const PnImageFormatInfo& clip = SeqReadFormat()->image;
        // The last argument is the bytes per pixel. A row is width times that number, so the
        // division is exact: 5760 / 1920 = 3. ParseHeader has refused a width of 0.
        return SeqDeliverFrame(file, *request, clip, clip.pixelFormat, offset,
                               clip.bytesPerRow / clip.width);
      });
}
