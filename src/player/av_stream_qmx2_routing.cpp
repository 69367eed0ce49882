// Where the card stream's picture goes: the routing of the signal path sent
// with every frame, the fixed output selectors of boards without one, and
// the options Update applies (secondary conversion, reference, HDMI and
// analog outputs).
//
// Routing values are crosspoint source codes (QMX2T2CrosspointSelections);
// the driver-held registers 10012-10016, 10089 and 10092 tell the driver
// what each output shows.
#include <cstdio>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"
#include "device/qmx2_routing_builders.h"
#include "device/qmx2_signal_utils.h"
#include "player/av_stream_qmx2.h"
#include "player/seg_prefs.h"

namespace {

// Driver-held registers.
constexpr unsigned kSdi1SelectionRegister = 10012;
constexpr unsigned kSdi2SelectionRegister = 10013;  // HDMI output 1's as well
constexpr unsigned kAnalogSelectionRegister = 10014;
// Receives the kind column of the chosen AnalogTable row. The register after it gets the row's
// third column. RouteOutputForPort writes both whenever it routes the analog output with a card
// present.
constexpr unsigned kAnalogKindRegister = 10015;
constexpr unsigned kAnalogThirdRegister = 10016;
constexpr unsigned kHdmiColorSpaceRegister = 10089;
constexpr unsigned kHdmiProtocolRegister = 10092;

// What an output selection state says.
constexpr unsigned kShowsPrimary = 0;
constexpr unsigned kShowsSecondary = 1;
// Written for an SDI output that shows the primary while the card format is a dual-link 1080p one
// and the board can do dual link. Dual-link output chosen by the setting reports the plain primary
// or secondary state instead.
constexpr unsigned kShowsPrimaryDualLink = 2;

// The boards whose HDMI output takes the player's HDMI options, and those
// whose DAC mode is set the LH way.
bool HasZazHdmi(QMX2BoardID board) { return board == BOARD_ID_ZAZ || board == BOARD_ID_RUROVARUV; }

// The source the outputs take for the played picture. `picture` says
// what the settings ask for; the player leaves some of it out: RGB of a
// dual-link format leaves as RGB unless the LUT takes it, and a Y'CbCr
// picture goes through the LUT only where converter 1 is free for it
// (`yuvLUTRoundTrip`), the outputs taking converter 2 either way.
uint32_t PictureSource(QMX2RoutingPath& path, QMX2PlayedPicture picture, bool dualLinkFormat,
                       bool yuvLUTRoundTrip) {
  // A compressed Y'CbCr frame that must leave as RGB. The copy asks the path for RGB without LUT
  // or compression, because those two stages are wired by hand below, after the conversion;
  // leaving either flag set would ask the path for a stage that is added again here.
  if (picture.rgbOut && picture.compressed && !picture.rgb) {
    // For the dual-link output the compression module and the LUT follow
    // converter 1, in that order.
    QMX2PlayedPicture toRGB = picture.WithoutLUT();
    toRGB.compressed = false;
    uint32_t s = path.Picture(toRGB);
    path(CompressionModInputSelectEntry, s);
    s = QMX2_XPT_COMPRESSION_MODULE;
    if (picture.lut) {
      path(XptLUTInputSelectEntry, s);
      s = QMX2_XPT_LUT1_RGB;
    }
    return s;
  }
  // Asking for RGB out here keeps the frame from being turned into Y'CbCr on its way to the dual
  // link. With a LUT the request stays as the settings made it.
  if (picture.rgb && dualLinkFormat && !picture.lut) picture.rgbOut = true;
  if (picture.rgbOut || picture.rgb || !picture.lut || yuvLUTRoundTrip)
    return path.Picture(picture);
  // Reached by a Y'CbCr picture with a LUT that is to stay Y'CbCr, when the frame is the second
  // eye's or the board has a single converter. The picture is routed without the LUT, and the
  // source the path returns is dropped in favour of converter 2.
  path.Picture(picture.WithoutLUT());
  return QMX2_XPT_CSC2_VIDEO;
}

}  // namespace

// ---- Shared outputs and conversions -------------------------------------------------

bool CAvStreamQmx2::IsVideoFormatDualLink(int format) {
  return IsDualLink1080pVideoFormat(QMX2VideoFormat(format));
}

