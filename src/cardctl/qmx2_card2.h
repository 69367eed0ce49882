// CQMX2Card2: the card object the capture plug-in uses for one board. It
// opens the board a board scan described, keeps the identity and settings
// records that the host stores with its project, and describes every card
// setting as a board-dependent list of choices for the settings dialog.
//
// Where things live: the records the host stores in qmx2_card2_records.h;
// one qmx2_card2_*.cpp per family of lists (video formats, second formats,
// video inputs, outputs, other settings); the video-format rows the lists
// are read from in qmx2_video_format_table.h; record texts in
// qmx2_record_text.h. A new choice of an existing setting is a table row;
// a new setting is one family of members below and its list file.
//
// How the lists work (one family of members per setting X):
//   GetNumberofX()            the rows the dialog offers (0 when closed)
//   GetXDescription(i, rec)   row i; always writes a readable record
//   FillXDefault(i, rec)      the default row and its index
//   FillXPrev(i, rec)         the row that carries the previous choice over
//                             after another setting changed; false when the
//                             default must be taken instead
//   GetX(i)                   the index the settings hold
// The lists read the board, the capabilities taken at open and the
// settings already chosen (primary format, second formats, video input,
// SDI 1), always from the current settings. Failures are false results with
// the reason in the last-error text; nothing throws.
//
// Where each list lives: the simple settings in
// qmx2_card2_setting_lists.cpp, the primary formats in
// qmx2_card2_video_formats.cpp (rows in qmx2_video_format_table.cpp), the
// second formats and conversion modes in qmx2_card2_second_formats.cpp, the
// video inputs in qmx2_card2_video_inputs.cpp and the outputs in
// qmx2_card2_outputs.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "cardctl/qmx2_card2_records.h"
#include "device/qmx2_board_scan.h"
#include "device/qmx2_card.h"
#include "device/qmx2_routing.h"

// One row of a list whose rows are a name and a value.
struct QMX2ValueRow {
  const char* name;
  uint32_t value;
};
struct QMX2ValueList {
  const QMX2ValueRow* rows;
  unsigned count;  // what the board offers (rows may hold more)
};

class CQMX2Card2 : public CQMX2Card {
 public:
  CQMX2Card2();
  ~CQMX2Card2() override;
  CQMX2Card2(const CQMX2Card2&) = delete;
  CQMX2Card2& operator=(const CQMX2Card2&) = delete;

  // ==== Opening, identity and the whole settings record =====================

  // Opens the scanned board (its number's low 16 bits, as its type), builds
  // the identity and fills the settings with the board's defaults. The
  // caller's record is only read. False, with "Could Not Open Board", when
  // the board does not open; nothing else changes then.
  bool OpenCard2(int usageMode, const OurBoardInfo* board, uint32_t boardIndex);
  bool CloseCard2();

  bool GetQMX2Card2Identity(QMX2Card2Identity* identity);
  bool GetQMX2Card2Settings(QMX2Card2Settings* settings);
  // Takes a record as the current settings without touching the card. A
  // record that does not fit the board (a primary format row other than
  // the board's row at its index, any index past its list, a kind of input
  // or output the card does not have, an overlay larger than the raster)
  // is refused ("Settings Record Not Valid") and the settings stay as they
  // were.
  bool FillQMX2Card2Settings(const QMX2Card2Settings* settings);
  // Replays a stored record setter by setter in a fixed order, stopping at
  // the first setter that fails; the audio choices only when `applyAudio`.
  // A record that does not fit the board is refused as by
  // FillQMX2Card2Settings before anything reaches the card.
  // `captureUse` says which side (input or output) the card is set up for.
  // An overlay frame is transferred only when the record names the frame
  // this object was given in this process.
  bool SetQMX2Card2Settings(const QMX2Card2Settings* settings, bool applyAudio, bool captureUse);
  // The board's default choices, each computed from the current settings.
  bool FillDefaultQMX2Card2Settings(QMX2Card2Settings& settings);
  // The check of a record from outside, behind FillQMX2Card2Settings and
  // SetQMX2Card2Settings: the primary format row is the board's row at its
  // index, every other chosen index lies in its list as the record's own
  // choices shape it, and the kinds and the overlay are ones the card has.
  // Changes nothing, the last-error text included.
  bool RecordFitsBoard(const QMX2Card2Settings& record);

  // Copies the last-error text (at most 256 bytes with its NUL); "Board Not
  // Opened" on a closed board. Always true.
  bool GetLastError(char* text);
  uint32_t GetBoardIDNumber();

