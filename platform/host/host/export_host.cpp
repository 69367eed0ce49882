/*
 * Plays the host to an export plug-in, feeding it drawn pictures and tones in place of a real
 * sequence. The constructor fills tables of function pointers, registers them with the suite
 * broker and puts the host on a stack of live hosts. The suite functions get no host pointer from
 * the plug-in, so each finds its host through Current, works on that host's state and logs the
 * call with its result. Pictures and sound are computed from the sequence's frame and sample
 * numbers. Problems reports what the plug-in still holds, so it is to be asked after the plug-in
 * has finished and before the host is destroyed.
 */
#include "host/export_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/audio_interleave.h"
#include "host/four_cc.h"
#include "host/host_pixel_formats.h"
#include "host/live_stack.h"
#include "host/synthetic_source.h"

namespace host {

namespace {

// These names label the calls in the log. Registration uses the SDK's own name constants, so a
// change here alters the log and not what a plug-in can acquire.
constexpr char kFile[] = "MediaCore Export File Suite";
constexpr char kInfo[] = "MediaCore Export Info Suite";
constexpr char kTime[] = "Premiere Time Suite";
constexpr char kMemory[] = "Premiere Memory Manager Suite";
constexpr char kWindow[] = "Premiere Window Suite";
constexpr char kError[] = "Premiere Error Suite";
constexpr char kRender[] = "MediaCore Sequence Render Suite";
constexpr char kAudioRender[] = "MediaCore Sequence Audio Suite";
constexpr char kProgress[] = "MediaCore Export Progress Suite";
constexpr char kAudio[] = "Premiere Audio Suite";

int gMainWindow;  // the address stands for the host's main window

// floor(a * b / c) without overflow for the host's tick arithmetic.
int64_t MulDivFloor(int64_t a, int64_t b, int64_t c) {
  // The product can pass 64 bits, since a time in ticks is multiplied by a rate that may run to
  // tens of thousands, so it is formed in 128.
  const __int128 p = static_cast<__int128>(a) * b;
  __int128 q = p / c;
  // C++ division cuts toward zero. For -1 / 4 it gives 0 with a remainder, and the step down makes
  // it -1, so times before zero fall in the frame before frame 0.
  if ((p % c != 0) && ((p < 0) != (c < 0))) --q;
  return static_cast<int64_t>(q);
}

}  // namespace

// Rounds down, so a time on a frame's first tick belongs to that frame and the tick before it to
// the previous one.
int64_t SequenceSpec::FrameAt(PrTime time) const {
  return MulDivFloor(time, rateNumerator, kTicksPerSecond * rateDenominator);
}

// One sample of the sequence's sound as heard through a renderer with outChannels channels. It
// depends on nothing but its arguments, so a position gives the same value however the reads are
// cut up. Outside the sequence, or when it has no sound, the answer is silence.
float SequenceSample(const SequenceSpec& s, int outChannels, int channel, int64_t sampleIndex,
                     double sampleRate) {
  if (s.audioChannels <= 0 || sampleIndex < 0) return 0.0f;
  // The end in samples: 60 frames at 30000/1001 last 2.002 seconds, which at 48000 is 96096
  // samples, so index 96095 is about the last one to sound.
  const double end = double(s.frames) * s.rateDenominator / s.rateNumerator * sampleRate;
  if (double(sampleIndex) >= end) return 0.0f;
  if (outChannels == s.audioChannels) return ToneSample(channel, sampleIndex, sampleRate);
  // A mono sequence sounds alike in each output channel. This has to come before the last case,
  // which would leave the second channel silent.
  if (s.audioChannels == 1) return ToneSample(0, sampleIndex, sampleRate);
  if (outChannels == 1) {
    // The mean rather than the sum, so the mix is no louder than the loudest of its channels.
    float sum = 0;
    for (int c = 0; c < s.audioChannels; ++c) sum += ToneSample(c, sampleIndex, sampleRate);
    return sum / float(s.audioChannels);
  }
  // Other layouts are matched channel by channel: a stereo renderer on an eight-channel sequence
  // hears the first two, and the other six are not mixed in.
  return channel < s.audioChannels ? ToneSample(channel, sampleIndex, sampleRate) : 0.0f;
}

ExportHost::ExportHost(const SequenceSpec& sequence)
    : pictures_(&log_), params_(&log_), sequence_(sequence) {
  // The broker is handed the addresses of these member tables, so they have to stay in place for
  // as long as a plug-in may call through them.
  fileSuite_.GetPlatformPath = &ExportHost::GetPlatformPath;
  infoSuite_.GetExportSourceInfo = &ExportHost::GetExportSourceInfo;
  timeSuite_.GetTicksPerSecond = &ExportHost::GetTicksPerSecond;
  memorySuite_.ReserveMemory = &ExportHost::ReserveMemory;
  memorySuite_.NewPtr = &ExportHost::NewPtr;
  memorySuite_.DisposePtr = &ExportHost::DisposePtr;
  windowSuite_.GetMainWindow = &ExportHost::GetMainWindow;
  errorSuite_.SetErrorString = &ExportHost::SetErrorString;
  renderSuite_.MakeVideoRenderer = &ExportHost::MakeVideoRenderer;
  renderSuite_.ReleaseVideoRenderer = &ExportHost::ReleaseVideoRenderer;
  renderSuite_.RenderVideoFrame = &ExportHost::RenderVideoFrame;
  audioRenderSuite_.MakeAudioRenderer = &ExportHost::MakeAudioRenderer;
  audioRenderSuite_.ReleaseAudioRenderer = &ExportHost::ReleaseAudioRenderer;
  audioRenderSuite_.GetAudio = &ExportHost::GetAudio;
  progressSuite_.SetProgressString = &ExportHost::SetProgressString;
  progressSuite_.UpdateProgressPercent = &ExportHost::UpdateProgressPercent;
  audioSuite_.ConvertAndInterleaveTo16BitInteger = &ExportHost::Interleave16;
  audioSuite_.ConvertAndInterleaveTo24BitInteger = &ExportHost::Interleave24;
  audioSuite_.ConvertAndInterleaveTo32BitInteger = &ExportHost::Interleave32;

  params_.RegisterSuites(broker_);
  pictures_.RegisterSuites(broker_);
  broker_.Register(kPrExportFileSuiteName, kPrExportFileSuiteVersion, &fileSuite_);
  broker_.Register(kPrExportInfoSuiteName, kPrExportInfoSuiteVersion, &infoSuite_);
  broker_.Register(kPrTimeSuiteName, kPrTimeSuiteVersion, &timeSuite_);
  broker_.Register(kPrMemoryManagerSuiteName, kPrMemoryManagerSuiteVersion, &memorySuite_);
  broker_.Register(kPrWindowSuiteName, kPrWindowSuiteVersion, &windowSuite_);
  broker_.Register(kPrErrorSuiteName, kPrErrorSuiteVersion, &errorSuite_);
  broker_.Register(kPrSequenceRenderSuiteName, kPrSequenceRenderSuiteVersion, &renderSuite_);
  broker_.Register(kPrSequenceAudioSuiteName, kPrSequenceAudioSuiteVersion, &audioRenderSuite_);
  broker_.Register(kPrExportProgressSuiteName, kPrExportProgressSuiteVersion, &progressSuite_);
  broker_.Register(kPrAudioSuiteName, kPrAudioSuiteVersion, &audioSuite_);
  // The rest of the player's set, which the frame objects' suite set asks
  // for; nothing on the export road calls into them.
  broker_.RegisterBlank(kPrVideoSegmentSuiteName, kPrVideoSegmentSuiteVersion);
  broker_.RegisterBlank(kPrPlayModuleRenderSuiteName, kPrPlayModuleRenderSuiteVersion);
  broker_.RegisterBlank(kPrLegacySuiteName, kPrLegacySuiteVersion);
  broker_.RegisterBlank(kPrClipRenderSuiteName, kPrClipRenderSuiteVersion);
  broker_.RegisterBlank(kPrScopeRenderSuiteName, kPrScopeRenderSuiteVersion);
  broker_.RegisterBlank(kPrPlayModuleAudioSuiteName, kPrPlayModuleAudioSuiteVersion);
  broker_.RegisterBlank(kPrAppInfoSuiteName, kPrAppInfoSuiteVersion);
  broker_.RegisterBlank(kPrPPixCreatorSuiteName, kPrPPixCreatorSuiteVersion);
  broker_.RegisterBlank(kPrPPixCacheSuiteName, kPrPPixCacheSuiteVersion);
  broker_.RegisterBlank(kPrPlayModuleDeviceControlSuiteName,
                        kPrPlayModuleDeviceControlSuiteVersion);
  broker_.RegisterBlank(kPrPPixCreator2SuiteName, kPrPPixCreator2SuiteVersion);
  broker_.RegisterBlank(kPrStringSuiteName, kPrStringSuiteVersion);
  // Done last, so that by the time Current can find this host its tables are filled and
  // registered.
  LiveStack<ExportHost>::Push(this);
}

// Blocks the plug-in never disposed are freed here. Leaving the live stack keeps later suite calls
// from reaching a destroyed host.
ExportHost::~ExportHost() {
  for (char* block : memoryBlocks_) delete[] block;
  LiveStack<ExportHost>::Remove(this);
}

ExportHost* ExportHost::Current() { return LiveStack<ExportHost>::Current(); }

// Files, video renderers and audio renderers draw their ids from the same counter, so an id of one
// kind passed where another is expected finds nothing.
uint32_t ExportHost::AddFileObject(const std::string& path) {
  const uint32_t id = nextId_++;
  files_[id] = path;
  return id;
}

// The records in audioRenderers_ outlive the release, so the set of live ids decides first whether
// the id may still be used. The pointer leads into audioRenderers_, which MakeAudioRenderer adds
// to, so it should not be kept from one suite call to the next.
AudioRendererRecord* ExportHost::LiveAudioRenderer(uint32_t id) {
  if (!liveAudioRenderers_.count(id)) return nullptr;
  for (auto& r : audioRenderers_) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

int ExportHost::OutstandingAudioRenderers() const { return int(liveAudioRenderers_.size()); }

// One line of text for each kind of leftover, or for each renderer by its id, after whatever the
// picture store has to say. Asked in the middle of an export, it also lists things the plug-in is
// still rightly using.
std::vector<std::string> ExportHost::Problems() const {
  std::vector<std::string> out = pictures_.Problems();
  for (uint32_t id : videoRenderers_)
    out.push_back("video renderer " + std::to_string(id) + " never released");
  for (uint32_t id : liveAudioRenderers_)
    out.push_back("audio renderer " + std::to_string(id) + " never released");
  if (!memoryBlocks_.empty()) {
    out.push_back(std::to_string(memoryBlocks_.size()) + " memory blocks never disposed");
  }
  if (broker_.OutstandingTotal() != 0) {
    out.push_back(std::to_string(broker_.OutstandingTotal()) +
                  " suite acquisitions never released");
  }
  if (broker_.UnbalancedReleases() != 0) {
    out.push_back(std::to_string(broker_.UnbalancedReleases()) + " releases of suites not held");
  }
  return out;
}

// ---- File and information ------------------------------------------------------

PrSuiteError ExportHost::GetPlatformPath(uint32_t fileObject, int32_t* length, prUTF16Char* path) {
  ExportHost* self = Current();
  // With no live host there is no log to write to, so the call fails unrecorded. The other suite
  // functions that return an error code begin the same way.
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  auto it = self->files_.find(fileObject);
  if (it == self->files_.end() || !length) {
    result = kPrSuiteErrorInvalidParms;
  } else {
    const std::u16string text = Utf16FromUtf8(it->second);
    // Lengths count UTF-16 units with the closing zero: "clip.mov" needs 9. A plug-in can ask with
    // a null path first, then call again with a buffer of that size. The needed length is written
    // back even when the buffer is too small, so it can also recover from a wrong guess.
    const int32_t needed = int32_t(text.size()) + 1;
    if (path) {
      if (*length < needed) {
        result = kPrSuiteErrorBufferTooSmall;
      } else {
        std::copy(text.begin(), text.end(), path);
        path[text.size()] = 0;
      }
    }
    *length = needed;
  }
  self->Record(kFile, "GetPlatformPath", "file " + std::to_string(fileObject), result);
  return result;
}

// Each answer sets the type tag together with the member that belongs to it, since the plug-in
// reads the value by its tag. The first argument is ignored because the host has one sequence for
// whoever asks. An unknown key leaves the value as it was and returns an error.
PrSuiteError ExportHost::GetExportSourceInfo(uint32_t, PrExportSourceInfoKey key, PrParam* value) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  const SequenceSpec& s = self->sequence_;
  if (!value) {
    result = kPrSuiteErrorInvalidParms;
  } else {
    switch (key) {
      // clang-format off
      case kExportInfo_VideoWidth: value->mType = kPrParamType_Int32, value->mInt32 = s.width; break;
      case kExportInfo_VideoHeight: value->mType = kPrParamType_Int32, value->mInt32 = s.height; break;
      // The rate is told as the length of a frame in ticks, not as frames a second.
      case kExportInfo_VideoFrameRate: value->mType = kPrParamType_Int64, value->mInt64 = s.TicksPerFrame(); break;
      case kExportInfo_PixelAspectNumerator: value->mType = kPrParamType_Int32, value->mInt32 = int32_t(s.aspectNumerator); break;
      case kExportInfo_PixelAspectDenominator: value->mType = kPrParamType_Int32, value->mInt32 = int32_t(s.aspectDenominator); break;
      case kExportInfo_VideoFieldType: value->mType = kPrParamType_Int32, value->mInt32 = s.fieldType; break;
      case kExportInfo_VideoDuration: value->mType = kPrParamType_Int64, value->mInt64 = s.Duration(); break;
      case kExportInfo_AudioSampleRate: value->mType = kPrParamType_Float64, value->mFloat64 = s.audioRate; break;
      case kExportInfo_AudioChannels: value->mType = kPrParamType_Int32, value->mInt32 = s.audioChannels; break;
      // clang-format on
      case kExportInfo_SourceHasVideo: value->mType = kPrParamType_Bool, value->mBool = 1; break;
      case kExportInfo_SourceHasAudio:
        value->mType = kPrParamType_Bool, value->mBool = s.audioChannels > 0;
        break;
      default: result = kPrSuiteErrorInvalidParms; break;
    }
  }
  self->Record(kInfo, "GetExportSourceInfo", "key " + std::to_string(key), result);
  return result;
}

PrSuiteError ExportHost::GetTicksPerSecond(PrTime* ticks) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = ticks ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms;
  if (ticks) *ticks = kTicksPerSecond;
  self->Record(kTime, "GetTicksPerSecond", "", result);
  return result;
}

