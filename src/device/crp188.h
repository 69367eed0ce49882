// One SMPTE RP 188 time code as a value: the three words the card reports
// and accepts (RP188_STRUCT) to and from hours, minutes, seconds and frames,
// HH:MM:SS:FF text, frame counts since midnight and user-bit text; frame
// arithmetic with drop-frame counting; and burning the time code, the user
// bits, a number or dashes into a frame buffer in the card's own layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/qmx2_enums.h"
#include "device/rp188.h"

// The counting of a time code. Wherever an operation takes one, 0 means the
// object's own format; any value past 7 counts as 30 frames without drop.
enum TimecodeFormat : uint32_t {
  TimecodeFormatUnknown = 0,  // counts as 30 frames without drop
  TimecodeFormat24 = 1,
  TimecodeFormat25 = 2,
  TimecodeFormat30 = 3,
  TimecodeFormat30Drop = 4,
  TimecodeFormat50 = 5,
  TimecodeFormat60 = 6,
  TimecodeFormat60Drop = 7,
};

// What BurnTC draws. Every value other than 0, 1 and 3 draws a number.
enum TimecodeBurnMode : uint32_t {
  TimecodeBurnTimecode = 0,  // HH:MM:SS:FF
  TimecodeBurnUserBits = 1,  // the eight binary groups
  TimecodeBurnNumber = 2,    // a signed number
  TimecodeBurnDashes = 3,    // four groups of two dashes
};

// A frame size: width, then height.
struct SIZE {
  int32_t cx;
  int32_t cy;
};
static_assert(sizeof(SIZE) == 8);

// CRC-16 with the polynomial 0x1021, most significant bit first, in its
// augmented form: each byte is shifted in below the register before the
// division. After a message and two zero bytes the register holds the
// message's CRC-16/XMODEM (starting from 0).
void updateCRC16(unsigned short& crc, unsigned char byte);

class CRP188 {
 public:
  static constexpr int kGlyphCount = 15;
  static constexpr int kGlyphCellRows = 18;
  static constexpr int kGlyphCellColumns = 24;
  // Glyph numbers past the digits.
  static constexpr int kGlyphColon = 10, kGlyphSemicolon = 11, kGlyphDash = 12, kGlyphBlank = 13,
                       kGlyphStar = 14;

  CRP188();
  CRP188(unsigned frameCount, TimecodeFormat format);
  CRP188(unsigned frames, unsigned seconds, unsigned minutes, unsigned hours,
         TimecodeFormat format);
  CRP188(const RP188_STRUCT& record, TimecodeFormat format);
  CRP188(const std::string& text, TimecodeFormat format);
  virtual ~CRP188();

  // --- storing a time code (each makes the object valid) ---
  // The central store: carries out-of-range values into the next unit
  // (hours wrap at 24), moves dropped labels to the first real one, and
  // rebuilds text and words.
  void SetRP188(unsigned frames, unsigned seconds, unsigned minutes, unsigned hours,
                TimecodeFormat format);
  void SetRP188(unsigned frameCount, TimecodeFormat format);
  // The format follows from the card's frame rate and the two flags.
  void SetRP188(unsigned frames, unsigned seconds, unsigned minutes, unsigned hours,
                QMX2FrameRate rate, bool dropFrame, bool doubledRate);
  // HH:MM:SS:FF text: two-digit pieces at positions 0, 3, 6 and 9 (a piece
  // the text does not reach reads as 0).
  void SetRP188(const std::string& text, TimecodeFormat format);
  // The words as they came from the card; non-BCD nibbles read as 0.
  void SetRP188(const RP188_STRUCT& record, TimecodeFormat format);

  void SetDropFrame(bool drop);
  void SetColorFrame(bool colorFrame);
  void SetVaricamFrameActive(bool active, unsigned frame);
  void SetVaricamRate(QMX2FrameRate rate);
  void SetFieldID(unsigned fieldID);
  void SetBFGBits(bool bgf0, bool bgf1, bool bgf2);
  void SetSource(unsigned char source);
  // Forgets the time code and the burn-in preparation.
  void Init();

  // --- reading it (bool getters answer the valid flag) ---
  bool GetRP188Frms(unsigned& frames) const;
  bool GetRP188Secs(unsigned& seconds) const;
  bool GetRP188Mins(unsigned& minutes) const;
  bool GetRP188Hrs(unsigned& hours) const;
  bool GetFrameCount(unsigned& frameCount) const;
  bool GetRP188Reg(RP188_STRUCT& record) const;
  bool GetRP188Str(std::string& text) const;
  const char* GetRP188CString() const;
  // "87 65 43 21": the binary groups as upper-case hexadecimal digits.
  bool GetRP188UserBitsStr(std::string& text);
  const char* GetRP188UserBitsCString();
  unsigned BinaryGroup(unsigned n);  // 1 to 8, else 0
  unsigned UDW(unsigned n) const;    // nibble n - 1 of the 64 bits, 1 to 16, else 0
  unsigned VaricamFrameRate();
  unsigned GetFieldID() const;
  unsigned char GetSource() const;
  bool IsValid() const { return valid_; }
  TimecodeFormat Format() const { return format_; }

