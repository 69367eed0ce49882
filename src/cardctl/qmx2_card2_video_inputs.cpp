// The video input to capture from. The list depends on the board and the
// primary format; when the chosen second input is converted at the input
// ("(I)"), the digital inputs appear twice, once carrying the primary
// format and once the second one.
#include <initializer_list>
#include <string>
#include <vector>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Builds the ordered rows of inputs a board offers for the current primary format and second
// input, then serves their count, lookup by index, a default and the match for an earlier choice.
// VideoInputList derives the rows afresh on each call from the board id, PrimaryFormat and the
// stored second input format, so an index means something only while those stay the same. Each row
// pairs a display name with an input kind and an NTSC-J flag. Kinds can repeat within a list,
// which makes position, not kind, the identity of a row.
QMX2VideoInputDescription Input(const char* name, uint32_t kind, uint32_t ntscJ = 0) {
  QMX2VideoInputDescription d{};
  SetRecordText(d.name, name);
  d.inputKind = kind;
  d.ntscJ = ntscJ;
  return d;
}

using Inputs = std::vector<QMX2VideoInputDescription>;

// Built once and shared by reference. The last four rows repeat the kinds of the first four and
// differ in ntscJ, which FillVideoInputPrev relies on to tell them apart.
const Inputs& NtscAnalogInputs() {
  static const Inputs rows = {
      Input("Composite NTSC", QMX2_VIDEOINPUT_COMPOSITE),
      Input("S-Video NTSC", QMX2_VIDEOINPUT_SVIDEO),
      Input("Component Betacam NTSC", QMX2_VIDEOINPUT_COMPONENT_BETACAM),
      Input("Component SMPTE NTSC", QMX2_VIDEOINPUT_COMPONENT_SMPTE),
      Input("Composite NTSC-J", QMX2_VIDEOINPUT_COMPOSITE, 1),
      Input("S-Video NTSC-J", QMX2_VIDEOINPUT_SVIDEO, 1),
      Input("Component Betacam NTSC-J", QMX2_VIDEOINPUT_COMPONENT_BETACAM, 1),
      Input("Component SMPTE NTSC-J", QMX2_VIDEOINPUT_COMPONENT_SMPTE, 1),
  };
  return rows;
}

// The SMPTE row's name is a parameter because lists that also end in an HD component row label it
// PAL, while the plain 625-line list does not.
Inputs PalAnalogInputs(const char* smpteName) {
  return {Input("Composite", QMX2_VIDEOINPUT_COMPOSITE), Input("S-Video", QMX2_VIDEOINPUT_SVIDEO),
          Input("Component Betacam", QMX2_VIDEOINPUT_COMPONENT_BETACAM),
          Input(smpteName, QMX2_VIDEOINPUT_COMPONENT_SMPTE)};
}

QMX2VideoInputDescription HDComponentInput() {
  return Input("Component SMPTE HD", QMX2_VIDEOINPUT_COMPONENT_SMPTE);
}

Inputs Concat(std::initializer_list<Inputs> parts) {
  Inputs out;
  for (const Inputs& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 1080i and 1080sF at 30, 29.97 and 25, and every 720p row.
bool InterlacedOr720(QMX2VideoFormat c) {
  return QMX2OneOf(c, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080i_5994, QMX2_FORMAT_1080i_6000,
                       QMX2_FORMAT_720p_5994, QMX2_FORMAT_720p_6000, QMX2_FORMAT_720p_5000});
}

}  // namespace

// Conversion is recognised by the stored format's name ending in " (I)", so changing that suffix
// in the format names would also stop the lists from splitting.
bool CQMX2Card2::SecondInputConverts() const {
  return RecordTextEndsWith(settings_.secondVideoInputFormat.name, " (I)");
}

// Tells whether a second format is in play besides the primary, by input or output. Each board
// family has its own rule, and boards outside the three get false.
bool CQMX2Card2::HasSecondPath() const {
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat c = PrimaryFormat();
  if (IsMainGroupBoard(id)) {
    uint32_t input = 0, output = 0;
    bool second = false;
    SecondFormatInfo(input, output, second);
    return (input != 0 && second) || output != 0;
  }
  if (id == BOARD_ID_TAVILH) {
    const bool hdPrimary = !IsNTSCOrPAL(c);
    // On the LH a second input counts unless the primary is 525 or 625 lines; a second output
    // counts with either.
    return (settings_.secondVideoInputFormatIndex != 0 && hdPrimary) ||
           settings_.secondVideoOutputFormatIndex != 0;
  }
  if (id == BOARD_ID_RUROVARUV) {
    const uint32_t output = settings_.secondVideoOutputFormatIndex;
    return (output == 1 || output == 2) && RuRovaruvConvertsForOutput(c);
  }
  return false;
}