// ---- Memory, window, errors -----------------------------------------------------

PrSuiteError ExportHost::ReserveMemory(uint32_t pluginID, uint32_t bytes) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  // Nothing is set aside. The request is logged and granted whatever its size.
  self->Record(kMemory, "ReserveMemory",
               "plugin " + std::to_string(pluginID) + " " + std::to_string(bytes),
               kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

// The block is zero-filled, and a request for 0 bytes still gets a block of its own. Running out
// of memory gives null instead of an exception thrown through the plug-in. The address is
// remembered so that DisposePtr can tell the host's blocks from others.
char* ExportHost::NewPtr(uint32_t bytes) {
  ExportHost* self = Current();
  if (!self) return nullptr;
  char* block = new (std::nothrow) char[bytes ? bytes : 1]();
  if (block) self->memoryBlocks_.insert(block);
  self->Record(kMemory, "NewPtr", std::to_string(bytes), block ? 0 : kPrSuiteErrorOutOfMemory);
  return block;
}

// A pointer that isn't in memoryBlocks_, be it null, foreign or already disposed, is logged as an
// error and never deleted, so a plug-in's double dispose shows in the log without damaging the
// heap.
void ExportHost::DisposePtr(char* block) {
  ExportHost* self = Current();
  if (!self) return;
  const bool known = self->memoryBlocks_.erase(block) > 0;
  if (known) delete[] block;
  self->Record(kMemory, "DisposePtr", "", known ? 0 : kPrSuiteErrorInvalidParms);
}

void* ExportHost::GetMainWindow() {
  ExportHost* self = Current();
  if (self) self->Record(kWindow, "GetMainWindow", "", kPrSuiteErrorNone);
  // Handed out even with no live host, so the plug-in never gets a null window.
  return &gMainWindow;
}

PrSuiteError ExportHost::SetErrorString(const char* text, uint32_t identifier) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  // A null text is kept as an empty string here but logged as "(null)", so the log still tells the
  // two apart.
  self->errorTexts_.push_back(text ? text : "");
  self->Record(kError, "SetErrorString",
               std::string(text ? text : "(null)") + " id " + std::to_string(identifier),
               kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

// ---- Pictures -------------------------------------------------------------------

PrSuiteError ExportHost::MakeVideoRenderer(uint32_t pluginID, uint32_t* id, PrTime frameDuration) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  // Bad arguments are judged before the refusal, so a host set to refuse renderers still reports a
  // wrong call as such.
  if (!id || frameDuration <= 0) {
    result = kPrSuiteErrorInvalidParms;
  } else if (self->refuseVideoRenderer_) {
    result = kPrSuiteErrorFail;
  } else {
    *id = self->nextId_++;
    // This set holds the renderers not yet released. The duration is stored apart and stays there
    // after the release.
    self->videoRenderers_.insert(*id);
    self->videoRendererDurations_[*id] = frameDuration;
  }
  self->Record(kRender, "MakeVideoRenderer",
               "plugin " + std::to_string(pluginID) + " duration " + std::to_string(frameDuration),
               result);
  return result;
}

PrSuiteError ExportHost::ReleaseVideoRenderer(uint32_t pluginID, uint32_t id) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  // erase tells whether the id was live, so a second release of the same renderer is an error.
  const PrSuiteError result =
      self->videoRenderers_.erase(id) ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms;
  self->Record(kRender, "ReleaseVideoRenderer",
               "plugin " + std::to_string(pluginID) + " renderer " + std::to_string(id), result);
  return result;
}

