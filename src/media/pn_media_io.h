// Small file and byte helpers the media handlers share: 64-bit positions on
// the file layer, file lengths, and reading and writing little- and
// big-endian integers in header buffers.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/pn_err.h"
#include "foundation/pn_file.h"

namespace pn_media {

// The largest width and height the image-sequence readers take.
inline constexpr int32_t kMaxImageSide = 8192;

// Frame files are written in whole 512-byte blocks.
inline constexpr uint64_t RoundUp512(uint64_t bytes) { return (bytes + 511) & ~uint64_t{511}; }

// Moves to a 64-bit offset from the start: 0, kPnErrFailure,
// kPnErrUndefinedHandle.
inline int SeekTo(PnFile& file, uint64_t offset) {
  constexpr uint64_t kStep = 1u << 20;
  if (offset / kStep > INT32_MAX) return kPnErrFailure;
  return file.SeekPnFile(static_cast<int>(offset % kStep), static_cast<int>(offset / kStep),
                         static_cast<int>(kStep), kPnSeekBegin);
}

// The file's length (0 when it cannot be read).
inline uint64_t FileLength(PnFile& file) {
  unsigned int high = 0;
  const unsigned int low = file.GetPnFileSize(&high);
  return static_cast<uint64_t>(high) << 32 | low;
}

// Reads count bytes at offset: 0, or the file layer's failure.
inline int ReadAt(PnFile& file, uint64_t offset, void* buffer, int count) {
  const int r = SeekTo(file, offset);
  return r ? r : file.ReadPnFile(buffer, count, nullptr);
}

// Reads the first bytes of a file, at most max of them: how many were read
// (0 when the file could not be read). Headers that may be longer than a
// small file read this way.
inline uint32_t ReadHead(PnFile& file, void* buffer, uint32_t max) {
  const uint64_t length = FileLength(file);
  const uint32_t count = length < max ? static_cast<uint32_t>(length) : max;
  if (count == 0 || ReadAt(file, 0, buffer, static_cast<int>(count)) != 0) return 0;
  return count;
}

inline int WriteAt(PnFile& file, uint64_t offset, const void* buffer, int count) {
  const int r = SeekTo(file, offset);
  return r ? r : file.WritePnFile(buffer, count, nullptr);
}

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Copies ASCII text into a fixed narrow and wide name pair of n characters.
// The fields live in packed records, so the wide one is written byte-wise.
inline void SetNames(char* narrow, void* wide, int n, const char* text) {
  auto* w = static_cast<uint8_t*>(wide);
  bool ended = false;
  for (int i = 0; i < n; ++i) {
    if (!ended && (!text[i] || i + 1 == n)) ended = true;
    const char c = ended ? 0 : text[i];
    const wchar_t wc = static_cast<wchar_t>(static_cast<unsigned char>(c));
    narrow[i] = c;
    std::memcpy(w + i * sizeof(wchar_t), &wc, sizeof wc);
  }
}

}  // namespace pn_media
