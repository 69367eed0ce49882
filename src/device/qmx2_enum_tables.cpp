// One row per value of each card enumeration: its texts and the properties
// that follow from the value alone (sizes, rates, standards). Every function
// here reads one column; values without a row take the type's fallback.

#include <algorithm>
#include <array>
#include <iterator>

#include "device/qmx2_enum_strings.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Linear search for the enumerations whose values are too sparse to index: one bit per board type,
// scattered 32-bit board IDs. It yields a pointer into the table itself, so a found row stays
// valid for the whole run, and null when no row matches. With duplicate values the first row would
// win.
template <typename Row, size_t N, typename Key>
const Row* FindRow(const std::array<Row, N>& rows, Key key) {
  auto it = std::find_if(rows.begin(), rows.end(), [key](const Row& r) { return r.value == key; });
  return it == rows.end() ? nullptr : &*it;
}

// The value is stored in the row because the types are single bits (0x01 to 0x80) and so can't
// serve as an index.
struct BoardTypeRow {
  QMX2BoardType value;
  const char* name;
};
// Lookup compares whole values, not bits: a mask of two families such as 0x03 matches no row and
// gets the unknown text.
constexpr std::array<BoardTypeRow, 8> kBoardTypes = {{
    {BOARDTYPE_HDQMX, "BOARDTYPE_HDQMX"},
    {BOARDTYPE_TSD, "BOARDTYPE_TSD"},
    {BOARDTYPE_THD, "BOARDTYPE_THD"},
    {BOARDTYPE_QORTAVI, "BOARDTYPE_QORTAVI"},
    {BOARDTYPE_TAVI2, "BOARDTYPE_TAVI2"},
    {BOARDTYPE_TAVIX, "BOARDTYPE_TAVIX"},
    {BOARDTYPE_RZ1, "BOARDTYPE_RZ1"},
    {BOARDTYPE_TESK, "BOARDTYPE_TESK"},
}};

// The diagnostic text of the two OEM boards is that of the retail board they
// were made from; only their display names tell them apart.
struct BoardIDRow {
  QMX2BoardID value;
  // Not a unique key: several IDs may share one text here, so compare IDs and not these strings.
  const char* name;
  const char* display;
};
// Shared by the fallback of QMX2BoardIDString and by rows that have a display name but no
// enumerator name, so the two cases look the same in diagnostics.
constexpr const char* kUnknownBoardID = "Unknown Board ID";
// The count must match the rows. With a larger count the spare rows would be zero-filled: value 0,
// which is BOARD_ID_HDQMX, with null texts. Row order is free, since FindRow compares the stored
// value.
constexpr std::array<BoardIDRow, 33> kBoardIDs = {{
    {BOARD_ID_HDQMX, "BOARD_ID_HDQMX", "OEM HDQMX "},
    {BOARD_ID_TAVI_SD, "BOARD_ID_TAVI_SD", "TaviSD "},
    {BOARD_ID_TAVI_HD_MM, "BOARD_ID_TAVI_HD_MM", "OEM HD MM "},
    {BOARD_ID_TAVIR_MM, "BOARD_ID_TAVIR_MM", "OEM HD MM -R "},
    {BOARD_ID_TAVI_SD_MM, "BOARD_ID_TAVI_SD_MM", "OEM SD MM "},
    {BOARD_ID_TAVI_HD, "BOARD_ID_TAVI_HD", "TaviHD "},
    {BOARD_ID_TAVI_HD2, "BOARD_ID_TAVI_HD2", "TaviHD2 "},
    {BOARD_ID_TAVI_SD22_MM, "BOARD_ID_TAVI_SD22_MM", "OEM SD22 MM "},
    {BOARD_ID_OEM_SD, "BOARD_ID_TAVI_SD", "OEM SD "},
    {BOARD_ID_OEM_HD, "BOARD_ID_TAVI_HD", "OEM HD "},
    {BOARD_ID_TAVIR, "BOARD_ID_TAVIR", "OEM HD -R "},
    {BOARD_ID_TAVI_HD22, "BOARD_ID_TAVI_HD22", "OEM HD22 "},
    {BOARD_ID_TAVI_SD22, "BOARD_ID_TAVI_SD22", "OEM SD22 "},
    {BOARD_ID_HDQMX2, "BOARD_ID_HDQMX2", "OEM HDQMX2 "},
    {BOARD_ID_TAVI_HD22_MM, "BOARD_ID_TAVI_HD22_MM", "OEM HD22 MM "},
    {BOARD_ID_HDQMX2_MM, "BOARD_ID_HDQMX2_MM", "OEM HDQMX2 MM "},
    {BOARD_ID_TAVI2, "BOARD_ID_TAVI2", "TAVI2 "},
    {BOARD_ID_TAVIHS, "BOARD_ID_TAVIHS", "OEM HS "},
    {BOARD_ID_TAVIHS2, "BOARD_ID_TAVIHS2", "OEM HS2 "},
    {BOARD_ID_TAVILS, "BOARD_ID_TAVILS", "TAVI LS "},
    {BOARD_ID_TAVILH, "BOARD_ID_TAVILH", "TAVI LH "},
    {BOARD_ID_TAVI3, "BOARD_ID_TAVI3", "TAVI 3 "},
    {BOARD_ID_TAVIX, "BOARD_ID_TAVIX", "TAVIX "},
    {BOARD_ID_RZ1, "BOARD_ID_RZ1", "RZ1 "},
    {BOARD_ID_PYRAX, kUnknownBoardID, "PYRAX "},
    {BOARD_ID_PYRAX2, kUnknownBoardID, "PYRAX2 "},
    {BOARD_ID_VELL, "BOARD_ID_VELL", "RuDU "},
    {BOARD_ID_TESK, "BOARD_ID_TESK", "TESK "},
    {BOARD_ID_MARLO1, "BOARD_ID_MARLO1", "Marlo1 "},
    {BOARD_ID_ZAZ, "BOARD_ID_ZAZ", "TAVI ZAz "},
    {BOARD_ID_RUROVARUV, "BOARD_ID_RUROVARUV", "RuRovaruv "},
    {BOARD_ID_MARLO22, "BOARD_ID_MARLO22", "Marlo22 "},
    {BOARD_ID_NOTFOUND, kUnknownBoardID, "BOARD NOT FOUND "},
}};

