/*
 * Describes the export settings dialog as a table of sixteen controls and answers the base class's
 * questions about them by control id. Open lends the dialog a record and a writer for the length
 * of one showing; DoCommand writes choices straight into that record, and the Query methods read
 * the current values, list texts and states back from it. The format list comes from the writer,
 * while time bases and matrix names come from fixed tables. Which rows are enabled follows from
 * the pixel format of the chosen entry, the frame width and whether the output is one continuous
 * file, so width and continuity must be set before Open.
 */
#include "aeoutput/ae_export_dialog.h"

#include <cstdio>

#include "frame/pixel_format_codes.h"
#include "frame/pn_pixel_layout.h"

namespace {

// Labels and buttons carry the flag.
constexpr DialogCtrl Row(const char* text, int x, int y, int w, int h, DialogCtrlType type,
                         int id) {
  return DialogRow(text, x, y, w, h, type, id,
                   type == kDialogCtrlStatic || type == kDialogCtrlButton ? 1 : 0);
}

const DialogCtrl DialogCtrlArray[] = {
    Row("Format:", 5, 13, 65, 20, kDialogCtrlStatic, kAEDlgFormatLabel),
    Row("Format ", 70, 15, 95, 20, kDialogCtrlPopup, kAEDlgFormat),
    Row("Timebase:", 5, 28, 65, 20, kDialogCtrlStatic, kAEDlgTimebaseLabel),
    Row("Timebase ", 70, 30, 95, 20, kDialogCtrlPopup, kAEDlgTimebase),
    Row("Audio Render    ", 70, 45, 95, 15, kDialogCtrlCheck, kAEDlgAudioRender),
    Row("YUV SD Matrix:", 5, 58, 65, 20, kDialogCtrlStatic, kAEDlgSdMatrixLabel),
    Row("YUV SD Matrix", 70, 60, 95, 20, kDialogCtrlPopup, kAEDlgSdMatrix),
    Row("Allow Super Black", 70, 75, 95, 15, kDialogCtrlCheck, kAEDlgSdSuperBlack),
    Row("Allow Super White", 70, 90, 95, 15, kDialogCtrlCheck, kAEDlgSdSuperWhite),
    Row("YUV HD Matrix:", 5, 103, 65, 20, kDialogCtrlStatic, kAEDlgHdMatrixLabel),
    Row("YUV HD Matrix", 70, 105, 95, 20, kDialogCtrlPopup, kAEDlgHdMatrix),
    Row("Allow Super Black", 70, 120, 95, 15, kDialogCtrlCheck, kAEDlgHdSuperBlack),
    Row("Allow Super White", 70, 135, 95, 15, kDialogCtrlCheck, kAEDlgHdSuperWhite),
    Row("Assume SMPTE RGB Range", 70, 150, 95, 15, kDialogCtrlCheck, kAEDlgSmpteRgb),
    Row("Ok", 100, 180, 30, 15, kDialogCtrlButton, kAEDlgOk),
    Row("Cancel", 135, 180, 30, 15, kDialogCtrlButton, kAEDlgCancel),
};
constexpr int kRows = sizeof DialogCtrlArray / sizeof DialogCtrlArray[0];
// Ties the table to the sixteen ids 5000 to 5015, so a row dropped or added by mistake stops the
// build.
static_assert(kRows == 16);

// Any non-zero value counts as set: a stored 7 becomes 0, and the next click makes it 1.
void Toggle(uint8_t& flag) { flag = flag ? 0 : 1; }

// Returns 0 when text was written and 1 when there is nowhere to put it. The buffer must hold
// kDialogTextSize characters; longer text is cut and still ends in a zero.
int PutText(char* out, const char* text) {
  if (!out) return 1;
  std::snprintf(out, kDialogTextSize, "%s", text);
  return 0;
}

}  // namespace

CDialogAEIO::CDialogAEIO() {
  SetControlTable(DialogCtrlArray, kRows);
  mTitle = "QOR Export Settings";
}

bool CDialogAEIO::Open(AEExportMediaInfo* record, PnMediaFileBase* writer) {
  if (!record || !writer) return false;
  record_ = record;
  writer_ = writer;
  // The popup shows the time base chosen before; never chosen, it opens
  // on the first.
  timebase_ = 0;
  // With timebaseChosen zero the loop does not run at all. A default record of 30000/1001
  // therefore opens on entry 0, while the same pair once chosen opens on entry 3. Both numbers are
  // compared, since 24000/1001 and 24000/1000 share their scale.
  for (int i = 0; record->timebaseChosen && i < kAETimebaseCount; ++i)
    if (kAETimebases[i].scale == record->timeScale && kAETimebases[i].rate == record->timeRate)
      timebase_ = i;
  const bool ok = CDialogBase::Open();
  // Dropping the borrowed pointers keeps a later query from touching a record or writer the caller
  // may have destroyed; the handlers test for null and answer with neutral values.
  record_ = nullptr;
  writer_ = nullptr;
  return ok;
}

