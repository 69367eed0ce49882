// The movie handler's tables: the pixel formats it writes, the codes stored
// in a movie's sample descriptions for them (and back), and the stored
// audio codes of its PCM formats.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pn_mov {

// How a written pixel format is stored.
enum Kind : int {
  kPlain = 0,       // frame bytes as they are
  kPadded422 = 1,   // 10-bit 4:2:2 with padded rows
  kDV = 2,          // DV25 or DV50, encoded
  kDVCProHD = 3,    // DVCPRO HD, encoded
};

struct ImageFormat {
  uint32_t code;
  uint32_t bits;
  uint32_t bppNum, bppDen;  // bytes per pixel as a fraction
  const char* name;
  Kind kind;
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
bool IsDVCode(uint32_t internal);           // 'dv26', 'dv51', 'dvhd'
uint32_t PrecompressedCode(uint32_t internal);  // 'dv2c', 'dv5c', 'dvhc'; 0 otherwise

// Stored audio code of a PCM format and byte order.
uint32_t StoredAudioCode(uint32_t audioFormat, bool bigEndian);
// What a stored audio code holds; false for a code that is no PCM we know
// (the format and bits are then 0).
bool AudioFromStoredCode(uint32_t stored, uint32_t& audioFormat, uint32_t& bits,
                         bool& bigEndian);

}  // namespace pn_mov
