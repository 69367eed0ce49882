#include "frame/pixel_format_tables.h"

#include <algorithm>
#include <cstring>

#include "device/qmx2_enums.h"
#include "frame/ip_kernels_color.h"
#include "frame/ip_kernels_copy.h"
#include "frame/pixel_format_codes.h"

namespace {

// Conversions the kernel library has no frame kernel for.

// A, B, G, R bytes to B, G, R, A.
void LineABGR8ToBGRA8(void* dst, int, const void* src, int, int width) {
  IpScan_Copy_RGBA_To_RGBA_General(dst, 0, 1, 2, 3, 4, src, 1, 2, 3, 0, 4, width);
}
void CopyABGR8ToBGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                      int height) {
  IpFrame_Copy_Master(&LineABGR8ToBGRA8, dst, dstPitch, src, srcPitch, width, height);
}

// 8-bit BGRA to three little-endian 16-bit words R, G, B at full 16-bit
// scale (each x 257, so 255 is 65535): the layout media files of code
// 'RGB ' hold in memory. Movies store the words big-endian ('b48r'); the
// movie handler turns them at its edge.
void LineBGRA8ToRGB16LE(void* dst, int, const void* src, int, int width) {
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  for (int x = 0; x < width; ++x, in += 4, out += 6) {
    out[0] = out[1] = in[2];
    out[2] = out[3] = in[1];
    out[4] = out[5] = in[0];
  }
}
void CopyBGRA8ToRGB16LE(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                        int height) {
  IpFrame_Copy_Master(&LineBGRA8ToRGB16LE, dst, dstPitch, src, srcPitch, width, height);
}

// 8-bit BGRA into the SMPTE-range 10-bit layouts ('11rQ', '10RS'), whose
// headers promise black at 64 and white at 940: each component is mapped
// 0..255 to 64..940, rounded.
inline uint32_t SmpteCode10(uint32_t v) { return 64 + (v * 876 + 127) / 255; }
void LineBGRA8ToDpxBESmpte(void* dst, int, const void* src, int, int width) {
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    const uint32_t w =
        SmpteCode10(in[2]) << 22 | SmpteCode10(in[1]) << 12 | SmpteCode10(in[0]) << 2;
    out[0] = uint8_t(w >> 24), out[1] = uint8_t(w >> 16), out[2] = uint8_t(w >> 8),
    out[3] = uint8_t(w);
  }
}
void CopyBGRA8ToDpxBESmpte(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                           int height) {
  IpFrame_Copy_Master(&LineBGRA8ToDpxBESmpte, dst, dstPitch, src, srcPitch, width, height);
}
void LineBGRA8ToRGB10Smpte(void* dst, int, const void* src, int, int width) {
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    const uint32_t w = SmpteCode10(in[2]) | SmpteCode10(in[1]) << 10 | SmpteCode10(in[0]) << 20;
    std::memcpy(out, &w, 4);
  }
}
void CopyBGRA8ToRGB10Smpte(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                           int height) {
  IpFrame_Copy_Master(&LineBGRA8ToRGB10Smpte, dst, dstPitch, src, srcPitch, width, height);
}

// Cb Y0 Cr Y1 to Y0 Cb Y1 Cr: the two bytes of every 16-bit unit change
// places, which the byte-order swap of the 4:2:2 kernels does either way.
void CopyCbYCrY8ToYCbYCr8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                          int height) {
  IpFrame_Swap_MakePitchPositive(dst, dstPitch, height);
  IpFrame_Swap_MakePitchPositive(src, srcPitch, height);
  IpFrame_Copy_YCbYCr8_To_CbYCrY8(dst, dstPitch, src, srcPitch, width, height);
}