  // ---- Capabilities taken at open ---------------------------------------------
  bool HasOverlay();
  bool HasLUT();
  bool IsRP188TimeCodeSupported();
  bool NeedsRoutingTable() const { return needsRoutingTable_; }
  bool IsPassThruEnabled() const { return passThruEnabled_; }
  bool IsOverlayEnabled();
  bool IsLUTEnabled();
  bool CanConvert1440HDV() const;
  bool CanConvertDVCProHD() const;
  bool CanDoRGBFrameBuffer();
  bool NeedsFixForBug1301();
  bool IsRuRovaruv();
  bool IsVideo2HDMI();

  // ---- Board identity readouts ------------------------------------------------
  uint32_t GetSerialNumberLow();   // register 54; 0 when unreadable
  uint32_t GetSerialNumberHigh();  // register 55
  // Register 54's bytes then register 55's, lowest first, and a NUL (9
  // bytes). True when every character before the first NUL is a letter,
  // digit, blank or '-'; the text is written either way.
  bool GetSerialNumberString(char* text);
  // Date, time and design name of the loaded design (each at most 15
  // characters); all empty and false when the driver has no record.
  bool GetQORDriverInfo(QMX2QORDriverInfo& info);

  // ==== Setting descriptions ===================================================

  // Names and labels.
  bool GetBoardName(char* text);      // the identity's display name
  bool GetBoardTypeName(char* text);  // the scanned board name
  const char* GetVideoInput1Label();
  const char* GetVideoOutput2Label();
  bool GetVideoOutput2Label(char* text);

  // Primary video format.
  int GetNumberofVideoFormats();
  bool GetVideoFormatDescription(unsigned index, QMX2VideoFormatDescription& desc);
  bool GetVideoFormatDescriptionNum(QMX2VideoFormatDescription desc, unsigned& index);
  bool FillVideoFormatDefault(unsigned& index, QMX2VideoFormatDescription& desc);
  bool GetVideoFormat2(unsigned& index);
  bool GetVideoFormatName(QMX2VideoFormat format, char* text);
  // -1 no signal ("Video Input Not Detected"), 0 the input carries the chosen
  // format ("Video Input Valid"), 1 another format (its name).
  int GetIncomingVideoName(char* text);

  // Second input and output formats and the conversion mode.
  bool GetSecondFormatInfo(uint32_t& secondInputIndex, uint32_t& secondOutputIndex,
                           bool& secondFormat);
  int GetNumberofSecondVideoInputFormats();
  bool GetSecondVideoInputFormatDescription(unsigned index,
                                            QMX2SecondVideoInputFormatDescription& desc);
  bool FillSecondVideoInputFormatDefault(unsigned& index,
                                         QMX2SecondVideoInputFormatDescription& desc);
  bool FillSecondVideoInputFormatPrev(unsigned& index, QMX2SecondVideoInputFormatDescription& desc);
  bool GetSecondVideoInputFormat(unsigned& index);
  int GetNumberofSecondVideoOutputFormats();
  bool GetSecondVideoOutputFormatDescription(unsigned index,
                                             QMX2SecondVideoOutputFormatDescription& desc);
  bool FillSecondVideoOutputFormatDefault(unsigned& index,
                                          QMX2SecondVideoOutputFormatDescription& desc);
  bool FillSecondVideoOutputFormatPrev(unsigned& index,
                                       QMX2SecondVideoOutputFormatDescription& desc);
  bool GetSecondVideoOutputFormat(unsigned& index);
  int GetNumberofConvertVideoModes();
  bool GetConvertVideoModeDescription(unsigned index, QMX2ConvertVideoModeDescription& desc);
  bool FillConvertVideoModeDefault(unsigned& index, QMX2ConvertVideoModeDescription& desc);
  bool FillConvertVideoModePrev(unsigned& index, QMX2ConvertVideoModeDescription& desc);
  bool GetConvertVideoMode(unsigned& index);

  // Video input.
  int GetNumberofVideoInputs();
  bool GetVideoInputDescription(unsigned index, QMX2VideoInputDescription& desc);
  bool FillVideoInputDefault(unsigned& index, QMX2VideoInputDescription& desc);
  bool FillVideoInputPrev(unsigned& index, QMX2VideoInputDescription& desc);
  bool GetVideoInput(unsigned& index);

