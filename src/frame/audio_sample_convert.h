// Conversions between the host's float audio and the card's sample words.
//
// The card plays one 32-bit little-endian word per sample and channel with
// a 24-bit signed PCM value in bits 8-31 (bits 0-7 zero), interleaved sample
// by sample. The host renders separate float buffers, one per channel.
#pragma once

#include <cstdint>

// Called by the player's start-up and shutdown; there is nothing to set up.
void AudInitialize();
void AudFinalize();

// Bytes of one sample frame of channelCount card words.
int Aud_Query_BytesPerSample(int channelCount);

// One float sample as a card word: clipped to -1..1, scaled by 8388607.5,
// truncated toward zero and placed in the top 24 bits. NaN is silence.
uint32_t Aud_FloatToQorWord(float x);

// Writes sampleCount sample frames of channelCount words from the per-channel
// float buffers (a null channel gives silence). Returns channelCount × 4 ×
// sampleCount; with a null source or destination, or no samples, it only
// answers that size.
int64_t AudChunk_Copy_Float_To_Qor(float** channels, void* destination, int channelCount,
                                   int sampleCount);

// Stereo into a sample frame of channelCount words: left and right as
// channels 0 and 1, zero words for the rest. Returns sampleCount ×
// channelCount × 4; writes nothing for a null destination or no samples.
int64_t AudChunk_Copy_Float2_To_Qor(int channelCount, void* destination, void* left, void* right,
                                    int sampleCount);

// Interleaved signed integer PCM (8, 16, 24 or 32 bits, little- or
// big-endian) into per-channel float buffers scaled to -1..1.
void Aud_Uninterleave_Int_To_Float(void** channels, void* source, int channelCount, int sampleCount,
                                   int bitsPerSample, bool bigEndian);

// Kept for callers that link them; the cadence lives in PnAudioConvert.
int Aud_Query_SamplesPerFrame(long long sampleNumber, float sampleRate, int rate, int scale);
int Aud_Convert_SamplesToFrames(long long sampleCount, float sampleRate, int rate, int scale);
