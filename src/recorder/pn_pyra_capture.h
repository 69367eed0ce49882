// PnPyraCapture: the capture engine of one board. It owns the board's
// extended card object, one media writer chosen by file type, the board's
// settings record (pn_pyra_capture_info.h) and the record of a running
// capture, from which its two threads work (capture_threads.h): the capture
// thread moves frames from the card's Carousel into a ring of slots, the
// disk thread hands them to the writer.
//
// The engine turns the dialog's choices into card settings and writer
// choices, claims the card's input stream for the host process, prepares
// a capture (input check, time base, writer, disk budget, ring, Carousel),
// starts and stops it, and draws preview frames.
//
// States: closed -> open (OpenCapture) -> active (ActivateCapture) ->
// queued (QueueCapture) -> capturing (StartCapture) -> active
// (StopCapture) -> open (DeactivateCapture) -> closed (CloseCapture).
// Setters work only when active and neither queued nor capturing (the
// file-type choices also when only open); they take the board's semaphore
// without waiting, so a busy board answers -2 at once.
//
// The engine reads the object that queued a capture (the recorder) only
// through PnCaptureOwner, below: the host's capture parameters and the
// preview's options, buffer and window. Tests drive it with a fake owner.
//
// Every operation returns a PnErr: 0 success, -2 refused or failed, and the
// capture results 2000xx of pn_err_text.h. Text buffers the caller hands in
// hold kPnPyraTextChars elements at least. Nothing throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cardctl/qmx2_card2.h"
#include "device/qmx2_board_scan.h"
#include "device/qmx2_carousel_records.h"
#include "device/rp188.h"
#include "foundation/pn_err.h"
#include "foundation/pn_file_metadata.h"
#include "foundation/pn_time_code.h"
#include "media/pn_media_file_base.h"
#include "media/pn_media_formats.h"
#include "recorder/pn_pyra_capture_info.h"

struct recCapParmsRec8;
struct PNVideoWindowNode;
struct PnYUVTable;
struct PnMediaFormat;

// Which of the two recorder modules the engine serves: QuickTime movies
// (and the image sequences the movie build also offers) or image
// sequences only. Given at construction; one library serves both.
enum class PnRecorderBuild { kMovie, kSequence };

inline constexpr int kPnPyraTextChars = 256;
inline constexpr int kPnPyraRingSlots = 32;
inline constexpr int kPnPyraPathChars = 2048;
inline constexpr uint32_t kPnPyraUnknownAppID = 0x68686868;  // 'hhhh'

// What the engine reads of the recorder that queued a capture. The
// recorder object implements it; its answers may change while a capture
// runs (the display options), so the engine asks each time.
class PnCaptureOwner {
 public:
  virtual ~PnCaptureOwner() = default;
  // The host's 656-byte capture parameters as the recorder copied them.
  virtual const recCapParmsRec8* OwnerCapParms() const = 0;
  // Preview options: display 0 "Off", 1 "While Idle Only", 2 "While
  // Capture Only", 3 "Always"; speed 0 full, 1 half, 2 quarter; width and
  // height 0 to 4 (divisors 1, 2, 4, 8, 16).
  virtual int32_t OwnerDisplayOption() const = 0;
  virtual int32_t OwnerDisplaySpeedOption() const = 0;
  virtual int32_t OwnerDisplayWidthOption() const = 0;
  virtual int32_t OwnerDisplayHeightOption() const = 0;
  // The preview colour table built for the capture's pixel format, or null.
  virtual const PnYUVTable* OwnerPreviewColorTable() const = 0;
  // The preview's RGBA buffer (2048 x 1556 x 4 bytes) and its size.
  virtual uint8_t* OwnerDisplayBuffer() = 0;
  virtual uint32_t OwnerDisplayBufferSize() const = 0;
  // The host view's video window (null without a view), whether display
  // on it has been started, and the view's size.
  virtual PNVideoWindowNode* OwnerVideoWindow() = 0;
  virtual bool OwnerVideoWindowStarted() const = 0;
  virtual void OwnerSetVideoWindowStarted(bool started) = 0;
  virtual void OwnerViewSize(int32_t& width, int32_t& height) const = 0;
};

class PnPyraCapture {
 public:
  explicit PnPyraCapture(PnRecorderBuild build);
  ~PnPyraCapture();
  PnPyraCapture(const PnPyraCapture&) = delete;
  PnPyraCapture& operator=(const PnPyraCapture&) = delete;

  PnRecorderBuild Build() const { return build_; }

