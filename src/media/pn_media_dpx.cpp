/*
 * Translates between clip formats and DPX headers in both byte orders. For writing,
 * SetUpWriteImage finds the pixel format's row in kFormats, works out the row layout and fills a
 * header template once; StampFrame then changes just the time code and user bits in it for a
 * frame. For reading, ParseHeader takes the format from the first file and holds later files to
 * its byte order, kept in bigEndian_. Rate and time code come from a side-car or, failing that,
 * from the first header, and ReadFrameMetaData counts on from there.
 */
#include "media/pn_media_dpx.h"

#include "media/pn_media_registry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "media/pn_media_dpx_header.h"
#include "media/pn_media_io.h"
#include "media/pn_media_metadata.h"

using namespace pn_media;

namespace {

// What each pixel format is written as.
struct DpxFormat {
  uint32_t code;
  const char* name;  // the narrow name adds " T2B" / " B2T" for RGB
  bool rgb;          // 10-bit RGB, four bytes a pixel
  // Copied to bigEndian_ when a clip is set up, and so decides how each header field is stored.
  bool bigEndian;
  uint8_t descriptor;
  uint8_t transfer;
  uint8_t bits;
  // The reference codes written to the header. ParseHeader relies on the pair 64 and 940 to tell
  // kPixFmt_11rQ from kPixFmt_11rb, which otherwise have the same description.
  uint32_t refLow;
  uint32_t refHigh;
};

constexpr uint8_t kDescriptorRgb = 50;
constexpr uint8_t kDescriptorRgba = 51;
constexpr uint8_t kDescriptorCbYCrY = 100;
constexpr uint8_t kTransferLinear = 2;
// The one transfer value ParseHeader looks for; a file with another value is read as linear.
constexpr uint8_t kTransferLog = 3;

// ParseHeader uses the row of the code it has chosen without a null test, so each code it can
// assign needs a row here. The last two rows are for writing and have no entry in kWriteFormats.
constexpr DpxFormat kFormats[] = {
    // clang-format off
    {kPixFmt_10rb, PN_DPX_NAME_10RB, true, true, kDescriptorRgb, kTransferLog, 10, 0, 1023},
    {kPixFmt_10rl, PN_DPX_NAME_10RL, true, false, kDescriptorRgb, kTransferLog, 10, 0, 1023},
    {kPixFmt_11rb, PN_DPX_NAME_11RB, true, true, kDescriptorRgb, kTransferLinear, 10, 0, 1023},
    {kPixFmt_11rl, PN_DPX_NAME_11RL, true, false, kDescriptorRgb, kTransferLinear, 10, 0, 1023},
    {kPixFmt_11rQ, PN_DPX_NAME_11RQ, true, true, kDescriptorRgb, kTransferLinear, 10, 64, 940},
    {kPixFmt_10yb, "10-bit YUV 4:2:2", false, true, kDescriptorCbYCrY, kTransferLinear, 10, 0, 1023},
    {kPixFmt_rgba, "8-bit RGBA 4444 (LE)", false, false, kDescriptorRgba, kTransferLinear, 8, 0, 255},
    // clang-format on
};

// Returns null for a code without a row, which SetUpWriteImage reports as an unsupported format.
const DpxFormat* FindFormat(uint32_t code) {
  for (const DpxFormat& f : kFormats)
    if (f.code == code) return &f;
  return nullptr;
}

// Each RGB code appears once per row order. The names are the same text that SetUpWriteImage and
// ParseHeader build from the kFormats name and the suffix.
constexpr PnMediaSeqHandler::WriteFormatRow kWriteFormats[] = {
    {kPixFmt_10rb, PN_DPX_NAME_10RB " T2B", kPnTopToBottom, 10},
    {kPixFmt_10rb, PN_DPX_NAME_10RB " B2T", kPnBottomToTop, 10},
    {kPixFmt_10rl, PN_DPX_NAME_10RL " T2B", kPnTopToBottom, 10},
    {kPixFmt_10rl, PN_DPX_NAME_10RL " B2T", kPnBottomToTop, 10},
    {kPixFmt_11rb, PN_DPX_NAME_11RB " T2B", kPnTopToBottom, 10},
    {kPixFmt_11rb, PN_DPX_NAME_11RB " B2T", kPnBottomToTop, 10},
    {kPixFmt_11rl, PN_DPX_NAME_11RL " T2B", kPnTopToBottom, 10},
    {kPixFmt_11rl, PN_DPX_NAME_11RL " B2T", kPnBottomToTop, 10},
    {kPixFmt_11rQ, PN_DPX_NAME_11RQ " T2B", kPnTopToBottom, 10},
    {kPixFmt_11rQ, PN_DPX_NAME_11RQ " B2T", kPnBottomToTop, 10},
};

// 10-bit 4:2:2 rows are laid out in v210 groups: 48 pixels in 128 bytes.
constexpr uint32_t kGroupPixels = 48;
// This is eight of the basic v210 units, each 6 pixels in 16 bytes.
constexpr uint32_t kGroupBytes = 128;

constexpr uint32_t kUndefined = 0xFFFFFFFF;
// The industry header's television fields lie before here; a file whose
// pixels start earlier (a generic header only) has none.
constexpr size_t kTelevisionEnd = PN_DPX_AT(horizontalSampleRate);

// The frame rates a header's rate is read as: by its integral part.
struct HeaderRate {
  // The integral part is enough to separate the 1001-based rates from the whole ones: 23.976 gives
  // 23 and 24.0 gives 24.
  int whole;
  PnTimeCodeType type;
  // Frames per second are scale divided by rate, so 30000 and 1001 mean about 29.97.
  uint32_t scale, rate;
};
// The time code types stop at 30, so 50 frames per second takes the 25 type, and 59.94 and 60 take
// the 30 type.
constexpr HeaderRate kHeaderRates[] = {
    {23, kPnTimeCodeType24, 24000, 1001}, {24, kPnTimeCodeType24, 24000, 1000},
    {25, kPnTimeCodeType25, 25000, 1000}, {29, kPnTimeCodeType30, 30000, 1001},
    {30, kPnTimeCodeType30, 30000, 1000}, {50, kPnTimeCodeType25, 50000, 1000},
    {59, kPnTimeCodeType30, 60000, 1001}, {60, kPnTimeCodeType30, 60000, 1000},
};

// The row of a rate field, when the header holds it (it lies before the
// pixels) and it names a rate of the table; other programs fill only one
// of the two rate fields and leave the other 0 or undefined.
const HeaderRate* RateAt(const pn_media::FilmHeader& h, size_t at, uint32_t dataOffset) {
  // All four bytes must lie before the pixels. The film rate at byte 1724 needs a dataOffset of at
  // least 1728; with less, pixel data would be read as a rate.
  if (dataOffset < at + 4) return nullptr;
  const float fps = h.GetF32(at);
  // An undefined field has all bits set, which is a NaN as a float and fails isfinite. The upper
  // bound keeps the conversion to int in range.
  if (!std::isfinite(fps) || fps <= 0 || fps > 1000) return nullptr;
  const int whole = static_cast<int>(fps);
  // A rate outside the table, such as 48, gives null, just as an empty field does.
  for (const HeaderRate& r : kHeaderRates)
    if (r.whole == whole) return &r;
  return nullptr;
}

// The time code and user bits are kept with hours in their first byte; a
// DPX file holds them as a 32-bit value with hours in the top byte.
uint32_t SwapBytes(uint32_t v) {
  // Reverses the four bytes: 0x01020304 becomes 0x04030201. Swapping twice restores the value, so
  // the same function serves reading and writing.
  return (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
}

}  // namespace

PnMediaDPX::PnMediaDPX()
    : PnMediaFilmSeq(PnMediaFormatOf(PnMediaFormatId::DPX), kWriteFormats,
                     static_cast<int32_t>(sizeof kWriteFormats / sizeof kWriteFormats[0])) {}

PN_MEDIA_FACTORY(DPX, PnMediaDPX)

PnMediaDPX::~PnMediaDPX() = default;

int32_t PnMediaDPX::CanWriteMetaData() { return 1; }

PnErr PnMediaDPX::GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) {
  return PnMediaDescribeMetaData(PnMetaDataWrites::kInFile, out);
}