// Cb Y0 Cr Y1 bytes to v210 groups of six pixels, each 8-bit value widened
// to 10 bits. A last group short of six pixels repeats the row's last
// pixel, so every pixel of the row is written and no padding is left as it
// was found.
void LineCbYCrY8ToV210(void* dst, int, const void* src, int, int width) {
  auto* out = static_cast<uint8_t*>(dst);
  const auto* in = static_cast<const uint8_t*>(src);
  const auto pack = [](uint32_t a, uint32_t b, uint32_t c) {
    return (a << 2) | (b << 12) | (c << 22);
  };
  for (int x = 0; x < width; x += 6, out += 16) {
    uint32_t y[6], cb[3], cr[3];
    for (int k = 0; k < 6; ++k) y[k] = in[2 * std::min(x + k, width - 1) + 1];
    for (int k = 0; k < 3; ++k) {
      const int pair = std::min(x / 2 + k, (width - 1) / 2);
      cb[k] = in[4 * pair];
      cr[k] = in[4 * pair + 2];
    }
    const uint32_t words[4] = {pack(cb[0], y[0], cr[0]), pack(y[1], cb[1], y[2]),
                               pack(cr[1], y[3], cb[2]), pack(y[4], cr[2], y[5])};
    std::memcpy(out, words, sizeof words);
  }
}
void CopyCbYCrY8ToV210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height) {
  IpFrame_Copy_Master(&LineCbYCrY8ToV210, dst, dstPitch, src, srcPitch, width, height);
}

constexpr UtilFrameType kPix = kUtilFrameTypePix;
constexpr UtilFrameType kMpeg = kUtilFrameTypePixMpeg;
constexpr UtilFrameType kDv = kUtilFrameTypeDv;
constexpr UtilFrameType kPelion = kUtilFrameTypePelion;

constexpr uint32_t k10Yuv = QMX2_FBF_10BIT_YCBCR;
constexpr uint32_t k8Uyvy = QMX2_FBF_8BIT_YCBCR;
constexpr uint32_t kArgb = QMX2_FBF_ARGB;
constexpr uint32_t k10Rgb = QMX2_FBF_10BIT_RGB;
constexpr uint32_t k8Yuy2 = QMX2_FBF_8BIT_YCBCR_YUY2;
constexpr uint32_t kDpxBe = QMX2_FBF_10BIT_DPX;
constexpr uint32_t kDpxLe = QMX2_FBF_10BIT_DPX_LITTLEENDIAN;

AdobeToQorRecord Row(uint32_t source, uint32_t target, IpFrameCopyFn copy, UtilFrameType type) {
  return {source, target, copy, nullptr, type};
}
AdobeToQorRecord PlanarRow(uint32_t source, uint32_t target) {
  return {source, target, nullptr, &IpPlane_Dummy, kMpeg};
}
// A pair the table lists but nothing converts: the host's float layouts
// would otherwise be copied byte for byte into 10-bit card layouts.
AdobeToQorRecord NoConversion(uint32_t source, uint32_t target) {
  return {source, target, nullptr, nullptr, kPix};
}

}  // namespace