// The converter setting that takes the scaling style: up for SD to HD and
// 720 to 1080 lines, cross where the standard stays, down for the rest.
int CAvStreamQmx2::GetConversionStyle(int mode) {
  // The result selects the setter in SetupSecondaryConversion: 0 for up, 1 for down, 2 for cross
  // conversion. For example 720p_5994 to 1080i_5994 gives 0 and 525_5994 to 525_5994 gives 2. A
  // mode that is not listed counts as down, so a new up or cross mode has to be added here.
  switch (QMX2T2ConversionMode(mode)) {
    case QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994:
    case QMX2_CONVERSIONMODE_525_5994_TO_720p_5994:
    case QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000:
    case QMX2_CONVERSIONMODE_625_5000_TO_720p_5000:
    case QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000:
    case QMX2_CONVERSIONMODE_720p_5994_TO_1080i_5994:
    case QMX2_CONVERSIONMODE_720p_6000_TO_1080i_6000:
    case QMX2_CONVERSIONMODE_720p_2398_TO_1080psf_2398:
    case QMX2_CONVERSIONMODE_525_2398_TO_1080psf_2398: return 0;
    case QMX2_CONVERSIONMODE_525_5994_TO_525_5994:
    case QMX2_CONVERSIONMODE_625_5000_TO_625_5000: return 2;
    default: return 1;
  }
}

// Two 1080psf_2398 conversions are refused for two boards before the general capability query is
// asked, so its answer does not matter for them.
bool CAvStreamQmx2::QueryConversionModeSupported(int mode) {
  const QMX2BoardID board = mBoardInfo.boardID;
  if ((mode == QMX2_CONVERSIONMODE_1080psf_2398_TO_525_2398 ||
       mode == QMX2_CONVERSIONMODE_1080psf_2398_TO_720p_2398) &&
      (board == BOARD_ID_TAVI2 || board == BOARD_ID_TAVI3))
    return false;
  return QMX2BoardCanDoConversionMode(board, QMX2T2ConversionMode(mode));
}

// Each eye needs a frame store and an output of its own, hence at least two of both.
bool CAvStreamQmx2::QuerySupportsStereo3D() {
  return QMX2BoardGetNumFrameStores(mBoardInfo.boardID) >= 2 &&
         QMX2BoardGetNumVideoOutputs(mBoardInfo.boardID) > 1;
}

bool CAvStreamQmx2::QuerySupportsVideoPlusKey() {
  return QMX2BoardGetNumVideoOutputs(mBoardInfo.boardID) > 1;
}

bool CAvStreamQmx2::QuerySupportsDualLink() {
  const QMX2BoardID board = mBoardInfo.boardID;
  return QMX2BoardCanDoDualLink(board) && QMX2BoardGetNumCSCs(board) > 1 &&
         QMX2BoardGetNumVideoOutputs(board) > 1;
}

// The base class reports what the settings ask for; this and the next two queries also require
// that the board can do it. Routing code can therefore rely on the answer without checking outputs
// or converters again.
bool CAvStreamQmx2::QueryIsStereo3d() {
  return CAvStream::QueryIsStereo3d() && QuerySupportsStereo3D();
}

bool CAvStreamQmx2::QueryIsVideoPlusKey() {
  return CAvStream::QueryIsVideoPlusKey() && QuerySupportsVideoPlusKey();
}

bool CAvStreamQmx2::QueryIsDualLink() {
  return CAvStream::QueryIsDualLink() && QuerySupportsDualLink();
}

// ---- The routing sent with a frame ----------------------------------------------------

