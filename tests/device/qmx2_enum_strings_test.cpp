// The texts of the card enumerations. The numbers are written out here on
// purpose: a wrong value in the enumeration header must fail, not follow.
#include "device/qmx2_enum_strings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "device/qmx2_signal_utils.h"

namespace {

// Each row checks one value twice: its number against the enumerator, then its text. Only the
// eight single bits 0x01 to 0x80 have names. The text is looked up by the whole value and not bit
// by bit, so 0xCE, which is 0x80 + 0x40 + 0x08 + 0x04 + 0x02, gives the fallback although five of
// its bits are named on their own. 0x00 and 0x100, just below and just above the named range, fall
// back as well.
TEST(QMX2BoardTypeText, NamesEveryFamilyBitAndNothingElse) {
  struct Case {
    uint32_t value;
    QMX2BoardType type;
    const char* text;
  };
  const Case cases[] = {
      {0x01, BOARDTYPE_HDQMX, "BOARDTYPE_HDQMX"},
      {0x02, BOARDTYPE_TSD, "BOARDTYPE_TSD"},
      {0x04, BOARDTYPE_THD, "BOARDTYPE_THD"},
      {0x08, BOARDTYPE_QORTAVI, "BOARDTYPE_QORTAVI"},
      {0x10, BOARDTYPE_TAVI2, "BOARDTYPE_TAVI2"},
      {0x20, BOARDTYPE_TAVIX, "BOARDTYPE_TAVIX"},
      {0x40, BOARDTYPE_RZ1, "BOARDTYPE_RZ1"},
      {0x80, BOARDTYPE_TESK, "BOARDTYPE_TESK"},
      // A mask of several families names none of them.
      {0x00, QMX2BoardType(0x00), "Unknown Board"},
      {0x03, QMX2BoardType(0x03), "Unknown Board"},
      {0xCE, QMX2BoardType(0xCE), "Unknown Board"},
      {0x100, QMX2BoardType(0x100), "Unknown Board"},
  };
  for (const auto& c : cases) {
    // For the rows that build the type from a number this comparison holds by construction; there
    // the text check below does the work.
    EXPECT_EQ(c.value, static_cast<uint32_t>(c.type));
    // The value is streamed in decimal, so a failure in the 0xCE row shows 206.
    EXPECT_STREQ(QMX2BoardTypeString(c.type), c.text) << c.value;
  }
}

// Three lookups are run for each identifier: the diagnostic text, the display name and the board
// family. A new board needs a row here with all its columns, since the two texts are independent
// and one can't be derived from the other.
TEST(QMX2BoardIDText, EnumeratorAndDisplayNameOfEveryBoard) {
  struct Case {
    uint32_t value;
    QMX2BoardID id;
    // Not always the enumerator's own spelling. BOARD_ID_OEM_SD answers with the text of
    // BOARD_ID_TAVI_SD, and the two PYRAX boards answer with the unknown text although they do
    // have display names.
    const char* text;
    // Ends in exactly one blank in every row. The blank is part of the result that callers build
    // on, so trimming it is a change of behaviour.
    const char* display;
  };
  const Case cases[] = {
      {0x00000000, BOARD_ID_HDQMX, "BOARD_ID_HDQMX", "OEM HDQMX "},
      {0x10111900, BOARD_ID_TAVI_SD, "BOARD_ID_TAVI_SD", "TaviSD "},
      {0x10113800, BOARD_ID_TAVI_HD_MM, "BOARD_ID_TAVI_HD_MM", "OEM HD MM "},
      {0x10113801, BOARD_ID_TAVIR_MM, "BOARD_ID_TAVIR_MM", "OEM HD MM -R "},
      {0x10114400, BOARD_ID_TAVI_SD_MM, "BOARD_ID_TAVI_SD_MM", "OEM SD MM "},
      {0x10120900, BOARD_ID_TAVI_HD, "BOARD_ID_TAVI_HD", "TaviHD "},
      {0x10120901, BOARD_ID_TAVI_HD2, "BOARD_ID_TAVI_HD2", "TaviHD2 "},
      {0x10128600, BOARD_ID_TAVI_SD22_MM, "BOARD_ID_TAVI_SD22_MM", "OEM SD22 MM "},
      // The OEM boards share the retail board's diagnostic text.
      {0x10133700, BOARD_ID_OEM_SD, "BOARD_ID_TAVI_SD", "OEM SD "},
      {0x10133900, BOARD_ID_OEM_HD, "BOARD_ID_TAVI_HD", "OEM HD "},
      {0x10133901, BOARD_ID_TAVIR, "BOARD_ID_TAVIR", "OEM HD -R "},
      {0x10148300, BOARD_ID_TAVI_HD22, "BOARD_ID_TAVI_HD22", "OEM HD22 "},
      {0x10152100, BOARD_ID_TAVI_SD22, "BOARD_ID_TAVI_SD22", "OEM SD22 "},
      {0x10156100, BOARD_ID_HDQMX2, "BOARD_ID_HDQMX2", "OEM HDQMX2 "},
      {0x10160100, BOARD_ID_TAVI_HD22_MM, "BOARD_ID_TAVI_HD22_MM", "OEM HD22 MM "},
      {0x10160200, BOARD_ID_HDQMX2_MM, "BOARD_ID_HDQMX2_MM", "OEM HDQMX2 MM "},
      {0x10174700, BOARD_ID_TAVI2, "BOARD_ID_TAVI2", "TAVI2 "},
      {0x10182800, BOARD_ID_TAVIHS, "BOARD_ID_TAVIHS", "OEM HS "},
      {0x10182801, BOARD_ID_TAVIHS2, "BOARD_ID_TAVIHS2", "OEM HS2 "},
      {0x10183400, BOARD_ID_TAVILS, "BOARD_ID_TAVILS", "TAVI LS "},
      {0x10184500, BOARD_ID_TAVILH, "BOARD_ID_TAVILH", "TAVI LH "},
      {0x10196500, BOARD_ID_TAVI3, "BOARD_ID_TAVI3", "TAVI 3 "},
      {0x10203000, BOARD_ID_TAVIX, "BOARD_ID_TAVIX", "TAVIX "},
      {0x10207701, BOARD_ID_RZ1, "BOARD_ID_RZ1", "RZ1 "},
      {0x10212300, BOARD_ID_PYRAX, "Unknown Board ID", "PYRAX "},
      {0x10212304, BOARD_ID_PYRAX2, "Unknown Board ID", "PYRAX2 "},
      {0x10224000, BOARD_ID_VELL, "BOARD_ID_VELL", "RuDU "},
      {0x10244100, BOARD_ID_TESK, "BOARD_ID_TESK", "TESK "},
      {0x10244800, BOARD_ID_MARLO1, "BOARD_ID_MARLO1", "Marlo1 "},
      {0x10266400, BOARD_ID_ZAZ, "BOARD_ID_ZAZ", "TAVI ZAz "},
      {0x10280300, BOARD_ID_RUROVARUV, "BOARD_ID_RUROVARUV", "RuRovaruv "},
      {0x10293000, BOARD_ID_MARLO22, "BOARD_ID_MARLO22", "Marlo22 "},
      {0xFFFFFFFF, BOARD_ID_NOTFOUND, "Unknown Board ID", "BOARD NOT FOUND "},
  };
  for (const auto& c : cases) {
    // Some rows share a text, for instance the two PYRAX boards and BOARD_ID_NOTFOUND. For these
    // the trace alone doesn't identify the row; the values in the failed comparison do.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, static_cast<uint32_t>(c.id));
    EXPECT_STREQ(QMX2BoardIDString(c.id), c.text);
    // Starts non-empty to show that the lookup replaces the caller's string. If it appended, the
    // TAVI 3 row would end up as "previousTAVI 3 ".
    std::string name = "previous";
    GetQMX2BoardString(c.id, name);
    EXPECT_EQ(name, c.display);
    // The family is the same for every row, even for BOARD_ID_NOTFOUND and for boards such as
    // BOARD_ID_TAVI2 or BOARD_ID_TESK whose names resemble other family bits.
    EXPECT_EQ(GetQMX2BoardTypeForBoardID(c.id), BOARDTYPE_QORTAVI);
  }
}

// The lookups treat an unlisted identifier differently. The diagnostic text falls back to a fixed
// string, the display lookup leaves its output argument alone, and the family stays
// BOARDTYPE_QORTAVI. A caller of the display lookup must therefore initialise the string, or it
// will show whatever was there before.
TEST(QMX2BoardIDText, UnknownIdentifierKeepsTheCallersName) {
  // 0x10196501 is one above BOARD_ID_TAVI3 at 0x10196500. It must not be taken for that board, so
  // the match is on the full number, last digit included. BOARD_ID_TAVI_HD and BOARD_ID_TAVI_HD2
  // differ in just that digit.
  for (uint32_t value : {0x10196501u, 0x00000001u, 0x7FFFFFFFu}) {
    EXPECT_STREQ(QMX2BoardIDString(QMX2BoardID(value)), "Unknown Board ID");
    // A marker value: any write by the lookup, even of an empty string, would change it.
    std::string name = "kept";
    GetQMX2BoardString(QMX2BoardID(value), name);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(GetQMX2BoardTypeForBoardID(QMX2BoardID(value)), BOARDTYPE_QORTAVI);
  }
}

// Callers put their suffix straight after the display name without adding a separator. "TAVI 3 "
// followed by "- 0" has to give one blank before the dash, no more and no less.
TEST(QMX2BoardIDText, CallersAppendDirectlyAfterTheTrailingBlank) {
  std::string name;
  GetQMX2BoardString(BOARD_ID_TAVI3, name);
  EXPECT_EQ(name + "- 0", "TAVI 3 - 0");
  // The string still holds the 7 characters of the first lookup. Appending instead of replacing
  // would make it 23 long and fail the size check.
  GetQMX2BoardString(BOARD_ID_NOTFOUND, name);
  // The 15 visible characters of "BOARD NOT FOUND" and the trailing blank.
  EXPECT_EQ(name.size(), 16u);
}

// The standards run from 0 to 5 without a gap, and QMX2_STANDARD_UNKNOWN is the next number, 6. A
// standard inserted before it moves that value, and with it the unknown answers expected of the
// video format lookups below.
TEST(QMX2StandardText, SixStandardsThenUnknown) {
  struct Case {
    uint32_t value;
    QMX2Standard standard;
    const char* text;
  };
  const Case cases[] = {
      {0, QMX2_STANDARD_1080, "QMX2_STANDARD_1080"},
      {1, QMX2_STANDARD_720, "QMX2_STANDARD_720"},
      {2, QMX2_STANDARD_525, "QMX2_STANDARD_525"},
      {3, QMX2_STANDARD_625, "QMX2_STANDARD_625"},
      {4, QMX2_STANDARD_1080p, "QMX2_STANDARD_1080p"},
      {5, QMX2_STANDARD_2K, "QMX2_STANDARD_2K"},
      {6, QMX2_STANDARD_UNKNOWN, "Unknown Standard"},
      {7, QMX2Standard(7), "Unknown Standard"},
      {0xFFFFFFFF, QMX2Standard(0xFFFFFFFF), "Unknown Standard"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, static_cast<uint32_t>(c.standard));
    // The unknown enumerator and numbers outside the enumeration give the same text, so the text
    // can't tell 6 from 7.
    EXPECT_STREQ(QMX2StandardString(c.standard), c.text) << c.value;
  }
}

// Name, width and height are three separate lookups and don't have to agree on what is known:
// QMX2_FG_2048x1588 has a size of 2048 by 1588 but the unknown name. The name must not be used to
// decide whether a size is available.
TEST(QMX2FrameGeometryText, NamesAndSizes) {
  struct Case {
    // A plain number, because the table mixes enumerators with values that have none, such as the
    // gaps 4 and 5 and the first value past the end, 16.
    uint32_t value;
    const char* text;
    // Both are 0 for a geometry without a size. Code that multiplies them gets an empty frame and
    // no error, so a caller has to check for 0 itself.
    uint32_t width, height;
  };
  // Geometries 12-15 have sizes but never had a name.
  const Case cases[] = {
      {QMX2_FG_1920x1080, "QMX2_FG_1920x1080", 1920, 1080},
      {QMX2_FG_1280x720, "QMX2_FG_1280x720", 1280, 720},
      {QMX2_FG_720x486, "QMX2_FG_720x486", 720, 486},
      {QMX2_FG_720x576, "QMX2_FG_720x576", 720, 576},
      {4, "Unknown Geometry", 0, 0},
      {5, "Unknown Geometry", 0, 0},
      {QMX2_FG_720x508, "QMX2_FG_720x508", 720, 508},
      {QMX2_FG_720x598, "QMX2_FG_720x598", 720, 598},
      {QMX2_FG_1920x1112, "QMX2_FG_1920x1112", 1920, 1112},
      {QMX2_FG_1280x740, "QMX2_FG_1280x740", 1280, 740},
      {QMX2_FG_2048x1080, "QMX2_FG_2048x1080", 2048, 1080},
      {QMX2_FG_2048x1556, "QMX2_FG_2048x1556", 2048, 1556},
      {QMX2_FG_2048x1588, "Unknown Geometry", 2048, 1588},
      {QMX2_FG_2048x1112, "Unknown Geometry", 2048, 1112},
      {QMX2_FG_720x514, "Unknown Geometry", 720, 514},
      {QMX2_FG_720x612, "Unknown Geometry", 720, 612},
      {16, "Unknown Geometry", 0, 0},
      {0xFFFFFFFF, "Unknown Geometry", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The cast is what allows the gaps and 0xFFFFFFFF to be passed at all.
    const auto g = QMX2FrameGeometry(c.value);
    EXPECT_STREQ(QMX2FrameGeometryString(g), c.text);
    EXPECT_EQ(GetQMX2FrameGeometryWidth(g), c.width);
    EXPECT_EQ(GetQMX2FrameGeometryHeight(g), c.height);
  }
}

// An unknown rate isn't reported as 0 frames per second: it counts as 29.97. The frame time is
// therefore finite for every row, but a caller can't learn from the number that the rate was
// unknown; it has to look at the rate value.
TEST(QMX2FrameRateText, NamesRatesAndFrameTimes) {
  struct Case {
    uint32_t value;
    const char* text;
    double fps;
  };
  // The exact fraction, about 29.97003. The comparisons below accept only rounding noise, so a
  // lookup that returned the rounded 29.97 would fail.
  const double ntsc = 30000.0 / 1001.0;
  const Case cases[] = {
      {QMX2_FRAMERATE_UNKNOWN, "Unknown Frame Rate", ntsc},
      {QMX2_FRAMERATE_6000, "QMX2_FRAMERATE_6000", 60.0},
      {QMX2_FRAMERATE_5994, "QMX2_FRAMERATE_5994", 60000.0 / 1001.0},
      {QMX2_FRAMERATE_3000, "QMX2_FRAMERATE_3000", 30.0},
      {QMX2_FRAMERATE_2997, "QMX2_FRAMERATE_2997", ntsc},
      {QMX2_FRAMERATE_2500, "QMX2_FRAMERATE_2500", 25.0},
      {QMX2_FRAMERATE_2400, "QMX2_FRAMERATE_2400", 24.0},
      {QMX2_FRAMERATE_2398, "QMX2_FRAMERATE_2398", 24000.0 / 1001.0},
      // 50 fps is a real rate everywhere but has no name.
      {QMX2_FRAMERATE_5000, "Unknown Frame Rate", 50.0},
      {9, "Unknown Frame Rate", ntsc},
      {12, "Unknown Frame Rate", ntsc},
      {QMX2_FRAMERATE_1500, "QMX2_FRAMERATE_1500", 15.0},
      {QMX2_FRAMERATE_1498, "QMX2_FRAMERATE_1498", 15000.0 / 1001.0},
      {15, "Unknown Frame Rate", ntsc},
      {0xFFFFFFFF, "Unknown Frame Rate", ntsc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto r = QMX2FrameRate(c.value);
    EXPECT_STREQ(QMX2FrameRateString(r), c.text);
    EXPECT_DOUBLE_EQ(GetFramesPerSecond(r), c.fps);
    // The frame time is the reciprocal of the rate that the other lookup gives, also for the
    // fallback. Changing one of the two functions alone breaks this line.
    EXPECT_DOUBLE_EQ(GetFrameTime(r), 1.0 / c.fps);
  }
  // Two results written out by hand, so that the check doesn't rest on the division above. They
  // also fix the unit as seconds: 1 / 25 is 0.04, and 1001 / 30000 equals 1.001 / 30.
  EXPECT_DOUBLE_EQ(GetFrameTime(QMX2_FRAMERATE_2500), 0.04);
  EXPECT_DOUBLE_EQ(GetFrameTime(QMX2_FRAMERATE_2997), 1.001 / 30);
}

// Each format number is carried through four lookups: name, display name, standard and frame rate.
// The rows for 26, 31, 36 and 63 mark the edges of the two gaps in the numbering, where the
// lookups give the same answers as for QMX2_FORMAT_UNKNOWN.
TEST(QMX2VideoFormatText, NamesDisplayNamesStandardsAndRates) {
  struct Case {
    uint32_t value;
    QMX2VideoFormat format;
    const char* text;
    // Compared character by character and not always built from the rate in one pattern: format 17
    // reads "720p 50", while format 22 reads "720p 25.00". A generated text would not match every
    // row.
    const char* display;
    // Plain numbers of the two other enumerations. The rate counts frames and not fields, so 1080i
    // 59.94 carries rate 4, the same as 1080p 29.97. The segmented formats and the "B" formats 18
    // to 20 belong to standard 0, whereas the "A" formats 23 to 25 belong to standard 4. The
    // standard alone therefore doesn't tell whether a picture is interlaced.
    uint32_t standard, rate;
  };
  const Case cases[] = {
      {0, QMX2_FORMAT_UNKNOWN, "Unknown Video Format", "", 6, 4},
      {1, QMX2_FORMAT_1080i_5000, "QMX2_FORMAT_1080i_5000", "1080i 50.00", 0, 5},
      {2, QMX2_FORMAT_1080i_5994, "QMX2_FORMAT_1080i_5994", "1080i 59.94", 0, 4},
      {3, QMX2_FORMAT_1080i_6000, "QMX2_FORMAT_1080i_6000", "1080i 60.00", 0, 3},
      {4, QMX2_FORMAT_720p_5994, "QMX2_FORMAT_720p_5994", "720p 59.94", 1, 2},
      {5, QMX2_FORMAT_720p_6000, "QMX2_FORMAT_720p_6000", "720p 60.00", 1, 1},
      {6, QMX2_FORMAT_1080psf_2398, "QMX2_FORMAT_1080psf_2398", "1080psf 23.98", 0, 7},
      {7, QMX2_FORMAT_1080psf_2400, "QMX2_FORMAT_1080psf_2400", "1080psf 24.00", 0, 6},
      {8, QMX2_FORMAT_1080p_2997, "QMX2_FORMAT_1080p_2997", "1080p 29.97", 4, 4},
      {9, QMX2_FORMAT_1080p_3000, "QMX2_FORMAT_1080p_3000", "1080p 30.00", 4, 3},
      {10, QMX2_FORMAT_1080p_2500, "QMX2_FORMAT_1080p_2500", "1080p 25.00", 4, 5},
      {11, QMX2_FORMAT_1080p_2398, "QMX2_FORMAT_1080p_2398", "1080p 23.98", 4, 7},
      {12, QMX2_FORMAT_1080p_2400, "QMX2_FORMAT_1080p_2400", "1080p 24.00", 4, 6},
      {13, QMX2_FORMAT_1080p_2K_2398, "QMX2_FORMAT_1080p_2K_2398", "1080p 2K 23.98", 4, 7},
      {14, QMX2_FORMAT_1080p_2K_2400, "QMX2_FORMAT_1080p_2K_2400", "1080p 2K 24.00", 4, 6},
      {15, QMX2_FORMAT_1080psf_2K_2398, "QMX2_FORMAT_1080psf_2K_2398", "1080psf 2K 23.98", 0, 7},
      {16, QMX2_FORMAT_1080psf_2K_2400, "QMX2_FORMAT_1080psf_2K_2400", "1080psf 2K 24.00", 0, 6},
      {17, QMX2_FORMAT_720p_5000, "QMX2_FORMAT_720p_5000", "720p 50", 1, 8},
      {18, QMX2_FORMAT_1080p_5000_B, "QMX2_FORMAT_1080p_5000_B", "1080p 50.00b", 0, 8},
      {19, QMX2_FORMAT_1080p_5994_B, "QMX2_FORMAT_1080p_5994_B", "1080p 59.94b", 0, 2},
      {20, QMX2_FORMAT_1080p_6000_B, "QMX2_FORMAT_1080p_6000_B", "1080p 60.00b", 0, 1},
      {21, QMX2_FORMAT_720p_2398, "QMX2_FORMAT_720p_2398", "720p 23.98", 1, 7},
      {22, QMX2_FORMAT_720p_2500, "QMX2_FORMAT_720p_2500", "720p 25.00", 1, 5},
      {23, QMX2_FORMAT_1080p_5000_A, "QMX2_FORMAT_1080p_5000_A", "1080p 50.00a", 4, 8},
      {24, QMX2_FORMAT_1080p_5994_A, "QMX2_FORMAT_1080p_5994_A", "1080p 59.94a", 4, 2},
      {25, QMX2_FORMAT_1080p_6000_A, "QMX2_FORMAT_1080p_6000_A", "1080p 60.00a", 4, 1},
      {26, QMX2VideoFormat(26), "Unknown Video Format", "", 6, 4},
      {31, QMX2VideoFormat(31), "Unknown Video Format", "", 6, 4},
      {32, QMX2_FORMAT_525_5994, "QMX2_FORMAT_525_5994", "525 59.94", 2, 4},
      {33, QMX2_FORMAT_625_5000, "QMX2_FORMAT_625_5000", "625 50.00", 3, 5},
      {34, QMX2_FORMAT_525_2398, "QMX2_FORMAT_525_2398", "525 23.98", 2, 7},
      {35, QMX2_FORMAT_525_2400, "QMX2_FORMAT_525_2400", "525 24.00", 2, 6},
      {36, QMX2VideoFormat(36), "Unknown Video Format", "", 6, 4},
      {63, QMX2VideoFormat(63), "Unknown Video Format", "", 6, 4},
      {64, QMX2_FORMAT_2K_1498, "QMX2_FORMAT_2K_1498", "1556psf 2K 14.98", 5, 14},
      {65, QMX2_FORMAT_2K_1500, "QMX2_FORMAT_2K_1500", "1556psf 2K 15.00", 5, 13},
      {66, QMX2_FORMAT_2K_2398, "QMX2_FORMAT_2K_2398", "1556psf 2K 23.98", 5, 7},
      {67, QMX2_FORMAT_2K_2400, "QMX2_FORMAT_2K_2400", "1556psf 2K 24.00", 5, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.value, static_cast<uint32_t>(c.format));
    EXPECT_STREQ(QMX2VideoFormatString(c.format), c.text);
    // Within the table a number without a format gives an empty string and not null, so 0, 26 and
    // 63 pass here. Null is kept for numbers past the end, which the next test covers.
    ASSERT_NE(QMX2VideoFormatDisplayString(c.format), nullptr);
    EXPECT_STREQ(QMX2VideoFormatDisplayString(c.format), c.display);
    EXPECT_EQ(GetQMX2StandardFromVideoFormat(c.format), c.standard);
    EXPECT_EQ(GetQMX2FrameRateFromVideoFormat(c.format), c.rate);
  }
}

// The last display entry is 67, and 68 is the first number outside. From there the display lookup
// returns null instead of an empty string, so a caller must test the pointer before it makes a
// string of it. The other three lookups answer as they do for a gap.
TEST(QMX2VideoFormatText, PastTheDisplayTableThereIsNoEntry) {
  for (uint32_t value : {68u, 100u, 0xFFFFFFFFu}) {
    const auto f = QMX2VideoFormat(value);
    EXPECT_STREQ(QMX2VideoFormatString(f), "Unknown Video Format");
    EXPECT_EQ(QMX2VideoFormatDisplayString(f), nullptr);
    EXPECT_EQ(GetQMX2StandardFromVideoFormat(f), QMX2_STANDARD_UNKNOWN);
    EXPECT_EQ(GetQMX2FrameRateFromVideoFormat(f), QMX2_FRAMERATE_2997);
  }
  // The count of entries, one more than the highest format 67. A format added at the end has to
  // raise it, and the value 68 above then no longer lies outside.
  EXPECT_EQ(kQMX2VideoFormatDisplayEntries, 68u);
}

// Both lookups are held to the numbers 0 to 20, and 21 is the first without a format. The display
// name is not a reworded enumerator: QMX2_FBF_24BIT_RGB shows as "8 Bit RGB" while
// QMX2_FBF_48BIT_RGB shows as "48 Bit RGB".
TEST(QMX2FrameBufferFormatText, NamesAndDisplayNames) {
  struct Case {
    uint32_t value;
    QMX2FrameBufferFormat format;
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {0, QMX2_FBF_10BIT_YCBCR, "QMX2_FBF_10BIT_YCBCR", "10 Bit YCbCr"},
      {1, QMX2_FBF_8BIT_YCBCR, "QMX2_FBF_8BIT_YCBCR", "8 Bit YCbCr - UYVY"},
      {2, QMX2_FBF_ARGB, "QMX2_FBF_ARGB", "8 Bit ARGB"},
      {3, QMX2_FBF_RGBA, "QMX2_FBF_RGBA", "8 Bit RGBA"},
      {4, QMX2_FBF_10BIT_RGB, "QMX2_FBF_10BIT_RGB", "10 Bit RGB"},
      {5, QMX2_FBF_8BIT_YCBCR_YUY2, "QMX2_FBF_8BIT_YCBCR_YUY2", "8 Bit YCbCr - YUY2"},
      {6, QMX2_FBF_ABGR, "QMX2_FBF_ABGR", "8 Bit ABGR"},
      {7, QMX2_FBF_10BIT_DPX, "QMX2_FBF_10BIT_DPX", "10 Bit RGB - DPX compatible"},
      {8, QMX2_FBF_10BIT_YCBCR_DPX, "QMX2_FBF_10BIT_YCBCR_DPX", "10 Bit YCbCr - DPX compatible"},
      {9, QMX2_FBF_8BIT_DVCPRO, "QMX2_FBF_8BIT_DVCPRO", "8 Bit DVCPro YCbCr - UYVY"},
      {10, QMX2_FBF_8BIT_QREZ, "QMX2_FBF_8BIT_QREZ", "8 Bit QRez YCbCr - UYVY"},
      {11, QMX2_FBF_8BIT_HDV, "QMX2_FBF_8BIT_HDV", "8 Bit HDV YCbCr - UYVY"},
      {12, QMX2_FBF_24BIT_RGB, "QMX2_FBF_24BIT_RGB", "8 Bit RGB"},
      {13, QMX2_FBF_24BIT_BGR, "QMX2_FBF_24BIT_BGR", "8 Bit BGR"},
      {14, QMX2_FBF_10BIT_YCBCRA, "QMX2_FBF_10BIT_YCBCRA", "10 Bit YCbCrA"},
      {15, QMX2_FBF_10BIT_DPX_LITTLEENDIAN, "QMX2_FBF_10BIT_DPX_LITTLEENDIAN",
       "10 Bit RGB - DPX Little Endian"},
      {16, QMX2_FBF_48BIT_RGB, "QMX2_FBF_48BIT_RGB", "48 Bit RGB"},
      {17, QMX2_FBF_PRORES, "QMX2_FBF_PRORES", "10 Bit YCbCr - Compressed"},
      {18, QMX2_FBF_PRORES_DVCPRO, "QMX2_FBF_PRORES_DVCPRO", "10 Bit YCbCr DVCPro - Compressed"},
      {19, QMX2_FBF_PRORES_HDV, "QMX2_FBF_PRORES_HDV", "10 Bit YCbCr HDV - Compressed"},
      {20, QMX2_FBF_10BIT_RGB_PACKED, "QMX2_FBF_10BIT_RGB_PACKED", "10 Bit RGB Packed"},
      {21, QMX2FrameBufferFormat(21), "Unknown Frame Buffer Fmt", ""},
      {0xFFFFFFFF, QMX2FrameBufferFormat(0xFFFFFFFF), "Unknown Frame Buffer Fmt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.value, static_cast<uint32_t>(c.format));
    EXPECT_STREQ(QMX2FrameBufferFormatString(c.format), c.text);
    // EXPECT_EQ compares contents only when one side is a string object. If this lookup were
    // changed to return a char pointer, the line would compare addresses and would have to become
    // EXPECT_STREQ.
    EXPECT_EQ(frameBufferFormatString(c.format), c.display);
  }
}

TEST(QMX2SmallEnumerations, FixedValues) {
  // These travel to registers and to the driver as plain numbers.
  EXPECT_EQ(QMX2_CHANNEL1, 1u);
  EXPECT_EQ(QMX2_CHANNEL2, 2u);
  // The crosspoint channels count from 0 while the plain channels above count from 1. Passing one
  // kind where the other is expected selects the neighbouring channel.
  EXPECT_EQ(QMX2CROSSPOINT_CHANNEL1, 0u);
  EXPECT_EQ(QMX2CROSSPOINT_CHANNEL2, 1u);
  // The first, the last and some modes in between. With consecutive numbering, a mode inserted
  // anywhere before the end shifts at least one of these five numbers and is caught here.
  EXPECT_EQ(QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994, 0u);
  EXPECT_EQ(QMX2_CONVERSIONMODE_1080psf_2398_TO_525_5994, 12u);
  EXPECT_EQ(QMX2_CONVERSIONMODE_1080i_5000_TO_720p_5000, 17u);
  EXPECT_EQ(QMX2_CONVERSIONMODE_625_5000_TO_625_5000, 24u);
  EXPECT_EQ(QMX2_CONVERSIONMODE_UNKNOWN, 25u);
  EXPECT_EQ(QMX2_XPT_ANALOG_IN, 22u);
  EXPECT_EQ(QMX2_XPT_HDMI_IN, 23u);
  EXPECT_EQ(QMX2_AUDIO_48K, 0u);
  EXPECT_EQ(QMX2_AUDIO_96K, 1u);
  // The order isn't by connector: analog sits between the two SDI inputs. SDI 2 is therefore 2 and
  // not 1, and the source can't be worked out as the SDI number less one.
  EXPECT_EQ(QMX2_INPUTSOURCE_SDI1, 0u);
  EXPECT_EQ(QMX2_INPUTSOURCE_ANALOG, 1u);
  EXPECT_EQ(QMX2_INPUTSOURCE_SDI2, 2u);
  EXPECT_EQ(QMX2_INPUTSOURCE_HDMI, 3u);
  EXPECT_EQ(QMX2_INPUTSOURCE_DUALLINK, 4u);
  // Checked at compile time. The tests pass values up to 0xFFFFFFFF through these types, which
  // needs the full 32 bits.
  static_assert(sizeof(QMX2BoardID) == 4 && sizeof(QMX2VideoFormat) == 4 &&
                sizeof(QMX2FrameBufferFormat) == 4 && sizeof(QMX2WidgetID) == 4);
}

// The questions asked of a value, against the groups as the description of
// each enumeration gives them: every value of the type's range and one far
// past it answers.
TEST(QMX2ValueQuestions, EveryVideoFormatAnswersFromItsRow) {
  // Runs over the whole table up to 67 with both gaps, a few numbers past its end, and the largest
  // value. A question written as an open-ended range would be caught by the last ones.
  std::vector<uint32_t> values;
  for (uint32_t v = 0; v <= 70; ++v) values.push_back(v);
  values.push_back(0xFFFFFFFF);
  for (uint32_t v : values) {
    SCOPED_TRACE(v);
    const auto format = static_cast<QMX2VideoFormat>(v);
    EXPECT_EQ(IsDualLink1080pVideoFormat(format), v >= 18 && v <= 20);
    // Only the two slowest formats, 14.98 and 15.00. Their neighbours 66 and 67 share the standard
    // but answer no, so the standard can't stand in for this question.
    EXPECT_EQ(IsHSDLVideoFormat(format), v == 64 || v == 65);
    EXPECT_EQ(IsSDVideoFormat(format), v >= 32 && v <= 35);
    // Each link of 1080p 50, 59.94 and 60 "B" carries 1080i 50, 59.94, 60.
    const uint32_t link = v >= 18 && v <= 20 ? v - 17 : 0;
    // Format 19 gives 19 - 17 = 2, which is QMX2_FORMAT_1080i_5994. For any other format the
    // answer is 0, QMX2_FORMAT_UNKNOWN.
    EXPECT_EQ(static_cast<uint32_t>(GetDualLink1080pLinkFormat(format)), link);
  }
}

TEST(QMX2ValueQuestions, EveryFrameBufferFormatAnswersFromItsRow) {
  // The groups overlap by design. All alpha formats are also RGB formats, and both formats that
  // need the scaler have a reduced raster, but format 10 has a reduced raster and needs no scaler.
  // The questions can't replace one another.
  const std::set<uint32_t> rgb = {2, 3, 4, 6, 7, 12, 13, 15, 16, 20};
  const std::set<uint32_t> alpha = {2, 3, 6};
  const std::set<uint32_t> scaled = {9, 11};
  const std::set<uint32_t> reduced = {9, 10, 11};
  std::vector<uint32_t> values;
  // 21 to 24 have no format and are in none of the sets, so each question must answer false for
  // them.
  for (uint32_t v = 0; v <= 24; ++v) values.push_back(v);
  values.push_back(0xFFFFFFFF);
  for (uint32_t v : values) {
    SCOPED_TRACE(v);
    const auto format = static_cast<QMX2FrameBufferFormat>(v);
    EXPECT_EQ(IsRGBFrameBufferFormat(format), rgb.count(v) == 1);
    EXPECT_EQ(IsRGBAlphaFrameBufferFormat(format), alpha.count(v) == 1);
    EXPECT_EQ(NeedsCompressionScaler(format), scaled.count(v) == 1);
    EXPECT_EQ(IsReducedRasterFrameBufferFormat(format), reduced.count(v) == 1);
  }
}

// The first argument may be an enumerator or a plain number, while the list holds enumerators. The
// two static assertions also require that the function can be evaluated at compile time.
TEST(QMX2ValueQuestions, OneOfComparesNumbersWithNamedValues) {
  static_assert(QMX2OneOf(BOARD_ID_ZAZ, {BOARD_ID_TAVI3, BOARD_ID_ZAZ}));
  static_assert(!QMX2OneOf(BOARD_ID_TAVI2, {BOARD_ID_TAVI3, BOARD_ID_ZAZ}));
  // A settings record stores a format as a plain number.
  const uint32_t stored = 33;
  EXPECT_TRUE(QMX2OneOf(stored, {QMX2_FORMAT_525_5994, QMX2_FORMAT_625_5000}));
  // 34 is QMX2_FORMAT_525_2398, the direct neighbour of a listed value. It must not match just
  // because it lies close to the list.
  EXPECT_FALSE(QMX2OneOf(stored + 1, {QMX2_FORMAT_525_5994, QMX2_FORMAT_625_5000}));
  // A negative number is compared with an unsigned enumeration here; whatever conversion takes
  // place, it must not turn into a match.
  EXPECT_FALSE(QMX2OneOf(-1, {QMX2_FORMAT_525_5994}));
}

}  // namespace