// Draws the sequence's picture for a time. The call picks a pixel format from the plug-in's list,
// gets a picture from the store, draws the frame's number into it through RenderPicture and hands
// it over in the return record. Failed calls are kept in renders_ too, with as much as was known
// when they failed.
PrSuiteError ExportHost::RenderVideoFrame(uint32_t id, PrTime time,
                                          const SequenceRender_ParamsRec* params,
                                          int32_t cacheFlags,
                                          SequenceRender_GetFrameReturnRec* frame) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  // Counted from 0 and before any check, so failRenderAt_ names a call by its place among all
  // calls, failed ones included.
  const int call = self->renderCalls_++;
  RenderRecord record;
  record.renderer = id;
  record.time = time;
  record.cacheFlags = cacheFlags;
  record.sequenceFrame = self->sequence_.FrameAt(time);
  PrSuiteError result = kPrSuiteErrorNone;
  // Cleared first, so no failure leaves an old picture handle in the plug-in's record.
  if (frame) frame->outFrame = nullptr;
  if (!params || !frame || !self->videoRenderers_.count(id)) {
    result = kPrSuiteErrorInvalidParms;
  } else {
    record.params = *params;
    // The array belongs to the plug-in and may be gone after the call. Its formats are copied into
    // record.requested instead, and the copied pointer is dropped.
    record.params.inRequestedPixelFormatArray = nullptr;
    for (int32_t i = 0;
         params->inRequestedPixelFormatArray && i < params->inRequestedPixelFormatArrayCount; ++i) {
      record.requested.push_back(params->inRequestedPixelFormatArray[i]);
    }
    // The plug-in lists formats in order of preference, so the first one the host knows wins: if
    // the first of three is unknown and the others known, the second is drawn.
    for (PrPixelFormat f : record.requested) {
      if (FindHostPixelFormat(f)) {
        record.rendered = f;
        break;
      }
    }
    // A width or height of 0 or less stands for the sequence's own, each side by itself.
    const int32_t w = params->inWidth > 0 ? params->inWidth : self->sequence_.width;
    const int32_t h = params->inHeight > 0 ? params->inHeight : self->sequence_.height;
    // The planned failure goes ahead of the format check, so the chosen call returns
    // failRenderError_ even if no format fits.
    if (call == self->failRenderAt_) {
      result = self->failRenderError_;
    } else if (!record.rendered) {
      result = kPrSuiteErrorUnsupportedFormat;
    } else {
      PictureOptions options;
      // An aspect of 0/0 becomes 1/1, so a zero never reaches the picture as a divisor.
      options.aspectNumerator = uint32_t(std::max(1, params->inPixelAspectRatioNumerator));
      options.aspectDenominator = uint32_t(std::max(1, params->inPixelAspectRatioDenominator));
      // A kept picture is drawn at its first render only.
      bool draw = true;
      if (self->keepPictures_ > 0) {
        // Pictures are shared by frame number modulo keepPictures_: with 4 kept, frames 1, 5 and 9
        // of the same size and format use one buffer, and it goes on showing whichever was
        // rendered first. Renders that must show their exact frame number need keepPictures_ at 0.
        auto& kept = self->keptPictures_[{record.rendered, w, h,
                                          record.sequenceFrame % self->keepPictures_}];
        // Noted before the buffer is made, because afterwards a new buffer can't be told from a
        // kept one.
        draw = !kept;
        if (!kept) {
          const int64_t bytes = PictureStore::BytesFor(w, h, record.rendered, options);
          // If no size can be worked out or the memory is short, the entry stays null, and the
          // next render of that slot tries again.
          if (bytes > 0) kept.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
        }
        // keptPictures_ goes on owning the pixels, so they outlast the picture made around them.
        options.pixels = kept.get();
      }
      // Missing pixels in keeping mode count as out of memory. Without this test Create would be
      // called with null pixels, just as when no pictures are kept, and the failure would go
      // unnoticed.
      PPixHand picture = self->keepPictures_ > 0 && !options.pixels
                             ? nullptr
                             : self->pictures_.Create(w, h, record.rendered, options);
      if (!picture) {
        result = kPrSuiteErrorOutOfMemory;
      } else {
        int32_t rb0 = 0, rb1 = 0, rb2 = 0;
        uint8_t* p0 = self->pictures_.Plane(picture, 0, &rb0);
        uint8_t* p1 = self->pictures_.Plane(picture, 1, &rb1);
        uint8_t* p2 = self->pictures_.Plane(picture, 2, &rb2);
        if (draw) {
          RenderPicture(SyntheticPicture(w, h, record.sequenceFrame), record.rendered, p0, rb0, p1,
                        rb1, p2, rb2);
        }
        frame->outFrame = picture;
        frame->returnVal = 0;
        frame->repeatCount = 1;
      }
    }
  }
  // Built before the record is moved into renders_, since it reads from it.
  std::string detail = "renderer " + std::to_string(id) + " time " + std::to_string(time) +
                       " frame " + std::to_string(record.sequenceFrame);
  if (record.rendered) detail += " '" + PixelCodeText(record.rendered) + "'";
  self->renders_.push_back(std::move(record));
  self->Record(kRender, "RenderVideoFrame", detail, result);
  return result;
}

