/*
 * Lays out a settings dialog from a fixed table of rows and answers the base class's queries about
 * them by control id. The choices of a list are counted and named by the stream manager or the
 * settings, for the card the settings hold as current, and DoCommand writes choices straight back
 * into the settings. QueryListControlCount also stores whether a list is enabled, and
 * QueryControlState reports that later, so a list must be counted before its state is up to date.
 * Open supplies both objects; until then queries give 0 or empty text, apart from the fixed
 * labels.
 */
#include "player/dialog_player.h"

#include <cstdio>

#include "player/av_stream_mgr.h"
#include "player/seg_prefs.h"

namespace {

constexpr DialogCtrl Row(const char* text, int x, int y, int w, int h, DialogCtrlType type,
                         int id) {
  return DialogRow(text, x, y, w, h, type, id);
}

constexpr auto B = kDialogCtrlButton;
constexpr auto P = kDialogCtrlPopup;
constexpr auto S = kDialogCtrlStatic;
constexpr auto C = kDialogCtrlCheck;
constexpr auto L = kDialogCtrlSeparator;

// After the text come x, y, width, height, type and id: the Board list sits at 70, 7, is 95 wide
// and 20 high, and answers to id 5001. The id must match DialogPlayerId, because the methods below
// choose by id. Rows need not follow id order (5008 comes after 5009), so a row index must be
// translated before it is used as an id.
constexpr DialogCtrl kPlayerDialogRows[] = {
    Row("BoardLabel ", 5, 9, 65, 20, S, 5000),
    Row("Board ", 70, 7, 95, 20, P, 5001),
    Row("AudioLabel ", 5, 24, 65, 20, S, 5002),
    Row("Audio ", 70, 22, 95, 20, P, 5003),
    Row("OverlayLabel ", 180, 9, 55, 15, S, 5004),
    Row("Enable Overlays ", 260, 6, 65, 15, C, 5005),
    Row("Missed Frame Count ", 185, 21, 90, 15, C, 5006),
    Row("Safe Titles ", 185, 36, 90, 15, C, 5007),
    Row("Timecode ", 185, 51, 90, 15, C, 5009),
    Row("Device ", 280, 21, 55, 15, C, 5008),
    Row("Format ", 280, 36, 55, 15, C, 5011),
    Row("Clip Name ", 280, 51, 55, 15, C, 5010),
    Row("PrimaryLabel ", 5, 45, 65, 20, S, 5012),
    Row("Primary ", 70, 45, 95, 20, S, 5013),
    Row("SecondaryLabel ", 5, 67, 65, 20, S, 5014),
    Row("Secondary ", 70, 65, 95, 20, P, 5015),
    Row("ConversionModeLabel ", 5, 82, 65, 20, S, 5016),
    Row("ConversionMode ", 70, 80, 95, 20, P, 5017),
    Row("SDI1Label ", 5, 102, 65, 20, S, 5018),
    Row("SDI1 ", 70, 100, 95, 20, P, 5019),
    Row("SDI2Label ", 5, 117, 65, 20, S, 5020),
    Row("SDI2 ", 70, 115, 95, 20, P, 5021),
    Row("HDMI1Label ", 5, 132, 65, 20, S, 5022),
    Row("HDMI1 ", 70, 130, 95, 20, P, 5023),
    Row("AnalogLabel ", 5, 147, 65, 20, S, 5024),
    Row("Analog ", 70, 145, 95, 20, P, 5025),
    Row("ReferenceLabel ", 5, 162, 65, 20, S, 5026),
    Row("Reference ", 70, 160, 95, 20, P, 5027),
    Row("Advanced Options: ", 5, 180, 65, 15, S, 5048),
    Row("Shared Output ", 5, 195, 65, 20, S, 5049),
    Row("Shared Output", 70, 193, 95, 20, P, 5050),
    Row("Color Conversion ", 5, 210, 65, 20, S, 5051),
    Row("Color Conversion", 70, 207, 95, 20, P, 5052),
    Row("HDMIOptionsLabel ", 180, 75, 100, 15, S, 5034),
    Row("HdmiProtocolLabel ", 185, 92, 60, 20, S, 5035),
    Row("Protocol ", 255, 90, 85, 20, P, 5036),
    Row("HdmiColorSpaceLabel ", 185, 107, 60, 20, S, 5037),
    Row("ColorSpace ", 255, 105, 85, 20, P, 5038),
    Row("HdmiAudioChanLabel ", 185, 122, 60, 20, S, 5039),
    Row("AudioChannels ", 255, 120, 85, 20, P, 5040),
    Row("HdmiVideoRangeLabel ", 185, 137, 60, 20, S, 5041),
    Row("VideoRange ", 255, 135, 85, 20, P, 5042),
    Row("StaticSeparatorV", 172, 5, 1, 217, L, 5032),
    Row("StaticSeparatorH", 5, 227, 335, 1, L, 5033),
    Row("Ok", 275, 232, 30, 15, B, 5029),
    Row("Cancel", 310, 232, 30, 15, B, 5030),
    Row("BoardNumber", 5, 232, 30, 15, S, 5043),
    Row("General Options", 180, 155, 55, 15, S, 5044),
    Row("Stop on dropped frame", 185, 165, 90, 20, C, 5045),
    Row("Disable segmented frames", 185, 180, 110, 20, C, 5046),
    Row("Monitor Level +6 dB", 185, 195, 110, 20, C, 5047),
};
// The constructor hands the base class a bare pointer and kRows, so a row added or removed without
// changing kRows has to stop the build.
static_assert(sizeof kPlayerDialogRows / sizeof kPlayerDialogRows[0] == CDialogPlayer::kRows);

struct StaticText {
  int id;
  const char* text;
};
// Static rows 5013 and 5043 are absent because QueryStaticString works out their text when asked.
constexpr StaticText kStaticTexts[] = {
    // clang-format off
    {5000, "Board: "},          {5002, "Audio Device: "},       {5004, "Overlay Options: "},
    {5012, "Primary Format: "}, {5014, "Secondary Format: "},   {5016, "Conversion Mode: "},
    {5018, "SDI 1 Output: "},   {5020, "SDI 2 Output: "},       {5022, "HDMI Output: "},
    {5024, "Analog Output: "},  {5026, "Reference: "},          {5034, "HDMI Output Options: "},
    {5035, "Protocol: "},       {5037, "Color Space: "},        {5039, "Audio Channels: "},
    {5041, "Video Range: "},    {5044, "General Options: "},    {5048, "Advanced Options: "},
    {5049, "Shared Output: "},  {5051, "Color Conversion: "},
    // clang-format on
};

// Which card setting each list edits.
struct ListSetting {
  int id;
  int setting;
};
// The Board list is absent because it picks the card itself and is stored through SetCardCurrent.
// Shared output is present, but QueryControlValue and DoCommand catch its id before searching
// here, since its setting is a mode and not a list position.
constexpr ListSetting kListSettings[] = {
    {kPlayerDlgAudio, kCardAudioDevice},
    {kPlayerDlgSecondary, kCardSecondaryFormat},
    {kPlayerDlgConversion, kCardConversionMode},
    {kPlayerDlgSdi1, kCardSdi1Output},
    {kPlayerDlgSdi2, kCardSdi2Output},
    {kPlayerDlgHdmi, kCardHdmiOutput},
    {kPlayerDlgAnalog, kCardAnalogOutput},
    {kPlayerDlgReference, kCardReference},
    {kPlayerDlgProtocol, kCardHdmiProtocol},
    {kPlayerDlgColorSpace, kCardHdmiColorSpace},
    {kPlayerDlgAudioChannels, kCardHdmiAudioChannels},
    {kPlayerDlgVideoRange, kCardHdmiVideoRange},
    {kPlayerDlgSharedOutput, kCardSharedOutput},
    {kPlayerDlgColorConversion, kCardColorConversion},
};

// These two lists share both special rules: a single choice disables them, and so do some
// shared-output modes.
bool SecondaryChoice(int id) { return id == kPlayerDlgSecondary || id == kPlayerDlgConversion; }

}  // namespace

