#include "device/qmx2_routing_builders.h"

#include <optional>

namespace {

enum class Group { kPlain, kCompressed, kRGB, kRGBAlpha };

// The quarter-resolution frame buffer has no route of its own.
constexpr bool Routable(QMX2FrameBufferFormat format) { return format != QMX2_FBF_8BIT_QREZ; }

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

const Pyra2RoutingEntry& FrameBufferEntry(QMX2Channel channel) {
  return channel == QMX2_CHANNEL1 ? FrameBuffer1InputSelectEntry : FrameBuffer2InputSelectEntry;
}

// Appends entries in order; once one does not fit, nothing more is
// appended and the path has failed.
class Path {
 public:
  explicit Path(CPyra2Routing& routing) : routing_(routing) {}
  Path& operator()(const Pyra2RoutingEntry& entry, uint32_t source) {
    ok_ = ok_ && routing_.addWithValue(entry, source);
    return *this;
  }
  // The same source into several selects.
  Path& All(std::initializer_list<const Pyra2RoutingEntry*> entries, uint32_t source) {
    for (const Pyra2RoutingEntry* entry : entries) (*this)(*entry, source);
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  CPyra2Routing& routing_;
  bool ok_ = true;
};

// Channel 1's colour-space converter takes the picture (and, keyed from
// input 2, the key) of an RGB-with-alpha capture.
bool KeyedCapture(Path& add, bool keyFromInput2, std::optional<uint32_t> in) {
  if (keyFromInput2) {
    add(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN1)(CSC1KeyInputSelectEntry, QMX2_XPT_SDI_IN2)(
        CSC1KeyFromInput2SelectEntry, 1);
  } else {
    if (!in) return false;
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
  if (!Routable(format)) return false;
  const bool channel1 = channel == QMX2_CHANNEL1;
  const uint32_t in = channel1 ? QMX2_XPT_SDI_IN1 : QMX2_XPT_SDI_IN2;
  const Pyra2RoutingEntry& fb = FrameBufferEntry(channel);
  Path add(routing);
  if (loopThrough) {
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
        KeyedCapture(add, keyFromInput2, in);
      } else {
        add(CSC2VidInputSelectEntry, in)(fb, QMX2_XPT_CSC2_RGB);
      }
      break;
  }
  return add.ok();
}

}  // namespace

bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2InputSource source, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool /*unused1*/, bool keyFromInput2,
                               bool /*unused2*/, bool dualLink, bool loopThrough) {
  if (!Routable(format)) return false;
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
        if (!KeyedCapture(add, keyFromInput2, in)) return false;
      } else {
        if (!in) return false;
        add(CSC2VidInputSelectEntry, *in)(fb, QMX2_XPT_CSC2_RGB);
      }
      break;
  }
  return add.ok();
}

bool BuildRoutingTableForInput(CPyra2Routing& routing, QMX2Channel channel,
                               QMX2FrameBufferFormat format, bool /*unused1*/, bool keyFromInput2,
                               bool /*unused2*/, bool dualLink, bool loopThrough) {
  return BuildOwnInput(routing, channel, format, keyFromInput2, dualLink, loopThrough, false);
}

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
  Path add(routing);

  if (channel != QMX2_CHANNEL1) {
    switch (group) {
      case Group::kPlain:
        add.All({&SDIOut1InputSelectEntry, &SDIOut2InputSelectEntry, &AnalogOutInputSelectEntry,
                 &HDMIOutInputSelectEntry},
                QMX2_XPT_FRAMEBUFFER2);
        break;
      case Group::kCompressed:
        add(CompressionModInputSelectEntry, QMX2_XPT_FRAMEBUFFER1)
            .All({&SDIOut2InputSelectEntry, &HDMIOutInputSelectEntry, &AnalogOutInputSelectEntry,
                  &SDIOut2InputSelectEntry},
                 QMX2_XPT_FRAMEBUFFER2);
        break;
      case Group::kRGB:
      case Group::kRGBAlpha:
        if (useLUT) {
          add(XptLUT2InputSelectEntry, QMX2_XPT_FRAMEBUFFER2_RGB)(CSC2VidInputSelectEntry,
                                                                  QMX2_XPT_LUT2_RGB);
        } else {
          add(CSC2VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER2_RGB);
        }
        add.All({&SDIOut1InputSelectEntry, &HDMIOutInputSelectEntry, &AnalogOutInputSelectEntry,
                 &SDIOut2InputSelectEntry},
                useLUT ? QMX2_XPT_CSC2_VIDEO : QMX2_XPT_CSC2_RGB);
        break;
    }
    return add.ok();
  }

  // Channel 1. A YCbCr picture (the frame buffer's, or the compression
  // module's from it) goes to every output, or through the LUT: into RGB
  // by converter 1, through the LUT, and back by converter 2 (or out as
  // dual-link RGB).
  const auto yuvOut = [&](uint32_t picture) {
    if (!useLUT) {
      add.All({&SDIOut2InputSelectEntry, &HDMIOutInputSelectEntry, &AnalogOutInputSelectEntry,
               &SDIOut1InputSelectEntry},
              picture);
      return;
    }
    add(CSC1VidInputSelectEntry, picture)(XptLUTInputSelectEntry, QMX2_XPT_CSC1_RGB);
    if (dualLink) {
      add(DuallinkOutInputSelectEntry, QMX2_XPT_LUT1_RGB)(
          SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT)(SDIOut2InputSelectEntry,
                                                          QMX2_XPT_DUALLINK_OUT);
    } else {
      add(CSC2VidInputSelectEntry, QMX2_XPT_LUT1_RGB)
          .All({&SDIOut2InputSelectEntry, &HDMIOutInputSelectEntry, &AnalogOutInputSelectEntry,
                &SDIOut1InputSelectEntry},
               QMX2_XPT_CSC2_VIDEO);
    }
  };
  switch (group) {
    case Group::kPlain: yuvOut(QMX2_XPT_FRAMEBUFFER1); break;
    case Group::kCompressed:
      add(CompressionModInputSelectEntry, QMX2_XPT_FRAMEBUFFER1);
      yuvOut(QMX2_XPT_COMPRESSION_MODULE);
      break;
    case Group::kRGB:
    case Group::kRGBAlpha: {
      if (useLUT) add(XptLUTInputSelectEntry, QMX2_XPT_FRAMEBUFFER1_RGB);
      const uint32_t rgb = useLUT ? QMX2_XPT_LUT1_RGB : QMX2_XPT_FRAMEBUFFER1_RGB;
      if (dualLink) {
        add(DuallinkOutInputSelectEntry, rgb)(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT)(
            SDIOut2InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
      } else {
        add(CSC1VidInputSelectEntry, rgb)(SDIOut1InputSelectEntry, QMX2_XPT_CSC1_VIDEO);
        if (keyOut && group == Group::kRGBAlpha) add(SDIOut1InputSelectEntry, QMX2_XPT_CSC1_KEY);
      }
      break;
    }
  }
  return add.ok();
}