void CAvStreamQmx2::BuildRoutingTable(CPyra2Routing& routing, int format, bool useLut, int eye) {
  const QMX2BoardID board = mBoardInfo.boardID;
  // A board without a LUT drops the request here, so the rest of the routing never sends the
  // picture through one.
  const bool lut = useLut && QMX2BoardGetNumLUTs(board) > 0;
  const bool dualLinkFormat = IsVideoFormatDualLink(CardFormat());
  const bool dualLinkOut = QueryIsDualLink();
  const bool rgb = IsFrameBufferFormatRGB(format);
  const bool second = eye == 1;

  // These calls act on the card at once, whereas the rest of the method fills the routing. The
  // second channel gets the same pixel layout as the first, since both links are read as one
  // picture.
  if (dualLinkFormat && HasCard()) {
    // Both links carry one picture: channel 2 runs alongside channel 1.
    mCard->SetChannel2Disable(false);
    mCard->SetFrameBufferFormat(QMX2_CHANNEL2, QMX2FrameBufferFormat(format), false);
    mCard->SetDualLinkOutputEnable(true);
  }

  QMX2RoutingPath path(routing);
  // With dual-link output the second frame store is not used as a source of its own, even for eye
  // 1. The last argument allows the LUT round trip for the first eye on boards with more than one
  // converter, because the second eye finds converter 1 taken.
  const uint32_t s = PictureSource(path,
                                   {.secondStore = second && !dualLinkOut,
                                    .rgb = rgb,
                                    .compressed = IsCompressionScalerNeeded(format),
                                    .lut = lut,
                                    .rgbOut = dualLinkOut},
                                   dualLinkFormat, QMX2BoardGetNumCSCs(board) > 1 && !second);

  // Stays at none when no secondary conversion is set, so an output that is switched to the
  // secondary then shows black.
  int t = QMX2_XPT_NONE;
  if (mSecondary != kSecondaryNone) {
    // The conversion module is fed Y'CbCr here, so an RGB picture goes through converter 1 before
    // it and through converter 2 after it, to arrive at the dual link as RGB again.
    if (dualLinkOut && rgb) {
      path(CSC1VidInputSelectEntry, s)(ConversionModInputSelectEntry, QMX2_XPT_CSC1_VIDEO)(
          CSC2VidInputSelectEntry, QMX2_XPT_CONVERTER);
      t = QMX2_XPT_CSC2_RGB;
    } else {
      path(ConversionModInputSelectEntry, s);
      t = QMX2_XPT_CONVERTER;
    }
  }

  // For eye 1 this call leaves SDI 1 alone, so the second eye's picture goes to SDI 2, HDMI 1 and
  // analog but not to the output that carries the first eye.
  if (!second) RouteOutputForPort(routing, kAvStreamQmx2PortSdi, 1, s, t, format);
  RouteOutputForPort(routing, kAvStreamQmx2PortSdi, 2, s, t, format);
  RouteOutputForPort(routing, kAvStreamQmx2PortHdmi, 1, s, t, format);
  RouteOutputForPort(routing, kAvStreamQmx2PortAnalog, 1, s, t, format);
}