PnErr PnMediaDPX::ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) {
  // Without an open clip there is no read format to count from, so the caller's record is cleared
  // and the call fails.
  if (!SeqOpenForReading()) {
    if (meta) std::memset(meta, 0, sizeof *meta);
    return kPnErrFailure;
  }
  const PnFileMetaData& clip = SeqReadFormat()->metaData;
  // UINT32_MAX in these fields is the mark TakeHeaderRateAndTimeCode leaves when it found a time
  // code but no rate.
  if (clip.timeCodeScale != UINT32_MAX && clip.timeCodeRate != UINT32_MAX)
    return PnMediaFrameTimeCode(clip, frame, meta);
  // A header whose frame rate said nothing: count the frames at the time
  // code's own rate, and report no base.
  auto counted = std::make_unique<PnFileMetaData>(clip);
  // The rate is put into a copy, so the clip keeps its marks and later calls come this way again.
  // A time code taken from a header without a rate has the 24 type, so it is counted at 24000 over
  // 1000.
  counted->timeCodeScale = counted->timeCodeType == kPnTimeCodeType24   ? 24000
                           : counted->timeCodeType == kPnTimeCodeType25 ? 25000
                                                                        : 30000;
  counted->timeCodeRate = 1000;
  const PnErr r = PnMediaFrameTimeCode(*counted, frame, meta, false);
  // The rate was assumed only for counting, so the fields that would present it as known are
  // cleared again.
  if (r == kPnErrSuccess) {
    meta->timeCodeType = 0;
    meta->dropFrame = 0;
    meta->timeCodeScale = meta->timeCodeRate = 0;
  }
  return r;
}

