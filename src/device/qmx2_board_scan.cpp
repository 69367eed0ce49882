/*
 * Finds the installed boards by opening them one after another and keeps a record of what each can
 * do. ScanHardware drives the work: for each board that opens it reads the identifier, lets the
 * two Fill methods expand that into a record, then closes the board before trying the next. Most
 * of a record comes from the capability tables, and only a few values are read from the open card.
 * The query methods answer from the stored list, so they reflect the last scan unless the caller
 * asks for a new one.
 */
#include "device/qmx2_board_scan.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_enum_strings.h"

namespace {

// The types a scan tries, in this order; the others never open here.
constexpr QMX2BoardType kScannedTypes[] = {BOARDTYPE_TSD, BOARDTYPE_THD, BOARDTYPE_QORTAVI,
                                           BOARDTYPE_RZ1, BOARDTYPE_TESK};
// Bits outside this mask are dropped before the loop, so a type is tried only if it is in both the
// table above and this mask.
constexpr unsigned short kScannableMask = 0xCE;
// Register 24 bit 21: the board's AES input is present.
constexpr uint32_t kAESInputPresent = 1u << 21;

// Narrows a table value to the record's signed 16-bit fields. Values up to 32767 survive
// unchanged; an all-ones "none" value becomes -1.
int16_t Count(uint32_t value) { return static_cast<int16_t>(value); }

}  // namespace

// With scan false no board is opened here, and the list is filled by a later ScanHardware call or
// a query with rescan set.
CQMX2BoardScan::CQMX2BoardScan(bool scan, unsigned short boardTypeMask) {
  if (scan) ScanHardware(boardTypeMask);
}

CQMX2BoardScan::CQMX2BoardScan(const CQMX2BoardScan& other) { CQMX2CopyMe(other); }

CQMX2BoardScan& CQMX2BoardScan::operator=(const CQMX2BoardScan& other) {
  if (this != &other) CQMX2CopyMe(other);
  return *this;
}

void CQMX2BoardScan::CQMX2CopyMe(const CQMX2BoardScan& other) {
  boardCount_ = other.boardCount_;
  // Between scans the status object holds no board, so its members copy
  // as they are.
  status_ = other.status_;
  boards_ = other.boards_;
}

// Replaces the previous results, even when the mask selects nothing and the list ends up empty.
void CQMX2BoardScan::ScanHardware(unsigned short boardTypeMask) {
  boards_.clear();
  boardCount_ = 0;
  boardTypeMask &= kScannableMask;
  for (QMX2BoardType type : kScannedTypes) {
    if (!(boardTypeMask & type)) continue;
    // The RZ1 and the TESK come one to a machine.
    const unsigned last = type == BOARDTYPE_RZ1 || type == BOARDTYPE_TESK ? 0 : 0xFFFF;
    // Numbers are tried from 0 until the first failed open, so a board numbered 2 is not found if
    // number 1 does not open. The counter is wider than the 16-bit board number, which lets it
    // pass 0xFFFF and end the loop instead of wrapping to 0.
    for (unsigned number = 0; number <= last; ++number) {
      if (!status_.Open(static_cast<unsigned short>(number), false, type, nullptr)) break;
      ++boardCount_;
      OurBoardInfo info;
      info.boardType = type;
      info.boardNumber = number;
      // One reading of the identifier names the board and heads its record.
      info.boardID = status_.GetBoardID();
      std::string name;
      GetQMX2BoardString(info.boardID, name);
      // Gives the name, then the number within the type, such as "name - 0" for the first;
      // snprintf cuts a text too long for the buffer.
      std::snprintf(info.description, sizeof(info.description), "%s - %u", name.c_str(), number);
      info.scanWord = status_.GetScanWord();
      // Both calls need info.boardID set, and the audio one also reads a register, so they must
      // run before Close.
      FillVideoAttributes(info);
      FillAudioAttributes(info);
      boards_.push_back(std::move(info));
      status_.Close();
    }
  }
}

// The index is a position in scan order across types, not a board number: with two boards of the
// first type and one of the second, index 2 is the second type's board 0. On false, info is left
// untouched. A rescan covers the full mask, so it replaces the results of a narrower scan.
bool CQMX2BoardScan::GetBoardInfo(unsigned index, OurBoardInfo& info, bool rescan) {
  if (rescan) ScanHardware(kScannableMask);
  if (index >= boards_.size()) return false;
  info = boards_[index];
  return true;
}

bool CQMX2BoardScan::BoardIDPresent(QMX2BoardID id, bool rescan) {
  if (rescan) ScanHardware(kScannableMask);
  return std::any_of(boards_.begin(), boards_.end(),
                     [&](const OurBoardInfo& b) { return b.boardID == id; });
}

bool CQMX2BoardScan::BoardTypePresent(QMX2BoardType type, bool rescan) {
  if (rescan) ScanHardware(kScannableMask);
  return std::any_of(boards_.begin(), boards_.end(),
                     [&](const OurBoardInfo& b) { return b.boardType == type; });
}