// Indexed by the value, so the order is fixed by the enumeration. QMX2_STANDARD_UNKNOWN is 6, one
// past the end, and takes the fallback like a larger value.
constexpr std::array<const char*, 6> kStandardNames = {
    "QMX2_STANDARD_1080", "QMX2_STANDARD_720",   "QMX2_STANDARD_525",
    "QMX2_STANDARD_625",  "QMX2_STANDARD_1080p", "QMX2_STANDARD_2K",
};

// Geometries 12-15 have sizes but never had a name.
struct GeometryRow {
  const char* name;
  // Pixels; zero in the rows of unused values.
  uint32_t width;
  uint32_t height;
};
constexpr const char* kUnknownGeometry = "Unknown Geometry";
// The row number is the geometry value, so the two placeholder rows at 4 and 5 must stay or each
// later geometry would shift to the wrong size.
constexpr std::array<GeometryRow, 16> kGeometries = {{
    {"QMX2_FG_1920x1080", 1920, 1080},
    {"QMX2_FG_1280x720", 1280, 720},
    {"QMX2_FG_720x486", 720, 486},
    {"QMX2_FG_720x576", 720, 576},
    {kUnknownGeometry, 0, 0},
    {kUnknownGeometry, 0, 0},
    {"QMX2_FG_720x508", 720, 508},
    {"QMX2_FG_720x598", 720, 598},
    {"QMX2_FG_1920x1112", 1920, 1112},
    {"QMX2_FG_1280x740", 1280, 740},
    {"QMX2_FG_2048x1080", 2048, 1080},
    {"QMX2_FG_2048x1556", 2048, 1556},
    {kUnknownGeometry, 2048, 1588},
    {kUnknownGeometry, 2048, 1112},
    {kUnknownGeometry, 720, 514},
    {kUnknownGeometry, 720, 612},
}};