  // SDI 1, SDI 2 (HDMI on the ZAz and the RuRovaruv) and analog outputs.
  int GetNumberofSDI1Outputs();
  bool GetSDI1OutputDescription(unsigned index, QMX2SDIOutputDescription& desc);
  bool FillSDI1OutputDefault(unsigned& index, QMX2SDIOutputDescription& desc);
  bool FillSDI1OutputPrev(unsigned& index, QMX2SDIOutputDescription& desc);
  bool GetSDI1Output(unsigned& index);
  int GetNumberofSDI2Outputs();
  bool GetSDI2OutputDescription(unsigned index, QMX2SDIOutputDescription& desc);
  bool FillSDI2OutputDefault(unsigned& index, QMX2SDIOutputDescription& desc);
  bool FillSDI2OutputPrev(unsigned& index, QMX2SDIOutputDescription& desc);
  bool GetSDI2Output(unsigned& index);
  int GetNumberofAnalogOutputs();
  bool GetAnalogOutputDescription(unsigned index, QMX2AnalogOutputDescription& desc);
  bool FillAnalogOutputDefault(unsigned& index, QMX2AnalogOutputDescription& desc);
  bool FillAnalogOutputPrev(unsigned& index, QMX2AnalogOutputDescription& desc);
  bool GetAnalogOutput(unsigned& index);

  // Sync output.
  int GetNumberofVideoSyncOutputs();
  bool GetVideoSyncOutputDescription(unsigned index, QMX2VideoSyncOutputDescription& desc);
  bool FillVideoSyncOutputDefault(unsigned& index, QMX2VideoSyncOutputDescription& desc);
  bool FillVideoSyncOutputPrev(unsigned& index, QMX2VideoSyncOutputDescription& desc);
  bool GetVideoSyncOutput(unsigned& index);

  // Time-code input.
  int GetNumberofTimeCodeInputs();
  bool GetTimeCodeInputDescription(unsigned index, QMX2TimeCodeInputDescription& desc);
  bool FillTimeCodeInputDefault(unsigned& index, QMX2TimeCodeInputDescription& desc);
  bool GetTimeCodeInput(unsigned& index);

  // Audio input and the tracks each carries.
  int GetNumberofAudioInputs();
  bool GetAudioInputDescription(unsigned index, QMX2AudioInputDescription& desc);
  bool FillAudioInputDefault(unsigned& index, QMX2AudioInputDescription& desc);
  bool GetAudioInput(unsigned& index);
  bool GetMaxAudioTracks(unsigned audioInput, unsigned& tracks);

  // Reference, video limiter, RGB level, audio level.
  int GetNumberofReferences();
  bool GetReferenceDescription(unsigned index, QMX2ReferenceDescription& desc);
  bool FillReferenceDefault(unsigned& index, QMX2ReferenceDescription& desc);
  bool GetReference(unsigned& index);
  int GetNumberofVideoLimiters();
  bool GetVideoLimiterDescription(unsigned index, QMX2VideoLimiterDescription& desc);
  bool FillVideoLimiterDefault(unsigned& index, QMX2VideoLimiterDescription& desc);
  bool GetVideoLimiter(unsigned& index);
  int GetNumberofRGBLevels();
  bool GetRGBLevelDescription(unsigned index, QMX2RGBLevelDescription& desc);
  bool FillRGBLevelDefault(unsigned& index, QMX2RGBLevelDescription& desc);
  bool GetRGBLevel(unsigned& index);
  int GetNumberofAudioLevels();
  bool GetAudioLevelDescription(unsigned index, QMX2AudioLevelDescription& desc);
  bool FillAudioLevelDefault(unsigned& index, QMX2AudioLevelDescription& desc);
  bool GetAudioLevel(unsigned& index);

  // Overlay keying.
  int GetNumberofOverlayVFGOptions();
  bool GetOverlayVFGDescription(unsigned index, QMX2OverlayVDescription& desc);
  bool FillOverlayVFGDefault(unsigned& index, QMX2OverlayVDescription& desc);
  bool GetOverlayVFG(unsigned& index);
  int GetNumberofOverlayVBGOptions();
  bool GetOverlayVBGDescription(unsigned index, QMX2OverlayVDescription& desc);
  bool FillOverlayVBGDefault(unsigned& index, QMX2OverlayVDescription& desc);
  bool GetOverlayVBG(unsigned& index);

  // Test patterns: the names the card's test-pattern renderer offers, in
  // its order (no default, no stored choice).
  int GetNumberofTestPatterns();
  bool GetTestPatternDescription(unsigned index, QMX2TestPatternDescription& desc);

