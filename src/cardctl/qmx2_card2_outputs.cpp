// What the outputs carry while capturing: SDI 1, SDI 2 (the HDMI output on
// the ZAz and the RuRovaruv) and the analog output. When a second format is
// in use an output can show either format ("- Primary", "- Secondary"), and
// the analog list adds the second format's modes after the primary ones.
#include <string>
#include <vector>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Builds the rows each output offers from the board, the primary format and the second formats,
// and derives counts, descriptions and defaults from those same lists. A stored output index is a
// position in such a list, so the order of the rows is part of the contract: primary rows come
// first and second-format rows after them. On the Tavi 3 and Tavi 2 the SDI 2 list is built from
// the stored SDI 1 choice, so SDI 1 has to be settled first. The Prev methods instead map the kind
// of the stored choice to a row that fits the current board and format.
constexpr const char* kNotValidBoard = "Not a Valid Board ID.";
constexpr const char* kUnknownBoardType = "Unknown Board Type";

QMX2SDIOutputDescription Sdi(const char* name, uint32_t kind) {
  QMX2SDIOutputDescription d{};
  SetRecordText(d.name, name);
  d.outputKind = kind;
  return d;
}

using SdiRows = std::vector<QMX2SDIOutputDescription>;

// Boards whose SDI choices never carry over: they are chosen anew.
bool ChoosesOutputsAnew(QMX2BoardID id) {
  return IsMainGroupBoard(id) || id == BOARD_ID_TAVILH || id == BOARD_ID_RUROVARUV;
}

// On the Tavi 3, Tavi 2 and ZAz an output shows the second format only
// where the primary format has one.
bool SecondPath(QMX2BoardID id, QMX2VideoFormat c) {
  return !IsMainGroupBoard(id) || HasSecondFormats(c);
}

const SdiRows& VideoKeyRows() {
  // The letter names what this connector carries: when SDI 1 takes the (V) row, SDI2OutputList
  // offers the (K) text with the same kind, and the other way round.
  static const SdiRows rows = {Sdi("Video + Key (V)", QMX2_SDIOUTPUT_VIDEO_KEY),
                               Sdi("Video + Key (K)", QMX2_SDIOUTPUT_KEY_VIDEO)};
  return rows;
}

// ---- Analog blocks ----------------------------------------------------------------

QMX2AnalogOutputDescription Analog(const std::string& name, QMX2T2VideoDACMode dac, uint32_t kind,
                                   uint32_t ntscJ = 0) {
  QMX2AnalogOutputDescription d{};
  SetRecordText(d.name, name.c_str());
  d.dacMode = dac;
  d.analogKind = kind;
  d.ntscJ = ntscJ;
  return d;
}

using AnalogRows = std::vector<QMX2AnalogOutputDescription>;

// The DAC modes of one HD raster: SMPTE, RGB, XVGA.
struct HDModes {
  QMX2T2VideoDACMode smpte, rgb, xvga;
};


bool Is1080i(QMX2VideoFormat c) {
  return QMX2OneOf(c, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080i_5994, QMX2_FORMAT_1080i_6000});
}
// 1080psf and 1080p at 23.98 to 30.
bool Is1080Film(QMX2VideoFormat c) {
  return c >= QMX2_FORMAT_1080psf_2398 && c <= QMX2_FORMAT_1080p_2400;
}
// 720p at 50 to 60.
bool Is720(QMX2VideoFormat c) {
  return QMX2OneOf(c, {QMX2_FORMAT_720p_5994, QMX2_FORMAT_720p_6000, QMX2_FORMAT_720p_5000});
}
// The 1080i format of a 720p format's rate (50, 59.94, 60); unknown for
// any other format.
QMX2VideoFormat Cross720To1080i(QMX2VideoFormat c) {
  switch (c) {
    case QMX2_FORMAT_720p_5000: return QMX2_FORMAT_1080i_5000;
    case QMX2_FORMAT_720p_5994: return QMX2_FORMAT_1080i_5994;
    case QMX2_FORMAT_720p_6000: return QMX2_FORMAT_1080i_6000;
    default: return QMX2_FORMAT_UNKNOWN;
  }
}
// 2048 x 1080 at 23.98 and 24.
bool Is2K1080(QMX2VideoFormat c) {
  return c >= QMX2_FORMAT_1080p_2K_2398 && c <= QMX2_FORMAT_1080psf_2K_2400;
}

