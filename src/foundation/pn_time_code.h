// SMPTE time code: frame numbers to and from the packed BCD word and the
// HH:MM:SS:FF text, for the frame rates the system handles (23.976, 24, 25,
// 29.97, 30, 50, 59.94 and 60, and 15 for low-rate material), drop frame
// included at 29.97 and 59.94.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"

#pragma pack(push, 1)

// A frame rate as two integers: frames per second = timeScale / timeRate.
// timeScale is the rate times 1000 (15000, 24000, 25000, 30000, 50000,
// 60000); timeRate is 1000, or 1001 for the NTSC-related rates.
struct PnTimeBase {
  uint32_t timeScale;
  uint32_t timeRate;
};
static_assert(sizeof(PnTimeBase) == 8);

// The time-code frames per second: 24, 25 or 30 (drop frame only with 30).
using PnTimeCodeType = uint32_t;
enum : PnTimeCodeType {
  kPnTimeCodeType24 = 0,
  kPnTimeCodeType25 = 1,
  kPnTimeCodeType30 = 2,
};

struct PnTimeCodeFormat {
  PnTimeCodeType type;
  uint8_t dropFrame;
  uint32_t timeScale;
  uint32_t timeRate;
};
static_assert(sizeof(PnTimeCodeFormat) == 13);

#pragma pack(pop)

// The packed BCD word: hours in the lowest byte (the first in memory), then
// minutes, seconds and frames; each byte holds a tens and a units digit, the
// frames' tens digit in two bits (bits 30-31 are written as 0).
// At 50 and 59.94/60 frames per second one time-code frame spans two picture
// frames, so the frames field counts time-code frames (0-24 or 0-29).
//
// Every call answers kPnErrSuccess, or kPnErrInvalidParameter (1) for a time
// base the call does not handle or a null pointer.
class PnTimeCodeUtil {
 public:
  // Text buffers: 12 bytes at least, 13 when the frame may be negative.
  static constexpr int kTextSize = 13;

  // Frame number to BCD word; the sign is lost. On a refused base: 0.
  static PnErr ConvertFrameToSMPTETC(int32_t frame, PnTimeBase base, uint8_t dropFrame,
                                     uint32_t& bcd);
  // BCD word to frame number: the first picture frame of that time code.
  static PnErr ConvertSMPTETCToFrame(uint32_t bcd, PnTimeBase base, uint8_t dropFrame,
                                     int32_t& frame);
  // Frame number to text, ";" separators when drop frame is in use, "-" in
  // front of a negative number. On a refused base: "00:00:00:00".
  static PnErr ConvertFrameToTCText(int32_t frame, PnTimeBase base, uint8_t dropFrame, char* text);
  // Text (optionally "-" first) to frame number, as ConvertSMPTETCToFrame.
  static PnErr ConvertTCTextToFrame(const char* text, PnTimeBase base, uint8_t dropFrame,
                                    int32_t& frame);
  // BCD word to text; ";" when the format is 30 per second with drop frame.
  static PnErr ConvertSMPTETCToTCText(uint32_t bcd, char* text, PnTimeCodeFormat format);
  // Text to BCD word, digit by digit (a non-digit counts as 0).
  static PnErr ConvertTCTextToSMPTETC(const char* text, uint32_t& bcd, PnTimeCodeFormat format);
  // Tidies time code typed by a user into a valid HH:MM:SS:FF text.
  static PnErr ConvertTCText(const char* in, char* out, PnTimeCodeType type, uint8_t dropFrame);
  // result: 0 equal, 1 when a is the later time, 2 when b is.
  static PnErr CompareTCText(const char* a, const char* b, int32_t& result);
  // A frame rate as a double to a time base: one of the standard pairs when
  // it lies within 1e-4, else (rate x 1000, 1000).
  static PnErr ConvertDoubleToScaleAndRate(double framesPerSecond, uint32_t* timeScale,
                                           uint32_t* timeRate);
};
