// CQMX2Control: opening, identity and settings. The port and the deck's
// commands are in qmx2_control_deck.cpp.
#include "cardctl/qmx2_control.h"

#include <cstring>
#include <string>

#include "cardctl/qmx2_board_naming.h"
#include "cardctl/qmx2_record_text.h"

namespace {

// Opens a board for deck control over its serial port, keeps its identity and holds the time-code
// format, time-code source and preroll in one settings record. OpenControl comes first: it sets
// rs422Available_, which decides whether lists come from the tables or shrink to a single "None"
// row, and then fills the defaults. The single-value setters check their index or range before
// changing settings_, and the getters read it back. On a closed board these calls fail and leave
// the reason in lastError_.
constexpr const char* kNotOpened = "Control Not Opened";
constexpr const char* kFormatNotFound = "TC Format Not Found";
constexpr const char* kSourceNotFound = "TC Source Not Found";
constexpr uint32_t kMaxPrerollSeconds = 15;
constexpr uint32_t kDefaultPrerollSeconds = 2;
// Row 3 of kFormats, Base 30 DF; inserting a row ahead of it would move the default.
constexpr unsigned kDefaultFormatIndex = 3;
// Bytes of a source name that a chosen source keeps.
constexpr size_t kSourceNameKept = 16;

struct FormatRow {
  const char* name;
  uint32_t framesPerSecond;
  uint8_t dropFrame;
  uint32_t timeScale;
};

// Row order is the index that callers see and settings store, and ModeHasSharedTC names rows 2, 5
// and 6 by number. With the frame duration of 1000 that Describe sets, the 50 and 60 fps rows run
// at twice framesPerSecond: 50000 / 1000 = 50 against 25.
constexpr FormatRow kFormats[] = {
    {"Base 24", 24, 0, 24000},
    {"Base 25", 25, 0, 25000},
    {"Base 25 (50 fps)", 25, 0, 50000},
    {"Base 30 DF", 30, 1, 30000},
    {"Base 30 NDF", 30, 0, 30000},
    {"Base 30 DF (60 fps)", 30, 1, 60000},
    {"Base 30 NDF (60 fps)", 30, 0, 60000},
};
constexpr unsigned kFormatCount = std::size(kFormats);
// Without a port the list holds one row; the default names it with the
// default format's counting.
constexpr FormatRow kNoFormatRow = {"None", 24, 0, 24000};
constexpr FormatRow kNoFormatDefault = {"None", 30, 1, 30000};

constexpr const char* kSources[] = {"LTC", "VITC", "LTC + VITC"};
constexpr unsigned kSourceCount = std::size(kSources);

void Describe(const FormatRow& row, QMX2VTRTimeCodeFormatDescription& desc) {
  SetRecordText(desc.name, row.name);
  desc.framesPerSecond = row.framesPerSecond;
  desc.dropFrame = row.dropFrame;
  desc.timeScale = row.timeScale;
  desc.frameDuration = 1000;
}

}  // namespace

CQMX2Control::CQMX2Control() {
  SetRecordText(boardTypeText_, "No Type.");
  SetRecordText(lastError_, "None");
}

// Deactivation comes before Close so that it runs while the board is still open.
CQMX2Control::~CQMX2Control() {
  if (!BoardOpened()) return;
  if (activated_) DeactivateControl();
  CQMX2Card::Close();
}

bool CQMX2Control::CheckOpen() {
  if (BoardOpened()) return true;
  SetLastError(kNotOpened);
  return false;
}

void CQMX2Control::SetLastError(const char* text) { SetRecordText(lastError_, text); }

// ---- Opening --------------------------------------------------------------------

