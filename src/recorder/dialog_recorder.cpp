/*
 * Presents the capture settings of the current board's engine, and the recorder's display options,
 * as rows of a dialog. The base class asks for each row's state, value, list count and texts by
 * control id, and a user's choice comes back through DoCommand. Two tables of member function
 * pointers tie most lists to their count, name, get and set calls; the board, quality and sequence
 * lists are handled by hand. No setting is cached here: each query reads the engine or recorder
 * again, so a changed setting or board shows at the next query. Open must have stored the recorder
 * before the queries can give anything but empty answers.
 */
#include "recorder/dialog_recorder.h"

#include <algorithm>
#include <cstdio>

#include "recorder/pn_pro_capture.h"
#include "recorder/pn_pyra_capture.h"

namespace {

// The board list is the one row without the flag.
constexpr DialogCtrl Row(const char* text, int x, int y, int w, int h, DialogCtrlType type,
                         int id) {
  return DialogRow(text, x, y, w, h, type, id, id == kRecDlgBoard ? 0 : 1);
}

constexpr auto B = kDialogCtrlButton;
constexpr auto E = kDialogCtrlEdit;
constexpr auto P = kDialogCtrlPopup;
constexpr auto S = kDialogCtrlStatic;
constexpr auto L = kDialogCtrlSeparator;
constexpr auto T = kDialogCtrlStatus;

// The ids are written as plain numbers and must agree with DialogRecorderId, as 5046 does with
// kRecDlgQuality. The quality pair and the sequence type pair stand at the same coordinates, so
// they rely on QueryControlState to hide the pair that does not apply.
constexpr DialogCtrl kRecorderDialogRows[] = {
    Row("Board:", 5, 11, 65, 20, S, 5000),
    Row("Board", 70, 9, 95, 20, P, 5001),
    Row("Uninitialized", 180, 11, 105, 15, T, 5002),
    Row("Capture Options", 5, 29, 65, 20, S, 5003),
    Row("StaticSeparatorH", 5, 39, 160, 1, L, 5004),
    Row("Primary Format:", 5, 47, 65, 20, S, 5005),
    Row("Primary Format", 70, 45, 95, 20, P, 5006),
    Row("Secondary:", 5, 67, 65, 20, S, 5007),
    Row("Secondary", 70, 65, 95, 20, P, 5008),
    Row("Conversion Mode:", 5, 87, 65, 20, S, 5009),
    Row("Conversion Mode", 70, 85, 95, 20, P, 5010),
    Row("YUV<->RGB:", 5, 107, 65, 20, S, 5011),
    Row("YUV<->RGB", 70, 105, 95, 20, P, 5012),
    Row("Video Input:", 5, 127, 65, 20, S, 5013),
    Row("Video Input", 70, 125, 95, 20, P, 5014),
    Row("Audio Input:", 5, 147, 65, 20, S, 5015),
    Row("Audio Input", 70, 145, 95, 20, P, 5016),
    Row("SDI1 Output:", 5, 167, 65, 20, S, 5017),
    Row("SDI1 Output", 70, 165, 95, 20, P, 5018),
    Row("SDI2 Output:", 5, 187, 65, 20, S, 5019),
    Row("SDI2 Output", 70, 185, 95, 20, P, 5020),
    Row("Analog Output:", 5, 207, 65, 20, S, 5021),
    Row("Analog Output", 70, 205, 95, 20, P, 5022),
    Row("Monitor Level:", 5, 227, 65, 20, S, 5023),
    Row("Monitor Level", 70, 225, 95, 20, P, 5024),
    Row("Timecode Input:", 5, 247, 65, 20, S, 5025),
    Row("Timecode Input ", 70, 245, 95, 20, P, 5026),
    Row("Desktop Display Options", 180, 29, 105, 20, S, 5027),
    Row("StaticSeparatorH", 180, 39, 165, 1, L, 5028),
    Row("Display To Screen:", 180, 47, 65, 20, S, 5029),
    Row("Display To Screen", 250, 45, 95, 20, P, 5030),
    Row("Display Speed:", 180, 67, 65, 20, S, 5031),
    Row("Display Speed", 250, 65, 95, 20, P, 5032),
    Row("Display Width:", 180, 87, 65, 20, S, 5033),
    Row("Display Width", 250, 85, 95, 20, P, 5034),
    Row("Display Height:", 180, 107, 65, 20, S, 5035),
    Row("Display Height", 250, 105, 95, 20, P, 5036),
    Row("File Options", 180, 129, 65, 20, S, 5037),
    Row("StaticSeparatorH", 180, 139, 165, 1, L, 5038),
    Row("Video Format:", 180, 147, 65, 20, S, 5039),
    Row("Video Format", 250, 145, 95, 20, P, 5040),
    Row("Audio Format:", 180, 167, 65, 20, S, 5041),
    Row("Audio Format", 250, 165, 95, 20, P, 5042),
    Row("Audio Track Count:", 180, 187, 65, 20, S, 5043),
    Row("Audio Track Count", 250, 185, 95, 20, P, 5044),
    Row("Video Quality:", 180, 207, 65, 20, S, 5045),
    Row("Video Quality", 250, 205, 95, 20, P, 5046),
    Row("Sequence Type:", 180, 207, 65, 20, S, 5047),
    Row("Sequence Type", 250, 205, 95, 20, P, 5048),
    Row("Sequence Offset:", 180, 227, 65, 20, S, 5049),
    Row("Sequence Offset", 250, 225, 95, 20, E, 5050),
    Row("Ok", 180, 245, 80, 13, B, 5051),
    Row("Cancel", 270, 245, 80, 13, B, 5052),
};
// The constructor hands kRows to SetControlTable along with the table, so a row added or removed
// has to change kRows too, or the build stops here.
static_assert(sizeof kRecorderDialogRows / sizeof kRecorderDialogRows[0] == CDialogRecorder::kRows);

// The lists that show one setting of the engine: its count, the text of a
// row, the row chosen, and the setter a choice goes to.
struct EngineList {
  int id;
  int32_t (PnPyraCapture::*count)();
  // Writes the text into the caller's buffer without being told its size, so the caller has to
  // bring enough room.
  PnErr (PnPyraCapture::*name)(int32_t, char*);
  // Gives the chosen row through the reference and success or failure as the result;
  // QueryControlValue shows row 0 when it fails.
  PnErr (PnPyraCapture::*get)(int32_t&);
  PnErr (PnPyraCapture::*set)(int32_t);
};
// One row here is enough to make a list work in QueryControlValue, QueryListControlCount,
// QueryListControlString and DoCommand. For example, id 5014 finds the video input row, and a
// choice of 2 there becomes SetVideoInput(2).
const EngineList kEngineLists[] = {
    {kRecDlgPrimary, &PnPyraCapture::NumVideoFormats, &PnPyraCapture::GetVideoFormatName,
     &PnPyraCapture::GetVideoFormat, &PnPyraCapture::SetVideoFormat},
    {kRecDlgSecondary, &PnPyraCapture::NumSecondVideoInputFormats,
     &PnPyraCapture::GetSecondVideoInputFormatName, &PnPyraCapture::GetSecondVideoInputFormat,
     &PnPyraCapture::SetSecondVideoInputFormat},
    {kRecDlgConversion, &PnPyraCapture::NumConvertVideoModes,
     &PnPyraCapture::GetConvertVideoModeName, &PnPyraCapture::GetConvertVideoMode,
     &PnPyraCapture::SetConvertVideoMode},
    {kRecDlgRgbLevel, &PnPyraCapture::NumRGBLevels, &PnPyraCapture::GetRGBLevelName,
     &PnPyraCapture::GetRGBLevel, &PnPyraCapture::SetRGBLevel},
    {kRecDlgVideoInput, &PnPyraCapture::NumVideoInputs, &PnPyraCapture::GetVideoInputName,
     &PnPyraCapture::GetVideoInput, &PnPyraCapture::SetVideoInput},
    {kRecDlgAudioInput, &PnPyraCapture::NumAudioInputs, &PnPyraCapture::GetAudioInputName,
     &PnPyraCapture::GetAudioInput, &PnPyraCapture::SetAudioInput},
    {kRecDlgSdi1, &PnPyraCapture::NumSDI1Outputs, &PnPyraCapture::GetSDI1OutputName,
     &PnPyraCapture::GetSDI1Output, &PnPyraCapture::SetSDI1Output},
    {kRecDlgSdi2, &PnPyraCapture::NumSDI2Outputs, &PnPyraCapture::GetSDI2OutputName,
     &PnPyraCapture::GetSDI2Output, &PnPyraCapture::SetSDI2Output},
    {kRecDlgAnalog, &PnPyraCapture::NumAnalogOutputs, &PnPyraCapture::GetAnalogOutputName,
     &PnPyraCapture::GetAnalogOutput, &PnPyraCapture::SetAnalogOutput},
    {kRecDlgMonitorLevel, &PnPyraCapture::NumAudioLevels, &PnPyraCapture::GetAudioLevelName,
     &PnPyraCapture::GetAudioLevel, &PnPyraCapture::SetAudioLevel},
    {kRecDlgTimeCode, &PnPyraCapture::NumTimeCodeInputs, &PnPyraCapture::GetTimeCodeInputName,
     &PnPyraCapture::GetTimeCodeInput, &PnPyraCapture::SetTimeCodeInput},
    {kRecDlgVideoFormat, &PnPyraCapture::NumCaptureFileTypeVFormats,
     &PnPyraCapture::GetCaptureFileTypeVFormatName, &PnPyraCapture::GetCaptureFileTypeVFormat,
     &PnPyraCapture::SetCaptureFileTypeVFormat},
    {kRecDlgAudioFormat, &PnPyraCapture::NumCaptureFileTypeAFormats,
     &PnPyraCapture::GetCaptureFileTypeAFormatName, &PnPyraCapture::GetCaptureFileTypeAFormat,
     &PnPyraCapture::SetCaptureFileTypeAFormat},
    {kRecDlgAudioTracks, &PnPyraCapture::NumCaptureFileTypeATracks,
     &PnPyraCapture::GetCaptureFileTypeATrackName, &PnPyraCapture::GetCaptureFileTypeATrack,
     &PnPyraCapture::SetCaptureFileTypeATrack},
};

// The lists of the recorder's display options, the same four calls.
struct DisplayList {
  int id;
  // These calls go to the recorder and not to an engine, so the display options stay the same when
  // another board is chosen.
  int (PnPProCapture::*count)() const;
  int (PnPProCapture::*name)(int, char*) const;
  int (PnPProCapture::*get)() const;
  int (PnPProCapture::*set)(int);
};
// The queries look for an engine before they reach this table, so these lists too are empty while
// the current board has none.
const DisplayList kDisplayLists[] = {
    {kRecDlgDisplay, &PnPProCapture::NumDisplayOptions, &PnPProCapture::GetDisplayOptionName,
     &PnPProCapture::GetDisplayOption, &PnPProCapture::SetDisplayOption},
    {kRecDlgDisplaySpeed, &PnPProCapture::NumDisplaySpeedOptions,
     &PnPProCapture::GetDisplaySpeedOptionName, &PnPProCapture::GetDisplaySpeedOption,
     &PnPProCapture::SetDisplaySpeedOption},
    {kRecDlgDisplayWidth, &PnPProCapture::NumDisplayCaptureWidthOptions,
     &PnPProCapture::GetDisplayCaptureWidthOptionName, &PnPProCapture::GetDisplayCaptureWidthOption,
     &PnPProCapture::SetDisplayCaptureWidthOption},
    {kRecDlgDisplayHeight, &PnPProCapture::NumDisplayCaptureHeightOptions,
     &PnPProCapture::GetDisplayCaptureHeightOptionName,
     &PnPProCapture::GetDisplayCaptureHeightOption, &PnPProCapture::SetDisplayCaptureHeightOption},
};

// Null means the id is not in this table, which the callers take as the cue to try the next kind
// of list.
const EngineList* EngineListOf(int id) {
  for (const EngineList& list : kEngineLists)
    if (list.id == id) return &list;
  return nullptr;
}

const DisplayList* DisplayListOf(int id) {
  for (const DisplayList& list : kDisplayLists)
    if (list.id == id) return &list;
  return nullptr;
}

bool IsQualityRow(int id) { return id == kRecDlgQualityLabel || id == kRecDlgQuality; }
// A range test over 5047 to 5050: the type's label and list, then the offset's label and field. It
// holds only while these four ids stay next to each other in the enum.
bool IsSequenceRow(int id) { return id >= kRecDlgSequenceTypeLabel && id <= kRecDlgSequenceOffset; }

}  // namespace

