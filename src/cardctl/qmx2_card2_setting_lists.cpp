// The lists of the simpler settings: RGB level, video limiter, audio level,
// reference, sync output, overlay keying, time-code input and audio input.
#include <array>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_board_caps.h"

namespace {

// Shared name for the record handed back when CheckOpen fails. It goes out together with a false
// result, so a caller that shows the name without testing the result still gets readable text.
constexpr const char* kNotValidBoard = "Not a Valid Board ID.";

// These overloads hide that each record type has its own field and enum for the value, so
// ValueRecord can fill them all the same way. A further record type used with ValueRecord needs an
// overload here, ahead of the template.
void SetValue(QMX2RGBLevelDescription& d, uint32_t v) { d.level = QMX2RGBLevel(v); }
void SetValue(QMX2VideoLimiterDescription& d, uint32_t v) { d.mode = QMX2VideoLimiting(v); }
void SetValue(QMX2AudioLevelDescription& d, uint32_t v) { d.level = QMX2AudioLevel(v); }
void SetValue(QMX2ReferenceDescription& d, uint32_t v) { d.source = QMX2ReferenceSource(v); }

template <typename Desc>
Desc ValueRecord(const char* name, uint32_t value) {
  // The empty braces matter: any field that neither the name nor SetValue fills starts out zeroed
  // instead of holding stack contents.
  Desc d{};
  SetRecordText(d.name, name);
  SetValue(d, value);
  return d;
}

// For records that carry just a name here; fields other than the name keep their initial value.
template <typename Desc>
Desc NamedRecord(const char* name) {
  Desc d{};
  SetRecordText(d.name, name);
  return d;
}

constexpr std::array<QMX2ValueRow, 2> kRGBLevels = {
    {{"CGR", QMX2_RGBLEVEL_FULL}, {"SMPTE", QMX2_RGBLEVEL_SMPTE}}};
// Index and value differ here: index 0 gives value 1 and index 1 gives value 0. Code that needs
// the limiter mode must go through the row and not use the index directly.
constexpr std::array<QMX2ValueRow, 3> kVideoLimiters = {
    {{"All Values", 1}, {"Legal SDI", 0}, {"Legal Broadcast", 2}}};
constexpr std::array<QMX2ValueRow, 2> kAudioLevels = {{{"Gain @ 6 dB", 0}, {"Gain @ 0 dB", 1}}};

// Reference sources: 3 free run, 0 external, 1 and 2 the SDI inputs, 4 the
// analog input, 5 the HDMI input.
constexpr std::array<QMX2ValueRow, 3> kReferences = {
    {{"Free Run", 3}, {"External", 0}, {"Input", 1}}};
// The same index can mean another source on another board: index 3 is value 2 in this table but
// value 5 in the two HDMI tables. An index makes sense only with the table References picks for
// that board.
constexpr std::array<QMX2ValueRow, 4> kReferencesTwoInputs = {
    {{"Free Run", 3}, {"External", 0}, {"Input 1", 1}, {"Input 2", 2}}};
constexpr std::array<QMX2ValueRow, 4> kReferencesHDMI = {
    {{"Free Run", 3}, {"External", 0}, {"Input 1", 1}, {"Input HDMI", 5}}};
constexpr std::array<QMX2ValueRow, 5> kReferencesHDMIAnalog = {
    {{"Free Run", 3}, {"External", 0}, {"Input 1", 1}, {"Input HDMI", 5}, {"Input Analog", 4}}};

// The list points into the array without copying it, so the array must outlive the list; the
// tables here are namespace-scope constants. Passing a smaller count hides rows from the count
// while leaving them readable through the pointer.
template <size_t N>
QMX2ValueList ListOf(const std::array<QMX2ValueRow, N>& rows, unsigned count = N) {
  return {rows.data(), count};
}

constexpr std::array<const char*, 3> kEmbeddedTimeCode = {
    "Embedded  LTC (RP188)", "Embedded  VITC #1 (RP188)", "Embedded  VITC #2 (RP188)"};

QMX2TimeCodeInputDescription TimeCodeRecord(const char* name, uint32_t source) {
  QMX2TimeCodeInputDescription d{};
  d.source = source;
  SetRecordText(d.name, name);
  return d;
}

// The default rate also lands in the placeholder records for a closed board, a missing input or a
// bad index, so a sample rate of 48000 does not by itself mean that the input exists.
QMX2AudioInputDescription AudioRecord(const char* name, float rate = 48000.0f) {
  QMX2AudioInputDescription d{};
  SetRecordText(d.name, name);
  d.sampleRate = rate;
  return d;
}

}  // namespace

