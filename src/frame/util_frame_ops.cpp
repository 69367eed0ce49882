// The picture operations of the frame object: copy with conversion,
// centring and field alignment, expand-and-centre of reduced renders,
// fill, flip, rectangles, test pattern, transform and utility effects, and
// the card frames' overlay rectangles.
#include <algorithm>
#include <memory>

#include "device/qmx2_enums.h"
#include "foundation/util_color.h"
#include "foundation/util_rect.h"
#include "frame/ip_dispatch.h"
#include "frame/ip_kernels_copy.h"
#include "frame/ip_kernels_paint.h"
#include "frame/ip_kernels_scale.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"

namespace {

// Whether a frame's pitch holds a row of its format (unknown formats are
// taken as they come).
bool PitchHoldsRow(CUtilFrame* frame) {
  const int need = PixelFormatMinRowBytes(frame->QueryFormat(), frame->QueryWidth());
  return need < 0 || frame->QueryPitch() >= need;
}

// Gives null for a value that is not a card format. Callers must test both this pointer and the
// kernel they want, since an entry may lack one.
const QorIpTableEntry* CardKernels(unsigned int format) {
  return PnIsCardFormat(format) ? QorIpTableFind(format) : nullptr;
}

struct CloseAndDelete {
  void operator()(CUtilFrame* frame) const {
    frame->Close();
    delete frame;
  }
};

}  // namespace

// Picks a pixel kernel first, then a route. Equal sizes without a field shift are written straight
// into this frame. Otherwise the source is converted into a temporary frame if the formats differ,
// then placed by ExpandAndCenter or by the card format's transform. Each successful route takes
// over the source's bottom-to-top flag, because rows are written in memory order and not turned
// over.
bool CUtilFrame::Copy(CUtilFrame* source, bool) {
  if (source == nullptr || source == this) return false;
  const unsigned int sourceFormat = source->QueryFormat();
  IpFrameCopyFn kernel = nullptr;
  if (sourceFormat == mFormat) {
    kernel = &IpFrame_Copy;
  } else if (const AdobeToQorRecord* row = FindAdobeToQorRow(sourceFormat, mFormat)) {
    kernel = row->copy;
  }
  // No conversion, or nothing to read or write: nothing is written.
  if (kernel == nullptr || mBitmap == nullptr || source->QueryBuffer() == nullptr ||
      !PitchHoldsRow(this) || !PitchHoldsRow(source))
    return false;

  const int sourceWidth = source->QueryWidth();
  const int sourceHeight = source->QueryHeight();
  CUtilRect placed(0, 0, sourceWidth, sourceHeight);
  const bool sameSize = placed.Center(CUtilRect(0, 0, mWidth, mHeight), true);
  const int sourceField = source->QueryFieldType();
  // Only field types 1 and 2 against each other count as opposite. Any other value, including the
  // default 0, causes no shift.
  const bool fieldShift =
      (mFieldType == 1 && sourceField == 2) || (mFieldType == 2 && sourceField == 1);

  if (sameSize && !fieldShift) {
    mBottomToTop = source->QueryBottomToTop();
    kernel(mBitmap, mPitch, source->QueryBuffer(), source->QueryPitch(), mWidth, mHeight);
    return true;
  }

  // Placing the picture takes the transform of this frame's card format,
  // or (for a reduced BGRA render) the expand-and-centre resize; with
  // neither, nothing would reach this frame.
  const QorIpTableEntry* kernels = CardKernels(mFormat);
  const IpFrameTransformFn transform = kernels ? kernels->transform : nullptr;
  const bool formatsDiffer = sourceFormat != mFormat;
  const bool reduced = source->QueryMasterResolution(nullptr, nullptr);
  // ExpandAndCenter has no way to move the picture by a line, so a field shift rules it out. It
  // also needs a master size and a BGRA target, and is used only when the formats differ.
  const bool expand = formatsDiffer && reduced && mFormat == QMX2_FBF_ARGB && !fieldShift;
  // Decided before the temporary frame is made, so a hopeless copy costs no allocation or
  // conversion.
  if (transform == nullptr && !expand) return false;

  std::unique_ptr<CUtilFrame, CloseAndDelete> converted;
  CUtilFrame* placedSource = source;
  if (formatsDiffer) {
    // The source in this frame's format at its own size. The row holds the
    // larger of both layouts (and never less than 4 bytes a pixel).
    converted.reset(Factory(kUtilFrameTypePlain, nullptr));
    if (!converted) return false;
    const int pitch = std::max({4 * sourceWidth, PixelFormatMinRowBytes(mFormat, sourceWidth),
                                PixelFormatMinRowBytes(sourceFormat, sourceWidth)});
    // Must come before OpenRaw, which checks the pitch against the temporary frame's own format.
    converted->SetFormat(mFormat);
    if (!converted->OpenRaw(sourceWidth, sourceHeight, pitch, 0)) return false;
    int masterWidth = 0, masterHeight = 0;
    // ExpandAndCenter reads the master size from the frame it is given, so the temporary one must
    // carry it.
    if (source->QueryMasterResolution(&masterWidth, &masterHeight))
      converted->SetMasterResolution(masterWidth, masterHeight);
    kernel(converted->QueryBuffer(), converted->QueryPitch(), source->QueryBuffer(),
           source->QueryPitch(), sourceWidth, sourceHeight);
    // When this refuses, as it does for an empty source, the converted picture goes on to the
    // transform if there is one.
    if (expand && ExpandAndCenter(converted.get())) {
      mBottomToTop = source->QueryBottomToTop();
      return true;
    }
    // The pointer is borrowed: converted keeps the temporary frame alive until the transform has
    // run.
    placedSource = converted.get();
  }
  if (transform == nullptr) return false;

  IpTransformArg arg;
  arg.dst = mBitmap;
  arg.dstPitch = mPitch;
  arg.dstWidth = mWidth;
  arg.dstHeight = mHeight;
  arg.src = placedSource->QueryBuffer();
  arg.srcPitch = placedSource->QueryPitch();
  arg.srcWidth = sourceWidth;
  arg.srcHeight = sourceHeight;
  arg.hOffset = static_cast<float>(placed.QueryLeft());
  // The transform's vertical offset has the opposite sign to the rectangle's top. A picture placed
  // with its left at 600 and its top at 297 gives offsets 600 and -297.
  arg.vOffset = static_cast<float>(-placed.QueryTop());
  arg.inPixels = true;
  arg.oneLineOffset = fieldShift;
  transform(arg);
  mBottomToTop = source->QueryBottomToTop();
  return true;
}