// Fills `modes` only when it returns true. On false the caller's value stays, which is why callers
// start from a zeroed HDModes.
bool HDBlockModes(QMX2VideoFormat c, HDModes& modes) {
  // clang-format off
  if (Is1080i(c)) modes = {QMX2_DAC_1080i_SMPTE, QMX2_DAC_1080i_RGB, QMX2_DAC_1080i_XVGA};
  else if (Is1080Film(c)) modes = {QMX2_DAC_1080FILM_SMPTE, QMX2_DAC_1080FILM_RGB, QMX2_DAC_1080FILM_XVGA};
  else if (Is720(c)) modes = {QMX2_DAC_720p_SMPTE, QMX2_DAC_720p_RGB, QMX2_DAC_720p_XVGA};
  else if (Is2K1080(c)) modes = {QMX2_DAC_2K_SMPTE, QMX2_DAC_2K_RGB, QMX2_DAC_2K_XVGA};
  else return false;
  // clang-format on
  return true;
}

// The row order is fixed at SMPTE, RGB, XVGA. The kHD table in FillAnalogOutputPrev holds these
// positions, and GetVideoOutputFrameDelay counts on three rows.
AnalogRows HDBlock(const HDModes& m, const char* smpteSuffix, const char* rgbSuffix,
                   const char* xvgaSuffix) {
  return {Analog(std::string("Component SMPTE") + smpteSuffix, m.smpte, QMX2_ANALOGOUTPUT_SMPTE),
          Analog(std::string("Component RGB") + rgbSuffix, m.rgb, QMX2_ANALOGOUTPUT_RGB),
          Analog(std::string("Component XVGA") + xvgaSuffix, m.xvga, QMX2_ANALOGOUTPUT_XVGA)};
}

// The SD blocks; `sdSuffix` marks the SMPTE and RGB entries when HD modes
// are listed beside them.
AnalogRows PalBlock(const char* sdSuffix) {
  return {Analog("Composite + S-Video", QMX2_DAC_625_COMPOSITE, QMX2_ANALOGOUTPUT_COMPOSITE),
          Analog(std::string("Component SMPTE") + sdSuffix, QMX2_DAC_625_SMPTE,
                 QMX2_ANALOGOUTPUT_SMPTE),
          Analog(std::string("Component RGB") + sdSuffix, QMX2_DAC_625_RGB, QMX2_ANALOGOUTPUT_RGB)};
}

// Six rows in a fixed order: each NTSC-J row directly follows its plain one, and component SMPTE
// is row 4. The default index, the kNtsc table and GetVideoOutputFrameDelay all depend on these
// positions.
AnalogRows NtscBlock(const char* sdSuffix) {
  return {
      Analog("Composite + S-Video NTSC", QMX2_DAC_525_COMPOSITE, QMX2_ANALOGOUTPUT_COMPOSITE),
      Analog("Composite + S-Video NTSC-J", QMX2_DAC_525_COMPOSITE_NTSCJ,
             QMX2_ANALOGOUTPUT_COMPOSITE, 1),
      Analog("Component Betacam NTSC", QMX2_DAC_525_BETACAM, QMX2_ANALOGOUTPUT_BETACAM),
      Analog("Component Betacam NTSC-J", QMX2_DAC_525_BETACAM_NTSCJ, QMX2_ANALOGOUTPUT_BETACAM, 1),
      Analog(std::string("Component SMPTE") + sdSuffix, QMX2_DAC_525_SMPTE,
             QMX2_ANALOGOUTPUT_SMPTE),
      Analog(std::string("Component RGB") + sdSuffix, QMX2_DAC_525_RGB, QMX2_ANALOGOUTPUT_RGB)};
}