const QorTypeRecord QorTypeTable[kQorTypeTableRows] = {
    {kPixFmt_bgr_, 8, 3, 1, "8-bit RGB 4:4:4 - Win", L"8-bit RGB 4:4:4 - Win", 0},
    {kPixFmt_rgb_, 8, 3, 1, "8-bit RGB 4:4:4 - Apple", L"8-bit RGB 4:4:4 - Apple", 0},
    {kPixFmt_bgrA, 8, 4, 1, "8-bit RGBA 4:4:4:4 - Win A", L"8-bit RGBA 4:4:4:4 - Win A", 0},
    {kPixFmt_argB, 8, 4, 1, "8-bit RGBA 4:4:4:4 - Win B", L"8-bit RGBA 4:4:4:4 - Win B", 0},
    {kPixFmt_rgba, 8, 4, 1, "8-bit RGBA 4:4:4:4 - Apple", L"8-bit RGBA 4:4:4:4 - Apple", 0},
    {kPixFmt_RGB_, 16, 6, 1, "16-bit RGB 4:4:4 - 'b48r'", L"16-bit RGB 4:4:4 - 'b48r'", 0},
    {kPixFmt_10rb, 10, 4, 1, "10-bit RGB 4:4:4 - Log", L"10-bit RGB 4:4:4 - Log", 0},
    {kPixFmt_11rb, 10, 4, 1, "10-bit RGB 4:4:4 - Full A", L"10-bit RGB 4:4:4 - Full A", 0},
    {kPixFmt_11rQ, 10, 4, 1, "10-bit RGB 4:4:4 - SMPTE A", L"10-bit RGB 4:4:4 - SMPTE A", 0},
    {kPixFmt_10RG, 10, 4, 1, "10-bit RGB 4:4:4 - Full B", L"10-bit RGB 4:4:4 - Full B", 0},
    {kPixFmt_10RS, 10, 4, 1, "10-bit RGB 4:4:4 - SMPTE B", L"10-bit RGB 4:4:4 - SMPTE B", 0},
    {kPixFmt_2vuy, 8, 2, 1, "8-bit YUV 4:2:2 - '2vuy'", L"8-bit YUV 4:2:2 - '2vuy'", 0},
    {kPixFmt_2Vuy, 8, 2, 1, "8-bit YUV 4:2:2 - '2Vuy'", L"8-bit YUV 4:2:2 - '2Vuy'", 0},
    {kPixFmt_yuy2, 8, 2, 1, "8-bit YUV 4:2:2 - 'yuy2'", L"8-bit YUV 4:2:2 - 'yuy2'", 0},
    {kPixFmt_v219, 10, 8, 3, "10-bit YUV 4:2:2 - 'v210'", L"10-bit YUV 4:2:2 - 'v210'", 1},
    {kPixFmt_V219, 10, 8, 3, "10-bit YUV 4:2:2 - 'V210'", L"10-bit YUV 4:2:2 - 'V210'", 1},
    {kPixFmt_dv26, 8, 2, 1, "8-bit YUV 4:2:2 - 'dv25'", L"8-bit YUV 4:2:2 - 'dv25'", 2},
    {kPixFmt_dv51, 8, 2, 1, "QOR DV50", L"QOR DV50", 2},
    {kPixFmt_dvhd, 8, 2, 1, "QOR DVCProHD", L"QOR DVCProHD", 3},
    // The little-endian DPX layouts: without them a DPX export in either
    // could not size its frames.
    {kPixFmt_10rl, 10, 4, 1, "10-bit Log RGB 4:4:4 (LE)", L"10-bit Log RGB 4:4:4 (LE)", 0},
    {kPixFmt_11rl, 10, 4, 1, "10-bit RGB 4:4:4 (LE)", L"10-bit RGB 4:4:4 (LE)", 0},
    // The big-endian TIFF layouts hold the bytes of 'rgb ' and 'rgba': without
    // them a TIFF export in either could not size its frames.
    {kPixFmt_rg2b, 8, 3, 1, "8-bit RGB 4:4:4 (BE)", L"8-bit RGB 4:4:4 (BE)", 0},
    {kPixFmt_rgbb, 8, 4, 1, "8-bit RGBA 4:4:4:4 (BE)", L"8-bit RGBA 4:4:4:4 (BE)", 0},
};

