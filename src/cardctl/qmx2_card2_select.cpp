// Choosing the primary video format, the second input and output formats,
// the video input and what SDI 1, SDI 2 (HDMI) and the analog output carry.
// These depend on each other: a new primary format re-selects everything
// that hangs on it, an input moved between the primary and the secondary
// side re-selects the outputs, SDI 1 moves SDI 2, and most end by loading
// a new crosspoint routing (qmx2_card2_routing.cpp).
#include <cstring>
#include <initializer_list>
#include <string>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "cardctl/qmx2_card2_cascade.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_signal_utils.h"

namespace {

// These texts reach the caller in two ways: directly through SetLastError(), or as the reason of a
// failed cascade step that CascadeEnd() copies out.
constexpr const char* kVideoFormatNotFound = "Video Format Not Found";
constexpr const char* kSecondFormatNotFound = "Second Video Format Not Found";
constexpr const char* kInputNotFound = "Video Input Format Not Found";
constexpr const char* kInputFailed = "Set Video Input Format Failed";
constexpr const char* kRoutingNotLoaded = "Routing Table Not Loaded";

// The converter's mode for a second output format: row `index` of the
// list under primary format p.
uint32_t OutputConversionMode(QMX2VideoFormat p, unsigned index) {
  // 0 where the list has no row (which is also the first mode's number:
  // a row 1 always has its mode).
  constexpr uint32_t kNoMode = 0;
  struct Row {
    QMX2VideoFormat primary;
    // Position 0 belongs to row 1, because row 0 is "None" and converts nothing.
    uint32_t modes[3];  // rows 1 to 3
  };
  // The order within a row is that of the output lists in the second format tables. With 1080i
  // 59.94 the list reads None, 486, 720p, so index 2 gives 1080i_5994_TO_720p_5994. Boards with
  // shorter lists drop rows from the end, so one table serves them all.
  static constexpr Row kRows[] = {
      {QMX2_FORMAT_525_5994,
       {QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994, QMX2_CONVERSIONMODE_525_5994_TO_720p_5994,
        QMX2_CONVERSIONMODE_525_5994_TO_525_5994}},
      {QMX2_FORMAT_625_5000,
       {QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000, QMX2_CONVERSIONMODE_625_5000_TO_720p_5000,
        QMX2_CONVERSIONMODE_625_5000_TO_625_5000}},
      {QMX2_FORMAT_720p_5994,
       {QMX2_CONVERSIONMODE_720p_5994_TO_525_5994, QMX2_CONVERSIONMODE_720p_5994_TO_1080i_5994,
        kNoMode}},
      {QMX2_FORMAT_1080i_5994,
       {QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994, QMX2_CONVERSIONMODE_1080i_5994_TO_720p_5994,
        kNoMode}},
      {QMX2_FORMAT_720p_5000,
       {QMX2_CONVERSIONMODE_720p_5000_TO_625_5000, QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000,
        kNoMode}},
      {QMX2_FORMAT_1080i_5000,
       {QMX2_CONVERSIONMODE_1080i_5000_TO_625_5000, QMX2_CONVERSIONMODE_1080i_5000_TO_720p_5000,
        kNoMode}},
      {QMX2_FORMAT_1080psf_2398, {QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994, kNoMode, kNoMode}},
      {QMX2_FORMAT_720p_6000, {QMX2_CONVERSIONMODE_720p_6000_TO_1080i_6000, kNoMode, kNoMode}},
      {QMX2_FORMAT_1080i_6000, {QMX2_CONVERSIONMODE_1080i_6000_TO_720p_6000, kNoMode, kNoMode}},
  };
  // Must come before the lookup: index 0 would otherwise wrap around in index - 1 and read outside
  // the array.
  if (index < 1 || index > 3) return 0;
  for (const Row& row : kRows)
    if (row.primary == p) return row.modes[index - 1];
  return 0;
}

// The converter's mode for a second input format: row `index` of the list
// under primary format p, on the Tavi 2 or another converter board, with
// the primary row's clip time scale r.
uint32_t InputConversionMode(QMX2VideoFormat p, bool tavi2, double r, unsigned index) {
  // Counts from 1 like the rows after "None". Index 0 and indexes past the end give 0 and never
  // reach the pointer arithmetic.
  auto pick = [index](std::initializer_list<uint32_t> modes) -> uint32_t {
    if (index < 1 || index > modes.size()) return 0;
    return *(modes.begin() + (index - 1));
  };
  // The sub-rate 720p lists have no "(I)" rows, so the same index means another conversion there.
  // At full rate row 1 of 720p 50 is a conversion into 720p, at a lower rate it is one out of
  // 720p.
  const bool full60 = r == 60000.0, full50 = r == 50000.0;
  switch (p) {
    case QMX2_FORMAT_525_5994:
      // Rows 1 to 4 convert into 525 lines and 5 to 7 out of it. The same-size conversion appears
      // twice, at 4 and 7, since the "(I)" and "(O)" rows both use it.
      return pick(
          {QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994, QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994,
           QMX2_CONVERSIONMODE_720p_5994_TO_525_5994, QMX2_CONVERSIONMODE_525_5994_TO_525_5994,
           QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994, QMX2_CONVERSIONMODE_525_5994_TO_720p_5994,
           QMX2_CONVERSIONMODE_525_5994_TO_525_5994});
    case QMX2_FORMAT_625_5000:
      // Laid out like the 525-line case with one source less: 1 to 3 inwards, 4 to 6 outwards, the
      // same-size mode at 3 and 6.
      return pick(
          {QMX2_CONVERSIONMODE_1080i_5000_TO_625_5000, QMX2_CONVERSIONMODE_720p_5000_TO_625_5000,
           QMX2_CONVERSIONMODE_625_5000_TO_625_5000, QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000,
           QMX2_CONVERSIONMODE_625_5000_TO_720p_5000, QMX2_CONVERSIONMODE_625_5000_TO_625_5000});
    case QMX2_FORMAT_1080psf_2398: return pick({QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994});
    case QMX2_FORMAT_720p_5994:
      if (!full60)
        return pick({QMX2_CONVERSIONMODE_720p_5994_TO_1080i_5994,
                     QMX2_CONVERSIONMODE_720p_5994_TO_525_5994});
      // The Tavi 2 list lacks the HD-to-HD rows, so its SD rows move up: 525 lines in is row 1
      // there and row 2 on the other boards.
      return tavi2 ? pick({QMX2_CONVERSIONMODE_525_5994_TO_720p_5994,
                           QMX2_CONVERSIONMODE_720p_5994_TO_525_5994})
                   : pick({QMX2_CONVERSIONMODE_1080i_5994_TO_720p_5994,
                           QMX2_CONVERSIONMODE_525_5994_TO_720p_5994,
                           QMX2_CONVERSIONMODE_720p_5994_TO_1080i_5994,
                           QMX2_CONVERSIONMODE_720p_5994_TO_525_5994});
    case QMX2_FORMAT_1080i_5994:
      return tavi2 ? pick({QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994})
                   : pick({QMX2_CONVERSIONMODE_720p_5994_TO_1080i_5994,
                           QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994,
                           QMX2_CONVERSIONMODE_1080i_5994_TO_720p_5994});
    case QMX2_FORMAT_720p_6000:
      // This board has no second input formats for the 60.00 primaries, hence no mode.
      if (tavi2) return 0;
      return full60 ? pick({QMX2_CONVERSIONMODE_1080i_6000_TO_720p_6000,
                            QMX2_CONVERSIONMODE_720p_6000_TO_1080i_6000})
                    : pick({QMX2_CONVERSIONMODE_720p_6000_TO_1080i_6000});
    case QMX2_FORMAT_1080i_6000:
      return tavi2 ? 0
                   : pick({QMX2_CONVERSIONMODE_720p_6000_TO_1080i_6000,
                           QMX2_CONVERSIONMODE_1080i_6000_TO_720p_6000});
    case QMX2_FORMAT_720p_5000:
      if (!full50)
        return pick({QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000,
                     QMX2_CONVERSIONMODE_720p_5000_TO_625_5000});
      return tavi2 ? pick({QMX2_CONVERSIONMODE_625_5000_TO_720p_5000,
                           QMX2_CONVERSIONMODE_720p_5000_TO_625_5000})
                   : pick({QMX2_CONVERSIONMODE_1080i_5000_TO_720p_5000,
                           QMX2_CONVERSIONMODE_625_5000_TO_720p_5000,
                           QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000,
                           QMX2_CONVERSIONMODE_720p_5000_TO_625_5000});
    case QMX2_FORMAT_1080i_5000:
      // Shortened in the same way: two SD conversions for the Tavi 2, four rows in the order in,
      // in, out, out for the others.
      return tavi2 ? pick({QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000,
                           QMX2_CONVERSIONMODE_1080i_5000_TO_625_5000})
                   : pick({QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000,
                           QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000,
                           QMX2_CONVERSIONMODE_1080i_5000_TO_720p_5000,
                           QMX2_CONVERSIONMODE_1080i_5000_TO_625_5000});
    default: return 0;
  }
}

}  // namespace

