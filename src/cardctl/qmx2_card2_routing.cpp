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

// Appends entries and remembers whether one did not fit.
class Table {
 public:
  explicit Table(CPyra2Routing& table) : table_(table), first_(table.numEntries) {}

  void Add(const Pyra2RoutingEntry& select, uint32_t source) {
    if (!table_.addWithValue(select, source)) complete_ = false;
  }
  // The frame buffer as a Y'CbCr source: itself, or for a compressed
  // format the compression module fed from it.
  uint32_t FrameBuffer(bool compressed) {
    if (!compressed) return QMX2_XPT_FRAMEBUFFER1;
    Add(CompressionModInputSelectEntry, QMX2_XPT_FRAMEBUFFER1);
    return QMX2_XPT_COMPRESSION_MODULE;
  }
  // Whether `select` takes `source` as the table stands (its latest entry
  // in this build).
  bool Selects(const Pyra2RoutingEntry& select, uint32_t source) const {
    for (uint32_t i = table_.numEntries; i > first_; --i) {
      const Pyra2RoutingEntry& e = table_.entries[i - 1];
      if (e.registerNumber == select.registerNumber && e.mask == select.mask) {
        return e.value == source;
      }
    }
    return false;
  }
  bool Complete() const { return complete_; }

 private:
  CPyra2Routing& table_;
  uint32_t first_;
  bool complete_ = true;
};

}  // namespace

// ---- Playback ----------------------------------------------------------------------