// ---- writing ----

PnErr PnMediaDPX::SetUpWriteImage(PnMediaWriteFormat& clip) {
  PnImageFormatInfo& image = clip.image;
  const DpxFormat* f = FindFormat(image.pixelFormat);
  if (!f || !FilmOrientationWritable(image.orientation) || image.width <= 0 || image.height <= 0)
    return kPnErrVideoFormatNotSupported;
  const uint64_t width = static_cast<uint32_t>(image.width);
  // Four bytes a pixel fits both the packed 10-bit RGB words and 8-bit RGBA; only the 4:2:2 format
  // replaces these values.
  uint64_t rowBytes = width * 4;
  uint64_t storedPixels = width;
  uint32_t lineEndPadding = 0;
  if (f->descriptor == kDescriptorCbYCrY) {
    // Whole v210 groups a row, whatever the width; the header says how
    // many bytes of each row follow the last component.
    const uint64_t groups = (width + kGroupPixels - 1) / kGroupPixels;
    // A width of 1280 needs 27 groups, which makes 3456 bytes and 1296 stored pixels a row.
    rowBytes = groups * kGroupBytes;
    storedPixels = groups * kGroupPixels;
    // A pixel has two components and a 32-bit word holds three, so the used part is rounded up to
    // whole words. For 1280 pixels, 2560 components take 854 words or 3416 bytes, leaving 40 of
    // the 3456; for 1920 pixels nothing is left over.
    lineEndPadding = static_cast<uint32_t>(rowBytes - (2 * width + 2) / 3 * 4);
  }
  const uint64_t imageBytes = rowBytes * static_cast<uint32_t>(image.height);
  if (imageBytes > INT32_MAX) return kPnErrVideoFormatNotSupported;
  image.bits = f->bits;
  SetNames(image.name, image.wideName, kPnMediaNameChars, f->name);
  // This replaces the narrow name that SetNames has just set, so it must come after it; the wide
  // name stays without the row order.
  if (f->rgb)
    std::snprintf(image.name, sizeof image.name, "%s %s", f->name,
                  image.orientation == kPnTopToBottom ? "T2B" : "B2T");
  image.imageBytes = static_cast<uint32_t>(imageBytes);
  image.storedPixelsPerRow = static_cast<uint32_t>(storedPixels);
  image.bytesPerRow = static_cast<uint32_t>(rowBytes);
  uint32_t imageEndPadding = 0;
  // The header needs both image.fileBytes and the padding after the image, so they are settled
  // before SetUpHeader runs.
  if (!CompleteFileBytes(image, &imageEndPadding)) return kPnErrVideoFormatNotSupported;
  if (!NewTemplate()) return kPnErrOutOfMemory;
  // Set before SetUpHeader, which encodes the template with it. StampFrame later uses the same
  // value, so its fields match the rest of the header.
  bigEndian_ = f->bigEndian;
  SetUpHeader(clip, f->descriptor, f->transfer, f->refLow, f->refHigh, lineEndPadding,
              imageEndPadding);
  return kPnErrSuccess;
}

