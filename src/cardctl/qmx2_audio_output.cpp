/*
 * Plays sound on a card through a ring of samples held in the card's last frame buffer, written by
 * DMA ahead of the position the card reads. Opening fills the identity and the default settings;
 * activation sizes the ring and leaves the output in reset, so that AddAudioSamples can fill it
 * before StartAudio lets the card read. The write offset and the wrap count describe the ring
 * between calls: CanAddAudioSamples holds them against the card's read position to find room, and
 * GetAudioFramesPlayed turns them into video frames by the cadence of samples per frame.
 */
#include "cardctl/qmx2_audio_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cardctl/qmx2_board_naming.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_audio_cadence.h"
#include "device/qmx2_board_caps.h"

namespace {

constexpr const char* kNotOpened = "Board Not Opened";
constexpr unsigned kRegAudioControl = 24;
constexpr unsigned kRegReadPosition = 26;
constexpr unsigned kRegOutputPosition = 28;
constexpr unsigned kRegSerialLow = 54, kRegSerialHigh = 55;
// Mask and shift of one bit go together (1u << 9 with 9); all three bits lie in kRegAudioControl.
constexpr unsigned kResetBit = 1u << 9, kResetShift = 9;
constexpr unsigned kPauseBit = 1u << 11, kPauseShift = 11;
constexpr unsigned kEnableBit = 1u << 12, kEnableShift = 12;

struct RateRow {
  const char* name;
  float rate;
};
// The row number is the sample rate index callers use. Boards other than TAVI3 are offered the
// first row alone, so 48 kHz has to stay first.
constexpr RateRow kSampleRates[] = {{"48kHz", 48000.0f}, {"96kHz", 96000.0f}};

struct LevelRow {
  const char* name;
  uint32_t level;
};
// Each row's level equals its index, and SetQMX2AudioOutputSettings relies on it: it picks the row
// by the level value. Keep the two in step.
constexpr LevelRow kLevels[] = {{"Gain @ 6 dB", 0}, {"Gain @ 0 dB", 1}};
constexpr LevelRow kNoLevel = {"None", 0};

// The video rates samples are counted for, by time scale and frame
// duration; any other pair counts as 59.94.
struct VideoRate {
  uint32_t timeScale, frameDuration;
  QMX2FrameRate rate;
};
constexpr VideoRate kVideoRates[] = {
    {15000, 1000, QMX2_FRAMERATE_1500}, {24000, 1001, QMX2_FRAMERATE_2398},
    {24000, 1000, QMX2_FRAMERATE_2400}, {25000, 1000, QMX2_FRAMERATE_2500},
    {30000, 1000, QMX2_FRAMERATE_3000}, {60000, 1000, QMX2_FRAMERATE_6000},
    {50000, 1000, QMX2_FRAMERATE_5000}, {15000, 1001, QMX2_FRAMERATE_1498},
    {30000, 1001, QMX2_FRAMERATE_2997},
};

const VideoRate* FindRate(uint32_t timeScale, uint32_t frameDuration) {
  for (const VideoRate& r : kVideoRates) {
    if (r.timeScale == timeScale && r.frameDuration == frameDuration) return &r;
  }
  return nullptr;
}

QMX2FrameRate RateOf(uint32_t timeScale, uint32_t frameDuration) {
  const VideoRate* r = FindRate(timeScale, frameDuration);
  return r ? r->rate : QMX2_FRAMERATE_5994;
}

// Samples of the five frames of one cadence cycle.
struct Cadence {
  uint32_t frame[5];
};

Cadence CadenceOf(QMX2FrameRate rate, bool at96k) {
  Cadence c{};
  for (uint32_t i = 0; i < 5; ++i) {
    c.frame[i] = GetAudioSamplesPerFrame(rate, at96k ? QMX2_AUDIO_96K : QMX2_AUDIO_48K, i);
  }
  return c;
}

// Whole frames in `samples`: five per whole cycle, then the frames of the
// cycle whose samples are all there.
uint32_t FramesIn(uint64_t samples, const Cadence& c) {
  uint64_t cycle = 0;
  for (uint32_t n : c.frame) cycle += n;
  // A cadence without samples would divide by zero below.
  if (cycle == 0) return 0;
  uint64_t frames = samples / cycle * 5;
  uint64_t rest = samples % cycle;
  // With 1600 samples in each frame, 17700 samples are two cycles of 8000 (ten frames) and 1700
  // over, which hold one more frame: 11. The last 100 samples count for nothing until their frame
  // is complete.
  for (uint32_t i = 0; i < 5 && rest >= c.frame[i]; ++i) {
    rest -= c.frame[i];
    ++frames;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
}

void Describe(const RateRow& row, QMX2AudioSampleRateDescription& desc) {
  SetRecordText(desc.name, row.name);
  desc.rate = row.rate;
}

void Describe(const LevelRow& row, QMX2AnalogLevelDescription& desc) {
  SetRecordText(desc.name, row.name);
  desc.level = row.level;
}

}  // namespace

CQMX2AudioOutput::CQMX2AudioOutput() { SetRecordText(boardTypeText_, "No Type."); }

CQMX2AudioOutput::~CQMX2AudioOutput() {
  if (BoardOpened()) CloseAudioOutput();
}

// The gate of the calls that need the card: besides answering, it notes the error text that
// GetLastError hands out.
bool CQMX2AudioOutput::CheckOpen() {
  if (BoardOpened()) return true;
  SetLastError(kNotOpened);
  return false;
}

void CQMX2AudioOutput::SetLastError(const char* text) { SetRecordText(lastError_, text); }

bool CQMX2AudioOutput::GetLastError(char* text) {
  if (!BoardOpened()) SetLastError(kNotOpened);
  if (text) CopyRecordText(text, lastError_);
  return true;
}

// ---- Opening and the output -------------------------------------------------------

bool CQMX2AudioOutput::OpenAudioOutput(const OurBoardInfo* board, uint32_t boardIndex) {
  // The null test comes first because the rest of the condition reads the record. The board number
  // is cut to the 16 bits that Open takes.
  if (!board || !Open(static_cast<unsigned short>(board->boardNumber & 0xFFFF), false,
                      board->boardType, nullptr)) {
    SetLastError("Could Not Open Board");
    return false;
  }
  identity_ = QMX2AudioOutputIdentity{};
  identity_.version = kQMX2ControlVersion;
  identity_.boardID = board->boardID;
  identity_.boardType = board->boardType;
  identity_.boardNumber = board->boardNumber;
  identity_.boardIndex = boardIndex;
  const std::string typeText = QMX2BoardTypeText(*board);
  SetRecordText(boardTypeText_, typeText.c_str());
  const std::string display = QMX2BoardDisplayName(boardIndex, typeText);
  SetRecordText(identity_.displayName, display.c_str());
  SetRecordText(identity_.displayName2, display.c_str());
  // Needs the board open, as GetMaxAudioChannels answers 0 otherwise. GetAudioFramesPlayed starts
  // from this count before asking the card for the one in use.
  maxChannels_ = GetMaxAudioChannels();
  active_ = false;
  StartRing();
  return FillDefaultQMX2AudioOutputSettings(settings_);
}

bool CQMX2AudioOutput::CloseAudioOutput() {
  if (!CheckOpen()) return false;
  DeactivateAudioOutput();
  // Cleared here as well, because InitAudioBit can set the bit without an activation, and
  // DeactivateAudioOutput then leaves it alone. The register can be written only while the board
  // is open, so Close comes last.
  WriteRegister(kRegAudioControl, 0, kEnableBit, kEnableShift);
  CQMX2Card::Close();
  return true;
}

// Puts the ring's bookkeeping at its start. The callers set the reset bit first or have just
// opened the board. From here on cycleBytes_ moves in step with writeOffset_, so the bytes written
// since are wrapCount_ x ring size + writeOffset_.
void CQMX2AudioOutput::StartRing() {
  writeOffset_ = 0;
  wrapCount_ = 0;
  cycleBytes_ = 0;
}

bool CQMX2AudioOutput::ActivateAudioOutput(uint32_t channels) {
  if (!CheckOpen()) return false;
  // A second activation changes nothing, a different channel count included; deactivate first to
  // change it.
  if (active_) return true;
  const bool tavi3 = BoardID() == BOARD_ID_TAVI3;
  // The output stays in reset when this method returns. Samples can then be queued from offset 0,
  // and StartAudio begins the playing.
  WriteRegister(kRegAudioControl, 1, kResetBit, kResetShift);
  StartRing();
  SetAudioRate(tavi3 && At96k() ? QMX2_AUDIO_96K : QMX2_AUDIO_48K, QMX2_CHANNEL1);
  WriteRegister(kRegAudioControl, 1, kEnableBit, kEnableShift);
  SetAudioBufferSize(QMX2AudioBufferSize(tavi3 ? 1 : 0), QMX2_CHANNEL1);
  // Must match the buffer size just given to the card: the wrap points of the writes and the count
  // of frames played are both reckoned with it.
  ringSize_ = tavi3 ? kLargeRing : kSmallRing;
  // Six channels are taken as asked; any other request gets the widest layout of the board. Asking
  // for 2 gives 16 on a TAVI3, 8 on a board that can do 8, and 6 elsewhere.
  uint32_t count = 6;
  if (channels != 6) {
    if (tavi3) {
      count = 16;
    } else if (QMX2BoardCanDoAudio8Channels(BoardID())) {
      count = 8;
    }
  }
  SetNumberAudioChannels(count, QMX2_CHANNEL1);
  // SetQMX2AudioOutputSettings stores a level without writing it to the card; this call brings the
  // stored one there.
  SetAnalogLevelOutput(settings_.levelIndex);
  active_ = true;
  return true;
}

bool CQMX2AudioOutput::DeactivateAudioOutput() {
  if (!CheckOpen()) return false;
  if (active_) {
    // Activation gave this board the larger buffer; it goes back to the size the other boards use.
    if (BoardID() == BOARD_ID_TAVI3) SetAudioBufferSize(QMX2AudioBufferSize(0), QMX2_CHANNEL1);
    WriteRegister(kRegAudioControl, 0, kEnableBit, kEnableShift);
    active_ = false;
  }
  return true;
}

// Drops what is queued: the next samples go to offset 0, and the output stays silent until
// StartAudio. The ring size, channels and rate of the activation remain.
void CQMX2AudioOutput::ResetAudioOutput() {
  if (!CheckOpen()) return;
  WriteRegister(kRegAudioControl, 1, kResetBit, kResetShift);
  StartRing();
}

// Sets the bit alone; active_ keeps its value, so a later ActivateAudioOutput still does its full
// setup.
bool CQMX2AudioOutput::InitAudioBit() {
  return CheckOpen() && WriteRegister(kRegAudioControl, 1, kEnableBit, kEnableShift);
}

bool CQMX2AudioOutput::DeinitAudioBit() {
  return CheckOpen() && WriteRegister(kRegAudioControl, 0, kEnableBit, kEnableShift);
}

// The reset bit and the ring's counters are left alone, so playing can resume where it stood.
// IsAudioRunning looks at the reset bit alone and stays true during a pause.
void CQMX2AudioOutput::PauseAudioOutput() {
  if (CheckOpen()) WriteRegister(kRegAudioControl, 1, kPauseBit, kPauseShift);
}

void CQMX2AudioOutput::UnPauseAudioOutput() {
  if (CheckOpen()) WriteRegister(kRegAudioControl, 0, kPauseBit, kPauseShift);
}

void CQMX2AudioOutput::StartAudio(QMX2_GlobalAudioPlaybackMode) {
  // Nothing else takes the output out of the reset that activation and
  // ResetAudioOutput put it in.
  if (CheckOpen()) WriteRegister(kRegAudioControl, 0, kResetBit, kResetShift);
}

bool CQMX2AudioOutput::OutputInReset() {
  unsigned reset = 0;
  ReadRegister(kRegAudioControl, &reset, kResetBit, kResetShift);
  return reset != 0;
}

bool CQMX2AudioOutput::IsAudioRunning() { return CheckOpen() && !OutputInReset(); }

// A byte offset into the ring, comparable with writeOffset_. It does not test for an open board;
// its callers do so first.
uint32_t CQMX2AudioOutput::ReadPosition() {
  unsigned position = 0;
  ReadRegister(kRegReadPosition, &position);
  return position;
}

uint32_t CQMX2AudioOutput::GetHardwareAudioOutputPointer() {
  return CheckOpen() ? ReadPosition() : 0;
}

// Reads another register than ReadPosition does; the ring's bookkeeping does not use this value.
uint32_t CQMX2AudioOutput::GetCurrentHardwareAudioOutputPointer() {
  unsigned position = 0;
  if (CheckOpen()) ReadRegister(kRegOutputPosition, &position);
  return position;
}

uint32_t CQMX2AudioOutput::GetMaxAudioChannels() {
  if (!CheckOpen()) return 0;
  const QMX2BoardID id = BoardID();
  if (!QMX2BoardCanDoAudio(id)) return 0;
  // The widest layout is tested first, so a board that passes several of these tests reports its
  // largest count.
  if (id == BOARD_ID_TAVI3) return 16;
  if (QMX2BoardCanDoAudio8Channels(id)) return 8;
  if (QMX2BoardCanDoAudio6Channels(id)) return 6;
  return 0;
}

// ---- Settings -----------------------------------------------------------------------

int CQMX2AudioOutput::GetNumberofSampleRates() {
  if (!CheckOpen()) return 0;
  return BoardID() == BOARD_ID_TAVI3 ? 2 : 1;
}

bool CQMX2AudioOutput::GetSampleRateDescription(unsigned index,
                                                QMX2AudioSampleRateDescription& desc) {
  // Filled in before the index is tested, so a refused index still leaves a valid description.
  // With the board closed the count is 0 and every index is refused.
  Describe(kSampleRates[0], desc);
  if (index >= static_cast<unsigned>(GetNumberofSampleRates())) return false;
  Describe(kSampleRates[index], desc);
  return true;
}

// Stores the choice in the settings; the card's rate register is not written here but by
// ActivateAudioOutput.
bool CQMX2AudioOutput::SetSampleRate(unsigned index) {
  if (index >= static_cast<unsigned>(GetNumberofSampleRates())) return false;
  Describe(kSampleRates[index], settings_.sampleRate);
  settings_.sampleRateIndex = index;
  return true;
}

bool CQMX2AudioOutput::GetSampleRate(unsigned& index) {
  index = 0;
  if (!CheckOpen()) return false;
  index = settings_.sampleRateIndex;
  return true;
}

bool CQMX2AudioOutput::HasAnalogLevels() const {
  switch (BoardID()) {
    case BOARD_ID_TAVILS:
    case BOARD_ID_TAVILH:
    case BOARD_ID_TAVI3:
    case BOARD_ID_ZAZ:
    case BOARD_ID_RUROVARUV: return true;
    default: return false;
  }
}

int CQMX2AudioOutput::GetNumberofAnalogLevelOutputs() {
  if (!CheckOpen()) return 0;
  return HasAnalogLevels() ? static_cast<int>(std::size(kLevels)) : 0;
}

bool CQMX2AudioOutput::GetAnalogLevelOutputDescription(unsigned index,
                                                       QMX2AnalogLevelDescription& desc) {
  if (!CheckOpen()) {
    Describe(LevelRow{"Not a Valid Board ID.", 0}, desc);
    return false;
  }
  if (!HasAnalogLevels()) {
    // A board without levels answers "None" and true for any index, though its count of levels is
    // 0.
    Describe(kNoLevel, desc);
    return true;
  }
  // An index past the table is described as the first row, and the result is false.
  Describe(kLevels[index < std::size(kLevels) ? index : 0], desc);
  return index < std::size(kLevels);
}

bool CQMX2AudioOutput::SetAnalogLevelOutput(unsigned index) {
  if (!CheckOpen()) return false;
  // Boards without levels have a count of 0, so every index ends here as a success with nothing
  // written. That lets ActivateAudioOutput call this for any board.
  if (index >= static_cast<unsigned>(GetNumberofAnalogLevelOutputs())) return true;
  Describe(kLevels[index], settings_.level);
  settings_.levelIndex = index;
  SetAudioAnalogLevel(QMX2AudioLevel(kLevels[index].level), QMX2_CHANNEL1);
  return true;
}

bool CQMX2AudioOutput::GetAnalogLevelOutput(unsigned& index) {
  index = 0;
  if (!CheckOpen()) return false;
  index = settings_.levelIndex;
  return true;
}

bool CQMX2AudioOutput::GetQMX2AudioOutputSettings(QMX2AudioOutputSettings* settings) {
  if (!CheckOpen() || !settings) return false;
  *settings = settings_;
  return true;
}

// Takes over just the rate and level values; the indexes and names come from the tables, so the
// stored settings stay consistent. A rate the board does not offer keeps the previous one, and any
// level but 1 becomes 0. Nothing is written to the card.
bool CQMX2AudioOutput::SetQMX2AudioOutputSettings(const QMX2AudioOutputSettings* settings) {
  if (!CheckOpen() || !settings) return false;
  const float rate = settings->sampleRate.rate;
  // Exact comparison works because 48000 and 96000 have exact float values.
  if (rate == kSampleRates[0].rate) {
    Describe(kSampleRates[0], settings_.sampleRate);
    settings_.sampleRateIndex = 0;
  } else if (rate == kSampleRates[1].rate && BoardID() == BOARD_ID_TAVI3) {
    Describe(kSampleRates[1], settings_.sampleRate);
    settings_.sampleRateIndex = 1;
  }
  const unsigned level = settings->level.level == 1 ? 1 : 0;
  Describe(kLevels[level], settings_.level);
  settings_.levelIndex = level;
  return true;
}

bool CQMX2AudioOutput::FillQMX2AudioOutputSettings(const QMX2AudioOutputSettings* settings) {
  return SetQMX2AudioOutputSettings(settings);
}

// Fills the caller's record and leaves settings_ alone unless that is the record passed, as
// OpenAudioOutput does.
bool CQMX2AudioOutput::FillDefaultQMX2AudioOutputSettings(QMX2AudioOutputSettings& settings) {
  if (!CheckOpen()) return false;
  settings = QMX2AudioOutputSettings{};
  settings.version = kQMX2ControlVersion;
  Describe(kSampleRates[0], settings.sampleRate);
  settings.sampleRateIndex = 0;
  Describe(kLevels[0], settings.level);
  settings.levelIndex = 0;
  return true;
}

bool CQMX2AudioOutput::GetBoardName(char* text) {
  return text && QMX2CopyBoardText(CheckOpen(), identity_.displayName, text);
}

uint32_t CQMX2AudioOutput::GetSerialNumberLow() {
  unsigned word = 0;
  return CheckOpen() && ReadRegister(kRegSerialLow, &word) ? word : 0;
}

uint32_t CQMX2AudioOutput::GetSerialNumberHigh() {
  unsigned word = 0;
  return CheckOpen() && ReadRegister(kRegSerialHigh, &word) ? word : 0;
}

bool CQMX2AudioOutput::GetSerialNumberString(char* text) {
  if (!text) return false;
  if (!CheckOpen()) {
    // The caller gets an empty text rather than whatever its buffer held.
    text[0] = 0;
    return false;
  }
  return QMX2SerialNumberText(GetSerialNumberLow(), GetSerialNumberHigh(), text);
}

// ---- Samples ------------------------------------------------------------------------------

bool CQMX2AudioOutput::CanAddAudioSamples(uint32_t bytes) {
  if (!CheckOpen()) return false;
  const uint32_t z = ringSize_, w = writeOffset_, r = ReadPosition();
  if (bytes >= z) return false;  // more than the ring can hold
  if (w + bytes >= z) {
    // Wrapping: only while the card plays, and only up to short of R.
    return !OutputInReset() && r <= w && r > w + bytes - z;
  }
  // In reset the card reads nothing, so all up to the ring's end is free. While playing, R at or
  // behind W leaves that stretch free too; R ahead of W must stay beyond the end of the write.
  return OutputInReset() || r <= w || r > w + bytes;
}

bool CQMX2AudioOutput::AddAudioSamples(const uint32_t* samples, uint32_t bytes) {
  if (!CheckOpen() || !samples) return false;
  const uint32_t frames = GetNumberFrameBuffers();
  // Without frame buffers the ring's frame number below would run under zero.
  if (frames == 0 || !CanAddAudioSamples(bytes)) return false;
  const unsigned ringFrame = frames - 1;
  // DmaWrite takes the buffer as words it never writes to.
  auto* source = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(samples));
  const uint32_t z = ringSize_, w = writeOffset_;
  if (w + bytes < z) {
    if (!DmaWrite(QMX2_DMA7, ringFrame, reinterpret_cast<unsigned*>(source), w, bytes, true)) {
      return false;
    }
    writeOffset_ = w + bytes;
  } else {
    // A ring of 1000 with W at 900 takes 200 bytes as a head of 100 at offset 900 and a tail of
    // 100 at offset 0. A write that just reaches the end has no tail, and W becomes 0.
    const uint32_t head = z - w, tail = bytes - head;
    if (!DmaWrite(QMX2_DMA7, ringFrame, reinterpret_cast<unsigned*>(source), w, head, true) ||
        (tail > 0 && !DmaWrite(QMX2_DMA7, ringFrame, reinterpret_cast<unsigned*>(source + head), 0,
                               tail, true))) {
      // The offset and counters have not moved yet, so a repeated call writes to the same place.
      return false;
    }
    writeOffset_ = tail;
  }
  // A write that ends exactly at the ring's end has wrapped too.
  cycleBytes_ += bytes;
  // One subtraction is enough: both the old cycleBytes_ and bytes are below the ring size.
  if (cycleBytes_ >= z) {
    ++wrapCount_;
    cycleBytes_ -= z;
  }
  return true;
}

