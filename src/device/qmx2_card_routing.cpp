// The crosspoint signal path: applying and clearing a routing, and the
// standard an SDI output carries, found by following its path back to the
// signal's source.
#include <iterator>

#include "device/qmx2_card.h"
#include "device/qmx2_signal_utils.h"

bool CQMX2Card::OutputRoutingTable(Pyra2RoutingTable* table) {
  if (!table || table->numEntries > kPyra2RoutingMaxEntries) return false;
  bool ok = true;
  for (uint32_t i = 0; i < table->numEntries; ++i) {
    const Pyra2RoutingEntry& e = table->entries[i];
    ok &= WriteRegister(e.registerNumber, e.value, e.mask, e.shift);
  }
  return ok;
}

bool CQMX2Card::ClearRouting() {
  static constexpr unsigned kGroups[] = {
      kT2RegXptSelectGroup1, kT2RegXptSelectGroup2,  kT2RegXptSelectGroup3, kT2RegXptSelectGroup4,
      kT2RegXptSelectGroup5, kT2RegXptSelectGroup6,  kT2RegXptSelectGroup7, kT2RegXptSelectGroup8,
      kT2RegXptSelectGroup9, kT2RegXptSelectGroup10,
  };
  bool ok = true;
  for (unsigned reg : kGroups) ok &= WriteRegister(reg, 0);
  return ok;
}

namespace {

// What a crosspoint source code is to the output-standard walk: a source
// with a standard of its own, or a block whose input select says where the
// signal comes from.
enum class Source { kUnknown, kFrameBuffer, kInput1, kInput2, kConverter, kLink };

// The input select fields the walk follows, by block.
enum class Link { kCSC1, kCompression, kDualLinkOut, kCSC2, kMixer, kLUT1, kLUT2, kCount };

struct Code {
  Source source;
  Link link = Link::kCount;
};

Code Classify(unsigned code) {
  switch (code) {
    case QMX2_XPT_NONE:
    case QMX2_XPT_FRAMEBUFFER1:
    case QMX2_XPT_FRAMEBUFFER2:
    case QMX2_XPT_FRAMEBUFFER1_RGB:
    case QMX2_XPT_FRAMEBUFFER2_RGB: return {Source::kFrameBuffer};
    case QMX2_XPT_SDI_IN1:
    case QMX2_XPT_DUALLINK_IN_RGB: return {Source::kInput1};
    case QMX2_XPT_SDI_IN2: return {Source::kInput2};
    case QMX2_XPT_CONVERTER: return {Source::kConverter};
    case QMX2_XPT_CSC1_VIDEO:
    case QMX2_XPT_CSC1_KEY:
    case QMX2_XPT_CSC1_RGB: return {Source::kLink, Link::kCSC1};
    case QMX2_XPT_COMPRESSION_MODULE: return {Source::kLink, Link::kCompression};
    case QMX2_XPT_DUALLINK_OUT: return {Source::kLink, Link::kDualLinkOut};
    case QMX2_XPT_CSC2_VIDEO:
    case QMX2_XPT_CSC2_KEY:
    case QMX2_XPT_CSC2_RGB: return {Source::kLink, Link::kCSC2};
    case QMX2_XPT_MIXER_VIDEO:
    case QMX2_XPT_MIXER_KEY: return {Source::kLink, Link::kMixer};
    case QMX2_XPT_LUT1_RGB: return {Source::kLink, Link::kLUT1};
    case QMX2_XPT_LUT2_RGB: return {Source::kLink, Link::kLUT2};
    default: return {Source::kUnknown};
  }
}

// The output's own source and at most five links behind it.
constexpr int kWalkBudget = 6;

}  // namespace

bool CQMX2Card::SetPyra2VideoOutputStandard(QMX2Channel channel) {
  const bool output1 = channel == QMX2_CHANNEL1;
  QMX2T2CrosspointSelections code = QMX2_XPT_NONE;
  if (!(output1 ? GetT2Xpt3SDIOut1InputSelect(&code) : GetT2Xpt3SDIOut2InputSelect(&code))) {
    return false;
  }

  // Each block is passed at most once: a block seen again is a loop.
  bool followed[static_cast<int>(Link::kCount)] = {};
  for (int evaluated = 1;; ++evaluated) {
    const Code c = Classify(code);
    QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
    switch (c.source) {
      case Source::kUnknown: return false;
      case Source::kFrameBuffer: {
        QMX2VideoFormat format = QMX2_FORMAT_UNKNOWN;
        GetVideoFormat(&format);
        standard = GetQMX2StandardFromVideoFormat(format);
        break;
      }
      case Source::kInput1:
        standard = GetQMX2StandardFromVideoFormat(GetInput1VideoFormat());
        break;
      case Source::kInput2:
        standard = GetQMX2StandardFromVideoFormat(GetInput2VideoFormat());
        break;
      case Source::kConverter:
        if (!GetT2ConverterOutStandard(&standard)) return false;
        break;
      case Source::kLink: {
        bool& seen = followed[static_cast<int>(c.link)];
        if (seen || evaluated == kWalkBudget) return false;
        seen = true;
        bool read = false;
        switch (c.link) {
          case Link::kCSC1: read = GetT2Xpt1ColorSpaceConverterInputSelect(&code); break;
          case Link::kCompression: read = GetT2Xpt1CompressionModInputSelect(&code); break;
          case Link::kDualLinkOut: read = GetT2Xpt2DuallinkOutInputSelect(&code); break;
          case Link::kCSC2: read = GetT2Xpt5CSC2VidInputSelect(&code); break;
          case Link::kMixer: read = GetT2Xpt4MixerFGVidInputSelect(&code); break;
          case Link::kLUT1: read = GetT2Xpt1LUTInputSelect(&code); break;
          case Link::kLUT2: read = GetT2Xpt5XptLUT2InputSelect(&code); break;
          case Link::kCount: break;
        }
        if (!read) return false;
        continue;
      }
    }
    // Standards above 2K (6: none) carry nothing to send.
    if (standard > QMX2_STANDARD_2K) return false;
    return output1 ? SetT2SDI1OutStandard(standard) : SetT2SDI2OutStandard(standard);
  }
}