// ---- Value lists ------------------------------------------------------------------

namespace {

// The board is ignored, but the parameter has to stay: ValueCount, ValueDescription and
// ValueDefault take these functions through one pointer type.
QMX2ValueList RGBLevels(QMX2BoardID) { return ListOf(kRGBLevels); }
QMX2ValueList VideoLimiters(QMX2BoardID) { return ListOf(kVideoLimiters); }
QMX2ValueList AudioLevels(QMX2BoardID id) {
  const bool analogLevel = QMX2OneOf(id, {BOARD_ID_TAVILS, BOARD_ID_TAVILH, BOARD_ID_TAVI2,
                                          BOARD_ID_TAVI3, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV});
  // On boards outside the set the count is 0, yet the rows still point at the table.
  // ValueDescription and ValueDefault read row 0 regardless of the count, so they find "Gain @ 6
  // dB" there instead of reading through null.
  return ListOf(kAudioLevels, analogLevel ? 2 : 0);
}
QMX2ValueList References(QMX2BoardID id) {
  if (id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2) return ListOf(kReferencesTwoInputs);
  if (id == BOARD_ID_RUROVARUV) return ListOf(kReferencesHDMI);
  if (id == BOARD_ID_ZAZ) return ListOf(kReferencesHDMIAnalog);
  return ListOf(kReferences);
}

}  // namespace

// Takes the list function instead of a finished list, so the board ID is looked up only once the
// open check has passed.
int CQMX2Card2::ValueCount(QMX2ValueList (*list)(QMX2BoardID)) {
  if (!CheckOpen()) return 0;
  return static_cast<int>(list(BoardID()).count);
}

// An index out of range is not a failure here: the caller gets row 0, a true result and the
// notFound text as last error. Asking for RGB level 5 of 2, for example, yields "CGR" and "RGB
// Level Format Not Found". False means the board is not open.
template <typename Desc>
bool CQMX2Card2::ValueDescription(QMX2ValueList (*list)(QMX2BoardID), unsigned index, Desc& desc,
                                  const char* notFound) {
  if (!CheckOpen()) {
    desc = ValueRecord<Desc>(kNotValidBoard, 0);
    return false;
  }
  const QMX2ValueList rows = list(BoardID());
  // Row 0 is read even when the count is 0, so each list function must supply a table with at
  // least one row.
  const QMX2ValueRow& row = rows.rows[index < rows.count ? index : 0];
  desc = ValueRecord<Desc>(row.name, row.value);
  if (index >= rows.count) SetLastError(notFound);
  return true;
}

template <typename Desc>
bool CQMX2Card2::ValueDefault(QMX2ValueList (*list)(QMX2BoardID), unsigned& index, Desc& desc) {
  // Set ahead of the open check, so the caller holds index 0 on failure too.
  index = 0;
  if (!CheckOpen()) {
    desc = ValueRecord<Desc>(kNotValidBoard, 0);
    return false;
  }
  const QMX2ValueRow& row = list(BoardID()).rows[0];
  desc = ValueRecord<Desc>(row.name, row.value);
  return true;
}

// Hands back the stored setting without comparing it with the length of any list; a caller that
// gets an index beyond the list finds out through the description call. On a closed board the
// index is 0 and the result false.
bool CQMX2Card2::StoredIndex(uint32_t stored, unsigned& index) {
  index = 0;
  if (!CheckOpen()) return false;
  index = stored;
  return true;
}