bool CQMX2AudioOutput::AddAudioSamples(const uint32_t* samples, uint16_t sampleFrames) {
  unsigned channels = 0;
  if (!CheckOpen() || !GetNumberAudioChannels(&channels, QMX2_CHANNEL1)) return false;
  // Four bytes for each channel's sample: 800 sample frames of 16 channels are 51200 bytes. The
  // product is a uint32_t, which selects the overload that counts bytes and not this one again.
  return AddAudioSamples(samples, uint32_t{sampleFrames} * channels * 4);
}

// ---- Frames and samples ------------------------------------------------------------------------

uint32_t CQMX2AudioOutput::GetFrameNumSamples(uint32_t frame, uint32_t timeScale,
                                              uint32_t frameDuration) {
  // The frame number runs through the cadence over and over: frame 7 has the samples of entry 2.
  return CadenceOf(RateOf(timeScale, frameDuration), At96k()).frame[frame % 5];
}

uint32_t CQMX2AudioOutput::ConvertSamplesToFrames(uint64_t samples, uint32_t timeScale,
                                                  uint32_t frameDuration, float sampleRate) {
  // The rate is the caller's, so this works without an open board; any rate other than exactly
  // 96000 counts as 48 kHz.
  return FramesIn(samples, CadenceOf(RateOf(timeScale, frameDuration), sampleRate == 96000.0f));
}