  // Output offsets.
  bool FillVOffset(unsigned& offset);
  bool FillHOffset(unsigned& offset);
  bool GetVOffset(unsigned& offset);
  bool GetHOffset(unsigned& offset);

  // ==== Applying settings ======================================================
  // SetX(index) takes row `index` of X's list, programs the card and records
  // the row and the index in the settings. A setting that does not apply in
  // the current use (input-side settings act only while capture use is set,
  // output-side ones only while it is clear) or to the board returns true
  // and changes nothing, so that a whole record can be replayed in order. A
  // rejected call leaves the settings as they were, with the reason in the
  // last-error text. Where a setter rebuilds the crosspoint routing, a table
  // that does not fit the card or is not taken by it makes the setter fail
  // ("Routing Table Not Loaded"). A setter that re-selects other settings
  // after its own (a cascade) applies every step and fails when one of them
  // failed, keeping that step's reason.
  //
  // The smaller settings live in qmx2_card2_apply.cpp, the formats, input
  // and outputs in qmx2_card2_select.cpp, the routing tables in
  // qmx2_card2_routing.cpp and the picture tools in qmx2_card2_picture.cpp.

  bool SetReference(unsigned index);  // output side
  bool SetRGBLevel(unsigned index);
  // The colour-space converters, dual-link and second-channel bits for the
  // primary format and the RGB level; always true.
  bool SetUpCSC(QMX2RGBLevel level);
  bool SetVideoLimiter(unsigned index);  // output side; recorded only
  bool SetAudioLevel(unsigned index);    // a row past the list: true, unchanged
  bool SetAudioInput(unsigned index);
  bool SetTimeCodeInput(unsigned index);    // input side
  bool SetVideoSyncOutput(unsigned index);  // output side; a row past the list: "Primary"
  bool SetOverlayVFG(unsigned index);       // boards with an overlay mixer
  bool SetOverlayVBG(unsigned index);
  // Output timing offsets; recorded as the card reads them back. During
  // capture use the offsets go to 0 and nothing is recorded.
  bool SetVOffset(unsigned value);
  bool SetHOffset(unsigned value);
  bool SetConvertVideoMode(unsigned index);  // boards with a converter
  bool SetVideoDACMode(QMX2T2VideoDACMode mode);
  // Whether the board's analog converter has a mode (SetVideoDACMode
  // refuses the others before any write).
  bool AnalogDACHasMode(QMX2T2VideoDACMode mode) const;
  // Loops the input to the outputs; false when it is already in that state.
  bool PassThru(bool on);
  // The video processor, field by field (read, change, write back).
  void SetCh1VidProcMode(QMX2Ch1VidProcMode mode);
  void SetCh2OutputMode(QMX2Ch2OutputMode mode);
  void SetForegroundVideoCrosspoint(QMX2Crosspoint crosspoint);
  void SetForegroundKeyCrosspoint(QMX2Crosspoint crosspoint);
  void SetBackgroundVideoCrosspoint(QMX2Crosspoint crosspoint);
  void SetBackgroundKeyCrosspoint(QMX2Crosspoint crosspoint);
  void SetupDefaultVidProc();
  void DisableVidProc();
  // Whether the RuRovaruv's second output (input) format converts.
  bool RuRovaruvHasOutputConvertModes();
  bool RuRovaruvHasInputConvertModes();

  // Primary and second formats, video input and outputs. With `cascade` a
  // format setter re-selects everything that hangs on it, keeping each
  // previous choice where the new lists still have it.
  bool SetVideoFormat2(unsigned index, bool cascade);
  bool SetSecondVideoInputFormat(unsigned index, bool cascade);   // input side
  bool SetSecondVideoOutputFormat(unsigned index, bool cascade);  // output side
  bool SetVideoInput(unsigned index);                             // input side
  bool SetSDI1Output(unsigned index);
  bool SetSDI2Output(unsigned index);
  bool SetAnalogOutput(unsigned index);
  // The standard SDI output 1 or 2 (both with `both`) carries.
  void SetSDIControlReg(unsigned output, bool both);
  void SetHDMIControlReg(unsigned output, bool both);