bool CQMX2Control::OpenControl(const OurBoardInfo* board, uint32_t boardIndex) {
  // A null board stops here before it is read, and is reported like a failed open.
  if (!board || !Open(static_cast<unsigned short>(board->boardNumber & 0xFFFF), false,
                      board->boardType, nullptr)) {
    SetLastError("Could Not Open Control");
    rs422Available_ = false;
    return false;
  }
  // The board is already open at this point, so a refusal has to close it again.
  if (!SerialControlled()) {
    SetLastError("No RS422 Control");
    rs422Available_ = false;
    CQMX2Card::Close();
    return false;
  }
  identity_ = QMX2ControlIdentity{};
  identity_.version = kQMX2ControlVersion;
  identity_.boardID = board->boardID;
  identity_.boardType = board->boardType;
  identity_.boardNumber = board->boardNumber;
  identity_.boardIndex = boardIndex;
  // Set before the defaults are filled below: with it false they would be the "None" format and
  // source instead of Base 30 DF and LTC.
  rs422Available_ = true;
  activated_ = false;
  const std::string typeText = QMX2BoardTypeText(*board);
  SetRecordText(boardTypeText_, typeText.c_str());
  const std::string display = QMX2BoardDisplayName(boardIndex, typeText);
  SetRecordText(identity_.displayName, display.c_str());
  SetRecordText(identity_.displayName2, display.c_str());
  return FillDefaultQMX2ControlSettings(settings_);
}

bool CQMX2Control::CloseControl() {
  if (!CheckOpen()) return false;
  if (activated_) DeactivateControl();
  CQMX2Card::Close();
  return true;
}

// ---- Identity ---------------------------------------------------------------------

bool CQMX2Control::GetBoardName(char* text) {
  return text && QMX2CopyBoardText(CheckOpen(), identity_.displayName, text);
}

bool CQMX2Control::GetBoardTypeName(char* text) {
  return text && QMX2CopyBoardText(CheckOpen(), boardTypeText_, text);
}

uint32_t CQMX2Control::GetBoardIDNumber() { return CheckOpen() ? identity_.boardIndex : 0; }

// Succeeds even on a closed board, where the stored text is first replaced by the not-opened one;
// a null text is accepted and nothing is copied.
bool CQMX2Control::GetLastError(char* text) {
  if (!BoardOpened()) SetLastError(kNotOpened);
  if (text) CopyRecordText(text, lastError_);
  return true;
}

bool CQMX2Control::GetQMX2ControlIdentity(QMX2ControlIdentity* identity) {
  if (!CheckOpen() || !identity) return false;
  *identity = identity_;
  return true;
}

// ---- Settings -----------------------------------------------------------------------

bool CQMX2Control::GetQMX2ControlSettings(QMX2ControlSettings* settings) {
  if (!CheckOpen() || !settings) return false;
  *settings = settings_;
  return true;
}

// Takes the whole record as given, unlike SetQMX2ControlSettings, which passes the indexes and
// preroll through the checking setters.
bool CQMX2Control::FillQMX2ControlSettings(const QMX2ControlSettings* settings) {
  if (!CheckOpen() || !settings) return false;
  settings_ = *settings;
  return true;
}

// Uses only the two indexes and the preroll; the format and source records are rebuilt from the
// tables. The setters run in order and stop at the first refusal, so a valid format stays applied
// when the source index is rejected.
bool CQMX2Control::SetQMX2ControlSettings(const QMX2ControlSettings* settings) {
  if (!CheckOpen() || !settings) return false;
  return SetVTRTimeCodeFormat(settings->formatIndex) &&
         SetVTRTimeCodeSource(settings->sourceIndex) && SetPrerollTime(settings->prerollSeconds);
}

bool CQMX2Control::FillDefaultQMX2ControlSettings(QMX2ControlSettings& settings) {
  if (!CheckOpen()) return false;
  settings = QMX2ControlSettings{};
  settings.version = kQMX2ControlVersion;
  unsigned index = 0;
  FillVTRTimeCodeFormatDefault(index, settings.format);
  settings.formatIndex = index;
  FillVTRTimeCodeSourceDefault(index, settings.source);
  settings.sourceIndex = index;
  settings.prerollSeconds = kDefaultPrerollSeconds;
  return true;
}

// ---- Time-code formats ----------------------------------------------------------------

int CQMX2Control::GetNumberofVTRTimeCodeFormats() {
  if (!CheckOpen()) return 0;
  return rs422Available_ ? static_cast<int>(kFormatCount) : 1;
}

bool CQMX2Control::GetVTRTimeCodeFormatDescription(unsigned index,
                                                   QMX2VTRTimeCodeFormatDescription& desc) {
  // Filled before the checks, so a failed call leaves the first row in desc rather than stale
  // data.
  Describe(rs422Available_ ? kFormats[0] : kNoFormatRow, desc);
  if (!CheckOpen()) return false;
  const unsigned count = rs422Available_ ? kFormatCount : 1;
  if (index >= count) {
    SetLastError(kFormatNotFound);
    return false;
  }
  if (rs422Available_) Describe(kFormats[index], desc);
  return true;
}

