// The plain enumerations of the card API. Every layer above the driver passes
// these around, the card's registers hold them and the capture plug-in stores
// them in its settings, so the numbers never change.
//
// Every type is a 32-bit unsigned integer underneath: a value that names no
// enumerator is still a legal value of the type (a register may hold it), and
// every function that takes one answers for it (an unknown text, zero, false
// or a default).
#pragma once

#include <cstdint>
#include <initializer_list>

// One bit per board family; a board is opened as one type and the board scan
// walks a mask of them.
enum QMX2BoardType : uint32_t {
  BOARDTYPE_HDQMX = 0x01,
  BOARDTYPE_TSD = 0x02,
  BOARDTYPE_THD = 0x04,
  BOARDTYPE_QORTAVI = 0x08,
  BOARDTYPE_TAVI2 = 0x10,
  BOARDTYPE_TAVIX = 0x20,
  BOARDTYPE_RZ1 = 0x40,
  BOARDTYPE_TESK = 0x80,
};

// The value a card reports in its board-ID register.
enum QMX2BoardID : uint32_t {
  BOARD_ID_HDQMX = 0x00000000,
  BOARD_ID_TAVI_SD = 0x10111900,
  BOARD_ID_TAVI_HD_MM = 0x10113800,
  BOARD_ID_TAVIR_MM = 0x10113801,
  BOARD_ID_TAVI_SD_MM = 0x10114400,
  BOARD_ID_TAVI_HD = 0x10120900,
  BOARD_ID_TAVI_HD2 = 0x10120901,
  BOARD_ID_TAVI_SD22_MM = 0x10128600,
  BOARD_ID_OEM_SD = 0x10133700,
  BOARD_ID_OEM_HD = 0x10133900,
  BOARD_ID_TAVIR = 0x10133901,
  BOARD_ID_TAVI_HD22 = 0x10148300,
  BOARD_ID_TAVI_SD22 = 0x10152100,
  BOARD_ID_HDQMX2 = 0x10156100,
  BOARD_ID_TAVI_HD22_MM = 0x10160100,
  BOARD_ID_HDQMX2_MM = 0x10160200,
  BOARD_ID_TAVI2 = 0x10174700,
  BOARD_ID_TAVIHS = 0x10182800,
  BOARD_ID_TAVIHS2 = 0x10182801,
  BOARD_ID_TAVILS = 0x10183400,
  BOARD_ID_TAVILH = 0x10184500,
  BOARD_ID_TAVI3 = 0x10196500,
  BOARD_ID_TAVIX = 0x10203000,
  BOARD_ID_RZ1 = 0x10207701,
  BOARD_ID_PYRAX = 0x10212300,
  BOARD_ID_PYRAX2 = 0x10212304,
  BOARD_ID_VELL = 0x10224000,
  BOARD_ID_TESK = 0x10244100,
  BOARD_ID_MARLO1 = 0x10244800,
  BOARD_ID_ZAZ = 0x10266400,
  BOARD_ID_RUROVARUV = 0x10280300,
  BOARD_ID_MARLO22 = 0x10293000,
  BOARD_ID_NOTFOUND = 0xFFFFFFFF,
};

// Register 0 bits 7-9.
enum QMX2Standard : uint32_t {
  QMX2_STANDARD_1080 = 0,  // 1080 interlaced or segmented
  QMX2_STANDARD_720 = 1,   // 720 progressive
  QMX2_STANDARD_525 = 2,
  QMX2_STANDARD_625 = 3,
  QMX2_STANDARD_1080p = 4,  // 1080 progressive
  QMX2_STANDARD_2K = 5,     // 2048 x 1556
  QMX2_STANDARD_UNKNOWN = 6,
};

// Width x height of the frame buffer. The "tall" geometries carry the extra
// lines that hold vertical ancillary data. Values 4 and 5 are unused.
enum QMX2FrameGeometry : uint32_t {
  QMX2_FG_1920x1080 = 0,
  QMX2_FG_1280x720 = 1,
  QMX2_FG_720x486 = 2,
  QMX2_FG_720x576 = 3,
  QMX2_FG_720x508 = 6,
  QMX2_FG_720x598 = 7,
  QMX2_FG_1920x1112 = 8,
  QMX2_FG_1280x740 = 9,
  QMX2_FG_2048x1080 = 10,
  QMX2_FG_2048x1556 = 11,
  QMX2_FG_2048x1588 = 12,
  QMX2_FG_2048x1112 = 13,
  QMX2_FG_720x514 = 14,
  QMX2_FG_720x612 = 15,
};