// ---- Cascades ---------------------------------------------------------------------------------

bool CQMX2Card2::CascadeEnd(const CascadeResult& result) {
  // The steps' own methods write lastError_ too, so the cascade's reason is put there at the end,
  // where later calls can't replace it. The whole buffer is copied, which requires result.reason
  // to be at least as large as lastError_.
  if (!result.ok) std::memcpy(lastError_, result.reason, sizeof lastError_);
  return result.ok;
}

// Asks a Fill...Default method for its index and drops the record. The setters take an index and
// look the row up themselves, so the record is not needed here.
template <typename Desc>
bool CQMX2Card2::DefaultIndex(bool (CQMX2Card2::*fill)(unsigned&, Desc&), unsigned& index) {
  Desc desc{};
  index = 0;
  return (this->*fill)(index, desc);
}

template <typename Desc>
bool CQMX2Card2::CarryOverIndex(bool (CQMX2Card2::*prev)(unsigned&, Desc&),
                                bool (CQMX2Card2::*fill)(unsigned&, Desc&), unsigned& index) {
  Desc desc{};
  index = 0;
  // A true result means the earlier choice still exists under the new conditions. After a false
  // one DefaultIndex() sets index back to 0 first, so nothing that the Prev method left in it gets
  // through.
  if ((this->*prev)(index, desc)) return true;
  return DefaultIndex(fill, index);
}

// Has to run after the SDI 1 record is updated, because SetSDI2Output() derives its own row from
// the kind stored there. On the main group boards that call also rebuilds the routing.
bool CQMX2Card2::ReselectSDI2() {
  unsigned index = 0;
  if (!CarryOverIndex(&CQMX2Card2::FillSDI2OutputPrev, &CQMX2Card2::FillSDI2OutputDefault, index)) {
    return false;
  }
  return SetSDI2Output(index);
}

// ---- Primary format ------------------------------------------------------------------------

bool CQMX2Card2::SetVideoFormat2(unsigned index, bool cascade) {
  if (!CheckOpen()) return false;
  // A count of 0 turns away every index, so an unusable format list ends here.
  if (index >= static_cast<unsigned>(GetNumberofVideoFormats())) {
    SetLastError(kVideoFormatNotFound);
    return false;
  }
  QMX2VideoFormatDescription row{};
  if (!GetVideoFormatDescription(index, row)) {
    SetLastError("Failed to Get Video Format Description");
    return false;
  }
  // Asks for the standard in force on the card, so it gives the right mode only once the format
  // has been set. The mode is 0 for progressive and 1 otherwise.
  auto setWriteMode = [this] {
    bool progressive = false;
    IsProgressiveStandard(&progressive);
    SetRegisterWritemode(QMX2RegWriteMode(progressive ? 0 : 1));
  };
  QMX2VideoFormat onCard = QMX2_FORMAT_UNKNOWN;
  // Skips the work when both the card and the stored row already have this format. The whole row
  // is compared and not just the code, since rows of different frame rates can share a code. The
  // card's own format is checked as well because it may differ from what the settings say. Nothing
  // is re-selected on this way out.
  if (GetVideoFormat(&onCard) && onCard == settings_.videoFormat.videoFormat &&
      std::memcmp(&row, &settings_.videoFormat, sizeof row) == 0) {
    setWriteMode();
    return true;
  }
  // The settings are still untouched here, so a refusal by the device leaves the stored format and
  // its index as they were.
  if (!SetVideoFormat(row.videoFormat, settings_.driverServices != 0)) {
    SetLastError("Set Video Format Failed");
    return false;
  }
  // Stored before the dependent choices are looked up, so that the Fill methods below answer for
  // the new format.
  settings_.videoFormat = row;
  settings_.videoFormatIndex = index;
  // The offsets go back to 0 in the settings and on the card together, so the two do not drift
  // apart.
  settings_.vOffset = 0;
  settings_.hOffset = 0;
  SetVOffset(0);
  SetHOffset(0);
  // Applied again from the stored level, which a format change does not alter.
  SetUpCSC(settings_.rgbLevel.level);
  setWriteMode();
  // Without the cascade the second formats, inputs and outputs keep their old choices, and
  // bringing them into line is left to the caller.
  if (!cascade) return true;

  // Every choice is fetched under the new format before any is applied;
  // the second formats start again from their defaults.
  unsigned secondIn = 0, secondOut = 0, conversion = 0, input = 0, sdi1 = 0, sdi2 = 0, analog = 0;
  // The chain stops at the first choice that can't be found. The format itself has been changed by
  // then, but none of the dependent setters has run.
  if (!DefaultIndex(&CQMX2Card2::FillSecondVideoInputFormatDefault, secondIn) ||
      !DefaultIndex(&CQMX2Card2::FillSecondVideoOutputFormatDefault, secondOut) ||
      !DefaultIndex(&CQMX2Card2::FillConvertVideoModeDefault, conversion) ||
      !CarryOverIndex(&CQMX2Card2::FillVideoInputPrev, &CQMX2Card2::FillVideoInputDefault, input) ||
      !CarryOverIndex(&CQMX2Card2::FillSDI1OutputPrev, &CQMX2Card2::FillSDI1OutputDefault, sdi1) ||
      !CarryOverIndex(&CQMX2Card2::FillSDI2OutputPrev, &CQMX2Card2::FillSDI2OutputDefault, sdi2) ||
      !CarryOverIndex(&CQMX2Card2::FillAnalogOutputPrev, &CQMX2Card2::FillAnalogOutputDefault,
                      analog)) {
    return false;
  }
  CascadeResult result;
  // Exactly one of the two second-format steps can have work to do: SetSecondFormat() returns at
  // once for the input side when playing and for the output side when capturing. The one that
  // works runs a cascade of its own, and the steps below then apply the choices fetched above.
  CascadeStep(result, kSecondFormatNotFound,
              [&] { return SetSecondVideoInputFormat(secondIn, true); });
  CascadeStep(result, kSecondFormatNotFound,
              [&] { return SetSecondVideoOutputFormat(secondOut, true); });
  CascadeStep(result, "Convert Video Mode Not Found",
              [&] { return SetConvertVideoMode(conversion); });
  // Does nothing when playing, where SetVideoInput() returns true right away.
  CascadeStep(result, kInputFailed, [&] { return SetVideoInput(input); });
  // SDI 1 goes before SDI 2 because the second output derives its row from the kind recorded for
  // the first.
  CascadeStep(result, "SDI Format Not Found", [&] { return SetSDI1Output(sdi1); });
  CascadeStep(result, "SDI Format Not Found", [&] { return SetSDI2Output(sdi2); });
  CascadeStep(result, "Set Analog Output Failed", [&] { return SetAnalogOutput(analog); });
  CascadeStep(result, "SDI Format Not Found", [&] { return SetVideoSyncOutput(0); });
  // Playback keeps its reference choice and applies it again under the new format. When capturing,
  // the digital and analog input setters choose the reference source instead.
  if (!captureUse_) {
    const unsigned reference = settings_.referenceIndex;
    CascadeStep(result, "Set Reference Failed", [&] { return SetReference(reference); });
  }
  return CascadeEnd(result);
}

