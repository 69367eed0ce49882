/*
 * Opens one card and keeps a board identity, capability flags and a current settings record for
 * it, which the rest of the code reads. Opening fills the identity from the board scan's record,
 * then builds default settings on top of it. A settings record from outside is first checked
 * against the board's own lists, then either just stored or replayed through the setters in a
 * fixed order. Calls that need the card go through one open check, which leaves its reason in the
 * last error text for the caller to fetch.
 */
#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "cardctl/qmx2_board_naming.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_board_caps.h"
#include "frame/ip_kernels.h"

namespace {

// The last error text has no full stop, while the name readouts give "Board Not Opened." with one,
// so a caller comparing texts must tell them apart.
constexpr const char* kBoardNotOpened = "Board Not Opened";
constexpr const char* kRecordNotValid = "Settings Record Not Valid";
constexpr unsigned kRegRS422Control = 72;
constexpr unsigned kSerialControlEnabled = 1u << 8;
constexpr unsigned kRegSerialLow = 54, kRegSerialHigh = 55;

// Used on the caller's record and on the current settings alike, so both start with the same
// overlay: off, without a frame, and at full mixer level (100 is per cent, not a register value).
void SetOverlayDefaults(QMX2Card2Settings& s) {
  s.overlayEnable = 0;
  s.overlayFrameAddress = 0;
  s.overlayWidth = 0;
  s.overlayHeight = 0;
  s.mixerLevel = 100.0f;
  s.overlayBackgroundEnable = 0;
  s.overlayFrameBufferFormat = QMX2_FBF_ARGB;
  s.overlayOrientation = 0;
}

}  // namespace

// The type text reads "No Type." until the first successful open replaces it.
CQMX2Card2::CQMX2Card2() {
  routing_.clear();
  SetRecordText(boardTypeText_, "No Type.");
}

// The base class's Close is named in full because a destructor no longer reaches overrides of
// derived classes.
CQMX2Card2::~CQMX2Card2() {
  if (BoardOpened()) CQMX2Card::Close();
}

// ---- Open and close -----------------------------------------------------------------

bool CQMX2Card2::OpenCard2(int usageMode, const OurBoardInfo* board, uint32_t boardIndex) {
  // Nothing of the object's identity or settings is touched until the card has really opened, so a
  // failed open leaves them as they were.
  if (!board) {
    SetLastError("Could Not Open Board");
    return false;
  }
  // Only the low 16 bits of the scanned number select the card; the identity below keeps the
  // number in full.
  const auto number = static_cast<unsigned short>(board->boardNumber & 0xFFFF);
  if (!Open(number, false, board->boardType, nullptr)) {
    SetLastError("Could Not Open Board");
    return false;
  }

  // Starting from an empty identity keeps fields of an earlier open from showing through.
  identity_ = QMX2Card2Identity{};
  identity_.version = kQMX2Card2Version;
  identity_.boardID = board->boardID;
  identity_.boardType = board->boardType;
  identity_.boardNumber = board->boardNumber;
  identity_.captureChannel = QMX2_CHANNEL1;
  identity_.constant2 = 2;
  identity_.constant0 = 0;
  // The index is the caller's place for the board and is kept apart from the scanned board number;
  // GetBoardIDNumber gives back this one.
  identity_.boardIndex = boardIndex;

  // The caller's record is left as it was.
  const std::string typeText = QMX2BoardTypeText(*board);
  // The type text keeps the scanned wording, while the display name may be reworded: type "PYRA 2K
  // " at index 0 stays as it is here but is shown as "Board: 1 Type: Tavi 3  ".
  SetRecordText(boardTypeText_, typeText.c_str());
  const std::string display = QMX2BoardDisplayName(boardIndex, typeText);
  SetRecordText(identity_.displayName, display.c_str());
  SetRecordText(identity_.displayName2, display.c_str());

  // Capabilities come from two sources: the counts and the colour correction flag are the scan's
  // findings, while the overlay mixer, routing setup and RP188 answers follow from the board ID
  // alone.
  const QMX2BoardID id = board->boardID;
  hasAnalogVideoOutput_ = board->numAnlgVideoOutputs != 0;
  hasAnalogVideoInput_ = board->numAnlgVideoInputs != 0;
  hasLUT_ = board->canDoColorCorrection;
  hasOverlayMixer_ = id == BOARD_ID_TAVI3 || id == BOARD_ID_ZAZ;
  hasDownConverter_ = board->numDownConverters != 0;
  hasUpConverter_ = board->numUpConverters != 0;
  passThruEnabled_ = false;
  usageMode_ = usageMode;

  // Only bit 8 of register 72 is asked for, and a failed read counts as not controlled.
  unsigned serial = 0;
  serialPortControlled_ =
      ReadRegister(kRegRS422Control, &serial, kSerialControlEnabled, 8) && serial != 0;
  needsRoutingTable_ = QMX2BoardNeedsRoutingSetup(id);
  rp188Supported_ = QMX2BoardCanDoRP188(id);

  // This has to come after the open and the identity, since every default step refuses a closed
  // board. The current settings are passed as the record to fill, so here both are the same
  // object.
  FillDefaultQMX2Card2Settings(settings_);
  IpInitialize();
  return true;
}

