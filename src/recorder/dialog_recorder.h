// CDialogRecorder: the "QOR Capture Settings" dialog the recorder runs for
// the host's options call. It shows and changes, at once, the settings of
// the current board's capture engine and the recorder's display options;
// the recorder keeps or undoes the changes on Ok or Cancel
// (PnPProCapture::ShowCaptureOptions).
#pragma once

#include "foundation/dialog_base.h"

class PnPProCapture;
class PnPyraCapture;

// Control ids.
enum DialogRecorderId : int {
  kRecDlgBoardLabel = 5000,
  kRecDlgBoard = 5001,
  kRecDlgStatus = 5002,
  kRecDlgCaptureHeading = 5003,
  kRecDlgCaptureSeparator = 5004,
  kRecDlgPrimaryLabel = 5005,
  kRecDlgPrimary = 5006,
  kRecDlgSecondaryLabel = 5007,
  kRecDlgSecondary = 5008,
  kRecDlgConversionLabel = 5009,
  kRecDlgConversion = 5010,
  kRecDlgRgbLevelLabel = 5011,
  kRecDlgRgbLevel = 5012,
  kRecDlgVideoInputLabel = 5013,
  kRecDlgVideoInput = 5014,
  kRecDlgAudioInputLabel = 5015,
  kRecDlgAudioInput = 5016,
  kRecDlgSdi1Label = 5017,
  kRecDlgSdi1 = 5018,
  kRecDlgSdi2Label = 5019,
  kRecDlgSdi2 = 5020,
  kRecDlgAnalogLabel = 5021,
  kRecDlgAnalog = 5022,
  kRecDlgMonitorLevelLabel = 5023,
  kRecDlgMonitorLevel = 5024,
  kRecDlgTimeCodeLabel = 5025,
  kRecDlgTimeCode = 5026,
  kRecDlgDisplayHeading = 5027,
  kRecDlgDisplaySeparator = 5028,
  kRecDlgDisplayLabel = 5029,
  kRecDlgDisplay = 5030,
  kRecDlgDisplaySpeedLabel = 5031,
  kRecDlgDisplaySpeed = 5032,
  kRecDlgDisplayWidthLabel = 5033,
  kRecDlgDisplayWidth = 5034,
  kRecDlgDisplayHeightLabel = 5035,
  kRecDlgDisplayHeight = 5036,
  kRecDlgFileHeading = 5037,
  kRecDlgFileSeparator = 5038,
  kRecDlgVideoFormatLabel = 5039,
  kRecDlgVideoFormat = 5040,
  kRecDlgAudioFormatLabel = 5041,
  kRecDlgAudioFormat = 5042,
  kRecDlgAudioTracksLabel = 5043,
  kRecDlgAudioTracks = 5044,
  kRecDlgQualityLabel = 5045,
  kRecDlgQuality = 5046,
  kRecDlgSequenceTypeLabel = 5047,
  kRecDlgSequenceType = 5048,
  kRecDlgSequenceOffsetLabel = 5049,
  kRecDlgSequenceOffset = 5050,
  kRecDlgOk = 5051,
  kRecDlgCancel = 5052,
};

class CDialogRecorder : public CDialogBase {
 public:
  static constexpr int kRows = 53;
  static constexpr int kRefreshMs = 1000;
  // The quality list shows at most this many steps past the minimum.
  static constexpr int kMaxQualityRows = 10;

  CDialogRecorder();
  ~CDialogRecorder() override;

  int Close() override;  // nothing to do
  int QueryControlState(int index) override;
  int QueryControlValue(int id) override;
  int QueryListControlCount(int id) override;
  int QueryListControlString(int id, int n, char* out) override;
  int QueryStaticString(int id, char* out) override;
  int PushString(int id, const char* text) override;
  // Ok: 1, Cancel: 2, every list: 0 (after applying the choice).
  int DoCommand(unsigned int id, unsigned int value) override;

  // Runs the dialog modally on the recorder (borrowed): true when it was
  // closed with Ok. False at once without a recorder.
  virtual bool Open(PnPProCapture* recorder, void* parent);
  // The engine of the recorder's current board; null when the board index
  // is outside 0..7 or the board has no engine.
  virtual PnPyraCapture* QueryPyra();

  // The control table the dialog is built from (kRows rows).
  static const DialogCtrl* ControlTable();

 private:
  // The quality list's minimum and its row count (0 without quality).
  int QualityRows(PnPyraCapture* pyra, int* minimum);

  PnPProCapture* mRecorder = nullptr;
  void* mParent = nullptr;
};