CDialogRecorder::CDialogRecorder() {
  SetControlTable(kRecorderDialogRows, kRows);
  mTitle = "QOR Capture Settings";
}

CDialogRecorder::~CDialogRecorder() = default;

const DialogCtrl* CDialogRecorder::ControlTable() { return kRecorderDialogRows; }

// The members are set before the base class opens the dialog, because the query overrides depend
// on mRecorder. The pointer is kept after Open returns, so the recorder has to outlive any later
// query.
bool CDialogRecorder::Open(PnPProCapture* recorder, void* parent) {
  if (!recorder) return false;
  mRecorder = recorder;
  mParent = parent;
  mStatusMs = kRefreshMs;
  return CDialogBase::Open();
}

int CDialogRecorder::Close() { return 0; }

// Looks the engine up afresh on each call, so once DoCommand has set another board the next query
// or choice goes to that board's engine. The index is checked before it reaches GetEngine.
PnPyraCapture* CDialogRecorder::QueryPyra() {
  if (!mRecorder) return nullptr;
  const int board = mRecorder->GetCurrentBoard();
  if (board < 0 || board >= kPnPProMaxBoards) return nullptr;
  return mRecorder->GetEngine(board);
}

// The minimum is set to 0 before anything can fail, so callers may read it even when the count is
// 0.
int CDialogRecorder::QualityRows(PnPyraCapture* pyra, int* minimum) {
  *minimum = 0;
  if (!pyra || !pyra->DoesVideoHaveQuality()) return 0;
  int32_t low = 0, def = 0, high = 0;
  if (pyra->GetVidQualityMinMaxDef(low, def, high) != kPnErrSuccess) return 0;
  *minimum = low;
  // Both ends of the range count: 1 to 5 gives 5 rows. A range of 0 to 100 would give 101 and is
  // cut to 10, and one whose high end lies below its low end gives 0.
  return std::clamp(high - low + 1, 0, kMaxQualityRows);
}

