// The card stream's fixed tables: the output formats in the order the
// stream offers them, the progressive partners of the segmented formats,
// the analog output choices per format, and the sizes the scaler takes.
#include "player/av_stream_qmx2.h"

using Row = CAvStreamQmx2::FormatRow;

// Names of the formats: QMX2VideoFormatStrings. Rates are computed when the
// stream opens, from each format's frame rate and the row's cadence.
const Row CAvStreamQmx2::FormatTable[kFormatTableRows] = {
    {QMX2_FORMAT_1080i_5000, 1920, 1080, 2, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_5000, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_5000, 1920, 1080, 2, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_5994, 1920, 1080, 2, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_5994, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_5994, 1920, 1080, 2, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_6000, 1920, 1080, 2, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_6000, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080i_6000, 1920, 1080, 2, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_720p_5994, 1280, 720, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_720p_5994, 1280, 720, 1, 1, 1, 0, 1, 0},
    {QMX2_FORMAT_720p_5994, 1280, 720, 1, 1, 1, 0, 2, 0},
    {QMX2_FORMAT_720p_6000, 1280, 720, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_720p_6000, 1280, 720, 1, 1, 1, 0, 2, 0},
    {QMX2_FORMAT_1080psf_2398, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080psf_2400, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_2997, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_3000, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_2500, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_2398, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_2400, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_2K_2398, 2048, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_2K_2400, 2048, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080psf_2K_2398, 2048, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080psf_2K_2400, 2048, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_720p_5000, 1280, 720, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_5000_B, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_5994_B, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_6000_B, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_720p_2398, 1280, 720, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_720p_5000, 1280, 720, 1, 1, 1, 0, 1, 0},
    {QMX2_FORMAT_1080p_5000_A, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_5994_A, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_1080p_6000_A, 1920, 1080, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_525_5994, 720, 486, 3, 648, 720, 0, 0, 0},
    {QMX2_FORMAT_525_5994, 720, 486, 3, 6, 5, 1, 0, 0},
    {QMX2_FORMAT_625_5000, 720, 576, 2, 768, 720, 0, 0, 0},
    {QMX2_FORMAT_625_5000, 720, 576, 2, 64, 45, 1, 0, 0},
    {QMX2_FORMAT_2K_1498, 2048, 1556, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_2K_1500, 2048, 1556, 1, 1, 1, 0, 0, 0},
    {QMX2_FORMAT_525_2398, 720, 486, 1, 648, 720, 0, 0, 0},
};

// Each row pairs a format that sends a frame as two fields or segments with the progressive format
// of the same raster and frame rate. The interlaced names count fields and the progressive ones
// frames, so 1080i_5000 stands beside 1080p_2500 and 1080i_5994 beside 1080p_2997; the psf names
// count frames already and keep their number. The 2K rows pair with 2K formats, so the width never
// changes within a pair. The array size is fixed: a row added needs the 7 raised, and a row
// removed without lowering it leaves a zero-filled pair at the end.
const CAvStreamQmx2::PsfPair CAvStreamQmx2::PsfTable[7] = {
    {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080p_2500},
    {QMX2_FORMAT_1080i_5994, QMX2_FORMAT_1080p_2997},
    {QMX2_FORMAT_1080i_6000, QMX2_FORMAT_1080p_3000},
    {QMX2_FORMAT_1080psf_2398, QMX2_FORMAT_1080p_2398},
    {QMX2_FORMAT_1080psf_2400, QMX2_FORMAT_1080p_2400},
    {QMX2_FORMAT_1080psf_2K_2398, QMX2_FORMAT_1080p_2K_2398},
    {QMX2_FORMAT_1080psf_2K_2400, QMX2_FORMAT_1080p_2K_2400},
};

namespace {

// The three HD analog choices; rows of the formats of one raster share
// their DAC modes.
#define QMX2_HD_ANALOG(FORMAT, SMPTE, RGB, XVGA)                                    \
  {FORMAT, "Component SMPTE", 1, SMPTE, 0}, {FORMAT, "Component RGB", 3, RGB, 0}, { \
    FORMAT, "Component XVGA", 4, XVGA, 0                                            \
  }

}  // namespace

// Nine standard-definition rows and 17 HD formats with three rows each make the 60. After the name
// come the kind, the DAC mode and the third value. The kind means the same for every format, such
// as 1 for SMPTE and 3 for RGB, while the DAC mode depends on the raster. RouteOutputForPort
// indexes this table by row: the second one sets DAC mode 5 and writes 0 to register 10015 and 1
// to 10016. The rows of a format stand together; the third value is 1 just for the two NTSC-J
// rows.
const CAvStreamQmx2::AnalogRow CAvStreamQmx2::AnalogTable[60] = {
    {QMX2_FORMAT_525_5994, "Composite + S-Video NTSC", 0, 4, 0},
    {QMX2_FORMAT_525_5994, "Composite + S-Video NTSC-J", 0, 5, 1},
    {QMX2_FORMAT_525_5994, "Component Beta NTSC", 2, 2, 0},
    {QMX2_FORMAT_525_5994, "Component Beta NTSC-J", 2, 3, 1},
    {QMX2_FORMAT_525_5994, "Component SMPTE", 1, 1, 0},
    {QMX2_FORMAT_525_5994, "Component RGB", 3, 0, 0},
    {QMX2_FORMAT_625_5000, "Composite + S-Video", 0, 8, 0},
    {QMX2_FORMAT_625_5000, "Component SMPTE", 1, 7, 0},
    {QMX2_FORMAT_625_5000, "Composite RGB", 3, 6, 0},
    QMX2_HD_ANALOG(QMX2_FORMAT_720p_5000, 14, 11, 17),
    QMX2_HD_ANALOG(QMX2_FORMAT_720p_5994, 14, 11, 17),
    QMX2_HD_ANALOG(QMX2_FORMAT_720p_6000, 14, 11, 17),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080i_5000, 12, 9, 15),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080i_5994, 12, 9, 15),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080i_6000, 12, 9, 15),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080p_2398, 13, 10, 16),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080p_2400, 13, 10, 16),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080p_2500, 13, 10, 16),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080p_2997, 13, 10, 16),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080p_3000, 13, 10, 16),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080psf_2398, 13, 10, 16),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080psf_2400, 13, 10, 16),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080p_2K_2398, 19, 18, 20),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080p_2K_2400, 19, 18, 20),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080psf_2K_2398, 19, 18, 20),
    QMX2_HD_ANALOG(QMX2_FORMAT_1080psf_2K_2400, 19, 18, 20),
};

#undef QMX2_HD_ANALOG

// The RGB frame buffer layouts, with the three 10-bit ones ahead of ARGB. The two DPX entries
// differ in byte order, so a frame written for one cannot be shown as the other.
const QMX2FrameBufferFormat CAvStreamQmx2::RgbList[4] = {
    QMX2_FBF_10BIT_DPX_LITTLEENDIAN, QMX2_FBF_10BIT_DPX, QMX2_FBF_10BIT_RGB, QMX2_FBF_ARGB};

// Source size first, then the size it is scaled to. The height stays the same in each row, so the
// stretch is horizontal: 1440 to 1920 and 960 to 1280 are both 4 to 3, and 1280 to 1920 is 3 to 2.
// The 1280 wide source here has 1080 lines and is not the 720-line raster, so a lookup has to
// compare height as well as width.
const CAvStreamQmx2::ScalePair CAvStreamQmx2::ValidScaleTable[3] = {
    {1440, 1080, 1920, 1080},
    {1280, 1080, 1920, 1080},
    {960, 720, 1280, 720},
};
