// The stand-in editing host as a player module sees it: the player's
// standard parameters (memory functions, and the utility functions leading
// to the basic suite), all seventeen suites of the player's set with
// behaviour behind the operations a player calls, a store of pictures in
// any format, and a sequence: the synthetic picture and sound of
// export_host.h, rendered whole by the playmod render suite, clip by clip
// by the clip render suite, and described node by node to the segment
// suite as a test lays it out (segment_host.h).
//
// Every suite call lands in the call log; pictures, memory blocks and
// segment handles are tracked until given back; hooks let tests make the
// host fail where a real host might. The engine's tasks call in from
// their own threads, so the host's state is locked.
//
// The suite calls carry no context: the most recently constructed live
// host answers them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/call_log.h"
#include "host/export_host.h"
#include "host/host_memory.h"
#include "host/picture_store.h"
#include "host/segment_host.h"
#include "host/suite_broker.h"
#include "hostsdk/pr_player.h"
#include "hostsdk/pr_suites.h"

namespace host {

// One render of the whole sequence a player asked for.
struct PlayRenderRecord {
  int32_t playID = 0;
  PrTime time = 0;
  int64_t sequenceFrame = 0;
  std::vector<PrPixelFormat> requested;
  PrPixelFormat rendered = 0;  // 0 when nothing was rendered
  PrRect rect{};
  PrPlayRenderParams params{};
};

// A clip the clip render suite renders: the formats and sizes it offers
// and its rate (the synthetic picture of the clip's own frame numbers).
struct ClipSpec {
  bool supported = true;
  bool prefetch = false;
  std::vector<PrPixelFormat> formats{0x61726762};  // 'bgra'
  std::vector<PrClipFrameSize> sizes{{1920, 1080}};
  int64_t rateNumerator = 30000;
  int64_t rateDenominator = 1001;
  // Non-blocking requests for a prefetched frame that answer "not ready"
  // before it is.
  int pendingPolls = 0;
};

struct ClipRenderRecord {
  int32_t clipID = 0;
  PrTime time = 0;
  int64_t clipFrame = 0;
  PrPixelFormat format = 0;
  PrClipFrameSize size{};
  bool blocking = false;
  bool delivered = false;
};

// What the playmod audio suite knows of one play list.
struct PlayAudioState {
  float sampleRate = 48000;
  int32_t bufferSamples = 0;
  bool toPlayer = false;  // the player takes the sound (else the host plays it)
  PrPlayAudioRange range{};
  int64_t nextSample = 0;  // where the next buffer starts
  float speed = 1;
  bool playing = false;
  std::vector<uint32_t> reads;  // sample frames of every buffer handed out
};

class PlayerHost {
 public:
  // The interface version a host of this generation reports.
  static constexpr int32_t kInterfaceVersion = 800;

  explicit PlayerHost(const SequenceSpec& sequence = {});
  ~PlayerHost();
  PlayerHost(const PlayerHost&) = delete;
  PlayerHost& operator=(const PlayerHost&) = delete;

  SuiteBroker& Broker() { return broker_; }
  CallLog& Log() { return log_; }
  PictureStore& Pictures() { return pictures_; }
  HostMemory& Memory() { return memory_; }
  SegmentHost& Segments() { return segments_; }
  pmStdParms* StdParms() { return broker_.PlayerParms(); }
  const SequenceSpec& Sequence() const { return sequence_; }
  void SetSequence(const SequenceSpec& sequence);
  void SetInterfaceVersion(int32_t version);

  // The new-list record of a play list of the sequence, its timeline a
  // sequence added to Segments().
  pmNewListParms NewListRecord(int32_t playID, int32_t timelineID,
                               char* settingsBlock = nullptr) const;

  // Clips the clip render suite knows, by clip id.
  void AddClip(int32_t clipID, const ClipSpec& clip);

  // Hooks. The playmod render call with that index (0-based, over the
  // host's life) answers `error`; a device-control operation (0 to 3)
  // answers `result`; the start of the device signals the named event
  // (a POSIX named semaphore "/" + name) the player waits on.
  void FailRenderAt(int call, PrSuiteError error);
  void SetDeviceResult(int operation, PrSuiteError result);
  void SignalOnDeviceStart(const std::string& eventName);
  // Draws only the sequence's first `frames` frames, each once, and hands
  // out copies of them in a cycle (frame f shows frame f mod frames): a
  // host as quick as one that renders from a cache. 0 draws every frame.
  void CyclePictures(int frames);
  // A host that falls behind: renders of sequence frames from `frame` on,
  // and sound buffers after the next `buffers`, wait inside the suite call
  // until ReleaseHolds (-1: no hold).
  void HoldRenderFrom(int64_t frame);
  void HoldAudioAfter(int buffers);
  void ReleaseHolds();
  // Whether a suite call is waiting on a hold now.
  bool Holding() const;
  // Processor time the host spent in the player's calls for pictures and
  // sound (on the calling threads): what a player's own time excludes.
  int64_t WorkNanoseconds() const { return workNanoseconds_.load(); }

  // What the player did.
  std::vector<PlayRenderRecord> Renders() const;
  // The failures the player told the host of through its error suite, in
  // order.
  std::vector<std::string> ErrorTexts() const;
  std::vector<ClipRenderRecord> ClipRenders() const;
  // False when the play list never used the audio suite.
  bool AudioState(int32_t playID, PlayAudioState* state) const;
  // Everything a player left behind or did twice: live pictures, bad
  // disposals, memory blocks and segment handles never given back, suite
  // acquisitions not released. Empty when all is well.
  std::vector<std::string> Problems() const;

