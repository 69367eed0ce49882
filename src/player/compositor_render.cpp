// The compositor's roads to a picture: the clip's file through the media
// cache, the host's clip render, or the host's render of the whole
// sequence; then the picture brought into the stream's layout, and the
// effects applied.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pn_failure.h"
#include "foundation/sweet_pea.h"
#include "foundation/util_close.h"
#include "frame/codec_dv.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_frame_pelion.h"
#include "frame/util_lut.h"
#include "player/compositor.h"
#include "player/media_cache.h"
#include "player/timeline.h"

namespace {

// Clips shown at a speed this close to 1 play at their own rate.
constexpr double kSpeedTolerance = 0.001;
// Non-blocking requests for a prefetched clip picture before giving up.
constexpr int kPrefetchPolls = 20;
// Media files up to this height read as 4:2:2 with the SD matrix.
constexpr int32_t kSdMaxHeight = 800;

// A frame kind whose row order the compositor sets itself: after turning a
// copy upright for a layout that takes rows top first, and for an effect's
// result, which keeps its source's order.
template <class Kind>
class RowOrdered final : public Kind {
 public:
  void SetBottomToTop(bool bottomToTop) { this->mBottomToTop = bottomToTop; }
};

template <class Kind>
RowOrdered<Kind>* NewFrame(UtilFrameType type, CSweetPea* suites) {
  auto* frame = new RowOrdered<Kind>();
  frame->SetSuites(suites);
  frame->SetFrameType(type);
  return frame;
}

float ParamValue(const PrNodeParam& param) {
  switch (param.type) {
    case kPrParamType_Int8: return float(param.int8Value);
    case kPrParamType_Int16: return float(param.int16Value);
    case kPrParamType_Int32: return float(param.int32Value);
    case kPrParamType_Int64: return float(param.int64Value);
    case kPrParamType_Float32: return param.floatValue;
    case kPrParamType_Float64:
    case kPrParamType_Point: return float(param.doubleValue);
    case kPrParamType_Bool: return param.boolValue ? 1.0f : 0.0f;
  }
  return 0.0f;
}

// What the host hears of a clip's frame that could not be read: what
// failed, what is shown instead, and the reader's reason (its failure
// noted on this thread, pn_failure.h) when it gave one.
std::string Unread(const std::string& what) {
  std::string text = what + "; the host's picture of that time is shown instead.";
  const std::string reason = PnLastFailureText();
  if (!reason.empty()) text += " " + reason;
  return text;
}

int32_t Width(const PrRect& rect) { return rect.right - rect.left; }
int32_t Height(const PrRect& rect) { return rect.bottom - rect.top; }

}  // namespace

// ---- The whole frame ---------------------------------------------------------------

bool CCompositor::Render(CMediaCache* cache, const PrRect& rect, CUtilFrame*& frame, CUtilLut*& lut,
                         UtilFrameLayout* layouts, int layoutCount, int view, int displayValue) {
  frame = nullptr;
  lut = nullptr;
  const bool anyClip = mLayers[0].hasClip || mLayers[1].hasClip;
  if (mPlaycode == kRtPlaycodeRealTime && anyClip && !mForceHost) {
    // Upper layer first; the lower one, when it holds a clip, is the
    // picture. Any layer that fails sends the frame to the host.
    bool failed = false;
    for (int layer = kLayers - 1; layer >= 0 && !failed; --layer) {
      if (!mLayers[layer].hasClip) continue;
      CUtilFrame* made = nullptr;
      CUtilLut* madeLut = nullptr;
      if (RenderLayer(layer, cache, rect, made, madeLut, layouts, layoutCount, view,
                      displayValue)) {
        CloseAndDelete(frame);
        CloseAndDelete(lut);
        frame = made;
        lut = madeLut;
      } else {
        failed = true;
      }
    }
    if (!failed && frame) return true;
    CloseAndDelete(frame);
    CloseAndDelete(lut);
  }
  CUtilFrame* rendered = nullptr;
  RenderViaPremiere(rect, rendered, view);
  if (!Translate(rendered, layouts, layoutCount, 1.0)) {
    CloseAndDelete(rendered);
    return false;
  }
  frame = rendered;
  return true;
}