std::vector<QMX2VideoInputDescription> CQMX2Card2::VideoInputList() const {
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat c = PrimaryFormat();
  const bool converts = SecondInputConverts();
  const bool pal = c == QMX2_FORMAT_625_5000;
  const bool ntsc = c == QMX2_FORMAT_525_5994;

  if (id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) {
    // Tested ahead of converts, so on the Tavi 3 an HSDL or dual-link 1080p primary leaves one row
    // even when the second input converts.
    if (id == BOARD_ID_TAVI3 && IsHSDLVideoFormat(c))
      return {Input("HSDL", QMX2_VIDEOINPUT_DUALLINK)};
    if (id == BOARD_ID_TAVI3 && IsDualLink1080pVideoFormat(c)) {
      return {Input("Dual Link SDI", QMX2_VIDEOINPUT_DUALLINK)};
    }
    if (!converts) {
      return {Input("Single Link SDI 1", QMX2_VIDEOINPUT_SDI1),
              Input("Single Link SDI 2", QMX2_VIDEOINPUT_SDI2),
              Input("Dual Link SDI", QMX2_VIDEOINPUT_DUALLINK)};
    }
    // Secondary rows reuse the primary kinds: SDI1 stands at 0 and again at 3, so only the index
    // tells which format is wanted.
    Inputs rows = {Input("Single Link SDI 1 - Primary", QMX2_VIDEOINPUT_SDI1),
                   Input("Single Link SDI 2 - Primary", QMX2_VIDEOINPUT_SDI2),
                   Input("Dual Link SDI - Primary", QMX2_VIDEOINPUT_DUALLINK),
                   Input("Single Link SDI 1 - Secondary", QMX2_VIDEOINPUT_SDI1),
                   Input("Single Link SDI 2 - Secondary", QMX2_VIDEOINPUT_SDI2)};
    // The Tavi 2 cannot take a converted signal over both links.
    if (id == BOARD_ID_TAVI3)
      rows.push_back(Input("Dual Link SDI - Secondary", QMX2_VIDEOINPUT_DUALLINK));
    return rows;
  }

  if (id == BOARD_ID_ZAZ) {
    // Two digital rows, or four when converting, head the list. At 525 lines eight analog rows and
    // one HD component row follow, giving 2 + 8 + 1 = 11 rows or 4 + 8 + 1 = 13.
    const Inputs digital = converts
                               ? Inputs{Input("Single Link SDI - Primary", QMX2_VIDEOINPUT_SDI1),
                                        Input("HDMI - Primary", QMX2_VIDEOINPUT_HDMI),
                                        Input("Single Link SDI - Secondary", QMX2_VIDEOINPUT_SDI1),
                                        Input("HDMI - Secondary", QMX2_VIDEOINPUT_HDMI)}
                               : Inputs{Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1),
                                        Input("HDMI", QMX2_VIDEOINPUT_HDMI)};
    if (InterlacedOr720(c)) return Concat({digital, {HDComponentInput()}});
    if (pal) return Concat({digital, PalAnalogInputs("Component SMPTE PAL"), {HDComponentInput()}});
    if (ntsc) return Concat({digital, NtscAnalogInputs(), {HDComponentInput()}});
    // 2048x1080, 1080p and 1080sF 24 and 23.976: digital inputs only.
    return {Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1), Input("HDMI", QMX2_VIDEOINPUT_HDMI)};
  }

  if (id == BOARD_ID_TAVILH || id == BOARD_ID_TAVILS) {
    const bool lh = id == BOARD_ID_TAVILH;
    const Inputs split = {Input("Single Link SDI - Primary", QMX2_VIDEOINPUT_SDI1),
                          Input("Single Link SDI - Secondary", QMX2_VIDEOINPUT_SDI1)};
    const Inputs single = {Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1)};
    if (pal) {
      // Only the LH splits its SDI row; the LS keeps the single one whatever the second input is.
      // The split list also gains the HD component row: 2 + 4 + 1 = 7 rows at 625 lines against 1
      // + 4 = 5.
      if (lh && converts) {
        return Concat({split, PalAnalogInputs("Component SMPTE PAL"), {HDComponentInput()}});
      }
      return Concat({single, PalAnalogInputs("Component SMPTE")});
    }
    if (ntsc) {
      if (lh && converts) return Concat({split, NtscAnalogInputs(), {HDComponentInput()}});
      return Concat({single, NtscAnalogInputs()});
    }
    if (lh && InterlacedOr720(c)) {
      return {Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1),
              Input("Component", QMX2_VIDEOINPUT_COMPONENT_SMPTE)};
    }
    return single;
  }

  if (id == BOARD_ID_RUROVARUV) {
    if (converts) {
      return {Input("Single Link SDI - Primary", QMX2_VIDEOINPUT_SDI1),
              Input("HDMI - Primary", QMX2_VIDEOINPUT_HDMI),
              Input("Single Link SDI - Secondary", QMX2_VIDEOINPUT_SDI1),
              Input("HDMI - Secondary", QMX2_VIDEOINPUT_HDMI)};
    }
    return {Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1), Input("HDMI", QMX2_VIDEOINPUT_HDMI)};
  }

  if (IsDualLinkSwitchBoard(id)) {
    return {Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1),
            Input("Dual Link SDI", QMX2_VIDEOINPUT_DUALLINK)};
  }
  // Boards with no list of their own above still get one row, so the list is never empty.
  return {Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1)};
}

