// The recorder object: engines per board, the settings blob and the
// display options. The preview (view, logo, display thread) lives in
// pn_pro_capture_preview.cpp.
#include "recorder/pn_pro_capture.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/pn_file.h"
#include "foundation/pn_os.h"
#include "frame/pn_yuv_matrix.h"

namespace {

// Results shared by this file's methods. The engine answers are compared with kOk too, so 0 must
// stay the success value on both sides.
constexpr int kOk = 0;
constexpr int kRefused = -2;

// An index into these lists is the value kept in the settings blob, so reordering names changes
// what stored projects mean. The lengths (2, 4, 3 and 5) must agree with the Num... counts in the
// header, which limit what the setters accept.
constexpr const char* kDisplayTypeNames[] = {"GDI (Safe Mode)", "OpenGL DrawPixels"};
constexpr const char* kDisplayOptionNames[] = {"Off", "While Idle Only", "While Capture Only",
                                               "Always"};
constexpr const char* kDisplaySpeedNames[] = {"Full Speed", "Half Speed", "Quarter Speed"};
constexpr const char* kDisplaySizeNames[] = {"Full", "Half", "Quarter", "Eighth", "Sixteenth"};

// Names are short; every caller's buffer holds kPnPyraTextChars.
template <size_t N>
int NameOf(const char* const (&names)[N], int index, char* text, const char* outside) {
  // With two display types, index 2 is refused and the text becomes "None". The other lists pass a
  // null outside text, which leaves the caller's buffer untouched. A null buffer only asks whether
  // the index exists.
  if (index < 0 || index >= int(N)) {
    if (text && outside) std::snprintf(text, kPnPyraTextChars, "%s", outside);
    return kRefused;
  }
  if (text) std::snprintf(text, kPnPyraTextChars, "%s", names[index]);
  return kOk;
}

uint32_t MagicOf(PnRecorderBuild build) {
  return build == PnRecorderBuild::kSequence ? kPnPProCaptureMagicSequence
                                             : kPnPProCaptureMagicMovie;
}

bool IsSequence(PnRecorderBuild build) { return build == PnRecorderBuild::kSequence; }

// Whether a stored per-board record belongs to the board the engine drives:
// same record and card-record versions, and the engine's board name equal to
// either name the identity was saved with.
bool RecordFitsEngine(const PnPyraCaptureInfo& record, PnPyraCapture& engine) {
  if (record.magic != kPnPyraCaptureInfoMagic) return false;
  if (record.identity.version != kQMX2Card2Version ||
      record.settings.version != kQMX2Card2Version)
    return false;
  char name[kPnPyraTextChars] = {};
  if (engine.GetBoardName(name) != kOk) return false;
  // The stored names come from the host's blob and may fill all 128 bytes without a terminator.
  // strnlen must find a zero inside the field before strcmp may read it; a full field counts as no
  // match.
  const auto same = [&](const char (&stored)[128]) {
    return strnlen(stored, sizeof stored) < sizeof stored && std::strcmp(stored, name) == 0;
  };
  // A record of this board the card would refuse (damaged, or made by
  // another version of the board's lists) is as good as none: the card
  // could never be set up from it.
  return (same(record.identity.displayName) || same(record.identity.displayName2)) &&
         engine.CardSettingsFit(record);
}

// The default video format of a fresh blob: the first 480-line format of
// square pixels, else the last 480-line format of any other aspect; -1
// when the board has none.
int DefaultVideoFormat(PnPyraCapture& engine) {
  int other = -1;
  const int count = engine.NumVideoFormats();
  for (int i = 0; i < count; ++i) {
    QMX2VideoFormatDescription desc{};
    if (engine.GetVideoFormatDesc(i, &desc) != kOk || desc.height != 480) continue;
    // The sign test comes before the cast: 0/0 would otherwise pass as square, and a negative
    // numerator would turn into a large unsigned number. With 480-line formats of 10:11 at index 0
    // and 1:1 at index 3, the answer is 3.
    if (desc.aspectNumerator > 0 && uint32_t(desc.aspectNumerator) == desc.aspectDenominator)
      return i;
    other = i;
  }
  return other;
}

}  // namespace

void* g_hInstance = nullptr;

PnPProCapture::PnPProCapture() {
  timeCodeFormat_.type = PnTimeCodeType(2);
  timeCodeFormat_.dropFrame = 0;
  timeCodeFormat_.timeScale = 30000;
  timeCodeFormat_.timeRate = 1001;
}

PnPProCapture::~PnPProCapture() {
  // CloseCapture returns at once for an object that is not open, so the thread is stopped
  // separately afterwards.
  CloseCapture();
  StopDisplayThread();
}