// Identity and settings stay in memory after closing; the open check in the getters is what keeps
// them from being handed out.
bool CQMX2Card2::CloseCard2() {
  CQMX2Card::Close();
  return true;
}

// ---- Identity and settings ----------------------------------------------------------

bool CQMX2Card2::CheckOpen() {
  // On an open board the last error is left alone, so an earlier reason survives later successful
  // calls.
  if (BoardOpened()) return true;
  SetLastError(kBoardNotOpened);
  return false;
}

void CQMX2Card2::SetLastError(const char* text) { SetRecordText(lastError_, text); }

// The open check runs before the pointer test, so a closed board leaves its reason even when the
// pointer is null.
bool CQMX2Card2::GetQMX2Card2Identity(QMX2Card2Identity* identity) {
  if (!CheckOpen() || !identity) return false;
  *identity = identity_;
  return true;
}

bool CQMX2Card2::GetQMX2Card2Settings(QMX2Card2Settings* settings) {
  if (!CheckOpen() || !settings) return false;
  std::memcpy(settings, &settings_, sizeof settings_);
  return true;
}

// Takes a record as the current settings without calling any setter; SetQMX2Card2Settings is the
// one that replays a record to the card. The record must still pass the same check, because later
// calls rely on the stored values.
bool CQMX2Card2::FillQMX2Card2Settings(const QMX2Card2Settings* settings) {
  if (!CheckOpen() || !settings) return false;
  if (!RecordFitsBoard(*settings)) {
    SetLastError(kRecordNotValid);
    return false;
  }
  std::memcpy(&settings_, settings, sizeof settings_);
  return true;
}

bool CQMX2Card2::RecordFitsBoard(const QMX2Card2Settings& record) {
  // Looking rows up may leave its own reasons; the caller gives the one
  // that counts.
  char error[sizeof lastError_];
  std::memcpy(error, lastError_, sizeof error);
  // The order matters: the lists are counted with the record standing as current settings, so its
  // format and kinds must have passed first. The && stops at the first test that fails.
  const bool fits = FormatFitsBoard(record) && KindsAreTheCards(record) && IndexesFitLists(record);
  std::memcpy(lastError_, error, sizeof error);
  return fits;
}

bool CQMX2Card2::FormatFitsBoard(const QMX2Card2Settings& record) {
  // Everything that sizes and times a transfer and the clip comes from the
  // primary format row: it must be the board's row at the stored index,
  // value for value (the name is only shown), or the board's own default
  // with its index (which on some boards names a row their list lacks).
  const QMX2VideoFormatDescription& stored = record.videoFormat;
  auto sameValues = [&stored](const QMX2VideoFormatDescription& row) {
    // The comparison skips the name by starting just behind it, which holds only while the name is
    // the first member of the description.
    return std::memcmp(reinterpret_cast<const char*>(&row) + sizeof row.name,
                       reinterpret_cast<const char*>(&stored) + sizeof row.name,
                       sizeof row - sizeof row.name) == 0;
  };
  const unsigned index = record.videoFormatIndex;
  QMX2VideoFormatDescription row{};
  // A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295 and let
  // nearly any index through.
  bool fits = index < static_cast<unsigned>(std::max(GetNumberofVideoFormats(), 0)) &&
              GetVideoFormatDescription(index, row) && sameValues(row);
  unsigned defaultIndex = 0;
  if (!fits)
    fits = FillVideoFormatDefault(defaultIndex, row) && defaultIndex == index && sameValues(row);
  // The overlay: a card frame-buffer format and orientation, and a frame
  // no larger than the raster.
  return fits && record.overlayFrameBufferFormat <= QMX2_FBF_10BIT_RGB_PACKED &&
         record.overlayOrientation <= 1 && record.overlayWidth <= stored.rasterWidth &&
         record.overlayHeight <= stored.rasterHeight;
}