// Frames per second as an exact quotient. 50 fps has a value everywhere but
// never had a name; unused and unknown rates default to 29.97.
struct FrameRateRow {
  const char* name;
  // Kept as whole numbers so that the 1001-based rates stay exact until the final division: 30000
  // / 1001 is 29.97003, not 29.97.
  uint32_t frames;   // frames ...
  uint32_t seconds;  // ... per this many seconds (1000 units)
};
constexpr const char* kUnknownFrameRate = "Unknown Frame Rate";
// Serves both the gaps inside the table and values past its end. Neither field is zero, so rate
// and frame time can be divided without a check.
constexpr FrameRateRow kDefaultFrameRate = {kUnknownFrameRate, 30000, 1001};
// Indexed by the rate value. The four default rows after 50 fps fill the unused values 9-12 and
// keep 15 and 14.98 fps at 13 and 14.
constexpr std::array<FrameRateRow, 15> kFrameRates = {{
    kDefaultFrameRate,
    {"QMX2_FRAMERATE_6000", 60000, 1000},
    {"QMX2_FRAMERATE_5994", 60000, 1001},
    {"QMX2_FRAMERATE_3000", 30000, 1000},
    {"QMX2_FRAMERATE_2997", 30000, 1001},
    {"QMX2_FRAMERATE_2500", 25000, 1000},
    {"QMX2_FRAMERATE_2400", 24000, 1000},
    {"QMX2_FRAMERATE_2398", 24000, 1001},
    {kUnknownFrameRate, 50000, 1000},
    kDefaultFrameRate,
    kDefaultFrameRate,
    kDefaultFrameRate,
    kDefaultFrameRate,
    {"QMX2_FRAMERATE_1500", 15000, 1000},
    {"QMX2_FRAMERATE_1498", 15000, 1001},
}};

// Both results are objects of static storage and the same type, so the reference binds to no
// temporary and stays valid. The values are unsigned, so one upper bound check is enough.
const FrameRateRow& FrameRateRowFor(QMX2FrameRate rate) {
  return rate < kFrameRates.size() ? kFrameRates[rate] : kDefaultFrameRate;
}

// How a format travels between the card and the world: on one link, as two
// 1080 links at half the rate (SMPTE 372), or as 2K over the high-speed data
// link (both SDI connectors as one).
enum class Links : uint8_t { kOne, kDual1080, kHSDL };

// The display table is 68 entries long; an unused value in it has the empty
// text, standard unknown and rate 29.97, so callers must test the standard.
struct VideoFormatRow {
  const char* name;
  const char* display;
  // The standard of the signal on a link. The two-link formats therefore hold QMX2_STANDARD_1080,
  // although their pictures are progressive.
  QMX2Standard standard;
  // Frames per second of the whole picture, not fields and not the rate of one link.
  QMX2FrameRate rate;
  // Defaulted so that rows for single-link formats can leave it out.
  Links links = Links::kOne;
};
constexpr const char* kUnknownVideoFormat = "Unknown Video Format";
// The same row fills gaps in the table and answers for values past its end, so callers see no
// difference between format 40 and format 70.
constexpr VideoFormatRow kUnusedVideoFormat = {kUnknownVideoFormat, "", QMX2_STANDARD_UNKNOWN,
                                               QMX2_FRAMERATE_2997};