void PnMediaDPX::SetUpHeader(const PnMediaWriteFormat& clip, uint8_t descriptor, uint8_t transfer,
                             uint32_t refLow, uint32_t refHigh, uint32_t lineEndPadding,
                             uint32_t imageEndPadding) {
  const PnImageFormatInfo& image = clip.image;
  FilmHeader h(Template(), bigEndian_);
  // File information.
  h.U32(PN_DPX_AT(magic), 0x53445058);  // "SDPX" in the file's byte order
  h.U32(PN_DPX_AT(imageOffset), FilmHeader::kSize);
  h.Text(PN_DPX_AT(version), sizeof DpxHeader::version, "V1.0");
  h.U32(PN_DPX_AT(fileSize), image.fileBytes);
  // A ditto key of 1 says the header is not the same in each frame, as StampFrame changes it.
  h.U32(PN_DPX_AT(dittoKey), 1);
  h.U32(PN_DPX_AT(genericSize), PN_DPX_AT(filmEdgeCode));
  h.U32(PN_DPX_AT(industrySize), sizeof(DpxHeader) - PN_DPX_AT(filmEdgeCode));
  h.U32(PN_DPX_AT(userSize), 0);
  // One char longer than the reel name, because a name that fills its whole field may have no
  // terminator; the zero added after the copy ends it in that case.
  char creator[sizeof clip.metaData.reelName + 1] = "QOR";
  if (clip.metaData.flags & kPnMetaReelName) {
    std::memcpy(creator, clip.metaData.reelName, sizeof clip.metaData.reelName);
    creator[sizeof clip.metaData.reelName] = 0;
  }
  h.Text(PN_DPX_AT(creator), sizeof DpxHeader::creator, creator);
  h.Text(PN_DPX_AT(project), sizeof DpxHeader::project, "none");
  h.U32(PN_DPX_AT(encryptionKey), kUndefined);
  // Image information: one element.
  h.U16(PN_DPX_AT(orientation), image.orientation == kPnTopToBottom ? 0 : 2);
  h.U16(PN_DPX_AT(elementCount), 1);
  h.U32(PN_DPX_AT(pixelsPerLine), static_cast<uint32_t>(image.width));
  h.U32(PN_DPX_AT(linesPerElement), static_cast<uint32_t>(image.height));
  h.U32(PN_DPX_ELEMENT_AT(0, dataSign), 0);
  h.U32(PN_DPX_ELEMENT_AT(0, refLowData), refLow);
  h.F32(PN_DPX_ELEMENT_AT(0, refLowQuantity), 0.0f);
  h.U32(PN_DPX_ELEMENT_AT(0, refHighData), refHigh);
  h.F32(PN_DPX_ELEMENT_AT(0, refHighQuantity), 1023.0f);
  h.U8(PN_DPX_ELEMENT_AT(0, descriptor), descriptor);
  h.U8(PN_DPX_ELEMENT_AT(0, transfer), transfer);
  h.U8(PN_DPX_ELEMENT_AT(0, colorimetric), 0);
  h.U8(PN_DPX_ELEMENT_AT(0, bitSize), static_cast<uint8_t>(image.bits));
  h.U16(PN_DPX_ELEMENT_AT(0, packing), 1);  // filled to 32-bit words
  h.U16(PN_DPX_ELEMENT_AT(0, encoding), 0);
  // The pixels follow the header directly, so this repeats the imageOffset written above.
  h.U32(PN_DPX_ELEMENT_AT(0, dataOffset), FilmHeader::kSize);
  // Zero except for 4:2:2 rows whose width leaves part of the last group unused.
  h.U32(PN_DPX_ELEMENT_AT(0, endOfLinePadding), lineEndPadding);
  h.U32(PN_DPX_ELEMENT_AT(0, endOfImagePadding), imageEndPadding);
  // Elements 2 to 8 are unused: every field but the description undefined.
  for (size_t e = 1; e < 8; ++e)
    h.Fill(PN_DPX_ELEMENT_AT(e, dataSign), offsetof(DpxImageElement, description), 0xFF);
  // Orientation information.
  h.U32(PN_DPX_AT(xOffset), 0);
  // Y offset, centres and full-frame size.
  h.Fill(PN_DPX_AT(yOffset), PN_DPX_AT(sourceFileName) - PN_DPX_AT(yOffset), 0xFF);
  h.Text(PN_DPX_AT(inputDevice), sizeof DpxHeader::inputDevice, "QOR");
  h.Fill(PN_DPX_AT(border), sizeof DpxHeader::border, 0xFF);  // border validity
  h.U32(PN_DPX_AT(aspect[0]), static_cast<uint32_t>(image.parNum));
  h.U32(PN_DPX_AT(aspect[1]), static_cast<uint32_t>(image.parDen));
  // Film information.
  h.U32(PN_DPX_AT(framePosition), kUndefined);
  h.U32(PN_DPX_AT(sequenceLength), kUndefined);
  h.U32(PN_DPX_AT(heldCount), 1);
  // A clip without a rate gets all bits set, which RateAt rejects when the file is read back, and
  // the division by zero is avoided.
  if (clip.timeRate)
    h.F32(PN_DPX_AT(frameRate),
          static_cast<float>(static_cast<double>(clip.timeScale) / clip.timeRate));
  else
    h.U32(PN_DPX_AT(frameRate), kUndefined);
  h.U32(PN_DPX_AT(shutterAngle), kUndefined);
  h.Text(PN_DPX_AT(slate), sizeof DpxHeader::slate, "none");
  // Television information: time code and user bits per frame.
  h.Fill(PN_DPX_AT(interlace), PN_DPX_AT(zero) - PN_DPX_AT(interlace), 0xFF);
  // Covers the ten floats from byte 1932 up to 1972. The byte named zero, between the two fills,
  // keeps the template's 0, and the time code and user bits are left to StampFrame.
  h.Fill(PN_DPX_AT(horizontalSampleRate), PN_DPX_AT(reserved5) - PN_DPX_AT(horizontalSampleRate),
         0xFF);
}

