/*
 * Turns a frame-buffer format, a channel and a few flags into an ordered list of crosspoint
 * selects. The input builders append any loop-through selects first and then the path into the
 * frame buffer; the output builder lets Picture append the way out of the frame store and gives
 * the source it returns to the outputs. Appends go through a QMX2RoutingPath, whose completeness
 * becomes the result once a path is built. The builders add to what the list already holds and do
 * not clear it, so a caller wanting only this path starts with an empty list.
 */
#include "device/qmx2_routing_builders.h"

#include <optional>

namespace {

// Formats that need the same chain of blocks share a group. RGB with alpha stands apart because
// its key can need a route of its own.
enum class Group { kPlain, kCompressed, kRGB, kRGBAlpha };

// The quarter-resolution frame buffer has no route of its own.
constexpr bool Routable(QMX2FrameBufferFormat format) { return format != QMX2_FBF_8BIT_QREZ; }

// A format not listed here falls to kPlain and is routed without colour conversion. That includes
// the quarter-resolution format, so the builders test Routable before they come here.
Group GroupOf(QMX2FrameBufferFormat format, bool output) {
  switch (format) {
    case QMX2_FBF_8BIT_DVCPRO:
    case QMX2_FBF_8BIT_HDV: return Group::kCompressed;
    case QMX2_FBF_10BIT_RGB:
    case QMX2_FBF_10BIT_DPX:
    case QMX2_FBF_24BIT_RGB:
    case QMX2_FBF_24BIT_BGR:
    case QMX2_FBF_10BIT_DPX_LITTLEENDIAN:
    case QMX2_FBF_10BIT_RGB_PACKED: return Group::kRGB;
    case QMX2_FBF_ARGB:
    case QMX2_FBF_RGBA:
    case QMX2_FBF_ABGR: return Group::kRGBAlpha;
    case QMX2_FBF_48BIT_RGB: return output ? Group::kRGB : Group::kPlain;
    default: return Group::kPlain;
  }
}

// The source code of an input; none for dual link and unknown sources.
std::optional<uint32_t> InputCode(QMX2InputSource source) {
  switch (source) {
    case QMX2_INPUTSOURCE_SDI1: return QMX2_XPT_SDI_IN1;
    case QMX2_INPUTSOURCE_ANALOG: return QMX2_XPT_ANALOG_IN;
    case QMX2_INPUTSOURCE_SDI2: return QMX2_XPT_SDI_IN2;
    case QMX2_INPUTSOURCE_HDMI: return QMX2_XPT_HDMI_IN;
    default: return std::nullopt;
  }
}

// Any channel other than channel 1 is treated as channel 2.
const Pyra2RoutingEntry& FrameBufferEntry(QMX2Channel channel) {
  return channel == QMX2_CHANNEL1 ? FrameBuffer1InputSelectEntry : FrameBuffer2InputSelectEntry;
}

using Path = QMX2RoutingPath;

// Channel 1's colour-space converter takes the picture (and, keyed from
// input 2, the key) of an RGB-with-alpha capture.
bool KeyedCapture(Path& add, bool keyFromInput2, std::optional<uint32_t> in) {
  // With the key on input 2 the picture comes from SDI 1 whatever `in` holds, so an empty `in`, as
  // dual link gives, is accepted on this branch only.
  if (keyFromInput2) {
    add(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN1)(CSC1KeyInputSelectEntry, QMX2_XPT_SDI_IN2)(
        CSC1KeyFromInput2SelectEntry, 1);
  } else {
    if (!in) return false;
    // The 0 is written on purpose: a routing changes only the fields it lists, so bit 29 of
    // register 142 could otherwise stay set from an earlier keyed capture.
    add(CSC1VidInputSelectEntry, *in)(CSC1KeyFromInput2SelectEntry, 0);
  }
  add(FrameBuffer1InputSelectEntry, QMX2_XPT_CSC1_RGB);
  return true;
}

// Capture from the channel's own SDI input; `bothBuffersInDualLink`: a
// plain format in dual link fills both frame buffers.
bool BuildOwnInput(CPyra2Routing& routing, QMX2Channel channel, QMX2FrameBufferFormat format,
                   bool keyFromInput2, bool dualLink, bool loopThrough,
                   bool bothBuffersInDualLink) {
  // Testing before the first append means a refused format leaves the list as it was.
  if (!Routable(format)) return false;
  const bool channel1 = channel == QMX2_CHANNEL1;
  const uint32_t in = channel1 ? QMX2_XPT_SDI_IN1 : QMX2_XPT_SDI_IN2;
  const Pyra2RoutingEntry& fb = FrameBufferEntry(channel);
  Path add(routing);
  if (loopThrough) {
    // Dual link loops both inputs through, whichever channel captures.
    if (dualLink) {
      add(SDIOut1InputSelectEntry, QMX2_XPT_SDI_IN1)(SDIOut2InputSelectEntry, QMX2_XPT_SDI_IN2);
    } else {
      add(channel1 ? SDIOut1InputSelectEntry : SDIOut2InputSelectEntry, in);
    }
  }
  switch (GroupOf(format, false)) {
    case Group::kPlain:
      if (dualLink && bothBuffersInDualLink) {
        add(FrameBuffer1InputSelectEntry, QMX2_XPT_SDI_IN1)(FrameBuffer2InputSelectEntry,
                                                            QMX2_XPT_SDI_IN2);
      } else {
        add(fb, in);
      }
      break;
    case Group::kCompressed:
      add(CompressionModInputSelectEntry, in)(fb, QMX2_XPT_COMPRESSION_MODULE);
      break;
    case Group::kRGB:
      // Channel 2 is tested before dual link, so its RGB capture takes SDI 2 alone even when
      // dualLink is set.
      if (!channel1) {
        add(CSC2VidInputSelectEntry, QMX2_XPT_SDI_IN2)(fb, QMX2_XPT_CSC2_RGB);
      } else if (dualLink) {
        add(fb, QMX2_XPT_DUALLINK_IN_RGB);
      } else {
        add(CSC1VidInputSelectEntry, in)(fb, QMX2_XPT_CSC1_RGB);
      }
      break;
    case Group::kRGBAlpha:
      if (channel1) {
        // The result can be dropped because `in` holds a code here, so the call cannot fail for
        // want of a source; a full list still shows in Complete().
        KeyedCapture(add, keyFromInput2, in);
      } else {
        add(CSC2VidInputSelectEntry, in)(fb, QMX2_XPT_CSC2_RGB);
      }
      break;
  }
  return add.Complete();
}

}  // namespace

bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2InputSource source, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool /*unused1*/, bool keyFromInput2,
                               bool /*unused2*/, bool dualLink, bool loopThrough) {
  if (!Routable(format)) return false;
  // The flag overrides the source: HDMI with dualLink set is routed as dual link. The reverse does
  // not hold, and a dual-link source without the flag is refused for RGB on channel 1.
  if (dualLink) source = QMX2_INPUTSOURCE_DUALLINK;
  Path add(routing);
  if (loopThrough) {
    switch (source) {
      // clang-format off
      case QMX2_INPUTSOURCE_SDI1:
        add(SDIOut1InputSelectEntry, QMX2_XPT_SDI_IN1);
        // clang-format on
        break;
      case QMX2_INPUTSOURCE_ANALOG: add(AnalogOutInputSelectEntry, QMX2_XPT_ANALOG_IN); break;
      case QMX2_INPUTSOURCE_SDI2: add(SDIOut2InputSelectEntry, QMX2_XPT_SDI_IN2); break;
      case QMX2_INPUTSOURCE_HDMI: add(HDMIOutInputSelectEntry, QMX2_XPT_HDMI_IN); break;
      case QMX2_INPUTSOURCE_DUALLINK:
        add(SDIOut1InputSelectEntry, QMX2_XPT_SDI_IN1)(SDIOut2InputSelectEntry, QMX2_XPT_SDI_IN2);
        break;
      default: return false;
    }
  }
  // Dual link has no single source code, so `in` is empty and the plain and compressed groups are
  // refused below. With loopThrough the two SDI output selects are in the list by then, so a
  // caller that gets false should not apply it.
  const std::optional<uint32_t> in = InputCode(source);
  const bool channel1 = channel == QMX2_CHANNEL1;
  const Pyra2RoutingEntry& fb = FrameBufferEntry(channel);
  switch (GroupOf(format, false)) {
    case Group::kPlain:
      if (!in) return false;
      add(fb, *in);
      break;
    case Group::kCompressed:
      if (!in) return false;
      add(CompressionModInputSelectEntry, *in)(fb, QMX2_XPT_COMPRESSION_MODULE);
      break;
    case Group::kRGB:
      if (channel1 && dualLink) {
        add(fb, QMX2_XPT_DUALLINK_IN_RGB);
      } else if (!channel1 && source == QMX2_INPUTSOURCE_DUALLINK) {
        add(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN1)(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN2)(
            fb, QMX2_XPT_CSC2_RGB);
      } else {
        if (!in) return false;
        add(channel1 ? CSC1VidInputSelectEntry : CSC2VidInputSelectEntry, *in)(
            fb, channel1 ? QMX2_XPT_CSC1_RGB : QMX2_XPT_CSC2_RGB);
      }
      break;
    case Group::kRGBAlpha:
      if (channel1) {
        // For dual link this succeeds only with keyFromInput2, since `in` is empty.
        if (!KeyedCapture(add, keyFromInput2, in)) return false;
      } else {
        if (!in) return false;
        add(CSC2VidInputSelectEntry, *in)(fb, QMX2_XPT_CSC2_RGB);
      }
      break;
  }
  return add.Complete();
}

bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool /*unused1*/, bool keyFromInput2,
                               bool /*unused2*/, bool dualLink, bool loopThrough) {
  return BuildOwnInput(routing, channel, format, keyFromInput2, dualLink, loopThrough, false);
}

// Four flags pick this overload and five the one above. Leaving an argument out of a five-flag
// call therefore still compiles, but shifts the meaning of the flags.
bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool keyFromInput2, bool /*unused*/,
                               bool dualLink, bool loopThrough) {
  return BuildOwnInput(routing, channel, format, keyFromInput2, dualLink, loopThrough, true);
}

bool BuildRoutingTableForOutput(CPyra2Routing& routing, QMX2Channel channel,
                                QMX2FrameBufferFormat format, bool /*unused*/, bool useLUT,
                                bool dualLink, bool keyOut) {
  if (!Routable(format)) return false;
  const Group group = GroupOf(format, true);
  const bool rgb = group == Group::kRGB || group == Group::kRGBAlpha;
  Path add(routing);

  if (channel != QMX2_CHANNEL1) {
    switch (group) {
      case Group::kPlain:
        // Picture appends nothing for this description and just returns frame store 2. The LUT
        // flag has no effect on plain or compressed formats of channel 2.
        add.All({&SDIOut1InputSelectEntry, &SDIOut2InputSelectEntry, &AnalogOutInputSelectEntry,
                 &HDMIOutInputSelectEntry},
                add.Picture({.secondStore = true}));
        break;
      case Group::kCompressed:
        // The compression module is fed from frame store 1 while the
        // outputs show store 2 as it is.
        add(CompressionModInputSelectEntry, QMX2_XPT_FRAMEBUFFER1)
            .All({&SDIOut2InputSelectEntry, &HDMIOutInputSelectEntry, &AnalogOutInputSelectEntry,
                  &SDIOut2InputSelectEntry},
                 QMX2_XPT_FRAMEBUFFER2);
        break;
      case Group::kRGB:
      case Group::kRGBAlpha: {
        // With the LUT this appends store 2 into LUT 2 and LUT 2 into converter 2, then returns
        // converter 2's video side; with the four outputs that makes six entries.
        const uint32_t picture = add.Picture({.secondStore = true, .rgb = true, .lut = useLUT});
        // Without the LUT the outputs take converter 2's RGB side.
        add.All({&SDIOut1InputSelectEntry, &HDMIOutInputSelectEntry, &AnalogOutInputSelectEntry,
                 &SDIOut2InputSelectEntry},
                useLUT ? picture : QMX2_XPT_CSC2_RGB);
        break;
      }
    }
    return add.Complete();
  }

  // Channel 1. Dual link carries RGB over both links, and Y'CbCr only once
  // the LUT has made it RGB.
  const bool rgbOut = dualLink && (rgb || useLUT);
  // The longest case is a compressed format through the LUT without dual link: the compression
  // module, converter 1, the LUT, converter 2 and four outputs, eight of the list's 15 entries.
  // Y'CbCr through the LUT in dual link takes five: converter 1, the LUT, the dual-link output and
  // both SDI outputs.
  const uint32_t picture = add.Picture(
      {.rgb = rgb, .compressed = group == Group::kCompressed, .lut = useLUT, .rgbOut = rgbOut});
  if (rgbOut) {
    add(DuallinkOutInputSelectEntry, picture)(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT)(
        SDIOut2InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
  } else if (rgb) {
    add(SDIOut1InputSelectEntry, picture);
    if (keyOut && group == Group::kRGBAlpha) add(SDIOut1InputSelectEntry, QMX2_XPT_CSC1_KEY);
  } else {
    add.All({&SDIOut2InputSelectEntry, &HDMIOutInputSelectEntry, &AnalogOutInputSelectEntry,
             &SDIOut1InputSelectEntry},
            picture);
  }
  return add.Complete();
}

// ---- The path -----------------------------------------------------------------------

bool QMX2RoutingPath::Selects(const Pyra2RoutingEntry& select, uint32_t source) const {
  // Walking back from the end makes the latest entry for a field decide. With first_ 4 and seven
  // entries held, slots 6, 5 and 4 are looked at and the caller's earlier entries are not. The
  // mask must match as well as the register, because one register holds up to four selects: 137
  // has both frame buffer 1 and frame sync 1.
  for (uint32_t i = routing_.numEntries; i > first_; --i) {
    const Pyra2RoutingEntry& e = routing_.entries[i - 1];
    if (e.registerNumber == select.registerNumber && e.mask == select.mask) {
      return e.value == source;
    }
  }
  return false;
}

uint32_t QMX2RoutingPath::Picture(const QMX2PlayedPicture& p) {
  const bool two = p.secondStore;
  // An RGB picture ignores `compressed` and `converted`; those apply only to the Y'CbCr path
  // below.
  if (p.rgb) {
    uint32_t rgb = two ? QMX2_XPT_FRAMEBUFFER2_RGB : QMX2_XPT_FRAMEBUFFER1_RGB;
    if (p.lut) {
      (*this)(two ? XptLUT2InputSelectEntry : XptLUTInputSelectEntry, rgb);
      rgb = two ? QMX2_XPT_LUT2_RGB : QMX2_XPT_LUT1_RGB;
    }
    // Leaving here keeps the colour-space converter out of the path.
    if (p.rgbOut) return rgb;
    (*this)(two ? CSC2VidInputSelectEntry : CSC1VidInputSelectEntry, rgb);
    return two ? QMX2_XPT_CSC2_VIDEO : QMX2_XPT_CSC1_VIDEO;
  }
  uint32_t yuv = two ? QMX2_XPT_FRAMEBUFFER2 : QMX2_XPT_FRAMEBUFFER1;
  // The converter takes precedence over both the compression module and the choice of frame store,
  // neither of which is consulted for the source once `converted` is set.
  if (p.converted) {
    yuv = QMX2_XPT_CONVERTER;
  } else if (p.compressed) {
    (*this)(CompressionModInputSelectEntry, yuv);
    yuv = QMX2_XPT_COMPRESSION_MODULE;
  }
  // Y'CbCr that needs neither the LUT nor RGB output goes straight out. With rgbOut alone it still
  // passes converter 1, but not the LUT.
  if (!p.lut && !p.rgbOut) return yuv;
  // Into RGB by converter 1, through the LUT, and back to Y'CbCr by
  // converter 2 unless it leaves as RGB.
  (*this)(CSC1VidInputSelectEntry, yuv);
  // From here the path uses converter 1, LUT 1 and converter 2 even for frame store 2, so two
  // pictures cannot both take it in one routing: the second would select the same fields again.
  uint32_t rgb = QMX2_XPT_CSC1_RGB;
  if (p.lut) {
    (*this)(XptLUTInputSelectEntry, rgb);
    rgb = QMX2_XPT_LUT1_RGB;
  }
  if (p.rgbOut) return rgb;
  (*this)(CSC2VidInputSelectEntry, rgb);
  return QMX2_XPT_CSC2_VIDEO;
}
