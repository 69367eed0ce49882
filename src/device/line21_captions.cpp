/*
 * Draws two caption bytes as a luma waveform on a line of 8-bit 4:2:2 samples and reads them back.
 * Encoding keeps one line buffer in the object: InitEncodeBuffer lays down black, clock and start
 * bits, and EncodeLine then rewrites the sixteen data cells, so one preparation serves many lines.
 * Decoding uses no object state: CheckDecodeClock locates the clock by its edges and hands
 * DecodeCharacters the address of the first bit's luma. Both directions depend on the same
 * 27-pixel cell.
 */
#include "device/line21_captions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kBlack = 16;
constexpr unsigned char kHigh = 126;
constexpr unsigned char kChroma = 128;
constexpr int kCell = 27;         // pixels of one bit cell
constexpr int kLevelPixels = 24;  // after its three-pixel transition
constexpr int kClockThreshold = 70;
constexpr int kDataThreshold = 71;

// clang-format off
// One cycle of the clock run-in.
constexpr unsigned char kClock[kCell] = {16,  17,  22,  29,  38,  49,  61, 74, 86,
                                         98,  108, 116, 122, 125, 125, 122, 116, 108,
                                         98,  86,  74,  61,  49,  38,  29,  22,  17};
// clang-format on

constexpr unsigned char kRise[3] = {36, 71, 106};
constexpr unsigned char kFall[3] = {106, 71, 36};

unsigned char* PutPixels(unsigned char* at, unsigned char luma, int count) {
  for (int i = 0; i < count; ++i) {
    *at++ = kChroma;
    *at++ = luma;
  }
  return at;
}

// Luma of pixel n inside a line of `length` bytes, -1 outside it.
struct LumaReader {
  const unsigned char* line;
  unsigned length;
  // A pixel outside the line reads as -1, which High and Low both reject, so a search that runs
  // off a short line fails instead of reading past it.
  int operator()(int n) const {
    if (n < 0 || unsigned(2 * n + 1) >= length) return -1;
    return line[2 * n + 1];
  }
  bool High(int n, int threshold) const { return (*this)(n) > threshold; }
  bool Low(int n, int threshold) const {
    const int v = (*this)(n);
    return v >= 0 && v <= threshold;
  }
};

}  // namespace

CQMX2Line21Captioner::CQMX2Line21Captioner()
    : line_{},
      startOffset_(kDefaultStartOffset),
      dataStart_(kDefaultStartOffset + 270),
      ready_(false) {}

// With offset 7 the clock fills pixels 14 to 202, the start bit rises over 248 to 250 and stays
// high from 251 to 276, and dataStart_ is 277. The largest offset, 16, puts the closing transition
// of EncodeLine on pixels 717 to 719, the end of the line.
bool CQMX2Line21Captioner::InitEncodeBuffer(unsigned startOffset) {
  if (startOffset > kMaxStartOffset) return false;
  const int s = int(startOffset);
  // Blackening the whole line also wipes data cells drawn for an earlier offset, which the new
  // cells may not cover.
  unsigned char* at = PutPixels(line_, kBlack, int(kPixels));
  at = line_ + 2 * (s + 7);
  for (int cycle = 0; cycle < 7; ++cycle) {
    for (unsigned char luma : kClock) at = PutPixels(at, luma, 1);
  }
  at = line_ + 2 * (s + 241);  // the two low start bits stay black
  for (unsigned char luma : kRise) at = PutPixels(at, luma, 1);
  PutPixels(at, kHigh, 26);
  startOffset_ = startOffset;
  dataStart_ = startOffset + 270;
  ready_ = true;
  return true;
}

// Equal values hold their level for the three pixels, so neighbouring bits of the same value join
// without a dip.
unsigned char* CQMX2Line21Captioner::EncodeTransition(unsigned char* at, int from, int to) {
  const bool high0 = from != 0, high1 = to != 0;
  for (int i = 0; i < 3; ++i) {
    unsigned char luma = high0 ? (high1 ? kHigh : kFall[i]) : (high1 ? kRise[i] : kBlack);
    at = PutPixels(at, luma, 1);
  }
  return at;
}

// Bits go out lowest first. Eight levels and seven transitions take 8 x 24 + 7 x 3 = 213 pixels;
// the edges into bit 0 and out of bit 7 depend on the neighbours, so EncodeLine draws them.
unsigned char* CQMX2Line21Captioner::EncodeCharacter(unsigned char* at, char byte) {
  const auto bits = static_cast<unsigned char>(byte);
  for (int bit = 0; bit < 8; ++bit) {
    const int level = (bits >> bit) & 1;
    if (bit > 0) at = EncodeTransition(at, (bits >> (bit - 1)) & 1, level);
    at = PutPixels(at, level ? kHigh : kBlack, kLevelPixels);
  }
  return at;
}