// The SD block again for the second channel of the same standard. The
// texts are the ones users have always seen, stray parentheses included.
AnalogRows SecondPalBlock() {
  // The DAC modes and kinds repeat those of PalBlock, so only the text and the position tell the
  // channels apart. In a 625 list with a 625 second format, row 0 and row 3 are both composite.
  return {Analog("Composite + S-Video (2)", QMX2_DAC_625_COMPOSITE, QMX2_ANALOGOUTPUT_COMPOSITE),
          Analog("Component SMPTE (2)", QMX2_DAC_625_SMPTE, QMX2_ANALOGOUTPUT_SMPTE),
          Analog("Component RGB (2)", QMX2_DAC_625_RGB, QMX2_ANALOGOUTPUT_RGB)};
}

AnalogRows SecondNtscBlock() {
  return {
      Analog("Composite + S-Video NTSC (2)", QMX2_DAC_525_COMPOSITE, QMX2_ANALOGOUTPUT_COMPOSITE),
      Analog("Composite + S-Video NTSC-J 2)", QMX2_DAC_525_COMPOSITE_NTSCJ,
             QMX2_ANALOGOUTPUT_COMPOSITE, 1),
      Analog("Component Betacam NTSC 2)", QMX2_DAC_525_BETACAM, QMX2_ANALOGOUTPUT_BETACAM),
      Analog("Component Betacam NTSC-J (2)", QMX2_DAC_525_BETACAM_NTSCJ, QMX2_ANALOGOUTPUT_BETACAM,
             1),
      Analog("Component SMPTE (2)", QMX2_DAC_525_SMPTE, QMX2_ANALOGOUTPUT_SMPTE),
      Analog("Component RGB (2)", QMX2_DAC_525_RGB, QMX2_ANALOGOUTPUT_RGB)};
}

// Everything but 625 gets the 525 rows, so callers make sure beforehand that the format is one of
// the two SD ones.
AnalogRows SDBlock(QMX2VideoFormat c, const char* sdSuffix) {
  return c == QMX2_FORMAT_625_5000 ? PalBlock(sdSuffix) : NtscBlock(sdSuffix);
}

const char* RasterSuffix(QMX2VideoFormat c) { return Is720(c) ? " (720)" : " (1080)"; }

// Takes `a` by value, so the caller's block is not changed, and keeps its rows in front. Indexes
// into the primary block thus stay the same whether or not a second block follows.
AnalogRows Join(AnalogRows a, const AnalogRows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

QMX2AnalogOutputDescription NoAnalogOutput() {
  return Analog("No Analog Output", QMX2_DAC_525_COMPOSITE, QMX2_ANALOGOUTPUT_COMPOSITE);
}

// A primary format without analog modes.
QMX2AnalogOutputDescription AnalogNotAvailable(QMX2VideoFormat c) {
  return IsHSDLVideoFormat(c)
             ? Analog("Not Available", QMX2_DAC_1080FILM_SMPTE, QMX2_ANALOGOUTPUT_SMPTE)
             : Analog("Not Available", QMX2_DAC_525_COMPOSITE, QMX2_ANALOGOUTPUT_COMPOSITE);
}

}  // namespace

// ---- SDI 1 ---------------------------------------------------------------------------