// Register 0 bits 0-2 with bit 22 as bit 3. Values 9-12 are unused.
enum QMX2FrameRate : uint32_t {
  QMX2_FRAMERATE_UNKNOWN = 0,
  QMX2_FRAMERATE_6000 = 1,
  QMX2_FRAMERATE_5994 = 2,
  QMX2_FRAMERATE_3000 = 3,
  QMX2_FRAMERATE_2997 = 4,
  QMX2_FRAMERATE_2500 = 5,
  QMX2_FRAMERATE_2400 = 6,
  QMX2_FRAMERATE_2398 = 7,
  QMX2_FRAMERATE_5000 = 8,
  QMX2_FRAMERATE_1500 = 13,
  QMX2_FRAMERATE_1498 = 14,
};

// Standard, scan and rate in one value. 26-31 and 36-63 are unused.
enum QMX2VideoFormat : uint32_t {
  QMX2_FORMAT_UNKNOWN = 0,
  QMX2_FORMAT_1080i_5000 = 1,
  QMX2_FORMAT_1080i_5994 = 2,
  QMX2_FORMAT_1080i_6000 = 3,
  QMX2_FORMAT_720p_5994 = 4,
  QMX2_FORMAT_720p_6000 = 5,
  QMX2_FORMAT_1080psf_2398 = 6,
  QMX2_FORMAT_1080psf_2400 = 7,
  QMX2_FORMAT_1080p_2997 = 8,
  QMX2_FORMAT_1080p_3000 = 9,
  QMX2_FORMAT_1080p_2500 = 10,
  QMX2_FORMAT_1080p_2398 = 11,
  QMX2_FORMAT_1080p_2400 = 12,
  QMX2_FORMAT_1080p_2K_2398 = 13,
  QMX2_FORMAT_1080p_2K_2400 = 14,
  QMX2_FORMAT_1080psf_2K_2398 = 15,
  QMX2_FORMAT_1080psf_2K_2400 = 16,
  QMX2_FORMAT_720p_5000 = 17,
  QMX2_FORMAT_1080p_5000_B = 18,  // two 1080 links (SMPTE 372)
  QMX2_FORMAT_1080p_5994_B = 19,
  QMX2_FORMAT_1080p_6000_B = 20,
  QMX2_FORMAT_720p_2398 = 21,
  QMX2_FORMAT_720p_2500 = 22,
  QMX2_FORMAT_1080p_5000_A = 23,  // one 3 Gb/s link
  QMX2_FORMAT_1080p_5994_A = 24,
  QMX2_FORMAT_1080p_6000_A = 25,
  QMX2_FORMAT_525_5994 = 32,
  QMX2_FORMAT_625_5000 = 33,
  QMX2_FORMAT_525_2398 = 34,
  QMX2_FORMAT_525_2400 = 35,
  QMX2_FORMAT_2K_1498 = 64,
  QMX2_FORMAT_2K_1500 = 65,
  QMX2_FORMAT_2K_2398 = 66,
  QMX2_FORMAT_2K_2400 = 67,
};

// The layout of pixels in card memory. Frame objects hold either one of these
// small numbers or a four-character pixel-format code in their format field.
enum QMX2FrameBufferFormat : uint32_t {
  QMX2_FBF_10BIT_YCBCR = 0,  // v210
  QMX2_FBF_8BIT_YCBCR = 1,   // UYVY
  QMX2_FBF_ARGB = 2,
  QMX2_FBF_RGBA = 3,
  QMX2_FBF_10BIT_RGB = 4,
  QMX2_FBF_8BIT_YCBCR_YUY2 = 5,
  QMX2_FBF_ABGR = 6,
  QMX2_FBF_10BIT_DPX = 7,
  QMX2_FBF_10BIT_YCBCR_DPX = 8,
  QMX2_FBF_8BIT_DVCPRO = 9,
  QMX2_FBF_8BIT_QREZ = 10,
  QMX2_FBF_8BIT_HDV = 11,
  QMX2_FBF_24BIT_RGB = 12,
  QMX2_FBF_24BIT_BGR = 13,
  QMX2_FBF_10BIT_YCBCRA = 14,
  QMX2_FBF_10BIT_DPX_LITTLEENDIAN = 15,
  QMX2_FBF_48BIT_RGB = 16,
  QMX2_FBF_PRORES = 17,
  QMX2_FBF_PRORES_DVCPRO = 18,
  QMX2_FBF_PRORES_HDV = 19,
  QMX2_FBF_10BIT_RGB_PACKED = 20,
};