// Returns 1 for Ok, 2 for Cancel and 0 for everything else. The two buttons are tested before the
// record, so they give their answer even without one.
int CDialogAEIO::DoCommand(unsigned int id, unsigned int index) {
  if (id == kAEDlgOk) return 1;
  if (id == kAEDlgCancel) return 2;
  if (!record_) return 0;
  AEExportMediaInfo& r = *record_;
  switch (id) {
    // ChosenPixelFormat asks the writer with this index, so a new format can also change which
    // matrix and range rows are enabled.
    case kAEDlgFormat: r.imageFormat = static_cast<int32_t>(index); break;
    case kAEDlgTimebase:
      // The index is unsigned, so one comparison also rejects a negative value that was converted.
      // Choosing entry 3 stores 30000 and 1001 and marks the time base as chosen; an index of 8 or
      // more changes nothing.
      if (index < kAETimebaseCount) {
        timebase_ = static_cast<int>(index);
        r.timeScale = kAETimebases[index].scale;
        r.timeRate = kAETimebases[index].rate;
        r.timebaseChosen = 1;
      }
      break;
    // This field is an int32_t, so it cannot be bound to Toggle's uint8_t reference.
    case kAEDlgAudioRender: r.audioInside = r.audioInside ? 0 : 1; break;
    case kAEDlgSdMatrix: r.sdMatrix.type = static_cast<int32_t>(index); break;
    case kAEDlgSdSuperBlack: Toggle(r.sdMatrix.allowSuperBlack); break;
    case kAEDlgSdSuperWhite: Toggle(r.sdMatrix.allowSuperWhite); break;
    case kAEDlgHdMatrix: r.hdMatrix.type = static_cast<int32_t>(index); break;
    case kAEDlgHdSuperBlack: Toggle(r.hdMatrix.allowSuperBlack); break;
    case kAEDlgHdSuperWhite: Toggle(r.hdMatrix.allowSuperWhite); break;
    case kAEDlgSmpteRgb: Toggle(r.assumeSmpteRgb); break;
    default: break;
  }
  return 0;
}

int CDialogAEIO::QueryControlValue(int id) {
  if (!record_) return 0;
  const AEExportMediaInfo& r = *record_;
  switch (id) {
    case kAEDlgFormat: return r.imageFormat;
    case kAEDlgTimebase: return timebase_;
    case kAEDlgAudioRender: return r.audioInside ? 1 : 0;
    case kAEDlgSdMatrix: return r.sdMatrix.type;
    case kAEDlgSdSuperBlack: return r.sdMatrix.allowSuperBlack;
    case kAEDlgSdSuperWhite: return r.sdMatrix.allowSuperWhite;
    case kAEDlgHdMatrix: return r.hdMatrix.type;
    case kAEDlgHdSuperBlack: return r.hdMatrix.allowSuperBlack;
    case kAEDlgHdSuperWhite: return r.hdMatrix.allowSuperWhite;
    case kAEDlgSmpteRgb: return r.assumeSmpteRgb;
    default: return 0;
  }
}

int CDialogAEIO::QueryListControlCount(int id) {
  switch (id) {
    case kAEDlgFormat: return writer_ ? writer_->GetNumImageWriteFormats() : 0;
    case kAEDlgTimebase: return kAETimebaseCount;
    case kAEDlgSdMatrix:
    case kAEDlgHdMatrix: return kAEMatrixCount;
    default: return 0;
  }
}

// Follows PutText's convention: 0 means the text was delivered, 1 that there is no such entry or
// list.
int CDialogAEIO::QueryListControlString(int id, int index, char* out) {
  switch (id) {
    case kAEDlgFormat: {
      PnImageWriteFormatDescription d{};
      if (!writer_ || writer_->GetImageWriteFormatDescription(index, &d) != kPnErrSuccess) return 1;
      // Ends the name by force, so that the %s in PutText cannot run past the array if the writer
      // filled it completely.
      d.name[sizeof d.name - 1] = '\0';
      return PutText(out, d.name);
    }
    case kAEDlgTimebase:
      return index >= 0 && index < kAETimebaseCount ? PutText(out, kAETimebases[index].name) : 1;
    case kAEDlgSdMatrix:
    case kAEDlgHdMatrix:
      return index >= 0 && index < kAEMatrixCount ? PutText(out, kAEMatrixNames[index]) : 1;
    default: return 1;
  }
}

uint32_t CDialogAEIO::ChosenPixelFormat() const {
  PnImageWriteFormatDescription d{};
  if (!record_ || !writer_ ||
      writer_->GetImageWriteFormatDescription(record_->imageFormat, &d) != kPnErrSuccess)
    return 0;
  return d.pixelFormat;
}

// The argument is a row's position in the table, not its id, hence the translation first. A row
// that acts gets the base class's state; one without effect is disabled whatever the base would
// say.
int CDialogAEIO::QueryControlState(int index) {
  const int id = QueryControlId(index);
  bool acts = true;
  // Relies on the ids 5005 to 5012 being contiguous, with the SD block before the HD one. For a
  // 4:2:2 Y'CbCr format, width 720 disables 5009 to 5012, width 1920 disables 5005 to 5008, and
  // width 0 leaves both enabled.
  if (id >= kAEDlgSdMatrixLabel && id <= kAEDlgHdSuperWhite) {
    // The matrix and the legal levels shape Y'CbCr only, each block at
    // its own frame widths.
    const PnPixelLayout* layout = PnFindPixelLayout(ChosenPixelFormat());
    const bool hdBlock = id >= kAEDlgHdMatrixLabel;
    acts = layout && PnIsYuv422(*layout) && (width_ <= 0 || hdBlock == AEExportUsesHdBlock(width_));
  } else if (id == kAEDlgSmpteRgb) {
    // RGB already in SMPTE range is taken as such only by the SMPTE-range
    // layouts, and only frames written into one file carry the assumption.
    const uint32_t code = ChosenPixelFormat();
    acts = continuous_ && (code == kPixFmt_11rQ || code == kPixFmt_10RS);
  }
  return acts ? CDialogBase::QueryControlState(index) : kDialogCtrlDisabled;
}

int CDialogAEIO::QueryStaticString(int id, char* out) {
  const int index = QueryControlNum(id);
  return index < 0 ? 1 : PutText(out, mControls[index].name);
}