void PnMediaDPX::StampFrame(const PnImageWriteFormat& request) {
  FilmHeader h(Template(), bigEndian_);
  const PnFrameMetaData& m = request.frameMetaData;
  const bool has = (m.flags & kPnFrameMetaTimeCode) != 0;
  // Both fields are written even when the frame has no time code; otherwise the value of the frame
  // stamped before would remain in the shared template.
  h.U32(PN_DPX_AT(timeCode), has ? SwapBytes(m.timeCode) : 0);
  h.U32(PN_DPX_AT(userBits), has ? SwapBytes(m.userBits) : 0);
}

// Gives the code the pixels are to be converted to, which can differ from the clip's code. Only
// the conversion changes: the header was filled from the kPixFmt_11rQ row and still states 64 to
// 940.
uint32_t PnMediaDPX::TargetFormat(const PnImageWriteFormat& request) {
  const uint32_t code = SeqWriteFormat()->image.pixelFormat;
  // Pixels already in SMPTE range are written as they are.
  if (code == kPixFmt_11rQ && (request.flags & kPnWriteSourceIsSmpteRange)) return kPixFmt_11rb;
  return code;
}

// ---- reading ----

PnErr PnMediaDPX::ParseHeader(const PnMediaPath* path, const uint8_t* header, uint64_t fileLength,
                              PnMediaReadFormat& format, bool first) {
  // The magic number shows the byte order: the bytes S, D, P, X in this sequence mean big-endian,
  // and anything else is handled as little-endian.
  const bool big = std::memcmp(header, "SDPX", 4) == 0;
  // The clip's pixel format depends on the byte order, so a later file with the other order fails
  // instead of being read with its bytes reversed.
  if (!first && big != bigEndian_) return kPnErrFailure;
  const FilmHeader h(header, big);
  PnImageFormatInfo& image = format.image;
  const uint16_t orientation = h.GetU16(PN_DPX_AT(orientation));
  // Values other than 0, 2 and 6 are refused, which leaves out images whose lines run in another
  // direction.
  if (orientation == 0)
    image.orientation = kPnTopToBottom;
  else if (orientation == 2 || orientation == 6)
    image.orientation = kPnBottomToTop;
  else
    return kPnErrVideoFormatNotSupported;
  const uint32_t lineEnd = h.GetU32(PN_DPX_ELEMENT_AT(0, endOfLinePadding));
  const uint32_t width = h.GetU32(PN_DPX_AT(pixelsPerLine));
  const uint32_t height = h.GetU32(PN_DPX_AT(linesPerElement));
  // Line padding may be 0 or undefined, both taken as rows that follow one another directly. Our
  // own 4:2:2 and RGBA files are turned away here by their descriptor.
  if (h.GetU8(PN_DPX_ELEMENT_AT(0, bitSize)) != 10 ||
      h.GetU16(PN_DPX_ELEMENT_AT(0, packing)) != 1 || (lineEnd != 0 && lineEnd != kUndefined) ||
      h.GetU8(PN_DPX_ELEMENT_AT(0, descriptor)) != kDescriptorRgb || width < 1 ||
      width > kMaxImageSide || height < 1 || height > kMaxImageSide)
    return kPnErrVideoFormatNotSupported;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  // The start of the pixels is taken from the file information, not from the element's own
  // dataOffset. It also tells below which header fields the file really has.
  const uint32_t dataOffset = h.GetU32(PN_DPX_AT(imageOffset));
  if (!CompleteReadFormat(format, dataOffset, fileLength, first))
    return kPnErrVideoFormatNotSupported;

  // Log is tested first, so the reference codes matter only for other transfers. Big-endian with
  // 64 and 940 becomes kPixFmt_11rQ; little-endian with the same codes becomes kPixFmt_11rl. Both
  // little-endian cases have kPixFmt_10RG as their native format.
  if (h.GetU8(PN_DPX_ELEMENT_AT(0, transfer)) == kTransferLog) {
    image.pixelFormat = big ? kPixFmt_10rb : kPixFmt_10rl;
    format.nativeFormat = big ? kPixFmt_10rb : kPixFmt_10RG;
  } else if (big && h.GetU32(PN_DPX_ELEMENT_AT(0, refLowData)) == 64 &&
             h.GetU32(PN_DPX_ELEMENT_AT(0, refHighData)) == 940) {
    image.pixelFormat = format.nativeFormat = kPixFmt_11rQ;
  } else if (big) {
    image.pixelFormat = format.nativeFormat = kPixFmt_11rb;
  } else {
    image.pixelFormat = kPixFmt_11rl;
    format.nativeFormat = kPixFmt_10RG;
  }
  // Named as the same code is when written.
  char fullName[kPnMediaNameChars];
  std::snprintf(fullName, sizeof fullName, "%s %s", FindFormat(image.pixelFormat)->name,
                image.orientation == kPnTopToBottom ? "T2B" : "B2T");
  SetNames(image.name, image.wideName, kPnMediaNameChars, fullName);
  // Aspect, rate and time code belong to the clip and come from its first file; later files are
  // only checked and described.
  if (!first) return kPnErrSuccess;
  // The pixel aspect of the orientation header, when the file has one.
  if (dataOffset >= PN_DPX_AT(aspect) + sizeof DpxHeader::aspect) {
    const uint32_t across = h.GetU32(PN_DPX_AT(aspect[0])), down = h.GetU32(PN_DPX_AT(aspect[1]));
    // Undefined, zero and values too large for int32_t leave the aspect as it was. Both numbers
    // must pass, so half a ratio is never taken.
    if (across >= 1 && across <= INT32_MAX && down >= 1 && down <= INT32_MAX) {
      image.parNum = static_cast<int32_t>(across);
      image.parDen = static_cast<int32_t>(down);
    }
  }

  // Stored only once the first file has passed the checks, so a refused file does not change it.
  bigEndian_ = big;
  // The side-car our writer puts beside a clip's first file; then that of a
  // clip numbered from 1 (its number run rewritten as 0...01).
  if (path && SeqReadSideCar(SideCarOf(*path), format)) return kPnErrSuccess;
  // Tried when the opened file does not start its clip's numbering; a path without a number before
  // the extension has no such neighbour. If either side-car is read, the header's rate and time
  // code are not used.
  if (path && path->DigitsBefore(path->ExtensionDot()) > 0 &&
      SeqReadSideCar(SideCarOf(path->WithNumber(1)), format))
    return kPnErrSuccess;
  TakeHeaderRateAndTimeCode(header, big, dataOffset, format);
  return kPnErrSuccess;
}