// ---- Second formats ---------------------------------------------------------------------------

bool CQMX2Card2::SetSecondVideoInputFormat(unsigned index, bool cascade) {
  return SetSecondFormat(false, index, cascade);
}

bool CQMX2Card2::SetSecondVideoOutputFormat(unsigned index, bool cascade) {
  return SetSecondFormat(true, index, cascade);
}

// One body for both directions. A row is looked up, stored with its index, turned into a converter
// mode, and then everything that depends on it is chosen again. A call for the direction not in
// use succeeds without touching anything, so callers may call both in turn.
bool CQMX2Card2::SetSecondFormat(bool output, unsigned index, bool cascade) {
  // The second input matters while capturing, the second output while
  // playing.
  if (output == captureUse_ || !HasConverter()) return true;
  if (!CheckOpen()) return false;
  const QMX2BoardID id = BoardID();
  // Asked for after the open check, because both count methods also return 0 for a closed board
  // and that would pass for a board with nothing to choose.
  const int count =
      output ? GetNumberofSecondVideoOutputFormats() : GetNumberofSecondVideoInputFormats();
  if (!HasConverterLists(id) || count == 0) {
    // Index 0 is the one valid choice of an empty list. This lets a cascade pass its default 0
    // through on any board.
    if (index != 0) {
      SetLastError(kSecondFormatNotFound);
      return false;
    }
    // Nothing to choose: "Not Available".
    if (output) {
      SetRecordText(settings_.secondVideoOutputFormat.name, "Not Available");
      settings_.secondVideoOutputFormat.videoFormat = QMX2_FORMAT_1080i_5994;
      settings_.secondVideoOutputFormatIndex = 0;
    } else {
      SetRecordText(settings_.secondVideoInputFormat.name, "Not Available");
      settings_.secondVideoInputFormat.videoFormat = QMX2_FORMAT_1080i_5994;
      settings_.secondVideoInputFormatIndex = 0;
    }
    return true;
  }
  // Needed before the lookup: the description method returns true even for an index past the end,
  // and its placeholder would be stored as a real choice.
  if (index >= static_cast<unsigned>(count)) {
    SetLastError(kSecondFormatNotFound);
    return false;
  }
  if (output) {
    QMX2SecondVideoOutputFormatDescription row{};
    if (!GetSecondVideoOutputFormatDescription(index, row)) return false;
    // Row and index are stored together, ahead of the cascade below, since the list of conversion
    // modes is worked out from the stored index.
    settings_.secondVideoOutputFormat = row;
    settings_.secondVideoOutputFormatIndex = index;
  } else {
    // The record is filled locally first, so a failed lookup leaves the stored second format
    // unchanged.
    QMX2SecondVideoInputFormatDescription row{};
    if (!GetSecondVideoInputFormatDescription(index, row)) {
      SetLastError("Set Video Input Covert Mode Failed");
      return false;
    }
    settings_.secondVideoInputFormat = row;
    settings_.secondVideoInputFormatIndex = index;
  }
  // Choosing "None" leaves the converter's mode as it was.
  if (index != 0) {
    const QMX2VideoFormat p = PrimaryFormat();
    // The index means different things on the two sides. With a 1080i 59.94 primary on a Tavi 3,
    // output row 1 is 486 and gives 1080i_5994_TO_525_5994, while input row 1 is 720p (I) and
    // gives 720p_5994_TO_1080i_5994.
    const uint32_t mode =
        output ? OutputConversionMode(p, index)
               : InputConversionMode(p, id == BOARD_ID_TAVI2, PrimaryTimeScale(), index);
    QMX2T2ConversionMode current = QMX2_CONVERSIONMODE_UNKNOWN;
    GetT2ConversionMode(&current);
    SetT2ConversionMode(QMX2T2ConversionMode(mode));
  }
  // Stops after the record and the converter's mode, for callers that re-select the rest
  // themselves.
  if (!cascade) return true;

  unsigned secondOut = 0, conversion = 0, input = 0, sdi1 = 0, sdi2 = 0, analog = 0;
  // Everything is looked up before anything is applied, as after a change of the primary format.
  // The video input and the outputs keep their earlier choice where the new lists still have it,
  // while the conversion mode starts from its default.
  if ((!output && !DefaultIndex(&CQMX2Card2::FillSecondVideoOutputFormatDefault, secondOut)) ||
      !DefaultIndex(&CQMX2Card2::FillConvertVideoModeDefault, conversion) ||
      !CarryOverIndex(&CQMX2Card2::FillVideoInputPrev, &CQMX2Card2::FillVideoInputDefault, input) ||
      !CarryOverIndex(&CQMX2Card2::FillSDI1OutputPrev, &CQMX2Card2::FillSDI1OutputDefault, sdi1) ||
      !CarryOverIndex(&CQMX2Card2::FillSDI2OutputPrev, &CQMX2Card2::FillSDI2OutputDefault, sdi2) ||
      !CarryOverIndex(&CQMX2Card2::FillAnalogOutputPrev, &CQMX2Card2::FillAnalogOutputDefault,
                      analog)) {
    return false;
  }
  CascadeResult result;
  if (!output) {
    CascadeStep(result, kSecondFormatNotFound,
                [&] { return SetSecondVideoOutputFormat(secondOut, true); });
  }
  // The modes on offer follow from the second format stored above, so an index from the earlier
  // list could mean another mode or none.
  CascadeStep(result, "Convert Video Mode Not Found",
              [&] { return SetConvertVideoMode(conversion); });
  CascadeStep(result, kInputFailed, [&] { return SetVideoInput(input); });
  CascadeStep(result, "SDI Format Not Found", [&] { return SetSDI1Output(sdi1); });
  CascadeStep(result, "SDI Format Not Found", [&] { return SetSDI2Output(sdi2); });
  CascadeStep(result, "Set Analog Output Failed", [&] { return SetAnalogOutput(analog); });
  CascadeStep(result, "SDI Format Not Found", [&] { return SetVideoSyncOutput(0); });
  if (output && !captureUse_) {
    const unsigned reference = settings_.referenceIndex;
    CascadeStep(result, "Set Reference Failed", [&] { return SetReference(reference); });
  }
  // Comes last so that the table is built from the final inputs and outputs.
  if (needsRoutingTable_) CascadeStep(result, kRoutingNotLoaded, [&] { return RebuildRouting(); });
  return CascadeEnd(result);
}

// ---- Video input
// ---------------------------------------------------------------------------------

bool CQMX2Card2::InputHasSecondaryHalf() {
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat f = PrimaryFormat();
  const uint32_t n = settings_.secondVideoInputFormatIndex;
  if (IsMainGroupBoard(id)) {
    return SecondInputSplitsLists(f, PrimaryTimeScale(), n, id == BOARD_ID_TAVI2);
  }
  if (id == BOARD_ID_RUROVARUV) {
    // Rows 1 to 3 with an NTSC primary are the three "(I)" rows this board offers, the two 1080
    // formats and 720p. Index 0 is "None" and leaves a single list.
    return (f == kNTSC && n >= 1 && n <= 3) || (f == kPAL && (n == 1 || n == 2));
  }
  return false;
}