int CQMX2Card2::GetNumberofRGBLevels() { return ValueCount(RGBLevels); }
bool CQMX2Card2::GetRGBLevelDescription(unsigned index, QMX2RGBLevelDescription& desc) {
  return ValueDescription(RGBLevels, index, desc, "RGB Level Format Not Found");
}
bool CQMX2Card2::FillRGBLevelDefault(unsigned& index, QMX2RGBLevelDescription& desc) {
  return ValueDefault(RGBLevels, index, desc);
}
bool CQMX2Card2::GetRGBLevel(unsigned& index) {
  return StoredIndex(settings_.rgbLevelIndex, index);
}

int CQMX2Card2::GetNumberofVideoLimiters() { return ValueCount(VideoLimiters); }
bool CQMX2Card2::GetVideoLimiterDescription(unsigned index, QMX2VideoLimiterDescription& desc) {
  return ValueDescription(VideoLimiters, index, desc, "Video Limit Format Not Found");
}
bool CQMX2Card2::FillVideoLimiterDefault(unsigned& index, QMX2VideoLimiterDescription& desc) {
  return ValueDefault(VideoLimiters, index, desc);
}
bool CQMX2Card2::GetVideoLimiter(unsigned& index) {
  return StoredIndex(settings_.videoLimiterIndex, index);
}

int CQMX2Card2::GetNumberofAudioLevels() { return ValueCount(AudioLevels); }
bool CQMX2Card2::GetAudioLevelDescription(unsigned index, QMX2AudioLevelDescription& desc) {
  return ValueDescription(AudioLevels, index, desc, "Audio Level Not Found");
}
bool CQMX2Card2::FillAudioLevelDefault(unsigned& index, QMX2AudioLevelDescription& desc) {
  return ValueDefault(AudioLevels, index, desc);
}
bool CQMX2Card2::GetAudioLevel(unsigned& index) {
  return StoredIndex(settings_.audioLevelIndex, index);
}

int CQMX2Card2::GetNumberofReferences() { return ValueCount(References); }
bool CQMX2Card2::GetReferenceDescription(unsigned index, QMX2ReferenceDescription& desc) {
  return ValueDescription(References, index, desc, "Reference Input Format Not Found");
}
bool CQMX2Card2::FillReferenceDefault(unsigned& index, QMX2ReferenceDescription& desc) {
  return ValueDefault(References, index, desc);
}
bool CQMX2Card2::GetReference(unsigned& index) {
  return StoredIndex(settings_.referenceIndex, index);
}

// ---- Sync output ------------------------------------------------------------------

int CQMX2Card2::GetNumberofVideoSyncOutputs() {
  // Counted even on a closed board: the primary output always exists.
  CheckOpen();
  // The board ID alone is not enough for two outputs: BoardOpened must hold as well, so a listed
  // board that is not open counts 1.
  return QMX2OneOf(BoardID(), {BOARD_ID_TAVILH, BOARD_ID_ZAZ, BOARD_ID_TAVI3, BOARD_ID_TAVI2}) &&
                 BoardOpened()
             ? 2
             : 1;
}

bool CQMX2Card2::GetVideoSyncOutputDescription(unsigned index,
                                               QMX2VideoSyncOutputDescription& desc) {
  if (!CheckOpen()) {
    desc = NamedRecord<QMX2VideoSyncOutputDescription>(kNotValidBoard);
    return false;
  }
  // The index check below relies on GetNumberofVideoSyncOutputs returning at most 2, the length of
  // this table. Raising that count means adding a name here.
  static constexpr const char* kNames[] = {"Primary", "Secondary (if present)"};
  if (index < static_cast<unsigned>(GetNumberofVideoSyncOutputs())) {
    desc = NamedRecord<QMX2VideoSyncOutputDescription>(kNames[index]);
    return true;
  }
  // Unlike ValueDescription, an index out of range fails here: the record gets a message instead
  // of row 0, and the result is false.
  desc = NamedRecord<QMX2VideoSyncOutputDescription>("Not a Valid Video Sync Output.");
  SetLastError("SDI Format Not Found");
  return false;
}