CDialogPlayer::CDialogPlayer() {
  SetControlTable(kPlayerDialogRows, kRows);
  mTitle = "Player Settings";
}

// The pointers are stored before the base class runs, so queries made while the dialog is up find
// them. They stay set afterwards, so both objects must outlive any later query. A null argument
// returns false, just as an unconfirmed dialog does.
bool CDialogPlayer::Open(CSegPrefs* settings, CAvStreamMgr* streams) {
  if (!settings || !streams) return false;
  mSettings = settings;
  mStreams = streams;
  const bool confirmed = CDialogBase::Open();
  return confirmed;
}

int CDialogPlayer::Close() { return 0; }

// Callers test the result with >= 0, so a setting used in the table must not be negative.
int CDialogPlayer::CardSettingOf(int id) {
  for (const ListSetting& list : kListSettings)
    if (list.id == id) return list.setting;
  return -1;
}

// The secondary format and conversion mode are disabled at a count of exactly 1, the lists named
// in the switch at 0. With one choice SDI 2 therefore stays enabled while the conversion mode does
// not. Lists not named, such as SDI 1 and the reference, stay enabled whatever their count.
DialogCtrlState CDialogPlayer::StateForCount(int id, int count) {
  if (SecondaryChoice(id)) return count == 1 ? kDialogCtrlDisabled : kDialogCtrlShown;
  switch (id) {
    case kPlayerDlgSdi2:
    case kPlayerDlgHdmi:
    case kPlayerDlgAnalog:
    case kPlayerDlgProtocol:
    case kPlayerDlgColorSpace:
    case kPlayerDlgAudioChannels:
    case kPlayerDlgVideoRange: return count == 0 ? kDialogCtrlDisabled : kDialogCtrlShown;
    default: return kDialogCtrlShown;
  }
}