// Changes the settings alone; the device is set by the callers. Index, name and kind are written
// together so that they describe the same input.
void CQMX2Card2::RecordVideoInput(unsigned index, const char* name, uint32_t kind, uint32_t ntscJ) {
  settings_.videoInputIndex = index;
  SetRecordText(settings_.videoInput.name, name);
  settings_.videoInput.inputKind = kind;
  settings_.videoInput.ntscJ = ntscJ;
}

// The common part of the digital inputs: reference source, record, audio source and routing. A
// routing failure goes into result and is not returned.
void CQMX2Card2::ApplyDigitalInput(unsigned index, const char* name, uint32_t kind,
                                   uint32_t reference, int pair, CascadeResult& result) {
  SetReferenceSource(QMX2ReferenceSource(reference), settings_.driverServices != 0);
  RecordVideoInput(index, name, kind);
  // Changes bit 16 alone: pair 2 sets it, any other pair clears it.
  WriteRegister(RegAudSourceSelect, pair == 2 ? 1 : 0, 1u << 16, 16);
  // Follows the record, so that the routing is built with the new input in the settings.
  CascadeStep(result, kRoutingNotLoaded, [&] { return RebuildRouting(); });
}

// The return value says whether the index names an input; trouble while applying it is collected
// in result. SetVideoInput() looks at both.
bool CQMX2Card2::SetVideoInputTavi(unsigned index, CascadeResult& result) {
  const QMX2VideoFormat p = PrimaryFormat();
  if (IsHSDLVideoFormat(p) || IsDualLink1080pVideoFormat(p)) {
    // One input carries these formats, whatever was asked.
    RecordVideoInput(0, IsHSDLVideoFormat(p) ? "HSDL" : "Dual Link SDI", QMX2_VIDEOINPUT_DUALLINK);
    SetReferenceSource(QMX2_REFERENCE_INPUT1, settings_.driverServices != 0);
    WriteRegister(RegAudSourceSelect, 0, 1u << 16, 16);
    CascadeStep(result, kRoutingNotLoaded, [&] { return RebuildRouting(); });
    return true;
  }
  // Asked once, so that the names and the range of valid indexes agree.
  const bool split = InputHasSecondaryHalf();
  const std::string primary = split ? " - Primary" : "";
  switch (index) {
    case 0:
      // The joined string is a temporary that lives until the call ends, so the pointer is good
      // for the call but must not be kept.
      ApplyDigitalInput(0, ("Single Link SDI 1" + primary).c_str(), QMX2_VIDEOINPUT_SDI1, 1, 1,
                        result);
      return true;
    case 1:
      ApplyDigitalInput(1, ("Single Link SDI 2" + primary).c_str(), QMX2_VIDEOINPUT_SDI2, 2, 2,
                        result);
      return true;
    case 2:
      ApplyDigitalInput(2, ("Dual Link SDI" + primary).c_str(), QMX2_VIDEOINPUT_DUALLINK, 1, 1,
                        result);
      return true;
    // Indexes 3 to 5 use the same connectors as 0 to 2, with the same kind, reference and audio
    // pair. Index and name are all that sets the secondary half apart, so later code has to go by
    // those and not by the kind.
    case 3:
      if (!split) break;
      ApplyDigitalInput(3, "Single Link SDI 1 - Secondary", QMX2_VIDEOINPUT_SDI1, 1, 1, result);
      return true;
    case 4:
      if (!split) break;
      ApplyDigitalInput(4, "Single Link SDI 2 - Secondary", QMX2_VIDEOINPUT_SDI2, 2, 2, result);
      return true;
    case 5:
      // The Tavi 2 has no dual link input in its secondary half, so its list ends at 4.
      if (!split || IsBoard(BOARD_ID_TAVI2)) break;
      ApplyDigitalInput(5, "Dual Link SDI - Secondary", QMX2_VIDEOINPUT_DUALLINK, 1, 1, result);
      return true;
    default: break;
  }
  SetLastError(kInputNotFound);
  return false;
}

