// CDialogAEIO: the settings dialog of the output modules ("QOR Export
// Settings"). It edits a copy of an options record; the format list is the
// module writer's image write formats.
#pragma once

#include "aeoutput/ae_export_media_info.h"
#include "foundation/dialog_base.h"
#include "media/pn_media_file_base.h"

enum AEExportDialogId : int {
  kAEDlgFormatLabel = 5000,
  kAEDlgFormat = 5001,
  kAEDlgTimebaseLabel = 5002,
  kAEDlgTimebase = 5003,
  kAEDlgAudioRender = 5004,
  kAEDlgSdMatrixLabel = 5005,
  kAEDlgSdMatrix = 5006,
  kAEDlgSdSuperBlack = 5007,
  kAEDlgSdSuperWhite = 5008,
  kAEDlgHdMatrixLabel = 5009,
  kAEDlgHdMatrix = 5010,
  kAEDlgHdSuperBlack = 5011,
  kAEDlgHdSuperWhite = 5012,
  kAEDlgSmpteRgb = 5013,
  kAEDlgOk = 5014,
  kAEDlgCancel = 5015,
};

class CDialogAEIO : public CDialogBase {
 public:
  CDialogAEIO();

  // Shows the dialog modally over the record and the writer (both stay the
  // caller's); true when it ended with Ok. The record holds the edits
  // either way.
  virtual bool Open(AEExportMediaInfo* record, PnMediaFileBase* writer);
  // Whether the module writes its frames into one file (the movie module)
  // rather than a file per frame; only there does the SMPTE-range
  // assumption reach the writer. Set before Open.
  void SetContinuous(bool continuous) { continuous_ = continuous; }
  // The output's frame width (0: not known): the SD matrix and levels act
  // on frames up to 800 pixels wide, the HD ones on wider frames. Set
  // before Open.
  void SetFrameWidth(int32_t width) { width_ = width; }

  int DoCommand(unsigned int id, unsigned int index) override;
  int QueryControlValue(int id) override;
  int QueryListControlCount(int id) override;
  int QueryListControlString(int id, int index, char* out) override;
  int QueryStaticString(int id, char* out) override;
  // A setting that does nothing for the format chosen is disabled.
  int QueryControlState(int index) override;

 private:
  using CDialogBase::Open;

  AEExportMediaInfo* record_ = nullptr;
  PnMediaFileBase* writer_ = nullptr;
  int timebase_ = 0;  // the time base chosen in this showing
  bool continuous_ = false;
  int32_t width_ = 0;

  // The pixel format of the format chosen; 0 when the writer has none.
  uint32_t ChosenPixelFormat() const;
};