// Takes a row index, unlike the other queries, which take a control id, so the index is checked
// and translated first.
int CDialogRecorder::QueryControlState(int index) {
  if (index < 0 || index >= RowCount()) return kDialogCtrlHidden;
  const int id = QueryControlId(index);
  // Decided before the engine is looked up, so a user whose current board has no engine can still
  // pick another one.
  if (id == kRecDlgBoard) return CDialogBase::QueryControlState(index);
  PnPyraCapture* pyra = QueryPyra();
  if (!pyra) return kDialogCtrlHidden;
  if (IsQualityRow(id) && !pyra->DoesVideoHaveQuality()) return kDialogCtrlHidden;
  if (IsSequenceRow(id) && !pyra->IsSeqCapture()) return kDialogCtrlHidden;
  return CDialogBase::QueryControlState(index);
}

int CDialogRecorder::QueryControlValue(int id) {
  if (!mRecorder) return 0;
  if (id == kRecDlgBoard) return mRecorder->GetCurrentBoard();
  PnPyraCapture* pyra = QueryPyra();
  if (!pyra) return 0;
  if (const EngineList* list = EngineListOf(id)) {
    int32_t value = 0;
    // The engine's value serves directly as the row number in the list.
    return (pyra->*list->get)(value) == kPnErrSuccess ? value : 0;
  }
  if (const DisplayList* list = DisplayListOf(id)) return (mRecorder->*list->get)();
  if (id == kRecDlgQuality) {
    int minimum = 0;
    if (QualityRows(pyra, &minimum) == 0) return 0;
    // Turns the engine's quality into a row by taking off the minimum: with a minimum of 1,
    // quality 4 is row 3. DoCommand adds the minimum back.
    return std::clamp(pyra->GetVidQuality() - minimum, 0, kMaxQualityRows);
  }
  if (id == kRecDlgSequenceType) {
    if (!pyra->IsSeqCapture()) return 0;
    int32_t type = 0;
    return pyra->GetCaptureFileType(type) == kPnErrSuccess ? type : 0;
  }
  return 0;
}