// ---- Lifecycle ---------------------------------------------------------------

int PnPProCapture::OpenCapture(const recOpenParms* open, const PnPProCaptureInfo* stored,
                               PnRecorderBuild build, rmStdParms* stdParms) {
  if (open_) return kOk;
  // Set before anything is acquired, because the failure paths below clean up through CloseCapture
  // and the settings are loaded through SetRecorderSettings, and both refuse while this is false.
  open_ = true;
  build_ = build;
  numProcessors_ = PnGetNumProcs();
  // 2048 * 1556 * 4 is 12,746,752 bytes. The size is kept beside the pointer because PnFree needs
  // it again at close.
  displayBuffer_ = static_cast<uint8_t*>(PnNew(kDisplayBufferBytes));
  displayBufferSize_ = displayBuffer_ ? kDisplayBufferBytes : 0;
  if (!displayBuffer_) {
    CloseCapture();
    return kRefused;
  }

  CQMX2BoardScan scan(false, 0xCE);
  scan.ScanHardware(0xCE);
  OurBoardInfo board;
  // Two counters run here: index walks the scanned boards, engineCount_ the engines that opened.
  // If board 0 fails and board 1 opens, engines_[0] drives scan index 1. The filled slots
  // therefore have no gaps, and loops up to engineCount_ use them without a null test.
  for (unsigned index = 0; engineCount_ < kPnPProMaxBoards && scan.GetBoardInfo(index, board, false);
       ++index) {
    auto* engine = new (std::nothrow) PnPyraCapture(build);
    if (!engine) break;
    if (engine->OpenCapture(&board, int32_t(index), IsSequence(build)) != kOk) {
      // A board that will not open gives its place to the next one.
      delete engine;
      continue;
    }
    engines_[engineCount_++] = engine;
  }
  if (engineCount_ == 0) {
    CloseCapture();
    return kRefused;
  }

  // Must precede SetRecorderSettings, which chooses default video and file formats only when
  // stdParms_ is set. The engines must exist by then as well, since stored records are matched
  // against them.
  stdParms_ = stdParms;
  SetRecorderSettings(stored, build);
  if (open) std::memcpy(&openParms_, open, sizeof openParms_);
  ReadLogo();
  return kOk;
}

int PnPProCapture::CloseCapture() {
  if (!open_) return kRefused;
  // The thread draws captured frames, so it has to end before the engines and the display buffer
  // are freed.
  StopDisplayThread();
  // Taken by reference so that each slot is nulled after its engine is deleted; GetEngine then
  // answers null for it.
  for (PnPyraCapture*& engine : engines_) {
    if (!engine) continue;
    engine->StopCapture();
    engine->DeactivateCapture();
    engine->CloseCapture();
    delete engine;
    engine = nullptr;
  }
  engineCount_ = 0;
  currentBoard_ = 0;
  prepared_ = false;
  FreePreviewTable();
  PnFree(displayBuffer_, displayBufferSize_);
  displayBuffer_ = nullptr;
  displayBufferSize_ = 0;
  FreeLogo();
  DestroyVideoWindow();
  view_ = nullptr;
  open_ = false;
  return kOk;
}

// ---- Settings blob -------------------------------------------------------------

int PnPProCapture::SetRecorderSettings(const PnPProCaptureInfo* blob, PnRecorderBuild build) {
  // A queued capture keeps its settings: nothing is loaded into the engines until prepared_ is
  // cleared.
  if (!open_ || prepared_) return kRefused;
  if (blob && blob->magic == MagicOf(build)) {
    // The fields are copied one by one because the display type and YUV surface are reset rather
    // than loaded, and each board record must be checked first.
    info_.magic = blob->magic;
    info_.currentBoard = blob->currentBoard;
    info_.displayOption = blob->displayOption;
    info_.displaySpeedOption = blob->displaySpeedOption;
    info_.displayWidthOption = blob->displayWidthOption;
    info_.displayHeightOption = blob->displayHeightOption;
    info_.displayType = 0;
    info_.displayYUVSurface = 0;
    // A blob saved with board 2 current and opened with two engines falls back to board 0.
    if (info_.currentBoard < 0 || info_.currentBoard >= engineCount_) info_.currentBoard = 0;
    for (int i = 0; i < kPnPProMaxBoards; ++i) {
      PnPyraCaptureInfo& record = info_.boards[i];
      if (i >= engineCount_) {
        std::memset(&record, 0, sizeof record);
        continue;
      }
      // The stored record may belong to another board (boards added,
      // removed or reordered since): only a match is trusted.
      std::memcpy(&record, &blob->boards[i], sizeof record);
      // Records are matched by position only. If two different boards have swapped places, neither
      // record fits and both get defaults. The defaults overwrite the record in info_ before it
      // goes to the engine, so both sides start from the same values.
      if (!RecordFitsEngine(record, *engines_[i]))
        engines_[i]->FillDefaultPyraCaptureSettings(&record, IsSequence(build));
      engines_[i]->SetPyraCaptureSettings(&record);
    }
  } else {
    // This already hands default records to the engines; the steps below then adjust the engines'
    // formats.
    FillDefaultRecorderSettings(&info_, build);
    if (stdParms_) {
      for (int i = 0; i < engineCount_; ++i) {
        PnPyraCapture& engine = *engines_[i];
        const int format = DefaultVideoFormat(engine);
        if (format >= 0) {
          // An active engine takes the format directly, and its settings are read back into info_
          // only if it accepted. An inactive one is given the format through SetPyraBestSettings.
          if (engine.IsActive()) {
            if (engine.SetVideoFormat(format) == kOk)
              engine.GetPyraCaptureSettings(&info_.boards[i]);
          } else {
            engine.SetPyraBestSettings(format);
          }
        }
        if (!IsSequence(build)) engine.SetCaptureFileTypeVFormat(2);
        engine.SetCaptureFileTypeAFormat(6);
      }
    }
  }
  currentBoard_ = info_.currentBoard;
  return kOk;
}

