// Second formats and conversion modes. Boards with an up- or down-converter
// can take a signal in another format and convert it to the primary one
// ("(I)" choices, conversion at the input) or convert the primary picture
// for an output ("(O)" choices), besides a second output format. Which
// second formats exist follows from the board and the primary format; which
// conversion modes (letterbox, crop, pillarbox, zoom ...) are offered
// follows from the direction the chosen second formats imply.
#include <initializer_list>
#include <string>
#include <vector>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "cardctl/qmx2_record_text.h"

namespace {

// Placed in a record before the first check that can fail, so a caller that ignores a false return
// still finds a readable name there.
constexpr const char* kNotAvailable = "Not Available";
constexpr const char* kSecondFormatNotFound = "Second Video Format Not Found";
constexpr const char* kConvertModeNotFound = "Convert Video Mode Not Found";

// The formats the rows name, with the names they show.
struct Named {
  // Points to a string literal, so these rows can be copied freely and own nothing.
  const char* name;
  QMX2VideoFormat format;
};
constexpr Named k720p60{"1280x720 @ 60.00p", QMX2_FORMAT_720p_6000};
constexpr Named k720p5994{"1280x720 @ 59.94p", QMX2_FORMAT_720p_5994};
constexpr Named k720p50{"1280x720 @ 50.00p", QMX2_FORMAT_720p_5000};
// Interlaced names count frames while the codes count fields: "@ 30.00i" goes with 1080i_6000, "@
// 29.97i" with 1080i_5994 and "@ 25.00i" with 1080i_5000. Progressive names and codes agree, as in
// 60.00p and 720p_6000.
constexpr Named k1080i30{"1920x1080 @ 30.00i", QMX2_FORMAT_1080i_6000};
constexpr Named k1080i2997{"1920x1080 @ 29.97i", QMX2_FORMAT_1080i_5994};
constexpr Named k1080i25{"1920x1080 @ 25.00i", QMX2_FORMAT_1080i_5000};
constexpr Named k1080sf2398{"1920x1080 @ 23.976sF", QMX2_FORMAT_1080psf_2398};
constexpr Named k486{"720x486 @ 29.97i", QMX2_FORMAT_525_5994};
constexpr Named k576{"720x576 @ 25.00i", QMX2_FORMAT_625_5000};

// "(I)" and "(O)" rows spell the format with the direction appended.
struct Directed {
  const char* name;
  // Added to the name by SecondRecord(). Empty for "None" and for the rows of the output lists,
  // which have one direction anyway.
  const char* suffix;
  QMX2VideoFormat format;
};

// Serves the input and the output description alike, since both have the name and videoFormat
// fields filled here.
template <typename Desc>
Desc SecondRecord(const char* name, const char* suffix, QMX2VideoFormat format) {
  // Starts from zero so that whatever is not set below has a defined value.
  Desc d{};
  std::string text = name;
  text += suffix;
  SetRecordText(d.name, text.c_str());
  d.videoFormat = format;
  return d;
}

// The 1080i 59.94 value is a filler and says nothing about what the board can do.
// SetSecondFormat() stores the same name and value when there is nothing to choose, so the two
// places have to change together.
template <typename Desc>
Desc NotAvailable() {
  return SecondRecord<Desc>(kNotAvailable, "", QMX2_FORMAT_1080i_5994);
}

// A row's position is its public index: it is stored in the settings and is what ConvertModeList()
// and the conversion mode tables of the setters count by. Inserting or moving a row therefore
// means changing those as well. Row 0 of a filled list is "None", which is why an index other than
// 0 can be read as a second format being chosen.
struct SecondLists {
  std::vector<Directed> input;  // empty: not available
  // May be empty while the input list is not, as for the LH with a 625-line primary.
  std::vector<Directed> output;
};

// "None" names the format the second channel falls back to.
Directed None(QMX2VideoFormat fallback) { return {"None", "", fallback}; }
Directed In(const Named& f) { return {f.name, " (I)", f.format}; }
Directed Out(const Named& f) { return {f.name, " (O)", f.format}; }
Directed Plain(const Named& f) { return {f.name, "", f.format}; }

// The Tavi 3 and ZAz, by primary format code c and clip time scale r.
SecondLists MainGroupLists(QMX2VideoFormat c, double r) {
  switch (c) {
    case QMX2_FORMAT_1080i_6000:
      return {{None(kNTSC), In(k720p60), Out(k720p60)},
              {None(QMX2_FORMAT_720p_6000), Plain(k720p60)}};
    // Input rows here are 0 None, 1 720p (I), 2 486 (I), 3 720p (O), 4 486 (O); output rows are 0
    // None, 1 486, 2 720p. The SD row thus has index 2 or 4 on the input side but 1 on the output
    // side.
    case QMX2_FORMAT_1080i_5994:
      return {{None(kNTSC), In(k720p5994), In(k486), Out(k720p5994), Out(k486)},
              {None(kNTSC), Plain(k486), Plain(k720p5994)}};
    case QMX2_FORMAT_1080i_5000:
      return {{None(kPAL), In(k720p50), In(k576), Out(k720p50), Out(k576)},
              {None(kPAL), Plain(k576), Plain(k720p50)}};
    case QMX2_FORMAT_1080psf_2398: return {{None(kPAL), Out(k486)}, {None(kNTSC), Plain(k486)}};
    case QMX2_FORMAT_720p_6000:
      // Clips of different frame rates share the format code, so the time scale has to tell them
      // apart. The comparison is exact: any other value gets the list without an "(I)" row.
      if (r == 60000.0)
        return {{None(kNTSC), In(k1080i30), Out(k1080i30)},
                {None(QMX2_FORMAT_1080i_6000), Plain(k1080i30)}};
      // 720p 30 and 24 from a 60-frame raster: converted only on the way out.
      return {{None(kNTSC), Out(k1080i30)}, {None(QMX2_FORMAT_1080i_6000), Plain(k1080i30)}};
    case QMX2_FORMAT_720p_5994:
      // Compares with the same 60000 as the 60.00 case; the format code, not the time scale,
      // separates 59.94 from 60.
      if (r == 60000.0)
        return {{None(kNTSC), In(k1080i2997), In(k486), Out(k1080i2997), Out(k486)},
                {None(kNTSC), Plain(k486), Plain(k1080i2997)}};
      return {{None(kNTSC), Out(k1080i2997), Out(k486)},
              {None(kNTSC), Plain(k486), Plain(k1080i2997)}};
    case QMX2_FORMAT_720p_5000:
      // At any other time scale the two "(I)" rows are missing and the "(O)" rows move up from 3
      // and 4 to 1 and 2. InputConversionMode() has a matching branch for that shorter list.
      if (r == 50000.0)
        return {{None(kPAL), In(k1080i25), In(k576), Out(k1080i25), Out(k576)},
                {None(kPAL), Plain(k576), Plain(k1080i25)}};
      return {{None(kPAL), Out(k1080i25), Out(k576)}, {None(kPAL), Plain(k576), Plain(k1080i25)}};
    // The 576 rows at 3 (I) and 6 (O) keep the primary's own size. They are there for a change of
    // aspect ratio, and ConvertModeList() offers the iso modes for exactly these two indexes.
    case QMX2_FORMAT_625_5000:
      return {{None(QMX2_FORMAT_1080i_5000), In(k1080i25), In(k720p50), In(k576), Out(k1080i25),
               Out(k720p50), Out(k576)},
              {None(QMX2_FORMAT_1080i_5000), Plain(k1080i25), Plain(k720p50), Plain(k576)}};
    // Same-size rows sit at 4 (I) and 7 (O), one further than with 625 lines because of the extra
    // 23.976sF input row. No "(O)" row and no output row exists for that format.
    case QMX2_FORMAT_525_5994:
      return {{None(QMX2_FORMAT_1080i_5994), In(k1080i2997), In(k1080sf2398), In(k720p5994),
               In(k486), Out(k1080i2997), Out(k720p5994), Out(k486)},
              {None(QMX2_FORMAT_1080i_5994), Plain(k1080i2997), Plain(k720p5994), Plain(k486)}};
    default: return {};
  }
}

// The Tavi 2 converts only between HD and SD.
SecondLists Tavi2Lists(QMX2VideoFormat c, double r) {
  switch (c) {
    // Neither 60.00 format has an SD partner, so the input list is empty (count 0) while the
    // output list still has its None row (count 1). The setter handles the two differently: an
    // empty list is recorded as "Not Available", a single None row as "None".
    case QMX2_FORMAT_1080i_6000: return {{}, {None(QMX2_FORMAT_720p_6000)}};
    case QMX2_FORMAT_720p_6000: return {{}, {None(QMX2_FORMAT_1080i_6000)}};
    case QMX2_FORMAT_1080i_5994:
    case QMX2_FORMAT_720p_5994:
      return {{None(kNTSC), In(k486), Out(k486)}, {None(kNTSC), Plain(k486)}};
    case QMX2_FORMAT_1080i_5000:
    case QMX2_FORMAT_720p_5000:
      return {{None(kPAL), In(k576), Out(k576)}, {None(kPAL), Plain(k576)}};
    // Shared with the Tavi 3 and the ZAz, so a change to their lists for these three formats also
    // changes this board.
    case QMX2_FORMAT_1080psf_2398:
    case QMX2_FORMAT_525_5994:
    case QMX2_FORMAT_625_5000: return MainGroupLists(c, r);
    default: return {};
  }
}

// The LH has a down-converter only.
SecondLists TaviLHLists(QMX2VideoFormat c) {
  // With an HD primary the down-conversion happens on the way out, hence an "(O)" row. With an SD
  // primary it happens on the way in, hence "(I)" rows for HD sources and no output list.
  switch (c) {
    case QMX2_FORMAT_1080i_5994:
    case QMX2_FORMAT_720p_5994: return {{None(kNTSC), Out(k486)}, {None(kNTSC), Plain(k486)}};
    case QMX2_FORMAT_1080i_5000:
    case QMX2_FORMAT_720p_5000: return {{None(kPAL), Out(k576)}, {None(kPAL), Plain(k576)}};
    case QMX2_FORMAT_625_5000:
      return {{None(QMX2_FORMAT_1080i_5000), In(k1080i25), In(k720p50)}, {}};
    case QMX2_FORMAT_525_5994:
      return {{None(QMX2_FORMAT_1080i_5994), In(k1080i2997), In(k720p5994)}, {}};
    default: return {};
  }
}

// Fills one list at most: the input list for an SD primary, the output list for the HD formats
// named below. Any other primary, such as 720p 60, leaves both empty. There are no "(O)" rows in
// the input list.
SecondLists RuRovaruvLists(QMX2VideoFormat c) {
  SecondLists lists;
  if (c == QMX2_FORMAT_525_5994) {
    lists.input = {None(QMX2_FORMAT_1080i_5994), In(k1080i2997), In(k1080sf2398), In(k720p5994)};
  } else if (c == QMX2_FORMAT_625_5000) {
    lists.input = {None(QMX2_FORMAT_1080i_5000), In(k1080i25)};
  }
  if (QMX2OneOf(c, {QMX2_FORMAT_1080i_5994, QMX2_FORMAT_720p_5994, QMX2_FORMAT_1080psf_2398})) {
    lists.output = {None(kNTSC), Plain(k486)};
  } else if (QMX2OneOf(c, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_720p_5000})) {
    lists.output = {None(kPAL), Plain(k576)};
  }
  return lists;
}