int CDialogRecorder::QueryListControlCount(int id) {
  if (!mRecorder) return 0;
  // Needs no current engine, so the list of boards can be filled even when the current board has
  // none.
  if (id == kRecDlgBoard) return mRecorder->GetNumEngines();
  PnPyraCapture* pyra = QueryPyra();
  if (!pyra) return 0;
  // A negative count from the engine is shown as an empty list.
  if (const EngineList* list = EngineListOf(id)) return std::max((pyra->*list->count)(), 0);
  if (const DisplayList* list = DisplayListOf(id)) return (mRecorder->*list->count)();
  if (id == kRecDlgQuality) {
    int minimum = 0;
    return QualityRows(pyra, &minimum);
  }
  if (id == kRecDlgSequenceType) return pyra->IsSeqCapture() ? pyra->NumCaptureFileTypes() : 0;
  return 0;
}

// The text goes out through the buffer and the result is 0 in every case. The buffer is emptied
// first, so an unknown id, a missing engine or a row out of range leaves an empty string.
int CDialogRecorder::QueryListControlString(int id, int n, char* out) {
  if (!out) return 0;
  out[0] = '\0';
  if (!mRecorder) return 0;
  if (id == kRecDlgBoard) {
    // Names the engine of row n, not the current one, since the list shows the boards side by
    // side.
    if (PnPyraCapture* engine = mRecorder->GetEngine(n)) engine->GetBoardName(out);
    return 0;
  }
  PnPyraCapture* pyra = QueryPyra();
  if (!pyra) return 0;
  if (const EngineList* list = EngineListOf(id)) {
    (pyra->*list->name)(n, out);
  } else if (const DisplayList* list = DisplayListOf(id)) {
    (mRecorder->*list->name)(n, out);
  } else if (id == kRecDlgQuality) {
    int minimum = 0;
    // Row n shows the quality itself, not the row number: with a minimum of 1, row 2 reads "3".
    if (n >= 0 && n < QualityRows(pyra, &minimum))
      std::snprintf(out, kDialogTextSize, "%d", minimum + n);
  } else if (id == kRecDlgSequenceType) {
    if (pyra->IsSeqCapture()) pyra->GetCaptureFileTypeName(n, out);
  }
  return 0;
}

