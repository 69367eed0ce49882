// CCompositor: the render plan of one frame time. The timeline's segment
// tree adds the frame's clips, effects and transitions to it (timeline.h);
// it decides whether the player can make the frame itself in real time
// (its own media readers through the media cache, or the host's clip
// render suite) or must ask the host to render the whole sequence, and
// then brings the picture into a layout the output stream takes and
// applies the effects it supports, on the picture or as a LUT.
//
// A compositor is made for one frame, starts empty and real time, is
// filled once, renders once and is discarded.
//
// Pictures the compositor asks the host for are its own: it wraps them in
// frames that give them back when they are destroyed, and it never gives
// back a picture the host did not hand it.
//
// The output stream: the compositor asks the player's current card stream
// (what the stream manager's AcquireCurrentStream hands out) about
// colour correction, RGB, scaling and scan type; a null stream answers as
// a missing one (nothing supported).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/util_string.h"
#include "frame/util_frame.h"
#include "hostsdk/pr_segment.h"
#include "hostsdk/pr_types.h"

class CAvStream;
class CMediaCache;
class CSegPrefs;
class CSweetPea;
class CTimeline;
class CUtilLut;

// Real-time play codes.
inline constexpr int32_t kRtPlaycodeRealTime = 0;
inline constexpr int32_t kRtPlaycodeNotRealTime = 1;

// Effect types: the rows of CCompositor::kFxTable.
enum CompositorFxType : int {
  kFxUnknown = 0,
  kFxTransform = 1,
  kFxLog = 2,
  kFxBrightness2 = 3,
  kFxBalance2 = 4,
  kFxGamma2 = 5,
  kFxBrightness = 6,
  kFxBalance = 7,
  kFxGamma = 8,
  kFxArithmetic = 9,
  kFxInvert = 10,
  kFxUtility = 11,
  kFxTypes = 12,
};

class CCompositor {
 public:
  static constexpr int kLayers = 2;
  static constexpr int kEffects = 16;  // per layer
  static constexpr int kParams = 90;   // per effect
  static constexpr int kPathChars = 4096;
  static constexpr int kOpaqueBytes = 4096;

  struct FxEntry {
    const char* matchName;
    bool colorCorrection;  // needs the card's colour correction (a LUT effect)
    int breakingParam;     // a parameter whose set value breaks real time; -1 none
    bool fullFrame;        // breaks real time over a full-frame clip
  };
  static const FxEntry kFxTable[kFxTypes];

  // Clips the player can play itself: the files of the media registry's
  // formats by their rows (realTimeSubtype), and these others, which the
  // host reads: by extension (any case, "" for none) and subtype (a host
  // code, first character most significant; '****' any), and whether the
  // host's clip render makes their pictures.
  struct RtFileEntry {
    const char* extension;
    uint32_t subtype;
    bool needsHost;
  };
  static constexpr int kRtFileRows = 9;
  static const RtFileEntry kRtFileTable[kRtFileRows];

  struct Effect {
    int32_t type = kFxUnknown;
    PrNodeParam params[kParams] = {};
  };

  struct Layer {
    char path[kPathChars] = {};
    int32_t clipID = 0;
    uint32_t subtype = 0;
    PrTime mediaTime = 0;
    Effect effects[kEffects];
    int32_t effectCount = 0;
    int32_t scale = 0;
    bool needsHost = false;
    double aspect = 1.0;
    int64_t frameRate = 0;  // as the host gives it: the ticks one frame of the clip lasts
    int32_t fieldType = 0;
    double speed = 1.0;
    uint8_t opaque[kOpaqueBytes] = {};
    bool opaquePresent = false;
    bool hasClip = false;
  };

  // The effect type of a host match name; kFxUnknown for any other text.
  static int TranslateFxType(const char* matchName);

  CCompositor();
  virtual ~CCompositor();
  CCompositor(const CCompositor&) = delete;
  CCompositor& operator=(const CCompositor&) = delete;

  // The frame time and what the compositor asks (none owned).
  virtual void Open(PrTime time, CSegPrefs* settings, CSweetPea* suites, CTimeline* timeline,
                    CAvStream* stream);
  virtual void Close();
  // One line per layer and effect, and the play code.
  virtual void Log(std::string& out);

  // clang-format off
  // A clip of the frame (media times are where the clip's frame 0 lies on
  // the sequence; opaque, when given, is kOpaqueBytes of the host's data).
  virtual void AddClip(const char* path, uint32_t subtype, int32_t clipID, PrTime mediaTime, int32_t width,
                       int32_t height, int32_t scale, int32_t aspectNumerator, int32_t aspectDenominator,
                       int64_t frameRate, int32_t fieldType, bool preview, int32_t alphaType, int32_t ignoreAlpha,
                       double speed, int32_t backwards, const void* opaque);
  // clang-format on
  // One parameter value of an effect of the current layer.
  virtual void AddFx(int type, int parameter, const PrNodeParam& value);
  // The host renders transitions.
  virtual void AddTransition(PrTime duration);
  virtual void IncrementLayerNumber();
  virtual int32_t QueryRtPlaycode();
  // Whether a preview clip was added.
  virtual bool QueryRtOverride();
  virtual void ForceRtPlaycode(int32_t code);
  virtual void ForceAdobeRender(bool on);
  virtual bool QueryIsRt();
  // Copies the clip name into `name` when there is one (a single space
  // when the frame has several clips); true when it copied.
  virtual bool QueryCurrentClip(CUtilString& name);