bool CCompositor::RenderLayer(int layer, CMediaCache* cache, const PrRect& rect, CUtilFrame*& frame,
                              CUtilLut*& lut, UtilFrameLayout* layouts, int layoutCount, int view,
                              int displayValue) {
  const Layer& l = mLayers[layer];
  const bool made = l.needsHost
                        ? RenderViaClipRenderSuite(l.clipID, l.mediaTime, l.scale, l.fieldType,
                                                   l.speed, rect, frame, view, displayValue)
                        : RenderViaMediaCache(cache, l.path, l.subtype, l.mediaTime, l.frameRate,
                                              l.scale, l.speed, l.fieldType, rect, &frame, view);
  if (!made || !Translate(frame, layouts, layoutCount, l.aspect)) {
    CloseAndDelete(frame);
    return false;
  }
  ApplyFx(frame, layer, lut);
  return true;
}

bool CCompositor::RenderViaTransition(const PrRect&, CUtilFrame*& frame, int) {
  frame = nullptr;
  return false;
}

// ---- The clip's file -----------------------------------------------------------------

bool CCompositor::RenderViaMediaCache(CMediaCache* cache, const char* path, uint32_t subtype,
                                      PrTime mediaTime, PrTime frameDuration, int32_t, double speed,
                                      int32_t fieldType, const PrRect&, CUtilFrame** frame,
                                      int view) {
  if (!frame) return true;
  *frame = nullptr;
  if (!cache || !path || !cache->QuerySupported(path, subtype)) return false;
  cache->SetStereo3d(view);
  MediaCacheInfo info;
  PnClearLastFailure();
  if (!cache->GetInfo(path, &info)) {
    mUnreadFrame = Unread("The clip " + std::string(path) + " could not be opened");
    return false;
  }
  const double pace = std::fabs(speed - 1.0) > kSpeedTolerance ? speed : 1.0;
  // The host times the clip in the sequence: a file that tells no rate, or
  // another than the host's, still shows the frame the host means.
  double number = 0;
  if (frameDuration > 0) {
    number = std::round(double(mTime - mediaTime) * pace / double(frameDuration));
  } else {
    const double seconds = mTimeline ? mTimeline->QuerySeconds(mTime - mediaTime) : 0.0;
    number = std::round(seconds * info.frameRate * pace);
  }
  if (!(number >= INT_MIN && number <= INT_MAX)) return false;
  // Outside the clip's frames the readers would give another of them (the
  // first, or the last): that time is not the clip's to show, and the host
  // makes it. A clip of one frame is a still, which holds.
  if (info.frameCount > 1 && (number < 0 || number >= info.frameCount)) return false;

  const int type = CUtilFrame::FindClosestFrameType(info.pixelFormat);
  int32_t pitch = info.bytesPerRow;
  uint32_t format = info.pixelFormat;
  if (type == kUtilFrameTypeDv) {
    // Compressed clips are read decoded to 4:2:2.
    pitch = 2 * info.width;
    format = info.height <= kSdMaxHeight ? kPixFmt_uyvy : kPixFmt_uyv7;
  } else if (type != kUtilFrameTypeQor && type != kUtilFrameTypePelion) {
    return false;
  }
  CUtilFrameOwner made = MakeUtilFrame(kUtilFrameTypePelion, mSuites);
  // The whole stored frame goes into the buffer; the pixels start where the
  // reader says.
  const int64_t bytes = std::max<int64_t>(int64_t(info.height) * pitch, info.fileBytes);
  if (!made || bytes > INT_MAX ||
      !made->Open(info.width, info.height, pitch, format, int(bytes), info.bottomToTop != 0))
    return false;
  int offset = 0;
  PnClearLastFailure();
  if (!cache->GetFrame(path, made->QueryBuffer2(), info.width, info.height, pitch, int(bytes),
                       int(number), &offset)) {
    mUnreadFrame = Unread("Frame " + std::to_string(int64_t(number)) + " of the clip " +
                          std::string(path) + " could not be read");
    return false;
  }
  if (offset < 0 || int64_t(offset) + int64_t(info.height) * pitch > bytes) return false;
  made->SetBitmapOffset(offset);
  made->SetFieldType(fieldType);
  *frame = made.release();
  return true;
}