// Built by assignment to an index because the values have wide gaps. It runs at compile time, and
// an index beyond the table would fail to compile.
constexpr std::array<VideoFormatRow, kQMX2VideoFormatDisplayEntries> kVideoFormats = [] {
  std::array<VideoFormatRow, kQMX2VideoFormatDisplayEntries> t{};
  // Needed before the named rows: plain zero-filling would leave null text pointers and give the
  // gaps standard 0, which is QMX2_STANDARD_1080.
  for (auto& r : t) r = kUnusedVideoFormat;
  // The texts of interlaced formats count fields while the rate counts frames: "1080i 50.00"
  // carries 25 frames per second.
  t[1] = {"QMX2_FORMAT_1080i_5000", "1080i 50.00", QMX2_STANDARD_1080, QMX2_FRAMERATE_2500};
  t[2] = {"QMX2_FORMAT_1080i_5994", "1080i 59.94", QMX2_STANDARD_1080, QMX2_FRAMERATE_2997};
  t[3] = {"QMX2_FORMAT_1080i_6000", "1080i 60.00", QMX2_STANDARD_1080, QMX2_FRAMERATE_3000};
  t[4] = {"QMX2_FORMAT_720p_5994", "720p 59.94", QMX2_STANDARD_720, QMX2_FRAMERATE_5994};
  t[5] = {"QMX2_FORMAT_720p_6000", "720p 60.00", QMX2_STANDARD_720, QMX2_FRAMERATE_6000};
  // Segmented formats share the interlaced standard. That is what separates format 6 from the
  // progressive format 11, which has the same rate.
  t[6] = {"QMX2_FORMAT_1080psf_2398", "1080psf 23.98", QMX2_STANDARD_1080, QMX2_FRAMERATE_2398};
  t[7] = {"QMX2_FORMAT_1080psf_2400", "1080psf 24.00", QMX2_STANDARD_1080, QMX2_FRAMERATE_2400};
  t[8] = {"QMX2_FORMAT_1080p_2997", "1080p 29.97", QMX2_STANDARD_1080p, QMX2_FRAMERATE_2997};
  t[9] = {"QMX2_FORMAT_1080p_3000", "1080p 30.00", QMX2_STANDARD_1080p, QMX2_FRAMERATE_3000};
  t[10] = {"QMX2_FORMAT_1080p_2500", "1080p 25.00", QMX2_STANDARD_1080p, QMX2_FRAMERATE_2500};
  t[11] = {"QMX2_FORMAT_1080p_2398", "1080p 23.98", QMX2_STANDARD_1080p, QMX2_FRAMERATE_2398};
  t[12] = {"QMX2_FORMAT_1080p_2400", "1080p 24.00", QMX2_STANDARD_1080p, QMX2_FRAMERATE_2400};
  // The 2K formats 13-16 take the 1080 standards, so standard and rate alone can't tell 13 from
  // 11; a caller that needs the width has to look at the format itself.
  t[13] = {"QMX2_FORMAT_1080p_2K_2398", "1080p 2K 23.98", QMX2_STANDARD_1080p, QMX2_FRAMERATE_2398};
  t[14] = {"QMX2_FORMAT_1080p_2K_2400", "1080p 2K 24.00", QMX2_STANDARD_1080p, QMX2_FRAMERATE_2400};
  t[15] = {"QMX2_FORMAT_1080psf_2K_2398", "1080psf 2K 23.98", QMX2_STANDARD_1080,
           QMX2_FRAMERATE_2398};
  t[16] = {"QMX2_FORMAT_1080psf_2K_2400", "1080psf 2K 24.00", QMX2_STANDARD_1080,
           QMX2_FRAMERATE_2400};
  t[17] = {"QMX2_FORMAT_720p_5000", "720p 50", QMX2_STANDARD_720, QMX2_FRAMERATE_5000};
  // The rate is that of the joined picture, 50 here, while each link runs the format given by
  // GetDualLink1080pLinkFormat at 25. A row marked kDual1080 needs a matching case there.
  t[18] = {"QMX2_FORMAT_1080p_5000_B", "1080p 50.00b", QMX2_STANDARD_1080, QMX2_FRAMERATE_5000,
           Links::kDual1080};
  t[19] = {"QMX2_FORMAT_1080p_5994_B", "1080p 59.94b", QMX2_STANDARD_1080, QMX2_FRAMERATE_5994,
           Links::kDual1080};
  t[20] = {"QMX2_FORMAT_1080p_6000_B", "1080p 60.00b", QMX2_STANDARD_1080, QMX2_FRAMERATE_6000,
           Links::kDual1080};
  t[21] = {"QMX2_FORMAT_720p_2398", "720p 23.98", QMX2_STANDARD_720, QMX2_FRAMERATE_2398};
  t[22] = {"QMX2_FORMAT_720p_2500", "720p 25.00", QMX2_STANDARD_720, QMX2_FRAMERATE_2500};
  // Same pictures as 18-20 but on one link, hence the progressive standard and the default link
  // kind.
  t[23] = {"QMX2_FORMAT_1080p_5000_A", "1080p 50.00a", QMX2_STANDARD_1080p, QMX2_FRAMERATE_5000};
  t[24] = {"QMX2_FORMAT_1080p_5994_A", "1080p 59.94a", QMX2_STANDARD_1080p, QMX2_FRAMERATE_5994};
  t[25] = {"QMX2_FORMAT_1080p_6000_A", "1080p 60.00a", QMX2_STANDARD_1080p, QMX2_FRAMERATE_6000};
  t[32] = {"QMX2_FORMAT_525_5994", "525 59.94", QMX2_STANDARD_525, QMX2_FRAMERATE_2997};
  t[33] = {"QMX2_FORMAT_625_5000", "625 50.00", QMX2_STANDARD_625, QMX2_FRAMERATE_2500};
  t[34] = {"QMX2_FORMAT_525_2398", "525 23.98", QMX2_STANDARD_525, QMX2_FRAMERATE_2398};
  t[35] = {"QMX2_FORMAT_525_2400", "525 24.00", QMX2_STANDARD_525, QMX2_FRAMERATE_2400};
  // The link kind doesn't follow from the standard: 64 and 65 are marked for the high-speed data
  // link, while 66 and 67 share QMX2_STANDARD_2K and travel as single-link formats.
  t[64] = {"QMX2_FORMAT_2K_1498", "1556psf 2K 14.98", QMX2_STANDARD_2K, QMX2_FRAMERATE_1498,
           Links::kHSDL};
  t[65] = {"QMX2_FORMAT_2K_1500", "1556psf 2K 15.00", QMX2_STANDARD_2K, QMX2_FRAMERATE_1500,
           Links::kHSDL};
  t[66] = {"QMX2_FORMAT_2K_2398", "1556psf 2K 23.98", QMX2_STANDARD_2K, QMX2_FRAMERATE_2398};
  t[67] = {"QMX2_FORMAT_2K_2400", "1556psf 2K 24.00", QMX2_STANDARD_2K, QMX2_FRAMERATE_2400};
  return t;
}();