bool CQMX2Card2::FillVideoSyncOutputDefault(unsigned& index, QMX2VideoSyncOutputDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = NamedRecord<QMX2VideoSyncOutputDescription>(kNotValidBoard);
    return false;
  }
  desc = NamedRecord<QMX2VideoSyncOutputDescription>("Primary");
  return true;
}

// Both paths return false. With the board open, index and desc are left untouched, so a caller
// must not read them as a previous setting; on a closed board they are overwritten with 0 and the
// message.
bool CQMX2Card2::FillVideoSyncOutputPrev(unsigned& index, QMX2VideoSyncOutputDescription& desc) {
  // The sync output never carries over: the caller takes the default.
  if (!CheckOpen()) {
    index = 0;
    desc = NamedRecord<QMX2VideoSyncOutputDescription>(kNotValidBoard);
  }
  return false;
}

bool CQMX2Card2::GetVideoSyncOutput(unsigned& index) {
  return StoredIndex(settings_.videoSyncOutputIndex, index);
}

// ---- Overlay keying ------------------------------------------------------------------

namespace {

// The index is the keying mode the mixer takes: 0 full image, 1
// pre-multiplied alpha, 2 unshaped.
const char* OverlayName(bool mixer, unsigned index) {
  static constexpr const char* kNames[] = {"Full Image", "Pre-Mult Alpha", "UnShaped"};
  // Every index from 2 up reads as "UnShaped", so 7 gives the same name as 2 and the table is not
  // overrun. Without a mixer the index plays no part.
  return mixer ? kNames[index < 2 ? index : 2] : "None";
}

}  // namespace

int CQMX2Card2::GetNumberofOverlayVFGOptions() {
  if (!CheckOpen()) return 0;
  // The 3 has to match the number of names in OverlayName.
  return hasOverlayMixer_ ? 3 : 0;
}

// Foreground and background offer the same modes, so the background calls forward to the
// foreground ones; a change to the foreground list changes both.
int CQMX2Card2::GetNumberofOverlayVBGOptions() { return GetNumberofOverlayVFGOptions(); }

bool CQMX2Card2::GetOverlayVFGDescription(unsigned index, QMX2OverlayVDescription& desc) {
  if (!CheckOpen()) {
    desc = NamedRecord<QMX2OverlayVDescription>(kNotValidBoard);
    return false;
  }
  // The index is not checked against the count: with the board open the result is true for any
  // index, and OverlayName settles the text.
  desc = NamedRecord<QMX2OverlayVDescription>(OverlayName(hasOverlayMixer_, index));
  return true;
}

bool CQMX2Card2::GetOverlayVBGDescription(unsigned index, QMX2OverlayVDescription& desc) {
  return GetOverlayVFGDescription(index, desc);
}

bool CQMX2Card2::FillOverlayVFGDefault(unsigned& index, QMX2OverlayVDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = NamedRecord<QMX2OverlayVDescription>(kNotValidBoard);
    return false;
  }
  // The foreground starts at pre-multiplied alpha when there is a mixer, whereas the background
  // default below stays at 0, full image. Without a mixer the index is 0 and the name "None".
  index = hasOverlayMixer_ ? 1 : 0;
  desc = NamedRecord<QMX2OverlayVDescription>(OverlayName(hasOverlayMixer_, index));
  return true;
}

bool CQMX2Card2::FillOverlayVBGDefault(unsigned& index, QMX2OverlayVDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = NamedRecord<QMX2OverlayVDescription>(kNotValidBoard);
    return false;
  }
  desc = NamedRecord<QMX2OverlayVDescription>(OverlayName(hasOverlayMixer_, 0));
  return true;
}

bool CQMX2Card2::GetOverlayVFG(unsigned& index) {
  return StoredIndex(settings_.overlayForegroundIndex, index);
}

bool CQMX2Card2::GetOverlayVBG(unsigned& index) {
  return StoredIndex(settings_.overlayBackgroundIndex, index);
}