  // ==== Crosspoint routing ======================================================
  // The builders append to `table` (the caller clears it and loads it): the
  // playback table (frame buffer to the outputs, through the LUT with
  // `lut`) and the capture table (input to the frame buffer, and what the
  // outputs show meanwhile). False when an entry did not fit the table;
  // the output builder on a closed board builds without conversions.
  bool BuildRoutingTableForOutput2(CPyra2Routing& table, QMX2FrameBufferFormat format, bool lut);
  bool BuildRoutingTableForInput2(CPyra2Routing& table, QMX2FrameBufferFormat format);
  // Builds and loads the table for a frame-buffer format: the capture table
  // for input, the playback table (with the LUT enable) for output.
  bool SetRoutingTableForInput(QMX2FrameBufferFormat format);
  bool SetRoutingTableForOutput(QMX2FrameBufferFormat format);
  bool ClearRoutingTableForOutput2(CPyra2Routing& table);

  // ==== Colour bars, LUT and overlay ============================================
  // One line of 100 % colour bars (1920, 1280 or 720 wide) as RGB pixels on
  // every line of `buffer` (width x 4 bytes a line); other widths leave it
  // as it is. Always true.
  bool GenerateColorBars(uint32_t width, uint32_t height, QMX2FrameBufferFormat format,
                         uint8_t* buffer, uint32_t unused);
  // Renders a test pattern in `format` into the capture channel's frame
  // buffer and shows it. By index the channel's frame-buffer format and,
  // where the board routes, the playback routing follow `format` first.
  // False ("Test Pattern Not Found") for a name or index not in the list,
  // and when the pattern could not be rendered or sent.
  bool SendTestPattern(const char* name, QMX2FrameBufferFormat format);
  bool SendTestPattern(uint32_t index, QMX2FrameBufferFormat format);
  // Takes the output LUT (1536 packed words; null: the identity table) into
  // the settings and, when enabling, into the card.
  bool EnableLUT(bool enable, const uint32_t* table);
  bool DisableLUT();  // the settings' LUT enable only
  // Packs three 1024-entry tables into the card's layout (the identity
  // table when any is null). Always true.
  bool BuildQORLut(const uint32_t* first, const uint32_t* second, const uint32_t* third,
                   uint32_t* packed);
  // Keys a frame of the caller's (width x height 32-bit pixels, or none)
  // over the video on channel 2. The frame is copied to the card at once;
  // the object remembers it so that a replayed record can send it again.
  bool EnableOverlay(bool enable, const uint32_t* frame, uint32_t width, uint32_t height,
                     QMX2FrameBufferFormat format, QMX2VideoFrameBufferOrientation orientation);
  bool DisableOverlay();
  bool SetOverlayBG(bool background);
  bool SetOverlayMixer(float percent);  // 0 to 100; other values change nothing
  bool GetOverlayMixer(float& percent);
  bool GetOverlayBG(bool& background);
  // The wipe between foreground and background (positions and widths are
  // 16.16 fractions of the picture).
  bool SetSplitMode(QMX2SplitMode mode);
  QMX2SplitMode GetSplitMode();
  bool SetSplitParameters(int32_t position, int32_t softness);
  bool SetSlitParameters(int32_t position, int32_t width);
  uint32_t GetForegroundVideoCrosspoint();
  uint32_t GetBackgroundVideoCrosspoint();
  uint32_t GetForegroundKeyCrosspoint();
  uint32_t GetBackgroundKeyCrosspoint();
  uint32_t GetCh1VidProcMode();
  uint32_t GetCh2OutputMode();

  // ==== Capture and playback use, single-frame transfer ========================
  // (qmx2_card2_transfer.cpp; the format questions in
  // qmx2_card2_format_queries.cpp.) Activation takes the driver's
  // every-frame register (and, for capture, the audio set-up of channel 1)
  // and deactivation gives it back. Every step of an activation or
  // deactivation is applied; a step that failed makes the result false,
  // with its reason in the last-error text.
  bool ActivateCapture();
  bool DeactivateCapture(bool showBlack, bool restore);
  bool ActivatePlayback(bool showBlack, bool unused = false);
  bool DeactivatePlayback(bool showBlack, bool restore);
  // A black raster to the output; false when it did not get there.
  bool ShowBlackFrame();
  // One frame of `bytes` bytes from the capture channel's access frame,
  // after putting the channel into capture in `format`.
  bool ReadFrame(uint8_t* buffer, uint32_t bytes, QMX2FrameBufferFormat format,
                 QMX2VideoFrameBufferOrientation orientation);
  // A captured frame of width x height 32-bit pixels. The boards without
  // RGB frame buffers capture 8-bit Y'CbCr (the format handed back) and
  // convert it to RGBA, or BGRA with `bgra`. `pictureOffset` says where the
  // 720 x 480 picture starts in a 486-line frame buffer.
  bool GetCaptureFrame(uint32_t width, uint32_t height, QMX2VideoFrameBufferOrientation orientation,
                       QMX2FrameBufferFormat& format, uint32_t& pictureOffset, uint8_t* buffer,
                       bool bgra);
  // One frame into the channel's current output frame, then shown.
  bool WriteFrame(uint8_t* buffer, uint32_t bytes, QMX2FrameBufferFormat format,
                  QMX2VideoFrameBufferOrientation orientation);
  // As WriteFrame, with the LUT (1536 words, or null for none) taken into
  // the settings, into the frame after the one shown: writes alternate
  // between the fourth- and third-last frames of the card.
  bool WriteFrame2(uint8_t* buffer, uint32_t bytes, QMX2FrameBufferFormat format,
                   QMX2VideoFrameBufferOrientation orientation, const uint32_t* lut);
  bool GetCurrentInputFrame(uint32_t& frame);