// ---- The host's pictures ---------------------------------------------------------

void CCompositor::DisposePicture(PPixHand picture) {
  PrPPixSuite* ppix = mSuites ? mSuites->PPixSuite() : nullptr;
  if (picture && ppix && ppix->Dispose) ppix->Dispose(picture);
}

CUtilFrame* CCompositor::WrapHostPicture(PPixHand picture) {
  CUtilFrame* frame = CUtilFrame::Factory(kUtilFrameTypePix, mSuites);
  if (!frame) {
    DisposePicture(picture);
    return nullptr;
  }
  // From here the frame owns the picture, whether it opens or not.
  if (!frame->Open(picture, 0, true)) CloseAndDelete(frame);
  return frame;
}

bool CCompositor::RenderViaPremiere(const PrRect& rect, CUtilFrame*& frame, int view) {
  frame = nullptr;
  PrPlayModuleRenderSuite* render = mSuites ? mSuites->RenderSuite() : nullptr;
  if (!render || !render->RenderVideoFrame || !mTimeline) return false;
  const PrPixelFormat formats[3] = {kPixFmt_uyv7,
                                    view == 1   ? kPixFmt_uyv7
                                    : view == 2 ? kPixFmt_yuy3
                                                : kPixFmt_uyvy,
                                    kPixFmt_bgra};
  const PrPlayRenderParams params{mTimeline->QueryPixelAspectNumerator(),
                                  mTimeline->QueryPixelAspectDenominator(),
                                  mTimeline->QueryQuality(), 0, 1};
  PPixHand picture = nullptr;
  const PrSuiteError result = render->RenderVideoFrame(mTimeline->QueryPlayId(), mTime, formats, 3,
                                                       &rect, &params, &picture);
  // A failed render hands nothing over: whatever the host left in the
  // answer is still its own.
  if (result < 0 || !picture) return false;
  frame = WrapHostPicture(picture);
  if (!frame) return false;
  frame->SetFieldType(mTimeline->QueryFieldType());
  return true;
}