int PnPProCapture::FillDefaultRecorderSettings(PnPProCaptureInfo* blob, PnRecorderBuild build) {
  if (!open_ || !blob) return kRefused;
  blob->magic = MagicOf(build);
  blob->currentBoard = 0;
  blob->displayType = 0;
  // Option 3 is "Always" in kDisplayOptionNames; the zeros below select "Full Speed" and "Full"
  // size.
  blob->displayOption = 3;
  blob->displayYUVSurface = 0;
  blob->displaySpeedOption = 0;
  blob->displayWidthOption = 0;
  blob->displayHeightOption = 0;
  for (int i = 0; i < kPnPProMaxBoards; ++i) {
    PnPyraCaptureInfo& record = blob->boards[i];
    std::memset(&record, 0, sizeof record);
    if (i >= engineCount_) continue;
    engines_[i]->FillDefaultPyraCaptureSettings(&record, IsSequence(build));
    // The defaults also go to the engine, even when the caller passes a blob other than info_, so
    // this call changes engine settings as well as filling memory.
    engines_[i]->SetPyraCaptureSettings(&record);
  }
  return kOk;
}

int PnPProCapture::GetRecorderSettings(PnPProCaptureInfo*) { return kRefused; }

PnPyraCaptureInfo* PnPProCapture::GetBoardInfo(int board) {
  if (board < 0 || board >= kPnPProMaxBoards) return nullptr;
  // Points into info_ itself, so a change through it does not reach the engine by itself.
  // Positions without a board are valid here too.
  return &info_.boards[board];
}

int PnPProCapture::SetRecCapParms(const recCapParmsRec8* parms) {
  if (!open_) return kRefused;
  // A null argument keeps the earlier parameters and still succeeds. Engines read this copy
  // through OwnerCapParms.
  if (parms) std::memcpy(&capParms_, parms, sizeof capParms_);
  return kOk;
}

// ---- Engines ---------------------------------------------------------------------

void PnPProCapture::SetCurrentBoard(int board) {
  // Handled first, because the upper limit below would become -1 without engines. With two
  // engines, -3 gives 0 and 5 gives 1. The blob's currentBoard is not changed here;
  // ShowCaptureOptions copies it over on Ok.
  if (engineCount_ <= 0) {
    currentBoard_ = 0;
    return;
  }
  if (board < 0) board = 0;
  if (board >= engineCount_) board = engineCount_ - 1;
  currentBoard_ = board;
}

PnPyraCapture* PnPProCapture::GetEngine(int board) const {
  // The limit is the array size, not engineCount_; slots past the last engine hold null.
  if (board < 0 || board >= kPnPProMaxBoards) return nullptr;
  return engines_[board];
}

void PnPProCapture::SetPreviewTable(PnYUVTable* table) {
  // Passing the table already held must not free it, as it would be stored again below. The struct
  // is released with delete, so it must have been made with new.
  if (previewTable_ && previewTable_ != table) {
    DeallocateYUVTable(previewTable_);
    delete previewTable_;
  }
  previewTable_ = table;
}

// ---- Display options ------------------------------------------------------------