// Register-set selector of the video, audio and time-code accessors. The
// video accessors treat every value other than 1 as channel 2.
enum QMX2Channel : uint32_t {
  QMX2_CHANNEL1 = 1,
  QMX2_CHANNEL2 = 2,
};

// The Carousel channel. Counts from 0, unlike QMX2Channel.
enum QMX2Crosspoint : uint32_t {
  QMX2CROSSPOINT_CHANNEL1 = 0,
  QMX2CROSSPOINT_CHANNEL2 = 1,
};
// The video processor's crosspoint fields take these too, and a third
// source after the two channels: what that one carries is the card's own
// business; the default keying set-up puts it in the background.
inline constexpr QMX2Crosspoint kQMX2VidProcThirdCrosspoint = static_cast<QMX2Crosspoint>(2);

// Mode of the up/down/cross converter (register 131): each converts one video
// format into another, and the modes with one format on both sides pass the
// signal through. Modes 13-16 convert nothing.
enum QMX2T2ConversionMode : uint32_t {
  QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994 = 0,
  QMX2_CONVERSIONMODE_1080i_5000_TO_625_5000 = 1,
  QMX2_CONVERSIONMODE_720p_5994_TO_525_5994 = 2,
  QMX2_CONVERSIONMODE_720p_5000_TO_625_5000 = 3,
  QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994 = 4,
  QMX2_CONVERSIONMODE_525_5994_TO_720p_5994 = 5,
  QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000 = 6,
  QMX2_CONVERSIONMODE_625_5000_TO_720p_5000 = 7,
  QMX2_CONVERSIONMODE_720p_5000_TO_1080i_5000 = 8,
  QMX2_CONVERSIONMODE_720p_5994_TO_1080i_5994 = 9,
  QMX2_CONVERSIONMODE_720p_6000_TO_1080i_6000 = 10,
  QMX2_CONVERSIONMODE_1080psf_2398_TO_525_2398 = 11,
  QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994 = 12,
  QMX2_CONVERSIONMODE_1080i_5000_TO_720p_5000 = 17,
  QMX2_CONVERSIONMODE_1080i_5994_TO_720p_5994 = 18,
  QMX2_CONVERSIONMODE_1080i_6000_TO_720p_6000 = 19,
  QMX2_CONVERSIONMODE_1080psf_2398_TO_720p_2398 = 20,
  QMX2_CONVERSIONMODE_720p_2398_TO_1080psf_2398 = 21,
  QMX2_CONVERSIONMODE_525_2398_TO_1080psf_2398 = 22,
  QMX2_CONVERSIONMODE_525_5994_TO_525_5994 = 23,
  QMX2_CONVERSIONMODE_625_5000_TO_625_5000 = 24,
  QMX2_CONVERSIONMODE_UNKNOWN = 25,
};

// The 8-bit source code of a crosspoint select field: the inputs, and the
// outputs of the internal blocks that the routing builders and the output
// standard walk use.
enum QMX2T2CrosspointSelections : uint32_t {
  QMX2_XPT_NONE = 0,
  QMX2_XPT_SDI_IN1 = 1,
  QMX2_XPT_SDI_IN2 = 2,
  QMX2_XPT_CSC1_VIDEO = 5,
  QMX2_XPT_CONVERTER = 6,
  QMX2_XPT_COMPRESSION_MODULE = 7,
  QMX2_XPT_FRAMEBUFFER1 = 8,
  QMX2_XPT_DUALLINK_OUT = 11,
  QMX2_XPT_CSC1_KEY = 14,
  QMX2_XPT_FRAMEBUFFER2 = 15,
  QMX2_XPT_CSC2_VIDEO = 16,
  QMX2_XPT_CSC2_KEY = 17,
  QMX2_XPT_MIXER_VIDEO = 18,
  QMX2_XPT_MIXER_KEY = 19,
  QMX2_XPT_ANALOG_IN = 22,
  QMX2_XPT_HDMI_IN = 23,
  QMX2_XPT_DUALLINK_IN_RGB = 131,  // SDI inputs 1 and 2 as one RGB signal
  QMX2_XPT_LUT1_RGB = 132,
  QMX2_XPT_CSC1_RGB = 133,
  QMX2_XPT_FRAMEBUFFER1_RGB = 136,
  QMX2_XPT_LUT2_RGB = 141,
  QMX2_XPT_FRAMEBUFFER2_RGB = 143,
  QMX2_XPT_CSC2_RGB = 144,
};