bool CQMX2Control::FillVTRTimeCodeFormatDefault(unsigned& index,
                                                QMX2VTRTimeCodeFormatDescription& desc) {
  if (!CheckOpen()) return false;
  index = rs422Available_ ? kDefaultFormatIndex : 0;
  // Without a port the default reads 30 drop-frame, while row 0 of the list reads 24 non-drop;
  // both are named None.
  Describe(rs422Available_ ? kFormats[kDefaultFormatIndex] : kNoFormatDefault, desc);
  return true;
}

bool CQMX2Control::GetVTRTimeCodeFormat(unsigned& index) {
  index = 0;
  if (!CheckOpen()) return false;
  index = settings_.formatIndex;
  return true;
}

bool CQMX2Control::SetVTRTimeCodeFormat(unsigned index) {
  if (!CheckOpen()) return false;
  // Without a port even index 0, the listed None row, is refused, and settings_ stays unchanged.
  if (!rs422Available_ || index >= kFormatCount) {
    SetLastError(kFormatNotFound);
    return false;
  }
  Describe(kFormats[index], settings_.format);
  settings_.formatIndex = index;
  return true;
}

// ---- Time-code sources -------------------------------------------------------------------

int CQMX2Control::GetNumberofVTRTimeCodeSources() {
  if (!CheckOpen()) return 0;
  return rs422Available_ ? static_cast<int>(kSourceCount) : 1;
}

bool CQMX2Control::GetVTRTimeCodeSourceDescription(unsigned index,
                                                   QMX2VTRTimeCodeSourceDescription& desc) {
  SetRecordText(desc.name, rs422Available_ ? kSources[0] : "None");
  if (!CheckOpen()) return false;
  const unsigned count = rs422Available_ ? kSourceCount : 1;
  if (index >= count) {
    SetLastError(kSourceNotFound);
    return false;
  }
  if (rs422Available_) SetRecordText(desc.name, kSources[index]);
  return true;
}

bool CQMX2Control::FillVTRTimeCodeSourceDefault(unsigned& index,
                                                QMX2VTRTimeCodeSourceDescription& desc) {
  if (!CheckOpen()) return false;
  index = 0;
  SetRecordText(desc.name, rs422Available_ ? kSources[0] : "None");
  return true;
}

bool CQMX2Control::GetVTRTimeCodeSource(unsigned& index) {
  index = 0;
  if (!CheckOpen()) return false;
  index = settings_.sourceIndex;
  return true;
}

bool CQMX2Control::SetVTRTimeCodeSource(unsigned index) {
  if (!CheckOpen()) return false;
  if (!rs422Available_ || index >= kSourceCount) {
    SetLastError(kSourceNotFound);
    return false;
  }
  // Cleared first because the copy brings no terminator and a shorter name would keep the old
  // tail: LTC written over LTC + VITC would still read LTC + VITC. The longest name has 10
  // characters, under the 16 kept.
  std::memset(settings_.source.name, 0, sizeof settings_.source.name);
  std::memcpy(settings_.source.name, kSources[index], strnlen(kSources[index], kSourceNameKept));
  settings_.sourceIndex = index;
  return true;
}

// ---- Preroll ---------------------------------------------------------------------------

bool CQMX2Control::SetPrerollTime(uint32_t seconds) {
  if (!CheckOpen()) return false;
  // The limit is inclusive: 15 is stored, 16 is refused and the earlier value stays.
  if (seconds > kMaxPrerollSeconds) {
    SetLastError("Preroll Time Invalid");
    return false;
  }
  settings_.prerollSeconds = seconds;
  return true;
}

bool CQMX2Control::GetPrerollTime(uint32_t& seconds) {
  // A closed board yields the default 2 with a false result, not the stored value.
  seconds = kDefaultPrerollSeconds;
  if (!CheckOpen()) return false;
  seconds = settings_.prerollSeconds;
  return true;
}

// True for the rows whose time scale is twice their counted frames, Base 25 (50 fps) and the two
// 60 fps rows. It works from the number alone, so it needs no open board.
bool CQMX2Control::ModeHasSharedTC(uint32_t formatIndex) {
  return formatIndex == 2 || formatIndex == 5 || formatIndex == 6;
}