int PnPProCapture::GetDisplayTypeName(int index, char* text) const {
  return NameOf(kDisplayTypeNames, index, text, "None");
}
int PnPProCapture::GetDisplayOptionName(int index, char* text) const {
  return NameOf(kDisplayOptionNames, index, text, nullptr);
}
int PnPProCapture::GetDisplaySpeedOptionName(int index, char* text) const {
  return NameOf(kDisplaySpeedNames, index, text, nullptr);
}
int PnPProCapture::GetDisplayCaptureWidthOptionName(int index, char* text) const {
  return NameOf(kDisplaySizeNames, index, text, nullptr);
}
int PnPProCapture::GetDisplayCaptureHeightOptionName(int index, char* text) const {
  return NameOf(kDisplaySizeNames, index, text, nullptr);
}

bool PnPProCapture::MaySetOption(int value, int count) const {
  return open_ && !prepared_ && value >= 0 && value < count;
}

int PnPProCapture::SetDisplayType(int value) {
  if (!MaySetOption(value, NumDisplayTypes())) return kRefused;
  info_.displayType = value;
  return kOk;
}
int PnPProCapture::SetDisplayOption(int value) {
  if (!MaySetOption(value, NumDisplayOptions())) return kRefused;
  // No engine call is needed, since the engine reads this field through OwnerDisplayOption.
  info_.displayOption = value;
  return kOk;
}
int PnPProCapture::SetDisplaySpeedOption(int value) {
  if (!MaySetOption(value, NumDisplaySpeedOptions())) return kRefused;
  info_.displaySpeedOption = value;
  return kOk;
}
int PnPProCapture::SetDisplayCaptureWidthOption(int value) {
  if (!MaySetOption(value, NumDisplayCaptureWidthOptions())) return kRefused;
  info_.displayWidthOption = value;
  return kOk;
}
int PnPProCapture::SetDisplayCaptureHeightOption(int value) {
  if (!MaySetOption(value, NumDisplayCaptureHeightOptions())) return kRefused;
  info_.displayHeightOption = value;
  return kOk;
}
int PnPProCapture::SetDisplayYUVSurface(bool value) {
  // The value 0 of 1 always passes the range test, leaving just the open and not-prepared
  // conditions.
  if (!MaySetOption(0, 1)) return kRefused;
  info_.displayYUVSurface = value ? 1 : 0;
  return kOk;
}

// ---- Texts kept for a settings window --------------------------------------------

namespace {
template <size_t N>
int CopyText(char (&field)[N], const char* text) {
  // Null leaves the field as it was. Longer text is cut to N - 1 characters and terminated, so a
  // 32-byte field keeps 31.
  if (text) std::snprintf(field, N, "%s", text);
  return kOk;
}
template <size_t N>
int ReadText(const char (&field)[N], char* text) {
  // Copies the whole field however short its text is, so the caller's buffer needs all N bytes: 32
  // for the time code string, 256 for the others.
  if (text) std::memcpy(text, field, N);
  return kOk;
}
}  // namespace

int PnPProCapture::GetPopUpFormat(int& value) const {
  value = popUpFormat_;
  return kOk;
}
int PnPProCapture::SetPopUpFormat(int value) {
  popUpFormat_ = value;
  return kOk;
}
int PnPProCapture::GetNumberRange(int& low, int& high) const {
  low = numberLow_;
  high = numberHigh_;
  return kOk;
}
int PnPProCapture::SetNumberRange(int low, int high) {
  numberLow_ = low;
  numberHigh_ = high;
  return kOk;
}
int PnPProCapture::GetNumber(int& value) const {
  value = number_;
  return kOk;
}
int PnPProCapture::SetNumber(int value) {
  number_ = value;
  return kOk;
}
int PnPProCapture::GetStringText(char* text) const { return ReadText(stringText_, text); }
int PnPProCapture::SetStringText(const char* text) { return CopyText(stringText_, text); }
int PnPProCapture::GetSubText(char* text) const { return ReadText(subText_, text); }
int PnPProCapture::SetSubText(const char* text) { return CopyText(subText_, text); }
int PnPProCapture::GetTimeCodeFormat(PnTimeCodeFormat& format) const {
  format = timeCodeFormat_;
  return kOk;
}
int PnPProCapture::SetTimeCodeFormat(const PnTimeCodeFormat& format) {
  timeCodeFormat_ = format;
  return kOk;
}
int PnPProCapture::GetTimeCodeString(char* text) const { return ReadText(timeCodeString_, text); }
int PnPProCapture::SetTimeCodeString(const char* text) { return CopyText(timeCodeString_, text); }
int PnPProCapture::GetTimeCodeTitle(char* text) const { return ReadText(timeCodeTitle_, text); }
int PnPProCapture::SetTimeCodeTitle(const char* text) { return CopyText(timeCodeTitle_, text); }