// The result points into the object's own buffer, so the next EncodeLine or InitEncodeBuffer
// changes what the caller holds.
unsigned char* CQMX2Line21Captioner::EncodeLine(char first, char second) {
  if (!ready_) InitEncodeBuffer(kDefaultStartOffset);
  const auto a = static_cast<unsigned char>(first), b = static_cast<unsigned char>(second);
  // One pixel before the data start, so the high start bit keeps 25 full
  // pixels and the first cell's transition leaves it.
  unsigned char* at = line_ + 2 * (dataStart_ - 1);
  at = EncodeTransition(at, 1, a & 1);
  at = EncodeCharacter(at, first);
  // Bit 7 of the first byte leads into bit 0 of the second; after the second byte the line returns
  // to black.
  at = EncodeTransition(at, a >> 7, b & 1);
  at = EncodeCharacter(at, second);
  EncodeTransition(at, b >> 7, 0);
  return line_;
}

const unsigned char* CQMX2Line21Captioner::CheckDecodeClock(const unsigned char* line,
                                                            unsigned length, bool* found) {
  auto finish = [found](bool ok) {
    if (found) *found = ok;
  };
  finish(false);
  if (line == nullptr) return line;
  const LumaReader luma{line, length};

  // The clock's first rising edge, where a card or deck puts it.
  int k = 11;
  while (k <= 30 && !(luma.Low(k - 1, kClockThreshold) && luma.High(k, kClockThreshold))) ++k;
  if (k > 30) return line;
  const int b = k - 1;
  // Each cycle is probed near its peak and its trough. A line encoded with offset 7 first exceeds
  // 70 at pixel 21, so b is 20 and the first probes, pixels 27 and 40, find 125 and 17.
  for (int cycle = 0; cycle < 7; ++cycle) {
    if (!luma.High(b + 7 + kCell * cycle, kClockThreshold) ||
        !luma.Low(b + 20 + kCell * cycle, kClockThreshold)) {
      return line;
    }
  }
  // The last clock peak pins the bit grid.
  int m = b + 156;
  while (m <= b + 168 && !luma.High(m, kClockThreshold)) ++m;
  // Low one and two cells after the peak's edge and high three cells after it is the start
  // pattern. With offset 7, m is 183, the probes are pixels 210, 237 and 264, and the first data
  // bit is read at 291, in the middle of its level pixels 279 to 302.
  if (!luma.Low(m + 27, kClockThreshold) || !luma.Low(m + 54, kClockThreshold) ||
      !luma.High(m + 81, kClockThreshold)) {
    return line;
  }
  if (luma(m + 324 + 7 * kCell) < 0) return line;  // the last data bit lies outside
  finish(true);
  return line + 2 * (m + 108) + 1;
}

// firstBit addresses a luma byte, so 54 bytes further is the luma one cell later. Nothing is
// bounds-checked here: the address must come from a search that reported success.
bool CQMX2Line21Captioner::DecodeCharacters(const unsigned char* firstBit, unsigned char* first,
                                            unsigned char* second) {
  unsigned char a = 0, b = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (firstBit[2 * kCell * bit] > kDataThreshold) a |= uint8_t(1u << bit);
    if (firstBit[2 * kCell * (8 + bit)] > kDataThreshold) b |= uint8_t(1u << bit);
  }
  if (first) *first = a;
  if (second) *second = b;
  return true;
}

bool CQMX2Line21Captioner::DecodeLine(const unsigned char* line, unsigned length,
                                      unsigned char* first, unsigned char* second) {
  bool found = false;
  const unsigned char* firstBit = CheckDecodeClock(line, length, &found);
  if (!found) {
    if (first) *first = 0xFF;
    if (second) *second = 0xFF;
    return false;
  }
  return DecodeCharacters(firstBit, first, second);
}

bool CQMX2Line21Captioner::Pack10BitLineData(const unsigned char* line8, unsigned* line10,
                                             unsigned pixels) {
  if (line8 == nullptr || line10 == nullptr) return false;
  const unsigned samples = 2 * pixels;
  // Four pixels give eight samples: s[8] to s[11] stay zero and four whole words are still
  // written.
  for (unsigned group = 0; group * 12 < samples; ++group) {
    unsigned s[12] = {};
    const unsigned have = std::min(12u, samples - group * 12);
    for (unsigned i = 0; i < have; ++i) s[i] = unsigned(line8[group * 12 + i]) << 2;
    for (unsigned w = 0; w < 4; ++w) {
      line10[group * 4 + w] = s[3 * w] | (s[3 * w + 1] << 10) | (s[3 * w + 2] << 20);
    }
  }
  return true;
}

bool CQMX2Line21Captioner::UnPackAndShift10BitLineData(const unsigned* line10, unsigned char* line8,
                                                       unsigned pixels) {
  if (line10 == nullptr || line8 == nullptr) return false;
  const unsigned samples = 2 * pixels;
  // Sample i lies in word i / 3 from bit 10 x (i mod 3), so sample 4 is bits 10 to 19 of word 1.
  // The two low bits are cut off, not rounded.
  for (unsigned i = 0; i < samples; ++i) {
    const unsigned word = line10[i / 3];
    line8[i] = static_cast<unsigned char>(((word >> (10 * (i % 3))) & 0x3FF) >> 2);
  }
  return true;
}
