// One audio track out of the card's captured audio, in the sample format
// of the movie being written. The card delivers interleaved sample frames
// of `cardChannels` 32-bit words, each a left-justified signed sample.
#pragma once

#include <cstdint>

// Output sample format flags.
inline constexpr int32_t kRecordAudioFloat = 1;      // 32-bit float, -1.0 to 1.0
inline constexpr int32_t kRecordAudioBigEndian = 2;  // else little-endian

// Writes channels track x channelsPerTrack onwards (channelsPerTrack of
// them) of every sample frame in the `bytes` bytes at `cardAudio`, as
// floats (flag kRecordAudioFloat) or as 32-, 24- or 16-bit integers (any
// other `bits`: 16), one sample after the other into `output`. A buffer
// that begins part-way into a sample frame, at channel `firstChannel`,
// is read from its first whole instance of the track. Only words inside
// the buffer are read; a track outside the card's channels gives nothing.
// Returns the sample frames written.
int32_t RecordReSampleAudio(const uint32_t* cardAudio, uint32_t* output, int32_t firstChannel,
                            int32_t bytes, int32_t track, int32_t channelsPerTrack, int32_t bits,
                            int32_t flags, int32_t cardChannels);