// ---- Sound ----------------------------------------------------------------------

PrSuiteError ExportHost::MakeAudioRenderer(uint32_t pluginID, PrTime start,
                                           PrAudioChannelType channelType,
                                           PrAudioSampleType sampleType, float sampleRate,
                                           uint32_t* id) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  // Mono and stereo are the layouts GetAudio can serve. A sample type other than 32-bit float gets
  // its own error, so the log shows which demand was turned down.
  if (!id || sampleRate <= 0 ||
      (channelType != kPrAudioChannelType_Mono && channelType != kPrAudioChannelType_Stereo)) {
    result = kPrSuiteErrorInvalidParms;
  } else if (sampleType != kPrAudioSampleType_32BitFloat) {
    result = kPrSuiteErrorUnsupportedFormat;
  } else if (self->refuseAudioRenderer_) {
    result = kPrSuiteErrorFail;
  } else {
    *id = self->nextId_++;
    // The last value is the start time in samples, from which reading begins: half a second at
    // 48000 gives 24000. The values follow the order of the record's fields, so the two have to
    // change together.
    self->audioRenderers_.push_back({*id,
                                     start,
                                     channelType,
                                     sampleType,
                                     sampleRate,
                                     {},
                                     MulDivFloor(start, int64_t(sampleRate), kTicksPerSecond)});
    self->liveAudioRenderers_.insert(*id);
  }
  self->Record(kAudioRender, "MakeAudioRenderer",
               "plugin " + std::to_string(pluginID) + " start " + std::to_string(start) +
                   " channels " + std::to_string(channelType) + " type " +
                   std::to_string(sampleType) + " rate " + std::to_string(sampleRate),
               result);
  return result;
}