bool CQMX2Card2::SetVideoInputZAz(unsigned index, CascadeResult& result) {
  const QMX2VideoFormat p = PrimaryFormat();
  // As on the Tavi boards, this format has one input, and index 0 is recorded whatever was asked
  // for.
  if (IsHSDLVideoFormat(p)) {
    RecordVideoInput(0, "HSDL", QMX2_VIDEOINPUT_DUALLINK);
    SetReferenceSource(QMX2_REFERENCE_INPUT1, settings_.driverServices != 0);
    WriteRegister(RegAudSourceSelect, 0, 1u << 16, 16);
    CascadeStep(result, kRoutingNotLoaded, [&] { return RebuildRouting(); });
    return true;
  }
  const bool split = InputHasSecondaryHalf();
  const std::string primary = split ? " - Primary" : "";
  if (index == 0) {
    ApplyDigitalInput(0, ("Single Link SDI" + primary).c_str(), QMX2_VIDEOINPUT_SDI1, 1, 1, result);
    return true;
  }
  if (index == 1) {
    ApplyDigitalInput(1, ("HDMI" + primary).c_str(), QMX2_VIDEOINPUT_HDMI, 5, 2, result);
    return true;
  }
  // The secondary half pushes in between the digital and the analog inputs: the analog ones start
  // at 4 when the list is split and at 2 when it is not.
  if (split && index == 2) {
    ApplyDigitalInput(2, "Single Link SDI - Secondary", QMX2_VIDEOINPUT_SDI1, 1, 1, result);
    return true;
  }
  if (split && index == 3) {
    ApplyDigitalInput(3, "HDMI - Secondary", QMX2_VIDEOINPUT_HDMI, 5, 2, result);
    return true;
  }

  // The analog inputs, after the digital ones.
  settings_.videoInputIndex = index;
  // Brings both layouts to one numbering that starts at 2. With a split list index 4 becomes 2,
  // the composite row; without a split index 2 stays 2. The digital rows have returned above, so
  // the subtraction can't wrap around.
  const unsigned a = split ? index - 2 : index;
  const uint32_t n = settings_.secondVideoInputFormatIndex;
  // A row is found by the primary format together with the shifted position; the position alone is
  // not unique.
  struct AnalogRow {
    QMX2VideoFormat primary;
    unsigned at;
    const char* name;
    uint32_t kind, ntscJ, adcMode;
  };
  // Built on each call and not static, because the HD rows of the two SD formats take their ADC
  // mode from the second input format.
  const AnalogRow rows[] = {
      {kNTSC, 2, "Composite NTSC", QMX2_VIDEOINPUT_COMPOSITE, 0, 3},
      {kNTSC, 3, "S-Video NTSC", QMX2_VIDEOINPUT_SVIDEO, 0, 2},
      {kNTSC, 4, "Component Betacam NTSC", QMX2_VIDEOINPUT_COMPONENT_BETACAM, 0, 0},
      {kNTSC, 5, "Component SMPTE NTSC", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 1},
      {kNTSC, 6, "Composite NTSC-J", QMX2_VIDEOINPUT_COMPOSITE, 1, 7},
      {kNTSC, 7, "S-Video NTSC-J", QMX2_VIDEOINPUT_SVIDEO, 1, 6},
      {kNTSC, 8, "Component Betacam NTSC-J", QMX2_VIDEOINPUT_COMPONENT_BETACAM, 1, 4},
      {kNTSC, 9, "Component SMPTE NTSC-J", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 1, 5},
      {kNTSC, 10, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, n == 2 ? 12u : 13u},
      {kPAL, 2, "Composite", QMX2_VIDEOINPUT_COMPOSITE, 0, 11},
      {kPAL, 3, "S-Video", QMX2_VIDEOINPUT_SVIDEO, 0, 10},
      {kPAL, 4, "Component Betacam", QMX2_VIDEOINPUT_COMPONENT_BETACAM, 0, 8},
      {kPAL, 5, "Component SMPTE PAL", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 9},
      {kPAL, 6, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, n == 2 ? 14u : 15u},
      {QMX2_FORMAT_720p_5994, 2, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 12},
      {QMX2_FORMAT_720p_6000, 2, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 12},
      {QMX2_FORMAT_1080i_5000, 2, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 15},
      {QMX2_FORMAT_1080i_5994, 2, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 13},
      {QMX2_FORMAT_1080i_6000, 2, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 13},
      {QMX2_FORMAT_720p_5000, 2, "Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0, 14},
  };
  for (const AnalogRow& row : rows) {
    if (row.primary != p || row.at != a) continue;
    // Stores the index as it was asked for, not the shifted one, since the settings refer to the
    // list the user sees.
    RecordVideoInput(index, row.name, row.kind, row.ntscJ);
    SetReferenceSource(QMX2_REFERENCE_ANALOG, settings_.driverServices != 0);
    CascadeStep(result, kRoutingNotLoaded, [&] { return RebuildRouting(); });
    SetAnalogInputADCMode(QMX2LSVideoADCMode(row.adcMode));
    return true;
  }
  // Reached when the position has no analog row under this primary format. The index stays
  // recorded together with a name that says so and kind 0.
  RecordVideoInput(index, "Not a Valid Input.", 0);
  SetLastError(kInputNotFound);
  return false;
}

// Two digital inputs per half and no analog ones: 0 and 1 are primary, 2 and 3 the same connectors
// as secondary. Indexes 2 and 3 exist only while the list is split.
bool CQMX2Card2::SetVideoInputRuRovaruv(unsigned index, CascadeResult& result) {
  const bool split = InputHasSecondaryHalf();
  const std::string primary = split ? " - Primary" : "";
  switch (index) {
    case 0:
      ApplyDigitalInput(0, ("Single Link SDI" + primary).c_str(), QMX2_VIDEOINPUT_SDI1, 1, 1,
                        result);
      return true;
    case 1:
      ApplyDigitalInput(1, ("HDMI" + primary).c_str(), QMX2_VIDEOINPUT_HDMI, 5, 2, result);
      return true;
    case 2:
      if (!split) break;
      ApplyDigitalInput(2, "Single Link SDI - Secondary", QMX2_VIDEOINPUT_SDI1, 1, 1, result);
      return true;
    case 3:
      if (!split) break;
      ApplyDigitalInput(3, "HDMI - Secondary", QMX2_VIDEOINPUT_HDMI, 5, 2, result);
      return true;
    default: break;
  }
  SetLastError(kInputNotFound);
  return false;
}

bool CQMX2Card2::SetVideoInputTaviL(unsigned index) {
  // Only the name is taken from this row. The kind, the NTSC-J flag and the ADC mode are worked
  // out below.
  QMX2VideoInputDescription row{};
  if (!GetVideoInputDescription(index, row)) {
    SetLastError("Failed to Get Video Input Description");
    return false;
  }
  const bool lh = IsBoard(BOARD_ID_TAVILH);
  const QMX2VideoFormat p = PrimaryFormat();
  const uint32_t n = settings_.secondVideoInputFormatIndex;
  const bool sdPrimary = IsNTSCOrPAL(p);
  struct Mode {
    uint32_t adc, kind, ntscJ;
  };
  // The analog rows of 525 and 625 lines, from the first analog row on.
  constexpr uint32_t kComposite = QMX2_VIDEOINPUT_COMPOSITE, kSVideo = QMX2_VIDEOINPUT_SVIDEO,
                     kBetacam = QMX2_VIDEOINPUT_COMPONENT_BETACAM,
                     kSMPTE = QMX2_VIDEOINPUT_COMPONENT_SMPTE;
  // Listed in the order of the analog inputs, so that the distance from the first analog row picks
  // the entry. The last four repeat the first four kinds for NTSC-J with other ADC modes. The
  // numbers match the table in SetVideoInputZAz().
  const Mode ntsc[] = {{3, kComposite, 0}, {2, kSVideo, 0}, {0, kBetacam, 0}, {1, kSMPTE, 0},
                       {7, kComposite, 1}, {6, kSVideo, 1}, {4, kBetacam, 1}, {5, kSMPTE, 1}};
  const Mode pal[] = {{11, kComposite, 0}, {10, kSVideo, 0}, {8, kBetacam, 0}, {9, kSMPTE, 0}};
  // Collects the results with &=, which does not skip calls: the remaining settings are still made
  // after one has failed.
  bool ok = true;
  uint32_t kind = QMX2_VIDEOINPUT_SDI1, ntscJ = 0;
  // Sets the ADC at once but keeps kind and flag in local variables, so that they reach the
  // settings only when all device calls have worked.
  auto analogInput = [&](const Mode& mode) {
    ok &= SetLSVideoADCMode(QMX2LSVideoADCMode(mode.adc));
    kind = mode.kind;
    ntscJ = mode.ntscJ;
  };

  if (lh && (n == 1 || n == 2) && sdPrimary) {
    // A converted HD input beside the SD ones: the down-converter sits in
    // front of the SDI input and of the component HD row.
    if (index <= 1) {
      // Both rows use the one SDI connector: 0 takes the signal as it is, 1 sends it through the
      // down-converter.
      ok &= SetLHDownconvertInput(index == 1);
      ok &= SetTLSInputSelect(QMX2_INPUTSOURCE_SDI1);
    } else {
      ok &= SetTLSInputSelect(QMX2_INPUTSOURCE_ANALOG);
      // Counts two SDI rows and then the SD analog rows: 2 + 8 = 10 for NTSC, 2 + 4 = 6 for PAL. A
      // change to the lengths of the tables above moves this row.
      const unsigned hdRow = p == kNTSC ? 10 : 6;
      const Mode hd = {p == kNTSC ? (n == 2 ? 12u : 13u) : (n == 2 ? 14u : 15u), kSMPTE, 0};
      // Two SDI rows come first here. With NTSC, index 6 gives 4 and so the first NTSC-J entry,
      // composite with ADC mode 7.
      const unsigned at = index - 2;
      if (index == hdRow) {
        analogInput(hd);
      } else if (p == kNTSC && at < std::size(ntsc)) {
        analogInput(ntsc[at]);
      } else if (p == kPAL && at < std::size(pal)) {
        analogInput(pal[at]);
      }
      // Switched on for the HD component row and off for the others, since an SD source needs no
      // conversion.
      ok &= SetLHDownconvertInput(index == hdRow);
    }
  } else {
    // Clears what an earlier converted input may have left on. The other board that comes here is
    // not asked, as the down-converter is the LH's.
    if (lh) ok &= SetLHDownconvertInput(false);
    if (index == 0) {
      ok &= SetTLSInputSelect(QMX2_INPUTSOURCE_SDI1);
    } else {
      ok &= SetTLSInputSelect(QMX2_INPUTSOURCE_ANALOG);
      // One SDI row comes first in this layout, so index 1 is the first analog entry.
      const unsigned at = index - 1;
      if (lh && !sdPrimary) {
        // With an HD primary the component input is the one analog kind, and the format decides
        // the ADC mode. 13 covers the formats not named below, 1080i 59.94 and 60 among them.
        uint32_t adc = 13;
        if (p == QMX2_FORMAT_720p_5994 || p == QMX2_FORMAT_720p_6000) adc = 12;
        if (p == QMX2_FORMAT_720p_5000) adc = 14;
        if (p == QMX2_FORMAT_1080i_5000) adc = 15;
        analogInput({adc, QMX2_VIDEOINPUT_COMPONENT_SMPTE, 0});
      } else if (p == QMX2_FORMAT_525_5994 && at < std::size(ntsc)) {
        analogInput(ntsc[at]);
      } else if (p == QMX2_FORMAT_625_5000 && at < std::size(pal)) {
        analogInput(pal[at]);
      }
    }
  }
  // Leaves the recorded input unchanged, though some of the device settings may already have been
  // made.
  if (!ok) {
    SetLastError(kInputFailed);
    return false;
  }
  RecordVideoInput(index, row.name, kind, ntscJ);
  return true;
}

// Looks each choice up inside its own step and not all in advance, because the row for SDI 2
// depends on what the SDI 1 step has just recorded.
bool CQMX2Card2::ReselectAfterInput() {
  CascadeResult result;
  unsigned index = 0;
  CascadeStep(result, "SDI Format Not Found", [&] {
    return CarryOverIndex(&CQMX2Card2::FillSDI1OutputPrev, &CQMX2Card2::FillSDI1OutputDefault,
                          index) &&
           SetSDI1Output(index);
  });
  CascadeStep(result, "SDI Format Not Found", [&] {
    return CarryOverIndex(&CQMX2Card2::FillSDI2OutputPrev, &CQMX2Card2::FillSDI2OutputDefault,
                          index) &&
           SetSDI2Output(index);
  });
  CascadeStep(result, "Set Analog Output Failed", [&] {
    return CarryOverIndex(&CQMX2Card2::FillAnalogOutputPrev, &CQMX2Card2::FillAnalogOutputDefault,
                          index) &&
           SetAnalogOutput(index);
  });
  CascadeStep(result, "SDI Format Not Found", [&] { return SetVideoSyncOutput(0); });
  // Time code and audio keep their index and are applied again, unlike the outputs, whose index is
  // looked up anew.
  const unsigned timeCode = settings_.timeCodeInputIndex;
  CascadeStep(result, "Set Time Code Input Failed", [&] { return SetTimeCodeInput(timeCode); });
  const unsigned audio = settings_.audioInputIndex;
  CascadeStep(result, "Set Audio Input Failed", [&] { return SetAudioInput(audio); });
  return CascadeEnd(result);
}

bool CQMX2Card2::SetVideoInput(unsigned index) {
  // The input has no meaning while playing. Returning true lets the cascades call this in either
  // use.
  if (!captureUse_) return true;
  if (!CheckOpen()) return false;
  if (index >= static_cast<unsigned>(GetNumberofVideoInputs())) {
    SetLastError(kInputNotFound);
    return false;
  }
  const QMX2BoardID id = BoardID();
  // Must be read before the input is applied, since the helpers overwrite the stored index.
  const unsigned previous = settings_.videoInputIndex;
  CascadeResult result;
  // Input lists in two halves: indexes below `half` carry the primary
  // format. A move between the halves re-selects the outputs.
  unsigned half = 0;
  bool applied = false;
  if (id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) {
    const QMX2VideoFormat p = PrimaryFormat();
    // HSDL and dual link 1080p have a single input and so no halves; 0 turns off the comparison
    // further down. Otherwise the secondary half starts at 3.
    half = IsHSDLVideoFormat(p) || IsDualLink1080pVideoFormat(p) ? 0 : 3;
    applied = SetVideoInputTavi(index, result);
  } else if (id == BOARD_ID_ZAZ) {
    half = 11;
    applied = SetVideoInputZAz(index, result);
  } else if (id == BOARD_ID_RUROVARUV) {
    half = 2;
    applied = SetVideoInputRuRovaruv(index, result);
  } else if (id == BOARD_ID_TAVILH || id == BOARD_ID_TAVILS) {
    // half stays 0 for these boards, so changing the input does not re-select the outputs.
    applied = SetVideoInputTaviL(index);
  } else if (IsDualLinkSwitchBoard(id)) {
    const bool dualLink = index == 1;
    // A refusal by the device ends the call before anything is recorded.
    if (!SetDualLinkOutputEnable(dualLink)) {
      SetLastError(dualLink ? "Failed to Turn DualLink On" : "Failed to Turn DualLink Off");
      return false;
    }
    RecordVideoInput(index, dualLink ? "Dual Link SDI" : "Single Link SDI",
                     dualLink ? QMX2_VIDEOINPUT_DUALLINK : QMX2_VIDEOINPUT_SDI1);
    applied = true;
  } else if (index == 0) {
    RecordVideoInput(0, "Single Link SDI", QMX2_VIDEOINPUT_SDI1);
    applied = true;
  } else {
    SetLastError(kInputNotFound);
  }
  // Each way of getting here has set its own error text, which CascadeEnd() must not replace.
  if (!applied) return false;
  // True only when the two indexes lie on different sides. On a Tavi 3 with half 3, going from 1
  // to 4 re-selects the outputs; going from 0 to 2 does not.
  if (half != 0 && (index < half) != (previous < half)) {
    CascadeStep(result, "SDI Format Not Found", [&] { return ReselectAfterInput(); });
  }
  return CascadeEnd(result);
}

// ---- SDI outputs
// ---------------------------------------------------------------------------------

bool CQMX2Card2::SecondaryInUse() {
  uint32_t input = 0, output = 0;
  bool secondFormat = false;
  GetSecondFormatInfo(input, output, secondFormat);
  const bool unused =
      ((input == 0 || !secondFormat) && output == 0) || !HasSecondFormats(PrimaryFormat());
  return !unused;
}

namespace {

// The record is packed: its index fields are written in place, never
// through a reference of their own (they are not aligned).
void RecordSDI(QMX2Card2Settings& settings, unsigned output, unsigned index, const char* name,
               uint32_t kind) {
  QMX2SDIOutputDescription& field = output == 1 ? settings.sdi1Output : settings.sdi2Output;
  SetRecordText(field.name, name);
  field.outputKind = kind;
  if (output == 1) {
    settings.sdi1OutputIndex = index;
  } else {
    settings.sdi2OutputIndex = index;
  }
}

}  // namespace

// The boards whose outputs are set by a switch rather than by the routing: the dual link boards
// and the LH. Both SDI setters come here, and output tells them apart.
bool CQMX2Card2::SetSDIOutputSwitched(unsigned output, unsigned index) {
  const bool first = output == 1;
  auto record = [&](unsigned at, const char* name, uint32_t kind) {
    RecordSDI(settings_, output, at, name, kind);
  };
  if (IsDualLinkSwitchBoard(BoardID())) {
    // Higher indexes are accepted and change nothing.
    if (index > 1) return true;
    const bool dualLink = index == 1;
    // The call takes no output number: there is one switch for the board. Choosing a row for
    // either output, or a video input, turns it for both, and the last call decides.
    if (!SetDualLinkOutputEnable(dualLink)) {
      SetLastError(dualLink ? "Failed to Turn DualLink On" : "Failed to Turn DualLink Off");
      return false;
    }
    if (dualLink) {
      // The second output names the 2K link as such.
      record(1, !first && IsHSDLVideoFormat(PrimaryFormat()) ? "HSDL" : "Dual Link SDI",
             QMX2_SDIOUTPUT_DUALLINK);
    } else {
      record(0, "Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK);
    }
    return true;
  }
  // The LH: each output selects the primary or the second format.
  auto select = [&](unsigned source) {
    const auto value = QMX2LHOutputSelect(source);
    first ? SetLHSDIOutput1Select(value) : SetLHSDIOutput2Select(value);
  };
  // A list of one row means there is no second format, so the name has no "Primary" in it.
  if ((first ? GetNumberofSDI1Outputs() : GetNumberofSDI2Outputs()) == 1) {
    select(0);
    record(0, "Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK);
  } else if (index == 0) {
    select(0);
    record(0, "Single Link SDI - Primary", QMX2_SDIOUTPUT_SINGLELINK);
  } else {
    // Source 1 carries something only while a second format is chosen, so without one the output
    // stays on the primary. Any index above 0 is recorded as 1.
    const bool second =
        settings_.secondVideoInputFormatIndex != 0 || settings_.secondVideoOutputFormatIndex != 0;
    select(second ? 1 : 0);
    record(1, "Single Link SDI - Secondary", QMX2_SDIOUTPUT_SINGLELINK);
  }
  return true;
}

bool CQMX2Card2::SetSDI1Output(unsigned index) {
  if (!CheckOpen()) return false;
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat p = PrimaryFormat();
  auto record = [&](unsigned at, const char* name, uint32_t kind) {
    RecordSDI(settings_, 1, at, name, kind);
  };

  // These boards are finished here and have no part in the routing and the control register below.
  if (IsDualLinkSwitchBoard(id) || id == BOARD_ID_TAVILH) return SetSDIOutputSwitched(1, index);
  if (id == BOARD_ID_RUROVARUV) {
    const bool converts = RuRovaruvHasOutputConvertModes();
    if (index == 0) {
      record(0, converts ? "Single Link SDI - Primary" : "Single Link SDI",
             QMX2_SDIOUTPUT_SINGLELINK);
    } else if (index == 1 && converts) {
      record(1, "Single Link SDI - Secondary", QMX2_SDIOUTPUT_SINGLELINK);
    }
    // The result is kept and not returned at once, because the control register has to be written
    // even when the routing could not be loaded.
    const bool routed = RebuildRouting();
    // Has to follow the record: the method looks for "Secondary" in the stored name to choose the
    // standard.
    SetSDIControlReg(1, false);
    return routed;
  }
  if (!IsMainGroupBoard(id)) {
    record(0, "Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK);
    return true;
  }

  CascadeResult result;
  // These formats need both links, so the index is ignored. SDI 2 is chosen again right after, to
  // take the other link.
  if (IsDualLink1080pVideoFormat(p) || IsHSDLVideoFormat(p)) {
    record(0, IsHSDLVideoFormat(p) ? "HSDL" : "Dual Link SDI", QMX2_SDIOUTPUT_DUALLINK);
    CascadeStep(result, "SDI Format Not Found", [&] { return ReselectSDI2(); });
    CascadeStep(result, kRoutingNotLoaded, [&] { return RebuildRouting(); });
    SetSDIControlReg(1, false);
    return CascadeEnd(result);
  }

  const bool inUse = SecondaryInUse();
  // The video and key rows are missing in usage mode 1. Their indexes then find no row.
  const bool videoKey = usageMode_ != 1;
  const bool tavi2 = id == BOARD_ID_TAVI2;
  const bool zaz = id == BOARD_ID_ZAZ;
  struct Row {
    const char* name;
    uint32_t kind;
  };
  const Row kSingle = {"Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK};
  const Row kDual = {"Dual Link SDI", QMX2_SDIOUTPUT_DUALLINK};
  const Row kVideoKey = {"Video + Key (V)", QMX2_SDIOUTPUT_VIDEO_KEY};
  const Row kKeyVideo = {"Video + Key (K)", QMX2_SDIOUTPUT_KEY_VIDEO};
  const Row kSinglePrimary = {"Single Link SDI - Primary", QMX2_SDIOUTPUT_SINGLELINK};
  const Row kSingleSecondary = {"Single Link SDI - Secondary", QMX2_SDIOUTPUT_SINGLELINK};
  const Row kDualPrimary = {"Dual Link SDI - Primary", QMX2_SDIOUTPUT_DUALLINK};
  const Row kDualSecondary = {"Dual Link SDI - Secondary", QMX2_SDIOUTPUT_DUALLINK};
  const Row* row = nullptr;
  // With one format in use the list is 0 single link, 1 dual link, 2 and 3 video with key.
  if (!inUse) {
    if (index == 0) row = &kSingle;
    if (index == 1) row = &kDual;
    if (index == 2 && videoKey) row = &kVideoKey;
    if (index == 3 && videoKey) row = &kKeyVideo;
  } else {
    // On the Tavi 3 the list grows to six: single and dual primary at 0 and 1, single and dual
    // secondary at 2 and 3, video with key at 4 and 5. The Tavi 2 has no dual link secondary, so
    // its video and key rows are at 3 and 4.
    if (index == 0) row = &kSinglePrimary;
    if (index == 1) row = zaz ? &kSingleSecondary : &kDualPrimary;
    if (index == 2) row = &kSingleSecondary;
    if (index == 3) row = tavi2 ? (videoKey ? &kVideoKey : nullptr) : &kDualSecondary;
    if (index == 4 && videoKey) row = tavi2 ? &kKeyVideo : &kVideoKey;
    if (index == 5 && videoKey && !tavi2) row = &kKeyVideo;
  }
  // An index without a row records nothing, and SDI 2 and the routing stay as they are.
  if (row) {
    record(index, row->name, row->kind);
    // SDI 2 has to follow when SDI 1 now takes both links or carries video or key, and also when
    // SDI 1 goes back to a single link while SDI 2 is still recorded as its second link. Without
    // the latter, SDI 2 would keep naming a link that no longer exists.
    const bool moveSDI2 = row->kind != QMX2_SDIOUTPUT_SINGLELINK ||
                          (settings_.sdi2Output.outputKind == QMX2_SDIOUTPUT_DUALLINK &&
                           !(zaz && inUse && index == 1));
    if (moveSDI2) {
      // SetSDI2Output() rebuilds the routing itself, so a rebuild of its own is needed only in the
      // other branch.
      CascadeStep(result, "SDI Format Not Found", [&] { return ReselectSDI2(); });
    } else if (needsRoutingTable_) {
      CascadeStep(result, kRoutingNotLoaded, [&] { return RebuildRouting(); });
    }
  }
  SetSDIControlReg(1, false);
  return CascadeEnd(result);
}

bool CQMX2Card2::SetSDI2Output(unsigned index) {
  if (!CheckOpen()) return false;
  const QMX2BoardID id = BoardID();
  auto record = [&](unsigned at, const char* name, uint32_t kind) {
    RecordSDI(settings_, 2, at, name, kind);
  };

  if (IsDualLinkSwitchBoard(id) || id == BOARD_ID_TAVILH) return SetSDIOutputSwitched(2, index);
  if (id == BOARD_ID_RUROVARUV) {
    // The second output is HDMI.
    const bool converts = RuRovaruvHasOutputConvertModes();
    // Any index without a row keeps the earlier record, and the routing is still rebuilt from it.
    if (index == 0) {
      record(0, converts ? "HDMI - Primary" : "HDMI", QMX2_SDIOUTPUT_HDMI);
    } else if (index == 1 && converts) {
      record(1, "HDMI - Secondary", QMX2_SDIOUTPUT_HDMI);
    }
    return RebuildRouting();
  }
  if (!IsMainGroupBoard(id)) {
    record(0, "Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK);
    return true;
  }

  // The second output follows the first: the other link, the other half
  // of video and key, or the same format choice.
  const bool zaz = id == BOARD_ID_ZAZ;
  const bool inUse = SecondaryInUse();
  // Read from the settings, so SDI 1 has to be recorded first. The index passed in matters only
  // when SDI 1 has a single link.
  const uint32_t sdi1Kind = settings_.sdi1Output.outputKind;
  const bool videoKey = usageMode_ != 1;
  if (sdi1Kind == QMX2_SDIOUTPUT_DUALLINK) {
    // One byte longer than the field, because a name that fills the field has no room left there
    // for its terminator.
    char sdi1Name[sizeof settings_.sdi1Output.name + 1];
    CopyRecordText(sdi1Name, settings_.sdi1Output.name);
    // Repeats the full name of SDI 1 while a second format is in use. That carries "Secondary"
    // over, which SetSDIControlReg() needs to give both links the same standard.
    record(0, inUse ? sdi1Name : "Dual Link", QMX2_SDIOUTPUT_DUALLINK);
  } else if (videoKey && sdi1Kind == QMX2_SDIOUTPUT_VIDEO_KEY) {
    record(0, "Video + Key (K)", QMX2_SDIOUTPUT_VIDEO_KEY);
  } else if (videoKey && sdi1Kind == QMX2_SDIOUTPUT_KEY_VIDEO) {
    record(0, "Video + Key (V)", QMX2_SDIOUTPUT_KEY_VIDEO);
  } else if (!inUse) {
    record(0, zaz ? "HDMI" : "Single Link SDI",
           zaz ? QMX2_SDIOUTPUT_HDMI : QMX2_SDIOUTPUT_SINGLELINK);
  } else if (index == 0) {
    record(0, zaz ? "HDMI - Primary" : "Single Link SDI - Primary",
           zaz ? QMX2_SDIOUTPUT_HDMI : QMX2_SDIOUTPUT_SINGLELINK);
  } else {
    // Any index other than 0 is recorded as 1, the last row of this list.
    record(1, zaz ? "HDMI - Secondary" : "Single Link SDI - Secondary",
           zaz ? QMX2_SDIOUTPUT_HDMI : QMX2_SDIOUTPUT_SINGLELINK);
  }
  const bool routed = RebuildRouting();
  // On the ZAz this output is HDMI, and the SDI control register for output 2 is left alone.
  if (!zaz) SetSDIControlReg(2, false);
  return routed;
}

// ---- Analog output
// --------------------------------------------------------------------------------

bool CQMX2Card2::SetAnalogOutput(unsigned index) {
  if (!CheckOpen()) return false;
  const int count = GetNumberofAnalogOutputs();
  // Succeeds on a board without an analog output, so that a cascade does not stop there.
  if (!hasAnalogVideoOutput_) return true;
  if (count == 0) {
    // A format without analog modes: the list's one position is 0. The
    // row stays, so that the choice comes back with a format that has it.
    settings_.analogOutputIndex = 0;
    return true;
  }
  // Checked before the cast count is used for the lookup; count is above 0 at this point.
  if (index >= static_cast<unsigned>(count)) {
    SetLastError("Analog Format Not Found");
    return false;
  }
  QMX2AnalogOutputDescription row{};
  if (!GetAnalogOutputDescription(index, row)) {
    SetLastError("Failed to Get Analog Output Description");
    return false;
  }
  const QMX2BoardID id = BoardID();
  if (id == BOARD_ID_TAVILH || id == BOARD_ID_ZAZ) {
    // The SD rows after the HD ones come from the down-converter.
    QMX2VideoFormat second = QMX2_FORMAT_UNKNOWN;
    // The index is tested and not the stored format, because the "None" row also holds a format,
    // the one it falls back to. A second input goes before a second output.
    if (settings_.secondVideoInputFormatIndex != 0) {
      second = settings_.secondVideoInputFormat.videoFormat;
    } else if (settings_.secondVideoOutputFormatIndex != 0) {
      second = settings_.secondVideoOutputFormat.videoFormat;
    }
    const QMX2VideoFormat p = PrimaryFormat();
    // The SD rows start at 3: six of them for 525 lines (3 to 8), three for 625 lines (3 to 5).
    // The second format must belong to the same rate family as the primary one, so with a 720p 50
    // primary and kPAL index 4 takes the converted picture, while index 2 takes the primary.
    const bool downConverted =
        (second == kNTSC && QMX2OneOf(p, {QMX2_FORMAT_720p_5994, QMX2_FORMAT_1080i_5994}) &&
         index >= 3 && index <= 8) ||
        (second == kPAL && QMX2OneOf(p, {QMX2_FORMAT_720p_5000, QMX2_FORMAT_1080i_5000}) &&
         index >= 3 && index <= 5);
    SetLHAnalogOutputSelect(QMX2LHOutputSelect(downConverted ? 1 : 0));
  }
  // The settings are written only after this has worked, so they keep the earlier row when the
  // device refuses the mode.
  if (!SetVideoDACMode(row.dacMode)) {
    SetLastError("Set Analog Output Failed");
    return false;
  }
  settings_.analogOutput = row;
  settings_.analogOutputIndex = index;
  if (needsRoutingTable_) return RebuildRouting();
  return true;
}

// ---- SDI output standards ---------------------------------------------------------------------

void CQMX2Card2::SetSDIControlReg(unsigned output, bool both) {
  if (!IsMainGroupBoard(BoardID()) && !IsBoard(BOARD_ID_RUROVARUV)) return;
  const QMX2Card2Settings& s = settings_;
  const char* name = output == 1 ? s.sdi1Output.name : s.sdi2Output.name;
  // The length is bounded because a name may fill its field without a terminator.
  const size_t nameLength = strnlen(name, sizeof s.sdi1Output.name);
  // Whether the output shows the second format.
  const bool secondary =
      !both && std::string(name, nameLength).find("Secondary") != std::string::npos;
  // Capturing has its second format on the input side, playing on the output side; the other
  // record is not kept up to date.
  const QMX2VideoFormat second =
      captureUse_ ? s.secondVideoInputFormat.videoFormat : s.secondVideoOutputFormat.videoFormat;
  const char* secondName =
      captureUse_ ? s.secondVideoInputFormat.name : s.secondVideoOutputFormat.name;
  const QMX2Standard secondStandard = GetQMX2StandardFromVideoFormat(second);
  const uint32_t height = s.videoFormat.rasterHeight;
  const QMX2VideoFormat p = PrimaryFormat();

  // The standard's code; 1080 lines take 1080p's code when progressive,
  // and one more bit when 2048 wide.
  uint32_t value = QMX2_STANDARD_1080;
  // The primary format is judged by its raster height, the second by the standard of its format
  // code. A primary 486 lines high and a second format of standard 525 both give the 525 code.
  if ((!secondary && height == 486) || (secondary && secondStandard == QMX2_STANDARD_525)) {
    value = QMX2_STANDARD_525;
  } else if ((!secondary && height == 576) || (secondary && secondStandard == QMX2_STANDARD_625)) {
    value = QMX2_STANDARD_625;
  } else if ((!secondary && height == 720) || (secondary && secondStandard == QMX2_STANDARD_720)) {
    value = QMX2_STANDARD_720;
  } else if ((!secondary && height == 1556) || (secondary && secondStandard == QMX2_STANDARD_2K)) {
    value = QMX2_STANDARD_2K;
  } else {
    // The width of the primary comes from its raster. For the second format it is read from the
    // name, where "2048" marks the wide raster.
    const bool wide2K =
        (!secondary && s.videoFormat.rasterWidth == 2048) ||
        (secondary &&
         std::string(secondName, strnlen(secondName, sizeof s.secondVideoInputFormat.name))
                 .find("2048") != std::string::npos);
    // 1080i and 1080psf, HD or 2K: the 1080 standard on one link.
    const bool interlaced1080 =
        GetQMX2StandardFromVideoFormat(p) == QMX2_STANDARD_1080 && !IsDualLink1080pVideoFormat(p);
    bool progressive1080 = false;
    // A secondary output is judged by its own format, so the primary's field order and standard do
    // not count for it.
    if (secondary || !(s.videoFormat.fieldOrder == 2 || interlaced1080)) {
      progressive1080 =
          GetQMX2StandardFromVideoFormat(secondary ? second : p) != QMX2_STANDARD_1080;
    }
    // Lies above the standard's own code and is combined with it, so a 2048-wide progressive
    // picture gets 8 together with the 1080p code, and a wide interlaced one gets 8 alone.
    constexpr uint32_t kWide2KBit = 8;
    value = (wide2K ? kWide2KBit : 0) | (progressive1080 ? uint32_t{QMX2_STANDARD_1080p} : 0u);
  }
  // Limits the write to the low four bits, which have room for the standard and the width bit; the
  // other bits of the register are not part of this setting.
  constexpr unsigned kStandardMask = 0xF;
  if (both) {
    WriteRegister(RegT2SDIOut1Control, value, kStandardMask, 0);
    WriteRegister(RegT2SDIOut2Control, value, kStandardMask, 0);
  } else {
    WriteRegister(output == 1 ? RegT2SDIOut1Control : RegT2SDIOut2Control, value, kStandardMask, 0);
  }
}

void CQMX2Card2::SetHDMIControlReg(unsigned, bool) {}