bool CQMX2Card2::BuildRoutingTableForOutput2(CPyra2Routing& table, QMX2FrameBufferFormat format,
                                             bool lut) {
  const bool open = CheckOpen();
  const QMX2Card2Settings& s = settings_;
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat p = PrimaryFormat();
  const bool tavi2 = id == BOARD_ID_TAVI2;
  const bool hdmiSecond = HasHDMISecondOutput(id);
  const Pyra2RoutingEntry& second = hdmiSecond ? HDMIOutInputSelectEntry : SDIOut2InputSelectEntry;
  const uint32_t sdi1Kind = s.sdi1Output.outputKind;

  // Which outputs show the second output format through the converter.
  bool c1 = false, c2 = false, ca = false;
  if (open && s.secondVideoOutputFormatIndex != 0 && HasSecondFormats(p)) {
    c1 = hdmiSecond ? s.sdi1OutputIndex != 0 : s.sdi1OutputIndex >= 2;
    c2 = s.sdi2OutputIndex != 0 || (sdi1Kind == QMX2_SDIOUTPUT_DUALLINK && c1);
    if (sdi1Kind == QMX2_SDIOUTPUT_VIDEO_KEY || sdi1Kind == QMX2_SDIOUTPUT_KEY_VIDEO) {
      c1 = c2 = false;
    }
    ca = s.analogOutputIndex > (p == QMX2_FORMAT_525_5994 ? 5u : 2u);
  }
  const bool c = c1 || c2;
  const bool dualLink = sdi1Kind == QMX2_SDIOUTPUT_DUALLINK;
  const bool key = (sdi1Kind == QMX2_SDIOUTPUT_VIDEO_KEY || sdi1Kind == QMX2_SDIOUTPUT_KEY_VIDEO) &&
                   IsRGBAlphaFrameBufferFormat(format);
  const bool rgbAnalog =
      QMX2OneOf(s.analogOutput.analogKind, {QMX2_ANALOGOUTPUT_RGB, QMX2_ANALOGOUTPUT_XVGA});
  const bool analog = hasAnalogVideoOutput_ && !IsHSDLVideoFormat(p);
  const FrameBufferClass kind = ClassOf(format);
  const bool compressed = kind == FrameBufferClass::kCompressed;

  Table t(table);
  // Colour-space converter 1 fed from the RGB frame buffer, through the LUT
  // when it is on.
  auto csc1FromFrameBuffer = [&] {
    if (lut) {
      t.Add(XptLUTInputSelectEntry, QMX2_XPT_FRAMEBUFFER1_RGB);
      t.Add(CSC1VidInputSelectEntry, QMX2_XPT_LUT1_RGB);
    } else {
      t.Add(CSC1VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER1_RGB);
    }
  };
  const uint32_t rgbOrLut = lut ? QMX2_XPT_LUT1_RGB : QMX2_XPT_FRAMEBUFFER1_RGB;
  auto analogOut = [&](uint32_t source) { t.Add(AnalogOutInputSelectEntry, source); };

  if (kind == FrameBufferClass::kRGB) {
    if (IsDualLink1080pVideoFormat(p)) {
      t.Add(CSC1VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER1_RGB);
      t.Add(SDIOut1InputSelectEntry, QMX2_XPT_CSC1_RGB);
      t.Add(CSC2VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER2_RGB);
      t.Add(second, QMX2_XPT_CSC2_RGB);
    } else if (dualLink) {
      if (lut) {
        t.Add(XptLUTInputSelectEntry, QMX2_XPT_FRAMEBUFFER1_RGB);
        t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_LUT1_RGB);
      } else {
        t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_FRAMEBUFFER1_RGB);
      }
      if (c) {
        if (tavi2) {
          t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_NONE);
        } else {
          csc1FromFrameBuffer();
          t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC1_VIDEO);
          t.Add(CSC2VidInputSelectEntry, QMX2_XPT_CONVERTER);
          t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
        }
      }
      t.Add(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
      t.Add(second, QMX2_XPT_DUALLINK_OUT);
      if (!analog) {
        analogOut(QMX2_XPT_NONE);
      } else if (rgbAnalog) {
        if (ca && !c) {
          csc1FromFrameBuffer();
          t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC1_VIDEO);
          t.Add(CSC2VidInputSelectEntry, QMX2_XPT_CONVERTER);
          analogOut(QMX2_XPT_CSC2_RGB);
        } else if (ca) {
          analogOut(QMX2_XPT_CSC2_RGB);
        } else {
          analogOut(tavi2 ? QMX2_XPT_NONE : rgbOrLut);
        }
      } else if (ca) {
        if (!c) {
          csc1FromFrameBuffer();
          t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC1_VIDEO);
        }
        analogOut(QMX2_XPT_CONVERTER);
      } else if (c) {
        analogOut(QMX2_XPT_CONVERTER);
      } else {
        csc1FromFrameBuffer();
        analogOut(QMX2_XPT_CSC1_VIDEO);
      }
    } else {
      csc1FromFrameBuffer();
      if (c || ca) {
        if (tavi2) {
          t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC1_VIDEO);
        } else {
          t.Add(CSC2VidInputSelectEntry, rgbOrLut);
          t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
        }
      }
      // With video and key, the key goes to the output the pairing names.
      t.Add(SDIOut1InputSelectEntry, c1 ? QMX2_XPT_CONVERTER
                                     : key && sdi1Kind == QMX2_SDIOUTPUT_KEY_VIDEO
                                         ? QMX2_XPT_CSC1_KEY
                                         : QMX2_XPT_CSC1_VIDEO);
      uint32_t secondSource = QMX2_XPT_CSC1_VIDEO;
      if (c2) {
        secondSource = QMX2_XPT_CONVERTER;
      } else if (key && sdi1Kind == QMX2_SDIOUTPUT_VIDEO_KEY && !hdmiSecond) {
        secondSource = QMX2_XPT_CSC1_KEY;
      }
      t.Add(second, secondSource);
      if (!analog) {
        analogOut(QMX2_XPT_NONE);
      } else if (rgbAnalog) {
        analogOut(ca ? QMX2_XPT_NONE : rgbOrLut);
      } else {
        analogOut(ca ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC1_VIDEO);
      }
    }
  } else if (kind != FrameBufferClass::kQRez) {
    // Each use of the frame buffer as a source: FrameBuffer() appends the
    // compression module's select first for a compressed format.
    auto fb = [&] { return t.FrameBuffer(compressed); };
    if (IsDualLink1080pVideoFormat(p)) {
      t.Add(SDIOut1InputSelectEntry, QMX2_XPT_FRAMEBUFFER1);
      t.Add(second, QMX2_XPT_FRAMEBUFFER2);
    } else if (dualLink) {
      if (c || ca) t.Add(ConversionModInputSelectEntry, fb());
      if (c) {
        t.Add(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
      } else {
        t.Add(CSC1VidInputSelectEntry, fb());
      }
      if (lut) {
        t.Add(XptLUTInputSelectEntry, QMX2_XPT_CSC1_RGB);
        t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_LUT1_RGB);
      } else {
        t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
      }
      t.Add(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
      t.Add(second, QMX2_XPT_DUALLINK_OUT);
      if (!analog) {
        analogOut(QMX2_XPT_NONE);
      } else if (rgbAnalog) {
        if (lut && !tavi2) {
          if (ca && !c) {
            t.Add(CSC2VidInputSelectEntry, QMX2_XPT_CONVERTER);
            analogOut(QMX2_XPT_CSC2_RGB);
          } else if (c && !ca) {
            t.Add(CSC2VidInputSelectEntry, fb());
            analogOut(QMX2_XPT_CSC2_RGB);
          } else {
            analogOut(QMX2_XPT_LUT1_RGB);
          }
        } else if (ca == c) {
          analogOut(QMX2_XPT_CSC1_RGB);
        } else if (tavi2) {
          analogOut(QMX2_XPT_NONE);
        } else if (ca) {
          t.Add(CSC2VidInputSelectEntry, QMX2_XPT_CONVERTER);
          analogOut(QMX2_XPT_CSC2_RGB);
        } else {
          t.Add(CSC2VidInputSelectEntry, fb());
          analogOut(QMX2_XPT_CSC2_RGB);
        }
      } else if (lut && !tavi2) {
        if (c && ca) {
          t.Add(CSC2VidInputSelectEntry, QMX2_XPT_LUT1_RGB);
          analogOut(QMX2_XPT_CSC2_RGB);
        } else if (c) {
          analogOut(fb());
        } else if (ca) {
          t.Add(CSC2VidInputSelectEntry, QMX2_XPT_LUT1_RGB);
          t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC2_RGB);
          analogOut(QMX2_XPT_CONVERTER);
        } else {
          t.Add(CSC2VidInputSelectEntry, QMX2_XPT_LUT1_RGB);
          analogOut(QMX2_XPT_CSC2_RGB);
        }
      } else {
        analogOut(ca ? QMX2_XPT_CONVERTER : fb());
      }
    } else if (lut && !tavi2) {
      // Single link through the LUT: converter 1 to RGB, the LUT, converter
      // 2 back to Y'CbCr.
      if (c1 && c2 && ca) {
        t.Add(ConversionModInputSelectEntry, fb());
        t.Add(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
        t.Add(XptLUTInputSelectEntry, QMX2_XPT_CSC1_RGB);
        t.Add(CSC2VidInputSelectEntry, QMX2_XPT_LUT1_RGB);
        t.Add(SDIOut1InputSelectEntry, QMX2_XPT_CONVERTER);
      } else {
        t.Add(CSC1VidInputSelectEntry, fb());
        t.Add(XptLUTInputSelectEntry, QMX2_XPT_CSC1_RGB);
        t.Add(CSC2VidInputSelectEntry, QMX2_XPT_LUT1_RGB);
        if (c || ca) t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
        t.Add(SDIOut1InputSelectEntry, c1 ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
      }
      t.Add(second, c2 ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
      if (!analog) {
        analogOut(QMX2_XPT_NONE);
      } else if (rgbAnalog) {
        analogOut(ca && !(c1 && c2) ? QMX2_XPT_NONE : QMX2_XPT_LUT1_RGB);
      } else {
        analogOut(ca ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
      }
    } else {
      if (c || ca) t.Add(ConversionModInputSelectEntry, fb());
      if (c1) {
        t.Add(SDIOut1InputSelectEntry, QMX2_XPT_CONVERTER);
      } else {
        t.Add(SDIOut1InputSelectEntry, fb());
        if (compressed && hdmiSecond) t.Add(HDMIOutInputSelectEntry, QMX2_XPT_COMPRESSION_MODULE);
      }
      t.Add(second, c2 ? QMX2_XPT_CONVERTER : fb());
      if (!analog) {
        analogOut(QMX2_XPT_NONE);
      } else if (rgbAnalog) {
        t.Add(CSC1VidInputSelectEntry, ca ? QMX2_XPT_CONVERTER : fb());
        analogOut(QMX2_XPT_CSC1_RGB);
      } else {
        analogOut(ca ? QMX2_XPT_CONVERTER : fb());
      }
    }
  }

  // The overlay frame keyed over the picture by the mixer, where the path
  // leaves the mixer room.
  const bool overlay = s.overlayEnable != 0 && s.videoInput.inputKind != QMX2_VIDEOINPUT_DUALLINK &&
                       !dualLink && !IsDualLink1080pVideoFormat(p) && !IsHSDLVideoFormat(p) &&
                       !rgbAnalog && !lut;
  if (overlay) {
    const uint32_t picture =
        kind == FrameBufferClass::kRGB ? QMX2_XPT_CSC1_VIDEO : QMX2_XPT_FRAMEBUFFER1;
    t.Add(CSC2VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER2_RGB);
    const bool fits = OverlayFrameFits();
    if (s.overlayBackgroundEnable) {
      t.Add(MixerBGVidInputSelectEntry, fits ? QMX2_XPT_CSC2_VIDEO : QMX2_XPT_NONE);
      t.Add(MixerBGKeyInputSelectEntry, fits ? QMX2_XPT_CSC2_KEY : QMX2_XPT_NONE);
      t.Add(MixerFGKeyInputSelectEntry, fits ? QMX2_XPT_CSC2_KEY : QMX2_XPT_NONE);
      t.Add(MixerFGVidInputSelectEntry, picture);
    } else {
      if (fits) {
        t.Add(MixerFGVidInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
        t.Add(MixerFGKeyInputSelectEntry, QMX2_XPT_CSC2_KEY);
        t.Add(MixerBGKeyInputSelectEntry, QMX2_XPT_CSC2_KEY);
      } else {
        t.Add(MixerBGVidInputSelectEntry, QMX2_XPT_NONE);
        t.Add(MixerBGKeyInputSelectEntry, QMX2_XPT_NONE);
        t.Add(MixerFGKeyInputSelectEntry, QMX2_XPT_NONE);
      }
      t.Add(MixerBGVidInputSelectEntry, picture);
    }
    auto fromMixer = [&](const Pyra2RoutingEntry& output, bool converted) {
      if (converted) {
        t.Add(ConversionModInputSelectEntry, QMX2_XPT_MIXER_VIDEO);
        t.Add(output, QMX2_XPT_CONVERTER);
      } else {
        t.Add(output, QMX2_XPT_MIXER_VIDEO);
      }
    };
    fromMixer(SDIOut1InputSelectEntry, c1);
    fromMixer(second, c2);
    fromMixer(AnalogOutInputSelectEntry, ca);
  }

  // The HDMI output takes what its sink accepts.
  if (hdmiSecond) {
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
  const bool hdmiBoard = HasHDMISecondOutput(id);
  const Pyra2RoutingEntry& second = hdmiBoard ? HDMIOutInputSelectEntry : SDIOut2InputSelectEntry;
  const uint32_t inputKind = s.videoInput.inputKind;
  const uint32_t inputIndex = s.videoInputIndex;
  const uint32_t sdi1Kind = s.sdi1Output.outputKind;
  const bool sdi1DualLink = sdi1Kind == QMX2_SDIOUTPUT_DUALLINK;

  // The flags of a second input format converted to the primary one.
  bool split = false, intoFrameBuffer = false;
  bool x1 = false, x2 = false, xa = false;
  if (n != 0 && HasSecondFormats(f)) {
    // The lists have Primary and Secondary halves.
    split = SecondInputSplitsLists(f, PrimaryTimeScale(), n, id == BOARD_ID_TAVI2);
    // The frame buffer takes the converter: the input is a Secondary row.
    intoFrameBuffer = inputIndex > 2 || (hdmiBoard && (inputIndex == 2 || inputIndex == 3));
    // The input is on the secondary side.
    const bool secondarySide = split ? inputIndex > (hdmiBoard ? 1u : 2u) : true;
    const bool f6 = f == QMX2_FORMAT_1080psf_2398;
    auto flag = [&](bool primaryRow) {
      if (primaryRow) return f6 ? false : split && secondarySide;
      return f6 ? n == 1 : !split;
    };
    x1 = flag(s.sdi1OutputIndex < 2);
    x2 = flag(s.sdi2OutputIndex == 0);
    xa = flag(s.analogOutputIndex <= (f == QMX2_FORMAT_525_5994 ? 5u : 2u));
    if (sdi1DualLink) x2 = x1;
  }

  const bool rgbAnalog =
      QMX2OneOf(s.analogOutput.analogKind, {QMX2_ANALOGOUTPUT_RGB, QMX2_ANALOGOUTPUT_XVGA});
  const bool analog = hasAnalogVideoOutput_ && !IsHSDLVideoFormat(f);
  const FrameBufferClass kind = ClassOf(format);
  const bool compressed = kind == FrameBufferClass::kCompressed;
  const bool conv = intoFrameBuffer || x1 || x2 || xa;

  uint32_t source = QMX2_XPT_NONE;  // what the input arrives as
  switch (inputKind) {
    case QMX2_VIDEOINPUT_SDI1: source = QMX2_XPT_SDI_IN1; break;
    case QMX2_VIDEOINPUT_SDI2: source = QMX2_XPT_SDI_IN2; break;
    case QMX2_VIDEOINPUT_DUALLINK: source = QMX2_XPT_DUALLINK_IN_RGB; break;
    case QMX2_VIDEOINPUT_HDMI: source = QMX2_XPT_HDMI_IN; break;
    case QMX2_VIDEOINPUT_COMPOSITE:
    case QMX2_VIDEOINPUT_SVIDEO:
    case QMX2_VIDEOINPUT_COMPONENT_BETACAM:
    case QMX2_VIDEOINPUT_COMPONENT_SMPTE: source = QMX2_XPT_ANALOG_IN; break;
    default: break;
  }

  Table t(table);
  // An analog rule, or black where there is no analog output to feed.
  auto analogRule = [&](auto&& rule) {
    if (analog) {
      rule();
    } else {
      t.Add(AnalogOutInputSelectEntry, QMX2_XPT_NONE);
    }
  };
  // The analog output of an SDI, HDMI or analog input.
  auto analogOfInput = [&] {
    analogRule([&] {
      if (rgbAnalog) {
        t.Add(CSC2VidInputSelectEntry, xa ? QMX2_XPT_CONVERTER : source);
        t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
      } else {
        t.Add(AnalogOutInputSelectEntry, xa ? QMX2_XPT_CONVERTER : source);
      }
    });
  };

  // What the outputs show while capturing.
  if (!passThruEnabled_) {
    t.Add(SDIOut1InputSelectEntry, QMX2_XPT_NONE);
    t.Add(second, QMX2_XPT_NONE);
    t.Add(AnalogOutInputSelectEntry, QMX2_XPT_NONE);
  } else if ((source == QMX2_XPT_SDI_IN1 || source == QMX2_XPT_SDI_IN2) && !sdi1DualLink) {
    if (conv) t.Add(ConversionModInputSelectEntry, source);
    t.Add(SDIOut1InputSelectEntry, x1 ? QMX2_XPT_CONVERTER : source);
    t.Add(second, x2 ? QMX2_XPT_CONVERTER : source);
    analogOfInput();
  } else if (source == QMX2_XPT_SDI_IN1 || source == QMX2_XPT_SDI_IN2) {
    if (conv) t.Add(ConversionModInputSelectEntry, source);
    t.Add(CSC2VidInputSelectEntry, x1 || x2 ? QMX2_XPT_CONVERTER : source);
    t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
    t.Add(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
    t.Add(SDIOut2InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
    analogRule([&] {
      if (!rgbAnalog) {
        t.Add(AnalogOutInputSelectEntry, xa ? QMX2_XPT_CONVERTER : source);
      } else if (xa && !(x1 || x2)) {
        t.Add(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
        t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
      } else if (!xa && (x1 || x2)) {
        t.Add(CSC1VidInputSelectEntry, source);
        t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
      } else {
        t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_RGB);
      }
    });
  } else if (source == QMX2_XPT_HDMI_IN) {
    t.Add(HDMIOutInputSelectEntry, QMX2_XPT_HDMI_IN);
    if (conv) t.Add(ConversionModInputSelectEntry, source);
    t.Add(SDIOut1InputSelectEntry, x1 ? QMX2_XPT_CONVERTER : source);
    t.Add(HDMIOutInputSelectEntry, x2 ? QMX2_XPT_CONVERTER : source);
    analogOfInput();
  } else if (source == QMX2_XPT_ANALOG_IN) {
    analogRule([&] { t.Add(AnalogOutInputSelectEntry, QMX2_XPT_ANALOG_IN); });
    if (conv) t.Add(ConversionModInputSelectEntry, source);
    t.Add(SDIOut1InputSelectEntry, x1 ? QMX2_XPT_CONVERTER : source);
    t.Add(HDMIOutInputSelectEntry, x2 ? QMX2_XPT_CONVERTER : source);
    analogOfInput();
  } else if (source == QMX2_XPT_DUALLINK_IN_RGB) {
    if (IsDualLink1080pVideoFormat(f) && sdi1DualLink) {
      t.Add(SDIOut1InputSelectEntry, QMX2_XPT_SDI_IN1);
      t.Add(SDIOut2InputSelectEntry, QMX2_XPT_SDI_IN2);
    } else if (sdi1DualLink) {
      if (conv) {
        t.Add(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
        t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
      }
      if (x1 || x2) {
        t.Add(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
        t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
      } else {
        t.Add(DuallinkOutInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
      }
      t.Add(SDIOut1InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
      t.Add(SDIOut2InputSelectEntry, QMX2_XPT_DUALLINK_OUT);
      analogRule([&] {
        if (rgbAnalog && xa) {
          if (!t.Selects(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER)) {
            t.Add(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
          }
          t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
        } else if (rgbAnalog) {
          t.Add(AnalogOutInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
        } else if (xa) {
          t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CONVERTER);
        } else {
          if (!conv) t.Add(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
          t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
        }
      });
    } else if (sdi1Kind == QMX2_SDIOUTPUT_SINGLELINK) {
      t.Add(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
      if (conv) t.Add(ConversionModInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
      t.Add(SDIOut1InputSelectEntry, x1 ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
      t.Add(SDIOut2InputSelectEntry, x2 ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
      analogRule([&] {
        if (rgbAnalog && xa) {
          t.Add(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
          t.Add(AnalogOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
        } else if (rgbAnalog) {
          t.Add(AnalogOutInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
        } else {
          t.Add(AnalogOutInputSelectEntry, xa ? QMX2_XPT_CONVERTER : QMX2_XPT_CSC2_VIDEO);
        }
      });
    }
  }

  // The overlay keyed over the incoming picture.
  const bool overlay = s.overlayEnable != 0 && inputKind != QMX2_VIDEOINPUT_DUALLINK &&
                       !sdi1DualLink && !IsDualLink1080pVideoFormat(f) && !IsHSDLVideoFormat(f) &&
                       !rgbAnalog;
  if (overlay) {
    t.Add(CSC2VidInputSelectEntry, QMX2_XPT_FRAMEBUFFER2_RGB);
    const bool fits = OverlayFrameFits();
    // The picture under (or over) the overlay: the converter, or the input
    // itself when it is one the mixer can take.
    const bool pictureKnown = intoFrameBuffer || source == QMX2_XPT_SDI_IN1 ||
                              source == QMX2_XPT_SDI_IN2 || source == QMX2_XPT_HDMI_IN;
    const uint32_t picture = intoFrameBuffer ? QMX2_XPT_CONVERTER : source;
    if (s.overlayBackgroundEnable) {
      t.Add(MixerBGVidInputSelectEntry, fits ? QMX2_XPT_CSC2_VIDEO : QMX2_XPT_NONE);
      t.Add(MixerBGKeyInputSelectEntry, fits ? QMX2_XPT_CSC2_KEY : QMX2_XPT_NONE);
      t.Add(MixerFGKeyInputSelectEntry, fits ? QMX2_XPT_CSC2_KEY : QMX2_XPT_NONE);
      if (pictureKnown) t.Add(MixerFGVidInputSelectEntry, picture);
    } else {
      if (fits) {
        t.Add(MixerFGVidInputSelectEntry, QMX2_XPT_CSC2_VIDEO);
        t.Add(MixerFGKeyInputSelectEntry, QMX2_XPT_CSC2_KEY);
        t.Add(MixerBGKeyInputSelectEntry, QMX2_XPT_CSC2_KEY);
      } else {
        t.Add(MixerBGVidInputSelectEntry, QMX2_XPT_NONE);
        t.Add(MixerBGKeyInputSelectEntry, QMX2_XPT_NONE);
        t.Add(MixerFGKeyInputSelectEntry, QMX2_XPT_NONE);
      }
      if (pictureKnown) t.Add(MixerBGVidInputSelectEntry, picture);
    }
    auto fromMixer = [&](const Pyra2RoutingEntry& output, bool converted) {
      if (converted) {
        t.Add(ConversionModInputSelectEntry, QMX2_XPT_MIXER_VIDEO);
        t.Add(output, QMX2_XPT_CONVERTER);
      } else {
        t.Add(output, QMX2_XPT_MIXER_VIDEO);
      }
    };
    fromMixer(SDIOut1InputSelectEntry, x1);
    fromMixer(second, x2);
    fromMixer(AnalogOutInputSelectEntry, xa);
  }

  // The frame buffer's input.
  const bool dualLinkInput = source == QMX2_XPT_DUALLINK_IN_RGB;
  // The converter takes the input, unless the outputs already led it there.
  auto inputToConverter = [&](uint32_t viaDualLink) {
    if (dualLinkInput) {
      const bool viaCSC2 = viaDualLink == QMX2_XPT_CSC2_VIDEO;
      const Pyra2RoutingEntry& csc = viaCSC2 ? CSC2VidInputSelectEntry : CSC1VidInputSelectEntry;
      if (t.Selects(ConversionModInputSelectEntry, viaDualLink) &&
          t.Selects(csc, QMX2_XPT_DUALLINK_IN_RGB)) {
        return;
      }
      t.Add(csc, QMX2_XPT_DUALLINK_IN_RGB);
      t.Add(ConversionModInputSelectEntry, viaDualLink);
    } else if (!t.Selects(ConversionModInputSelectEntry, source)) {
      t.Add(ConversionModInputSelectEntry, source);
    }
  };
  if (source == QMX2_XPT_NONE) {
    // An input kind this card does not know: nothing to capture from.
  } else if (kind == FrameBufferClass::kRGB) {
    if (IsDualLink1080pVideoFormat(f)) {
      t.Add(CSC1VidInputSelectEntry, QMX2_XPT_SDI_IN1);
      t.Add(FrameBuffer1InputSelectEntry, QMX2_XPT_CSC1_RGB);
      t.Add(CSC2VidInputSelectEntry, QMX2_XPT_SDI_IN2);
      t.Add(FrameBuffer2InputSelectEntry, QMX2_XPT_CSC2_RGB);
    } else if (intoFrameBuffer) {
      inputToConverter(QMX2_XPT_CSC2_VIDEO);
      t.Add(CSC1VidInputSelectEntry, QMX2_XPT_CONVERTER);
      t.Add(FrameBuffer1InputSelectEntry, QMX2_XPT_CSC1_RGB);
    } else if (dualLinkInput) {
      t.Add(FrameBuffer1InputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
    } else {
      t.Add(CSC1VidInputSelectEntry, source);
      t.Add(FrameBuffer1InputSelectEntry, QMX2_XPT_CSC1_RGB);
    }
  } else if (kind != FrameBufferClass::kQRez) {
    if (IsDualLink1080pVideoFormat(f)) {
      t.Add(FrameBuffer1InputSelectEntry, QMX2_XPT_SDI_IN1);
      t.Add(FrameBuffer2InputSelectEntry, QMX2_XPT_SDI_IN2);
    } else {
      uint32_t into = source;
      if (intoFrameBuffer) {
        inputToConverter(QMX2_XPT_CSC1_VIDEO);
        into = QMX2_XPT_CONVERTER;
      } else if (dualLinkInput) {
        // The RGB pair reaches a Y'CbCr frame buffer through a colour-space
        // converter: the one the outputs already use, else converter 1.
        if (t.Selects(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB)) {
          into = QMX2_XPT_CSC2_VIDEO;
        } else if (sdi1Kind == QMX2_SDIOUTPUT_SINGLELINK) {
          t.Add(CSC2VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
          into = QMX2_XPT_CSC2_VIDEO;
        } else {
          t.Add(CSC1VidInputSelectEntry, QMX2_XPT_DUALLINK_IN_RGB);
          into = QMX2_XPT_CSC1_VIDEO;
        }
      }
      if (compressed) {
        t.Add(CompressionModInputSelectEntry, into);
        t.Add(FrameBuffer1InputSelectEntry, QMX2_XPT_COMPRESSION_MODULE);
      } else {
        t.Add(FrameBuffer1InputSelectEntry, into);
      }
    }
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