// The switch picks the routing entry, the state register and the selection for one output, and may
// replace the sources; the end of the method then adds the entry. An output the board does not
// offer with the current secondary format returns early, leaving routing and registers untouched.
// Selection 0 takes the primary source, 1 the secondary, and other values black.
void CAvStreamQmx2::RouteOutputForPort(CPyra2Routing& routing, AvStreamQmx2OutputPortType port,
                                       int output, int source, int secondarySource, int format) {
  const QMX2BoardID board = mBoardInfo.boardID;
  const int secondaryChoice = Setting(kCardSecondaryFormat);
  const bool rgb = IsFrameBufferFormatRGB(format);
  int s = source;
  int t = secondarySource;
  const Pyra2RoutingEntry* entry = nullptr;
  // Zero serves as "no register": SDI outputs 3 and 4 are routed but their state is not reported
  // to the driver.
  unsigned stateRegister = 0;  // none
  int selection = 0;
  bool dualLink = false;

  switch (port) {
    case kAvStreamQmx2PortSdi: {
      if (QuerySdiCount(output, secondaryChoice) < 1) return;
      static const Pyra2RoutingEntry* const kSdiEntries[] = {
          &SDIOut1InputSelectEntry, &SDIOut2InputSelectEntry, &SDIOut3InputSelectEntry,
          &SDIOut4InputSelectEntry};
      if (output < 1 || output > 4) return;
      entry = kSdiEntries[output - 1];
      if (output == 1) stateRegister = kSdi1SelectionRegister;
      if (output == 2) stateRegister = kSdi2SelectionRegister;
      selection = mSdi[output - 1];
      // One picture is spread over SDI 1 and 2. An RGB frame enters the dual-link module and both
      // outputs take that module; a Y'CbCr frame goes to SDI 1 directly and to SDI 2 from frame
      // store 2. The secondary source is left as it was, so an output with selection 1 still gets
      // the converted picture.
      if (IsVideoFormatDualLink(CardFormat()) && QMX2BoardCanDoDualLink(board)) {
        if (output == 1) {
          if (rgb) {
            routing.addWithValue(DuallinkOutInputSelectEntry, s);
            s = QMX2_XPT_DUALLINK_OUT;
          } else {
            routing.addWithValue(CSC1VidInputSelectEntry, s);
            routing.addWithValue(DuallinkOutInputSelectEntry, QMX2_XPT_CSC1_RGB);
          }
          dualLink = true;
        } else if (output == 2) {
          dualLink = true;
          s = rgb ? QMX2_XPT_DUALLINK_OUT : QMX2_XPT_FRAMEBUFFER2;
        }
      } else if (QueryIsDualLink()) {
        // The module has one input, so the selection is applied there. Both sources then become
        // the module's output, and the selection at the end of the method affects just the
        // reported state.
        routing.addWithValue(DuallinkOutInputSelectEntry, selection == 1 ? t : s);
        s = t = QMX2_XPT_DUALLINK_OUT;
      } else if (output == 2 && QueryIsVideoPlusKey() && rgb) {
        // With video plus key, output 2 carries the key of an RGB frame. A Y'CbCr frame has no key
        // to offer here, so output 2 repeats the picture.
        s = QMX2_XPT_CSC1_KEY;
      }
      break;
    }
    case kAvStreamQmx2PortHdmi:
      if (QueryHdmiCount(output, secondaryChoice) < 1 || output != 1) return;
      entry = &HDMIOutInputSelectEntry;
      // SDI output 2 and HDMI output 1 share their state register. A board
      // with both keeps SDI 2's there; HDMI's is written only where there
      // is no SDI 2 to tell.
      if (QuerySdiCount(2, secondaryChoice) < 1) stateRegister = kSdi2SelectionRegister;
      selection = mHdmi[0];
      break;
    case kAvStreamQmx2PortAnalog: {
      if (QueryAnalogCount(output, secondaryChoice) < 1) return;
      bool isSecondary = false;
      // The row index addresses AnalogTable directly, and a negative one means that no analog
      // choice applies. The flag tells whether the row belongs to the secondary format, so this
      // port has selection 0 or 1 and is never routed to black.
      const int row = QueryCurrentAnalog(output, &isSecondary);
      if (row < 0) return;
      SetVideoDACMode(AnalogTable[row].dacMode);
      if (HasCard()) {
        mCard->WriteRegister(kAnalogKindRegister, static_cast<unsigned>(AnalogTable[row].kind));
        mCard->WriteRegister(kAnalogThirdRegister, static_cast<unsigned>(AnalogTable[row].third));
      }
      entry = &AnalogOutInputSelectEntry;
      stateRegister = kAnalogSelectionRegister;
      selection = isSecondary ? 1 : 0;
      break;
    }
    default: return;
  }

  // Without a card the routing is still filled in completely; just the register writes are left
  // out.
  const bool writeState = stateRegister != 0 && HasCard();
  if (selection == 0) {
    if (writeState)
      mCard->WriteRegister(stateRegister, dualLink ? kShowsPrimaryDualLink : kShowsPrimary);
    routing.addWithValue(*entry, static_cast<uint32_t>(s));
  } else if (selection == 1) {
    if (writeState) mCard->WriteRegister(stateRegister, kShowsSecondary);
    routing.addWithValue(*entry, static_cast<uint32_t>(t));
  } else {
    routing.addWithValue(*entry, QMX2_XPT_NONE);  // black
  }
}

// The value is left out of the comparison on purpose: an entry in a routing carries the source
// chosen for it, while the named constants serve to identify the selector.
bool CAvStreamQmx2::AreRoutingEntriesSame(const Pyra2RoutingEntry& a, const Pyra2RoutingEntry& b) {
  return a.registerNumber == b.registerNumber && a.mask == b.mask && a.shift == b.shift;
}

