// PnPProCapture: the recorder instance the host holds from open to close.
//
// It owns one capture engine per board found (at most eight), the settings
// blob the host stores with the project, and everything of the preview: the
// host view's video window, the logo, the display buffer, the display
// options and the display thread that draws the newest written frame while
// a capture runs. The entry's selector handlers (module/) reach the engines
// and flags through the accessors below; the settings dialog reads and sets
// the display options.
//
// Everything here runs on the host's thread except the display thread,
// which is steered only through its four flags, by request and
// acknowledgement.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/pn_time_code.h"
#include "hostsdk/pr_recorder.h"
#include "media/pn_media_bmp.h"
#include "recorder/pn_pro_capture_info.h"
#include "recorder/pn_pyra_capture.h"

struct PNVideoWindowNode;
struct PnThread;
struct PnYUVTable;
struct PrErrorSuite;
struct SPBasicSuite;

class PnPProCapture : public PnCaptureOwner {
 public:
  // 2048 x 1556 RGBA: the largest picture a board captures.
  static constexpr int kDisplayBufferBytes = 2048 * 1556 * 4;
  // The logo's place, relative to the host application's Contents folder.
  static constexpr const char* kLogoSubPath = "/Plug-ins/en_US/QOR/qorlogo.bmp";

  PnPProCapture();
  ~PnPProCapture() override;
  PnPProCapture(const PnPProCapture&) = delete;
  PnPProCapture& operator=(const PnPProCapture&) = delete;

  // ---- Lifecycle ------------------------------------------------------------
  // Opens an engine per board found, loads the stored blob (null or foreign:
  // defaults), copies the open parameters and reads the logo. 0; -2 when no
  // board opens. An open object answers 0 at once.
  int OpenCapture(const recOpenParms* open, const PnPProCaptureInfo* stored, PnRecorderBuild build,
                  rmStdParms* stdParms);
  // -2 when not open, else 0. Engines, buffers, logo and window go.
  int CloseCapture();
  bool IsOpen() const { return open_; }

  // ---- Settings blob --------------------------------------------------------
  // -2 when not open or while prepared.
  int SetRecorderSettings(const PnPProCaptureInfo* blob, PnRecorderBuild build);
  // -2 when not open or blob is null.
  int FillDefaultRecorderSettings(PnPProCaptureInfo* blob, PnRecorderBuild build);
  // Not offered: always -2.
  int GetRecorderSettings(PnPProCaptureInfo* blob);
  const PnPProCaptureInfo& GetCaptureInfo() const { return info_; }
  // The per-board record of a board position (null outside 0..7).
  PnPyraCaptureInfo* GetBoardInfo(int board);

  // Runs the settings dialog on the current blob. The host's blob (may be
  // null) is disposed of once a new block of the blob's size has been
  // allocated with the host's memory functions; the new block is returned
  // (the host stores it), null when not open or no block can be had.
  PnPProCaptureInfo* ShowCaptureOptions(void* parent, PnPProCaptureInfo* hostBlob,
                                        rmStdParms* stdParms, PnRecorderBuild build);

  // ---- Capture parameters ---------------------------------------------------
  // -2 when not open; copies the 656-byte record.
  int SetRecCapParms(const recCapParmsRec8* parms);
  const recCapParmsRec8& GetRecCapParms() const { return capParms_; }
  // The open parameters as copied at open (the first 62 bytes hold what the
  // recorder reads; the rest is zero).
  const recOpenParms& GetOpenParms() const { return openParms_; }

  // ---- Engines --------------------------------------------------------------
  int GetNumEngines() const { return engineCount_; }
  int GetCurrentBoard() const { return currentBoard_; }
  // Limited to 0 .. engine count - 1.
  void SetCurrentBoard(int board);
  // The engine of a board position, null outside or without one.
  PnPyraCapture* GetEngine(int board) const;
  PnPyraCapture* GetCurrentEngine() const { return GetEngine(currentBoard_); }

  // A capture has been queued and not yet stopped.
  bool IsPrepared() const { return prepared_.load(std::memory_order_acquire); }
  void SetPrepared(bool prepared) { prepared_.store(prepared, std::memory_order_release); }