  // --- the formats ---
  unsigned FramesPerSecond(TimecodeFormat format = TimecodeFormatUnknown) const;
  unsigned MaxFramesPerDay(TimecodeFormat format = TimecodeFormatUnknown) const;
  bool FormatIsDropFrame(TimecodeFormat format = TimecodeFormatUnknown) const;
  bool FormatIs60_50fps(TimecodeFormat format = TimecodeFormatUnknown) const;
  bool FormatIsPAL(TimecodeFormat format = TimecodeFormatUnknown) const;
  QMX2FrameRate DefaultFrameRateForTimecodeFormat(
      TimecodeFormat format = TimecodeFormatUnknown) const;

  // --- arithmetic ---
  bool ConvertTimecode(unsigned& count, TimecodeFormat format, unsigned hours, unsigned minutes,
                       unsigned seconds, unsigned frames) const;
  bool ConvertFrameCount(unsigned count, TimecodeFormat format, unsigned& hours, unsigned& minutes,
                         unsigned& seconds, unsigned& frames) const;
  // Both wrap round midnight and return the new frame count.
  unsigned AddFrames(unsigned frames);
  unsigned SubtractFrames(unsigned frames);

  // Valid on the other side and the same hours, minutes, seconds and
  // frames; formats are not compared.
  bool operator==(const CRP188& other) const;

  // --- burn-in ---
  // Prepares the glyphs for 10-bit (v210) or 8-bit (2vuy) Y'CbCr, ARGB,
  // ABGR or 10-bit DPX frames of the size; the row sits percentY percent
  // down the frame (80 when 0), moved up as far as needed to fit. Calling
  // again with the same layout keeps the glyphs and takes the new row.
  bool InitBurnIn(QMX2FrameBufferFormat format, SIZE size, int percentY);
  // Draws into the frame of the prepared size (rowBytes apart); glyphs, or
  // parts of them, that fall outside the frame are not drawn. True when
  // prepared and holding a time code.
  bool BurnTC(char* frame, int rowBytes, TimecodeBurnMode mode, int value, bool fieldMarker);
  bool BurnTC(QMX2FrameBufferFormat, SIZE, unsigned*) { return false; }

  // Copies rowCount rows of rowLength contiguous bytes to rows dstStride
  // apart.
  static void CopyDigit(const char* src, int rowLength, int rowCount, char* dst, int dstStride);
  // Writes one pixel's 10-bit chroma and luma into a v210 line at *cursor;
  // pixel positions repeat every three, and positions 1 and 2 step the
  // cursor one word on.
  static void writeV210Pixel(char** cursor, int pixel, int chroma, int luma);

  // The level (0 to 3) of one cell of a glyph.
  static int GlyphLevel(int glyph, int row, int column);
  // Prepared glyph rows and bytes per glyph row, and where the first glyph
  // goes (bytes into the line, line number).
  int GlyphRows() const { return glyphRows_; }
  int GlyphRowBytes() const { return glyphRowBytes_; }
  int XOffset() const { return xOffset_; }
  int YLine() const { return yLine_; }

 private:
  TimecodeFormat Resolve(TimecodeFormat format) const;
  void TextToWords();
  void RefreshUserBits();
  void FieldBit(bool set);
  bool FieldBit() const;
  void PlaceBurnIn(int percentY);
  void DrawGlyph(char* frame, int rowBytes, int lineBytes, int index, int glyph) const;

  TimecodeFormat format_ = TimecodeFormatUnknown;
  bool valid_ = false;
  bool dbbFlag_ = false;
  bool varicamFrame0Active_ = false;
  bool varicamFrame1Active_ = false;
  unsigned fieldID_ = 0;
  bool dropFrame_ = false;
  bool colorFrame_ = false;
  int varicamRate_ = 0;
  bool bfg0_ = false, bfg1_ = false, bfg2_ = false;
  std::string text_;
  std::string userBitsText_;
  unsigned frames_ = 0, seconds_ = 0, minutes_ = 0, hours_ = 0;
  unsigned binaryGroups_[8] = {};
  RP188_STRUCT record_ = {0, 0, 0};

  bool burnReady_ = false;
  std::vector<char> glyphs_;
  QMX2FrameBufferFormat burnFormat_ = QMX2_FBF_10BIT_YCBCR;
  int burnHeight_ = 0, burnWidth_ = 0;
  int glyphRowBytes_ = 0, glyphRows_ = 0;
  int xOffset_ = 0, yLine_ = 0;
};
