// Crosspoint select entries and the routings built from them.
//
// On boards with a crosspoint signal path each block's input is an 8-bit
// source code in a crosspoint field. A select entry names one such field
// (register, mask, shift; value 0); the builders append the entries of a
// whole path, each with its source code, to a routing list, which the
// caller then applies (CQMX2Card::OutputRoutingTable, or with a frame).
#pragma once

#include <initializer_list>

#include "device/qmx2_enums.h"
#include "device/qmx2_routing.h"

// ---- Select entries ---------------------------------------------------------------
// Crosspoint groups 1 to 6 (registers 136-141).
inline constexpr Pyra2RoutingEntry CompressionModInputSelectEntry{136, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry ConversionModInputSelectEntry{136, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry CSC1VidInputSelectEntry{136, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry XptLUTInputSelectEntry{136, 0x000000FF, 0, 0};
inline constexpr Pyra2RoutingEntry DuallinkOutInputSelectEntry{137, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry FrameSync2InputSelectEntry{137, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry FrameSync1InputSelectEntry{137, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry FrameBuffer1InputSelectEntry{137, 0x000000FF, 0, 0};
inline constexpr Pyra2RoutingEntry CSC1KeyInputSelectEntry{138, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry SDIOut2InputSelectEntry{138, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry SDIOut1InputSelectEntry{138, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry AnalogOutInputSelectEntry{138, 0x000000FF, 0, 0};
inline constexpr Pyra2RoutingEntry MixerBGKeyInputSelectEntry{139, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry MixerBGVidInputSelectEntry{139, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry MixerFGKeyInputSelectEntry{139, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry MixerFGVidInputSelectEntry{139, 0x000000FF, 0, 0};
inline constexpr Pyra2RoutingEntry CSC2KeyInputSelectEntry{140, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry CSC2VidInputSelectEntry{140, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry XptLUT2InputSelectEntry{140, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry FrameBuffer2InputSelectEntry{140, 0x000000FF, 0, 0};
inline constexpr Pyra2RoutingEntry ConversionMod2InputSelectEntry{141, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry HDMIOutInputSelectEntry{141, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry IICT1InputSelectEntry{141, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry WaterMarker1InputSelectEntry{141, 0x000000FF, 0, 0};
// The colour-space converter 1 takes its key from SDI input 2 (one bit).
inline constexpr Pyra2RoutingEntry CSC1KeyFromInput2SelectEntry{142, 0x20000000, 29, 0};
// Crosspoint groups 7 and 8 (registers 163, 164).
inline constexpr Pyra2RoutingEntry DuallinkOut2InputSelectEntry{163, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry IICT2InputSelectEntry{163, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry WaterMarker2InputSelectEntry{163, 0x000000FF, 0, 0};
inline constexpr Pyra2RoutingEntry SDIOut4InputSelectEntry{164, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry SDIOut3InputSelectEntry{164, 0x000000FF, 0, 0};
// Crosspoint groups 9 and 10 (registers 250, 251).
inline constexpr Pyra2RoutingEntry Mixer2BGKeyInputSelectEntry{250, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry Mixer2BGVidInputSelectEntry{250, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry Mixer2FGKeyInputSelectEntry{250, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry Mixer2FGVidInputSelectEntry{250, 0x000000FF, 0, 0};
inline constexpr Pyra2RoutingEntry SDIOut2InputDS2SelectEntry{251, 0x0000FF00, 8, 0};
inline constexpr Pyra2RoutingEntry SDIOut1InputDS2SelectEntry{251, 0x000000FF, 0, 0};
// The RZ1's own selects (register 95) and the SDI output standards.
inline constexpr Pyra2RoutingEntry AnalogOutCompositeOutSelectEntry{95, 0xFF000000, 24, 0};
inline constexpr Pyra2RoutingEntry ProAmpInputSelectEntry{95, 0x00FF0000, 16, 0};
inline constexpr Pyra2RoutingEntry SDIOut1StandardSelectEntry{129, 0x00000007, 0, 0};
inline constexpr Pyra2RoutingEntry SDIOut2StandardSelectEntry{130, 0x00000007, 0, 0};
inline constexpr Pyra2RoutingEntry UpdateRegisterSelectEntry{21, 0xFFFFFFFF, 0, 0};

// ---- Building a routing ---------------------------------------------------------------

// A played picture's way out of its frame store, as every playback routing
// (the device's, the card descriptions', the player's) describes it; the
// path below turns it into selects.
struct QMX2PlayedPicture {
  bool secondStore = false;  // frame store 2 (channel 2, the second eye)
  bool rgb = false;          // an RGB frame buffer
  bool compressed = false;   // a reduced raster the compression module brings to size
  bool converted = false;    // Y'CbCr taken from the converter instead of the frame store
  bool lut = false;          // through the output LUT
  bool rgbOut = false;       // leaves as RGB (for the dual-link output), not as Y'CbCr

  QMX2PlayedPicture LeavingAsRGB() const {
    QMX2PlayedPicture p = *this;
    p.rgbOut = true;
    return p;
  }
  QMX2PlayedPicture FromConverter() const {
    QMX2PlayedPicture p = *this;
    p.converted = true;
    return p;
  }
  QMX2PlayedPicture WithoutLUT() const {
    QMX2PlayedPicture p = *this;
    p.lut = false;
    return p;
  }
};

// Appends selects to a routing in order and remembers whether one did not
// fit: a routing missing its last selects would leave the card half routed.
class QMX2RoutingPath {
 public:
  explicit QMX2RoutingPath(CPyra2Routing& routing)
      : routing_(routing), first_(routing.numEntries) {}

  // `select` takes `source`.
  QMX2RoutingPath& operator()(const Pyra2RoutingEntry& select, uint32_t source) {
    if (!routing_.addWithValue(select, source)) complete_ = false;
    return *this;
  }
  // Each of `selects`, in order, takes `source`.
  QMX2RoutingPath& All(std::initializer_list<const Pyra2RoutingEntry*> selects, uint32_t source) {
    for (const Pyra2RoutingEntry* select : selects) (*this)(*select, source);
    return *this;
  }
  // Whether `select` takes `source` as this path stands (its latest entry
  // appended here).
  bool Selects(const Pyra2RoutingEntry& select, uint32_t source) const;
  bool Complete() const { return complete_; }

  // Appends the picture's way out of its frame store: the compression
  // module, converter 1 into RGB, the LUT, converter 2 back to Y'CbCr, as
  // the picture needs them. Returns the source the outputs then take.
  uint32_t Picture(const QMX2PlayedPicture& picture);

 private:
  CPyra2Routing& routing_;
  uint32_t first_;
  bool complete_ = true;
};

// ---- Builders -----------------------------------------------------------------------
// Each appends the entries of one path and returns true; it stops and
// returns false at a case it cannot route, keeping the entries already
// appended (and when the list is full). The 8-bit quarter-resolution frame
// buffer (QMX2_FBF_8BIT_QREZ) is never routed: false, nothing appended.
//
// Frame-buffer formats fall in four groups: compressed (DVCPRO, HDV), RGB
// (10-bit RGB and DPX, 24-bit RGB/BGR, packed 10-bit RGB), RGB with alpha
// (ARGB, RGBA, ABGR) and plain (every other, the YCbCr formats); the output
// builder routes 48-bit RGB as RGB, the input builders as plain.

// Capturing `channel` from `source` (SDI 1, analog, SDI 2, HDMI; dual link
// takes SDI 1 and 2 together). `loopThrough` also feeds the input to its
// own output; `keyFromInput2` takes the alpha of an RGB-with-alpha frame
// from SDI input 2. The first and third flags are not used.
bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2InputSource source, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool unused1, bool keyFromInput2,
                               bool unused2, bool dualLink, bool loopThrough);

// Capturing `channel` from its own SDI input (1 for channel 1, 2 for any
// other). The first and third flags are not used.
bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool unused1, bool keyFromInput2,
                               bool unused2, bool dualLink, bool loopThrough);

// As the previous form, except that a plain format in dual link fills both
// frame buffers, one from each SDI input. The second flag is not used.
bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool keyFromInput2, bool unused,
                               bool dualLink, bool loopThrough);

// Playing `channel`'s frame buffer to the outputs, through the output LUT
// when `useLUT`; on channel 1 `dualLink` sends RGB over both SDI outputs
// and `keyOut` puts the key of an RGB-with-alpha frame on SDI output 1.
// The first flag is not used.
bool BuildRoutingTableForOutput(CPyra2Routing& routing, QMX2Channel channel,
                                QMX2FrameBufferFormat format, bool unused, bool useLUT,
                                bool dualLink, bool keyOut);