// Translates a finished routing into the fixed selectors, so it must run after BuildRoutingTable.
// For example an SDI 2 entry whose value is the converter sets SDI 2's selector to 1 and writes 1
// to register 10013. Entries are applied in order, so a later one for the same output wins.
void CAvStreamQmx2::HandleNonRoutableBoards(CPyra2Routing& routing) {
  if (!HasCard()) return;
  for (uint32_t i = 0; i < routing.numEntries && i < kPyra2RoutingMaxEntries; ++i) {
    const Pyra2RoutingEntry& e = routing.entries[i];
    enum { kSdi1, kSdi2, kAnalog } output;
    unsigned stateRegister;
    if (AreRoutingEntriesSame(e, SDIOut1InputSelectEntry)) {
      output = kSdi1;
      stateRegister = kSdi1SelectionRegister;
    } else if (AreRoutingEntriesSame(e, SDIOut2InputSelectEntry)) {
      output = kSdi2;
      stateRegister = kSdi2SelectionRegister;
    } else if (AreRoutingEntriesSame(e, AnalogOutInputSelectEntry)) {
      output = kAnalog;
      stateRegister = kAnalogSelectionRegister;
    } else {
      continue;
    }
    // The fixed selectors only tell the converter's picture from the
    // frame store's.
    unsigned select;
    if (e.value == QMX2_XPT_CONVERTER) {
      select = 1;
    } else if (e.value == QMX2_XPT_CSC1_VIDEO || e.value == QMX2_XPT_FRAMEBUFFER1 ||
               e.value == QMX2_XPT_FRAMEBUFFER1_RGB) {
      select = 0;
    } else {
      // A source the selectors cannot express leaves both the selector and its state register as
      // they were.
      continue;
    }
    const auto value = QMX2LHOutputSelect(select);
    if (output == kSdi1) mCard->SetLHSDIOutput1Select(value);
    if (output == kSdi2) mCard->SetLHSDIOutput2Select(value);
    if (output == kAnalog) mCard->SetLHAnalogOutputSelect(value);
    mCard->WriteRegister(stateRegister, select);
  }
}

// ---- Options Update applies -----------------------------------------------------------

void CAvStreamQmx2::SetVideoDACMode(int mode) {
  if (!HasCard()) return;
  // The same mode number is cast for both setters; the board decides which of them takes it.
  if (HasZazHdmi(mBoardInfo.boardID)) {
    mCard->SetZAZVideoDACMode(QMX2T2VideoDACMode(mode));
  } else {
    mCard->SetT2VideoDACMode(QMX2T2VideoDACMode(mode));
  }
}

void CAvStreamQmx2::SetupSecondaryConversion() {
  if (mSecondary == kSecondaryNone || !HasCard()) return;
  const QMX2BoardID board = mBoardInfo.boardID;
  // The secondary setting holds the conversion mode itself, so it is cast without a lookup. The
  // none value has been turned away above.
  const auto mode = QMX2T2ConversionMode(mSecondary);
  // The LS and LH models convert with fixed designs of their own.
  if (board != BOARD_ID_TAVILS && board != BOARD_ID_TAVILH) {
    mCard->SetT2ConversionMode(mode);
    const QMX2VideoFormat output = GetOutputForConversionMode(mode);
    // A mode without a known output format leaves the secondary format on the card unchanged.
    if (output != QMX2_FORMAT_UNKNOWN) mCard->SetT2SecondaryVideoFormat(output);
  }
  // The one style setting is read as an up, cross or down converter style depending on the mode,
  // so the same number means different things after the conversion mode changes.
  switch (GetConversionStyle(mSecondary)) {
    case 0: mCard->SetT2UpConvertMode(QMX2T2UpConvertMode(mConversionMode)); break;
    case 2: mCard->SetT2IsoConvertMode(QMX2T2IsoConvertMode(mConversionMode)); break;
    default: mCard->SetT2DownConvertMode(QMX2T2DownConvertMode(mConversionMode)); break;
  }
}

unsigned CAvStreamQmx2::GetLHIHDMIOutDownstreamProtocol() {
  unsigned protocol = 0;
  // The mask 0x8000000 is bit 27 and the shift moves it down, so the result is 0 or 1. Without a
  // card it is 0.
  if (HasCard()) mCard->ReadRegister(RegHDMIInputStatus, &protocol, 0x8000000, 27);
  return protocol;
}