// Gives a row for whatever value comes in, so the property functions below need no null check.
const VideoFormatRow& VideoFormatRowFor(QMX2VideoFormat format) {
  return format < kVideoFormats.size() ? kVideoFormats[format] : kUnusedVideoFormat;
}

// What a frame buffer holds: Y'CbCr (with or without a key), RGB, or RGB
// with an alpha channel. The colour-space converters sit between the RGB
// ones and the Y'CbCr signal path.
enum class Pixels : uint8_t { kYCbCr, kRGB, kRGBAlpha };

// How much of the picture's raster a frame buffer holds: all of it, a
// reduced raster (QRez), or a reduced raster that the compression scaler
// brings to full size on the way out and down to size on the way in.
enum class Raster : uint8_t { kFull, kReduced, kScaled };

struct FrameBufferFormatRow {
  const char* name;
  const char* display;
  // Drives the RGB tests. The Y'CbCr format with a key, 14, counts as kYCbCr, so it is not
  // reported as having RGB alpha.
  Pixels pixels;
  // Drives the scaler and reduced-raster tests; it is kept apart from the pixel kind because each
  // can change without the other.
  Raster raster;
};
// Indexed by the format value, so a new format goes at the end and the array count grows with it.
constexpr std::array<FrameBufferFormatRow, 21> kFrameBufferFormats = {{
    {"QMX2_FBF_10BIT_YCBCR", "10 Bit YCbCr", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_8BIT_YCBCR", "8 Bit YCbCr - UYVY", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_ARGB", "8 Bit ARGB", Pixels::kRGBAlpha, Raster::kFull},
    {"QMX2_FBF_RGBA", "8 Bit RGBA", Pixels::kRGBAlpha, Raster::kFull},
    {"QMX2_FBF_10BIT_RGB", "10 Bit RGB", Pixels::kRGB, Raster::kFull},
    {"QMX2_FBF_8BIT_YCBCR_YUY2", "8 Bit YCbCr - YUY2", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_ABGR", "8 Bit ABGR", Pixels::kRGBAlpha, Raster::kFull},
    {"QMX2_FBF_10BIT_DPX", "10 Bit RGB - DPX compatible", Pixels::kRGB, Raster::kFull},
    {"QMX2_FBF_10BIT_YCBCR_DPX", "10 Bit YCbCr - DPX compatible", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_8BIT_DVCPRO", "8 Bit DVCPro YCbCr - UYVY", Pixels::kYCbCr, Raster::kScaled},
    {"QMX2_FBF_8BIT_QREZ", "8 Bit QRez YCbCr - UYVY", Pixels::kYCbCr, Raster::kReduced},
    {"QMX2_FBF_8BIT_HDV", "8 Bit HDV YCbCr - UYVY", Pixels::kYCbCr, Raster::kScaled},
    {"QMX2_FBF_24BIT_RGB", "8 Bit RGB", Pixels::kRGB, Raster::kFull},
    {"QMX2_FBF_24BIT_BGR", "8 Bit BGR", Pixels::kRGB, Raster::kFull},
    {"QMX2_FBF_10BIT_YCBCRA", "10 Bit YCbCrA", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_10BIT_DPX_LITTLEENDIAN", "10 Bit RGB - DPX Little Endian", Pixels::kRGB,
     Raster::kFull},
    {"QMX2_FBF_48BIT_RGB", "48 Bit RGB", Pixels::kRGB, Raster::kFull},
    {"QMX2_FBF_PRORES", "10 Bit YCbCr - Compressed", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_PRORES_DVCPRO", "10 Bit YCbCr DVCPro - Compressed", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_PRORES_HDV", "10 Bit YCbCr HDV - Compressed", Pixels::kYCbCr, Raster::kFull},
    {"QMX2_FBF_10BIT_RGB_PACKED", "10 Bit RGB Packed", Pixels::kRGB, Raster::kFull},
}};

// Null, not a fallback row, marks an unknown value here. A four-character pixel code held in a
// format field is far above 20 and ends up null too, so callers test the pointer first.
const FrameBufferFormatRow* FrameBufferFormatRowFor(QMX2FrameBufferFormat format) {
  return format < kFrameBufferFormats.size() ? &kFrameBufferFormats[format] : nullptr;
}

}  // namespace

const char* QMX2BoardTypeString(QMX2BoardType type) {
  const BoardTypeRow* r = FindRow(kBoardTypes, type);
  return r ? r->name : "Unknown Board";
}

const char* QMX2BoardIDString(QMX2BoardID id) {
  const BoardIDRow* r = FindRow(kBoardIDs, id);
  return r ? r->name : kUnknownBoardID;
}

// Leaving the string alone on a miss lets the caller preset its own fallback. BOARD_ID_NOTFOUND
// does have a row, so that value overwrites the preset with its own text.
void GetQMX2BoardString(QMX2BoardID id, std::string& name) {
  if (const BoardIDRow* r = FindRow(kBoardIDs, id)) name = r->display;
}

// The parameter is unnamed because the answer doesn't depend on it. BOARD_ID_NOTFOUND gets the
// same type, so the result says nothing about whether a board is present.
QMX2BoardType GetQMX2BoardTypeForBoardID(QMX2BoardID) { return BOARDTYPE_QORTAVI; }

const char* QMX2StandardString(QMX2Standard standard) {
  return standard < kStandardNames.size() ? kStandardNames[standard] : "Unknown Standard";
}

const char* QMX2FrameBufferFormatString(QMX2FrameBufferFormat format) {
  return format < kFrameBufferFormats.size() ? kFrameBufferFormats[format].name
                                             : "Unknown Frame Buffer Fmt";
}

// The fallback is an empty literal and not null, because a std::string must not be built from a
// null pointer.
std::string frameBufferFormatString(QMX2FrameBufferFormat format) {
  return format < kFrameBufferFormats.size() ? kFrameBufferFormats[format].display : "";
}

const char* QMX2FrameGeometryString(QMX2FrameGeometry geometry) {
  return geometry < kGeometries.size() ? kGeometries[geometry].name : kUnknownGeometry;
}

// Zero means an unused value (4 or 5) or one past the table; test for it before dividing by the
// width.
uint32_t GetQMX2FrameGeometryWidth(QMX2FrameGeometry geometry) {
  return geometry < kGeometries.size() ? kGeometries[geometry].width : 0;
}

uint32_t GetQMX2FrameGeometryHeight(QMX2FrameGeometry geometry) {
  return geometry < kGeometries.size() ? kGeometries[geometry].height : 0;
}

const char* QMX2FrameRateString(QMX2FrameRate rate) { return FrameRateRowFor(rate).name; }

// The cast comes before the division. In whole numbers 60000 / 1001 would give 59 instead of
// 59.94.
double GetFramesPerSecond(QMX2FrameRate rate) {
  const FrameRateRow& r = FrameRateRowFor(rate);
  return static_cast<double>(r.frames) / r.seconds;
}

// Seconds per frame, divided afresh from the same row instead of inverting GetFramesPerSecond,
// which saves one rounding: 1000 / 25000 gives 0.04.
double GetFrameTime(QMX2FrameRate rate) {
  const FrameRateRow& r = FrameRateRowFor(rate);
  return static_cast<double>(r.seconds) / r.frames;
}

const char* QMX2VideoFormatString(QMX2VideoFormat format) { return VideoFormatRowFor(format).name; }

// Copied from kVideoFormats at compile time so that each display text is written in one place.
// Both tables share one size constant, which keeps the index in range, and the header's extern
// declaration gives this constant external linkage.
constexpr std::array<const char*, kQMX2VideoFormatDisplayEntries> QMX2VideoFormatStrings = [] {
  std::array<const char*, kQMX2VideoFormatDisplayEntries> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = kVideoFormats[i].display;
  return names;
}();

// Callers meet two kinds of "no name": format 40 gives an empty text, format 68 gives null.
const char* QMX2VideoFormatDisplayString(QMX2VideoFormat format) {
  return format < QMX2VideoFormatStrings.size() ? QMX2VideoFormatStrings[format] : nullptr;
}

QMX2Standard GetQMX2StandardFromVideoFormat(QMX2VideoFormat format) {
  return VideoFormatRowFor(format).standard;
}

// A rate is returned even for a value that names no format: format 0 reports 29.97 exactly as
// 1080i 59.94 does.
QMX2FrameRate GetQMX2FrameRateFromVideoFormat(QMX2VideoFormat format) {
  return VideoFormatRowFor(format).rate;
}

bool IsDualLink1080pVideoFormat(QMX2VideoFormat format) {
  return VideoFormatRowFor(format).links == Links::kDual1080;
}

// Each link carries half the frames as an interlaced signal: 1080p at 50 becomes two links of
// 1080i 50, each 25 frames per second. Formats that aren't dual-link, the single-link 23-25 among
// them, give QMX2_FORMAT_UNKNOWN.
QMX2VideoFormat GetDualLink1080pLinkFormat(QMX2VideoFormat format) {
  switch (format) {
    case QMX2_FORMAT_1080p_5000_B: return QMX2_FORMAT_1080i_5000;
    case QMX2_FORMAT_1080p_5994_B: return QMX2_FORMAT_1080i_5994;
    case QMX2_FORMAT_1080p_6000_B: return QMX2_FORMAT_1080i_6000;
    default: return QMX2_FORMAT_UNKNOWN;
  }
}

bool IsHSDLVideoFormat(QMX2VideoFormat format) {
  return VideoFormatRowFor(format).links == Links::kHSDL;
}

// Decided by the standard, so the 525 formats at film rates count as SD as well; unused values
// have the unknown standard and give false.
bool IsSDVideoFormat(QMX2VideoFormat format) {
  const QMX2Standard standard = VideoFormatRowFor(format).standard;
  return standard == QMX2_STANDARD_525 || standard == QMX2_STANDARD_625;
}

// Covers RGB with and without alpha. False doesn't prove Y'CbCr, since an unknown format gives
// false too.
bool IsRGBFrameBufferFormat(QMX2FrameBufferFormat format) {
  const FrameBufferFormatRow* row = FrameBufferFormatRowFor(format);
  return row && row->pixels != Pixels::kYCbCr;
}

bool IsRGBAlphaFrameBufferFormat(QMX2FrameBufferFormat format) {
  const FrameBufferFormatRow* row = FrameBufferFormatRowFor(format);
  return row && row->pixels == Pixels::kRGBAlpha;
}

// Narrower than IsReducedRasterFrameBufferFormat: QRez is reduced but not scaled, so it is true
// there and false here.
bool NeedsCompressionScaler(QMX2FrameBufferFormat format) {
  const FrameBufferFormatRow* row = FrameBufferFormatRowFor(format);
  return row && row->raster == Raster::kScaled;
}

bool IsReducedRasterFrameBufferFormat(QMX2FrameBufferFormat format) {
  const FrameBufferFormatRow* row = FrameBufferFormatRowFor(format);
  return row && row->raster != Raster::kFull;
}