bool CCompositor::RenderViaClipRenderSuite(int32_t clipID, PrTime mediaTime, int32_t scale,
                                           int32_t fieldType, double speed, const PrRect& rect,
                                           CUtilFrame*& frame, int, int displayValue) {
  frame = nullptr;
  PrClipRenderSuite* clips = mSuites ? mSuites->ClipRenderSuite() : nullptr;
  if (!clips) return false;
  PrTime clipTime = mTime - mediaTime;
  if (std::fabs(speed - 1.0) > kSpeedTolerance)
    clipTime = PrTime(std::llround(double(clipTime) * speed));

  int32_t supported = 0, prefetch = 0;
  if (clips->SupportsClip(clipID, &supported, &prefetch) != kPrSuiteErrorNone || !supported)
    return false;
  PrPixelFormat format = kPixFmt_badf, second = 0;
  if (clips->GetPixelFormat(clipID, 0, &format) != kPrSuiteErrorNone) return false;
  if (clips->GetPixelFormat(clipID, 1, &second) == kPrSuiteErrorNone &&
      (second == kPixFmt_uyv7 || second == kPixFmt_uyvy ||
       (format == kPixFmt_Argb && second == kPixFmt_argb)))
    format = second;

  // The largest size; for a float or 8-bit BGRX clip offered at several
  // reduced sizes, the one that matches the monitor's reduction, with the
  // largest as its master size.
  int32_t count = 0;
  if (clips->GetSizeCount(clipID, format, &count) != kPrSuiteErrorNone || count < 1) return false;
  std::vector<PrClipFrameSize> sizes(size_t(count), PrClipFrameSize{0, 0});
  std::vector<bool> read(size_t(count), false);
  int chosen = -1, lastFilled = -1, filled = 0;
  for (int32_t i = 0; i < count; ++i) {
    read[size_t(i)] = clips->GetSize(clipID, format, i, &sizes[size_t(i)]) == kPrSuiteErrorNone;
    if (!read[size_t(i)]) continue;
    if (chosen < 0 || sizes[size_t(i)].width > sizes[size_t(chosen)].width) chosen = i;
    if (sizes[size_t(i)].width != 0) lastFilled = i, ++filled;
  }
  const bool reduced = filled > 3 && (format == kPixFmt_BGrx || format == kPixFmt_bgrx);
  PrClipFrameSize master{};
  if (reduced) {
    master = sizes[size_t(lastFilled)];
    chosen = count - 1;
    for (int32_t i = 0; i < count; ++i) {
      if (read[size_t(i)] && int64_t(sizes[size_t(i)].width) * displayValue == master.width) {
        chosen = i;
        break;
      }
    }
  }
  if (chosen < 0 || !read[size_t(chosen)]) return false;
  const PrClipFrameSize size = sizes[size_t(chosen)];
  if (!CUtilFrame::QueryCanCopy(size.width, size.height, Width(rect), Height(rect), scale != 0) &&
      !StreamScale(size.width, size.height, Width(rect), Height(rect)))
    return false;

  // Only a picture the host handed over with success is ours.
  PPixHand picture = nullptr;
  if (prefetch) {
    clips->PrefetchFrame(clipID, clipTime, format, &size);
    for (int i = 0; i < kPrefetchPolls && !picture; ++i) {
      PPixHand got = nullptr;
      if (clips->GetFrame(clipID, clipTime, format, &size, 0, &got) == kPrSuiteErrorNone)
        picture = got;
    }
    const PrTime ticksPerFrame = mTimeline ? mTimeline->QueryTicksPerFrame() : 0;
    if (picture) clips->PrefetchFrame(clipID, clipTime + ticksPerFrame, format, &size);
  } else {
    PPixHand got = nullptr;
    if (clips->GetFrame(clipID, clipTime, format, &size, 1, &got) == kPrSuiteErrorNone)
      picture = got;
  }
  if (!picture) return false;

  switch (CUtilFrame::FindClosestFrameType(format)) {
    case kUtilFrameTypePix:
      frame = WrapHostPicture(picture);
      if (frame && reduced) frame->SetMasterResolution(master.width, master.height);
      break;
    case kUtilFrameTypePixMpeg:
      // The frame converts the planes into its own buffer and gives the
      // picture back at once.
      frame = CUtilFrame::Factory(kUtilFrameTypePixMpeg, mSuites);
      if (!frame)
        DisposePicture(picture);
      else if (!frame->Open(picture, 0, true))
        CloseAndDelete(frame);
      break;
    case kUtilFrameTypeDv: {
      PrPPixSuite* ppix = mSuites->PPixSuite();
      PrPPix2Suite* ppix2 = mSuites->PPix2Suite();
      char* data = nullptr;
      size_t length = 0;
      frame = CUtilFrame::Factory(kUtilFrameTypePelion, mSuites);
      const bool decoded =
          frame && ppix && ppix2 &&
          ppix->GetPixels(picture, kPrPPixBufferAccessReadOnly, &data) == kPrSuiteErrorNone &&
          ppix2->GetSize(picture, &length) == kPrSuiteErrorNone && data &&
          length <= size_t(INT_MAX) &&
          frame->Open(size.width, size.height, 2 * size.width, kPixFmt_uyvy, 0);
      if (decoded)
        Codec_Copy_DV_To_CbYCrY(frame->QueryBuffer(), 2 * size.width, data, int(length), size.width,
                                size.height);
      else
        CloseAndDelete(frame);
      DisposePicture(picture);
      break;
    }
    default:
      // A picture the player cannot read: no frame, and the host's road
      // makes this one.
      DisposePicture(picture);
      return true;
  }
  if (!frame) return false;
  frame->SetFieldType(fieldType);
  return true;
}

// ---- Into the stream's layout --------------------------------------------------------

