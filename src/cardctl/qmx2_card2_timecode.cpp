// Time code and audio input: the RP 188 records the card reads, as text
// and back, the external LTC reader, and the audio track extraction the
// disk thread runs for every captured frame.
#include <cstring>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_record_audio.h"

namespace {

// The RP 188 time-code fields (SMPTE 12M) in the two time-code words.
constexpr uint32_t kDropFrameBit = 1u << 10;  // in Bits0_31
constexpr uint32_t kFieldMark1 = 1u << 5;     // in Bits0_31
constexpr uint32_t kFieldMark2 = 1u << 4;
struct Digit {
  bool high;  // Bits32_63, else Bits0_31
  unsigned shift;
  uint32_t mask;
};
// Hours tens and units, minutes tens and units, seconds tens and units,
// frames tens and units: the order of the digits in "hh:mm:ss:ff".
constexpr Digit kDigits[8] = {{true, 24, 0x3},  {true, 16, 0xF},  {true, 8, 0x7},  {true, 0, 0xF},
                              {false, 24, 0x7}, {false, 16, 0xF}, {false, 8, 0x3}, {false, 0, 0xF}};
// Where each digit stands in the text.
constexpr unsigned kDigitAt[8] = {0, 1, 3, 4, 6, 7, 9, 10};
constexpr unsigned kTimeCodeText = 11;

// The external LTC reader of the ZAz: present flag and the three words.
constexpr unsigned kRegLTCPresent = 95;
constexpr unsigned kRegLTCSource = 29;
constexpr unsigned kRegLTCLow = 112, kRegLTCHigh = 113;
// The time-code input row of the external LTC port.
constexpr uint32_t kExternalLTCIndex = 4;
// The audio inputs of the Tavi 3 that run at 96 kHz.
constexpr uint32_t kTavi3HighRateInputs[] = {3, 4};

}  // namespace

bool CQMX2Card2::IsExternalLTCSelected() {
  return CheckOpen() && settings_.timeCodeInputIndex == kExternalLTCIndex;
}

bool CQMX2Card2::FillRP188StructWithExternalLTC(RP188_STRUCT& record) {
  if (!IsBoard(BOARD_ID_ZAZ)) return false;
  unsigned present = 0, source = 0, low = 0, high = 0;
  if (!ReadRegister(kRegLTCPresent, &present) || present == 0) return false;
  if (!ReadRegister(kRegLTCSource, &source) || !ReadRegister(kRegLTCLow, &low) ||
      !ReadRegister(kRegLTCHigh, &high)) {
    return false;
  }
  record.DBB = source;
  record.Bits0_31 = low;
  record.Bits32_63 = high;
  return true;
}

int32_t CQMX2Card2::IsActiveFrame(const RP188_STRUCT& record) {
  const uint32_t bits = record.Bits0_31;
  return ((bits & kFieldMark1) ? 1 : 0) | ((bits & kFieldMark2) ? 2 : 0);
}

bool CQMX2Card2::SetRP188TCText(RP188_STRUCT& record, const char* text, int32_t fieldKind,
                                bool dropFrame) {
  uint32_t low = dropFrame ? kDropFrameBit : 0, high = 0;
  if (fieldKind == 1) low |= kFieldMark1;
  if (fieldKind == 2) low |= kFieldMark2;
  if (fieldKind == 3) low |= kFieldMark1 | kFieldMark2;
  // A short text or a character that is not a digit counts as 0; a digit
  // wider than its field keeps to the field.
  const size_t length = text ? strnlen(text, kTimeCodeText) : 0;
  for (int i = 0; i < 8; ++i) {
    const unsigned at = kDigitAt[i];
    const char c = at < length ? text[at] : '0';
    const uint32_t value = (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0') : 0;
    (kDigits[i].high ? high : low) |= (value & kDigits[i].mask) << kDigits[i].shift;
  }
  record.Bits0_31 = low;
  record.Bits32_63 = high;
  return true;
}

bool CQMX2Card2::GetRP188TCText(const RP188_STRUCT& record, char* text, bool& dropFrame) {
  static constexpr char kDigitChar[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', '0', '0', '0', '0', '0', '0'};
  dropFrame = (record.Bits0_31 & kDropFrameBit) != 0;
  if (!text) return true;
  const char separator = dropFrame ? ';' : ':';
  std::memset(text, separator, kTimeCodeText);
  for (int i = 0; i < 8; ++i) {
    const uint32_t word = kDigits[i].high ? record.Bits32_63 : record.Bits0_31;
    text[kDigitAt[i]] = kDigitChar[(word >> kDigits[i].shift) & kDigits[i].mask];
  }
  text[kTimeCodeText] = 0;
  return true;
}

float CQMX2Card2::GetCurAudioInputHz() {
  if (!CheckOpen()) return 48000.0f;
  if (IsBoard(BOARD_ID_TAVI3)) {
    for (uint32_t input : kTavi3HighRateInputs) {
      if (settings_.audioInputIndex == input) return 96000.0f;
    }
  }
  return 48000.0f;
}

// ---- One track of the card's audio ------------------------------------------------------------

namespace {

// One sample in `bytes` bytes, most significant first or last.
void PutSample(uint8_t*& out, uint32_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
    *out++ = static_cast<uint8_t>(value >> shift);
  }
}

}  // namespace

int32_t RecordReSampleAudio(const uint32_t* cardAudio, uint32_t* output, int32_t firstChannel,
                            int32_t bytes, int32_t track, int32_t channelsPerTrack, int32_t bits,
                            int32_t flags, int32_t cardChannels) {
  const int64_t c = cardChannels, n = channelsPerTrack, k = firstChannel;
  // The track's channels must be channels of the card, and the buffer
  // must start inside a sample frame.
  if (!cardAudio || !output || bytes <= 0 || c <= 0 || n <= 0 || track < 0 || k < 0 || k >= c ||
      (int64_t{track} + 1) * n > c) {
    return 0;
  }
  int64_t s = int64_t{track} * n;
  if (k != 0) s += c - k;
  const int64_t whole = bytes / (4 * c);
  const int64_t leftover = (bytes % (4 * c)) / 4;
  int64_t count = whole;
  if (s < leftover) {
    count = whole + 1;
  } else if (s >= c) {
    s -= c;
    count = leftover != 0 ? whole + 1 : whole;
  }
  // A partial last frame holds the track only when all its channels came.
  const int64_t words = bytes / 4;
  while (count > 0 && (count - 1) * c + s + n > words) --count;

  const bool asFloat = (flags & kRecordAudioFloat) != 0;
  const bool bigEndian = (flags & kRecordAudioBigEndian) != 0;
  const int width = asFloat || bits == 32 ? 4 : bits == 24 ? 3 : 2;
  auto* out = reinterpret_cast<uint8_t*>(output);
  for (int64_t frame = 0; frame < count; ++frame) {
    const uint32_t* sample = cardAudio + frame * c + s;
    for (int64_t j = 0; j < n; ++j) {
      const uint32_t w = sample[j];
      uint32_t value;
      if (asFloat) {
        const auto f =
            static_cast<float>(static_cast<double>(static_cast<int32_t>(w)) * (1.0 / 2147483648.0));
        std::memcpy(&value, &f, sizeof value);
      } else {
        value = w >> (8 * (4 - width));
      }
      PutSample(out, value, width, bigEndian);
    }
  }
  return static_cast<int32_t>(count);
}
