// The movie handler's tables: the pixel formats it writes with the DV
// codecs behind three of them (encoder flags, the frame sizes each encodes,
// the code of a frame handed over already coded), the codes stored in a
// movie's sample descriptions for them (and back, with the raster DVCPRO HD
// is coded at), the field codes of the 'fiel' atom, and the stored audio
// codes of its PCM formats.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pn_mov {

// How a written pixel format is stored.
enum Kind : int {
  kPlain = 0,      // frame bytes as they are
  kPadded422 = 1,  // 10-bit 4:2:2 with padded rows
  kDV = 2,         // DV25 or DV50, encoded
  kDVCProHD = 3,   // DVCPRO HD, encoded
};

struct Raster {
  int width, height;
  // The field-rate system the raster belongs to: 50 (25 and 50 frames per
  // second), 60 (every other rate), or 0 for both.
  int system;
};

// A DV codec: how the encoder is asked for it and what it takes.
struct DVCodec {
  const char* name;        // in messages
  uint32_t flags60;        // encoder flags at the 60-Hz field rates
  uint32_t flags50;        // and at 25 and 50 frames per second
  uint32_t precompressed;  // the code of a frame handed over already coded
  Raster rasters[5];       // the frame sizes it encodes; the rest zero
  // Full-width 4:2:2 sources the encoder narrows itself, by height (DVCPRO
  // HD); zero for none.
  Raster fullRasters[2];

  // Whether it encodes the raster at a rate of the 50-Hz system or not.
  bool Encodes(int width, int height, bool fiftyHertz) const;
  // The full-width source raster of a picture height; null for none.
  const Raster* FullRaster(int height) const;
};
// Encoder flag: a picture of 16:9 pixel aspect (1.2, as DV stores it).
inline constexpr uint32_t kDVWide = 4;

struct ImageFormat {
  uint32_t code;
  uint32_t bits;
  uint32_t bppNum, bppDen;  // bytes per pixel as a fraction
  const char* name;
  Kind kind;
  const DVCodec* dv;  // the codec of kDV and kDVCProHD rows; null otherwise
};

inline constexpr int kNumImageFormats = 15;
extern const ImageFormat kImageFormats[kNumImageFormats];
// The row of an internal code, or null.
const ImageFormat* FindImageFormat(uint32_t code);

// A movie's field-rate class: 50-Hz systems (25 and 50 frames per second)
// or everything else.
bool IsFiftyHertz(double framesPerSecond);

// The code stored for an internal pixel code (the code itself when the
// table has no row for it).
uint32_t StoredVideoCode(uint32_t internal, int height, bool fiftyHertz);
// The internal code a stored code is read as, given the description's
// depth (which tells the 'raw ' layouts apart); 0 for a code we do not read.
uint32_t InternalVideoCode(uint32_t stored, int depth);
// Depth of the sample description for a stored code of an internal code.
uint16_t StoredVideoDepth(uint32_t stored, uint32_t internal);
// 16-bit RGB ('RGB ') is held in memory as little-endian words and stored
// in movies as 'b48r', big-endian: the handler turns the words at its edge,
// on writing and on reading.
bool StoresBigEndianWords(uint32_t internal);
void SwapWords16(uint8_t* data, size_t bytes);
bool IsDVCode(uint32_t internal);               // 'dv26', 'dv51', 'dvhd'
uint32_t PrecompressedCode(uint32_t internal);  // 'dv2c', 'dv5c', 'dvhc'; 0 otherwise

// The raster a DVCPRO HD picture of a stored code and height is coded at,
// narrower than the stored size, and its pixel aspect; null for another
// code.
struct CodedRaster {
  uint32_t stored;
  int height;  // 0: any height the rows before did not take
  int width;
  int32_t parNum, parDen;
};
const CodedRaster* DVCProHDCodedRaster(uint32_t stored, int height);

// The 'fiel' atom of a field order: fields per frame and the detail code.
struct FieldCodes {
  int32_t fieldOrder;
  int fields;
  int detail;
};
const FieldCodes& FieldCodesOf(int32_t fieldOrder);

// Stored audio code of a PCM format and byte order.
uint32_t StoredAudioCode(uint32_t audioFormat, bool bigEndian);
// What a stored audio code holds; false for a code that is no PCM we know
// (the format and bits are then 0).
bool AudioFromStoredCode(uint32_t stored, uint32_t& audioFormat, uint32_t& bits, bool& bigEndian);

}  // namespace pn_mov