bool CCompositor::Translate(CUtilFrame*& frame, UtilFrameLayout* layouts, int layoutCount,
                            double aspect) {
  if (!frame || !mTimeline) return false;
  int targetField = 0;
  bool swap = false;
  switch (StreamScanType()) {
    case 2: targetField = 1, swap = frame->QueryFieldType() == 2; break;
    case 3: targetField = 2, swap = frame->QueryFieldType() == 1; break;
    default: break;
  }
  const int32_t nativeWidth = mTimeline->QueryNativeWidth();
  const int32_t nativeHeight = mTimeline->QueryNativeHeight();
  bool sameSize = frame->QueryWidth() == nativeWidth && frame->QueryHeight() == nativeHeight;
  // A picture of non-square pixels that the stream widens itself.
  if (!sameSize && nativeWidth == int32_t(frame->QueryWidth() * aspect))
    sameSize = StreamScale(frame->QueryWidth(), frame->QueryHeight(), nativeWidth, nativeHeight);

  bool exact = false;
  const int index = frame->FindClosestLayout(layouts, layoutCount, &exact);
  if (index < 0) return false;
  const UtilFrameLayout& layout = layouts[index];
  if (exact && sameSize && layout.bottomToTop && !frame->QueryMasterResolution(nullptr, nullptr) &&
      !swap) {
    frame->SetFormat(layout.format);
    return true;
  }

  auto* copy = NewFrame<CUtilFramePelion>(kUtilFrameTypePelion, mSuites);
  CUtilFrame* made = copy;
  copy->SetFieldType(targetField);
  const int64_t bytes = int64_t(nativeHeight) * layout.pitch;
  if (bytes > INT_MAX ||
      !copy->Open(nativeWidth, nativeHeight, layout.pitch, layout.format, int(bytes)) ||
      !copy->Copy(frame, false)) {
    CloseAndDelete(made);
    return false;
  }
  if (!layout.bottomToTop && copy->QueryBottomToTop()) {
    copy->Flip();
    copy->SetBottomToTop(false);
  }
  CloseAndDelete(frame);
  frame = made;
  return true;
}

// ---- Effects ---------------------------------------------------------------------------

int CCompositor::ApplyFx(CUtilFrame*& frame, int layer, CUtilLut*& lut) {
  if (!frame || layer < 0 || layer >= kLayers) return 0;
  const Layer& l = mLayers[layer];
  bool colour = false;
  for (int e = 0; e < l.effectCount; ++e)
    colour = colour || kFxTable[l.effects[e].type].colorCorrection;
  if (colour) {
    CloseAndDelete(lut);
    lut = new CUtilLut();
    lut->Open();
    lut->Reset();
  }
  for (int e = 0; e < l.effectCount; ++e) {
    const Effect& effect = l.effects[e];
    float values[kParams];
    for (int p = 0; p < kParams; ++p) values[p] = ParamValue(effect.params[p]);
    switch (effect.type) {
      case kFxTransform: {
        // The moved picture is a new frame of the same layout and row
        // order; what the move uncovers is black.
        auto* moved = NewFrame<CUtilFrame>(kUtilFrameTypePlain, mSuites);
        CUtilFrame* made = moved;
        if (!moved->Open(frame)) {
          CloseAndDelete(made);
          break;
        }
        std::memset(moved->QueryBuffer(), 0, size_t(moved->QueryBufferSize()));
        moved->SetBottomToTop(frame->QueryBottomToTop());
        moved->SetFieldType(frame->QueryFieldType());
        frame->ApplyTransform(moved, values);
        CloseAndDelete(frame);
        frame = made;
        break;
      }
      case kFxLog: lut->ApplyLog(values); break;
      case kFxBrightness2: lut->ApplyBrightness2(values); break;
      case kFxBalance2: lut->ApplyBalance2(values); break;
      case kFxGamma2: lut->ApplyGamma2(values); break;
      case kFxBrightness: lut->ApplyBrightness(values); break;
      case kFxBalance: lut->ApplyBalance(values); break;
      case kFxGamma: lut->ApplyGamma(values); break;
      case kFxArithmetic: lut->ApplyArithmetic(values); break;
      case kFxInvert: lut->ApplyInvert(values); break;
      case kFxUtility: frame->ApplyUtility(values); break;
      default: break;
    }
  }
  return 1;
}
