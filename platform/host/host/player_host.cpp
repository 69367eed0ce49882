/*
 * Sets up a host that a player module can call into, then answers the time, frame-rate,
 * interleaving and error calls itself. The constructor fills tables of static functions and hands
 * them to the broker. Such a function gets no context, so it looks up the live host through
 * Current() and fails when there is none. Tests drive the same object from the other side: they
 * set holds, failures and clips, and later read back what was recorded. Both sides meet in fields
 * guarded by mutex_, which suite calls take for short stretches and release before they write to
 * the call log.
 */
#include "host/player_host.h"

#include <time.h>

#include <algorithm>

#include "host/audio_interleave.h"
#include "host/four_cc.h"
#include "host/live_stack.h"

namespace host {

namespace {

constexpr char kTime[] = "Premiere Time Suite";
constexpr char kLegacy[] = "Premiere Legacy Suite";
constexpr char kAudio[] = "Premiere Audio Suite";

}  // namespace

// The initializers hand out the addresses of log_ and memory_, which works because the class
// declares log_ first and memory_ ahead of segments_. Members are built in declaration order, so
// keep that order when adding one.
PlayerHost::PlayerHost(const SequenceSpec& sequence)
    : pictures_(&log_), memory_(&log_), segments_(memory_, &log_), sequence_(sequence) {
  // The broker is given the addresses of these tables further down, so they are members of the
  // host rather than locals of the constructor.
  timeSuite_.GetTicksPerSecond = &PlayerHost::GetTicksPerSecond;
  legacySuite_.GetTicksPerFrame = &PlayerHost::GetTicksPerFrame;
  renderSuite_.RenderVideoFrame = &PlayerHost::RenderVideoFrame;
  renderSuite_.PlayerSettingsChanged = &PlayerHost::PlayerSettingsChanged;
  clipRenderSuite_.SupportsClip = &PlayerHost::SupportsClip;
  clipRenderSuite_.GetPixelFormat = &PlayerHost::GetClipPixelFormat;
  clipRenderSuite_.GetSizeCount = &PlayerHost::GetClipSizeCount;
  clipRenderSuite_.GetSize = &PlayerHost::GetClipSize;
  clipRenderSuite_.PrefetchFrame = &PlayerHost::PrefetchClipFrame;
  clipRenderSuite_.GetFrame = &PlayerHost::GetClipFrame;
  audioSuite_.PrepareHostAudio = &PlayerHost::PrepareHostAudio;
  audioSuite_.PreparePlayerAudio = &PlayerHost::PreparePlayerAudio;
  audioSuite_.StartAudioRange = &PlayerHost::StartAudioRange;
  audioSuite_.GetNextAudioBuffer = &PlayerHost::GetNextAudioBuffer;
  audioSuite_.SetAudioSpeed = &PlayerHost::SetAudioSpeed;
  audioSuite_.StopAudio = &PlayerHost::StopAudio;
  deviceSuite_.PrepareDevice = &PlayerHost::PrepareDevice;
  deviceSuite_.PrerollDevice = &PlayerHost::PrerollDevice;
  deviceSuite_.StartDevice = &PlayerHost::StartDevice;
  deviceSuite_.StopDevice = &PlayerHost::StopDevice;
  interleaveSuite_.ConvertAndInterleaveTo16BitInteger = &PlayerHost::Interleave16;
  interleaveSuite_.ConvertAndInterleaveTo24BitInteger = &PlayerHost::Interleave24;
  interleaveSuite_.ConvertAndInterleaveTo32BitInteger = &PlayerHost::Interleave32;
  errorSuite_.SetErrorString = &PlayerHost::SetErrorString;

  // The player's standard parameters: the host's interface version, its
  // memory functions and (already set up by the broker) the road to the
  // basic suite.
  pmStdParms* parms = broker_.PlayerParms();
  parms->interfaceVer = kInterfaceVersion;
  parms->piSuites->piInterfaceVer = kInterfaceVersion;
  parms->piSuites->memFuncs = memory_.Funcs();

  // All seventeen suites of the player's set, in its slot order.
  segments_.RegisterSuite(broker_);
  broker_.Register(kPrPlayModuleRenderSuiteName, kPrPlayModuleRenderSuiteVersion, &renderSuite_);
  broker_.Register(kPrTimeSuiteName, kPrTimeSuiteVersion, &timeSuite_);
  pictures_.RegisterSuites(broker_);  // PPix, PPix 2 and image processing
  broker_.Register(kPrLegacySuiteName, kPrLegacySuiteVersion, &legacySuite_);
  broker_.Register(kPrClipRenderSuiteName, kPrClipRenderSuiteVersion, &clipRenderSuite_);
  broker_.Register(kPrPlayModuleAudioSuiteName, kPrPlayModuleAudioSuiteVersion, &audioSuite_);
  broker_.Register(kPrAudioSuiteName, kPrAudioSuiteVersion, &interleaveSuite_);
  broker_.Register(kPrPlayModuleDeviceControlSuiteName, kPrPlayModuleDeviceControlSuiteVersion,
                   &deviceSuite_);
  // Outside the set: where a player says why it refused.
  broker_.Register(kPrErrorSuiteName, kPrErrorSuiteVersion, &errorSuite_);
  // Offered, though a player calls none of their operations.
  broker_.RegisterBlank(kPrScopeRenderSuiteName, kPrScopeRenderSuiteVersion);
  broker_.RegisterBlank(kPrAppInfoSuiteName, kPrAppInfoSuiteVersion);
  broker_.RegisterBlank(kPrPPixCreatorSuiteName, kPrPPixCreatorSuiteVersion);
  broker_.RegisterBlank(kPrPPixCacheSuiteName, kPrPPixCacheSuiteVersion);
  broker_.RegisterBlank(kPrPPixCreator2SuiteName, kPrPPixCreator2SuiteVersion);
  broker_.RegisterBlank(kPrStringSuiteName, kPrStringSuiteVersion);
  // Comes last, so the host can become the current one only when its tables are filled and
  // registered.
  LiveStack<PlayerHost>::Push(this);
}

// The removal names this host instead of taking whichever is on top, and it runs before any member
// is destroyed.
PlayerHost::~PlayerHost() { LiveStack<PlayerHost>::Remove(this); }

PlayerHost* PlayerHost::Current() { return LiveStack<PlayerHost>::Current(); }

// Affects suite calls that read the sequence afterwards. New-list records already handed out keep
// the old rate, size and duration.
void PlayerHost::SetSequence(const SequenceSpec& sequence) {
  std::lock_guard lock(mutex_);
  sequence_ = sequence;
}

// Writes both copies of the version that the constructor set, so the player reads the same number
// from either place.
void PlayerHost::SetInterfaceVersion(int32_t version) {
  broker_.PlayerParms()->interfaceVer = version;
  broker_.PlayerParms()->piSuites->piInterfaceVer = version;
}

// Time is counted in units of 1/timeScale second, and one frame lasts sampleSize units. At
// 30000/1001, 300 frames give a duration of 300 * 1001 = 300300 units, or 10.01 seconds. The
// product has to fit an int32_t. The settings block is passed on as a pointer, so it must outlive
// the record's use.
pmNewListParms PlayerHost::NewListRecord(int32_t playID, int32_t timelineID,
                                         char* settingsBlock) const {
  std::lock_guard lock(mutex_);
  pmNewListParms r{};
  r.timeScale = int32_t(sequence_.rateNumerator);
  r.sampleSize = int32_t(sequence_.rateDenominator);
  r.duration = int32_t(sequence_.frames * sequence_.rateDenominator);
  r.playID = playID;
  r.timelineData = timelineID;
  r.audioType = sequence_.audioChannels;
  r.settingsBlock = settingsBlock;
  r.width = sequence_.width;
  r.height = sequence_.height;
  r.pixelAspectNumerator = int32_t(sequence_.aspectNumerator);
  r.pixelAspectDenominator = int32_t(sequence_.aspectDenominator);
  r.fieldType = sequence_.fieldType;
  r.audioSampleRate = float(sequence_.audioRate);
  r.subtype = TypeCode("2vuy");
  return r;
}

// Dropping the kept rows makes the next request for each frame draw again. A render that is
// copying rows at this moment holds its own shared pointer to them, so the clear does not pull
// them away.
void PlayerHost::CyclePictures(int frames) {
  std::lock_guard lock(mutex_);
  pictureCycle_ = frames;
  cycledPictures_.clear();
}

std::vector<std::string> PlayerHost::ErrorTexts() const {
  std::lock_guard lock(mutex_);
  return errorTexts_;
}

// A null text is stored as an empty string but logged as "(null)", so only the log tells the two
// apart.
PrSuiteError PlayerHost::SetErrorString(const char* text, uint32_t identifier) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  {
    std::lock_guard lock(self->mutex_);
    self->errorTexts_.push_back(text ? text : "");
  }
  self->Record("Premiere Error Suite", "SetErrorString",
               std::string(text ? text : "(null)") + " id " + std::to_string(identifier),
               kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

void PlayerHost::HoldRenderFrom(int64_t frame) {
  std::lock_guard lock(mutex_);
  holdRenderFrom_ = frame;
}

// The number counts down in GetNextAudioBuffer. With 2, the next two calls pass and the third
// waits; with 0 the very next one waits.
void PlayerHost::HoldAudioAfter(int buffers) {
  std::lock_guard lock(mutex_);
  holdAudioAfter_ = buffers;
}

// Lifts both holds together, since a waiting call goes on only when neither is set. The fields
// change under the mutex, so a call about to wait cannot miss the change.
void PlayerHost::ReleaseHolds() {
  {
    std::lock_guard lock(mutex_);
    holdRenderFrom_ = -1;
    holdAudioAfter_ = -1;
  }
  released_.notify_all();
}

bool PlayerHost::Holding() const {
  std::lock_guard lock(mutex_);
  return holding_ > 0;
}

namespace {

// This clock stands still while the thread is blocked, so time spent waiting on a hold or a mutex
// is not counted. Readings from two threads cannot be compared.
int64_t ThreadNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

PlayerHost::WorkTimer::WorkTimer(PlayerHost* host) : host_(host), start_(ThreadNanoseconds()) {}

// Runs on whichever path leaves the suite call. The total is atomic because several threads may
// finish their calls at once, without holding mutex_.
PlayerHost::WorkTimer::~WorkTimer() {
  if (host_) host_->workNanoseconds_ += ThreadNanoseconds() - start_;
}

// The wait gives up the mutex, which lets ReleaseHolds and Holding get in. Anything the caller
// read from shared state beforehand may be stale on return and has to be looked up again.
void PlayerHost::WaitWhileHeld(std::unique_lock<std::mutex>& lock, bool held) {
  if (!held) return;
  ++holding_;
  released_.wait(lock, [this] { return holdRenderFrom_ < 0 && holdAudioAfter_ < 0; });
  --holding_;
}

// A clip added under an id already in use replaces the earlier one.
void PlayerHost::AddClip(int32_t clipID, const ClipSpec& clip) {
  std::lock_guard lock(mutex_);
  clips_[clipID] = clip;
}

// The index is compared with a counter that runs from construction and is never reset. After five
// renders, the next one to fail is index 5, and the one after it succeeds again.
void PlayerHost::FailRenderAt(int call, PrSuiteError error) {
  std::lock_guard lock(mutex_);
  failRenderAt_ = call;
  failRenderError_ = error;
}

void PlayerHost::SetDeviceResult(int operation, PrSuiteError result) {
  std::lock_guard lock(mutex_);
  // Operations count as prepare 0, preroll 1, start 2 and stop 3; other numbers are ignored.
  if (operation >= 0 && operation < 4) deviceResults_[operation] = result;
}

void PlayerHost::SignalOnDeviceStart(const std::string& eventName) {
  std::lock_guard lock(mutex_);
  deviceEvent_ = eventName;
}

// Returns a copy, so a test can walk the records while the player's threads go on adding to them.
std::vector<PlayRenderRecord> PlayerHost::Renders() const {
  std::lock_guard lock(mutex_);
  return renders_;
}

std::vector<ClipRenderRecord> PlayerHost::ClipRenders() const {
  std::lock_guard lock(mutex_);
  return clipRenders_;
}

// A null state just asks whether the play list is known. Asking for a buffer does not make it
// known, but the other audio calls can.
bool PlayerHost::AudioState(int32_t playID, PlayAudioState* state) const {
  std::lock_guard lock(mutex_);
  auto it = audio_.find(playID);
  if (it == audio_.end()) return false;
  if (state) *state = it->second;
  return true;
}

// Ask once the player has been shut down: whatever it still rightly holds is listed as a problem
// too.
std::vector<std::string> PlayerHost::Problems() const {
  std::vector<std::string> out = pictures_.Problems();
  for (const std::string& line : memory_.Problems()) out.push_back(line);
  for (const std::string& line : segments_.Problems()) out.push_back(line);
  if (broker_.OutstandingTotal() != 0)
    out.push_back(std::to_string(broker_.OutstandingTotal()) +
                  " suite acquisitions never released");
  if (broker_.UnbalancedReleases() != 0)
    out.push_back(std::to_string(broker_.UnbalancedReleases()) + " releases of suites not held");
  return out;
}

// ---- Time -----------------------------------------------------------------------

PrSuiteError PlayerHost::GetTicksPerSecond(PrTime* ticks) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = ticks ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms;
  if (ticks) *ticks = kTicksPerSecond;
  self->Record(kTime, "GetTicksPerSecond", "", result);
  return result;
}

PrSuiteError PlayerHost::GetTicksPerFrame(int32_t scale, int32_t sampleSize,
                                          PrTime* ticksPerFrame) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  // The product is formed in 128 bits and divided last, so it neither overflows nor loses a
  // fraction early. A rate of 30000/1001 gives kTicksPerSecond * 1001 / 30000.
  if (ticksPerFrame && scale >= 1 && sampleSize >= 1) {
    // Whole ticks: every common rate divides the host's clock.
    *ticksPerFrame = PrTime(static_cast<__int128>(kTicksPerSecond) * sampleSize / scale);
    result = kPrSuiteErrorNone;
  }
  self->Record(kLegacy, "GetTicksPerFrame",
               std::to_string(scale) + "/" + std::to_string(sampleSize), result);
  return result;
}

// ---- Audio suite ----------------------------------------------------------------

PrSuiteError PlayerHost::Interleave(float** channels, void* out, uint32_t count, uint32_t frames,
                                    int bits) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = InterleaveSamples(channels, out, count, frames, bits);
  // The logged name is put together from the width: 24 gives "ConvertAndInterleaveTo24BitInteger",
  // the operation the player called.
  self->Record(kAudio, "ConvertAndInterleaveTo" + std::to_string(bits) + "BitInteger",
               std::to_string(count) + " x " + std::to_string(frames), result);
  return result;
}

PrSuiteError PlayerHost::Interleave16(float** channels, int16_t* out, uint32_t count,
                                      uint32_t frames) {
  return Interleave(channels, out, count, frames, 16);
}

PrSuiteError PlayerHost::Interleave24(float** channels, char* out, uint32_t count,
                                      uint32_t frames) {
  return Interleave(channels, out, count, frames, 24);
}

PrSuiteError PlayerHost::Interleave32(float** channels, int32_t* out, uint32_t count,
                                      uint32_t frames) {
  return Interleave(channels, out, count, frames, 32);
}

}  // namespace host