  // ==== Lifecycle ===============================================================
  PnErr OpenCapture(const OurBoardInfo* board, int32_t boardIndex, bool buildFlag);
  PnErr CloseCapture();
  PnErr AcquireCard();
  PnErr ReleaseCard();
  PnErr GetCurrentAppID(uint32_t& code);
  PnErr ActivateCapture(PnPyraCaptureInfo* boardRecord);
  PnErr DeactivateCapture();
  PnErr DesktopDisplay(bool enable, bool passThru);

  // ==== Card settings: Num / Get...Name / Get / Set per setting ===============
  int32_t NumVideoFormats();
  PnErr GetVideoFormatName(int32_t index, char* text);
  PnErr GetVideoFormat(int32_t& index);
  PnErr SetVideoFormat(int32_t index);
  int32_t NumSecondVideoInputFormats();
  PnErr GetSecondVideoInputFormatName(int32_t index, char* text);
  PnErr GetSecondVideoInputFormat(int32_t& index);
  PnErr SetSecondVideoInputFormat(int32_t index);
  int32_t NumConvertVideoModes();
  PnErr GetConvertVideoModeName(int32_t index, char* text);
  PnErr GetConvertVideoMode(int32_t& index);
  PnErr SetConvertVideoMode(int32_t index);
  int32_t NumRGBLevels();
  PnErr GetRGBLevelName(int32_t index, char* text);
  PnErr GetRGBLevel(int32_t& index);
  PnErr SetRGBLevel(int32_t index);
  int32_t NumVideoInputs();
  PnErr GetVideoInputName(int32_t index, char* text);
  PnErr GetVideoInput(int32_t& index);
  PnErr SetVideoInput(int32_t index);
  int32_t NumAudioInputs();
  PnErr GetAudioInputName(int32_t index, char* text);
  PnErr GetAudioInput(int32_t& index);
  PnErr SetAudioInput(int32_t index);
  int32_t NumSDI1Outputs();
  PnErr GetSDI1OutputName(int32_t index, char* text);
  PnErr GetSDI1Output(int32_t& index);
  PnErr SetSDI1Output(int32_t index);
  int32_t NumSDI2Outputs();
  PnErr GetSDI2OutputName(int32_t index, char* text);
  PnErr GetSDI2Output(int32_t& index);
  PnErr SetSDI2Output(int32_t index);
  int32_t NumAnalogOutputs();
  PnErr GetAnalogOutputName(int32_t index, char* text);
  PnErr GetAnalogOutput(int32_t& index);
  PnErr SetAnalogOutput(int32_t index);
  int32_t NumAudioLevels();
  PnErr GetAudioLevelName(int32_t index, char* text);
  PnErr GetAudioLevel(int32_t& index);
  PnErr SetAudioLevel(int32_t index);
  int32_t NumTimeCodeInputs();
  PnErr GetTimeCodeInputName(int32_t index, char* text);
  PnErr GetTimeCodeInput(int32_t& index);
  PnErr SetTimeCodeInput(int32_t index);

  PnErr GetVideoFormat(QMX2VideoFormatDescription* desc);
  PnErr GetVideoFormatDesc(int32_t index, QMX2VideoFormatDescription* desc);
  PnErr GetConvertVideoMode(QMX2ConvertVideoModeDescription* desc);
  PnErr GetSecondVideoInputFormat(QMX2SecondVideoInputFormatDescription* desc);
  PnErr GetVideoInput(QMX2VideoInputDescription* desc);
  bool DoesIncomingVideoMatch();

  // ==== Status texts ============================================================
  PnErr GetBoardName(char* text);
  // Whether the card would take the settings a stored record holds.
  bool CardSettingsFit(const PnPyraCaptureInfo& record);
  PnErr GetBoardTypeName(char* text);
  PnErr GetSerialNumber(char* text);
  PnErr GetPyraStatus(char* text);
  PnErr GetCaptureStatus(char* text);

  // ==== Writer choices, per file type =========================================
  int32_t NumCaptureFileTypes();
  PnErr GetCaptureFileTypeName(int32_t type, char* text);
  PnErr GetCaptureFileTypeExt(int32_t type, char* text);
  PnErr GetCaptureFileType(int32_t& type);
  PnErr SetCaptureFileType(int32_t type, bool internal);
  int32_t NumCaptureFileTypeStyles();
  PnErr GetCaptureFileTypeStyleName(int32_t index, char* text);
  PnErr GetCaptureFileTypeStyle(int32_t& index);
  PnErr SetCaptureFileTypeStyle(int32_t index);
  int32_t NumCaptureFileTypeVFormats();
  PnErr GetCaptureFileTypeVFormatName(int32_t index, char* text);
  PnErr GetCaptureFileTypeVFormat(int32_t& index);
  PnErr SetCaptureFileTypeVFormat(int32_t index);
  int32_t NumCaptureFileTypeAFormats();
  PnErr GetCaptureFileTypeAFormatName(int32_t index, char* text);
  PnErr GetCaptureFileTypeAFormat(int32_t& index);
  PnErr SetCaptureFileTypeAFormat(int32_t index);
  int32_t NumCaptureFileTypeATracks();
  PnErr GetCaptureFileTypeATrackName(int32_t index, char* text);
  PnErr GetCaptureFileTypeATrack(int32_t& index);
  PnErr SetCaptureFileTypeATrack(int32_t index);
  bool DoesVideoHaveQuality();
  PnErr GetVidQualityMinMaxDef(int32_t& minimum, int32_t& def, int32_t& maximum);
  int32_t GetVidQuality();
  PnErr SetVidQuality(int32_t quality);