 private:
  static PlayerHost* Current();
  void Record(const char* suite, std::string_view function, std::string detail,
              PrSuiteError result) {
    log_.Add(suite, function, std::move(detail), result);
  }
  // Adds the calling thread's processor time over its life to the host's
  // work.
  class WorkTimer {
   public:
    explicit WorkTimer(PlayerHost* host);
    ~WorkTimer();
    WorkTimer(const WorkTimer&) = delete;
    WorkTimer& operator=(const WorkTimer&) = delete;

   private:
    PlayerHost* host_;
    int64_t start_;
  };
  // Waits while the hold applies (the lock held by `lock`).
  void WaitWhileHeld(std::unique_lock<std::mutex>& lock, bool held);
  PPixHand RenderPictureOf(int32_t width, int32_t height, PrPixelFormat format, int64_t frame,
                           const PrPlayRenderParams* params);

  // Time and legacy suites.
  static PrSuiteError GetTicksPerSecond(PrTime* ticks);
  static PrSuiteError GetTicksPerFrame(int32_t scale, int32_t sampleSize, PrTime* ticksPerFrame);
  // Playmod render suite (player_host_render.cpp).
  static PrSuiteError RenderVideoFrame(int32_t playID, PrTime time, const PrPixelFormat* formats,
                                       int32_t formatCount, const PrRect* rect,
                                       const PrPlayRenderParams* params, PPixHand* picture);
  static PrSuiteError PlayerSettingsChanged(int32_t playID);
  // Clip render suite (player_host_render.cpp).
  static PrSuiteError SupportsClip(int32_t clipID, int32_t* supported, int32_t* prefetch);
  static PrSuiteError GetClipPixelFormat(int32_t clipID, int32_t index, PrPixelFormat* format);
  static PrSuiteError GetClipSizeCount(int32_t clipID, PrPixelFormat format, int32_t* count);
  static PrSuiteError GetClipSize(int32_t clipID, PrPixelFormat format, int32_t index,
                                  PrClipFrameSize* size);
  static PrSuiteError PrefetchClipFrame(int32_t clipID, PrTime time, PrPixelFormat format,
                                        const PrClipFrameSize* size);
  static PrSuiteError GetClipFrame(int32_t clipID, PrTime time, PrPixelFormat format,
                                   const PrClipFrameSize* size, int32_t blocking,
                                   PPixHand* picture);
  // Playmod audio and device control suites (player_host_audio.cpp).
  static PrSuiteError PrepareHostAudio(int32_t playID, int32_t reserved0, int32_t reserved1,
                                       int32_t scrubbing, int32_t reserved2);
  static PrSuiteError PreparePlayerAudio(int32_t playID, int32_t scrubbing,
                                         const PrPlayAudioFormat* format);
  static PrSuiteError StartAudioRange(int32_t playID, const PrPlayAudioRange* range,
                                      int32_t reserved, float speed);
  static PrSuiteError GetNextAudioBuffer(int32_t playID, float** firstSet, float** secondSet,
                                         uint32_t sampleFrames);
  static PrSuiteError SetAudioSpeed(int32_t playID, float speed);
  static PrSuiteError StopAudio(int32_t playID);
  static PrSuiteError DeviceOperation(int operation, int32_t handle);
  static PrSuiteError PrepareDevice(int32_t handle);
  static PrSuiteError PrerollDevice(int32_t handle);
  static PrSuiteError StartDevice(int32_t handle);
  static PrSuiteError StopDevice(int32_t handle);
  // Error suite.
  static PrSuiteError SetErrorString(const char* text, uint32_t identifier);
  // Audio suite.
  static PrSuiteError Interleave16(float** channels, int16_t* out, uint32_t count, uint32_t frames);
  static PrSuiteError Interleave24(float** channels, char* out, uint32_t count, uint32_t frames);
  static PrSuiteError Interleave32(float** channels, int32_t* out, uint32_t count, uint32_t frames);
  static PrSuiteError Interleave(float** channels, void* out, uint32_t count, uint32_t frames,
                                 int bits);

  CallLog log_;
  SuiteBroker broker_;
  PictureStore pictures_;
  HostMemory memory_;
  SegmentHost segments_;

  PrTimeSuite timeSuite_{};
  PrLegacySuite legacySuite_{};
  PrPlayModuleRenderSuite renderSuite_{};
  PrClipRenderSuite clipRenderSuite_{};
  PrPlayModuleAudioSuite audioSuite_{};
  PrPlayModuleDeviceControlSuite deviceSuite_{};
  PrAudioSuite interleaveSuite_{};
  PrErrorSuite errorSuite_{};

  mutable std::mutex mutex_;
  SequenceSpec sequence_;
  std::map<int32_t, ClipSpec> clips_;
  std::map<std::string, int> prefetched_;  // frame key -> polls left before it is ready
  std::vector<PlayRenderRecord> renders_;
  std::vector<ClipRenderRecord> clipRenders_;
  std::vector<std::string> errorTexts_;
  std::map<int32_t, PlayAudioState> audio_;
  int renderCalls_ = 0;
  int failRenderAt_ = -1;
  PrSuiteError failRenderError_ = kPrSuiteErrorFail;
  PrSuiteError deviceResults_[4] = {};
  std::string deviceEvent_;
  int pictureCycle_ = 0;
  std::condition_variable released_;
  int64_t holdRenderFrom_ = -1;
  int holdAudioAfter_ = -1;
  int holding_ = 0;  // suite calls waiting on a hold
  std::atomic<int64_t> workNanoseconds_{0};
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> cycledPictures_;
};

}  // namespace host