std::vector<QMX2SDIOutputDescription> CQMX2Card2::SDI1OutputList() const {
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat c = PrimaryFormat();
  const bool secondPath = HasSecondPath() && SecondPath(id, c);
  // Only the Tavi 3 and Tavi 2 branches below append these rows; in other usage modes the list is
  // empty and appending it changes nothing.
  const SdiRows videoKey = usageMode_ == 2 ? VideoKeyRows() : SdiRows{};
  auto withVideoKey = [&videoKey](SdiRows rows) {
    rows.insert(rows.end(), videoKey.begin(), videoKey.end());
    return rows;
  };

  if (IsDualLinkSwitchBoard(id)) {
    return {Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK),
            Sdi("Dual Link SDI", QMX2_SDIOUTPUT_DUALLINK)};
  }
  // The HSDL and dual-link 1080p cases come before the general Tavi 3 rows because such a picture
  // leaves no single-link, Secondary or video and key choice.
  if (id == BOARD_ID_TAVI3 && IsHSDLVideoFormat(c)) return {Sdi("HSDL", QMX2_SDIOUTPUT_DUALLINK)};
  if (id == BOARD_ID_TAVI3 && IsDualLink1080pVideoFormat(c)) {
    return {Sdi("Dual Link SDI", QMX2_SDIOUTPUT_DUALLINK)};
  }
  if (id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) {
    if (!secondPath) {
      return withVideoKey({Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK),
                           Sdi("Dual Link SDI", QMX2_SDIOUTPUT_DUALLINK)});
    }
    // Secondary rows start at index 2, which GetVideoOutputFrameDelay tests for. The Tavi 3 has
    // four rows here and the Tavi 2 three, so the video and key rows begin at 4 on one and at 3 on
    // the other. Without a second path they begin at 2 on both.
    SdiRows rows = {Sdi("Single Link SDI - Primary", QMX2_SDIOUTPUT_SINGLELINK),
                    Sdi("Dual Link SDI - Primary", QMX2_SDIOUTPUT_DUALLINK),
                    Sdi("Single Link SDI - Secondary", QMX2_SDIOUTPUT_SINGLELINK)};
    if (id == BOARD_ID_TAVI3)
      rows.push_back(Sdi("Dual Link SDI - Secondary", QMX2_SDIOUTPUT_DUALLINK));
    return withVideoKey(rows);
  }
  if (id == BOARD_ID_ZAZ || id == BOARD_ID_TAVILH || id == BOARD_ID_RUROVARUV) {
    if (secondPath) {
      return {Sdi("Single Link SDI - Primary", QMX2_SDIOUTPUT_SINGLELINK),
              Sdi("Single Link SDI - Secondary", QMX2_SDIOUTPUT_SINGLELINK)};
    }
    return {Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK)};
  }
  // The LS's text has always ended in a blank.
  if (id == BOARD_ID_TAVILS) return {Sdi("Single Link SDI ", QMX2_SDIOUTPUT_SINGLELINK)};
  return {Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK)};
}

// Even on failure `desc` is filled, with a placeholder, so a caller that ignores the result still
// has a text to show.
bool CQMX2Card2::SDIOutputDescription(const std::vector<QMX2SDIOutputDescription>& rows,
                                      unsigned index, QMX2SDIOutputDescription& desc) {
  if (index < rows.size()) {
    desc = rows[index];
    return true;
  }
  desc = Sdi("Not a Valid SDI Output.", QMX2_SDIOUTPUT_SINGLELINK);
  SetLastError("SDI Format Not Found");
  return false;
}

int CQMX2Card2::GetNumberofSDI1Outputs() {
  if (!CheckOpen()) return 0;
  return static_cast<int>(SDI1OutputList().size());
}

bool CQMX2Card2::GetSDI1OutputDescription(unsigned index, QMX2SDIOutputDescription& desc) {
  if (!CheckOpen()) {
    desc = Sdi(kNotValidBoard, 0);
    return false;
  }
  return SDIOutputDescription(SDI1OutputList(), index, desc);
}

bool CQMX2Card2::FillSDI1OutputDefault(unsigned& index, QMX2SDIOutputDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = Sdi(kNotValidBoard, 0);
    return false;
  }
  // Taking the front row relies on every path through SDI1OutputList returning at least one row; a
  // new branch must keep to that.
  desc = SDI1OutputList().front();
  if (IsBoard(BOARD_ID_TAVILS)) desc = Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK);
  return true;
}

