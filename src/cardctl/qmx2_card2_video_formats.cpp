// The primary video format: the board's list (rows in
// qmx2_video_format_table.cpp), lookup by name, the default, format names
// and what arrives on the chosen input.
#include <cstring>
#include <string>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "cardctl/qmx2_record_text.h"
#include "cardctl/qmx2_video_format_table.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Serves the primary format from one list chosen by board id and usage mode, and compares the
// signal on the selected input with the format it should carry. Positions in that list are the
// indexes callers pass in and get back, so an index holds only for the board and mode it was read
// under. Failed description and name lookups still fill their output with a placeholder. The
// default is picked by board type and then located by name in the same list.
constexpr const char* kUnknownVideoFormat = "Unknown Video Format";
constexpr const char* kVideoFormatNotFound = "Video Format Not Found";

// The description arrives by value, so the new name goes into a copy and the table row keeps its
// own.
QMX2VideoFormatDescription Renamed(QMX2VideoFormatDescription desc, const char* name) {
  SetRecordText(desc.name, name);
  return desc;
}

// What a description names on a closed board or for an unknown board type:
// the 1080i 29.97 row under another name.
QMX2VideoFormatDescription NotValidBoard() {
  return Renamed(QMX2Card2VideoFormatByName(kQMX2Format1080i2997), "Not a Valid Board ID.");
}

}  // namespace

int CQMX2Card2::GetNumberofVideoFormats() {
  if (!CheckOpen()) return 0;
  return QMX2Card2VideoFormatList(BoardID(), usageMode_).Count();
}

// desc is written on each path: a closed board and an index past the end give different
// placeholder names, both laid over a real row.
bool CQMX2Card2::GetVideoFormatDescription(unsigned index, QMX2VideoFormatDescription& desc) {
  if (!CheckOpen()) {
    desc = NotValidBoard();
    return false;
  }
  const QMX2VideoFormatList list = QMX2Card2VideoFormatList(BoardID(), usageMode_);
  if (index < static_cast<unsigned>(list.Count())) {
    desc = list.Description(index);
    return true;
  }
  desc = Renamed(QMX2Card2VideoFormatByName(kQMX2Format486), "Unknown format");
  return false;
}

// Matches by name alone; the other fields of desc play no part. On a miss the index is set to the
// list's standard-definition position although the result is false.
bool CQMX2Card2::GetVideoFormatDescriptionNum(QMX2VideoFormatDescription desc, unsigned& index) {
  index = 0;
  if (!CheckOpen()) return false;
  const QMX2VideoFormatList list = QMX2Card2VideoFormatList(BoardID(), usageMode_);
  // The name is cut to its measured length first, which gives Find a terminated string.
  const std::string name(desc.name, RecordTextLength(desc.name));
  const int found = list.Find(name.c_str());
  if (found >= 0) {
    index = static_cast<unsigned>(found);
    return true;
  }
  index = list.StandardDefinitionIndex();
  SetLastError(kVideoFormatNotFound);
  return false;
}

bool CQMX2Card2::FillVideoFormatDefault(unsigned& index, QMX2VideoFormatDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = NotValidBoard();
    return false;
  }
  // HD and multi-format cards start at 1080i 29.97, SD cards (the LS among
  // them, whatever type it opened as) at 525 lines.
  const auto type = static_cast<QMX2BoardType>(identity_.boardType);
  const char* name = nullptr;
  if ((type == BOARDTYPE_QORTAVI || type == BOARDTYPE_THD) && !IsBoard(BOARD_ID_TAVILS)) {
    name = kQMX2Format1080i2997;
  } else if (type == BOARDTYPE_TSD || type == BOARDTYPE_QORTAVI || type == BOARDTYPE_THD) {
    name = kQMX2Format486;
  } else {
    desc = NotValidBoard();
    SetLastError("Unknown Board Type");
    return false;
  }
  desc = QMX2Card2VideoFormatByName(name);
  // A board whose list lacks the row still gets it; the index is the one
  // the lookup settles on.
  GetVideoFormatDescriptionNum(desc, index);
  return true;
}