// Any other value gives zero sample counts.
enum QMX2AudioRate : uint32_t {
  QMX2_AUDIO_48K = 0,
  QMX2_AUDIO_96K = 1,
};

// The video input that feeds a channel.
enum QMX2InputSource : uint32_t {
  QMX2_INPUTSOURCE_SDI1 = 0,
  QMX2_INPUTSOURCE_ANALOG = 1,
  QMX2_INPUTSOURCE_SDI2 = 2,
  QMX2_INPUTSOURCE_HDMI = 3,
  QMX2_INPUTSOURCE_DUALLINK = 4,  // SDI 1 and 2 together
};

// Mode of the analog output converter (register 128): the raster and the
// signal it carries. The 1080 film modes serve 1080p and 1080psf at 23.98
// to 30; XVGA is RGB at computer timing.
enum QMX2T2VideoDACMode : uint32_t {
  QMX2_DAC_525_RGB = 0,
  QMX2_DAC_525_SMPTE = 1,
  QMX2_DAC_525_BETACAM = 2,
  QMX2_DAC_525_BETACAM_NTSCJ = 3,
  QMX2_DAC_525_COMPOSITE = 4,
  QMX2_DAC_525_COMPOSITE_NTSCJ = 5,
  QMX2_DAC_625_RGB = 6,
  QMX2_DAC_625_SMPTE = 7,
  QMX2_DAC_625_COMPOSITE = 8,
  QMX2_DAC_1080i_RGB = 9,
  QMX2_DAC_1080FILM_RGB = 10,
  QMX2_DAC_720p_RGB = 11,
  QMX2_DAC_1080i_SMPTE = 12,
  QMX2_DAC_1080FILM_SMPTE = 13,
  QMX2_DAC_720p_SMPTE = 14,
  QMX2_DAC_1080i_XVGA = 15,
  QMX2_DAC_1080FILM_XVGA = 16,
  QMX2_DAC_720p_XVGA = 17,
  QMX2_DAC_2K_RGB = 18,
  QMX2_DAC_2K_SMPTE = 19,
  QMX2_DAC_2K_XVGA = 20,
};

// The ZAz's own analog converter field (register 128 bits 21-24): the
// signal only; the raster goes in a field of its own.
enum QMX2ZAZVideoDACMode : uint32_t {
  QMX2_ZAZDAC_COMPOSITE_PAL = 0,
  QMX2_ZAZDAC_COMPOSITE_NTSC = 1,
  QMX2_ZAZDAC_COMPOSITE_NTSCJ = 2,
  QMX2_ZAZDAC_SMPTE = 8,
  QMX2_ZAZDAC_BETACAM = 9,
  QMX2_ZAZDAC_BETACAM_NTSCJ = 10,
  QMX2_ZAZDAC_RGB = 12,
};

// Plain numbers to this layer: the analog digitiser's mode (0-11), the
// downstream keyer's mode (0-11) and one hardware block of the signal path
// (0-38). The capability tables say which values each board accepts.
enum QMX2LSVideoADCMode : uint32_t {};
enum QMX2DSKMode : uint32_t {};
enum QMX2WidgetID : uint32_t {};

// Whether a card value (or a number read from a register or a settings
// record) is one of a list of named values: QMX2OneOf(board, {BOARD_ID_ZAZ,
// BOARD_ID_RUROVARUV}). Where the same list answers one question in more
// than one place, give the question a function of its own instead.
template <typename Value, typename Named>
constexpr bool QMX2OneOf(Value value, std::initializer_list<Named> named) {
  for (Named n : named)
    if (static_cast<uint32_t>(value) == static_cast<uint32_t>(n)) return true;
  return false;
}