bool CQMX2Card2::KindsAreTheCards(const QMX2Card2Settings& record) {
  // What the road reads straight from the settings: the kinds of input and
  // outputs the routing is built for, and where time code comes from.
  auto sdiKind = [](uint32_t kind) {
    // Single link is tested apart from the range that runs from dual link to HDMI, so a value
    // outside both is refused.
    return kind == QMX2_SDIOUTPUT_SINGLELINK ||
           (kind >= QMX2_SDIOUTPUT_DUALLINK && kind <= QMX2_SDIOUTPUT_HDMI);
  };
  return record.videoInput.inputKind <= QMX2_VIDEOINPUT_HDMI && record.videoInput.ntscJ <= 1 &&
         sdiKind(record.sdi1Output.outputKind) && sdiKind(record.sdi2Output.outputKind) &&
         record.analogOutput.analogKind <= QMX2_ANALOGOUTPUT_XVGA &&
         record.analogOutput.ntscJ <= 1 && record.timeCodeInput.source <= QMX2_TIMECODE_RP188;
}

bool CQMX2Card2::IndexesFitLists(const QMX2Card2Settings& record) {
  // Most lists hang on choices the record makes itself (primary and second
  // formats, video input, SDI 1), so they are counted with the record
  // standing as the current settings, which come back afterwards.
  const auto current = std::make_unique<QMX2Card2Settings>(settings_);
  // From here until the saved settings are copied back there must be no early return, or a record
  // that has not passed would stay current. That is why the tests below gather their result in one
  // flag.
  std::memcpy(&settings_, &record, sizeof settings_);

  // Pairs the method that counts a list with the record's index into that list. A new indexed
  // choice in the record needs a row in the table below, or its index goes unchecked.
  struct Chosen {
    int (CQMX2Card2::*count)();
    uint32_t index;
  };
  const Chosen chosen[] = {
      {&CQMX2Card2::GetNumberofSecondVideoInputFormats, record.secondVideoInputFormatIndex},
      {&CQMX2Card2::GetNumberofSecondVideoOutputFormats, record.secondVideoOutputFormatIndex},
      {&CQMX2Card2::GetNumberofConvertVideoModes, record.convertVideoModeIndex},
      {&CQMX2Card2::GetNumberofAnalogOutputs, record.analogOutputIndex},
      {&CQMX2Card2::GetNumberofSDI1Outputs, record.sdi1OutputIndex},
      {&CQMX2Card2::GetNumberofSDI2Outputs, record.sdi2OutputIndex},
      {&CQMX2Card2::GetNumberofVideoSyncOutputs, record.videoSyncOutputIndex},
      {&CQMX2Card2::GetNumberofVideoInputs, record.videoInputIndex},
      {&CQMX2Card2::GetNumberofTimeCodeInputs, record.timeCodeInputIndex},
      {&CQMX2Card2::GetNumberofAudioInputs, record.audioInputIndex},
      {&CQMX2Card2::GetNumberofReferences, record.referenceIndex},
      {&CQMX2Card2::GetNumberofVideoLimiters, record.videoLimiterIndex},
      {&CQMX2Card2::GetNumberofRGBLevels, record.rgbLevelIndex},
      {&CQMX2Card2::GetNumberofAudioLevels, record.audioLevelIndex},
      {&CQMX2Card2::GetNumberofOverlayVFGOptions, record.overlayForegroundIndex},
      {&CQMX2Card2::GetNumberofOverlayVBGOptions, record.overlayBackgroundIndex},
  };
  // An index is valid only within its list. A list that offers nothing
  // under the record's choices has the one index its default and its
  // setter give it, 0.
  bool fits = true;
  for (const Chosen& c : chosen) {
    // With a count of 5 the indexes 0 to 4 pass; with a count of 0 the limit becomes 1 and only
    // index 0 passes.
    const int count = (this->*c.count)();
    fits = fits && c.index < static_cast<unsigned>(std::max(count, 1));
  }
  // The ZAz's analog converter lacks the XVGA modes its lists name: no
  // setter records one, and replaying one would fail half-way.
  QMX2AnalogOutputDescription analog{};
  // This lookup also needs the record standing as current, so it comes before the copy back. If
  // the row cannot be described, the result of the index tests stands.
  if (fits && GetNumberofAnalogOutputs() > 0 &&
      GetAnalogOutputDescription(record.analogOutputIndex, analog)) {
    fits = AnalogDACHasMode(analog.dacMode);
  }

  std::memcpy(&settings_, current.get(), sizeof settings_);
  return fits;
}

