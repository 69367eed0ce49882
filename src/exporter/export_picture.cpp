/*
 * Turns the exporter's parameter values into picture settings, ranks the host pixel formats to ask
 * for, and converts a rendered host frame into the file's pixel layout. ReadPictureSettings comes
 * first, since the other functions work from its result. The format written can differ from the
 * chosen codec, and both the host format search and the write flags follow the written one.
 */
#include "exporter/export_picture.h"

#include "exporter/exporter_tables.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_image_convert.h"
#include "frame/pn_pixel_layout.h"
#include "frame/pn_yuv_levels.h"
#include "frame/util_frame.h"
#include "media/pn_media_formats.h"

namespace {

// Any format other than this one is ranked with the Y'CbCr formats by HostFormatsFor.
bool IsRgbHostFormat(uint32_t code) { return code == kPixFmt_bgra; }

}  // namespace

PictureSettings ReadPictureSettings(const int32_t* v, const FrameSize& size, bool movie) {
  PictureSettings s;
  s.codec = uint32_t(v[kParamCodec]);
  const PnPixelLayout* layout = PnFindPixelLayout(s.codec);
  // A codec with no known layout counts as not Y'CbCr, which also turns off renderYuv, the matrix
  // conversion and the level limiting.
  s.yuv = layout && PnIsYuv422(*layout);
  // The picture's width decides whether the HD or the SD set of matrix and super-white and
  // super-black parameters is read; the other set is ignored.
  const bool hd = UsesHdMatrix(size.width);
  s.matrix.type = PnYUVMatrixType(v[hd ? kParamHdMatrix : kParamSdMatrix]);
  s.matrix.flag = 0;
  s.matrix.allowSuperWhite = uint8_t(v[hd ? kParamHdSuperWhites : kParamSdSuperWhites] != 0);
  s.matrix.allowSuperBlack = uint8_t(v[hd ? kParamHdSuperBlacks : kParamSdSuperBlacks] != 0);
  s.renderYuv = s.yuv && v[kParamRenderYuv] != 0;
  // A stored value counts only while the parameter is enabled for this codec, so a setting left
  // over from another codec has no effect.
  s.assumeSmpteRgb = v[kParamSmpteRgb] != 0 && ParamEnabledForCodec(kParamSmpteRgb, s.codec);
  s.bottomToTop =
      v[kParamBottomToTop] != 0 &&
      ParamEnabled(kParamBottomToTop, {s.codec, v[kParamRenderYuv] != 0, movie, size.width});
  return s;
}

// Fills formats in order of preference and returns how many were written, never more than
// capacity.
int HostFormatsFor(const PictureSettings& settings, uint32_t* formats, int capacity) {
  uint32_t sources[6] = {};
  const int count = CUtilFrame::FindAdobeSourcesForFourcc(sources, 6, WrittenPixelFormat(settings));
  if (!settings.yuv) {
    int n = 0;
    for (int i = 0; i < count && n < capacity; ++i) formats[n++] = sources[i];
    return n;
  }
  // Y'CbCr codecs: the host's own Y'CbCr first when it is to render it,
  // else its RGB, which is converted here with the chosen matrix.
  int n = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // With renderYuv set, pass 0 wants non-RGB and pass 1 RGB; without it the order is reversed.
    // Each source matches exactly one pass, so none is listed twice.
    const bool wantRgb = (pass == 0) != settings.renderYuv;
    for (int i = 0; i < count && n < capacity; ++i)
      if (IsRgbHostFormat(sources[i]) == wantRgb) formats[n++] = sources[i];
  }
  return n;
}

uint32_t WrittenPixelFormat(const PictureSettings& settings) {
  if (settings.assumeSmpteRgb && settings.codec == kPixFmt_11rQ) return kPixFmt_11rb;
  if (settings.assumeSmpteRgb && settings.codec == kPixFmt_10RS) return kPixFmt_10RG;
  return settings.codec;
}

uint8_t WrittenFlags(const PictureSettings& settings) {
  // Derived from the format swap itself, so the flag cannot disagree with the pixel format
  // written.
  return WrittenPixelFormat(settings) != settings.codec ? kPnWriteSourceIsSmpteRange : 0;
}

bool ConvertPicture(const PictureSettings& settings, CUtilFrame* host, CUtilFrame* file) {
  uint8_t* pixels = static_cast<uint8_t*>(file->QueryBuffer());
  if (!pixels || !host->QueryBuffer()) return false;
  const int width = file->QueryWidth(), height = file->QueryHeight(), pitch = file->QueryPitch();
  // The converter is used only for an RGB host frame of the file's own size; any other pairing
  // goes through Copy, where the chosen matrix is not passed on.
  if (settings.yuv && IsRgbHostFormat(host->QueryFormat()) && host->QueryWidth() == width &&
      host->QueryHeight() == height) {
    // The host's B, G, R, A bytes are the media 'bgrA' layout; the matrix
    // is the one chosen, not the one the frame kernels pick by height.
    PnImageConvert converter;
    PnYUVMatrix matrix = settings.matrix;
    if (converter.Convert(static_cast<const uint8_t*>(host->QueryBuffer()), width, height,
                          kPixFmt_bgrA, host->QueryPitch(), pixels, width, height, settings.codec,
                          pitch, 0, &matrix, host->QueryBottomToTop() ? 1 : 0,
                          nullptr) != kPnErrSuccess)
      return false;
  } else {
    if (!file->Copy(host, false)) return false;
    if (file->QueryBottomToTop()) file->Flip();
  }
  // Runs after either path, on the buffer address fetched at the top, so Copy and Flip must leave
  // the file frame's buffer in place.
  if (settings.yuv)
    return PnLimitYuvLevels(pixels, settings.codec, width, height, pitch,
                            settings.matrix.allowSuperWhite != 0,
                            settings.matrix.allowSuperBlack != 0) == kPnErrSuccess;
  return true;
}
