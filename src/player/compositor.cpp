// The compositor's plan: its tables, and how each clip, effect and
// transition of the frame decides between the player's own road and the
// host's.
#include "player/compositor.h"

#include <cstdint>
#include <cstring>

#include "media/pn_media_registry.h"
#include "player/av_stream.h"
#include "player/media_cache_readers.h"
#include "player/seg_db.h"
#include "player/timeline.h"

namespace {

// A host code: first character most significant.
constexpr uint32_t HostCode(const char (&s)[5]) {
  // The array bound admits only literals of four characters plus the terminator. The casts through
  // uint8_t keep a character above 0x7F from sign-extending over its neighbours. "10rb" gives
  // 0x31307262.
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kAnySubtype = HostCode("****");

// The same four characters as a pixel-format code (first character in the
// lowest byte), as the frame tables know them.
constexpr uint32_t PixelCodeOfHostCode(uint32_t code) {
  // Reverses the four bytes, so 0x31307262 becomes 0x62723031; applying it twice gives the code
  // back.
  return (code >> 24) | (code >> 8 & 0xFF00u) | (code << 8 & 0xFF0000u) | (code << 24);
}

}  // namespace

// A row's index is its CompositorFxType value, so the order here must follow that enum; AddFx and
// ApplyFx index the table by type. The -1 in breakingParam matches no parameter because AddFx
// refuses negative ones first.
const CCompositor::FxEntry CCompositor::kFxTable[kFxTypes] = {
    {"Placeholder for unknown", false, -1, true},
    {"AE.QOR Transform", false, 13, true},
    {"AE.QOR Log", true, 23, false},
    {"AE.QOR Brightness", true, 80, false},
    {"AE.QOR Balance", true, 24, false},
    {"AE.QOR Gamma", true, 80, false},
    {"AE.ADBE Brightness & Contrast 2", true, -1, false},
    {"PR.ADBE Color Balance", true, -1, false},
    {"PR.ADBE Gamma Correction", true, -1, false},
    {"AE.ADBE Arithmetic", true, -1, false},
    {"AE.ADBE Invert", true, -1, false},
    {"AE.QOR Utility", false, 1, true},
};

// Rows are tried in order and the first match wins. The "RAW " row alone sends its layer through
// RenderViaClipRenderSuite; the others are read through the media cache.
const CCompositor::RtFileEntry CCompositor::kRtFileTable[kRtFileRows] = {
    // clang-format off
    {"qor", kAnySubtype, false},      {"pic", HostCode("bgr "), false}, {"mxf", kAnySubtype, false},
    {"dv", HostCode("dvc "), false},  {"", HostCode("RAW "), true},     {"mpeg", kAnySubtype, false},
    {"mp4", kAnySubtype, false},      {"r3d", kAnySubtype, false},      {"mts", kAnySubtype, false},
    // clang-format on
};

static_assert(HostCode("10rb") == 0x31307262 && kAnySubtype == PnMediaFormat::kAnySubtype);

// The comparison is exact, case included, and skips the placeholder row. AddFx refuses kFxUnknown,
// so an effect not listed here hands the frame to the host.
int CCompositor::TranslateFxType(const char* matchName) {
  if (!matchName) return kFxUnknown;
  for (int type = 1; type < kFxTypes; ++type)
    if (std::strcmp(kFxTable[type].matchName, matchName) == 0) return type;
  return kFxUnknown;
}

// The layers live on the heap because each one holds 16 effects of 90 parameters besides two
// 4096-byte buffers.
CCompositor::CCompositor() : mLayers(std::make_unique<Layer[]>(kLayers)) {}

CCompositor::~CCompositor() = default;

// Must come before the first AddClip, whose tests read the timeline's size and the stream's
// abilities. The pointers are borrowed and must stay valid until rendering is done. What was
// already added to the plan is left as it is.
void CCompositor::Open(PrTime time, CSegPrefs* settings, CSweetPea* suites, CTimeline* timeline,
                       CAvStream* stream) {
  mTime = time;
  mSettings = settings;
  mSuites = suites;
  mTimeline = timeline;
  mStream = stream;
}

void CCompositor::Close() {}

PrTime CCompositor::QueryTime() { return mTime; }
int32_t CCompositor::QueryRtPlaycode() { return mPlaycode; }
bool CCompositor::QueryRtOverride() { return mPreviewClip; }
// Forcing real time does not bring back a clip that AddClip refused, since such a clip was never
// stored in a layer.
void CCompositor::ForceRtPlaycode(int32_t code) { mPlaycode = code; }
// Works before or after the plan is filled: AddClip marks later clips as not real time, and Render
// passes over the layers while this is set.
void CCompositor::ForceAdobeRender(bool on) { mForceHost = on; }
bool CCompositor::QueryIsRt() { return mPlaycode == kRtPlaycodeRealTime; }
void CCompositor::IncrementLayerNumber() { ++mLayerNumber; }

bool CCompositor::QueryCurrentClip(CUtilString& name) {
  if (mClipName.QueryEmpty()) return false;
  name.Copy(mClipName);
  return true;
}

// Drops the effects along with the clips, but leaves the layer number and the play code to the
// caller.
void CCompositor::ClearLayers() {
  for (int i = 0; i < kLayers; ++i) mLayers[i] = Layer();
}

// ---- What the stream can do -------------------------------------------------------

bool CCompositor::StreamColorCorrection() { return mStream && mStream->QueryColorCorrection(); }

bool CCompositor::StreamSupportsRgb(int width, int height) {
  return mStream && mStream->QuerySupportsRgb(width, height);
}

bool CCompositor::StreamScale(int sourceWidth, int sourceHeight, int outputWidth,
                              int outputHeight) {
  bool scaled = false;
  return mStream &&
         mStream->QueryScale(sourceWidth, sourceHeight, outputWidth, outputHeight, &scaled);
}

int CCompositor::StreamScanType() {
  // Without a stream the 0 makes Translate ask for no field swap.
  return mStream ? mStream->QueryInterlaced(mStream->QueryFormat()) : 0;
}

// ---- Clips -----------------------------------------------------------------------

bool CCompositor::QueryIsClipRt(const char* path, uint32_t subtype, int32_t width, int32_t height,
                                int32_t scale, bool* needsHost) {
  CUtilString extension;
  CUtilString(path ? path : "").ExtractExtension(extension);
  // A format of the registry's is played itself and never needs the host.
  const PnMediaFormat* format = PlayerMediaFormat(extension);
  bool needsHostRender = false;
  // A registry format that does not play this subtype can still be accepted by a row of the table
  // below.
  if (!format || !format->PlaysInRealTime(subtype)) {
    const RtFileEntry* row = nullptr;
    for (const RtFileEntry& entry : kRtFileTable) {
      if ((entry.subtype == kAnySubtype || entry.subtype == subtype) &&
          extension.QueryIsSameCaseInsensitive(CUtilString(entry.extension))) {
        row = &entry;
        break;
      }
    }
    if (!row) return false;
    needsHostRender = row->needsHost;
  }
  const int32_t nativeWidth = mTimeline ? mTimeline->QueryNativeWidth() : 0;
  const int32_t nativeHeight = mTimeline ? mTimeline->QueryNativeHeight() : 0;
  // The frame tables know pixel formats by their characters in memory
  // order; the host's subtype holds them the other way round.
  if (!StreamSupportsRgb(nativeWidth, nativeHeight) &&
      !CUtilFrame::QueryCanProduceYuv(PixelCodeOfHostCode(subtype)))
    return false;
  // Written before the size test, so the value means something only when the method returns true.
  if (needsHost) *needsHost = needsHostRender;
  // Either the player's own copy or the stream's scaler must manage the step to the sequence's
  // size.
  return CUtilFrame::QueryCanCopy(width, height, nativeWidth, nativeHeight, scale != 0) ||
         StreamScale(width, height, nativeWidth, nativeHeight);
}

bool CCompositor::QueryIsClipObscuring(int32_t width, int32_t height, int32_t aspectNumerator,
                                       int32_t aspectDenominator, int32_t alphaType,
                                       int32_t ignoreAlpha) {
  // 10/11 is the host's name for square pixels of standard definition.
  if ((aspectNumerator == 10 && aspectDenominator == 11) || aspectNumerator <= 0 ||
      aspectDenominator <= 0)
    aspectNumerator = aspectDenominator = 1;
  // 64-bit arithmetic keeps width times numerator from overflowing. A 1440-wide clip at 4/3 counts
  // as 1920 and covers a 1920-wide sequence, provided its height suffices too.
  const int64_t nativeWidth = mTimeline ? mTimeline->QueryNativeWidth() : 0;
  const int64_t nativeHeight = mTimeline ? mTimeline->QueryNativeHeight() : 0;
  const bool covers =
      int64_t(width) * aspectNumerator / aspectDenominator >= nativeWidth && height >= nativeHeight;
  const bool opaque = ignoreAlpha != 0 || alphaType == 0 || alphaType == 2;
  return covers && opaque;
}

// clang-format off
void CCompositor::AddClip(const char* path, uint32_t subtype, int32_t clipID, PrTime mediaTime, int32_t width,
                          int32_t height, int32_t scale, int32_t aspectNumerator, int32_t aspectDenominator,
                          int64_t frameRate, int32_t fieldType, bool preview, int32_t alphaType,
                          int32_t ignoreAlpha, double speed, int32_t backwards, const void* opaque) {
  // clang-format on
  if (!path) path = "";
  // Done ahead of the real-time tests, so clips left to the host are named as well.
  if (mClipName.QueryEmpty())
    mClipName.Copy(path);
  else
    mClipName.Copy(" ");
  // The aspect is replaced before the covering test, where 1280 * 3 / 2 = 1920 then fills the
  // width.
  if (preview) {
    mPreviewClip = true;
    // A preview rendered 1280 wide for a 1920-wide sequence.
    if (width == 1280 && height == 1080) aspectNumerator = 3, aspectDenominator = 2;
  }
  // A clip that covers the frame hides every layer below it.
  if (QueryIsClipObscuring(width, height, aspectNumerator, aspectDenominator, alphaType,
                           ignoreAlpha)) {
    // The layer number goes back to 0 so that this clip and the effects after it land in the first
    // layer. The play code is not restored: a hidden clip that already broke real time still sends
    // the frame to the host.
    ClearLayers();
    mLayerNumber = 0;
    mFullFrameClip = true;
  }
  bool needsHost = false;
  const bool interlaced = fieldType == 1 || fieldType == 2;
  if (!QueryIsClipRt(path, subtype, width, height, scale, &needsHost) || mForceHost ||
      (interlaced && backwards)) {
    mPlaycode = kRtPlaycodeNotRealTime;
    return;
  }
  // Once the frame is the host's, nothing more needs storing. The next test also looks at hasClip,
  // which catches a second clip added without IncrementLayerNumber in between.
  if (mPlaycode != kRtPlaycodeRealTime) return;
  // The player plays one clip: any clip over another is the host's to mix.
  if (mLayerNumber > 0 || mLayers[0].hasClip) {
    mPlaycode = kRtPlaycodeNotRealTime;
    return;
  }
  Layer& layer = mLayers[0];
  SegDbCopyText(layer.path, sizeof layer.path, path, SIZE_MAX);
  layer.clipID = clipID;
  layer.subtype = subtype;
  layer.mediaTime = mediaTime;
  layer.scale = scale;
  layer.needsHost = needsHost;
  // Translate multiplies the picture's width by this, so 3/2 turns 1280 into 1920. The test for
  // zero avoids a division by zero.
  layer.aspect = aspectNumerator != 0 && aspectDenominator != 0
                     ? double(aspectNumerator) / aspectDenominator
                     : 1.0;
  layer.frameRate = frameRate;
  layer.fieldType = fieldType;
  layer.speed = speed;
  if (opaque) {
    std::memcpy(layer.opaque, opaque, kOpaqueBytes);
    layer.opaquePresent = true;
  }
  layer.hasClip = true;
}

void CCompositor::AddTransition(PrTime) { mPlaycode = kRtPlaycodeNotRealTime; }

// ---- Effects -------------------------------------------------------------------

void CCompositor::AddFx(int type, int parameter, const PrNodeParam& value) {
  if (mPlaycode != kRtPlaycodeRealTime) return;
  // The range test comes before the type and parameter are used as indexes below.
  if (type < kFxTransform || type > kFxUtility || parameter < 0 || parameter >= kParams) {
    mPlaycode = kRtPlaycodeNotRealTime;
    return;
  }
  const FxEntry& fx = kFxTable[type];
  // A colour effect ends up in a LUT, so it needs a stream that applies one. The layer test also
  // keeps the index into the two layers in range.
  if ((fx.fullFrame && mFullFrameClip) || (parameter == fx.breakingParam && value.bytes[0] != 0) ||
      (fx.colorCorrection && !StreamColorCorrection()) || mLayerNumber > 1) {
    mPlaycode = kRtPlaycodeNotRealTime;
    return;
  }
  Layer& layer = mLayers[mLayerNumber];
  // Values arrive one at a time, and a change of type starts a new effect: Log, Log, Gamma makes
  // two. The values of one effect must therefore arrive together.
  if (layer.effectCount == 0 || layer.effects[layer.effectCount - 1].type != type) {
    if (layer.effectCount == kEffects) {
      mPlaycode = kRtPlaycodeNotRealTime;
      return;
    }
    // Starting from a fresh Effect leaves parameters that are never sent at zero; ApplyFx reads
    // all of them.
    layer.effects[layer.effectCount] = Effect();
    layer.effects[layer.effectCount++].type = type;
  }
  layer.effects[layer.effectCount - 1].params[parameter] = value;
}

// ---- Log -------------------------------------------------------------------------

void CCompositor::Log(std::string& out) {
  out += "time " + std::to_string(mTime) + " playcode " + std::to_string(mPlaycode) + " layer " +
         std::to_string(mLayerNumber) + (mForceHost ? " host" : "") +
         (mFullFrameClip ? " full-frame" : "") + (mPreviewClip ? " preview" : "") + "\n";
  for (int i = 0; i < kLayers; ++i) {
    const Layer& layer = mLayers[i];
    // A layer holding only effects is still logged.
    if (!layer.hasClip && layer.effectCount == 0) continue;
    out += "layer " + std::to_string(i) +
           (layer.hasClip ? " \"" + std::string(layer.path) + "\"" : "") +
           (layer.needsHost ? " clip render" : "") + " media time " +
           std::to_string(layer.mediaTime) + "\n";
    // AddFx stores only types within the table, so this lookup needs no check.
    for (int e = 0; e < layer.effectCount; ++e)
      out += "  effect " + std::string(kFxTable[layer.effects[e].type].matchName) + "\n";
  }
}