int CQMX2Card2::GetNumberofVideoInputs() {
  if (!CheckOpen()) return 0;
  return static_cast<int>(VideoInputList().size());
}

bool CQMX2Card2::GetVideoInputDescription(unsigned index, QMX2VideoInputDescription& desc) {
  if (!CheckOpen()) {
    desc = Input("Not a Valid Board ID.", 0);
    return false;
  }
  const Inputs rows = VideoInputList();
  if (index < rows.size()) {
    desc = rows[index];
    return true;
  }
  desc = Input("Not a Valid Input.", 0);
  return false;
}

// Builds the row directly instead of reading the list, and index stays 0 on each path. A change to
// the first rows in VideoInputList therefore has to be repeated here.
bool CQMX2Card2::FillVideoInputDefault(unsigned& index, QMX2VideoInputDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = Input("Not a Valid Board ID.", 0);
    return false;
  }
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat c = PrimaryFormat();
  const bool mainGroup = IsMainGroupBoard(id);
  const char* suffix = SecondInputConverts() ? " - Primary" : "";
  if (mainGroup && IsHSDLVideoFormat(c)) {
    desc = Input("HSDL", QMX2_VIDEOINPUT_DUALLINK);
  } else if (mainGroup && IsDualLink1080pVideoFormat(c)) {
    desc = Input("Dual Link SDI", QMX2_VIDEOINPUT_DUALLINK);
  } else if (id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) {
    desc = Input((std::string("Single Link SDI 1") + suffix).c_str(), QMX2_VIDEOINPUT_SDI1);
  } else if (id == BOARD_ID_ZAZ) {
    desc = Input((std::string("Single Link SDI") + suffix).c_str(), QMX2_VIDEOINPUT_SDI1);
  } else if (id == BOARD_ID_TAVILH &&
             (settings_.secondVideoInputFormatIndex == 1 ||
              settings_.secondVideoInputFormatIndex == 2) &&
             IsNTSCOrPAL(c)) {
    desc = Input("Single Link SDI - Primary", QMX2_VIDEOINPUT_SDI1);
  } else {
    desc = Input("Single Link SDI", QMX2_VIDEOINPUT_SDI1);
  }
  return true;
}

// Finds the stored input in the list for the current format, so a format change can keep the
// choice. When the second input converts, index and desc are left as the caller had them; the
// other failures set index to 0 and fill desc with a placeholder.
bool CQMX2Card2::FillVideoInputPrev(unsigned& index, QMX2VideoInputDescription& desc) {
  if (!CheckOpen()) {
    index = 0;
    desc = Input("Not a Valid Board ID.", 0);
    return false;
  }
  // An input that converts the second format is chosen anew.
  if (SecondInputConverts()) return false;

  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat c = PrimaryFormat();
  const uint32_t kind = settings_.videoInput.inputKind;
  const uint32_t ntscJ = settings_.videoInput.ntscJ;
  const Inputs rows = VideoInputList();
  if ((id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) &&
      (IsHSDLVideoFormat(c) || IsDualLink1080pVideoFormat(c))) {
    // The one input those formats have stands for any previous one.
    index = 0;
    desc = rows[0];
    return true;
  }
  // Digital inputs match by kind; analog inputs also by the NTSC-J flag,
  // which only the LS and LH carry over, and only between 525-line lists.
  const bool digital = QMX2OneOf(kind, {QMX2_VIDEOINPUT_SDI1, QMX2_VIDEOINPUT_SDI2,
                                        QMX2_VIDEOINPUT_DUALLINK, QMX2_VIDEOINPUT_HDMI});
  const bool keepsNtscJ =
      (id == BOARD_ID_TAVILS || id == BOARD_ID_TAVILH) && c == QMX2_FORMAT_525_5994;
  // Wanting 0 elsewhere lands a former NTSC-J choice on the plain row. For a stored S-Video with
  // flag 1 at 525 lines, the LS returns index 6, S-Video NTSC-J, while the ZAZ returns index 3,
  // S-Video NTSC.
  const uint32_t wantNtscJ = keepsNtscJ ? ntscJ : 0;
  // The first match wins. On the ZAZ the HD component row has the same kind and flag as the SMPTE
  // row, so at 525 or 625 lines the earlier SMPTE row is taken.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].inputKind == kind && (digital || rows[i].ntscJ == wantNtscJ)) {
      index = static_cast<unsigned>(i);
      desc = rows[i];
      return true;
    }
  }
  index = 0;
  desc = Input("Not a Valid Input.", 0);
  return false;
}

bool CQMX2Card2::GetVideoInput(unsigned& index) {
  return StoredIndex(settings_.videoInputIndex, index);
}
