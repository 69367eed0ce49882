// The crosspoint routing of the capture card object. On boards whose video
// paths run through crosspoint registers every change of frame-buffer
// format, input, output or overlay is followed by a new table, built here
// from the settings: the playback table takes the frame buffer to the
// outputs (through the colour-space converters, the LUT, the converter,
// the dual-link output and the mixer as the settings ask), the capture
// table takes the input to the frame buffer and decides what the outputs
// show meanwhile.
//
// A table holds 15 entries. A build that needs more reports false instead
// of handing the card a table with its last selects missing.
#include <optional>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "device/qmx2_routing_builders.h"
#include "device/qmx2_signal_utils.h"

namespace {

constexpr const char* kRoutingNotLoaded = "Routing Table Not Loaded";
// Driver-held register that the HDMI output's set-up clears.
constexpr unsigned kRegDriverHDMIOutUpdate = 10089;

enum class FrameBufferClass { kRGB, kQRez, kCompressed, kYCbCr };

FrameBufferClass ClassOf(QMX2FrameBufferFormat format) {
  // The card descriptions route packed 10-bit RGB as Y'CbCr.
  if (IsRGBFrameBufferFormat(format) && format != QMX2_FBF_10BIT_RGB_PACKED) {
    return FrameBufferClass::kRGB;
  }
  if (format == QMX2_FBF_8BIT_QREZ) return FrameBufferClass::kQRez;
  if (NeedsCompressionScaler(format)) return FrameBufferClass::kCompressed;
  return FrameBufferClass::kYCbCr;
}

using Path = QMX2RoutingPath;

// A table's description: what the builders read of the settings and the
// board, filled once by the builder of each side and read by the parts
// below.
struct Plan {
  FrameBufferClass kind = FrameBufferClass::kYCbCr;
  QMX2PlayedPicture picture;   // the frame buffer's picture on its way out
  bool dualLink1080p = false;  // the primary format is 1080p over two links
  uint32_t sdi1Kind = QMX2_SDIOUTPUT_SINGLELINK;
  bool dualLinkOut = false;  // SDI 1 and the second output carry one dual link
  bool key = false;          // video and key of a frame with alpha (playback)
  bool tavi2 = false;
  bool hdmiSecond = false;  // the second output is HDMI, not SDI 2
  const Pyra2RoutingEntry* second = &SDIOut2InputSelectEntry;
  bool analog = false;     // an analog output to feed
  bool rgbAnalog = false;  // the analog output is RGB or XVGA
  // The outputs that show the converter's picture: SDI 1, the second
  // output, the analog output.
  bool conv1 = false, conv2 = false, convA = false;
  // Capture: the input's source code; the frame buffer takes the
  // converter; the outputs show the input.
  uint32_t source = QMX2_XPT_NONE;
  bool intoFrameBuffer = false;
  bool passThru = false;
  // The overlay frame keyed over the picture by the mixer.
  bool overlay = false, overlayBackground = false, overlayFits = false;

