// The choices the player's settings dialog offers for a card: secondary
// formats and their scaling styles, what each output shows, the reference,
// the HDMI options and the shared-output modes. Counts follow the board's
// capabilities and the format the card runs now.
#include <cstdio>
#include <string>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_signal_utils.h"
#include "player/av_stream_qmx2.h"
#include "player/seg_prefs.h"

namespace {

constexpr int kConversionModes = 25;  // modes 0-24; 25 is none

// The array order is the index order of the dialog's list. QueryConversionModeCount and
// QueryConversionModeName both take their size from these arrays, so a style added here shows up
// in both.
const char* const kUpStyles[] = {"Anamorphic", "Pillarbox 4x3", "Zoom 14x9", "Zoom Letterbox",
                                 "Zoom Wide"};
const char* const kDownStyles[] = {"Letterbox", "Crop", "Anamorphic"};
const char* const kCrossStyles[] = {"Letterbox", "H Crop", "Pillarbox", "V Crop"};

}  // namespace

// Counts the rows of one format and hands back the position of the first. Callers reach the others
// as first + n, so the rows of a format must stay adjacent in AnalogTable. A format with no rows
// gives 0 and leaves first at -1, which must not be used as an index.
int CAvStreamQmx2::AnalogRows(QMX2VideoFormat format, int* first) {
  int count = 0;
  *first = -1;
  for (int i = 0; i < static_cast<int>(std::size(AnalogTable)); ++i) {
    if (AnalogTable[i].format != format) continue;
    if (count++ == 0) *first = i;
  }
  return count;
}

// ---- Secondary formats ---------------------------------------------------------------

int CAvStreamQmx2::QueryClosestSecondary(int position) {
  // Position 0 is the "None" entry that heads the list, and a negative position is treated the
  // same way.
  if (position <= 0) return kSecondaryNone;
  const QMX2VideoFormat current = CardFormat();
  // Without a readable card format nothing can be matched, and a mode whose input is also unknown
  // would otherwise pass the comparison below.
  if (current == QMX2_FORMAT_UNKNOWN) return kSecondaryNone;
  int seen = 0;
  for (int mode = 0; mode < kConversionModes; ++mode) {
    if (!QueryConversionModeSupported(mode) ||
        GetInputForConversionMode(QMX2T2ConversionMode(mode)) != current)
      continue;
    // Positions count only the modes that the board supports and that start from the running
    // format. If modes 3, 7 and 9 qualify, position 2 gives mode 7 and position 4 falls through to
    // none. The same position can therefore mean another mode once the card's format changes.
    if (++seen == position) return mode;
  }
  return kSecondaryNone;
}

// Probes positions 1, 2 and so on until one has no mode. The count starts at 1 for "None", so two
// usable modes give 3. The loop ends because positions beyond the matching modes give
// kSecondaryNone.
int CAvStreamQmx2::QuerySecondaryCount() {
  int count = 1;
  while (QueryClosestSecondary(count) != kSecondaryNone) ++count;
  return count;
}

// A count of 1 is the "None" entry alone, so a real secondary needs more than that.
bool CAvStreamQmx2::IsSecondaryAvailable() { return QuerySecondaryCount() > 1; }

void CAvStreamQmx2::QuerySecondaryName(char* out, int capacity, int index) {
  const auto mode = QMX2T2ConversionMode(QueryClosestSecondary(index));
  const QMX2VideoFormat in = GetInputForConversionMode(mode);
  const QMX2VideoFormat output = GetOutputForConversionMode(mode);
  // A position without a mode arrives here as kSecondaryNone, so its "None" label depends on the
  // lookups answering unknown for that value.
  if (in == QMX2_FORMAT_UNKNOWN || output == QMX2_FORMAT_UNKNOWN) {
    PutName(out, capacity, "None");
    return;
  }
  // The size comes from the first row of the fixed table with the output format, not from the
  // formats listed for this board. An output format without a row would be shown as 0x0.
  int width = 0, height = 0;
  for (const FormatRow& row : FormatTable) {
    if (row.format != output) continue;
    width = row.width;
    height = row.height;
    break;
  }
  char text[64];
  // The rate is worked out from the format because the rate column of FormatTable holds 0.
  std::snprintf(text, sizeof text, "%dx%d @ %.2f", width, height,
                GetFramesPerSecond(GetQMX2FrameRateFromVideoFormat(output)));
  PutName(out, capacity, text);
}