// Switches are numbered from the first id of their range: 5007 asks for overlay switch 2 and 5046
// for general switch 1. Shared output must be tested before the general lookup, which would return
// the stored mode where the list needs a position. For the remaining lists the stored value is the
// position. An id that matches nothing gives 0.
int CDialogPlayer::QueryControlValue(int id) {
  if (!mSettings) return 0;
  if (id == kPlayerDlgBoard) return mSettings->QueryCardCurrent();
  if (id >= kPlayerDlgOverlayFirst && id <= kPlayerDlgOverlayLast)
    return mSettings->QueryOverlay(id - kPlayerDlgOverlayFirst) ? 1 : 0;
  if (id >= kPlayerDlgGeneralFirst && id <= kPlayerDlgGeneralLast)
    return mSettings->QueryGeneral(id - kPlayerDlgGeneralFirst) ? 1 : 0;
  if (id == kPlayerDlgSharedOutput)
    return SharedOutputPosition(mSettings->QueryCard(kCardSharedOutput));
  const int setting = CardSettingOf(id);
  return setting >= 0 ? mSettings->QueryCard(setting) : 0;
}

// Goes from position to name to mode, because a position means different modes on cards with
// different lists. The settings are read without a check once a stream manager is set, so callers
// must have checked mSettings.
int CDialogPlayer::SharedOutputValueAt(int position) {
  char name[kDialogTextSize] = "";
  if (mStreams)
    mStreams->QuerySharedOutputName(name, kDialogTextSize, position, mSettings->QueryCardCurrent());
  return SharedOutputValueOf(name);
}

// The reverse of SharedOutputValueAt, found by trying the positions in turn. If a card lists modes
// 0, 2 and 3, a stored 3 gives position 2. A mode the card does not list shows as position 0,
// while the stored setting keeps its value.
int CDialogPlayer::SharedOutputPosition(int value) {
  const int count = mStreams ? mStreams->QuerySharedOutputCount(mSettings->QueryCardCurrent()) : 0;
  for (int position = 0; position < count; ++position)
    if (SharedOutputValueAt(position) == value) return position;
  return 0;
}

// Takes a row index, unlike the other queries here, which take an id. The shared-output test is
// made on each call and does not overwrite the stored state, so leaving stereo 3D or video plus
// key brings back whatever the last count decided.
int CDialogPlayer::QueryControlState(int index) {
  const int id = QueryControlId(index);
  if (mSettings && SecondaryChoice(id)) {
    const int shared = mSettings->QueryCard(kCardSharedOutput);
    if (shared == kSharedOutputStereo3d || shared == kSharedOutputVideoPlusKey)
      return kDialogCtrlDisabled;
  }
  // The state the last count of the row's choices left (QueryListControlCount).
  return CDialogBase::QueryControlState(index);
}