uint32_t CQMX2AudioOutput::GetAudioFramesPlayed(uint32_t timeScale, uint32_t frameDuration) {
  if (!CheckOpen()) return 0;
  const uint64_t z = ringSize_, w = writeOffset_, r = ReadPosition();
  // R at or behind W reads the lap W writes in; ahead of W, the lap
  // before (there is none before the first wrap).
  uint64_t played = wrapCount_ * z + r;
  // With a ring of 1000, one wrap and W at 100, R at 900 is still in the first lap: 1000 + 900 -
  // 1000 = 900 bytes. Once R has wrapped to 50, it is 1050.
  if (r > w && wrapCount_ > 0) played -= z;
  // The channels the card plays, which activation may have set below the
  // board's most.
  unsigned channels = maxChannels_;
  GetNumberAudioChannels(&channels, QMX2_CHANNEL1);
  if (channels == 0) return 0;
  const uint64_t samples = played / (uint64_t{channels} * 4);
  // 60000/1001 is not in the table, being what RateOf falls back to, so it is named here.
  const bool counted =
      FindRate(timeScale, frameDuration) || (timeScale == 60000 && frameDuration == 1001);
  // Other pairs count 1600 samples a frame here, which at 48 kHz is 30 frames a second, and not
  // the 59.94 of the other conversions.
  const Cadence cadence = counted ? CadenceOf(RateOf(timeScale, frameDuration), At96k())
                                  : Cadence{{1600, 1600, 1600, 1600, 1600}};
  return FramesIn(samples, cadence);
}