int CAvStreamQmx2::QueryConversionModeCount(int secondary) {
  const int mode = QueryClosestSecondary(secondary);
  // One entry, the "None" that QueryConversionModeName gives when there is no secondary.
  if (mode == kSecondaryNone) return 1;
  switch (GetConversionStyle(mode)) {
    case 0: return static_cast<int>(std::size(kUpStyles));
    case 2: return static_cast<int>(std::size(kCrossStyles));
    default: return static_cast<int>(std::size(kDownStyles));
  }
}

void CAvStreamQmx2::QueryConversionModeName(char* out, int capacity, int index, int secondary) {
  const int mode = QueryClosestSecondary(secondary);
  const char* name = "None";
  if (mode != kSecondaryNone && index >= 0) {
    const int style = GetConversionStyle(mode);
    // The choice of list must agree with the switch in QueryConversionModeCount, or the dialog
    // would offer entries without a name. The pointer loses the array's length, so the count is
    // chosen again by the same style.
    const char* const* names = style == 0 ? kUpStyles : style == 2 ? kCrossStyles : kDownStyles;
    const size_t count = style == 0   ? std::size(kUpStyles)
                         : style == 2 ? std::size(kCrossStyles)
                                      : std::size(kDownStyles);
    if (static_cast<size_t>(index) < count) name = names[index];
  }
  PutName(out, capacity, name);
}

// ---- Outputs -------------------------------------------------------------------------------

int CAvStreamQmx2::QuerySdiCount(int output, int) {
  // The output number is compared with the board's count as it stands, so numbers run from 1: with
  // two outputs, 2 is accepted and 3 gets no choices.
  if (static_cast<int>(QMX2BoardGetNumVideoOutputs(mBoardInfo.boardID)) < output) return 0;
  // The second choice lets the output show the secondary format, and it disappears when the
  // running format has no supported conversion.
  return IsSecondaryAvailable() ? 2 : 1;
}

void CAvStreamQmx2::QuerySdiName(int, char* out, int capacity, int index, int) {
  const bool dualLink = IsVideoFormatDualLink(CardFormat());
  if (index == 1) {
    PutName(out, capacity, dualLink ? "Secondary (Dual link)" : "Secondary");
  } else {
    PutName(out, capacity, dualLink ? "Primary (Dual link)" : "Primary");
  }
}

int CAvStreamQmx2::QueryHdmiCount(int output, int) {
  if (static_cast<int>(QMX2BoardGetNumHDMIVideoOutputs(mBoardInfo.boardID)) < output) return 0;
  return IsSecondaryAvailable() ? 2 : 1;
}

void CAvStreamQmx2::QueryHdmiName(int, char* out, int capacity, int index, int) {
  PutName(out, capacity, index == 1 ? "Secondary" : "Primary");
}

int CAvStreamQmx2::QueryAnalogCount(int output, int secondary) {
  if (static_cast<int>(QMX2BoardGetNumAnlgVideoOutputs(mBoardInfo.boardID)) < output) return 0;
  const QMX2VideoFormat current = CardFormat();
  int first;
  // The list starts with the rows of the running format; those of the secondary's output format
  // follow. QueryAnalogName and QueryCurrentAnalog split an index in this same order.
  int count = AnalogRows(current, &first);
  if (secondary != 0) {
    const QMX2VideoFormat output2 =
        GetOutputForConversionMode(QMX2T2ConversionMode(QueryClosestSecondary(secondary)));
    // A secondary with the running format's own output would list the same rows twice, so it adds
    // nothing.
    if (output2 != current) count += AnalogRows(output2, &first);
  }
  return count;
}