// Counting has a side effect: the row's enabled state is updated from the result. An HDMI count of
// 0 returns 0 and also disables that row. An unknown id, or a missing settings or stream object,
// returns early and leaves the stored state alone.
int CDialogPlayer::QueryListControlCount(int id) {
  if (!mSettings || !mStreams) return 0;
  const int c = mSettings->QueryCardCurrent();
  // The conversion mode and output lists depend on the secondary format, so they must be counted
  // again after it changes.
  const int secondary = mSettings->QueryCard(kCardSecondaryFormat);
  int count = 0;
  switch (id) {
    case kPlayerDlgBoard: count = mStreams->QueryStreamCount(); break;
    case kPlayerDlgAudio: count = mSettings->QueryCardPrefsCount(kCardAudioDevice); break;
    case kPlayerDlgSecondary: count = mStreams->QuerySecondaryCount(c); break;
    case kPlayerDlgConversion: count = mStreams->QueryConversionModeCount(c, secondary); break;
    case kPlayerDlgSdi1: count = mStreams->QuerySdiCount(1, c, secondary); break;
    case kPlayerDlgSdi2: count = mStreams->QuerySdiCount(2, c, secondary); break;
    case kPlayerDlgHdmi: count = mStreams->QueryHdmiCount(1, c, secondary); break;
    case kPlayerDlgAnalog: count = mStreams->QueryAnalogCount(1, c, secondary); break;
    case kPlayerDlgReference: count = mStreams->QueryReferenceCount(c); break;
    case kPlayerDlgProtocol: count = mStreams->QueryHdmiProtocolCount(c); break;
    case kPlayerDlgColorSpace: count = mStreams->QueryHdmiColorSpaceCount(c); break;
    case kPlayerDlgAudioChannels: count = mStreams->QueryHdmiAudioChanCount(c); break;
    case kPlayerDlgVideoRange: count = mStreams->QueryHdmiVideoRangeCount(c); break;
    case kPlayerDlgSharedOutput: count = mStreams->QuerySharedOutputCount(c); break;
    case kPlayerDlgColorConversion:
      count = mSettings->QueryCardPrefsCount(kCardColorConversion);
      break;
    default: return 0;
  }
  // The id has to be turned into a row, as states are kept by row. A negative row means the table
  // has no such control, and the count is still returned.
  const int row = QueryControlNum(id);
  if (row >= 0) SetControlState(row, StateForCount(id, count));
  return count;
}

// The buffer must hold kDialogTextSize characters. It is cleared first, so an unknown id or a
// missing object leaves an empty text; the return value is 0 in every case and tells the caller
// nothing. Each case must use the same source, card and secondary format as its twin in
// QueryListControlCount, or position n would name an entry of a different list. A new list needs a
// case in both methods and an entry in kListSettings.
int CDialogPlayer::QueryListControlString(int id, int n, char* out) {
  if (!out) return 0;
  out[0] = '\0';
  if (!mSettings || !mStreams) return 0;
  const int c = mSettings->QueryCardCurrent();
  const int secondary = mSettings->QueryCard(kCardSecondaryFormat);
  constexpr int cap = kDialogTextSize;
  switch (id) {
    case kPlayerDlgBoard: mStreams->QueryStreamName(out, cap, n); break;
    case kPlayerDlgAudio: mSettings->QueryCardPrefsString(kCardAudioDevice, n, out, cap); break;
    case kPlayerDlgSecondary: mStreams->QuerySecondaryName(out, cap, n, c); break;
    case kPlayerDlgConversion: mStreams->QueryConversionModeName(out, cap, n, c, secondary); break;
    case kPlayerDlgSdi1: mStreams->QuerySdiName(1, out, cap, n, c, secondary); break;
    case kPlayerDlgSdi2: mStreams->QuerySdiName(2, out, cap, n, c, secondary); break;
    case kPlayerDlgHdmi: mStreams->QueryHdmiName(1, out, cap, n, c, secondary); break;
    case kPlayerDlgAnalog: mStreams->QueryAnalogName(1, out, cap, n, c, secondary); break;
    case kPlayerDlgReference: mStreams->QueryReferenceName(out, cap, n, c); break;
    case kPlayerDlgProtocol: mStreams->QueryHdmiProtocolName(out, cap, n, c); break;
    case kPlayerDlgColorSpace: mStreams->QueryHdmiColorSpaceName(out, cap, n, c); break;
    case kPlayerDlgAudioChannels: mStreams->QueryHdmiAudioChanName(out, cap, n, c); break;
    case kPlayerDlgVideoRange: mStreams->QueryHdmiVideoRangeName(out, cap, n, c); break;
    case kPlayerDlgSharedOutput: mStreams->QuerySharedOutputName(out, cap, n, c); break;
    case kPlayerDlgColorConversion:
      mSettings->QueryCardPrefsString(kCardColorConversion, n, out, cap);
      break;
    default: break;
  }
  return 0;
}