// Rows whose kernel differs from a byte-for-byte reading of the pairs:
// 'rgbb' and 'abgr' swap their channels into the card's B, G, R, A; the
// DV working codes (Cb Y0 Cr Y1) swap into the card's Y0 Cb Y1 Cr; 'uyv9'
// is written Cb Y0 Cr Y1 like the 'uyvy' it is copied from; 'uyvy' is
// packed into the media library's v210 groups; 'RGB ' holds little-endian
// words at full scale; the SMPTE-range layouts '11rQ' and '10RS' get
// their 64..940 levels.
const AdobeToQorRecord AdobeToQorTable[kAdobeToQorTableRows] = {
    /*  0 */ Row(kPixFmt_bgra, kArgb, &IpFrame_Copy, kPix),
    /*  1 */ Row(kPixFmt_bgra, k8Uyvy, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPix),
    /*  2 */ Row(kPixFmt_vuya, k8Uyvy, &IpFrame_Copy_VUYA8_To_VUY8, kPix),
    /*  3 */ Row(kPixFmt_argb, kArgb, &IpFrame_Copy_ARGB8_To_BGRA8, kPix),
    /*  4 */ Row(kPixFmt_Bgra, k8Uyvy, &IpFrame_Copy_BGRA16_To_CbYCrY8, kPix),
    /*  5 */ Row(kPixFmt_Bgra, kArgb, &IpFrame_Copy_BGRA16_To_BGRA8, kPix),
    /*  6 */ Row(kPixFmt_Argb, k8Uyvy, &IpFrame_Copy_ARGB16_To_CbYCrY8, kPix),
    /*  7 */ Row(kPixFmt_Argb, kArgb, &IpFrame_Copy_ARGB16_To_BGRA8, kPix),
    /*  8 */ NoConversion(kPixFmt_BGra, k10Rgb),
    /*  9 */ NoConversion(kPixFmt_VUya, k10Yuv),
    /* 10 */ NoConversion(kPixFmt_ARgb, k10Rgb),
    /* 11 */ Row(kPixFmt_yuy2, k8Yuy2, &IpFrame_Copy, kPix),
    /* 12 */ Row(kPixFmt_yuy3, k8Yuy2, &IpFrame_Copy, kPix),
    /* 13 */ Row(kPixFmt_uyvy, k8Uyvy, &IpFrame_Copy, kPix),
    /* 14 */ Row(kPixFmt_uyv7, k8Uyvy, &IpFrame_Copy, kPix),
    // The host's v210 is the card's own layout; the copy is exact.
    /* 15 */ Row(kPixFmt_v210, k10Yuv, &IpFrame_Dummy, kPix),
    /* 16 */ Row(kPixFmt_v211, k10Yuv, &IpFrame_Dummy, kPix),
    /* 17 */ PlanarRow(kPixFmt_yv12, k8Uyvy),
    /* 18 */ PlanarRow(kPixFmt_yvi2, k8Uyvy),
    /* 19 */ PlanarRow(kPixFmt_yv17, k8Uyvy),
    /* 20 */ PlanarRow(kPixFmt_yvi7, k8Uyvy),
    /* 21 */ PlanarRow(kPixFmt_GEPM, k8Uyvy),
    /* 22 */ PlanarRow(kPixFmt_1nvd, k8Uyvy),
    /* 23 */ Row(kPixFmt_dvn2, k8Uyvy, &IpFrame_Copy, kDv),
    /* 24 */ Row(kPixFmt_dvp2, k8Uyvy, &IpFrame_Copy, kDv),
    /* 25 */ Row(kPixFmt_dvn5, k8Uyvy, &IpFrame_Copy, kDv),
    /* 26 */ Row(kPixFmt_dvp5, k8Uyvy, &IpFrame_Copy, kDv),
    /* 27 */ Row(kPixFmt_dvn7, k8Uyvy, &IpFrame_Copy, kDv),
    /* 28 */ Row(kPixFmt_dvp7, k8Uyvy, &IpFrame_Copy, kDv),
    /* 29 */ Row(kPixFmt_dvn1, k8Uyvy, &IpFrame_Copy, kDv),
    /* 30 */ Row(kPixFmt_dvp1, k8Uyvy, &IpFrame_Copy, kDv),
    /* 31 */ Row(kPixFmt_ncpa, k8Uyvy, &IpFrame_Copy, kPelion),
    /* 32 */ Row(kPixFmt_hcpa, k8Uyvy, &IpFrame_Copy, kPelion),
    /* 33 */ Row(kPixFmt_2vuy, k8Uyvy, &IpFrame_Copy, kPelion),
    /* 34 */ Row(kPixFmt_2Vuy, k8Uyvy, &IpFrame_Copy, kPelion),
    /* 35 */ Row(kPixFmt_v219, k10Yuv, &IpFrame_Copy, kPelion),
    /* 36 */ Row(kPixFmt_V219, k10Yuv, &IpFrame_Copy, kPelion),
    /* 37 */ Row(kPixFmt_uyv9, k8Uyvy, &IpFrame_Copy, kPelion),
    /* 38 */ Row(kPixFmt_rgb_, kArgb, &IpFrame_Copy_RGB8_To_BGRA8, kPelion),
    /* 39 */ Row(kPixFmt_rgb_, k8Uyvy, &IpFrame_Copy_RGB8_To_CbYCrY8, kPelion),
    /* 40 */ Row(kPixFmt_rg2b, kArgb, &IpFrame_Copy_RGB8_To_BGRA8, kPelion),
    /* 41 */ Row(kPixFmt_rg2b, k8Uyvy, &IpFrame_Copy_RGB8_To_CbYCrY8, kPelion),
    // B, G, R plus a fourth byte of 255: the card's B, G, R, A.
    /* 42 */ Row(kPixFmt_bgr_, kArgb, &IpFrame_Copy_RGB8_To_RGBA8, kPelion),
    /* 43 */ Row(kPixFmt_rgba, kArgb, &IpFrame_Copy_RGBA8_To_BGRA8, kPelion),
    /* 44 */ Row(kPixFmt_rgbb, kArgb, &IpFrame_Copy_RGBA8_To_BGRA8, kPelion),
    /* 45 */ Row(kPixFmt_bgrA, kArgb, &IpFrame_Copy, kPelion),
    /* 46 */ Row(kPixFmt_abgr, kArgb, &CopyABGR8ToBGRA8, kPelion),
    /* 47 */ Row(kPixFmt_argB, kArgb, &IpFrame_Copy_Endian32, kPelion),
    /* 48 */ Row(kPixFmt_bgrA, kArgb, &IpFrame_Copy, kPelion),
    /* 49 */ Row(kPixFmt_bgrA, k8Uyvy, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPelion),
    /* 50 */ Row(kPixFmt_10RG, k10Rgb, &IpFrame_Copy, kPelion),
    /* 51 */ Row(kPixFmt_10RS, k10Rgb, &IpFrame_Copy, kPelion),
    /* 52 */ Row(kPixFmt_RGB_, k10Rgb, &IpFrame_Copy_RGB16LE_To_RGB10, kPelion),
    /* 53 */ Row(kPixFmt_10rl, kDpxLe, &IpFrame_Copy, kPelion),
    /* 54 */ Row(kPixFmt_10rl, kDpxBe, &IpFrame_Copy_Endian32, kPelion),
    /* 55 */ Row(kPixFmt_11rb, kDpxBe, &IpFrame_Copy, kPelion),
    /* 56 */ Row(kPixFmt_11rl, kDpxLe, &IpFrame_Copy, kPelion),
    /* 57 */ Row(kPixFmt_11rl, kDpxBe, &IpFrame_Copy_Endian32, kPelion),
    /* 58 */ Row(kPixFmt_11rQ, kDpxBe, &IpFrame_Copy, kPelion),
    /* 59 */ Row(kPixFmt_10rb, kDpxBe, &IpFrame_Copy, kPelion),
    /* 60 */ Row(kPixFmt_dv26, k8Yuy2, &CopyCbYCrY8ToYCbYCr8, kDv),
    /* 61 */ Row(kPixFmt_dv51, k8Yuy2, &CopyCbYCrY8ToYCbYCr8, kDv),
    /* 62 */ Row(kPixFmt_dvhd, k8Yuy2, &CopyCbYCrY8ToYCbYCr8, kDv),
    /* 63 */ Row(kPixFmt__cvd, k8Yuy2, &IpFrame_Copy, kDv),
    /* 64 */ Row(kPixFmt_dvsd, k8Yuy2, &IpFrame_Copy, kDv),
    /* 65 */ Row(kPixFmt_1pvd, k8Yuy2, &IpFrame_Copy, kDv),
    /* 66 */ Row(kPixFmt_uyvy, kPixFmt_2vuy, &IpFrame_Copy, kPix),
    /* 67 */ Row(kPixFmt_bgra, kPixFmt_2vuy, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPix),
    /* 68 */ Row(kPixFmt_uyvy, kPixFmt_2Vuy, &IpFrame_Copy, kPix),
    /* 69 */ Row(kPixFmt_bgra, kPixFmt_2Vuy, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPix),
    /* 70 */ Row(kPixFmt_uyvy, kPixFmt_dv26, &IpFrame_Copy, kPix),
    /* 71 */ Row(kPixFmt_bgra, kPixFmt_dv26, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPix),
    /* 72 */ Row(kPixFmt_uyvy, kPixFmt_dv51, &IpFrame_Copy, kPix),
    /* 73 */ Row(kPixFmt_bgra, kPixFmt_dv51, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPix),
    /* 74 */ Row(kPixFmt_uyvy, kPixFmt_dvhd, &IpFrame_Copy, kPix),
    /* 75 */ Row(kPixFmt_bgra, kPixFmt_dvhd, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPix),
    /* 76 */ Row(kPixFmt_uyvy, kPixFmt_uyv9, &IpFrame_Copy, kPix),
    /* 77 */ Row(kPixFmt_bgra, kPixFmt_uyv9, &IpFrame_Copy_BGRA8_To_CbYCrY8, kPix),
    /* 78 */ Row(kPixFmt_v210, kPixFmt_v219, &IpFrame_Copy, kPix),
    /* 79 */ Row(kPixFmt_uyvy, kPixFmt_v219, &CopyCbYCrY8ToV210, kPix),
    /* 80 */ Row(kPixFmt_bgra, kPixFmt_v219, &IpFrame_Copy_BGRA8_To_v210, kPix),
    /* 81 */ Row(kPixFmt_v210, kPixFmt_V219, &IpFrame_Copy, kPix),
    /* 82 */ Row(kPixFmt_uyvy, kPixFmt_V219, &CopyCbYCrY8ToV210, kPix),
    /* 83 */ Row(kPixFmt_bgra, kPixFmt_V219, &IpFrame_Copy_BGRA8_To_v210, kPix),
    /* 84 */ Row(kPixFmt_bgra, kPixFmt_rgb_, &IpFrame_Copy_BGRA8_To_RGB8, kPix),
    /* 85 */ Row(kPixFmt_bgra, kPixFmt_bgr_, &IpFrame_Copy_BGRA8_To_BGR8, kPix),
    /* 86 */ Row(kPixFmt_bgra, kPixFmt_rgba, &IpFrame_Copy_BGRA8_To_RGBA8, kPix),
    /* 87 */ Row(kPixFmt_bgra, kPixFmt_bgrA, &IpFrame_Copy, kPix),
    /* 88 */ Row(kPixFmt_bgra, kPixFmt_argB, &IpFrame_Copy_BGRA8_To_ARGB8, kPix),
    /* 89 */ Row(kPixFmt_bgra, kPixFmt_10rb, &IpFrame_Copy_BGRA8_To_DpxBE, kPix),
    /* 90 */ Row(kPixFmt_bgra, kPixFmt_11rb, &IpFrame_Copy_BGRA8_To_DpxBE, kPix),
    /* 91 */ Row(kPixFmt_bgra, kPixFmt_11rQ, &CopyBGRA8ToDpxBESmpte, kPix),
    /* 92 */ Row(kPixFmt_bgra, kPixFmt_10RG, &IpFrame_Copy_BGRA8_To_RGB10, kPix),
    /* 93 */ Row(kPixFmt_bgra, kPixFmt_10RS, &CopyBGRA8ToRGB10Smpte, kPix),
    /* 94 */ Row(kPixFmt_bgra, kPixFmt_RGB_, &CopyBGRA8ToRGB16LE, kPix),
    /* 95 */ Row(kPixFmt_bgra, kPixFmt_10rl, &IpFrame_Copy_BGRA8_To_DpxLE, kPix),
    /* 96 */ Row(kPixFmt_bgra, kPixFmt_rg2b, &IpFrame_Copy_BGRA8_To_RGB8, kPix),
    /* 97 */ Row(kPixFmt_bgra, kPixFmt_rgbb, &IpFrame_Copy_BGRA8_To_RGBA8, kPix),
    /* 98 */ Row(kPixFmt_CFHD, k8Yuy2, &IpFrame_Copy, kDv),
    /* 99 */ Row(kPixFmt_BGrx, kArgb, &IpFrame_Copy_BGRX32f_To_BGRA8, kPix),
    /* 100 */ Row(kPixFmt_bgrx, kArgb, &IpFrame_Copy, kPix),
    // The little-endian linear DPX layout is written like its log twin.
    /* 101 */ Row(kPixFmt_bgra, kPixFmt_11rl, &IpFrame_Copy_BGRA8_To_DpxLE, kPix),
};