// The lists are built anew on each call from the board, format and time scale passed in, so
// nothing has to be refreshed after a format change. A board not named here gets two empty lists,
// which the callers treat as "Not Available".
SecondLists ListsFor(QMX2BoardID board, QMX2VideoFormat c, double r) {
  switch (board) {
    case BOARD_ID_TAVI3:
    case BOARD_ID_ZAZ: return MainGroupLists(c, r);
    case BOARD_ID_TAVI2: return Tavi2Lists(c, r);
    case BOARD_ID_TAVILH: return TaviLHLists(c);
    case BOARD_ID_RUROVARUV: return RuRovaruvLists(c);
    default: return {};
  }
}

// Keeps the order of the rows, so an index into the result is also an index into the list it came
// from.
template <typename Desc>
std::vector<Desc> Records(const std::vector<Directed>& rows) {
  std::vector<Desc> out;
  for (const Directed& row : rows)
    out.push_back(SecondRecord<Desc>(row.name, row.suffix, row.format));
  return out;
}

// Conversion-mode lists (up, down, iso).
struct ModeRow {
  const char* name;
  // Cast unchanged to the device's three enums by ModeRecord().
  uint32_t up, down, iso;
};
// FillConvertVideoModeDefault() recognises the offered list by its length alone. The three tables
// must therefore keep different lengths (3 down, 5 up, 4 iso), and the names it writes must stay
// those of their first rows.
constexpr ModeRow kDownModes[] = {
    {"LetterBox", 0, 0, 0}, {"Crop", 0, 1, 0}, {"Anamorphic", 0, 2, 0}};