bool CQMX2Card2::GetVideoFormat2(unsigned& index) {
  return StoredIndex(settings_.videoFormatIndex, index);
}

bool CQMX2Card2::GetVideoFormatName(QMX2VideoFormat format, char* text) {
  if (!text) return false;
  if (!CheckOpen()) {
    std::strcpy(text, kUnknownVideoFormat);
    return false;
  }
  const char* name = QMX2Card2VideoFormatName(BoardID(), format);
  if (!name) {
    std::strcpy(text, kUnknownVideoFormat);
    SetLastError(kVideoFormatNotFound);
    return false;
  }
  std::strcpy(text, name);
  return true;
}

// Returns -1 for no signal, 0 when the signal matches the expected format and 1 for a different
// one, whose name goes into text. A caller that wants just the code may pass null.
int CQMX2Card2::GetIncomingVideoName(char* text) {
  char scratch[64];
  if (!text) text = scratch;
  auto notDetected = [&] {
    std::strcpy(text, "Video Input Not Detected");
    return -1;
  };
  if (!CheckOpen()) return notDetected();

  const QMX2VideoFormat primary = PrimaryFormat();
  const uint32_t kind = settings_.videoInput.inputKind;
  QMX2VideoFormat detected = QMX2_FORMAT_UNKNOWN;
  QMX2VideoFormat expected = primary;
  if (IsBoard(BOARD_ID_TAVILH) || IsBoard(BOARD_ID_TAVILS)) {
    detected = kind != QMX2_VIDEOINPUT_SDI1 ? GetInput2VideoFormat() : GetInput1VideoFormat();
    const bool sdPrimary = IsNTSCOrPAL(primary);
    // With a 525 or 625 primary and a second input format chosen, the LH is judged by that second
    // format; the LS keeps to the primary.
    if (IsBoard(BOARD_ID_TAVILH) && settings_.secondVideoInputFormatIndex != 0 && sdPrimary) {
      expected = settings_.secondVideoInputFormat.videoFormat;
    }
  } else if (IsMainGroupBoard(BoardID()) || IsBoard(BOARD_ID_RUROVARUV)) {
    if (IsDualLink1080pVideoFormat(primary)) {
      // Both links must carry the 1080 interlaced format of the same rate.
      const QMX2VideoFormat link1 = GetInput1VideoFormat();
      const QMX2VideoFormat link2 =
          kind == QMX2_VIDEOINPUT_HDMI ? GetHDMIInputVideoFormat() : GetInput2VideoFormat();
      // One silent link is enough to report no input, so the comparison below works on two known
      // formats.
      if (link1 == QMX2_FORMAT_UNKNOWN || link2 == QMX2_FORMAT_UNKNOWN) return notDetected();
      const QMX2VideoFormat perLink = GetDualLink1080pLinkFormat(primary);
      if (link1 == perLink && link2 == perLink) {
        std::strcpy(text, "Video Input Valid");
        return 0;
      }
      GetVideoFormatName(link1, text);
      return 1;
    }
    if (kind == QMX2_VIDEOINPUT_SDI1 || kind == QMX2_VIDEOINPUT_DUALLINK) {
      detected = GetInput1VideoFormat();
    } else if (kind == QMX2_VIDEOINPUT_HDMI) {
      detected = GetHDMIInputVideoFormat();
    } else {
      detected = GetInput2VideoFormat();
    }
    if (settings_.videoInputIndex > 2) expected = settings_.secondVideoInputFormat.videoFormat;
  } else {
    detected = GetInput1VideoFormat();
  }

  // Tested before the comparison so that an unknown primary format cannot count as a match for a
  // missing signal.
  if (detected == QMX2_FORMAT_UNKNOWN) return notDetected();
  if (detected == expected) {
    std::strcpy(text, "Video Input Valid");
    return 0;
  }
  GetVideoFormatName(detected, text);
  return 1;
}