  // Makes the frame's picture in one of the stream's layouts, and the LUT
  // of its colour effects (null when none). True when a picture was made;
  // the caller owns both.
  virtual bool Render(CMediaCache* cache, const PrRect& rect, CUtilFrame*& frame, CUtilLut*& lut,
                      UtilFrameLayout* layouts, int layoutCount, int view, int displayValue);
  virtual PrTime QueryTime();

  // Whether the player can play the clip itself; needsHost tells whether
  // its pictures come from the host's clip render.
  virtual bool QueryIsClipRt(const char* path, uint32_t subtype, int32_t width, int32_t height,
                             int32_t scale, bool* needsHost);
  // Whether the clip covers the whole frame and hides what lies below it.
  virtual bool QueryIsClipObscuring(int32_t width, int32_t height, int32_t aspectNumerator,
                                    int32_t aspectDenominator, int32_t alphaType,
                                    int32_t ignoreAlpha);
  // Brings the frame into the closest of the layouts at the sequence's size
  // and the stream's field order (it may be replaced); false when no layout
  // takes it.
  virtual bool Translate(CUtilFrame*& frame, UtilFrameLayout* layouts, int layoutCount,
                         double aspect);
  // The whole sequence at the frame's time, rendered by the host.
  virtual bool RenderViaPremiere(const PrRect& rect, CUtilFrame*& frame, int view);
  // The clip's picture from the host's clip render.
  virtual bool RenderViaClipRenderSuite(int32_t clipID, PrTime mediaTime, int32_t scale,
                                        int32_t fieldType, double speed, const PrRect& rect,
                                        CUtilFrame*& frame, int view, int displayValue);
  // The clip's frame from its file through the media cache, the frame the
  // host's timing of the clip gives (frameDuration: ticks a frame of the
  // clip lasts; 0 when the host gives none, and the file's own rate
  // counts); true without a frame to fill. False when the clip has no
  // such frame: its file ended before its stretch of the sequence did.
  virtual bool RenderViaMediaCache(CMediaCache* cache, const char* path, uint32_t subtype,
                                   PrTime mediaTime, PrTime frameDuration, int32_t scale,
                                   double speed, int32_t fieldType, const PrRect& rect,
                                   CUtilFrame** frame, int view);
  // Transitions are never made in real time: false.
  virtual bool RenderViaTransition(const PrRect& rect, CUtilFrame*& frame, int view);
  // Applies the layer's effects: on the picture, or (colour effects) to a
  // new LUT handed out through lut. 0 without a frame, else 1.
  virtual int ApplyFx(CUtilFrame*& frame, int layer, CUtilLut*& lut);

  // Why the frame's clip could not give its picture through the media
  // cache, so that the host's picture of the time is shown instead: the
  // frame and the clip named, then the reader's reason when it gave one.
  // Empty when nothing went wrong (a time past the clip's frames is no
  // fault: the clip has no picture there).
  const std::string& QueryUnreadFrame() const { return mUnreadFrame; }

  // For inspection.
  const Layer& QueryLayer(int layer) const {
    return mLayers[layer < 0 || layer >= kLayers ? 0 : layer];
  }
  int32_t QueryLayerNumber() const { return mLayerNumber; }
  bool QueryFullFrameClipPresent() const { return mFullFrameClip; }
  bool QueryForceHostRender() const { return mForceHost; }

 private:
  // What the current stream answers (a missing stream supports nothing).
  bool StreamColorCorrection();
  bool StreamSupportsRgb(int width, int height);
  bool StreamScale(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight);
  int StreamScanType();
  void ClearLayers();
  // One layer's road: its picture, translated, with its effects.
  bool RenderLayer(int layer, CMediaCache* cache, const PrRect& rect, CUtilFrame*& frame,
                   CUtilLut*& lut, UtilFrameLayout* layouts, int layoutCount, int view,
                   int displayValue);
  // A host picture wrapped in a frame of the kind that reads its format;
  // the frame gives it back when destroyed. Null when none can be made (the
  // picture is then given back).
  CUtilFrame* WrapHostPicture(PPixHand picture);
  void DisposePicture(PPixHand picture);

  PrTime mTime = 0;
  CSegPrefs* mSettings = nullptr;
  CSweetPea* mSuites = nullptr;
  CTimeline* mTimeline = nullptr;
  CAvStream* mStream = nullptr;
  int32_t mPlaycode = kRtPlaycodeRealTime;
  std::unique_ptr<Layer[]> mLayers;
  int32_t mLayerNumber = 0;
  CUtilString mClipName;
  bool mPreviewClip = false;
  bool mFullFrameClip = false;
  bool mForceHost = false;
  std::string mUnreadFrame;
};