  bool ConvertedSDI() const { return conv1 || conv2; }
  bool UsesConverter() const { return intoFrameBuffer || conv1 || conv2 || convA; }
  bool Compressed() const { return kind == FrameBufferClass::kCompressed; }
  // The RGB picture as the LUT left it (the LUT itself fed already).
  uint32_t RGBPicture() const {
    return picture.lut ? QMX2_XPT_LUT1_RGB : QMX2_XPT_FRAMEBUFFER1_RGB;
  }
};

// What both sides read alike.
Plan CommonPlan(const QMX2Card2Settings& s, QMX2BoardID id, QMX2VideoFormat primary,
                bool hasAnalogOutput, QMX2FrameBufferFormat format) {
  Plan r;
  r.kind = ClassOf(format);
  r.picture.rgb = r.kind == FrameBufferClass::kRGB;
  r.picture.compressed = r.Compressed();
  r.dualLink1080p = IsDualLink1080pVideoFormat(primary);
  r.sdi1Kind = s.sdi1Output.outputKind;
  r.dualLinkOut = r.sdi1Kind == QMX2_SDIOUTPUT_DUALLINK;
  r.tavi2 = id == BOARD_ID_TAVI2;
  r.hdmiSecond = HasHDMISecondOutput(id);
  r.second = r.hdmiSecond ? &HDMIOutInputSelectEntry : &SDIOut2InputSelectEntry;
  r.analog = hasAnalogOutput && !IsHSDLVideoFormat(primary);
  r.rgbAnalog =
      QMX2OneOf(s.analogOutput.analogKind, {QMX2_ANALOGOUTPUT_RGB, QMX2_ANALOGOUTPUT_XVGA});
  // The mixer has no room beside a dual link, a dual-link input or an RGB
  // analog output.
  r.overlay = s.overlayEnable != 0 && s.videoInput.inputKind != QMX2_VIDEOINPUT_DUALLINK &&
              !r.dualLinkOut && !r.dualLink1080p && !IsHSDLVideoFormat(primary) && !r.rgbAnalog;
  r.overlayBackground = s.overlayBackgroundEnable != 0;
  return r;
}

// The frame buffer as a Y'CbCr source: itself, or for a compressed format
// the compression module fed from it (appended again at each use).
uint32_t FrameBuffer(Path& t, const Plan& r) { return t.Picture({.compressed = r.Compressed()}); }

// The analog output's rule, or black where there is no analog output.
template <typename Rule>
void Analog(Path& t, const Plan& r, Rule&& rule) {
  if (r.analog) {
    rule();
  } else {
    t(AnalogOutInputSelectEntry, QMX2_XPT_NONE);
  }
}

// The overlay frame (in frame buffer 2) and `picture` mixed, one keyed over
// the other, and the outputs taking the mix, through the converter where
// they show it. Without a known picture the mixer's picture input is left.
void MixOverlay(Path& t, const Plan& r, std::optional<uint32_t> picture) {
  t(CSC2VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER2_RGB);
  const uint32_t video = r.overlayFits ? QMX2_XPT_CSC2_VIDEO : QMX2_XPT_NONE;
  const uint32_t key = r.overlayFits ? QMX2_XPT_CSC2_KEY : QMX2_XPT_NONE;
  if (r.overlayBackground) {
    t(MixerBGVidInputSelectEntry, video)(MixerBGKeyInputSelectEntry, key)(
        MixerFGKeyInputSelectEntry, key);
    if (picture) t(MixerFGVidInputSelectEntry, *picture);
  } else {
    if (r.overlayFits) {
      t(MixerFGVidInputSelectEntry, video)(MixerFGKeyInputSelectEntry, key)(
          MixerBGKeyInputSelectEntry, key);
    } else {
      t(MixerBGVidInputSelectEntry, video)(MixerBGKeyInputSelectEntry, key)(
          MixerFGKeyInputSelectEntry, key);
    }
    if (picture) t(MixerBGVidInputSelectEntry, *picture);
  }
  auto fromMixer = [&](const Pyra2RoutingEntry& output, bool converted) {
    if (converted) {
      t(ConversionModInputSelectEntry, QMX2_XPT_MIXER_VIDEO)(output, QMX2_XPT_CONVERTER);
    } else {
      t(output, QMX2_XPT_MIXER_VIDEO);
    }
  };
  fromMixer(SDIOut1InputSelectEntry, r.conv1);
  fromMixer(*r.second, r.conv2);
  fromMixer(AnalogOutInputSelectEntry, r.convA);
}

// ---- Playback parts ----------------------------------------------------------------------

// The converter fed with the RGB picture by converter 1.
void ConvertRGBPicture(Path& t, const Plan& r) {
  t(ConversionModInputSelectEntry, t.Picture(r.picture));
}

void RGBDualLinkPlayback(Path& t, const Plan& r) {
  const bool c = r.ConvertedSDI();
  const bool ca = r.convA;
  t(DuallinkOutInputSelectEntry, t.Picture(r.picture.LeavingAsRGB()));
  if (c && r.tavi2) {
    t(DuallinkOutInputSelectEntry, QMX2_XPT_NONE);
  } else if (c) {
    ConvertRGBPicture(t, r);
    t(CSC2VidInputSelectEntry, QMX2_XPT_CONVERTER)(DuallinkOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
  }
  t(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT)(*r.second, QMX2_XPT_DUALLINK_OUT);
  Analog(t, r, [&] {
    // The converter is fed already where an SDI output shows it.
    if (ca && !c) ConvertRGBPicture(t, r);
    if (r.rgbAnalog && ca) {
      if (!c) t(CSC2VidInputSelectEntry, QMX2_XPT_CONVERTER);
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
    } else if (r.rgbAnalog) {
      t(AnalogOutInputSelectEntry, r.tavi2 ? QMX2_XPT_NONE : r.RGBPicture());
    } else if (ca || c) {
      t(AnalogOutInputSelectEntry, QMX2_XPT_CONVERTER);
    } else {
      t(AnalogOutInputSelectEntry, t.Picture(r.picture));
    }
  });
}

void RGBSingleLinkPlayback(Path& t, const Plan& r) {
  const uint32_t picture = t.Picture(r.picture);
  if (r.UsesConverter()) {
    if (r.tavi2) {
      t(ConversionModInputSelectEntry, picture);
    } else {
      t(CSC2VidInputSelectEntry, r.RGBPicture())(ConversionModInputSelectEntry,
                                                 QMX2_XPT_CSC2_VIDEO);
    }
  }
  // With video and key, the key goes to the output the pairing names.
  uint32_t first = picture;
  uint32_t second = picture;
  if (r.key && r.sdi1Kind == QMX2_SDIOUTPUT_KEY_VIDEO) first = QMX2_XPT_CSC1_KEY;
  if (r.key && r.sdi1Kind == QMX2_SDIOUTPUT_VIDEO_KEY && !r.hdmiSecond) {
    second = QMX2_XPT_CSC1_KEY;
  }
  t(SDIOut1InputSelectEntry, r.conv1 ? QMX2_XPT_CONVERTER : first);
  t(*r.second, r.conv2 ? QMX2_XPT_CONVERTER : second);
  Analog(t, r, [&] {
    if (r.rgbAnalog) {
      t(AnalogOutInputSelectEntry, r.convA ? QMX2_XPT_NONE : r.RGBPicture());
    } else {
      t(AnalogOutInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : picture);
    }
  });
}

// The analog output beside a Y'CbCr picture sent as dual-link RGB.
void YCbCrDualLinkAnalog(Path& t, const Plan& r) {
  const bool c = r.ConvertedSDI();
  const bool ca = r.convA;
  const bool lut = r.picture.lut && !r.tavi2;
  if (r.rgbAnalog) {
    if (ca == c) {
      t(AnalogOutInputSelectEntry, lut ? QMX2_XPT_LUT1_RGB : QMX2_XPT_CSC1_RGB);
    } else if (r.tavi2) {
      t(AnalogOutInputSelectEntry, QMX2_XPT_NONE);
    } else {
      t(CSC2VidInputSelectEntry, ca ? QMX2_XPT_CONVERTER : FrameBuffer(t, r));
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
    }
  } else if (!lut) {
    t(AnalogOutInputSelectEntry, ca ? QMX2_XPT_CONVERTER : FrameBuffer(t, r));
  } else if (c && !ca) {
    t(AnalogOutInputSelectEntry, FrameBuffer(t, r));
  } else {
    // Back to Y'CbCr from the LUT by converter 2.
    t(CSC2VidInputSelectEntry, QMX2_XPT_LUT1_RGB);
    if (ca && !c) {
      t(ConversionModInputSelectEntry, QMX2_XPT_CSC2_RGB)(AnalogOutInputSelectEntry,
                                                          QMX2_XPT_CONVERTER);
    } else {
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
    }
  }
}

void YCbCrDualLinkPlayback(Path& t, const Plan& r) {
  const bool c = r.ConvertedSDI();
  if (r.UsesConverter()) t(ConversionModInputSelectEntry, FrameBuffer(t, r));
  QMX2PlayedPicture rgb = r.picture.LeavingAsRGB();
  rgb.converted = c;
  t(DuallinkOutInputSelectEntry, t.Picture(rgb));
  t(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT)(*r.second, QMX2_XPT_DUALLINK_OUT);
  Analog(t, r, [&] { YCbCrDualLinkAnalog(t, r); });
}

// Single link through the LUT: converter 1 to RGB, the LUT, converter 2
// back to Y'CbCr.
void YCbCrLUTPlayback(Path& t, const Plan& r) {
  uint32_t picture;
  if (r.conv1 && r.conv2 && r.convA) {
    t(ConversionModInputSelectEntry, FrameBuffer(t, r));
    picture = t.Picture(r.picture.FromConverter());
    t(SDIOut1InputSelectEntry, QMX2_XPT_CONVERTER);
  } else {
    picture = t.Picture(r.picture);
    if (r.UsesConverter()) t(ConversionModInputSelectEntry, picture);
    t(SDIOut1InputSelectEntry, r.conv1 ? QMX2_XPT_CONVERTER : picture);
  }
  t(*r.second, r.conv2 ? QMX2_XPT_CONVERTER : picture);
  Analog(t, r, [&] {
    if (r.rgbAnalog) {
      t(AnalogOutInputSelectEntry,
        r.convA && !(r.conv1 && r.conv2) ? QMX2_XPT_NONE : QMX2_XPT_LUT1_RGB);
    } else {
      t(AnalogOutInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : picture);
    }
  });
}

void YCbCrPlayback(Path& t, const Plan& r) {
  if (r.UsesConverter()) t(ConversionModInputSelectEntry, FrameBuffer(t, r));
  if (r.conv1) {
    t(SDIOut1InputSelectEntry, QMX2_XPT_CONVERTER);
  } else {
    t(SDIOut1InputSelectEntry, FrameBuffer(t, r));
    if (r.Compressed() && r.hdmiSecond) {
      t(HDMIOutInputSelectEntry, QMX2_XPT_COMPRESSION_MODULE);
    }
  }
  t(*r.second, r.conv2 ? QMX2_XPT_CONVERTER : FrameBuffer(t, r));
  Analog(t, r, [&] {
    if (r.rgbAnalog) {
      t(CSC1VidInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : FrameBuffer(t, r));
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
    } else {
      t(AnalogOutInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : FrameBuffer(t, r));
    }
  });
}

void PlaybackPaths(Path& t, const Plan& r) {
  const bool rgb = r.kind == FrameBufferClass::kRGB;
  if (r.kind == FrameBufferClass::kQRez) return;
  if (r.dualLink1080p && rgb) {
    t(CSC1VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER1_RGB)(SDIOut1InputSelectEntry,
                                                          QMX2_XPT_CSC1_RGB);
    t(CSC2VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER2_RGB)(*r.second, QMX2_XPT_CSC2_RGB);
  } else if (r.dualLink1080p) {
    t(SDIOut1InputSelectEntry, QMX2_XPT_FRAMEBUFFER1)(*r.second, QMX2_XPT_FRAMEBUFFER2);
  } else if (rgb && r.dualLinkOut) {
    RGBDualLinkPlayback(t, r);
  } else if (rgb) {
    RGBSingleLinkPlayback(t, r);
  } else if (r.dualLinkOut) {
    YCbCrDualLinkPlayback(t, r);
  } else if (r.picture.lut && !r.tavi2) {
    YCbCrLUTPlayback(t, r);
  } else {
    YCbCrPlayback(t, r);
  }
}

// ---- Capture parts -------------------------------------------------------------------------

// The source an input kind arrives as; none for a kind this card does not know.
uint32_t InputSource(uint32_t inputKind) {
  switch (inputKind) {
    case QMX2_VIDEOINPUT_SDI1: return QMX2_XPT_SDI_IN1;
    case QMX2_VIDEOINPUT_SDI2: return QMX2_XPT_SDI_IN2;
    case QMX2_VIDEOINPUT_DUALLINK: return QMX2_XPT_DUALLINK_IN_RGB;
    case QMX2_VIDEOINPUT_HDMI: return QMX2_XPT_HDMI_IN;
    case QMX2_VIDEOINPUT_COMPOSITE:
    case QMX2_VIDEOINPUT_SVIDEO:
    case QMX2_VIDEOINPUT_COMPONENT_BETACAM:
    case QMX2_VIDEOINPUT_COMPONENT_SMPTE: return QMX2_XPT_ANALOG_IN;
    default: return QMX2_XPT_NONE;
  }
}

// The outputs showing an SDI, HDMI or analog input, each through the
// converter where it shows the converter's picture.
void InputToOutputs(Path& t, const Plan& r, const Pyra2RoutingEntry& second) {
  const uint32_t in = r.source;
  if (r.UsesConverter()) t(ConversionModInputSelectEntry, in);
  t(SDIOut1InputSelectEntry, r.conv1 ? QMX2_XPT_CONVERTER : in);
  t(second, r.conv2 ? QMX2_XPT_CONVERTER : in);
  Analog(t, r, [&] {
    if (r.rgbAnalog) {
      t(CSC2VidInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : in);
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
    } else {
      t(AnalogOutInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : in);
    }
  });
}

// An SDI input shown over the dual link by converter 2.
void SDIInputToDualLink(Path& t, const Plan& r) {
  const uint32_t in = r.source;
  const bool x = r.ConvertedSDI();
  if (r.UsesConverter()) t(ConversionModInputSelectEntry, in);
  t(CSC2VidInputSelectEntry, x ? QMX2_XPT_CONVERTER : in);
  t(DuallinkOutInputSelectEntry, QMX2_XPT_CSC2_RGB)(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT)(
      SDIOut2InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
  Analog(t, r, [&] {
    if (!r.rgbAnalog) {
      t(AnalogOutInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : in);
    } else if (r.convA != x) {
      t(CSC1VidInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : in);
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
    } else {
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
    }
  });
}

// A dual-link input shown over the dual link.
void DualLinkInputToDualLink(Path& t, const Plan& r) {
  const bool conv = r.UsesConverter();
  if (conv) {
    t(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB)(ConversionModInputSelectEntry,
                                                         QMX2_XPT_CSC2_VIDEO);
  }
  if (r.ConvertedSDI()) {
    t(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER)(DuallinkOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
  } else {
    t(DuallinkOutInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
  }
  t(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT)(SDIOut2InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
  Analog(t, r, [&] {
    if (r.rgbAnalog && r.convA) {
      if (!t.Selects(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER)) {
        t(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
      }
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
    } else if (r.rgbAnalog) {
      t(AnalogOutInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
    } else if (r.convA) {
      t(AnalogOutInputSelectEntry, QMX2_XPT_CONVERTER);
    } else {
      if (!conv) t(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
      t(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
    }
  });
}

// A dual-link input shown on single-link outputs through converter 2.
void DualLinkInputToSingleLinks(Path& t, const Plan& r) {
  t(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
  if (r.UsesConverter()) t(ConversionModInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
  t(SDIOut1InputSelectEntry, r.conv1 ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
  t(SDIOut2InputSelectEntry, r.conv2 ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
  Analog(t, r, [&] {
    if (r.rgbAnalog && r.convA) {
      t(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER)(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
    } else if (r.rgbAnalog) {
      t(AnalogOutInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
    } else {
      t(AnalogOutInputSelectEntry, r.convA ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
    }
  });
}

// What the outputs show while capturing: black, or the input.
void CaptureOutputs(Path& t, const Plan& r) {
  const uint32_t in = r.source;
  if (!r.passThru) {
    t(SDIOut1InputSelectEntry, QMX2_XPT_NONE)(*r.second, QMX2_XPT_NONE)(AnalogOutInputSelectEntry,
                                                                        QMX2_XPT_NONE);
  } else if (in == QMX2_XPT_SDI_IN1 || in == QMX2_XPT_SDI_IN2) {
    if (r.dualLinkOut) {
      SDIInputToDualLink(t, r);
    } else {
      InputToOutputs(t, r, *r.second);
    }
  } else if (in == QMX2_XPT_HDMI_IN) {
    t(HDMIOutInputSelectEntry, QMX2_XPT_HDMI_IN);
    InputToOutputs(t, r, HDMIOutInputSelectEntry);
  } else if (in == QMX2_XPT_ANALOG_IN) {
    Analog(t, r, [&] { t(AnalogOutInputSelectEntry, QMX2_XPT_ANALOG_IN); });
    InputToOutputs(t, r, HDMIOutInputSelectEntry);
  } else if (in == QMX2_XPT_DUALLINK_IN_RGB) {
    if (r.dualLink1080p && r.dualLinkOut) {
      t(SDIOut1InputSelectEntry, QMX2_XPT_SDI_IN1)(SDIOut2InputSelectEntry, QMX2_XPT_SDI_IN2);
    } else if (r.dualLinkOut) {
      DualLinkInputToDualLink(t, r);
    } else if (r.sdi1Kind == QMX2_SDIOUTPUT_SINGLELINK) {
      DualLinkInputToSingleLinks(t, r);
    }
  }
}

// The converter takes the input, unless the outputs already led it there;
// a dual-link input reaches it through the colour-space converter whose
// Y'CbCr output is `viaDualLink`.
void InputToConverter(Path& t, const Plan& r, uint32_t viaDualLink) {
  if (r.source != QMX2_XPT_DUALLINK_IN_RGB) {
    if (!t.Selects(ConversionModInputSelectEntry, r.source)) {
      t(ConversionModInputSelectEntry, r.source);
    }
    return;
  }
  const Pyra2RoutingEntry& csc =
      viaDualLink == QMX2_XPT_CSC2_VIDEO ? CSC2VidInputSelectEntry : CSC1VidInputSelectEntry;
  if (t.Selects(ConversionModInputSelectEntry, viaDualLink) &&
      t.Selects(csc, QMX2_XPT_DUALLINK_IN_RGB)) {
    return;
  }
  t(csc, QMX2_XPT_DUALLINK_IN_RGB)(ConversionModInputSelectEntry, viaDualLink);
}

void RGBFrameBufferInput(Path& t, const Plan& r) {
  if (r.dualLink1080p) {
    t(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN1)(FrameBuffer1InputSelectEntry, QMX2_XPT_CSC1_RGB);
    t(CSC2VidInputSelectEntry, QMX2_XPT_SDI_IN2)(FrameBuffer2InputSelectEntry, QMX2_XPT_CSC2_RGB);
  } else if (r.intoFrameBuffer) {
    InputToConverter(t, r, QMX2_XPT_CSC2_VIDEO);
    t(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER)(FrameBuffer1InputSelectEntry, QMX2_XPT_CSC1_RGB);
  } else if (r.source == QMX2_XPT_DUALLINK_IN_RGB) {
    t(FrameBuffer1InputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
  } else {
    t(CSC1VidInputSelectEntry, r.source)(FrameBuffer1InputSelectEntry, QMX2_XPT_CSC1_RGB);
  }
}

void YCbCrFrameBufferInput(Path& t, const Plan& r) {
  if (r.dualLink1080p) {
    t(FrameBuffer1InputSelectEntry, QMX2_XPT_SDI_IN1)(FrameBuffer2InputSelectEntry,
                                                      QMX2_XPT_SDI_IN2);
    return;
  }
  uint32_t into = r.source;
  if (r.intoFrameBuffer) {
    InputToConverter(t, r, QMX2_XPT_CSC1_VIDEO);
    into = QMX2_XPT_CONVERTER;
  } else if (r.source == QMX2_XPT_DUALLINK_IN_RGB) {
    // The RGB pair reaches a Y'CbCr frame buffer through a colour-space
    // converter: the one the outputs already use, else converter 1.
    if (t.Selects(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB)) {
      into = QMX2_XPT_CSC2_VIDEO;
    } else if (r.sdi1Kind == QMX2_SDIOUTPUT_SINGLELINK) {
      t(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
      into = QMX2_XPT_CSC2_VIDEO;
    } else {
      t(CSC1VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
      into = QMX2_XPT_CSC1_VIDEO;
    }
  }
  if (r.Compressed()) {
    t(CompressionModInputSelectEntry, into)(FrameBuffer1InputSelectEntry,
                                            QMX2_XPT_COMPRESSION_MODULE);
  } else {
    t(FrameBuffer1InputSelectEntry, into);
  }
}

}  // namespace

// ---- Playback ----------------------------------------------------------------------

bool CQMX2Card2::BuildRoutingTableForOutput2(CPyra2Routing& table, QMX2FrameBufferFormat format,
                                             bool lut) {
  const bool open = CheckOpen();
  const QMX2Card2Settings& s = settings_;
  const QMX2VideoFormat p = PrimaryFormat();
  Plan r = CommonPlan(s, BoardID(), p, hasAnalogVideoOutput_, format);
  r.picture.lut = lut;
  r.overlay = r.overlay && !lut;
  r.overlayFits = OverlayFrameFits();
  const bool keyPair = QMX2OneOf(r.sdi1Kind, {QMX2_SDIOUTPUT_VIDEO_KEY, QMX2_SDIOUTPUT_KEY_VIDEO});
  r.key = keyPair && IsRGBAlphaFrameBufferFormat(format);

  // Which outputs show the second output format through the converter.
  if (open && s.secondVideoOutputFormatIndex != 0 && HasSecondFormats(p)) {
    r.conv1 = r.hdmiSecond ? s.sdi1OutputIndex != 0 : s.sdi1OutputIndex >= 2;
    r.conv2 = s.sdi2OutputIndex != 0 || (r.dualLinkOut && r.conv1);
    if (keyPair) r.conv1 = r.conv2 = false;
    r.convA = s.analogOutputIndex > (p == QMX2_FORMAT_525_5994 ? 5u : 2u);
  }

  Path t(table);
  PlaybackPaths(t, r);
  if (r.overlay) {
    MixOverlay(t, r,
               r.kind == FrameBufferClass::kRGB ? QMX2_XPT_CSC1_VIDEO : QMX2_XPT_FRAMEBUFFER1);
  }

  // The HDMI output takes what its sink accepts.
  if (r.hdmiSecond) {
    QMX2HDMIBitDepth depth{};
    QMX2LHIHDMIColorSpace space{};
    GetHDMIOutDownstreamBitDepth(&depth);
    GetHDMIOutDownstreamColorSpace(&space);
    SetHDMIOutBitDepth(depth);
    SetLHIHDMIOutColorSpace(space);
    WriteRegister(kRegDriverHDMIOutUpdate, 0);
  }
  return t.Complete();
}

// ---- Capture ----------------------------------------------------------------------------

bool CQMX2Card2::BuildRoutingTableForInput2(CPyra2Routing& table, QMX2FrameBufferFormat format) {
  const QMX2Card2Settings& s = settings_;
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat f = PrimaryFormat();
  const uint32_t n = s.secondVideoInputFormatIndex;
  const uint32_t inputIndex = s.videoInputIndex;
  Plan r = CommonPlan(s, id, f, hasAnalogVideoOutput_, format);
  r.source = InputSource(s.videoInput.inputKind);
  r.passThru = passThruEnabled_;
  r.overlayFits = OverlayFrameFits();

  // The flags of a second input format converted to the primary one.
  if (n != 0 && HasSecondFormats(f)) {
    // The lists have Primary and Secondary halves.
    const bool split = SecondInputSplitsLists(f, PrimaryTimeScale(), n, r.tavi2);
    // The frame buffer takes the converter: the input is a Secondary row.
    r.intoFrameBuffer = inputIndex > 2 || (r.hdmiSecond && (inputIndex == 2 || inputIndex == 3));
    // The input is on the secondary side.
    const bool secondarySide = split ? inputIndex > (r.hdmiSecond ? 1u : 2u) : true;
    const bool f6 = f == QMX2_FORMAT_1080psf_2398;
    auto flag = [&](bool primaryRow) {
      if (primaryRow) return f6 ? false : split && secondarySide;
      return f6 ? n == 1 : !split;
    };
    r.conv1 = flag(s.sdi1OutputIndex < 2);
    r.conv2 = flag(s.sdi2OutputIndex == 0);
    r.convA = flag(s.analogOutputIndex <= (f == QMX2_FORMAT_525_5994 ? 5u : 2u));
    if (r.dualLinkOut) r.conv2 = r.conv1;
  }

  Path t(table);
  CaptureOutputs(t, r);
  if (r.overlay) {
    // The picture under (or over) the overlay: the converter, or the input
    // itself when it is one the mixer can take.
    std::optional<uint32_t> picture;
    if (r.intoFrameBuffer) {
      picture = QMX2_XPT_CONVERTER;
    } else if (QMX2OneOf(r.source, {QMX2_XPT_SDI_IN1, QMX2_XPT_SDI_IN2, QMX2_XPT_HDMI_IN})) {
      picture = r.source;
    }
    MixOverlay(t, r, picture);
  }
  // The frame buffer's input; nothing to capture from an unknown input.
  if (r.source != QMX2_XPT_NONE && r.kind == FrameBufferClass::kRGB) {
    RGBFrameBufferInput(t, r);
  } else if (r.source != QMX2_XPT_NONE && r.kind != FrameBufferClass::kQRez) {
    YCbCrFrameBufferInput(t, r);
  }
  return t.Complete();
}

// ---- Loading -------------------------------------------------------------------------------

bool CQMX2Card2::LoadRoutingTable(CPyra2Routing& table, bool complete) {
  // A table missing its last selects would leave the card half routed.
  if (!complete || !OutputRoutingTable(&table)) {
    SetLastError(kRoutingNotLoaded);
    return false;
  }
  return true;
}

QMX2FrameBufferFormat CQMX2Card2::CaptureFrameBufferFormat(QMX2FrameBufferFormat fallback) {
  QMX2FrameBufferFormat format = fallback;
  if (!GetFrameBufferFormat(CaptureChannel(), &format)) format = fallback;
  return format;
}

bool CQMX2Card2::RebuildRouting() {
  routing_.clear();
  const QMX2FrameBufferFormat format = CaptureFrameBufferFormat(QMX2_FBF_ARGB);
  const bool complete =
      captureUse_ ? BuildRoutingTableForInput2(routing_, format)
                  : BuildRoutingTableForOutput2(routing_, format, settings_.lutEnable != 0);
  return LoadRoutingTable(routing_, complete);
}

bool CQMX2Card2::SetRoutingTableForInput(QMX2FrameBufferFormat format) {
  if (!CheckOpen()) return false;
  routing_.clear();
  const bool complete = BuildRoutingTableForInput2(routing_, format);
  return LoadRoutingTable(routing_, complete);
}

bool CQMX2Card2::SetRoutingTableForOutput(QMX2FrameBufferFormat format) {
  if (!CheckOpen()) return false;
  routing_.clear();
  const bool complete = BuildRoutingTableForOutput2(routing_, format, settings_.lutEnable != 0);
  return LoadRoutingTable(routing_, complete);
}

bool CQMX2Card2::ClearRoutingTableForOutput2(CPyra2Routing&) { return true; }
