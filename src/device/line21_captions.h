// EIA-608 (line 21) closed captions on one 720-pixel line of 8-bit 4:2:2 in
// the card's 2vuy byte order (Cb, Y, Cr, Y: pixel n's luma is byte 2n + 1):
// two caption bytes to the analogue waveform and back, plus the moves
// between that line and the card's 10-bit v210 layout so 10-bit frame
// buffers use the same code. Caption bytes pass through untouched: bit 7 is
// whatever parity the caller gave it and decoding returns it unchecked.
#pragma once

#include <cstdint>

class CQMX2Line21Captioner {
 public:
  static constexpr unsigned kPixels = 720;
  static constexpr unsigned kLineBytes = kPixels * 2;
  static constexpr unsigned kDefaultStartOffset = 7;
  // The waveform runs 704 pixels past the start offset.
  static constexpr unsigned kMaxStartOffset = 16;

  CQMX2Line21Captioner();
  ~CQMX2Line21Captioner() = default;

  // Builds the fixed part of the line (black, clock run-in, start bits) with
  // `startOffset` pixels of black ahead of the clock. An offset above 16
  // would not fit the line: it is refused and nothing changes.
  bool InitEncodeBuffer(unsigned startOffset);

  // Writes the two bytes' sixteen bit cells (building the fixed part with
  // the default offset first when none was built) and returns the line.
  unsigned char* EncodeLine(char first, char second);
  unsigned EncodeLineLength() const { return kLineBytes; }

  // One byte's eight cells from the first bit's level pixels on, with the
  // transitions between its bits only; returns the pixel just past it.
  unsigned char* EncodeCharacter(unsigned char* at, char byte);
  // The three-pixel transition between two bit values (non-zero is high).
  unsigned char* EncodeTransition(unsigned char* at, int from, int to);

  // Finds the clock run-in and start bits in the `length` bytes of an 8-bit
  // line and reads the two bytes. When they are not found (or the line is
  // too short to hold them) 0xFF goes to each non-null output and the result
  // is false.
  bool DecodeLine(const unsigned char* line, unsigned length, unsigned char* first,
                  unsigned char* second);
  // The search of DecodeLine: the address of the first data bit's luma (or
  // the line itself when not found), with the outcome in *found. Found
  // means all sixteen data bits lie inside the `length` bytes.
  const unsigned char* CheckDecodeClock(const unsigned char* line, unsigned length, bool* found);
  // Reads the sixteen bits from the address CheckDecodeClock found.
  bool DecodeCharacters(const unsigned char* firstBit, unsigned char* first, unsigned char* second);

  // 8-bit samples to v210 words (each sample shifted left by 2 into its
  // 10-bit field), six pixels to four words. A last group short of six
  // pixels is completed with zero samples, so line10 holds
  // 4 x ceil(pixels / 6) words; line8 is read for 2 x pixels bytes only.
  static bool Pack10BitLineData(const unsigned char* line8, unsigned* line10, unsigned pixels);
  // v210 words back to 8-bit samples (each shifted right by 2): exactly
  // 2 x pixels samples are written, from ceil(2 x pixels / 3) words.
  static bool UnPackAndShift10BitLineData(const unsigned* line10, unsigned char* line8,
                                          unsigned pixels);

  unsigned StartOffset() const { return startOffset_; }
  unsigned DataStart() const { return dataStart_; }

 private:
  unsigned char line_[kLineBytes];
  unsigned startOffset_;
  unsigned dataStart_;
  bool ready_;
};