PrSuiteError ExportHost::ReleaseAudioRenderer(uint32_t pluginID, uint32_t id) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  // Just the live id goes. The record in audioRenderers_ stays, so its reads can still be looked
  // at afterwards.
  const PrSuiteError result =
      self->liveAudioRenderers_.erase(id) ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms;
  self->Record(kAudioRender, "ReleaseAudioRenderer",
               "plugin " + std::to_string(pluginID) + " renderer " + std::to_string(id), result);
  return result;
}

// Reads on from where the last good call stopped, as the plug-in passes no position. After a first
// call for 1600 samples, the second begins 1600 past the start. Reading beyond the sequence's end
// is no error and gives silence.
PrSuiteError ExportHost::GetAudio(uint32_t id, uint32_t sampleFrames, float** channels,
                                  int8_t clip) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  AudioRendererRecord* r = self->LiveAudioRenderer(id);
  if (!r || !channels) {
    result = kPrSuiteErrorInvalidParms;
  } else {
    const int count = r->channelType == kPrAudioChannelType_Mono ? 1 : 2;
    const int64_t position = r->nextSample;
    for (int c = 0; c < count; ++c) {
      // Channels before the null one have been filled by now, but the read position doesn't move,
      // so a repeated call gets the same samples again.
      if (!channels[c]) {
        result = kPrSuiteErrorInvalidParms;
        break;
      }
      for (uint32_t i = 0; i < sampleFrames; ++i) {
        float v = SequenceSample(self->sequence_, count, c, position + i, r->sampleRate);
        // Without the clip flag, values go out as they are, even beyond 1.
        if (clip) v = std::clamp(v, -1.0f, 1.0f);
        channels[c][i] = v;
      }
    }
    // The read sizes are kept beside the new position, to show afterwards how the plug-in cut up
    // the sound.
    if (result == kPrSuiteErrorNone) {
      r->reads.push_back(sampleFrames);
      r->nextSample += sampleFrames;
    }
  }
  self->Record(kAudioRender, "GetAudio",
               "renderer " + std::to_string(id) + " samples " + std::to_string(sampleFrames),
               result);
  return result;
}