// Replays a whole record to the card: check it, claim the frames, run the setters, then the lookup
// table and the overlay. With applyAudio false the audio input and level keep their current
// choice.
bool CQMX2Card2::SetQMX2Card2Settings(const QMX2Card2Settings* settings, bool applyAudio,
                                      bool captureUse) {
  captureUse_ = captureUse;
  if (!CheckOpen() || !settings) {
    SetLastError(kBoardNotOpened);
    return false;
  }
  // A record that does not fit the board is refused before anything of it
  // reaches the card.
  if (!RecordFitsBoard(*settings)) {
    SetLastError(kRecordNotValid);
    return false;
  }
  // The setters change the current settings as they go; the record is
  // read from a copy of its own.
  const auto record = std::make_unique<QMX2Card2Settings>(*settings);
  const QMX2Card2Settings& r = *record;

  // Comes after the checks, so a refused record claims nothing.
  ClaimEveryFrame(captureUse);

  // In this order, stopping at the first setter that fails.
  const bool applied =
      SetVideoFormat2(r.videoFormatIndex, false) &&
      SetSecondVideoInputFormat(r.secondVideoInputFormatIndex, false) &&
      SetSecondVideoOutputFormat(r.secondVideoOutputFormatIndex, false) &&
      SetConvertVideoMode(r.convertVideoModeIndex) && SetVideoInput(r.videoInputIndex) &&
      SetSDI1Output(r.sdi1OutputIndex) && SetSDI2Output(r.sdi2OutputIndex) &&
      SetAnalogOutput(r.analogOutputIndex) && SetVideoSyncOutput(r.videoSyncOutputIndex) &&
      SetTimeCodeInput(r.timeCodeInputIndex) && SetReference(r.referenceIndex) &&
      SetVideoLimiter(r.videoLimiterIndex) && SetRGBLevel(r.rgbLevelIndex) &&
      SetVOffset(r.vOffset) && SetHOffset(r.hOffset) &&
      (!applyAudio || (SetAudioInput(r.audioInputIndex) && SetAudioLevel(r.audioLevelIndex)));
  // Setters that ran before the failing one have already taken effect and are not undone, so after
  // false the current settings can be a mix of old and new. The lookup table and overlay are then
  // not reached.
  if (!applied) return false;

  // The record is packed, so the table is passed on from an aligned array of its own rather than
  // by a pointer into the record.
  uint32_t lut[kQMX2CardLutWords];
  std::memcpy(lut, r.lut, sizeof lut);
  EnableLUT(r.lutEnable != 0, lut);
  // The overlay's options and level are set before EnableOverlay at the end, so it is switched
  // with them in place. Results from here on do not affect the return value.
  SetOverlayVFG(r.overlayForegroundIndex);
  SetOverlayVBG(r.overlayBackgroundIndex);
  SetOverlayBG(r.overlayBackgroundEnable != 0);
  const float level = r.mixerLevel;
  // A level outside 0 to 100, or one that is not a number, fails these comparisons and leaves the
  // current level in force.
  if (hasOverlayMixer_ && level >= 0.0f && level <= 100.0f) {
    settings_.mixerLevel = level;
    // This looks at the overlay's present state, not the record's: the card is written at once
    // only if the overlay is already on. A level of 50 gives 32767 (32767.5 cut off) and 100 gives
    // 65535.
    if (settings_.overlayEnable) {
      WriteMixerCoefficient(static_cast<uint32_t>(level / 100.0f * 65535.0f));
    }
  }
  // A frame address means something only to the object that was handed the
  // frame: any other is replayed as no frame.
  const bool own = OwnOverlayFrame(r.overlayFrameAddress, r.overlayWidth, r.overlayHeight);
  // Called even when the record has the overlay off, so an overlay left on from before is switched
  // too.
  EnableOverlay(r.overlayEnable != 0, own ? overlayFrame_ : nullptr, r.overlayWidth,
                r.overlayHeight, QMX2FrameBufferFormat(r.overlayFrameBufferFormat),
                QMX2VideoFrameBufferOrientation(r.overlayOrientation));
  return true;
}