// clang-format off
constexpr ModeRow kUpModes[] = {{"Anamorphic", 0, 0, 0},     {"Pillarbox 4x3", 1, 1, 0},
                                {"Zoom 14x9", 2, 2, 0},      {"Zoom Letterbox", 3, 1, 0},
                                {"Zoom Wide", 4, 2, 0}};
// clang-format on
constexpr ModeRow kIsoModes[] = {{"16x9->4x3 LetterBox", 0, 0, 0},
                                 {"16x9->4x3 H-Crop", 0, 0, 1},
                                 {"4x3->16x9 PillarBox", 0, 0, 2},
                                 {"4x3->16x9 V-Crop", 0, 0, 3}};

// With the name alone, as for "None" and "Not Available", all three modes are 0. Those are also
// the numbers of the LetterBox row, so a reader must tell such records apart by name.
QMX2ConvertVideoModeDescription ModeRecord(const char* name, uint32_t up = 0, uint32_t down = 0,
                                           uint32_t iso = 0) {
  QMX2ConvertVideoModeDescription d{};
  SetRecordText(d.name, name);
  d.upConvertMode = QMX2T2UpConvertMode(up);
  d.downConvertMode = QMX2T2DownConvertMode(down);
  d.isoConvertMode = QMX2T2IsoConvertMode(iso);
  return d;
}