// Finds a row for the kind of the earlier choice, for both SDI outputs. On a false result for an
// open board, `index` and `desc` are untouched and the caller has to choose a row itself; on a
// closed board they are set to 0 and a placeholder.
bool CQMX2Card2::SDIOutputPrev(uint32_t previousKind, const char* dualLinkName, unsigned& index,
                               QMX2SDIOutputDescription& desc) {
  if (!CheckOpen()) {
    index = 0;
    desc = Sdi(kNotValidBoard, 0);
    return false;
  }
  const QMX2BoardID id = BoardID();
  if (IsDualLinkSwitchBoard(id)) {
    // The indexes match the two rows both list builders give these boards: single link at 0, dual
    // link at 1.
    if (previousKind == QMX2_SDIOUTPUT_SINGLELINK) {
      index = 0;
      desc = Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK);
      return true;
    }
    if (previousKind == QMX2_SDIOUTPUT_DUALLINK) {
      index = 1;
      desc = Sdi(dualLinkName, QMX2_SDIOUTPUT_DUALLINK);
      return true;
    }
    SetLastError(kUnknownBoardType);
    return false;
  }
  // On these boards several rows share one kind, such as single link Primary and Secondary, so the
  // kind alone could not identify the earlier row.
  if (ChoosesOutputsAnew(id)) return false;
  index = 0;
  desc = Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK);
  return true;
}

bool CQMX2Card2::FillSDI1OutputPrev(unsigned& index, QMX2SDIOutputDescription& desc) {
  return SDIOutputPrev(settings_.sdi1Output.outputKind, "Dual Link SDI", index, desc);
}

bool CQMX2Card2::GetSDI1Output(unsigned& index) {
  return StoredIndex(settings_.sdi1OutputIndex, index);
}

// ---- SDI 2 (or HDMI) -------------------------------------------------------------------

std::vector<QMX2SDIOutputDescription> CQMX2Card2::SDI2OutputList() const {
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat c = PrimaryFormat();
  const bool secondPath = HasSecondPath() && SecondPath(id, c);

  if (IsDualLinkSwitchBoard(id)) {
    return {Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK),
            IsHSDLVideoFormat(c) ? Sdi("HSDL", QMX2_SDIOUTPUT_DUALLINK)
                                 : Sdi("Dual Link SDI", QMX2_SDIOUTPUT_DUALLINK)};
  }
  if (id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) {
    // The second output follows the first: the other link of a dual link,
    // the other half of video and key, or the same single-link choice.
    const QMX2SDIOutputDescription& sdi1 = settings_.sdi1Output;
    // Dual link and video and key each leave one row, so index 0 is the only valid one. The
    // dual-link row is a copy of SDI 1's and keeps its text, for example "Dual Link SDI -
    // Secondary".
    switch (sdi1.outputKind) {
      case QMX2_SDIOUTPUT_DUALLINK: return {sdi1};
      case QMX2_SDIOUTPUT_VIDEO_KEY: return {Sdi("Video + Key (K)", QMX2_SDIOUTPUT_VIDEO_KEY)};
      case QMX2_SDIOUTPUT_KEY_VIDEO: return {Sdi("Video + Key (V)", QMX2_SDIOUTPUT_KEY_VIDEO)};
      default: break;
    }
    // The second path is recognised by the text of the stored SDI 1 row, so these suffixes must
    // stay identical to the ones SDI1OutputList writes.
    if (RecordTextEndsWith(sdi1.name, " - Primary") ||
        RecordTextEndsWith(sdi1.name, " - Secondary")) {
      return {Sdi("Single Link SDI - Primary", QMX2_SDIOUTPUT_SINGLELINK),
              Sdi("Single Link SDI - Secondary", QMX2_SDIOUTPUT_SINGLELINK)};
    }
    return {Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK)};
  }
  if (id == BOARD_ID_ZAZ || id == BOARD_ID_RUROVARUV) {
    if (secondPath) {
      // Both rows have the same kind; only the index or the text says which format the HDMI output
      // shows.
      return {Sdi("HDMI - Primary", QMX2_SDIOUTPUT_HDMI),
              Sdi("HDMI - Secondary", QMX2_SDIOUTPUT_HDMI)};
    }
    return {Sdi("HDMI", QMX2_SDIOUTPUT_HDMI)};
  }
  if (id == BOARD_ID_TAVILH && secondPath) {
    return {Sdi("Single Link SDI - Primary", QMX2_SDIOUTPUT_SINGLELINK),
            Sdi("Single Link SDI - Secondary", QMX2_SDIOUTPUT_SINGLELINK)};
  }
  if (id == BOARD_ID_TAVILS) return {Sdi("Single Link SDI ", QMX2_SDIOUTPUT_SINGLELINK)};
  return {Sdi("Single Link SDI", QMX2_SDIOUTPUT_SINGLELINK)};
}

