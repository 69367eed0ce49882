// CDialogPlayer: the "Player Settings" dialog. It edits a copy of the
// player's settings; the lists of choices come from the stream manager for
// the card the copy names.
#pragma once

#include "foundation/dialog_base.h"

class CAvStreamMgr;
class CSegPrefs;

// Control ids.
enum DialogPlayerId : int {
  kPlayerDlgBoardLabel = 5000,
  kPlayerDlgBoard = 5001,
  kPlayerDlgAudioLabel = 5002,
  kPlayerDlgAudio = 5003,
  kPlayerDlgOverlayLabel = 5004,
  kPlayerDlgOverlayFirst = 5005,  // 5005-5011: overlay switches 0-6
  kPlayerDlgOverlayLast = 5011,
  kPlayerDlgPrimaryLabel = 5012,
  kPlayerDlgPrimary = 5013,
  kPlayerDlgSecondaryLabel = 5014,
  kPlayerDlgSecondary = 5015,
  kPlayerDlgConversionLabel = 5016,
  kPlayerDlgConversion = 5017,
  kPlayerDlgSdi1Label = 5018,
  kPlayerDlgSdi1 = 5019,
  kPlayerDlgSdi2Label = 5020,
  kPlayerDlgSdi2 = 5021,
  kPlayerDlgHdmiLabel = 5022,
  kPlayerDlgHdmi = 5023,
  kPlayerDlgAnalogLabel = 5024,
  kPlayerDlgAnalog = 5025,
  kPlayerDlgReferenceLabel = 5026,
  kPlayerDlgReference = 5027,
  kPlayerDlgOk = 5029,
  kPlayerDlgCancel = 5030,
  kPlayerDlgSeparatorV = 5032,
  kPlayerDlgSeparatorH = 5033,
  kPlayerDlgHdmiOptionsLabel = 5034,
  kPlayerDlgProtocolLabel = 5035,
  kPlayerDlgProtocol = 5036,
  kPlayerDlgColorSpaceLabel = 5037,
  kPlayerDlgColorSpace = 5038,
  kPlayerDlgAudioChannelsLabel = 5039,
  kPlayerDlgAudioChannels = 5040,
  kPlayerDlgVideoRangeLabel = 5041,
  kPlayerDlgVideoRange = 5042,
  kPlayerDlgFirmware = 5043,
  kPlayerDlgGeneralLabel = 5044,
  kPlayerDlgGeneralFirst = 5045,  // 5045-5047: general switches 0-2
  kPlayerDlgGeneralLast = 5047,
  kPlayerDlgAdvancedLabel = 5048,
  kPlayerDlgSharedOutputLabel = 5049,
  kPlayerDlgSharedOutput = 5050,
  kPlayerDlgColorConversionLabel = 5051,
  kPlayerDlgColorConversion = 5052,
};

class CDialogPlayer : public CDialogBase {
 public:
  static constexpr int kRows = 51;

  CDialogPlayer();

  // Runs the dialog modally on the settings (both borrowed): true when the
  // user confirmed with OK.
  virtual bool Open(CSegPrefs* settings, CAvStreamMgr* streams);
  int Close() override;

  int QueryControlValue(int id) override;
  int QueryControlState(int index) override;
  int QueryListControlCount(int id) override;
  int QueryListControlString(int id, int n, char* out) override;
  int QueryStaticString(int id, char* out) override;
  int DoCommand(unsigned int id, unsigned int value) override;

 private:
  // The card setting a list shows, -1 for none.
  static int CardSettingOf(int id);
  // The list's state for its count of choices (disabled when it offers
  // none, or only one for the secondary format and conversion mode).
  static DialogCtrlState StateForCount(int id, int count);
  // The shared-output mode at a position of the current card's list (-1
  // past its end), and the position of a mode in it (0 when not listed).
  int SharedOutputValueAt(int position);
  int SharedOutputPosition(int value);

  CSegPrefs* mSettings = nullptr;
  CAvStreamMgr* mStreams = nullptr;
};