// Takes the table by reference to array, which lets the row count be deduced and keeps it out of
// the calls.
template <size_t N>
std::vector<QMX2ConvertVideoModeDescription> ModeRecords(const ModeRow (&rows)[N]) {
  std::vector<QMX2ConvertVideoModeDescription> out;
  for (const ModeRow& r : rows) out.push_back(ModeRecord(r.name, r.up, r.down, r.iso));
  return out;
}

}  // namespace

// ---- Whether a second format is in use ---------------------------------------------

void CQMX2Card2::SecondFormatInfo(uint32_t& input, uint32_t& output, bool& secondFormat) const {
  // Set before the board is looked at, because boards outside the main group return early and must
  // report no second format.
  input = 0;
  output = 0;
  secondFormat = false;
  const QMX2BoardID id = BoardID();
  if (!IsMainGroupBoard(id)) return;
  input = settings_.secondVideoInputFormatIndex;
  output = settings_.secondVideoOutputFormatIndex;
  // Rate-compatible: the second input is an "(I)" row, converted to the
  // primary format at the input.
  const bool compatible =
      SecondInputSplitsLists(PrimaryFormat(), PrimaryTimeScale(), input, id == BOARD_ID_TAVI2);
  // With an "(I)" row chosen the answer depends on the video input: index 0 to 2 is the primary
  // half and gives false, 3 and up gives true. With an "(O)" row it is true for any input, and
  // with index 0 it is false.
  secondFormat = input != 0 && (!compatible || settings_.videoInputIndex >= 3);
}

