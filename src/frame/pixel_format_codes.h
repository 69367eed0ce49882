// Four-character pixel-format codes. A code's four bytes, as stored in
// memory, spell its characters in order, so the first character is the least
// significant byte of the 32-bit value: 'bgra' is 0x61726762. A multi-char
// literal written in program text would come out byte-reversed on our
// compilers, so every code is built with PnFourCC (hostsdk/four_cc.h's
// FourCCBytes under the name the layers use) instead.
//
// Names keep the code's case ('bgra', 'Bgra' and 'BGra' are different
// layouts); a space in a code is written as '_' in its name ('bgr ' is
// kPixFmt_bgr_, ' cvd' is kPixFmt__cvd).
#pragma once

#include <cstdint>

#include "hostsdk/four_cc.h"

constexpr uint32_t PnFourCC(const char (&s)[5]) { return FourCCBytes(s); }

// The format of a frame that has not been given one.
inline constexpr uint32_t kPixFmt_badf = PnFourCC("badf");

// Host pixel layouts.
inline constexpr uint32_t kPixFmt_bgra = PnFourCC("bgra");
inline constexpr uint32_t kPixFmt_vuya = PnFourCC("vuya");
inline constexpr uint32_t kPixFmt_argb = PnFourCC("argb");
inline constexpr uint32_t kPixFmt_Bgra = PnFourCC("Bgra");
inline constexpr uint32_t kPixFmt_Argb = PnFourCC("Argb");
inline constexpr uint32_t kPixFmt_BGra = PnFourCC("BGra");
inline constexpr uint32_t kPixFmt_VUya = PnFourCC("VUya");
inline constexpr uint32_t kPixFmt_ARgb = PnFourCC("ARgb");
inline constexpr uint32_t kPixFmt_yuy2 = PnFourCC("yuy2");
inline constexpr uint32_t kPixFmt_yuy3 = PnFourCC("yuy3");
inline constexpr uint32_t kPixFmt_uyvy = PnFourCC("uyvy");
inline constexpr uint32_t kPixFmt_uyv7 = PnFourCC("uyv7");
inline constexpr uint32_t kPixFmt_v210 = PnFourCC("v210");
inline constexpr uint32_t kPixFmt_v211 = PnFourCC("v211");
inline constexpr uint32_t kPixFmt_yv12 = PnFourCC("yv12");
inline constexpr uint32_t kPixFmt_yvi2 = PnFourCC("yvi2");
inline constexpr uint32_t kPixFmt_yv17 = PnFourCC("yv17");
inline constexpr uint32_t kPixFmt_yvi7 = PnFourCC("yvi7");
inline constexpr uint32_t kPixFmt_GEPM = PnFourCC("GEPM");
inline constexpr uint32_t kPixFmt_1nvd = PnFourCC("1nvd");
inline constexpr uint32_t kPixFmt_dvn2 = PnFourCC("dvn2");
inline constexpr uint32_t kPixFmt_dvp2 = PnFourCC("dvp2");
inline constexpr uint32_t kPixFmt_dvn5 = PnFourCC("dvn5");
inline constexpr uint32_t kPixFmt_dvp5 = PnFourCC("dvp5");
inline constexpr uint32_t kPixFmt_dvn7 = PnFourCC("dvn7");
inline constexpr uint32_t kPixFmt_dvp7 = PnFourCC("dvp7");
inline constexpr uint32_t kPixFmt_dvn1 = PnFourCC("dvn1");
inline constexpr uint32_t kPixFmt_dvp1 = PnFourCC("dvp1");
inline constexpr uint32_t kPixFmt_ncpa = PnFourCC("ncpa");
inline constexpr uint32_t kPixFmt_hcpa = PnFourCC("hcpa");
inline constexpr uint32_t kPixFmt__cvd = PnFourCC(" cvd");
inline constexpr uint32_t kPixFmt_dvsd = PnFourCC("dvsd");
inline constexpr uint32_t kPixFmt_1pvd = PnFourCC("1pvd");
inline constexpr uint32_t kPixFmt_CFHD = PnFourCC("CFHD");
inline constexpr uint32_t kPixFmt_BGrx = PnFourCC("BGrx");
inline constexpr uint32_t kPixFmt_bgrx = PnFourCC("bgrx");