int CQMX2Card2::GetNumberofSDI2Outputs() {
  if (!CheckOpen()) return 0;
  return static_cast<int>(SDI2OutputList().size());
}

bool CQMX2Card2::GetSDI2OutputDescription(unsigned index, QMX2SDIOutputDescription& desc) {
  if (!CheckOpen()) {
    desc = Sdi(kNotValidBoard, 0);
    return false;
  }
  return SDIOutputDescription(SDI2OutputList(), index, desc);
}

// On the Tavi 3 and Tavi 2 the front row depends on the stored SDI 1 output, so a default taken
// before SDI 1 is updated describes the old pairing.
bool CQMX2Card2::FillSDI2OutputDefault(unsigned& index, QMX2SDIOutputDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = Sdi(kNotValidBoard, 0);
    return false;
  }
  desc = SDI2OutputList().front();
  return true;
}

// The dual-link row is named HSDL for an HSDL primary, so that the text agrees with the one
// SDI2OutputList gives the boards that switch links.
bool CQMX2Card2::FillSDI2OutputPrev(unsigned& index, QMX2SDIOutputDescription& desc) {
  return SDIOutputPrev(settings_.sdi2Output.outputKind,
                       IsHSDLVideoFormat(PrimaryFormat()) ? "HSDL" : "Dual Link SDI", index, desc);
}

bool CQMX2Card2::GetSDI2Output(unsigned& index) {
  return StoredIndex(settings_.sdi2OutputIndex, index);
}

// ---- Analog output ------------------------------------------------------------------------

