// The stand-in editing host as an export plug-in sees it: the twelve
// export suites, the player suites its frame objects ask for, a parameter
// store, the output file objects, and a synthetic sequence rendered on
// request (pictures in any of the host's pixel formats, one tone per audio
// channel). Every suite call lands in the call log; hooks let tests make
// the host refuse or fail where a real host might.
//
// The suite calls carry no context: the most recently constructed live
// host answers them. Single-threaded, like the host's export call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "hostsdk/pr_export.h"
#include "hostsdk/pr_export_suites.h"
#include "hostsdk/pr_suites.h"
#include "host/call_log.h"
#include "host/param_store.h"
#include "host/picture_store.h"
#include "host/suite_broker.h"

namespace host {

// Ticks per second of the host's clock; every common frame and sample
// rate divides it.
inline constexpr PrTime kTicksPerSecond = 254016000000;

// The sequence being exported.
struct SequenceSpec {
  int32_t width = 1920;
  int32_t height = 1080;
  int64_t rateNumerator = 30000;  // frames per second = numerator / denominator
  int64_t rateDenominator = 1001;
  int64_t frames = 60;
  int32_t fieldType = 0;  // 0 progressive, 1 upper first, 2 lower first
  uint32_t aspectNumerator = 1;
  uint32_t aspectDenominator = 1;
  int32_t audioRate = 48000;
  int32_t audioChannels = 2;  // 0: the sequence has no sound

  PrTime TicksPerFrame() const { return kTicksPerSecond * rateDenominator / rateNumerator; }
  PrTime Duration() const { return frames * TicksPerFrame(); }
  // The sequence frame shown at a time (the last frame that has begun).
  int64_t FrameAt(PrTime time) const;
};

// The sample of output channel `channel` when the sequence's sound is
// rendered to `outChannels` channels: the channel's own tone when the
// layouts match, the mean of all tones for mono, the one tone of a mono
// sequence on every channel; silence without sound or past the end.
float SequenceSample(const SequenceSpec& sequence, int outChannels, int channel,
                     int64_t sampleIndex, double sampleRate);

// One picture render the plug-in asked for.
struct RenderRecord {
  uint32_t renderer = 0;
  PrTime time = 0;
  int64_t sequenceFrame = 0;
  std::vector<PrPixelFormat> requested;
  PrPixelFormat rendered = 0;  // 0 when nothing matched
  SequenceRender_ParamsRec params{};
  int32_t cacheFlags = 0;
};

struct AudioRendererRecord {
  uint32_t id = 0;
  PrTime start = 0;
  int32_t channelType = 0;
  int32_t sampleType = 0;
  float sampleRate = 0;
  std::vector<uint32_t> reads;  // sample frames of every GetAudio call
  int64_t nextSample = 0;       // where the next read starts
};

class ExportHost {
 public:
  explicit ExportHost(const SequenceSpec& sequence = {});
  ~ExportHost();
  ExportHost(const ExportHost&) = delete;
  ExportHost& operator=(const ExportHost&) = delete;

  SuiteBroker& Broker() { return broker_; }
  CallLog& Log() { return log_; }
  PictureStore& Pictures() { return pictures_; }
  ParamStore& Params() { return params_; }
  imStdParms* StdParms() { return broker_.ExporterParms(); }
  const SequenceSpec& Sequence() const { return sequence_; }
  void SetSequence(const SequenceSpec& sequence) { sequence_ = sequence; }

  // An output file object for the export record; its path is what the
  // file suite reports.
  uint32_t AddFileObject(const std::string& path);

  // Hooks. The render call with that index (0-based, counted over the
  // host's life) answers `error`; the progress call with that index answers
  // kPrSuiteErrorExportCancelled; renderer creation can be refused.
  void FailRenderAt(int call, PrSuiteError error) {
    failRenderAt_ = call, failRenderError_ = error;
  }
  void CancelAtProgress(int call) { cancelAtProgress_ = call; }
  void RefuseVideoRenderer(bool refuse) { refuseVideoRenderer_ = refuse; }
  void RefuseAudioRenderer(bool refuse) { refuseAudioRenderer_ = refuse; }
  // Pictures drawn once and shown again, for timing a plug-in alone: with
  // a count above 0, frame f shows the picture of frame f % count, drawn
  // at its first render and kept (per size and format) for the host's
  // life; 0 draws every frame afresh.
  void KeepRenderedPictures(int count) { keepPictures_ = count; }
  // Called with each progress value the plug-in reports.
  std::function<void(float)> onProgress;

