#include "frame/util_frame_gui.h"

#include <climits>
#include <string>

#include "device/qmx2_enums.h"
#include "foundation/util_color.h"
#include "foundation/util_rect.h"
#include "foundation/util_string.h"
#include "frame/ip_dispatch.h"
#include "frame/ip_kernels_paint.h"
#include "frame/util_display_list.h"
#include "frame/util_lut.h"
#include "ui/bitmap_context.h"

namespace {

constexpr char kOverlayFont[] = "Helvetica";
constexpr double kOverlayFontSize = 16;

}  // namespace

bool CUtilFrameGui::Open(int width, int height) {
  // Four bytes a pixel: a width whose row would not fit an int is refused.
  if (width < 0 || width > INT_MAX / 4 || !OpenRawAs(QMX2_FBF_ARGB, width, height, 4 * width, 0))
    return false;
  mFormat = QMX2_FBF_ARGB;
  return true;
}

void CUtilFrameGui::ApplyLut(CUtilLut* lut) {
  if (lut == nullptr || mBitmap == nullptr) return;
  unsigned char red[256], green[256], blue[256];
  lut->Build8Bit(red, green, blue);
  // The preview's bytes are B, G, R, A: each curve goes to its own channel.
  IpFrame_Lut_BGRA8(mBitmap, mPitch, mBitmap, mPitch, mWidth, mHeight, red, green, blue);
}

bool CUtilFrameGui::Scale(CUtilFrame* source, bool oneField) {
  unsigned int cardFormat = 0;
  if (mWidth == 0 || mHeight == 0 || mBitmap == nullptr || source == nullptr ||
      !source->QueryQorFormat(&cardFormat))
    return false;
  const IpFrameScaleFn scale = QorToRgbaTableFind(cardFormat);
  if (scale == nullptr) return true;
  if (source->QueryBuffer() == nullptr) return false;
  const int fields = oneField ? 2 : 1;
  scale(mBitmap, mPitch, mWidth, mHeight, source->QueryBuffer(), source->QueryPitch() * fields,
        source->QueryWidth(), source->QueryHeight() / fields);
  mBottomToTop = source->QueryBottomToTop();
  return true;
}

void CUtilFrameGui::ApplyDisplayList(void*, CUtilDisplayList* list) {
  if (list == nullptr || list->QueryPrimitiveCount() == 0 || mBitmap == nullptr) return;
  ui::BitmapContext context(mBitmap, mWidth, mHeight, mPitch);
  if (!context.IsValid()) return;
  const bool haveFont = context.SelectFont(kOverlayFont, kOverlayFontSize);
  context.SetShouldAntialias(true);

  const int count = list->QueryPrimitiveCount();
  for (int i = 0; i < count; ++i) {
    UtilPrimitive type;
    CUtilColor colour;
    CUtilPoint point;
    CUtilRect rect;
    CUtilString text;
    if (!list->QueryPrimitive(i, &type, &colour, &point, &rect, &text)) continue;
    if (type == kUtilPrimitiveText) {
      if (!haveFont) continue;
      const double x = point.QueryX();
      // The context's origin is the last row in memory: on a frame stored
      // top first that is the picture's bottom, and the glyphs stand as
      // drawn; on one stored bottom first it is the picture's top, and the
      // glyphs are turned over to stand upright there.
      const bool flipped = mBottomToTop;
      const double y = flipped ? point.QueryY() : mHeight - point.QueryY();
      wchar_t wide[CUtilString::kCapacity];
      text.QueryString(wide);
      std::u32string glyphs;
      for (const wchar_t* c = wide; *c != 0; ++c) glyphs.push_back(static_cast<char32_t>(*c));
      context.SaveGState();
      context.SetTextMatrix(1, 0, 0, flipped ? -1 : 1, 0, 0);
      context.SetFillColor(0, 0, 0, 1);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) context.ShowTextAtPoint(x + dx, y + dy, glyphs);
      context.SetFillColor(1, 1, 1, 1);
      context.ShowTextAtPoint(x, y, glyphs);
      context.RestoreGState();
    } else if (type == kUtilPrimitivePreviewRect) {
      const double x = mWidth * double(rect.QueryLeft()) / 100;
      const double y = mHeight * double(rect.QueryTop()) / 100;
      const double w = mWidth * double(rect.QueryRight()) / 100 - x;
      const double h = mHeight * double(rect.QueryBottom()) / 100 - y;
      float r, g, b, a;
      colour.QueryRGBA(r, g, b, a);
      context.SetStrokeColor(r, g, b, a);
      context.SetLineWidth(point.QueryXFloat());
      context.SetLineCap(ui::LineCap::kSquare);
      context.StrokeRect(x, y, w, h);
    }
  }
}