bool CQMX2Card2::AnalogOutputList(std::vector<QMX2AnalogOutputDescription>& rows) const {
  // Returns false, with `rows` untouched, when the primary format has no analog modes on this
  // board. On true there are at least three rows, the primary format's block first.
  const QMX2BoardID id = BoardID();
  const QMX2VideoFormat c = PrimaryFormat();
  const bool sdPrimary = IsNTSCOrPAL(c);
  HDModes primaryModes{};
  // A raster whose component modes the board's converter lacks (2048x1080
  // on the ZAz's) has no analog output there, like 1080p 50-60.
  const bool hdPrimary = HDBlockModes(c, primaryModes) && AnalogDACHasMode(primaryModes.smpte) &&
                         AnalogDACHasMode(primaryModes.rgb);
  if (!sdPrimary && !hdPrimary) return false;  // 1080p 50-60, 2048x1556 and the like

  // The second format whose modes are listed after the primary ones.
  QMX2VideoFormat second = QMX2_FORMAT_UNKNOWN;
  bool hasSecond = false;
  if (id == BOARD_ID_ZAZ || id == BOARD_ID_TAVILH) {
    // A second input format takes precedence over a second output format; only one of them is ever
    // listed. The RuRovaruv enters neither branch and therefore lists the primary modes alone.
    if (settings_.secondVideoInputFormatIndex != 0) {
      second = settings_.secondVideoInputFormat.videoFormat;
    } else if (settings_.secondVideoOutputFormatIndex != 0) {
      second = settings_.secondVideoOutputFormat.videoFormat;
    }
    // Only an SD second format is shown here.
    hasSecond = (second == kNTSC && QMX2OneOf(c, {QMX2_FORMAT_1080i_5994, QMX2_FORMAT_720p_5994,
                                                  QMX2_FORMAT_1080psf_2398})) ||
                (second == kPAL && QMX2OneOf(c, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_720p_5000}));
  } else if (id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) {
    uint32_t input = 0, output = 0;
    bool fromInput = false;
    SecondFormatInfo(input, output, fromInput);
    if (input != 0 && fromInput) {
      second = settings_.secondVideoInputFormat.videoFormat;
    } else if (output != 0) {
      second = settings_.secondVideoOutputFormat.videoFormat;
    }
    // 720p and 1080i of one rate, either way round.
    auto crossed = [](QMX2VideoFormat p720, QMX2VideoFormat p1080) {
      // The test for unknown is needed because `second` may be unknown itself: with a 1080i
      // primary and no second format, the cross lookup also gives unknown, and the two would
      // compare equal.
      const QMX2VideoFormat i = Cross720To1080i(p720);
      return i != QMX2_FORMAT_UNKNOWN && i == p1080;
    };
    const bool hdCross = crossed(c, second) || crossed(second, c);
    // Unlike the ZAz and LH rule, this one also accepts an HD second format and a second channel
    // of the same SD standard. The pair 720p 60 and 1080i 60 gets in through hdCross alone, while
    // 525 with 625 is not accepted either way.
    hasSecond =
        (second == kNTSC && QMX2OneOf(c, {QMX2_FORMAT_1080i_5994, QMX2_FORMAT_720p_5994,
                                          QMX2_FORMAT_1080psf_2398, kNTSC})) ||
        (second == kPAL && QMX2OneOf(c, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_720p_5000, kPAL})) ||
        hdCross ||
        (c == kNTSC && QMX2OneOf(second, {QMX2_FORMAT_1080i_5994, QMX2_FORMAT_720p_5994})) ||
        (c == kPAL && QMX2OneOf(second, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_720p_5000}));
  }

  if (!hasSecond) {
    rows = sdPrimary ? SDBlock(c, "") : HDBlock(primaryModes, "", "", "");
    return true;
  }
  const bool sdSecond = IsNTSCOrPAL(second);
  HDModes secondModes{};
  // The result can be ignored: for an SD second format `secondModes` stays zeroed, and the
  // branches that handle one do not read it.
  HDBlockModes(second, secondModes);
  if (hdPrimary && sdSecond) {
    // For 1080i 59.94 with a 525 second format this gives nine rows: HD at 0 to 2, then SD from 3,
    // with the SD component SMPTE row at 7.
    rows = Join(HDBlock(primaryModes, " (HD)", " (HD)", " (HD)"), SDBlock(second, " (SD)"));
  } else if (hdPrimary) {
    rows = Join(
        HDBlock(primaryModes, RasterSuffix(c), RasterSuffix(c), RasterSuffix(c)),
        HDBlock(secondModes, RasterSuffix(second), RasterSuffix(second), RasterSuffix(second)));
  } else if (!sdSecond) {
    rows = Join(SDBlock(c, " (SD)"), HDBlock(secondModes, " (HD)", " (HD)", ""));
  } else {
    // Both formats are the same SD standard here, so the primary format can choose the second
    // block as well. The list has six rows for 625 and twelve for 525.
    rows = Join(SDBlock(c, ""), c == QMX2_FORMAT_625_5000 ? SecondPalBlock() : SecondNtscBlock());
  }
  return true;
}

int CQMX2Card2::GetNumberofAnalogOutputs() {
  if (!CheckOpen() || !hasAnalogVideoOutput_) return 0;
  AnalogRows rows;
  return AnalogOutputList(rows) ? static_cast<int>(rows.size()) : 0;
}

// When the board has no analog output, or the primary format has no analog modes, this returns
// true for every index while the count is 0. A loop over the rows must be bounded by
// GetNumberofAnalogOutputs, not by waiting for false.
bool CQMX2Card2::GetAnalogOutputDescription(unsigned index, QMX2AnalogOutputDescription& desc) {
  if (!CheckOpen()) {
    desc = Analog(kNotValidBoard, QMX2_DAC_525_RGB, QMX2_ANALOGOUTPUT_COMPOSITE);
    return false;
  }
  if (!hasAnalogVideoOutput_) {
    desc = NoAnalogOutput();
    return true;
  }
  AnalogRows rows;
  if (!AnalogOutputList(rows)) {
    desc = AnalogNotAvailable(PrimaryFormat());
    return true;
  }
  if (index < rows.size()) {
    desc = rows[index];
    return true;
  }
  desc = Analog("Not a Valid Analog Output.", QMX2_DAC_525_COMPOSITE, QMX2_ANALOGOUTPUT_COMPOSITE);
  SetLastError("Analog Format Not Found");
  return false;
}