  // ---- Host suites held by the recorder -------------------------------------
  PrErrorSuite* GetErrorSuite() const { return errorSuite_; }
  void SetErrorSuite(PrErrorSuite* suite) { errorSuite_ = suite; }
  SPBasicSuite* GetBasicSuite() const { return basicSuite_; }
  void SetBasicSuite(SPBasicSuite* suite) { basicSuite_ = suite; }
  rmStdParms* GetStdParms() const { return stdParms_; }

  // ---- Preview --------------------------------------------------------------
  // The colour table the preview converts the writer's YUV with; the
  // recorder owns it from here on (the old one is freed). Null frees it.
  void SetPreviewTable(PnYUVTable* table);
  void FreePreviewTable() { SetPreviewTable(nullptr); }

  // -2 when not open; else applies the host view and its size.
  int SetDisplayPos(const recDisplayPos* pos);
  // Black (forced, or without a logo), then the logo centred; 0.
  int DrawLogo(bool force);
  PNVideoWindowNode* GetVideoWindow() const { return videoWindow_; }
  bool IsVideoWindowStarted() const { return videoWindowStarted_; }
  void SetVideoWindowStarted(bool started) { videoWindowStarted_ = started; }
  // Whether a logo image was read at open.
  bool HasLogo() const { return logoImage_ != nullptr; }
  int GetViewWidth() const { return viewRect_[2]; }
  int GetViewHeight() const { return viewRect_[3]; }

  // ---- Display thread -------------------------------------------------------
  // 0, or -2 when the thread cannot be made (a running one is stopped first).
  int StartDisplayThread();
  int StopDisplayThread();
  int SuspendDisplayThread();
  int ResumeDisplayThread();
  bool IsDisplayThreadRunning() const { return displayRunning_.load(std::memory_order_acquire); }
  bool IsDisplayThreadSuspended() const {
    return displaySuspended_.load(std::memory_order_acquire);
  }

  // ---- Display options ------------------------------------------------------
  // Each Set refuses (-2) a value outside the list, while prepared, or when
  // not open; each name query answers -2 for an index outside the list.
  int NumDisplayTypes() const { return 2; }
  int GetDisplayTypeName(int index, char* text) const;
  int GetDisplayType() const { return info_.displayType; }
  int SetDisplayType(int value);
  int NumDisplayOptions() const { return 4; }
  int GetDisplayOptionName(int index, char* text) const;
  int GetDisplayOption() const { return info_.displayOption; }
  int SetDisplayOption(int value);
  int NumDisplaySpeedOptions() const { return 3; }
  int GetDisplaySpeedOptionName(int index, char* text) const;
  int GetDisplaySpeedOption() const { return info_.displaySpeedOption; }
  int SetDisplaySpeedOption(int value);
  int NumDisplayCaptureWidthOptions() const { return 5; }
  int GetDisplayCaptureWidthOptionName(int index, char* text) const;
  int GetDisplayCaptureWidthOption() const { return info_.displayWidthOption; }
  int SetDisplayCaptureWidthOption(int value);
  int NumDisplayCaptureHeightOptions() const { return 5; }
  int GetDisplayCaptureHeightOptionName(int index, char* text) const;
  int GetDisplayCaptureHeightOption() const { return info_.displayHeightOption; }
  int SetDisplayCaptureHeightOption(int value);
  bool GetDisplayYUVSurface() const { return info_.displayYUVSurface != 0; }
  int SetDisplayYUVSurface(bool value);

  // ---- Texts kept for a settings window (nothing draws them) ----------------
  int GetPopUpFormat(int& value) const;
  int SetPopUpFormat(int value);
  int GetNumberRange(int& low, int& high) const;
  int SetNumberRange(int low, int high);
  int GetNumber(int& value) const;
  int SetNumber(int value);
  int GetStringText(char* text) const;  // 256 bytes
  int SetStringText(const char* text);
  int GetSubText(char* text) const;  // 256 bytes
  int SetSubText(const char* text);
  int GetTimeCodeFormat(PnTimeCodeFormat& format) const;
  int SetTimeCodeFormat(const PnTimeCodeFormat& format);
  int GetTimeCodeString(char* text) const;  // 32 bytes
  int SetTimeCodeString(const char* text);
  int GetTimeCodeTitle(char* text) const;  // 256 bytes
  int SetTimeCodeTitle(const char* text);
  int CloseGUIVariables() { return 0; }