int CDialogRecorder::QueryStaticString(int id, char* out) {
  if (!out) return 0;
  out[0] = '\0';
  PnPyraCapture* pyra = QueryPyra();
  if (!pyra) return 0;
  switch (id) {
    case kRecDlgStatus: pyra->GetCaptureStatus(out); break;
    // This label comes from the card, with a colon added, and takes the place of the "SDI2
    // Output:" in the table.
    case kRecDlgSdi2Label:
      std::snprintf(out, kDialogTextSize, "%s:", pyra->Card().GetVideoOutput2Label());
      break;
    case kRecDlgSequenceOffset: pyra->GetSeqOffset(out); break;
    default: {
      const int index = QueryControlNum(id);
      // An id without a row gives a negative index, and the text stays empty. For the others the
      // precision limits the read to the size of the name field, so a name that fills it without a
      // terminator is not read past its end.
      if (index >= 0)
        std::snprintf(out, kDialogTextSize, "%.*s", int(sizeof mControls[index].name),
                      mControls[index].name);
      break;
    }
  }
  return 0;
}

// The offset is the one setting that arrives as text; strings for other ids are ignored. It goes
// to the engine current at the time of the call, which is why DoCommand refills the field when the
// board changes.
int CDialogRecorder::PushString(int id, const char* text) {
  if (id != kRecDlgSequenceOffset || !text) return 0;
  if (PnPyraCapture* pyra = QueryPyra()) pyra->SetSeqOffset(text);
  return 0;
}

int CDialogRecorder::DoCommand(unsigned int id, unsigned int value) {
  // Ok and Cancel only report how the dialog ended. Nothing is applied or undone here, because
  // each choice has already gone to its setter.
  if (id == kRecDlgOk) return 1;
  if (id == kRecDlgCancel) return 2;
  if (!mRecorder) return 0;
  const int choice = int(value);
  if (id == kRecDlgBoard) {
    mRecorder->SetCurrentBoard(choice);
    // The offset field holds what the previous board's engine had; the
    // refresh after this command hands the field's text to the engine now
    // current, so the field is given that engine's own text first.
    char text[kDialogTextSize] = {};
    // Has to follow SetCurrentBoard, because QueryStaticString reads from the engine current at
    // that moment. If the new board has no engine, the field is set to an empty text.
    QueryStaticString(kRecDlgSequenceOffset, text);
    SetString(kRecDlgSequenceOffset, text);
    return 0;
  }
  PnPyraCapture* pyra = QueryPyra();
  if (!pyra) return 0;
  // The setters' results are dropped here; what the list shows afterwards is whatever the matching
  // getter reports.
  if (const EngineList* list = EngineListOf(int(id))) {
    (pyra->*list->set)(choice);
  } else if (const DisplayList* list = DisplayListOf(int(id))) {
    (mRecorder->*list->set)(choice);
  } else if (id == kRecDlgQuality) {
    int minimum = 0;
    // The choice is checked against the present row count before the minimum is added, so a row
    // outside the list never reaches the engine. With a minimum of 1, row 3 sets quality 4.
    if (choice >= 0 && choice < QualityRows(pyra, &minimum)) pyra->SetVidQuality(minimum + choice);
  } else if (id == kRecDlgSequenceType) {
    if (pyra->IsSeqCapture()) pyra->SetCaptureFileType(choice, false);
  }
  return 0;
}