  // ---- Format questions ----------------------------------------------------------
  // -1 no signal (or closed), 0 the input carries the chosen format, 1 another.
  int32_t IsIncomingVideoValid();
  int32_t GetVideoInputFrameDelay();  // frames, 0 to 2
  float GetVideoOutputFrameDelay();   // frames: 0, 0.5, 1 or 2
  // Where a 720 x 480 picture lies in a 486-line frame buffer, and the
  // bytes of the six lines around it (0 for other pictures).
  bool GetVideoFormat2BufferOffset(QMX2VideoFrameBufferOrientation orientation,
                                   QMX2FrameBufferFormat format, uint32_t& offset);
  uint32_t GetVideoFormat2BufferOffsetSize(QMX2VideoFrameBufferOrientation orientation,
                                           QMX2FrameBufferFormat format);
  // Paints those six lines of `frame` black in the format.
  bool BlackenVideoFormat2BufferOffset(QMX2VideoFrameBufferOrientation orientation,
                                       QMX2FrameBufferFormat format, uint8_t* frame);
  bool CanInputFormat(QMX2VideoFormat video, QMX2FrameBufferFormat buffer);
  bool CanOutputFormat(QMX2VideoFormat video, QMX2FrameBufferFormat buffer);
  bool CanFormatDisplayBottom2Top(QMX2FrameBufferFormat buffer);
  static bool IsFrameBufferFormatRGB(QMX2FrameBufferFormat buffer);

  // ==== Time code and audio input (qmx2_card2_timecode.cpp) =====================
  // Whether the settings take time code from the external LTC port.
  bool IsExternalLTCSelected();
  // The external LTC reader's time code (the ZAz only); false, the record
  // untouched, when there is none.
  bool FillRP188StructWithExternalLTC(RP188_STRUCT& record);
  // The field marks of a record: 0 none, 1, 2, or 3 both.
  static int32_t IsActiveFrame(const RP188_STRUCT& record);
  // "hh:mm:ss:ff" (';' separators for drop frame) into the time-code bits;
  // `fieldKind` 1 to 3 sets the field marks. Always true.
  static bool SetRP188TCText(RP188_STRUCT& record, const char* text, int32_t fieldKind,
                             bool dropFrame);
  // The record's time as "hh:mm:ss:ff" (12 bytes with the NUL). Always true.
  static bool GetRP188TCText(const RP188_STRUCT& record, char* text, bool& dropFrame);
  float GetCurAudioInputHz();

 protected:
  // Sets "Board Not Opened" and gives false on a closed board.
  bool CheckOpen();
  // One default of FillDefaultQMX2Card2Settings: the fill from `index`, the
  // resulting index handed to `store`; a board found closed names the
  // record "Not a Valid Board ID.".
  template <typename Desc, typename StoreIndex>
  bool FillDefaultStep(bool (CQMX2Card2::*fill)(unsigned&, Desc&), Desc& desc, unsigned index,
                       StoreIndex store);
  void SetLastError(const char* text);
  QMX2BoardID BoardID() const { return static_cast<QMX2BoardID>(identity_.boardID); }
  bool IsBoard(QMX2BoardID id) const { return BoardID() == id; }
  bool HasConverter() const { return hasDownConverter_ || hasUpConverter_; }
  // The stored primary format and its clip time scale.
  QMX2VideoFormat PrimaryFormat() const;
  double PrimaryTimeScale() const;