  // ---- What the engine reads of its owner -----------------------------------
  const recCapParmsRec8* OwnerCapParms() const override { return &capParms_; }
  int32_t OwnerDisplayOption() const override { return info_.displayOption; }
  int32_t OwnerDisplaySpeedOption() const override { return info_.displaySpeedOption; }
  int32_t OwnerDisplayWidthOption() const override { return info_.displayWidthOption; }
  int32_t OwnerDisplayHeightOption() const override { return info_.displayHeightOption; }
  const PnYUVTable* OwnerPreviewColorTable() const override { return previewTable_; }
  uint8_t* OwnerDisplayBuffer() override { return displayBuffer_; }
  uint32_t OwnerDisplayBufferSize() const override { return uint32_t(displayBufferSize_); }
  PNVideoWindowNode* OwnerVideoWindow() override { return videoWindow_; }
  bool OwnerVideoWindowStarted() const override { return videoWindowStarted_; }
  void OwnerSetVideoWindowStarted(bool started) override { videoWindowStarted_ = started; }
  void OwnerViewSize(int32_t& width, int32_t& height) const override {
    width = viewRect_[2];
    height = viewRect_[3];
  }

 private:
  friend void* CaptureDisplayThread(void* recorder);

  void ReadLogo();
  void FreeLogo();
  void DestroyVideoWindow();
  // Starts display on the window (once) with the current engine's size.
  void StartWindowDisplay();
  // Waits for flag to become `value`, 1011 checks 5 ms apart; false when it
  // did not.
  static bool WaitForFlag(const std::atomic<bool>& flag, bool value);
  // A display option may be set: open, not prepared, value in 0..count-1.
  bool MaySetOption(int value, int count) const;

  PnRecorderBuild build_ = PnRecorderBuild::kMovie;
  int engineCount_ = 0;
  int currentBoard_ = 0;
  PnPProCaptureInfo info_{};

  PnYUVTable* previewTable_ = nullptr;
  bool open_ = false;
  int numProcessors_ = 1;
  uint8_t* displayBuffer_ = nullptr;
  int displayBufferSize_ = 0;

  char timeCodeString_[32] = "00:00:00:00";
  char statusText_[3][32] = {"Not Open", "Not Open", "Not Open"};
  char offlineText_[32] = "Offline";
  char timeCodeTexts_[3][32] = {"00:00:00:00", "00:00:00:00", "00:00:00:00"};
  char timeCodeTitle_[256] = "Go To Timecode";
  char stringText_[256] = {};
  char subText_[256] = {};
  int numberLow_ = -1000;
  int numberHigh_ = 1000;
  int number_ = 0;
  int popUpFormat_ = 0;
  PnTimeCodeFormat timeCodeFormat_{};

  bool dialogFlag1_ = true;
  bool dialogFlag2_ = true;
  std::atomic<bool> prepared_{false};
  bool dialogFlag3_ = false;
  bool dialogFlag4_ = false;
  std::atomic<bool> displayStopRequest_{false};
  std::atomic<bool> displaySuspendRequest_{false};
  std::atomic<bool> displaySuspended_{false};
  std::atomic<bool> displayRunning_{false};
  PnThread* displayThread_ = nullptr;

  recOpenParms openParms_{};
  recCapParmsRec8 capParms_{};

  PrErrorSuite* errorSuite_ = nullptr;
  SPBasicSuite* basicSuite_ = nullptr;
  rmStdParms* stdParms_ = nullptr;

  PnPyraCapture* engines_[kPnPProMaxBoards] = {};

  PnMediaBMP logoReader_;
  uint8_t* logoImage_ = nullptr;
  int logoImageSize_ = 0;
  int logoWidth_ = 0;
  int logoHeight_ = 0;
  int logoRowBytes_ = 0;
  uint32_t logoPixelFormat_ = 0;
  int logoOrientation_ = 0;
  int logoOffset_ = 0;

  int viewRect_[4] = {};        // left, top, right, bottom
  recDisplayPos displayPos_{};  // as the host gave it last
  void* view_ = nullptr;        // the view the window was made on
  PNVideoWindowNode* videoWindow_ = nullptr;
  bool videoWindowStarted_ = false;
};

// The host application's main bundle, recorded by the entry at start-up:
// the logo is found beside the host's plug-ins.
extern void* g_hInstance;

// The display thread body (argument: the recorder object).
void* CaptureDisplayThread(void* recorder);