// ---- Time-code input ---------------------------------------------------------------------
// With the serial port under control the deck's time code comes first; the
// card's RP 188 reader offers the embedded codes and, at index 4, the
// external LTC port (which the count shows only on the ZAz and the
// RuRovaruv).

int CQMX2Card2::GetNumberofTimeCodeInputs() {
  if (!CheckOpen()) return 0;
  const int rp188 = rp188Supported_ ? 3 : 0;
  const int serial = serialPortControlled_ ? 1 : 0;
  const int ltcPort = HasHDMISecondOutput(BoardID()) ? 1 : 0;
  // With serial control, the RP 188 reader and the LTC port all present this is 1 + 3 + 1 = 5,
  // which covers indexes 0 to 4 of the description.
  return serial + rp188 + ltcPort;
}

bool CQMX2Card2::GetTimeCodeInputDescription(unsigned index, QMX2TimeCodeInputDescription& desc) {
  if (!CheckOpen()) {
    desc = TimeCodeRecord(kNotValidBoard, QMX2_TIMECODE_SERIAL);
    return false;
  }
  // Having no inputs counts as a valid answer, hence true. The serial source in this record is a
  // filler, as it is in the failure records, and does not say that a serial port is there.
  if (!serialPortControlled_ && !rp188Supported_) {
    desc = TimeCodeRecord("No TimeCode Inputs.", QMX2_TIMECODE_SERIAL);
    return true;
  }
  // The serial row pushes the embedded rows down by one. Index 2 is VITC #1 with serial control (2
  // - 1 = 1) but VITC #2 without it (2 - 0 = 2), so a stored index changes meaning when serial
  // control is switched.
  const unsigned first = serialPortControlled_ ? 1 : 0;  // the first embedded row
  if (serialPortControlled_ && index == 0) {
    desc = TimeCodeRecord("RS422", QMX2_TIMECODE_SERIAL);
    return true;
  }
  if (rp188Supported_ && index >= first && index < first + kEmbeddedTimeCode.size()) {
    desc = TimeCodeRecord(kEmbeddedTimeCode[index - first], QMX2_TIMECODE_RP188);
    return true;
  }
  // Index 4 is the first one past the serial row and the three embedded rows. This test does not
  // look at the board type, so the name is given on boards whose count leaves the port out.
  if (rp188Supported_ && serialPortControlled_ && index == 4) {
    desc = TimeCodeRecord("External LTC Port", QMX2_TIMECODE_RP188);
    return true;
  }
  desc = TimeCodeRecord("Not a Valid TimeCode Input.", QMX2_TIMECODE_SERIAL);
  return false;
}

bool CQMX2Card2::FillTimeCodeInputDefault(unsigned& index, QMX2TimeCodeInputDescription& desc) {
  if (!CheckOpen()) {
    index = 0;
    desc = TimeCodeRecord(kNotValidBoard, QMX2_TIMECODE_SERIAL);
    return false;
  }
  if (!serialPortControlled_ && !rp188Supported_) {
    // Nothing to choose: the index stays as it is.
    desc = TimeCodeRecord("No TimeCode Inputs.", QMX2_TIMECODE_SERIAL);
    return true;
  }
  index = 0;
  // The result can be ignored: the test above left at least one of serial control and RP 188, and
  // either one gives index 0 a row, "RS422" or the first embedded code.
  GetTimeCodeInputDescription(0, desc);
  return true;
}

bool CQMX2Card2::GetTimeCodeInput(unsigned& index) {
  return StoredIndex(settings_.timeCodeInputIndex, index);
}

// ---- Audio input -----------------------------------------------------------------------

void CQMX2Card2::ReadAudioPresence(bool& embedded, bool& aes) {
  unsigned control = 0;
  // A failed read counts as no embedded and no AES audio, so callers see an absent input instead
  // of an error.
  if (!ReadRegister(RegAudControl, &control)) control = 0;
  embedded = (control & (1u << 22)) != 0;
  aes = (control & (1u << 21)) != 0;
}

