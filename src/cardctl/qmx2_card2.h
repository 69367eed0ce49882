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
  // Takes a record as the current settings without touching the card.
  bool FillQMX2Card2Settings(const QMX2Card2Settings* settings);
  // The board's default choices, each computed from the current settings.
  bool FillDefaultQMX2Card2Settings(QMX2Card2Settings& settings);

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
  bool FillSecondVideoInputFormatPrev(unsigned& index,
                                      QMX2SecondVideoInputFormatDescription& desc);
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

  // Output offsets.
  bool FillVOffset(unsigned& offset);
  bool FillHOffset(unsigned& offset);
  bool GetVOffset(unsigned& offset);
  bool GetHOffset(unsigned& offset);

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
  // False when the primary format has no analog modes.
  bool AnalogOutputList(std::vector<QMX2AnalogOutputDescription>& rows) const;
  // The value of the "None" row a second-format default names (by the
  // primary format alone); false when the default is "Not Available".
  bool SecondFormatDefault(bool output, uint32_t& value) const;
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
  uint32_t savedEveryFrame_ = 0;
  uint32_t savedAudioChannels_ = 0;
  uint32_t savedAudioRate_ = 0;

  CPyra2Routing routing_;
  char boardTypeText_[32] = {};
  char lastError_[256] = {};
  int32_t usageMode_ = 0;
};
