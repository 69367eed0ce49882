// The boards installed: CQMX2BoardScan opens every board it finds, one
// board type and board number after the other, records each one's identity
// and capabilities in an OurBoardInfo, and closes it again, so that a
// finished scan holds no driver connection. Callers read the records by
// index, which is also the board number they open each card with.
#pragma once

#include <cstdint>
#include <vector>

#include "device/qmx2_enums.h"
#include "device/qmx2_status.h"

// Audio descriptions: plain 32-bit values. Sources and destinations are
// four-character codes.
enum AudioSampleRateEnum : uint32_t {};  // samples per second
enum AudioChannelsPerFrameEnum : uint32_t {};
enum AudioBitsPerSampleEnum : uint32_t {};
enum AudioSourceEnum : uint32_t {
  kAudioSourceEmbeddedSDI = 0x69736469,  // 'isdi'
  kAudioSourceAES = 0x69616573,          // 'iaes'
  kAudioSourceAnalog = 0x69616C67,       // 'ialg'
  kAudioDestinationOut = 0x6F757420,     // 'out '
};

// One audio format a board can carry.
struct AudioPhysicalFormat {
  AudioSampleRateEnum sampleRate;
  AudioChannelsPerFrameEnum channelsPerFrame;
  AudioBitsPerSampleEnum bitsPerSample;
  AudioSourceEnum source;
};

// One board found by the scan. Copies carry their own lists.
struct OurBoardInfo {
  QMX2BoardType boardType = QMX2BoardType(0);  // the type it opened as
  QMX2BoardID boardID = QMX2BoardID(0);        // register 50
  uint32_t boardNumber = 0;                    // within its type
  uint32_t scanWord = 0;                       // always 0
  char description[20] = {};                   // "<display name> - <number>", cut to 19

  int16_t numVideoInputs = 0;
  int16_t numVideoOutputs = 0;
  int16_t numAnlgVideoInputs = 0;
  int16_t numAnlgVideoOutputs = 0;
  int16_t numHDMIVideoInputs = 0;
  int16_t numHDMIVideoOutputs = 0;
  int16_t numInputConverters = 0;
  int16_t numOutputConverters = 0;
  int16_t numUpConverters = 0;
  int16_t numDownConverters = 0;
  int16_t downConverterDelay = 0;

  bool canDoIsoConvert = false;
  bool canDoDVCProHD = false;
  bool canDoQREZ = false;
  bool canDoHDV = false;
  bool canDoQuarterExpand = false;
  bool canDoVideoProcessing = false;
  bool canDoDualLink = false;
  bool canDoColorCorrection = false;
  bool canDoProgrammableCSC = false;
  bool canDoRGBPlusAlphaOut = false;
  bool canDoBreakoutBox = false;
  bool canDoProcAmp = false;
  bool canDo2KVideo = false;
  bool canDoProRes = false;
  bool canDo3G = false;
  bool canDoLTCIn = false;
  bool canDoLTCOut = false;
  bool canDoLTCInOnRefPort = false;
  bool canDoStereoOut = false;

  std::vector<AudioSampleRateEnum> sampleRates;
  std::vector<AudioChannelsPerFrameEnum> channelsPerFrame;
  std::vector<AudioBitsPerSampleEnum> bitsPerSample;
  std::vector<AudioSourceEnum> audioSources;
  std::vector<AudioSourceEnum> audioDestinations;

  int16_t numAnalogAudioInputChannels = 0;
  int16_t numAESAudioInputChannels = 0;
  int16_t numEmbeddedAudioInputChannels = 0;
  int16_t numHDMIAudioInputChannels = 0;
  int16_t numAnalogAudioOutputChannels = 0;
  int16_t numAESAudioOutputChannels = 0;
  int16_t numEmbeddedAudioOutputChannels = 0;
  int16_t numHDMIAudioOutputChannels = 0;

  int16_t numDMAEngines = 0;
  uint32_t pingLED = 0;
};

class CQMX2BoardScan {
 public:
  // Empty; scans at once with the type mask when `scan` is set.
  CQMX2BoardScan(bool scan, unsigned short boardTypeMask);
  ~CQMX2BoardScan() = default;
  CQMX2BoardScan(const CQMX2BoardScan& other);
  CQMX2BoardScan& operator=(const CQMX2BoardScan& other);

  // Finds the boards of the mask's types (only 2, 4, 8, 0x40 and 0x80 are
  // tried): numbers 0, 1, ... of each type until one does not open (types
  // 0x40 and 0x80 number 0 only). The list then holds only what this scan
  // found.
  void ScanHardware(unsigned short boardTypeMask);

  // A copy of record `index` (after a new scan with the mask 0xCE when
  // `rescan`); false, `info` untouched, past the last record.
  bool GetBoardInfo(unsigned index, OurBoardInfo& info, bool rescan);
  // Whether a record has the identifier (or type), after a new scan when
  // `rescan`.
  bool BoardIDPresent(QMX2BoardID id, bool rescan);
  bool BoardTypePresent(QMX2BoardType type, bool rescan);

  // The record's counts, flags, DMA engines and ping LED from its board
  // identifier's capabilities.
  void FillVideoAttributes(OurBoardInfo& info);
  // Its audio lists (from the capabilities and, for AES input, register 24
  // of the board being scanned) and its audio channel counts.
  void FillAudioAttributes(OurBoardInfo& info);

  void DumpBoardInfo(OurBoardInfo& info);
  void DumpAudioFormatInfo(const AudioPhysicalFormat& format);

 private:
  void CQMX2CopyMe(const CQMX2BoardScan& other);

  std::vector<OurBoardInfo> boards_;
  uint32_t boardCount_ = 0;
  // Opens each board in turn; closed between boards.
  CQMX2Status status_;
};