int CQMX2Card2::GetNumberofAudioInputs() {
  if (!CheckOpen()) return 0;
  const QMX2BoardID id = BoardID();
  if (!QMX2BoardCanDoAudio(id)) return 0;
  const int analog = QMX2BoardCanDoAnalogAudio(id) ? 1 : 0;
  // The counts follow the board type and its analog capability; the presence bits in the audio
  // register are not consulted. With analog, this sum is 3 + 1 + 1 = 5.
  if (HasHDMISecondOutput(id)) return 3 + 1 + analog;
  if (id == BOARD_ID_TAVI3) return 2 + 2 + 1 + analog;
  if (QMX2OneOf(id, {BOARD_ID_TAVI2, BOARD_ID_TAVILS, BOARD_ID_TAVILH})) return 2 + 1 + analog;
  return 2 + analog;
}

bool CQMX2Card2::GetAudioInputDescription(unsigned index, QMX2AudioInputDescription& desc) {
  if (!CheckOpen()) {
    desc = AudioRecord(kNotValidBoard);
    return false;
  }
  const QMX2BoardID id = BoardID();
  const bool analog = QMX2BoardCanDoAnalogAudio(id);
  bool embedded = false, aes = false;
  ReadAudioPresence(embedded, aes);
  // A board without audio has nothing to name either.
  if (!QMX2BoardCanDoAudio(id) || (!embedded && !aes && !analog)) {
    desc = AudioRecord("No Audio Inputs.");
    return true;
  }

  struct AudioRow {
    const char* name;
    float rate;
  };
  // GetMaxAudioTracks works from row positions, not names: rows 0 and 1 here get the digital track
  // count, rows 2 to 4 get two tracks. Moving a row means changing that method too.
  static constexpr AudioRow kZAz[] = {{"Embedded SDI", 48000},
                                      {"Embedded HDMI", 48000},
                                      {"Digital AES/EBU - XLR", 48000},
                                      {"Digital AES/EBU - BNC", 48000},
                                      {"Analog", 48000}};
  static constexpr AudioRow kRuRovaruv[] = {
      {"Embedded SDI", 48000}, {"Embedded HDMI", 48000}, {"Digital AES/EBU - XLR", 48000}};
  // On this board the index selects the connector and the sample rate together: rows 1 and 3 are
  // both XLR, at 48000 and 96000.
  static constexpr AudioRow kTavi3[] = {{"Embedded SDI", 48000},
                                        {"Digital AES/EBU - XLR (48)", 48000},
                                        {"Digital AES/EBU - BNC (48)", 48000},
                                        {"Digital AES/EBU - XLR (96)", 96000},
                                        {"Digital AES/EBU - BNC (96)", 96000}};
  static constexpr AudioRow kTavi2[] = {{"Embedded SDI", 48000},
                                        {"Digital AES/EBU - XLR (48)", 48000},
                                        {"Digital AES/EBU - BNC (48)", 48000}};
  static constexpr AudioRow kTaviL[] = {{"Embedded SDI", 48000},
                                        {"Digital AES/EBU - XLR (48)", 48000},
                                        {"Digital AES/EBU - BNC (48)", 48000},
                                        {"Analog", 48000}};
  // Writes desc through the captured reference in either case, so the returns below need nothing
  // but its result.
  auto named = [&](const AudioRow* rows, size_t count) {
    if (index < count) {
      desc = AudioRecord(rows[index].name, rows[index].rate);
      return true;
    }
    desc = AudioRecord("Not a Valid Audio Input.");
    return false;
  };
  // From here the fixed tables name their rows by index alone; which of embedded or AES is present
  // no longer matters for these boards.
  if (id == BOARD_ID_ZAZ) return named(kZAz, std::size(kZAz));
  if (id == BOARD_ID_RUROVARUV) return named(kRuRovaruv, std::size(kRuRovaruv));
  if (id == BOARD_ID_TAVI3) return named(kTavi3, std::size(kTavi3));
  if (id == BOARD_ID_TAVI2) return named(kTavi2, std::size(kTavi2));
  if (QMX2OneOf(id, {BOARD_ID_TAVILS, BOARD_ID_TAVILH})) return named(kTaviL, std::size(kTaviL));

  // Other boards list what the card reports present: embedded, then AES,
  // then the analog input.
  const char* name = nullptr;
  if (index == 0) {
    // Present inputs close up without gaps. With AES and analog but no embedded audio, index 0 is
    // AES, index 1 is analog and index 2 has no name.
    name = embedded ? "Embedded SDI" : aes ? "Digital AES/EBU" : analog ? "Analog" : nullptr;
  } else if (index == 1) {
    name = embedded && aes ? "Digital AES/EBU" : analog && (embedded || aes) ? "Analog" : nullptr;
  } else if (index == 2 && embedded && aes && analog) {
    name = "Analog";
  }
  desc = AudioRecord(name ? name : "Not a Valid Audio Input.");
  return name != nullptr;
}