  // The row lists the description members read; each is built from the
  // current settings.
  std::vector<QMX2SecondVideoInputFormatDescription> SecondInputList() const;
  std::vector<QMX2SecondVideoOutputFormatDescription> SecondOutputList() const;
  std::vector<QMX2ConvertVideoModeDescription> ConvertModeList() const;
  std::vector<QMX2VideoInputDescription> VideoInputList() const;
  std::vector<QMX2SDIOutputDescription> SDI1OutputList() const;
  std::vector<QMX2SDIOutputDescription> SDI2OutputList() const;
  // SDI 1 and SDI 2 share how a row is described and how the previous
  // choice carries over (`dualLinkName`: what the dual-link row is called).
  bool SDIOutputDescription(const std::vector<QMX2SDIOutputDescription>& rows, unsigned index,
                            QMX2SDIOutputDescription& desc);
  bool SDIOutputPrev(uint32_t previousKind, const char* dualLinkName, unsigned& index,
                     QMX2SDIOutputDescription& desc);
  // False when the primary format has no analog modes on this board.
  bool AnalogOutputList(std::vector<QMX2AnalogOutputDescription>& rows) const;
  // The value of the "None" row a second-format default names (by the
  // primary format alone); false when the default is "Not Available".
  bool SecondFormatDefault(bool output, QMX2VideoFormat& value) const;
  // Second input and output descriptions share this.
  template <typename Desc>
  bool SecondFormatDescription(const std::vector<Desc>& rows, unsigned index, Desc& desc);
  // Whether the stored second input is converted to the primary format at
  // the input (an "(I)" choice).
  bool SecondInputConverts() const;
  // Whether an output may show the second format.
  bool HasSecondPath() const;
  // GetSecondFormatInfo's answer without the open check.
  void SecondFormatInfo(uint32_t& input, uint32_t& output, bool& secondFormat) const;
  // The four name-and-value settings (RGB level, video limiter, audio
  // level, reference) share their members; a row past the board's list
  // answers the first row and leaves `notFound` as the last error.
  int ValueCount(QMX2ValueList (*list)(QMX2BoardID));
  template <typename Desc>
  bool ValueDescription(QMX2ValueList (*list)(QMX2BoardID), unsigned index, Desc& desc,
                        const char* notFound);
  template <typename Desc>
  bool ValueDefault(QMX2ValueList (*list)(QMX2BoardID), unsigned& index, Desc& desc);
  // A chosen index from the settings; 0 and false on a closed board.
  bool StoredIndex(uint32_t stored, unsigned& index);
  // Audio presence bits of register 24: embedded (22) and AES (21).
  void ReadAudioPresence(bool& embedded, bool& aes);

  // ---- Applying settings ----------------------------------------------------
  // The channel every channel-scoped call uses (the identity's).
  QMX2Channel CaptureChannel() const { return QMX2_CHANNEL1; }
  // The capture channel's frame-buffer format; `fallback` when unreadable.
  QMX2FrameBufferFormat CaptureFrameBufferFormat(QMX2FrameBufferFormat fallback);
  // Builds the table for the current use (capture table during capture
  // use, else the playback table with the LUT enable) for the capture
  // channel's format and loads it.
  bool RebuildRouting();
  bool LoadRoutingTable(CPyra2Routing& table, bool complete);
  // The index a cascade re-selects: the carry-over, or the default.
  template <typename Desc>
  bool CarryOverIndex(bool (CQMX2Card2::*prev)(unsigned&, Desc&),
                      bool (CQMX2Card2::*fill)(unsigned&, Desc&), unsigned& index);
  template <typename Desc>
  bool DefaultIndex(bool (CQMX2Card2::*fill)(unsigned&, Desc&), unsigned& index);
  // SDI 2 again, after SDI 1 changed.
  bool ReselectSDI2();
  // The outputs (and sync output, time code and audio) again, after the
  // video input moved between the primary and the secondary side.
  bool ReselectAfterInput();
  // A cascade's steps: every one is applied; the first that fails decides
  // the result, and its reason (or `failed` when it gave none) is the last
  // error at the end.
  struct CascadeResult {
    bool ok = true;
    char reason[256] = {};
  };
  template <typename Step>
  void CascadeStep(CascadeResult& result, const char* failed, Step&& step);
  bool CascadeEnd(const CascadeResult& result);
  // Whether an output may show the second format (Tavi 3, Tavi 2, ZAz).
  bool SecondaryInUse();
  // Whether the video input list has Primary and Secondary halves.
  bool InputHasSecondaryHalf();
  // The board branches of SetVideoInput; false when the row was rejected.
  bool SetVideoInputTavi(unsigned index, CascadeResult& result);
  bool SetVideoInputZAz(unsigned index, CascadeResult& result);
  bool SetVideoInputRuRovaruv(unsigned index, CascadeResult& result);
  bool SetVideoInputTaviL(unsigned index);
  void RecordVideoInput(unsigned index, const char* name, uint32_t kind, uint32_t ntscJ = 0);
  // A digital input row: reference source, record, embedded-audio pair
  // (2: from the second SDI input or HDMI), input routing.
  void ApplyDigitalInput(unsigned index, const char* name, uint32_t kind, uint32_t reference,
                         int pair, CascadeResult& result);
  bool SetSecondFormat(bool output, unsigned index, bool cascade);
  // SDI output 1 or 2 on the boards where it only switches: the dual-link
  // switch boards and the LH.
  bool SetSDIOutputSwitched(unsigned output, unsigned index);