void CAvStreamQmx2::SetHdmiOutputOptions(QMX2VideoFormat format) {
  const QMX2BoardID board = mBoardInfo.boardID;
  if (!HasCard() || QMX2BoardGetNumHDMIVideoOutputs(board) == 0 || !HasZazHdmi(board)) return;
  mCard->SetHDMIOutVideoStandard(GetQMX2StandardFromVideoFormat(format));
  mCard->SetHDMIOutVideoFPS(GetQMX2FrameRateFromVideoFormat(format));

  // Zero tells the driver that the protocol follows the sink. A setting outside 0 to 2 also
  // reports zero but leaves the card's protocol as it is.
  unsigned protocolState = 0;
  switch (mHdmiProtocol) {
    case 0:  // what the sink says
      mCard->SetHDMIOutProtocol(QMX2HDMIProtocol(GetLHIHDMIOutDownstreamProtocol()));
      break;
    case 1:
      mCard->SetHDMIOutProtocol(QMX2_HDMI_PROTOCOL_HDMI);
      protocolState = 1;
      break;
    case 2:
      mCard->SetHDMIOutProtocol(QMX2_HDMI_PROTOCOL_DVI);
      protocolState = 2;
      break;
    default: break;
  }
  mCard->WriteRegister(kHdmiProtocolRegister, protocolState);

  unsigned colourState = 0;
  auto colour = [&](QMX2LHIHDMIColorSpace space, QMX2HDMIBitDepth depth) {
    mCard->SetLHIHDMIOutColorSpace(space);
    mCard->SetHDMIOutBitDepth(depth);
  };
  switch (mHdmiColorSpace) {
    case 0: {  // what the sink says
      // Both start at zero, so a query that fills in nothing still passes a defined value on to
      // the card.
      QMX2HDMIBitDepth depth{};
      QMX2LHIHDMIColorSpace space{};
      mCard->GetHDMIOutDownstreamBitDepth(&depth);
      mCard->GetHDMIOutDownstreamColorSpace(&space);
      mCard->SetHDMIOutBitDepth(depth);
      mCard->SetLHIHDMIOutColorSpace(space);
      break;
    }
    case 1:  // RGB 8 bit
      colour(QMX2_LHIHDMI_COLORSPACE_RGB, QMX2_HDMI_8BIT);
      colourState = 1;
      break;
    case 2:  // RGB 10 bit
      colour(QMX2_LHIHDMI_COLORSPACE_RGB, QMX2_HDMI_10BIT);
      colourState = 2;
      break;
    case 3:  // YCbCr 10 bit: the driver knows it as 4
      colour(QMX2_LHIHDMI_COLORSPACE_YCBCR, QMX2_HDMI_10BIT);
      colourState = 4;
      break;
    default: break;
  }
  mCard->WriteRegister(kHdmiColorSpaceRegister, colourState);

  // Just 0 and 1 are passed on, here and for the range below; another value leaves the card's
  // setting alone.
  if (mHdmiAudioChannels == 0 || mHdmiAudioChannels == 1)
    mCard->SetHDMIOutAudioChannels(QMX2HDMIAudioChannels(mHdmiAudioChannels));
  if (mHdmiVideoRange == 0 || mHdmiVideoRange == 1)
    mCard->SetHDMIOutRange(QMX2HDMIRange(mHdmiVideoRange));
}

// The setting is a position in a list built from the board's inputs: free run, reference inputs,
// SDI, HDMI, then analog. Each step subtracts the group it passed. With one reference, two SDI and
// one HDMI input, 1 gives external, 2 and 3 give inputs 1 and 2, and 4 gives HDMI; 5 runs past the
// list and falls back to free run.
QMX2ReferenceSource CAvStreamQmx2::QueryCurrentReference() {
  const QMX2BoardID board = mBoardInfo.boardID;
  int position = mReference;
  if (position <= 0) return QMX2_REFERENCE_FREERUN;
  position -= 1;
  const int references = static_cast<int>(QMX2BoardGetNumReferenceVideoInputs(board));
  if (position < references) return QMX2_REFERENCE_EXTERNAL;
  position -= references;
  const int sdi = static_cast<int>(QMX2BoardGetNumVideoInputs(board));
  // SDI positions after the first share input 2, so on a board with four SDI inputs the third and
  // fourth also give QMX2_REFERENCE_INPUT2.
  if (position < sdi) return position == 0 ? QMX2_REFERENCE_INPUT1 : QMX2_REFERENCE_INPUT2;
  position -= sdi;
  const int hdmi = static_cast<int>(QMX2BoardGetNumHDMIVideoInputs(board));
  if (position < hdmi) return QMX2_REFERENCE_HDMI;
  position -= hdmi;
  const int analog = static_cast<int>(QMX2BoardGetNumAnlgVideoInputs(board));
  if (position < analog) return QMX2_REFERENCE_ANALOG;
  return QMX2_REFERENCE_FREERUN;
}

void CAvStreamQmx2::SetReferenceSource() {
  if (!HasCard()) return;
  const QMX2ReferenceSource source = QueryCurrentReference();
  mCard->SetReferenceSource(source, false);
  mCard->SetReferenceSource(source, true);
}