bool CQMX2Card2::FillAudioInputDefault(unsigned& index, QMX2AudioInputDescription& desc) {
  index = 0;
  if (!CheckOpen()) {
    desc = AudioRecord(kNotValidBoard);
    return false;
  }
  // If row 0 cannot be named, the placeholder replaces the description's error text and the call
  // still succeeds with index 0.
  if (!GetAudioInputDescription(0, desc)) desc = AudioRecord("No Audio Inputs.");
  return true;
}

bool CQMX2Card2::GetAudioInput(unsigned& index) {
  return StoredIndex(settings_.audioInputIndex, index);
}

// A true result does not promise any tracks: an index past the count, a board without audio or no
// input present gives true with 0 tracks. False means a closed board or an index that matches no
// row below.
bool CQMX2Card2::GetMaxAudioTracks(unsigned audioInput, unsigned& tracks) {
  tracks = 0;
  if (!CheckOpen()) return false;
  const QMX2BoardID id = BoardID();
  const bool analog = QMX2BoardCanDoAnalogAudio(id);
  if (audioInput >= static_cast<unsigned>(GetNumberofAudioInputs()) || !QMX2BoardCanDoAudio(id)) {
    return true;
  }
  bool embedded = false, aes = false;
  ReadAudioPresence(embedded, aes);
  if (!embedded && !aes && !analog) return true;

  const unsigned digital = QMX2BoardCanDoAudio8Channels(id) ? 8 : 6;
  // Tested first because this board does not use the 8 or 6 worked out above: embedded audio gets
  // 16 tracks, and each AES row gets 8 at either rate.
  if (id == BOARD_ID_TAVI3) {
    tracks = audioInput == 0 ? 16 : 8;
    return true;
  }
  if (QMX2OneOf(id, {BOARD_ID_TAVILS, BOARD_ID_TAVILH, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV})) {
    const bool hdmi = HasHDMISecondOutput(id);
    // Row 1 is HDMI audio on boards with the second HDMI output and AES on the others. So index 1
    // gives 8 or 6 tracks on the ZAz but 2 on the TaviLS and TaviLH.
    if (audioInput == 0 || (audioInput == 1 && hdmi)) {
      tracks = digital;
    } else if (audioInput <= 3 || (audioInput == 4 && id == BOARD_ID_ZAZ)) {
      tracks = 2;
    } else {
      return false;
    }
    return true;
  }
  // The other boards, by the row the description gives.
  if ((audioInput == 0 && (embedded || aes)) || (audioInput == 1 && embedded && aes)) {
    tracks = digital;
    return true;
  }
  // Analog sits right after the digital inputs present, so its row equals their number: 0 with
  // none, 1 with exactly one (embedded != aes), 2 with both.
  const bool analogRow =
      analog && ((audioInput == 0 && !embedded && !aes) || (audioInput == 1 && embedded != aes) ||
                 (audioInput == 2 && embedded && aes));
  if (analogRow) {
    tracks = 2;
    return true;
  }
  // The index was within the count, but no present input sits at that row; tracks is still 0.
  return false;
}