const AdobeToQorRecord* FindAdobeToQorRow(uint32_t source, uint32_t target) {
  for (const AdobeToQorRecord& row : AdobeToQorTable)
    if (row.source == source && row.target == target) return &row;
  return nullptr;
}

namespace {

// Bytes of a group of pixels of a layout: a row of w pixels takes
// ceil(w / pixels) groups.
struct RowGeometry {
  uint32_t format;
  int pixels;
  int bytes;
};

constexpr RowGeometry kRowGeometry[] = {
    // Card frame-buffer formats.
    {QMX2_FBF_10BIT_YCBCR, 6, 16},
    {QMX2_FBF_8BIT_YCBCR, 2, 4},
    {QMX2_FBF_ARGB, 1, 4},
    {QMX2_FBF_RGBA, 1, 4},
    {QMX2_FBF_10BIT_RGB, 1, 4},
    {QMX2_FBF_8BIT_YCBCR_YUY2, 2, 4},
    {QMX2_FBF_ABGR, 1, 4},
    {QMX2_FBF_10BIT_DPX, 1, 4},
    {QMX2_FBF_24BIT_RGB, 1, 3},
    {QMX2_FBF_24BIT_BGR, 1, 3},
    {QMX2_FBF_10BIT_DPX_LITTLEENDIAN, 1, 4},
    {QMX2_FBF_48BIT_RGB, 1, 6},
    // Host layouts.
    // clang-format off
    {kPixFmt_bgra, 1, 4}, {kPixFmt_vuya, 1, 4}, {kPixFmt_argb, 1, 4}, {kPixFmt_bgrx, 1, 4},
    {kPixFmt_Bgra, 1, 8}, {kPixFmt_Argb, 1, 8},
    {kPixFmt_BGra, 1, 16}, {kPixFmt_VUya, 1, 16}, {kPixFmt_ARgb, 1, 16}, {kPixFmt_BGrx, 1, 16},
    {kPixFmt_yuy2, 2, 4}, {kPixFmt_yuy3, 2, 4}, {kPixFmt_uyvy, 2, 4}, {kPixFmt_uyv7, 2, 4},
    {kPixFmt_v210, 6, 16}, {kPixFmt_v211, 6, 16},
    // Media layouts.
    {kPixFmt_2vuy, 2, 4}, {kPixFmt_2Vuy, 2, 4}, {kPixFmt_uyv9, 2, 4},
    {kPixFmt_dv26, 2, 4}, {kPixFmt_dv51, 2, 4}, {kPixFmt_dvhd, 2, 4},
    {kPixFmt_v219, 6, 16}, {kPixFmt_V219, 6, 16},
    {kPixFmt_rgb_, 1, 3}, {kPixFmt_rg2b, 1, 3}, {kPixFmt_bgr_, 1, 3},
    {kPixFmt_rgba, 1, 4}, {kPixFmt_rgbb, 1, 4}, {kPixFmt_bgrA, 1, 4}, {kPixFmt_abgr, 1, 4},
    {kPixFmt_argB, 1, 4},
    {kPixFmt_10RG, 1, 4}, {kPixFmt_10RS, 1, 4}, {kPixFmt_10rb, 1, 4}, {kPixFmt_11rb, 1, 4},
    {kPixFmt_11rQ, 1, 4}, {kPixFmt_10rl, 1, 4}, {kPixFmt_11rl, 1, 4},
    // clang-format on
    {kPixFmt_RGB_, 1, 6},
};

}  // namespace

int PixelFormatMinRowBytes(uint32_t format, int width) {
  if (width < 0) return -1;
  for (const RowGeometry& g : kRowGeometry) {
    if (g.format != format) continue;
    const int64_t groups = (int64_t{width} + g.pixels - 1) / g.pixels;
    const int64_t bytes = groups * g.bytes;
    return bytes > INT32_MAX ? -1 : static_cast<int>(bytes);
  }
  return -1;
}