void CAvStreamQmx2::QueryAnalogName(int, char* out, int capacity, int index, int secondary) {
  // An index outside the list leaves the caller's buffer untouched here, unlike the name queries
  // that fall back to a default text.
  if (index < 0) return;
  const QMX2VideoFormat current = CardFormat();
  int first;
  const int primaryRows = AnalogRows(current, &first);
  if (index < primaryRows) {
    PutName(out, capacity, AnalogTable[first + index].name);
    return;
  }
  if (secondary == 0 || !IsSecondaryAvailable()) return;
  const QMX2VideoFormat output2 =
      GetOutputForConversionMode(QMX2T2ConversionMode(QueryClosestSecondary(secondary)));
  if (output2 == current) return;
  // This call overwrites first, so from here it refers to the secondary's rows; primaryRows keeps
  // the length needed to shift the index.
  const int secondaryRows = AnalogRows(output2, &first);
  if (index - primaryRows >= secondaryRows) return;
  char text[96];
  // With three primary rows, index 4 is the secondary's row 1: first + 4 - 3.
  std::snprintf(text, sizeof text, "%s - Secondary", AnalogTable[first + index - primaryRows].name);
  PutName(out, capacity, text);
}

int CAvStreamQmx2::QueryCurrentAnalog(int, bool* isSecondary) {
  if (isSecondary) *isSecondary = false;
  const QMX2VideoFormat current = CardFormat();
  int first;
  const int primaryRows = AnalogRows(current, &first);
  if (mAnalog < 0) return -1;
  // The result is a position in AnalogTable, while mAnalog is a position in the dialog's combined
  // list.
  if (mAnalog < primaryRows) return first + mAnalog;
  if (!IsSecondaryAvailable() || mSecondary == kSecondaryNone) return -1;
  // mSecondary is used as a conversion mode directly, whereas the name and count queries receive a
  // list position and translate it through QueryClosestSecondary.
  const QMX2VideoFormat output2 = GetOutputForConversionMode(QMX2T2ConversionMode(mSecondary));
  const int secondaryRows = AnalogRows(output2, &first);
  if (mAnalog - primaryRows >= secondaryRows) return -1;
  // Set only once the row is known to exist, so the flag stays false with every -1 result.
  if (isSecondary) *isSecondary = true;
  return first + mAnalog - primaryRows;
}

// ---- Reference -------------------------------------------------------------------------------

int CAvStreamQmx2::QueryReferenceCount() {
  const QMX2BoardID board = mBoardInfo.boardID;
  // The 1 is "Free Run". The four input groups added here must be the ones QueryReferenceName
  // walks through.
  return 1 + static_cast<int>(
                 QMX2BoardGetNumReferenceVideoInputs(board) + QMX2BoardGetNumVideoInputs(board) +
                 QMX2BoardGetNumHDMIVideoInputs(board) + QMX2BoardGetNumAnlgVideoInputs(board));
}