// Has no failure path. Boards outside the main group get 0, 0 and false, together with a return
// value of true.
bool CQMX2Card2::GetSecondFormatInfo(uint32_t& secondInputIndex, uint32_t& secondOutputIndex,
                                     bool& secondFormat) {
  SecondFormatInfo(secondInputIndex, secondOutputIndex, secondFormat);
  return true;
}

// ---- Second input and output formats -------------------------------------------------

std::vector<QMX2SecondVideoInputFormatDescription> CQMX2Card2::SecondInputList() const {
  return Records<QMX2SecondVideoInputFormatDescription>(
      ListsFor(BoardID(), PrimaryFormat(), PrimaryTimeScale()).input);
}

std::vector<QMX2SecondVideoOutputFormatDescription> CQMX2Card2::SecondOutputList() const {
  return Records<QMX2SecondVideoOutputFormatDescription>(
      ListsFor(BoardID(), PrimaryFormat(), PrimaryTimeScale()).output);
}

namespace {

// The "None" row a default names, by primary format code only; its value
// is the format the second channel falls back to.
template <typename Desc>
Desc SecondDefault(bool found, QMX2VideoFormat value) {
  // A primary format without a table entry gets "Not Available" and its filler format, not a
  // "None" row with an unknown one.
  return found ? SecondRecord<Desc>("None", "", value) : NotAvailable<Desc>();
}

// The second format a primary format falls back to, by table.
bool Lookup(QMX2VideoFormat code,
            std::initializer_list<std::pair<QMX2VideoFormat, QMX2VideoFormat>> table,
            QMX2VideoFormat& value) {
  // The first match wins. Without a match value is left as it was, so callers preset it.
  for (auto [c, v] : table) {
    if (c == code) {
      value = v;
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns 0 for a closed board, a board without converter and an empty list alike. A list with
// just its None row counts 1.
int CQMX2Card2::GetNumberofSecondVideoInputFormats() {
  if (!CheckOpen()) return 0;
  return HasConverter() ? static_cast<int>(SecondInputList().size()) : 0;
}

int CQMX2Card2::GetNumberofSecondVideoOutputFormats() {
  if (!CheckOpen()) return 0;
  return HasConverter() ? static_cast<int>(SecondOutputList().size()) : 0;
}

template <typename Desc>
bool CQMX2Card2::SecondFormatDescription(const std::vector<Desc>& rows, unsigned index,
                                         Desc& desc) {
  // Comes before the checks so that desc is filled on every way out.
  desc = NotAvailable<Desc>();
  if (!CheckOpen()) return false;
  // Without a converter the placeholder is the right answer, so the call succeeds without an error
  // text.
  if (!HasConverter()) return true;
  if (HasConverterLists(BoardID()) && index < rows.size()) {
    desc = rows[index];
  } else {
    // desc still holds the placeholder. The return value does not tell this case from a found row,
    // so a caller that has to know checks the index against the count first, as SetSecondFormat()
    // does.
    SetLastError(kSecondFormatNotFound);
  }
  return true;
}

// The list is built before SecondFormatDescription() checks that the board is open, so building it
// must not depend on an open board.
bool CQMX2Card2::GetSecondVideoInputFormatDescription(unsigned index,
                                                      QMX2SecondVideoInputFormatDescription& desc) {
  return SecondFormatDescription(SecondInputList(), index, desc);
}

bool CQMX2Card2::GetSecondVideoOutputFormatDescription(
    unsigned index, QMX2SecondVideoOutputFormatDescription& desc) {
  return SecondFormatDescription(SecondOutputList(), index, desc);
}

// Goes by board and primary format code, not by the time scale. False means there is no entry, and
// value is then unchanged.
bool CQMX2Card2::SecondFormatDefault(bool output, QMX2VideoFormat& value) const {
  const QMX2VideoFormat c = PrimaryFormat();
  const QMX2BoardID id = BoardID();
  if (IsMainGroupBoard(id)) {
    // The two sides differ for the 60.00 formats: a 1080i 60 primary gives 720p 60 on the output
    // side but kNTSC on the input side.
    return output ? Lookup(c,
                           {{QMX2_FORMAT_1080i_5994, kNTSC},
                            {QMX2_FORMAT_720p_5994, kNTSC},
                            {QMX2_FORMAT_1080psf_2398, kNTSC},
                            {QMX2_FORMAT_1080i_5000, kPAL},
                            {QMX2_FORMAT_720p_5000, kPAL},
                            {QMX2_FORMAT_1080i_6000, QMX2_FORMAT_720p_6000},
                            {QMX2_FORMAT_720p_6000, QMX2_FORMAT_1080i_6000},
                            {kNTSC, QMX2_FORMAT_1080i_5994},
                            {kPAL, QMX2_FORMAT_1080i_5000}},
                           value)
                  : Lookup(c,
                           {{kPAL, QMX2_FORMAT_1080i_5000},
                            {kNTSC, QMX2_FORMAT_1080i_5994},
                            {QMX2_FORMAT_1080i_5994, kNTSC},
                            {QMX2_FORMAT_1080i_6000, kNTSC},
                            {QMX2_FORMAT_720p_5994, kNTSC},
                            {QMX2_FORMAT_720p_6000, kNTSC},
                            {QMX2_FORMAT_1080psf_2398, kNTSC},
                            {QMX2_FORMAT_1080i_5000, kPAL},
                            {QMX2_FORMAT_720p_5000, kPAL}},
                           value);
  }
  if (id == BOARD_ID_TAVILH) {
    // The SD primaries are missing from the output table, in line with the empty output list this
    // board has for them; their output default becomes "Not Available".
    return output ? Lookup(c,
                           {{QMX2_FORMAT_1080i_5994, kNTSC},
                            {QMX2_FORMAT_720p_5994, kNTSC},
                            {QMX2_FORMAT_1080i_5000, kPAL},
                            {QMX2_FORMAT_720p_5000, kPAL}},
                           value)
                  : Lookup(c,
                           {{kPAL, QMX2_FORMAT_1080i_5000},
                            {kNTSC, QMX2_FORMAT_1080i_5994},
                            {QMX2_FORMAT_1080i_5994, kNTSC},
                            {QMX2_FORMAT_720p_5994, kNTSC},
                            {QMX2_FORMAT_1080i_5000, kPAL},
                            {QMX2_FORMAT_720p_5000, kPAL}},
                           value);
  }
  if (id == BOARD_ID_RUROVARUV) {
    // Split like this board's lists: HD primaries have an output default, SD primaries an input
    // default.
    return output ? Lookup(c,
                           {{QMX2_FORMAT_1080i_5994, kNTSC},
                            {QMX2_FORMAT_720p_5994, kNTSC},
                            {QMX2_FORMAT_1080psf_2398, kNTSC},
                            {QMX2_FORMAT_1080i_5000, kPAL},
                            {QMX2_FORMAT_720p_5000, kPAL}},
                           value)
                  : Lookup(c, {{kNTSC, QMX2_FORMAT_1080i_5994}, {kPAL, QMX2_FORMAT_1080i_5000}},
                           value);
  }
  return false;
}

// The default is row 0 whatever the format; just the record differs. False is returned for a
// closed board alone, so a format without an entry does not stop a cascade that fetches this
// index.
bool CQMX2Card2::FillSecondVideoInputFormatDefault(unsigned& index,
                                                   QMX2SecondVideoInputFormatDescription& desc) {
  using Desc = QMX2SecondVideoInputFormatDescription;
  index = 0;
  desc = NotAvailable<Desc>();
  if (!CheckOpen()) return false;
  QMX2VideoFormat value = QMX2_FORMAT_UNKNOWN;
  const bool found = SecondFormatDefault(false, value);
  desc = SecondDefault<Desc>(found, value);
  return true;
}

bool CQMX2Card2::FillSecondVideoOutputFormatDefault(unsigned& index,
                                                    QMX2SecondVideoOutputFormatDescription& desc) {
  using Desc = QMX2SecondVideoOutputFormatDescription;
  index = 0;
  desc = NotAvailable<Desc>();
  if (!CheckOpen()) return false;
  QMX2VideoFormat value = QMX2_FORMAT_UNKNOWN;
  const bool found = SecondFormatDefault(true, value);
  desc = SecondDefault<Desc>(found, value);
  return true;
}

// A new primary format always resets the second formats to their defaults.
bool CQMX2Card2::FillSecondVideoInputFormatPrev(unsigned& index,
                                                QMX2SecondVideoInputFormatDescription& desc) {
  // The result is not needed: the answer is false either way. From a Prev method false means that
  // nothing is carried over, and the caller goes on to the default.
  CheckOpen();
  index = 0;
  desc = NotAvailable<QMX2SecondVideoInputFormatDescription>();
  return false;
}

bool CQMX2Card2::FillSecondVideoOutputFormatPrev(unsigned& index,
                                                 QMX2SecondVideoOutputFormatDescription& desc) {
  CheckOpen();
  index = 0;
  desc = NotAvailable<QMX2SecondVideoOutputFormatDescription>();
  return false;
}

bool CQMX2Card2::GetSecondVideoInputFormat(unsigned& index) {
  return StoredIndex(settings_.secondVideoInputFormatIndex, index);
}

bool CQMX2Card2::GetSecondVideoOutputFormat(unsigned& index) {
  return StoredIndex(settings_.secondVideoOutputFormatIndex, index);
}

// ---- Conversion modes -------------------------------------------------------------------

std::vector<QMX2ConvertVideoModeDescription> CQMX2Card2::ConvertModeList() const {
  const QMX2BoardID id = BoardID();
  // These boards have the down modes for any primary format, whether or not a second format is
  // chosen.
  if (id == BOARD_ID_TAVILH || id == BOARD_ID_RUROVARUV) return ModeRecords(kDownModes);
  if (!IsMainGroupBoard(id)) return {};
  const QMX2VideoFormat c = PrimaryFormat();
  const double r = PrimaryTimeScale();
  const uint32_t a = settings_.secondVideoInputFormatIndex;
  const uint32_t b = settings_.secondVideoOutputFormatIndex;
  const bool tavi2 = id == BOARD_ID_TAVI2;
  // The row index of the HD-from-SD "(I)" row, and of the SD "(O)" row.
  const uint32_t a1 = tavi2 ? 1 : 2;
  // The Tavi 2 has no HD-to-HD rows, which brings the SD rows forward. With 1080i 59.94 its 486
  // rows are at 1 and 2, on the other boards at 2 and 4.
  const uint32_t a4 = tavi2 ? 2 : 4;
  // 1080i 50 and 59.94, 720p 50 and 59.94, 1080psf 23.98 and SD.
  const bool hd = QMX2OneOf(c, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080i_5994,
                                QMX2_FORMAT_720p_5994, QMX2_FORMAT_720p_5000});
  const bool convertible = hd || QMX2OneOf(c, {QMX2_FORMAT_1080psf_2398, kNTSC, kPAL});
  const bool input = a > 0 && convertible;
  const bool output = b > 0 && convertible;
  const bool sd = IsNTSCOrPAL(c);
  // No conversion takes place, so there is no mode to choose; GetConvertVideoModeDescription()
  // then shows "None".
  if (!input && !output) return {};
  // The second output decides only when no second input is chosen. With both set, the rules
  // further down go by the input row.
  if (!input) {
    // Output row 3 of an SD primary has the primary's own size, which leaves the aspect ratio to
    // convert. Rows 1 and 2 are HD, so the picture is scaled up.
    if (sd) return b == 3 ? ModeRecords(kIsoModes) : ModeRecords(kUpModes);
    // Row 1 is the SD row of an HD primary. Row 2 goes from one HD format to another, where the
    // shape stays the same and no mode is offered.
    if (hd && b != 1) return {};
    return ModeRecords(kDownModes);
  }
  if (c == kNTSC) {
    // Goes by the 525-line rows: 1 to 3 bring HD in and scale down, 4 and 7 keep the size, 5 and 6
    // send HD out and scale up.
    if (a >= 1 && a <= 3) return ModeRecords(kDownModes);
    if (a == 4 || a == 7) return ModeRecords(kIsoModes);
    if (a == 5 || a == 6) return ModeRecords(kUpModes);
    return {};
  }
  if (c == kPAL) {
    // The same split with one HD input row less: 1 and 2 down, 3 and 6 same size, 4 and 5 up.
    if (a == 1 || a == 2) return ModeRecords(kDownModes);
    if (a == 3 || a == 6) return ModeRecords(kIsoModes);
    if (a == 4 || a == 5) return ModeRecords(kUpModes);
    return {};
  }
  // An HD primary: the rule goes by the row index, so with the sub-rate 720p
  // primaries (which have no "(I)" rows) the SD "(O)" rows convert nothing.
  if (a == a1 && (c == QMX2_FORMAT_1080i_5000 || c == QMX2_FORMAT_1080i_5994 ||
                  (c == QMX2_FORMAT_720p_5994 && r == 60000.0) ||
                  (c == QMX2_FORMAT_720p_5000 && r == 50000.0))) {
    return ModeRecords(kUpModes);
  }
  if (a == a4 && hd) return ModeRecords(kDownModes);
  if (a == 1 && c == QMX2_FORMAT_1080psf_2398) return ModeRecords(kDownModes);
  return {};
}

int CQMX2Card2::GetNumberofConvertVideoModes() {
  if (!CheckOpen()) return 0;
  // Matches the three down modes of the LH and RuRovaruv, and also the three empty rows that
  // GetConvertVideoModeDescription() accepts on boards without a converter.
  if (!IsMainGroupBoard(BoardID())) return 3;
  return static_cast<int>(ConvertModeList().size());
}

bool CQMX2Card2::GetConvertVideoModeDescription(unsigned index,
                                                QMX2ConvertVideoModeDescription& desc) {
  desc = ModeRecord(kNotAvailable);
  if (!CheckOpen()) return false;
  if (!HasConverter()) {
    // Three rows that offer nothing.
    if (index < 3) return true;
    SetLastError(kConvertModeNotFound);
    return false;
  }
  if (!HasConverterLists(BoardID())) {
    SetLastError(kConvertModeNotFound);
    return false;
  }
  const auto rows = ConvertModeList();
  // An empty list answers any index with "None" and succeeds, although the count for it is 0.
  if (rows.empty()) {
    desc = ModeRecord("None");
    return true;
  }
  if (index < rows.size()) {
    desc = rows[index];
    return true;
  }
  SetLastError(kConvertModeNotFound);
  return false;
}

bool CQMX2Card2::FillConvertVideoModeDefault(unsigned& index,
                                             QMX2ConvertVideoModeDescription& desc) {
  index = 0;
  desc = ModeRecord(kNotAvailable);
  if (!CheckOpen()) return false;
  const QMX2BoardID id = BoardID();
  if (id == BOARD_ID_TAVILH || id == BOARD_ID_RUROVARUV) {
    desc = ModeRecord("LetterBox");
  } else if (IsMainGroupBoard(id)) {
    // The first row of the list offered, named by the list's length.
    switch (ConvertModeList().size()) {
      // Naming the row is enough, since the first row of each table has the mode numbers 0, 0, 0
      // that ModeRecord() fills in by default.
      case 3: desc = ModeRecord("LetterBox"); break;
      case 4: desc = ModeRecord("16x9->4x3 LetterBox"); break;
      case 5: desc = ModeRecord("Anamorphic"); break;
      default: desc = ModeRecord("None"); break;
    }
  }
  return true;
}

// Never carries a mode over. On an open board index and desc stay as the caller passed them, so a
// caller must not read them after the false return.
bool CQMX2Card2::FillConvertVideoModePrev(unsigned& index, QMX2ConvertVideoModeDescription& desc) {
  if (!CheckOpen()) {
    index = 0;
    desc = ModeRecord(kNotAvailable);
  }
  return false;
}

bool CQMX2Card2::GetConvertVideoMode(unsigned& index) {
  return StoredIndex(settings_.convertVideoModeIndex, index);
}