  // ==== Capture parameters ======================================================
  // Folders and clip name as wide texts (at most kPnPyraPathChars - 1).
  PnErr SetVideoDir(const wchar_t* folder);
  PnErr SetAudioDir(const wchar_t* folder);
  PnErr SetDefaultClipName(const wchar_t* name);
  PnErr SetDuration(int32_t frames);
  int32_t GetDuration() const;
  PnErr SetHandles(int32_t frames);
  int32_t GetHandles() const;
  PnErr SetVTRTCInPointOffset(int32_t frames);
  int32_t GetVTRTCInPointOffset() const;
  PnErr SetSeqOffset(const char* text);
  PnErr GetSeqOffset(char* text) const;
  PnErr SetReelName(const char* text);
  PnErr GetReelName(char* text) const;
  bool CanRecordReelName() const { return false; }
  int32_t NumCaptureTypes();
  PnErr GetCaptureTypeName(int32_t index, char* text);
  PnErr GetCaptureType(int32_t& index) const;
  PnErr SetCaptureType(int32_t index);
  PnErr SetPyraCaptureSettings(const PnPyraCaptureInfo* info);
  PnErr GetPyraCaptureSettings(PnPyraCaptureInfo* info) const;
  PnErr SetPyraBestSettings(int32_t index);
  PnErr FillDefaultPyraCaptureSettings(PnPyraCaptureInfo* info, bool buildFlag);

  // ==== Clip queries ============================================================
  // Frames handed to the writer so far (kept frames for the sub-rate 720p
  // formats); the capture ends when it reaches GetFrameLimit.
  int32_t GetFrameCount() const;
  int32_t GetDropFrameCount() const;
  int32_t NumCaptureClips();
  // Clip 0 is the video file (audio only: track 0's file), clip i > 0 an
  // audio file. isSequence: the clip is a frame sequence; isAudio: an
  // audio file.
  PnErr GetCaptureClipName(int32_t index, wchar_t* text, bool& isSequence, bool& isAudio);
  PnErr GetTimeCodeFormat(int32_t& type, int32_t& timeScale, int32_t& frameDuration);

  // ==== Queue, start, stop ======================================================
  PnErr QueueCapture(PnCaptureOwner* owner);
  PnErr StartCapture();
  PnErr StopCapture();

  // One preview step (pn_pyra_capture_preview.cpp): idle mode from the
  // host's idle call, capture mode from the recorder's display thread. -2
  // when the stored card settings are not applied, else 0.
  PnErr Display2Desktop(bool idleMode, uint8_t* displayBuffer, bool bufferGiven,
                        PnCaptureOwner* recorder, PNVideoWindowNode* window);