bool CQMX2Card2::FillAnalogOutputDefault(unsigned& index, QMX2AnalogOutputDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = Analog(kNotValidBoard, QMX2_DAC_525_RGB, QMX2_ANALOGOUTPUT_COMPOSITE);
    return false;
  }
  if (!hasAnalogVideoOutput_) {
    desc = NoAnalogOutput();
    return true;
  }
  AnalogRows rows;
  if (!AnalogOutputList(rows)) {
    desc = AnalogNotAvailable(PrimaryFormat());
    return true;
  }
  // 525 lines start at component SMPTE, after the composite and Betacam
  // choices.
  index = PrimaryFormat() == QMX2_FORMAT_525_5994 ? 4 : 0;
  // Row 4 exists because every list for a 525 primary begins with the six rows of NtscBlock. Row 0
  // is composite for 625 and component SMPTE for the HD rasters.
  desc = rows[index];
  return true;
}

// Looks for the stored kind in the primary format's block only. The index still fits the full list
// because that block comes first; an earlier choice of a second-format row is carried over as the
// primary row of its kind.
bool CQMX2Card2::FillAnalogOutputPrev(unsigned& index, QMX2AnalogOutputDescription& desc) {
  if (!CheckOpen()) {
    index = 0;
    desc = Analog(kNotValidBoard, QMX2_DAC_525_RGB, QMX2_ANALOGOUTPUT_COMPOSITE);
    return false;
  }
  if (!hasAnalogVideoOutput_) {
    index = 0;
    desc = NoAnalogOutput();
    return true;
  }
  const QMX2VideoFormat c = PrimaryFormat();
  if (IsHSDLVideoFormat(c)) {
    index = 0;
    desc = AnalogNotAvailable(c);
    return true;
  }
  const uint32_t kind = settings_.analogOutput.analogKind;
  const uint32_t ntscJ = settings_.analogOutput.ntscJ;
  HDModes modes{};
  AnalogRows block;
  int at = -1;
  if (c == QMX2_FORMAT_625_5000) {
    block = PalBlock(" (SD)");
    // The stored kind is the index into this table. The kind that kNtsc sends to its Betacam row
    // goes to component SMPTE here, since 625 has no Betacam row.
    static constexpr int kPal[] = {0, 1, 1, 2, -1};
    at = kind < 5 ? kPal[kind] : -1;
  } else if (c == QMX2_FORMAT_525_5994) {
    block = NtscBlock(" (SD)");
    static constexpr int kNtsc[] = {0, 4, 2, 5, -1};
    at = kind < 5 ? kNtsc[kind] : -1;
    // A stored Betacam NTSC-J choice first maps to row 2 and then moves to row 3. Component SMPTE
    // and RGB have no NTSC-J row, so the flag is ignored for them.
    if (ntscJ && (at == 0 || at == 2)) ++at;  // the NTSC-J row follows its plain one
  } else if (HDBlockModes(c, modes) && AnalogDACHasMode(modes.smpte) &&
             AnalogDACHasMode(modes.rgb)) {
    block = HDBlock(modes, "", "", "");
    static constexpr int kHD[] = {-1, 0, 0, 1, 2};
    // Composite has no row in an HD raster and gives -1, as does any kind past the end of the
    // table.
    at = kind < 5 ? kHD[kind] : -1;
  } else {
    index = 0;
    desc = NoAnalogOutput();
    return false;
  }
  // Leaves `index` and `desc` as they were, unlike the false return above, which sets both. The
  // test must precede the cast and the array access, where -1 would be out of range.
  if (at < 0) return false;
  index = static_cast<unsigned>(at);
  desc = block[at];
  return true;
}

bool CQMX2Card2::GetAnalogOutput(unsigned& index) {
  return StoredIndex(settings_.analogOutputIndex, index);
}