// Runs one default method and hands its index back through `store`. The index is taken by value
// because a reference cannot bind to a field of the packed record; the method works on this local
// copy instead.
template <typename Desc, typename StoreIndex>
bool CQMX2Card2::FillDefaultStep(bool (CQMX2Card2::*fill)(unsigned&, Desc&), Desc& desc,
                                 unsigned index, StoreIndex store) {
  if (!BoardOpened()) {
    SetLastError(kBoardNotOpened);
    SetRecordText(desc.name, "Not a Valid Board ID.");
    return false;
  }
  const bool ok = (this->*fill)(index, desc);
  // Stored even when the method failed, so the record shows the index it arrived at.
  store(index);
  return ok;
}

// Fills a record with the board's defaults, and sets version, overlay and lookup table in the
// current settings as well, so it is not a mere query. On false the record is only partly filled:
// the overlay and lookup table steps come last and have not run.
bool CQMX2Card2::FillDefaultQMX2Card2Settings(QMX2Card2Settings& settings) {
  if (!CheckOpen()) return false;
  settings.version = kQMX2Card2Version;
  settings_.version = kQMX2Card2Version;
  settings.reserved = 0;
  settings.driverServices = 0;

  // Each default reads the choices filled before it from the current
  // settings. The record is packed, so its indices travel by value.
  auto& r = settings;
  // The order is part of the result: formats come first because later defaults depend on them. The
  // first failure ends the chain, and each step starts from the index already in the record.
  if (!FillDefaultStep(&CQMX2Card2::FillVideoFormatDefault, r.videoFormat, r.videoFormatIndex,
                       [&r](unsigned i) { r.videoFormatIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillSecondVideoInputFormatDefault, r.secondVideoInputFormat,
                       r.secondVideoInputFormatIndex,
                       [&r](unsigned i) { r.secondVideoInputFormatIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillSecondVideoOutputFormatDefault, r.secondVideoOutputFormat,
                       r.secondVideoOutputFormatIndex,
                       [&r](unsigned i) { r.secondVideoOutputFormatIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillConvertVideoModeDefault, r.convertVideoMode,
                       r.convertVideoModeIndex,
                       [&r](unsigned i) { r.convertVideoModeIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillVideoInputDefault, r.videoInput, r.videoInputIndex,
                       [&r](unsigned i) { r.videoInputIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillTimeCodeInputDefault, r.timeCodeInput, r.timeCodeInputIndex,
                       [&r](unsigned i) { r.timeCodeInputIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillSDI1OutputDefault, r.sdi1Output, r.sdi1OutputIndex,
                       [&r](unsigned i) { r.sdi1OutputIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillSDI2OutputDefault, r.sdi2Output, r.sdi2OutputIndex,
                       [&r](unsigned i) { r.sdi2OutputIndex = i; }) ||
      !FillDefaultStep(&CQMX2Card2::FillAnalogOutputDefault, r.analogOutput, r.analogOutputIndex,
                       [&r](unsigned i) { r.analogOutputIndex = i; })) {
    return false;
  }

  // The choices every board starts from, whatever its lists hold.
  FillDefaultStep(&CQMX2Card2::FillVideoSyncOutputDefault, r.videoSyncOutput, 0,
                  [&r](unsigned i) { r.videoSyncOutputIndex = i; });
  // These steps start from index 0 rather than from the record's own index, and their results are
  // ignored, so a board without such a list still gets its defaults.
  FillDefaultStep(&CQMX2Card2::FillReferenceDefault, r.reference, 0,
                  [&r](unsigned i) { r.referenceIndex = i; });
  settings.vOffset = 0;
  settings.hOffset = 0;
  FillDefaultStep(&CQMX2Card2::FillVideoLimiterDefault, r.videoLimiter, 0,
                  [&r](unsigned i) { r.videoLimiterIndex = i; });
  FillDefaultStep(&CQMX2Card2::FillRGBLevelDefault, r.rgbLevel, 0,
                  [&r](unsigned i) { r.rgbLevelIndex = i; });
  FillDefaultStep(&CQMX2Card2::FillAudioLevelDefault, r.audioLevel, 0,
                  [&r](unsigned i) { r.audioLevelIndex = i; });
  // Unlike its neighbours, a missing audio input default fails the whole fill.
  if (!FillDefaultStep(&CQMX2Card2::FillAudioInputDefault, r.audioInput, r.audioInputIndex,
                       [&r](unsigned i) { r.audioInputIndex = i; })) {
    return false;
  }

  SetOverlayDefaults(settings);
  SetOverlayDefaults(settings_);
  FillDefaultStep(&CQMX2Card2::FillOverlayVFGDefault, r.overlayForeground, 0,
                  [&r](unsigned i) { r.overlayForegroundIndex = i; });
  FillDefaultStep(&CQMX2Card2::FillOverlayVBGDefault, r.overlayBackground, 0,
                  [&r](unsigned i) { r.overlayBackgroundIndex = i; });

  settings.lutEnable = 0;
  settings_.lutEnable = 0;
  uint32_t identity[kQMX2CardLutWords];
  // One table is built and copied into both records, so they cannot differ.
  BuildQORLut(nullptr, nullptr, nullptr, identity);
  std::memcpy(settings.lut, identity, sizeof identity);
  std::memcpy(settings_.lut, identity, sizeof identity);
  return true;
}

// Returns true in every case, even for a null text, which is skipped. On a closed board the stored
// reason is replaced first, so the text of a failed open is not what the caller reads here.
bool CQMX2Card2::GetLastError(char* text) {
  if (!text) return true;
  if (!BoardOpened()) SetLastError(kBoardNotOpened);
  CopyRecordText(text, lastError_);
  return true;
}

// A closed board gives 0, which is also the first board's index; the last error tells the two
// apart.
uint32_t CQMX2Card2::GetBoardIDNumber() {
  if (!CheckOpen()) return 0;
  return identity_.boardIndex;
}

// ---- Capabilities ---------------------------------------------------------------------

bool CQMX2Card2::HasOverlay() { return CheckOpen() && hasOverlayMixer_; }
// The open check stands first in these answers, so false can mean a closed board as well as a
// missing feature.
bool CQMX2Card2::HasLUT() { return CheckOpen() && hasLUT_; }
bool CQMX2Card2::IsRP188TimeCodeSupported() { return CheckOpen() && rp188Supported_; }
bool CQMX2Card2::IsOverlayEnabled() { return CheckOpen() && settings_.overlayEnable != 0; }
bool CQMX2Card2::IsLUTEnabled() { return CheckOpen() && settings_.lutEnable != 0; }
// These two are const and skip the open check: they answer from the board ID alone and leave the
// last error untouched.
bool CQMX2Card2::CanConvert1440HDV() const { return QMX2BoardCanDoHDV(BoardID()); }
bool CQMX2Card2::CanConvertDVCProHD() const { return QMX2BoardCanDoDVCProHD(BoardID()); }

bool CQMX2Card2::CanDoRGBFrameBuffer() {
  // Written as a list of exceptions, so a board ID added later counts as able unless it is named
  // here.
  return CheckOpen() && !IsBoard(BOARD_ID_MARLO1) && !IsBoard(BOARD_ID_RUROVARUV);
}
bool CQMX2Card2::NeedsFixForBug1301() { return CheckOpen() && IsBoard(BOARD_ID_ZAZ); }
bool CQMX2Card2::IsRuRovaruv() { return CheckOpen() && IsBoard(BOARD_ID_RUROVARUV); }
bool CQMX2Card2::IsVideo2HDMI() { return CheckOpen() && HasHDMISecondOutput(BoardID()); }

// ---- Identity readouts --------------------------------------------------------------------

uint32_t CQMX2Card2::GetSerialNumberLow() {
  unsigned word = 0;
  if (!CheckOpen()) return 0;
  // A failed read gives 0, just as a closed board does.
  return ReadRegister(kRegSerialLow, &word) ? word : 0;
}

uint32_t CQMX2Card2::GetSerialNumberHigh() {
  unsigned word = 0;
  if (!CheckOpen()) return 0;
  return ReadRegister(kRegSerialHigh, &word) ? word : 0;
}

// The text needs room for 9 bytes. A register that cannot be read counts as 0, which ends the text
// early: low 0x34333231 with high 0 gives "1234" and true, and two zeros give an empty text and
// also true.
bool CQMX2Card2::GetSerialNumberString(char* text) {
  if (!text) return false;
  unsigned low = 0, high = 0;
  if (!CheckOpen()) {
    text[0] = 0;
    return false;
  }
  if (!ReadRegister(kRegSerialLow, &low)) low = 0;
  if (!ReadRegister(kRegSerialHigh, &high)) high = 0;
  return QMX2SerialNumberText(low, high, text);
}

bool CQMX2Card2::GetQORDriverInfo(QMX2QORDriverInfo& info) {
  // Cleared before any check, so a false return leaves an empty record rather than stale values.
  info = QMX2QORDriverInfo{};
  if (!CheckOpen()) return false;
  BITFILE_INFO_STRUCT block{};
  if (!DriverGetBitFileInformation(block, QMX2_BITFILE_NONE)) return false;
  SetRecordField(info.date, block.date);
  SetRecordField(info.time, block.time);
  SetRecordField(info.designName, block.designName);
  return true;
}

// ---- Names, labels, offsets -------------------------------------------------------------------

bool CQMX2Card2::GetBoardName(char* text) {
  // A null text is refused before the open check and sets no reason. On a closed board the text
  // still receives a message of 18 bytes with its NUL, and the result is false.
  return text && QMX2CopyBoardText(CheckOpen(), identity_.displayName, text);
}

bool CQMX2Card2::GetBoardTypeName(char* text) {
  return text && QMX2CopyBoardText(CheckOpen(), boardTypeText_, text);
}

// The label is a string constant: the caller must neither change nor free it.
const char* CQMX2Card2::GetVideoInput1Label() {
  return IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_TAVI2) ? "Single Link SDI 1"
                                                            : "Single Link SDI";
}

const char* CQMX2Card2::GetVideoOutput2Label() {
  return HasHDMISecondOutput(BoardID()) ? "HDMI Output" : "SDI2 Output";
}

bool CQMX2Card2::GetVideoOutput2Label(char* text) {
  if (!text) return false;
  // Both labels take 12 bytes with the NUL, which is the room the caller must provide; a longer
  // label would raise that.
  std::strcpy(text, GetVideoOutput2Label());
  return true;
}

// Gives the default offset, not the current one, and so works on a closed board too.
bool CQMX2Card2::FillVOffset(unsigned& offset) {
  offset = 0;
  return true;
}

bool CQMX2Card2::FillHOffset(unsigned& offset) {
  offset = 0;
  return true;
}

bool CQMX2Card2::GetVOffset(unsigned& offset) {
  // Set first, so a closed board yields 0 together with false.
  offset = 0;
  if (!CheckOpen()) return false;
  offset = settings_.vOffset;
  return true;
}

bool CQMX2Card2::GetHOffset(unsigned& offset) {
  offset = 0;
  if (!CheckOpen()) return false;
  offset = settings_.hOffset;
  return true;
}

QMX2VideoFormat CQMX2Card2::PrimaryFormat() const { return settings_.videoFormat.videoFormat; }
// As a double, the scale divided by an integer frame duration keeps its fraction: 30000 over 1001
// gives about 29.97, where whole numbers would give 29.
double CQMX2Card2::PrimaryTimeScale() const { return settings_.videoFormat.timeScale; }