// The three interleave functions differ in the bit depth they pass to InterleaveSamples and in
// their log names. Its result is both logged and returned, so a refusal there reaches the plug-in.
PrSuiteError ExportHost::Interleave16(float** channels, int16_t* out, uint32_t count,
                                      uint32_t frames) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = InterleaveSamples(channels, out, count, frames, 16);
  self->Record(kAudio, "ConvertAndInterleaveTo16BitInteger",
               std::to_string(count) + " x " + std::to_string(frames), result);
  return result;
}

// The output is a char pointer because C++ has no three-byte integer to point to.
PrSuiteError ExportHost::Interleave24(float** channels, char* out, uint32_t count,
                                      uint32_t frames) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = InterleaveSamples(channels, out, count, frames, 24);
  self->Record(kAudio, "ConvertAndInterleaveTo24BitInteger",
               std::to_string(count) + " x " + std::to_string(frames), result);
  return result;
}

PrSuiteError ExportHost::Interleave32(float** channels, int32_t* out, uint32_t count,
                                      uint32_t frames) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = InterleaveSamples(channels, out, count, frames, 32);
  self->Record(kAudio, "ConvertAndInterleaveTo32BitInteger",
               std::to_string(count) + " x " + std::to_string(frames), result);
  return result;
}

// ---- Progress -------------------------------------------------------------------

PrSuiteError ExportHost::SetProgressString(uint32_t pluginID, const prUTF16Char* text) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  self->Record(kProgress, "SetProgressString",
               "plugin " + std::to_string(pluginID) + " \"" + Utf8(Utf16(text)) + "\"",
               kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

PrSuiteError ExportHost::UpdateProgressPercent(uint32_t pluginID, float progress) {
  ExportHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const int call = self->progressCalls_++;
  self->progress_.push_back(progress);
  // The hook runs inside the plug-in's call and before cancelAtProgress_ is read, so a change it
  // makes to that member counts for this very call.
  if (self->onProgress) self->onProgress(progress);
  // Calls count from 0, so a cancelAtProgress_ of 3 cancels the fourth. A plug-in that carries on
  // regardless gets no error from the fifth, as the cancel is told just once.
  const PrSuiteError result =
      call == self->cancelAtProgress_ ? kPrSuiteErrorExportCancelled : kPrSuiteErrorNone;
  self->Record(kProgress, "UpdateProgressPercent",
               "plugin " + std::to_string(pluginID) + " " + std::to_string(progress), result);
  return result;
}

}  // namespace host