bool CUtilFrame::ExpandAndCenter(CUtilFrame* source) {
  if (mFormat != QMX2_FBF_ARGB || source == nullptr || mBitmap == nullptr ||
      source->QueryBuffer() == nullptr)
    return false;
  const int sourceWidth = source->QueryWidth();
  const int sourceHeight = source->QueryHeight();
  // Both sizes are divisors in the scale factors below.
  if (sourceWidth <= 0 || sourceHeight <= 0) return false;
  int masterWidth = 0, masterHeight = 0;
  // Without a master size this gives the source's own size, so the scale is 1. A 960x540 source
  // with a 1920x1080 master is scaled by 2; in a frame 2048 wide its horizontal offset is -(1920 -
  // 2048) / 2 = 64, and in one 1280 wide it is -320, which cuts both sides equally.
  source->QueryMasterResolution(&masterWidth, &masterHeight);
  // Rows in memory order on both sides, like every other path of Copy.
  IpFrame_Resize_BGRA8_To_BGRA8(
      mBitmap, mPitch, mWidth, mHeight, 0, 0, mWidth, mHeight, source->QueryBuffer(),
      source->QueryPitch(), sourceWidth, sourceHeight, 0, 0, sourceWidth, sourceHeight,
      double(masterWidth) / sourceWidth, double(masterHeight) / sourceHeight,
      -(masterWidth - mWidth) / 2.0, -(masterHeight - mHeight) / 2.0, nullptr);
  return true;
}

bool CUtilFrame::Scale(CUtilFrame*, bool) { return false; }

void CUtilFrame::ApplyLut(CUtilLut*) {}

// Looks up mFormat itself, so a frame in a layout that is not a card format stays unchanged, even
// one that DrawRect could paint through QueryQorFormat.
void CUtilFrame::Fill(float red, float green, float blue, float alpha) {
  const QorIpTableEntry* kernels = CardKernels(mFormat);
  if (kernels == nullptr || kernels->frameFill == nullptr || mBitmap == nullptr) return;
  kernels->frameFill(mBitmap, mPitch, mWidth, mHeight, red, green, blue, alpha, true);
}

void CUtilFrame::Flip() {
  if (mBitmap != nullptr) IpFrame_Flip(mBitmap, mPitch, mHeight);
}

