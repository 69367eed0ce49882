// The player host's sound (playmod audio suite) and deck (playmod device
// control suite).
#include <fcntl.h>
#include <semaphore.h>

#include <cstring>

#include "host/player_host.h"

namespace host {

namespace {

constexpr char kPlayAudio[] = "Premiere Playmod Audio Suite";
constexpr char kDevice[] = "Premiere Playmod Device Control Suite";

std::string Play(int32_t playID) { return "play " + std::to_string(playID); }

// Converts through long double, as a tick count times a sample rate can outgrow 64 bits. The
// fraction is cut off: half a second at 48000 gives sample 24000.
int64_t SampleAt(PrTime time, double sampleRate) {
  return int64_t(static_cast<long double>(time) * sampleRate / kTicksPerSecond);
}

}  // namespace

// Clearing toPlayer makes GetNextAudioBuffer refuse this play list until PreparePlayerAudio sets
// it again. The entry is created here if the play list is new.
PrSuiteError PlayerHost::PrepareHostAudio(int32_t playID, int32_t, int32_t, int32_t scrubbing,
                                          int32_t) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  {
    std::lock_guard lock(self->mutex_);
    PlayAudioState& state = self->audio_[playID];
    state.toPlayer = false;
    state.playing = false;
  }
  self->Record(kPlayAudio, "PrepareHostAudio",
               Play(playID) + " scrubbing " + std::to_string(scrubbing), kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

PrSuiteError PlayerHost::PreparePlayerAudio(int32_t playID, int32_t scrubbing,
                                            const PrPlayAudioFormat* format) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  // A missing format or a rate that is not positive leaves the state untouched and creates no
  // entry. The rate must be in place before StartAudioRange, which uses it to turn a time into a
  // sample position.
  if (format && format->sampleRate > 0) {
    std::lock_guard lock(self->mutex_);
    PlayAudioState& state = self->audio_[playID];
    state.toPlayer = true;
    state.playing = false;
    state.sampleRate = format->sampleRate;
    state.bufferSamples = format->bufferSamples;
    result = kPrSuiteErrorNone;
  }
  self->Record(kPlayAudio, "PreparePlayerAudio",
               Play(playID) + " scrubbing " + std::to_string(scrubbing) +
                   (format ? " rate " + std::to_string(format->sampleRate) : std::string()),
               result);
  return result;
}

PrSuiteError PlayerHost::StartAudioRange(int32_t playID, const PrPlayAudioRange* range, int32_t,
                                         float speed) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  if (range) {
    std::lock_guard lock(self->mutex_);
    PlayAudioState& state = self->audio_[playID];
    std::memcpy(&state.range, range, sizeof state.range);
    // Positions count samples at the prepared rate, so a start one second in at 44100 begins at
    // sample 44100. Starting again moves the position, whatever was read before.
    state.nextSample = SampleAt(state.range.current, state.sampleRate);
    state.speed = speed;
    state.playing = true;
    result = kPrSuiteErrorNone;
  }
  self->Record(kPlayAudio, "StartAudioRange",
               Play(playID) +
                   (range ? " from " + std::to_string(PrTime(range->current)) : std::string()) +
                   " speed " + std::to_string(speed),
               result);
  return result;
}