  // What the plug-in did.
  const std::vector<RenderRecord>& Renders() const { return renders_; }
  const std::vector<AudioRendererRecord>& AudioRenderers() const { return audioRenderers_; }
  const std::vector<float>& Progress() const { return progress_; }
  const std::vector<std::string>& ErrorTexts() const { return errorTexts_; }
  int OutstandingVideoRenderers() const { return int(videoRenderers_.size()); }
  int OutstandingAudioRenderers() const;
  // Everything a plug-in left behind or did twice: live pictures, bad
  // disposals, unreleased renderers, suites and memory blocks. Empty when
  // all is well.
  std::vector<std::string> Problems() const;

 private:
  static ExportHost* Current();
  void Record(const char* suite, const char* function, std::string detail, PrSuiteError result) {
    log_.Add(suite, function, std::move(detail), result);
  }
  AudioRendererRecord* LiveAudioRenderer(uint32_t id);

  // Suite functions.
  static PrSuiteError GetPlatformPath(uint32_t fileObject, int32_t* length, prUTF16Char* path);
  static PrSuiteError GetExportSourceInfo(uint32_t pluginID, PrExportSourceInfoKey key,
                                          PrParam* value);
  static PrSuiteError GetTicksPerSecond(PrTime* ticks);
  static PrSuiteError ReserveMemory(uint32_t pluginID, uint32_t bytes);
  static char* NewPtr(uint32_t bytes);
  static void DisposePtr(char* block);
  static void* GetMainWindow();
  static PrSuiteError SetErrorString(const char* text, uint32_t identifier);
  static PrSuiteError MakeVideoRenderer(uint32_t pluginID, uint32_t* id, PrTime frameDuration);
  static PrSuiteError ReleaseVideoRenderer(uint32_t pluginID, uint32_t id);
  static PrSuiteError RenderVideoFrame(uint32_t id, PrTime time,
                                       const SequenceRender_ParamsRec* params, int32_t cacheFlags,
                                       SequenceRender_GetFrameReturnRec* frame);
  static PrSuiteError MakeAudioRenderer(uint32_t pluginID, PrTime start,
                                        PrAudioChannelType channelType,
                                        PrAudioSampleType sampleType, float sampleRate,
                                        uint32_t* id);
  static PrSuiteError ReleaseAudioRenderer(uint32_t pluginID, uint32_t id);
  static PrSuiteError GetAudio(uint32_t id, uint32_t sampleFrames, float** channels, int8_t clip);
  static PrSuiteError SetProgressString(uint32_t pluginID, const prUTF16Char* text);
  static PrSuiteError UpdateProgressPercent(uint32_t pluginID, float progress);
  static PrSuiteError Interleave16(float** channels, int16_t* out, uint32_t count, uint32_t frames);
  static PrSuiteError Interleave24(float** channels, char* out, uint32_t count, uint32_t frames);
  static PrSuiteError Interleave32(float** channels, int32_t* out, uint32_t count, uint32_t frames);

  CallLog log_;
  SuiteBroker broker_;
  PictureStore pictures_;
  ParamStore params_;
  SequenceSpec sequence_;

  PrSDKExportFileSuite fileSuite_{};
  PrSDKExportInfoSuite infoSuite_{};
  PrTimeSuite timeSuite_{};
  PrMemoryManagerSuite memorySuite_{};
  PrWindowSuite windowSuite_{};
  PrErrorSuite errorSuite_{};
  PrSDKSequenceRenderSuite renderSuite_{};
  PrSDKSequenceAudioSuite audioRenderSuite_{};
  PrSDKExportProgressSuite progressSuite_{};
  PrAudioSuite audioSuite_{};

  std::map<uint32_t, std::string> files_;
  std::set<uint32_t> videoRenderers_;
  std::map<uint32_t, PrTime> videoRendererDurations_;
  std::vector<AudioRendererRecord> audioRenderers_;
  std::set<uint32_t> liveAudioRenderers_;
  std::set<char*> memoryBlocks_;
  std::vector<RenderRecord> renders_;
  std::vector<float> progress_;
  std::vector<std::string> errorTexts_;
  uint32_t nextId_ = 1;
  int renderCalls_ = 0;
  int progressCalls_ = 0;
  int failRenderAt_ = -1;
  PrSuiteError failRenderError_ = kPrSuiteErrorFail;
  int cancelAtProgress_ = -1;
  bool refuseVideoRenderer_ = false;
  bool refuseAudioRenderer_ = false;
  int keepPictures_ = 0;
  // Kept pictures by format, width, height and frame.
  std::map<std::tuple<PrPixelFormat, int32_t, int32_t, int64_t>, std::unique_ptr<uint8_t[]>>
      keptPictures_;
};

}  // namespace host