// Media-library pixel layouts (the pixel types files are written in, and
// the further layouts the media handlers read and write).
inline constexpr uint32_t kPixFmt_bgr_ = PnFourCC("bgr ");
inline constexpr uint32_t kPixFmt_rgb_ = PnFourCC("rgb ");
inline constexpr uint32_t kPixFmt_bgrA = PnFourCC("bgrA");
inline constexpr uint32_t kPixFmt_argB = PnFourCC("argB");
inline constexpr uint32_t kPixFmt_rgba = PnFourCC("rgba");
inline constexpr uint32_t kPixFmt_rgbb = PnFourCC("rgbb");
inline constexpr uint32_t kPixFmt_rg2b = PnFourCC("rg2b");
inline constexpr uint32_t kPixFmt_abgr = PnFourCC("abgr");
inline constexpr uint32_t kPixFmt_RGB_ = PnFourCC("RGB ");
inline constexpr uint32_t kPixFmt_10rb = PnFourCC("10rb");
inline constexpr uint32_t kPixFmt_11rb = PnFourCC("11rb");
inline constexpr uint32_t kPixFmt_11rQ = PnFourCC("11rQ");
inline constexpr uint32_t kPixFmt_10RG = PnFourCC("10RG");
inline constexpr uint32_t kPixFmt_10RS = PnFourCC("10RS");
inline constexpr uint32_t kPixFmt_10rl = PnFourCC("10rl");
inline constexpr uint32_t kPixFmt_11rl = PnFourCC("11rl");
inline constexpr uint32_t kPixFmt_2vuy = PnFourCC("2vuy");
inline constexpr uint32_t kPixFmt_2Vuy = PnFourCC("2Vuy");
inline constexpr uint32_t kPixFmt_v219 = PnFourCC("v219");
inline constexpr uint32_t kPixFmt_V219 = PnFourCC("V219");
inline constexpr uint32_t kPixFmt_V210 = PnFourCC("V210");
inline constexpr uint32_t kPixFmt_uyv9 = PnFourCC("uyv9");
inline constexpr uint32_t kPixFmt_dv26 = PnFourCC("dv26");
inline constexpr uint32_t kPixFmt_dv51 = PnFourCC("dv51");
inline constexpr uint32_t kPixFmt_dvhd = PnFourCC("dvhd");
inline constexpr uint32_t kPixFmt_10yb = PnFourCC("10yb");

// Further layouts the image converters know.
inline constexpr uint32_t kPixFmt_aphq = PnFourCC("aphq");
inline constexpr uint32_t kPixFmt_apnq = PnFourCC("apnq");
inline constexpr uint32_t kPixFmt_jpgq = PnFourCC("jpgq");
inline constexpr uint32_t kPixFmt_mjai = PnFourCC("mjai");
inline constexpr uint32_t kPixFmt_mjbi = PnFourCC("mjbi");
inline constexpr uint32_t kPixFmt_rleq = PnFourCC("rleq");
inline constexpr uint32_t kPixFmt_RGBA = PnFourCC("RGBA");
inline constexpr uint32_t kPixFmt_BGRA = PnFourCC("BGRA");
inline constexpr uint32_t kPixFmt_ARGB = PnFourCC("ARGB");
inline constexpr uint32_t kPixFmt_ARgB = PnFourCC("ARgB");
inline constexpr uint32_t kPixFmt_BRgB = PnFourCC("BRgB");
inline constexpr uint32_t kPixFmt_RGb_ = PnFourCC("RGb ");
inline constexpr uint32_t kPixFmt_RGbA = PnFourCC("RGbA");
inline constexpr uint32_t kPixFmt_BGR_ = PnFourCC("BGR ");
inline constexpr uint32_t kPixFmt_BGr_ = PnFourCC("BGr ");
inline constexpr uint32_t kPixFmt_BGrA = PnFourCC("BGrA");
inline constexpr uint32_t kPixFmt_10RA = PnFourCC("10RA");
inline constexpr uint32_t kPixFmt_BPrF = PnFourCC("BPrF");
inline constexpr uint32_t kPixFmt_RgBA = PnFourCC("RgBA");
inline constexpr uint32_t kPixFmt__RgB = PnFourCC(" RgB");
inline constexpr uint32_t kPixFmt_ARgF = PnFourCC("ARgF");
inline constexpr uint32_t kPixFmt_BGrF = PnFourCC("BGrF");
inline constexpr uint32_t kPixFmt_RgBF = PnFourCC("RgBF");
inline constexpr uint32_t kPixFmt__RgF = PnFourCC(" RgF");
inline constexpr uint32_t kPixFmt_vuyp = PnFourCC("vuyp");
inline constexpr uint32_t kPixFmt_YVrF = PnFourCC("YVrF");

static_assert(kPixFmt_bgra == 0x61726762u);
static_assert(kPixFmt__cvd == 0x64766320u);
static_assert(kPixFmt_2vuy == 0x79757632u);
static_assert(kPixFmt_v219 == 0x39313276u);
static_assert(kPixFmt_RGB_ == 0x20424752u);