// An outline is drawn by calling this method again for four filled bars, with outline false so
// that the recursion ends there. Asking QueryQorFormat lets it also paint layouts whose bytes
// match a card format.
void CUtilFrame::DrawRect(CUtilRect* rect, CUtilPoint* thickness, CUtilColor* colour,
                          bool outline) {
  unsigned int cardFormat = 0;
  if (rect == nullptr || mBitmap == nullptr || !QueryQorFormat(&cardFormat)) return;
  const QorIpTableEntry* kernels = CardKernels(cardFormat);
  if (kernels == nullptr || kernels->lineFill == nullptr) return;
  const int left = rect->QueryLeft(), top = rect->QueryTop();
  const int right = rect->QueryRight(), bottom = rect->QueryBottom();

  if (outline) {
    const int tx = thickness ? thickness->QueryX() : 1;
    const int ty = thickness ? thickness->QueryY() : 1;
    // The upper and lower bars run tx columns past the right edge to close the corners. With left
    // 10, right 100 and tx 4 they cover columns 10 to 103, and the right bar covers 100 to 103.
    CUtilRect edges[4] = {
        CUtilRect(left, top, right + tx, top + ty),
        CUtilRect(left, bottom, right + tx, bottom + ty),
        CUtilRect(left, top, left + tx, bottom),
        CUtilRect(right, top, right + tx, bottom),
    };
    for (CUtilRect& edge : edges) DrawRect(&edge, thickness, colour, false);
    return;
  }

  // Used when no colour is given: opaque black.
  float red = 0, green = 0, blue = 0, alpha = 1;
  if (colour) colour->QueryRGBA(red, green, blue, alpha);
  // Clipping both ends keeps the kernel inside the row: left -20 and right 50 paint columns 0 to
  // 49. A rectangle wholly off one side, or with right not beyond left, ends up empty and draws
  // nothing.
  const int first = std::clamp(left, 0, mWidth);
  const int end = std::clamp(right, 0, mWidth);
  if (end <= first) return;
  for (int row = std::max(top, 0); row <= bottom && row < mHeight; ++row)
    if (uint8_t* line = QueryScan(row))
      kernels->lineFill(line, first, end - first, red, green, blue, alpha, true);
}

void CUtilFrame::ApplyTest(int) {
  const QorIpTableEntry* kernels = CardKernels(mFormat);
  if (kernels == nullptr || kernels->test == nullptr || mBitmap == nullptr) return;
  kernels->test(mBitmap, mPitch, mWidth, mHeight, 0);
}

// The array must reach index 11. The destination needs its own buffer in the same format, since
// nothing is converted here, and its bottom-to-top flag is left as it was.
void CUtilFrame::ApplyTransform(CUtilFrame* destination, float* parameters) {
  if (destination == nullptr || parameters == nullptr || mBitmap == nullptr ||
      destination->QueryBuffer() == nullptr)
    return;
  // The kernel writes this frame's layout into the destination.
  if (destination->QueryFormat() != mFormat || !PitchHoldsRow(destination)) return;
  const QorIpTableEntry* kernels = CardKernels(mFormat);
  if (kernels == nullptr || kernels->transform == nullptr) return;
  IpTransformArg arg;
  arg.dst = destination->QueryBuffer();
  arg.dstPitch = destination->QueryPitch();
  arg.dstWidth = destination->QueryWidth();
  arg.dstHeight = destination->QueryHeight();
  arg.src = mBitmap;
  arg.srcPitch = mPitch;
  arg.srcWidth = mWidth;
  arg.srcHeight = mHeight;
  arg.hOffset = parameters[7];
  arg.vOffset = parameters[8];
  arg.leftCrop = parameters[1];
  arg.topCrop = parameters[3];
  arg.rightCrop = parameters[2];
  arg.bottomCrop = parameters[4];
  arg.flipVertical = parameters[11] != 0;
  // Tells the kernel that the offsets are percentages; Copy uses the same kernel with pixels.
  arg.inPixels = false;
  arg.oneLineOffset = false;
  kernels->transform(arg);
}

// A zero switch returns before the colours are read; otherwise the array must reach index 6. The
// fill is opaque.
void CUtilFrame::ApplyUtility(float* parameters) {
  if (parameters == nullptr || parameters[3] == 0) return;
  auto unit = [](float percent) {
    // Limits each component to 0..1: 50 gives 0.5, 150 gives 1 and -5 gives 0.
    const float v = percent / 100.0f;
    return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);  // not a number: 0
  };
  Fill(unit(parameters[4]), unit(parameters[5]), unit(parameters[6]), 1.0f);
}

void CUtilFrame::ApplyDisplayList(void*, CUtilDisplayList* list) {
  if (list == nullptr) return;
  const int count = list->QueryPrimitiveCount();
  for (int i = 0; i < count; ++i) {
    UtilPrimitive type;
    CUtilColor colour;
    CUtilPoint point;
    CUtilRect percent;
    // Text is not asked for, because this form draws card rectangles only and skips other
    // primitives.
    if (!list->QueryPrimitive(i, &type, &colour, &point, &percent, nullptr) ||
        type != kUtilPrimitiveCardRect)
      continue;
    // The list holds percentages of the frame: 10 to 90 percent both ways on 1920x1080 becomes 192
    // to 1728 across and 108 to 972 down.
    CUtilRect pixels(percent.QueryLeft() * mWidth / 100, percent.QueryTop() * mHeight / 100,
                     percent.QueryRight() * mWidth / 100, percent.QueryBottom() * mHeight / 100);
    // The primitive's point carries the line thickness in pixels, across and down, not a position.
    DrawRect(&pixels, &point, &colour, true);
  }
}