PrSuiteError PlayerHost::GetNextAudioBuffer(int32_t playID, float** firstSet, float** secondSet,
                                            uint32_t sampleFrames) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const WorkTimer work(self);
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  // Every channel pointer of both sets must be present, because the loop below writes to all of
  // them. The check stops at the first null.
  bool buffers = firstSet && secondSet;
  for (int c = 0; buffers && c < kPrPlayAudioChannels; ++c) buffers = firstSet[c] && secondSet[c];
  {
    std::unique_lock lock(self->mutex_);
    // A positive count lets this call through and uses one up, zero makes it wait, and -1 means no
    // hold. The count drops even for a call that is refused further down.
    if (self->holdAudioAfter_ > 0)
      --self->holdAudioAfter_;
    else
      self->WaitWhileHeld(lock, self->holdAudioAfter_ == 0);
    // Looked up only after the wait, during which the mutex was free and another call may have
    // changed who takes the sound.
    auto it = self->audio_.find(playID);
    if (buffers && it != self->audio_.end() && it->second.toPlayer) {
      PlayAudioState& state = it->second;
      const SequenceSpec& s = self->sequence_;
      // The lock stays held for the whole fill, so two threads reading the same play list get
      // consecutive stretches, not the same one twice.
      for (uint32_t i = 0; i < sampleFrames; ++i) {
        const int64_t at = state.nextSample + i;
        // The player's eight outputs carry the sequence's channels; the
        // host's own mix of them is mono on every channel of the first set.
        const float mono = SequenceSample(s, 1, 0, at, state.sampleRate);
        for (int c = 0; c < kPrPlayAudioChannels; ++c) {
          firstSet[c][i] = mono;
          secondSet[c][i] = SequenceSample(s, kPrPlayAudioChannels, c, at, state.sampleRate);
        }
      }
      // Moves on only when a buffer was filled. From sample 48000, a request for 1024 covers 48000
      // to 49023 and the next begins at 49024. The stored speed does not alter this step.
      state.nextSample += sampleFrames;
      state.reads.push_back(sampleFrames);
      result = kPrSuiteErrorNone;
    }
  }
  self->Record(kPlayAudio, "GetNextAudioBuffer",
               Play(playID) + " samples " + std::to_string(sampleFrames), result);
  return result;
}

// Keeps the speed for AudioState to report; an unknown play list gets an entry with default
// values.
PrSuiteError PlayerHost::SetAudioSpeed(int32_t playID, float speed) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  {
    std::lock_guard lock(self->mutex_);
    self->audio_[playID].speed = speed;
  }
  self->Record(kPlayAudio, "SetAudioSpeed", Play(playID) + " " + std::to_string(speed),
               kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

// Clears the playing flag alone, so the position and the list of reads can still be inspected
// afterwards.
PrSuiteError PlayerHost::StopAudio(int32_t playID) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  {
    std::lock_guard lock(self->mutex_);
    self->audio_[playID].playing = false;
  }
  self->Record(kPlayAudio, "StopAudio", Play(playID), kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

// ---- Device control -------------------------------------------------------------

PrSuiteError PlayerHost::DeviceOperation(int operation, int32_t handle) {
  // The operation number indexes both these names and deviceResults_ with no range check, so
  // callers must pass 0 to 3, as the four wrappers at the end do.
  static const char* const kNames[] = {"PrepareDevice", "PrerollDevice", "StartDevice",
                                       "StopDevice"};
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result;
  std::string event;
  {
    std::lock_guard lock(self->mutex_);
    result = self->deviceResults_[operation];
    // The name is copied under the lock and used after it, which keeps the system calls out of the
    // locked stretch. A start that is set to fail signals nothing.
    if (operation == 2 && result == kPrSuiteErrorNone) event = self->deviceEvent_;
  }
  if (!event.empty()) {
    // The deck is rolling: the player's named event tells it so.
    sem_t* sem = sem_open(("/" + event).c_str(), O_CREAT, 0600, 0);
    // O_CREAT opens the semaphore if it exists and otherwise creates it with a count of zero, so
    // host and player may come in either order. The post stays counted until someone waits for it,
    // and closing drops only this handle, not the name. If opening fails, the operation's result
    // is unchanged.
    if (sem != SEM_FAILED) {
      sem_post(sem);
      sem_close(sem);
    }
  }
  self->Record(kDevice, kNames[operation], "handle " + std::to_string(handle), result);
  return result;
}

PrSuiteError PlayerHost::PrepareDevice(int32_t handle) { return DeviceOperation(0, handle); }
PrSuiteError PlayerHost::PrerollDevice(int32_t handle) { return DeviceOperation(1, handle); }
PrSuiteError PlayerHost::StartDevice(int32_t handle) { return DeviceOperation(2, handle); }
PrSuiteError PlayerHost::StopDevice(int32_t handle) { return DeviceOperation(3, handle); }

}  // namespace host
