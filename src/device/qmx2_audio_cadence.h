// The card's embedded audio without a card: how many samples go with each
// video frame (the five-frame cadences of the 1000/1001 rates included), how
// often a frame repeats when a slower sequence rides in a faster signal,
// pulling channels out of a recorded buffer, and test signals (a counting
// pattern and sine tones) in the card's sample layout.
//
// Card audio is interleaved per sample frame, one 32-bit word per channel
// with the sample in the upper bits; 16-bit output takes the upper 16 bits.
#pragma once

#include <cstdint>

#include "device/qmx2_enums.h"

// Samples of video frame `frame` (the cadence position is frame mod 5). With
// smpte372 the frame rate doubles (30 counts as 60, 29.97 as 59.94, 25 as
// 50). Rates and audio rates without a row give 0.
uint32_t GetAudioSamplesPerFrame(QMX2FrameRate rate, QMX2AudioRate audioRate, uint32_t frame,
                                 bool smpte372 = false);

// Samples of frames 0 to frame - 1, in closed form.
uint32_t GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(QMX2FrameRate rate,
                                                          QMX2AudioRate audioRate, uint32_t frame);

// Output frames that show sequence frame `frame`; 0 for a pair of rates
// that has no cadence.
uint32_t GetVaricamRepeatCount(QMX2FrameRate sequence, QMX2FrameRate output, uint32_t frame);

// Copies `channels` consecutive channels, starting at firstChannel, of every
// six-channel sample frame in source to the packed dest (whole words, or
// their upper 16 bits as 16-bit values). source holds one leading six-word
// frame that is skipped, then `bytes` of samples. A non-zero offset says
// where in the six channels the samples begin. Only frames whose words all
// lie inside the source are copied. Returns the sample frames copied.
int RecordCopyAudio(const uint32_t* source, void* dest, int offset, int bytes, int firstChannel,
                    int channels, bool words32);

// Writes samples sample frames of (counter mod modulus) << 16 on every
// channel, counting counter up once per sample frame; returns the bytes
// written. A modulus of 0 writes nothing and returns 0.
uint32_t AddAudioTestPattern(uint32_t* dest, uint32_t& counter, uint32_t samples, uint32_t modulus,
                             bool byteSwap, uint32_t channels);

// Sine tones. The sample for phase p is sin(2 pi p / T) x amplitude (T the
// samples per cycle), scaled to `bits` (1 to 32) and clipped to that range;
// each call starts its phase from counter, which counts sample frames. A
// rate or frequency that gives no period writes silence. The result is the
// bytes written; bits outside 1 to 32 write nothing and return 0.
uint32_t AddAudioTone(uint32_t* dest, uint32_t& counter, uint32_t samples, double sampleRate,
                      double amplitude, double frequency, uint32_t bits, bool byteSwap,
                      uint32_t channels);
uint32_t AddAudioTone(uint16_t* dest, uint32_t& counter, uint32_t samples, double sampleRate,
                      double amplitude, double frequency, uint32_t bits, bool byteSwap,
                      uint32_t channels);
// One frequency per channel, each with its own phase; at most 16 channels
// (more write nothing and return 0).
uint32_t AddAudioTone(uint32_t* dest, uint32_t& counter, uint32_t samples, double sampleRate,
                      double amplitude, const double* frequencies, uint32_t bits, bool byteSwap,
                      uint32_t channels);

constexpr uint32_t kQMX2MaxToneChannels = 16;