// Works from the identifier alone and never touches the card.
void CQMX2BoardScan::FillVideoAttributes(OurBoardInfo& info) {
  const QMX2BoardID id = info.boardID;
  info.numVideoInputs = Count(QMX2BoardGetNumVideoInputs(id));
  info.numVideoOutputs = Count(QMX2BoardGetNumVideoOutputs(id));
  info.numAnlgVideoInputs = Count(QMX2BoardGetNumAnlgVideoInputs(id));
  info.numAnlgVideoOutputs = Count(QMX2BoardGetNumAnlgVideoOutputs(id));
  info.numHDMIVideoInputs = Count(QMX2BoardGetNumHDMIVideoInputs(id));
  info.numHDMIVideoOutputs = Count(QMX2BoardGetNumHDMIVideoOutputs(id));
  info.numInputConverters = Count(QMX2BoardGetNumInputConverters(id));
  info.numOutputConverters = Count(QMX2BoardGetNumOutputConverters(id));
  info.numUpConverters = Count(QMX2BoardGetNumUpConverters(id));
  info.numDownConverters = Count(QMX2BoardGetNumDownConverters(id));
  info.downConverterDelay = Count(QMX2BoardGetDownConverterDelay(id));

  info.canDoIsoConvert = QMX2BoardCanDoIsoConvert(id);
  info.canDoDVCProHD = QMX2BoardCanDoDVCProHD(id);
  info.canDoQREZ = QMX2BoardCanDoQREZ(id);
  info.canDoHDV = QMX2BoardCanDoHDV(id);
  info.canDoQuarterExpand = QMX2BoardCanDoQuarterExpand(id);
  info.canDoVideoProcessing = QMX2BoardCanDoVideoProcessing(id);
  info.canDoDualLink = QMX2BoardCanDoDualLink(id);
  info.canDoColorCorrection = QMX2BoardCanDoColorCorrection(id);
  info.canDoProgrammableCSC = QMX2BoardCanDoProgrammableCSC(id);
  info.canDoRGBPlusAlphaOut = QMX2BoardCanDoRGBPlusAlphaOut(id);
  info.canDoBreakoutBox = QMX2BoardCanDoBreakoutBox(id);
  info.canDoProcAmp = QMX2BoardCanDoProcAmp(id);
  info.canDo2KVideo = QMX2BoardCanDo2KVideo(id);
  info.canDoProRes = QMX2BoardCanDoProRes(id);
  info.canDo3G = QMX2BoardCanDo3G(id);
  info.canDoLTCIn = QMX2BoardCanDoLTCIn(id);
  info.canDoLTCOut = QMX2BoardCanDoLTCOut(id);
  info.canDoLTCInOnRefPort = QMX2BoardCanDoLTCInOnRefPort(id);
  info.canDoStereoOut = QMX2BoardCanDoStereoOut(id);

  info.numDMAEngines = Count(QMX2GetNumDMAEngines(id));
  info.pingLED = QMX2BoardGetPingLED(id);
}

void CQMX2BoardScan::FillAudioAttributes(OurBoardInfo& info) {
  const QMX2BoardID id = info.boardID;
  info.sampleRates.clear();
  info.channelsPerFrame.clear();
  info.bitsPerSample.clear();
  info.audioSources.clear();
  info.audioDestinations.clear();

  if (QMX2BoardCanDoAudio(id)) {
    // Starts at zero so that AES is not listed if the read stores nothing.
    unsigned control = 0;
    status_.ReadAudioControl(&control, QMX2_CHANNEL1);
    info.sampleRates.push_back(AudioSampleRateEnum(48000));
    if (QMX2BoardCanDoAudio96K(id)) info.sampleRates.push_back(AudioSampleRateEnum(96000));
    info.bitsPerSample.push_back(AudioBitsPerSampleEnum(32));
    info.audioSources.push_back(kAudioSourceEmbeddedSDI);
    // Presence is taken from the card here, while the AES channel counts below come from the
    // tables, so the two can differ.
    if (control & kAESInputPresent) info.audioSources.push_back(kAudioSourceAES);
    if (QMX2BoardCanDoAnalogAudio(id)) info.audioSources.push_back(kAudioSourceAnalog);
    info.audioDestinations.push_back(kAudioDestinationOut);
    if (QMX2BoardCanDoAudio2Channels(id)) {
      info.channelsPerFrame.push_back(AudioChannelsPerFrameEnum(2));
    }
    if (QMX2BoardCanDoAudio6Channels(id)) {
      info.channelsPerFrame.push_back(AudioChannelsPerFrameEnum(6));
    }
    if (QMX2BoardCanDoAudio8Channels(id)) {
      info.channelsPerFrame.push_back(AudioChannelsPerFrameEnum(8));
    }
  }

  // Filled in even for a board without audio, whose format and source lists above stay empty.
  info.numAnalogAudioInputChannels = Count(QMX2BoardGetNumAnalogAudioInputChannels(id));
  info.numAESAudioInputChannels = Count(QMX2BoardGetNumAESAudioInputChannels(id));
  info.numEmbeddedAudioInputChannels = Count(QMX2BoardGetNumEmbeddedAudioInputChannels(id));
  info.numHDMIAudioInputChannels = Count(QMX2BoardGetNumHDMIAudioInputChannels(id));
  info.numAnalogAudioOutputChannels = Count(QMX2BoardGetNumAnalogAudioOutputChannels(id));
  info.numAESAudioOutputChannels = Count(QMX2BoardGetNumAESAudioOutputChannels(id));
  info.numEmbeddedAudioOutputChannels = Count(QMX2BoardGetNumEmbeddedAudioOutputChannels(id));
  info.numHDMIAudioOutputChannels = Count(QMX2BoardGetNumHDMIAudioOutputChannels(id));
}

void CQMX2BoardScan::DumpBoardInfo(OurBoardInfo& /*info*/) {}

void CQMX2BoardScan::DumpAudioFormatInfo(const AudioPhysicalFormat& /*format*/) {}