void PnMediaDPX::TakeHeaderRateAndTimeCode(const uint8_t* header, bool big, uint32_t dataOffset,
                                           PnMediaReadFormat& format) {
  const FilmHeader h(header, big);
  const HeaderRate* rate = RateAt(h, PN_DPX_AT(frameRate), dataOffset);
  // The film field wins when both name a known rate. If neither does, timeScale and timeRate keep
  // what they held.
  if (!rate) rate = RateAt(h, PN_DPX_AT(temporalSampleRate), dataOffset);
  if (rate) {
    format.timeScale = rate->scale;
    format.timeRate = rate->rate;
  }
  // The rate fields are tested one by one, but the time code is taken only if the header reaches
  // byte 1932, past the start of the television fields.
  if (dataOffset < kTelevisionEnd) return;
  const uint32_t word = h.GetU32(PN_DPX_AT(timeCode));
  if (word == kUndefined) return;
  PnFileMetaData& m = format.metaData;
  m.flags |= kPnMetaTimeCode;
  m.timeCode = SwapBytes(word);
  m.userBits = 0;
  m.dropFrame = 0;
  m.timeCodeType = kPnTimeCodeType24;
  // Marks the rate as unknown for ReadFrameMetaData, together with the 24 type set above; both
  // stand unless a rate was found.
  m.timeCodeScale = m.timeCodeRate = UINT32_MAX;
  if (rate) {
    m.timeCodeType = rate->type;
    m.timeCodeScale = rate->scale;
    m.timeCodeRate = rate->rate;
  }
}
