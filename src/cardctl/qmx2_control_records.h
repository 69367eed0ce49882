// The records of the deck control (CQMX2Control) and the audio output
// (CQMX2AudioOutput): each keeps an identity of its board and a small
// settings record that a caller may store and hand back, so the layouts
// are fixed: packed, little-endian, sizes and offsets pinned below. Texts
// are NUL-terminated and zero-filled behind the text.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kQMX2ControlVersion = 137;

#pragma pack(push, 1)

// The opened board, as the deck control and the audio output name it.
struct QMX2ControlIdentity {
  uint32_t version;        // 137
  char displayName[128];   // "Board: <n> Type: <type>"
  char displayName2[128];  // the same text
  uint32_t boardID;        // QMX2BoardID
  uint32_t boardType;      // QMX2BoardType
  uint32_t boardNumber;    // the driver's enumeration number
  uint32_t boardIndex;     // place in the board scan
};
using QMX2AudioOutputIdentity = QMX2ControlIdentity;

// How the deck counts time code.
struct QMX2VTRTimeCodeFormatDescription {
  char name[32];
  uint32_t framesPerSecond;  // 24, 25 or 30 time-code frames
  uint8_t dropFrame;
  uint32_t timeScale;      // 24000 ... 60000
  uint32_t frameDuration;  // 1000
};

// Which of the deck's time codes is read.
struct QMX2VTRTimeCodeSourceDescription {
  char name[32];
};

struct QMX2ControlSettings {
  uint32_t version;  // 137
  QMX2VTRTimeCodeFormatDescription format;
  uint32_t formatIndex;
  QMX2VTRTimeCodeSourceDescription source;
  uint32_t sourceIndex;
  uint32_t prerollSeconds;  // 0 to 15
};

// The deck's status bits as GetStatus spreads them out; entry 0 is true
// when the deck did not answer.
struct QMX2ControlStatus {
  bool entry[60];
};

struct QMX2AudioSampleRateDescription {
  char name[32];  // "48kHz", "96kHz"
  float rate;     // samples per second
};

struct QMX2AnalogLevelDescription {
  char name[32];   // "Gain @ 6 dB", "Gain @ 0 dB", "None"
  uint32_t level;  // the card's analog output level
};

struct QMX2AudioOutputSettings {
  uint32_t version;  // 137
  QMX2AudioSampleRateDescription sampleRate;
  uint32_t sampleRateIndex;
  QMX2AnalogLevelDescription level;
  uint32_t levelIndex;
};

#pragma pack(pop)

static_assert(sizeof(QMX2ControlIdentity) == 276);
static_assert(offsetof(QMX2ControlIdentity, displayName) == 4);
static_assert(offsetof(QMX2ControlIdentity, displayName2) == 132);
static_assert(offsetof(QMX2ControlIdentity, boardID) == 260);
static_assert(offsetof(QMX2ControlIdentity, boardType) == 264);
static_assert(offsetof(QMX2ControlIdentity, boardNumber) == 268);
static_assert(offsetof(QMX2ControlIdentity, boardIndex) == 272);

static_assert(sizeof(QMX2VTRTimeCodeFormatDescription) == 45);
static_assert(offsetof(QMX2VTRTimeCodeFormatDescription, framesPerSecond) == 32);
static_assert(offsetof(QMX2VTRTimeCodeFormatDescription, dropFrame) == 36);
static_assert(offsetof(QMX2VTRTimeCodeFormatDescription, timeScale) == 37);
static_assert(offsetof(QMX2VTRTimeCodeFormatDescription, frameDuration) == 41);
static_assert(sizeof(QMX2VTRTimeCodeSourceDescription) == 32);

static_assert(sizeof(QMX2ControlSettings) == 93);
static_assert(offsetof(QMX2ControlSettings, format) == 4);
static_assert(offsetof(QMX2ControlSettings, formatIndex) == 49);
static_assert(offsetof(QMX2ControlSettings, source) == 53);
static_assert(offsetof(QMX2ControlSettings, sourceIndex) == 85);
static_assert(offsetof(QMX2ControlSettings, prerollSeconds) == 89);

static_assert(sizeof(QMX2ControlStatus) == 60);

static_assert(sizeof(QMX2AudioSampleRateDescription) == 36);
static_assert(offsetof(QMX2AudioSampleRateDescription, rate) == 32);
static_assert(sizeof(QMX2AnalogLevelDescription) == 36);
static_assert(offsetof(QMX2AnalogLevelDescription, level) == 32);
static_assert(sizeof(QMX2AudioOutputSettings) == 84);
static_assert(offsetof(QMX2AudioOutputSettings, sampleRate) == 4);
static_assert(offsetof(QMX2AudioOutputSettings, sampleRateIndex) == 40);
static_assert(offsetof(QMX2AudioOutputSettings, level) == 44);
static_assert(offsetof(QMX2AudioOutputSettings, levelIndex) == 80);