  // ==== Flags and values the recorder and the dialog read =====================
  bool IsOpen() const { return open_; }
  bool IsActive() const { return active_; }
  bool IsQueued() const { return queued_.load(std::memory_order_acquire); }
  bool IsCapturing() const { return capturing_.load(std::memory_order_acquire); }
  bool HasSerialControl() const { return serialControl_; }
  bool IsSeqCapture() const { return seqCapture_; }
  bool IsDisplay2DesktopEnabled() const { return desktopDisplay_; }
  bool AreSettingsApplied() const { return settingsApplied_; }
  bool IsVideoPresent() const { return videoPresent_; }
  bool IsAudioPresent() const { return audioPresent_; }
  int32_t GetBoardIndex() const { return boardIndex_; }
  // The frame limit of the queued capture in the units of GetFrameCount;
  // -1 for none.
  int32_t GetFrameLimit() const;
  bool IsDiskBudgetKnown() const { return diskBudgetKnown_; }
  int32_t GetDiskFrameBudget() const { return diskFrameBudget_; }
  uint32_t GetAppID() const { return appID_; }
  // The time-code input kind of the stored card settings (0 the deck over
  // RS-422, 1 time code carried by the input); -1 when closed.
  int32_t GetTimeCodeInputKind() const;
  // The first transfer of a capture and its RP 188 record.
  bool IsFirstTransferSeen() const;
  void ClearFirstTransfer();
  bool GetFirstRP188(RP188_STRUCT& record) const;
  // The start time code: the text frames are stamped from, and the flag
  // the recorder sets once its start selector has completed.
  PnErr SetStartTimeCodeText(const char* text);
  PnErr GetStartTimeCodeText(char* text) const;
  void SetStartTimeCodeGiven(bool given);
  bool IsStartTimeCodeGiven() const;
  // The writer's format of the queued capture (pixel format, frame size).
  PnErr GetWriteFormat(PnMediaWriteFormat* format) const;
  // The clip picture size of the selected video format.
  PnErr GetClipPictureSize(int32_t& width, int32_t& height);
  // The first failure that ended the capture early (a writer that failed,
  // an input that gave no frame to keep; 0: none), its words for the user
  // (empty when it has none) and the operating system's error number behind
  // it (0 without one).
  PnErr GetWriterFailure() const;
  std::string GetFailureText() const;
  int GetFailureOsError() const;
  // Whether the clip of the last capture kept no picture (video) or no
  // sample (sound alone) and so was not kept; valid after the stop.
  bool WasClipEmpty() const { return clipEmpty_; }
  // Where the last capture's clip stands on disk, as it is asked: its first
  // file (the movie, the first frame, or the first track's sound) there,
  // gone from a folder that is there, or gone with its folder (someone
  // took them away while the capture ran).
  enum class ClipOnDisk { kThere, kFileGone, kFolderGone };
  ClipOnDisk GetClipOnDisk() const;
  // The card object, for the time-code and pattern calls of the recorder.
  CQMX2Card2& Card() { return card_; }

 private:
  struct Impl;

  // Refused while busy: not open, queued or capturing; and not active.
  bool Busy() const;
  bool BusyOrInactive() const;
  // The board's semaphore, always tried without waiting.
  bool TakeSemaphore();
  void ReleaseSemaphore();
  void SendBlack();
  // The card settings family, by row of its table.
  int32_t SettingCount(int id);
  PnErr SettingName(int id, int32_t index, char* text);
  PnErr SettingGet(int id, int32_t& index);
  PnErr SettingSet(int id, int32_t index);
  // The stored file type, within the table.
  int32_t StoredFileType() const;
  // Writer helpers (pn_pyra_capture_writer.cpp): the format of a file
  // type (null for a type without a writer) and a new writer of it.
  const PnMediaFormat* WriterFormat(int32_t type) const;
  PnMediaFileBase* NewWriter(int32_t type) const;
  PnErr ImageDescription(int32_t index, PnImageWriteFormatDescription* desc);
  // The video formats offered (those the board captures in at the selected
  // format), as indices of the writer's list; the list positions the
  // dialog sees map onto them.
  int32_t WriterVideoFormats();
  int32_t OfferedVideoFormats(int32_t* indices, int32_t capacity);
  int32_t OfferedVideoFormat(int32_t position);  // -1 past the last
  bool Offers(int32_t writerIndex);
  int32_t FirstOffered();
  void StoreVideoFormat(int32_t writerIndex);
  bool QualityRange(int32_t& minimum, int32_t& def, int32_t& maximum);
  bool CardAudioAt96k();
  // Queue helpers (pn_pyra_capture_queue.cpp).
  struct Queue;  // the steps of QueueCapture
  PnErr InitCaptureCarousel();
  void StopThreads();
  void CloseWriter(bool deleteIfEmpty);
  void RemoveClipFolder();
  void WriteSideCar(const PnFileMetaData& fileMeta, const wchar_t* master);
  uint32_t CardFormatFor(uint32_t pixelFormat) const;
  // The preview steps of Display2Desktop (pn_pyra_capture_preview.cpp).
  PnErr PreviewIdle(uint8_t* displayBuffer, bool bufferGiven, PnCaptureOwner* recorder,
                    PNVideoWindowNode* window);
  PnErr PreviewCapture(uint8_t* displayBuffer, PnCaptureOwner* recorder, PNVideoWindowNode* window);

  PnRecorderBuild build_;
  bool open_ = false;
  bool active_ = false;
  bool settingsApplied_ = false;
  bool desktopDisplay_ = false;
  std::atomic<bool> queued_{false};
  std::atomic<bool> capturing_{false};
  bool serialControl_ = false;
  bool seqCapture_ = false;
  bool videoPresent_ = false;
  bool audioPresent_ = false;
  bool rp188Start_ = false;
  int32_t boardIndex_ = -1;
  int32_t frameLimit_ = -1;
  bool diskBudgetKnown_ = false;
  int32_t diskFrameBudget_ = 0;
  bool clipEmpty_ = false;
  uint32_t appID_ = kPnPyraUnknownAppID;
  CQMX2Card2 card_;
  std::unique_ptr<Impl> impl_;
};