void CAvStreamQmx2::QueryReferenceName(char* out, int capacity, int index) {
  if (index == 0) {
    PutName(out, capacity, "Free Run");
    return;
  }
  const QMX2BoardID board = mBoardInfo.boardID;
  const struct {
    const char* name;
    uint32_t inputs;
  } groups[] = {{"Ref", QMX2BoardGetNumReferenceVideoInputs(board)},
                {"SDI", QMX2BoardGetNumVideoInputs(board)},
                {"HDMI", QMX2BoardGetNumHDMIVideoInputs(board)},
                {"Analog", QMX2BoardGetNumAnlgVideoInputs(board)}};
  // Walks the groups, taking each group's size off the position until it falls inside one. With
  // one reference input and two SDI inputs, index 3 starts as position 2, becomes 1 after the
  // reference group and gives "SDI In 2".
  int position = index - 1;
  for (const auto& group : groups) {
    const int inputs = static_cast<int>(group.inputs);
    if (position >= 0 && position < inputs) {
      char text[32];
      // A lone input carries no number; several are numbered from 1.
      if (inputs == 1) {
        std::snprintf(text, sizeof text, "%s In", group.name);
      } else {
        std::snprintf(text, sizeof text, "%s In %d", group.name, position + 1);
      }
      PutName(out, capacity, text);
      return;
    }
    position -= inputs;
  }
  // Reached by a negative index or one beyond the last input.
  PutName(out, capacity, "tmp");
}

// ---- HDMI options ------------------------------------------------------------------------------

namespace {

bool HasHdmiOutput(QMX2BoardID board) { return QMX2BoardGetNumHDMIVideoOutputs(board) > 0; }

}  // namespace

// A board without an HDMI output gets an empty list for this and the other HDMI options.
int CAvStreamQmx2::QueryHdmiProtocolCount() { return HasHdmiOutput(mBoardInfo.boardID) ? 3 : 0; }

void CAvStreamQmx2::QueryHdmiProtocolName(char* out, int capacity, int index) {
  PutName(out, capacity, index == 0 ? "Auto Detect" : index == 2 ? "DVI" : "HDMI");
}

int CAvStreamQmx2::QueryHdmiColorSpaceCount() { return HasHdmiOutput(mBoardInfo.boardID) ? 4 : 0; }

void CAvStreamQmx2::QueryHdmiColorSpaceName(char* out, int capacity, int index) {
  const char* name = index == 1   ? "RGB 8bit"
                     : index == 2 ? "RGB 10bit"
                     : index == 3 ? "YCbCr 10bit"
                                  : "Auto Detect";
  PutName(out, capacity, name);
}

int CAvStreamQmx2::QueryHdmiAudioChanCount() { return HasHdmiOutput(mBoardInfo.boardID) ? 2 : 0; }

void CAvStreamQmx2::QueryHdmiAudioChanName(char* out, int capacity, int index) {
  PutName(out, capacity, index == 1 ? "2 Channels" : "8 Channels");
}

int CAvStreamQmx2::QueryHdmiVideoRangeCount() { return HasHdmiOutput(mBoardInfo.boardID) ? 2 : 0; }

void CAvStreamQmx2::QueryHdmiVideoRangeName(char* out, int capacity, int index) {
  PutName(out, capacity, index == 1 ? "Full Range" : "SMPTE Range");
}

// ---- Shared outputs ---------------------------------------------------------------------------

int CAvStreamQmx2::QuerySharedOutputCount() {
  return 1 + (QuerySupportsStereo3D() ? 1 : 0) + (QuerySupportsVideoPlusKey() ? 1 : 0) +
         (QuerySupportsDualLink() ? 1 : 0);
}

void CAvStreamQmx2::QuerySharedOutputName(char* out, int capacity, int index) {
  // Room for the entry that is always present and the three optional modes; another mode needs a
  // larger array.
  const char* names[4];
  int count = 0;
  // Unsupported modes leave no gap, so an index is a place in this board's list and not a
  // kSharedOutput constant. On a board that supports only dual link, index 1 names dual link. The
  // tests must match those in QuerySharedOutputCount.
  names[count++] = kSharedOutputNames[0];
  if (QuerySupportsStereo3D()) names[count++] = kSharedOutputNames[kSharedOutputStereo3d];
  if (QuerySupportsVideoPlusKey()) names[count++] = kSharedOutputNames[kSharedOutputVideoPlusKey];
  if (QuerySupportsDualLink()) names[count++] = kSharedOutputNames[kSharedOutputDualLink];
  if (index >= 0 && index < count) PutName(out, capacity, names[index]);
}