int CDialogPlayer::QueryStaticString(int id, char* out) {
  if (!out) return 0;
  out[0] = '\0';
  // Fixed labels are looked up before the objects are checked, so they can be shown without
  // settings or streams.
  for (const StaticText& text : kStaticTexts) {
    if (text.id != id) continue;
    std::snprintf(out, kDialogTextSize, "%s", text.text);
    return 0;
  }
  if (!mStreams || !mSettings) return 0;
  if (id == kPlayerDlgPrimary) {
    mStreams->QueryFormatName(out, kDialogTextSize);
  } else if (id == kPlayerDlgFirmware) {
    // The call fills four values and only the firmware is shown: 12 becomes "FW: 12". They start
    // at 0 so that none is read uninitialised.
    int type = 0, identifier = 0, third = 0, firmware = 0;
    mStreams->QueryIdentifiers(mSettings->QueryCardCurrent(), &type, &identifier, &third,
                               &firmware);
    std::snprintf(out, kDialogTextSize, "FW: %d", firmware);
  }
  return 0;
}

// Returns 1 for OK, 2 for Cancel and 0 for everything else. Edits reach the settings at once and
// Cancel does not undo them, so the caller must drop its copy when Open returns false.
int CDialogPlayer::DoCommand(unsigned int id, unsigned int value) {
  if (id == kPlayerDlgOk) return 1;
  if (id == kPlayerDlgCancel) return 2;
  if (!mSettings) return 0;
  const int control = int(id);
  if (control == kPlayerDlgBoard) {
    mSettings->SetCardCurrent(int(value));
  } else if (control >= kPlayerDlgOverlayFirst && control <= kPlayerDlgOverlayLast) {
    // A switch is flipped and the value passed in is ignored, so each click must arrive as exactly
    // one command.
    mSettings->FlipOverlay(control - kPlayerDlgOverlayFirst);
  } else if (control >= kPlayerDlgGeneralFirst && control <= kPlayerDlgGeneralLast) {
    mSettings->FlipGeneral(control - kPlayerDlgGeneralFirst);
  } else if (control == kPlayerDlgSharedOutput) {
    // The list shows only the modes the board supports: the chosen name
    // says which mode it is.
    if (const int mode = SharedOutputValueAt(int(value)); mode >= 0)
      mSettings->SetCard(kCardSharedOutput, mode);
  } else if (const int setting = CardSettingOf(control); setting >= 0) {
    // The position is stored as it is, which is the form QueryControlValue reads back.
    mSettings->SetCard(setting, int(value));
    // Dual link carries one picture over both SDI outputs: they move together.
    if ((setting == kCardSdi1Output || setting == kCardSdi2Output) &&
        mSettings->QueryCard(kCardSharedOutput) == kSharedOutputDualLink) {
      // Picking position 2 in either SDI list stores 2 for both; the list that was changed simply
      // gets the same value again.
      mSettings->SetCard(kCardSdi1Output, int(value));
      mSettings->SetCard(kCardSdi2Output, int(value));
    }
  }
  return 0;
}