  // ---- Capture and playback use ----------------------------------------------------
  // Saves register 10022 (and, with `audio`, the audio channel count and
  // rate of channel 1) unless saved already, and claims it for the card;
  // false when a read or the write failed.
  bool ClaimEveryFrame(bool audio);
  // Register write mode 0 for a progressive standard, 1 for the others.
  bool SetWriteModeForStandard();
  // The board's timing and colour set-up for the chosen format: format,
  // colour-space converters, SDI standards, output offsets.
  void ApplyChosenFormat(CascadeResult& result);
  // Deactivation's last steps: free-running reference, the channel back to
  // display, and a black frame when asked.
  void ReturnToDisplay(CascadeResult& result, bool showBlack);
  // What WriteFrame and WriteFrame2 do before their transfer: the chosen
  // format (or only the converters when the card has it), frame-buffer
  // mode 0.
  bool PrepareWrite();
  // What follows a frame written: the settings' LUT (or none),
  // orientation, playback routing, and the frame shown.
  bool FinishWrite(uint32_t frame, QMX2VideoFrameBufferOrientation orientation);
  // The 1536 LUT words into bank 0 of the capture channel, colour
  // correction on; false when the register window is not there.
  bool LoadLutWords(const uint32_t* words);
  // Line pitch, in bytes, of a 525-line frame buffer in `format`; 0 unless
  // the picture is 720 x 480.
  uint32_t SDLinePitch(QMX2FrameBufferFormat format);

  // ---- Overlay -----------------------------------------------------------------
  // The stored frame is this object's own and fits the primary raster.
  bool OverlayFrameFits() const;
  // Whether a record's overlay frame is the one this object was given.
  bool OwnOverlayFrame(uint64_t address, uint32_t width, uint32_t height) const;
  // Channel 2 stays on for the 1080p formats sent over both links.
  bool KeepsChannel2() const;
  // The overlay's routing: the capture or playback table on crosspoint
  // boards, the video processor's crosspoints on the others.
  bool RouteOverlay(bool enabled);
  void OverlayCrosspoints(bool background);
  void PlainCrosspoints();
  bool FormatFitsBoard(const QMX2Card2Settings& record);
  static bool KindsAreTheCards(const QMX2Card2Settings& record);
  bool IndexesFitLists(const QMX2Card2Settings& record);

  QMX2Card2Identity identity_{};
  QMX2Card2Settings settings_{};

  // Capabilities taken at open.
  bool hasAnalogVideoOutput_ = false;
  bool hasAnalogVideoInput_ = false;
  bool hasLUT_ = false;
  bool hasOverlayMixer_ = false;
  bool hasDownConverter_ = false;
  bool hasUpConverter_ = false;
  bool passThruEnabled_ = false;
  bool rp188Supported_ = false;
  bool serialPortControlled_ = false;
  bool needsRoutingTable_ = false;
  bool captureUse_ = false;

  // Driver state saved while the card is in capture or playback use.
  bool everyFrameSaved_ = false;
  bool audioSaved_ = false;  // capture saved the audio set-up with it
  uint32_t savedEveryFrame_ = 0;
  uint32_t savedAudioChannels_ = 0;
  uint32_t savedAudioRate_ = 0;

  CPyra2Routing routing_;
  // The overlay frame this object was given, and its size: the only frame
  // it ever transfers.
  const uint32_t* overlayFrame_ = nullptr;
  uint32_t overlayFrameWidth_ = 0;
  uint32_t overlayFrameHeight_ = 0;
  char boardTypeText_[32] = {};
  char lastError_[256] = {};
  int32_t usageMode_ = 0;
};
