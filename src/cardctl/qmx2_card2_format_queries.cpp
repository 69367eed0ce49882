// The format questions the capture engine and the descriptions ask: the
// incoming signal against the chosen format, the frames the input and
// output paths delay, where a 720 x 480 picture lies in a 486-line frame
// buffer, and which frame-buffer formats a board captures or plays.
#include <cstring>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "device/qmx2_board_caps.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Answers format questions from the stored settings, the board's identity and, for the incoming
// signal, the formats read from its inputs. A chosen second input or output format changes what is
// expected and how long a path delays, and some of those answers depend on row positions in the
// input and output lists. The helpers for the 486-line buffer share SDLinePitch, whose zero means
// there is no border to offset or paint. The capability questions run board rules in order, so an
// earlier test settles a layout before later ones see it.
constexpr QMX2VideoFormat k720p50 = QMX2_FORMAT_720p_5000, k720p5994 = QMX2_FORMAT_720p_5994;

// The 1920 x 1080 formats up to 30 frames: 1080i, 1080psf and 1080p.
bool Is1080UpTo30(QMX2VideoFormat v) {
  // The range test relies on the order of the enumerators: a format added between these two would
  // be accepted as well.
  return QMX2OneOf(v, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080i_5994, QMX2_FORMAT_1080i_6000}) ||
         (v >= QMX2_FORMAT_1080psf_2398 && v <= QMX2_FORMAT_1080p_2400);
}

// The RGB layouts that take an SD raster only on the larger boards.
bool IsLargeBoardSDLayout(QMX2FrameBufferFormat f) {
  return QMX2OneOf(f, {QMX2_FBF_10BIT_DPX, QMX2_FBF_24BIT_RGB, QMX2_FBF_24BIT_BGR});
}

// Lines of a 486-line frame buffer outside a 480-line picture: four above
// and two below it top-down, two above and four below bottom-up.
constexpr unsigned kTopDownLines[] = {0, 1, 2, 3, 484, 485};
// The first entry of each table is the line that gets painted and then copied onto the other five,
// so both tables need six entries.
constexpr unsigned kBottomUpLines[] = {0, 1, 482, 483, 484, 485};
constexpr unsigned kSDPictureLines = 480, kSDPictureWidth = 720;

// One 10-bit 4:2:2 black group (six pixels) as the frame buffer packs it.
constexpr uint32_t k10BitBlackGroup[4] = {0x20010200, 0x04080040, 0x20010200, 0x04080040};

}  // namespace

// ---- The incoming signal ------------------------------------------------------------------

int32_t CQMX2Card2::IsIncomingVideoValid() {
  // Gives 0 for a match, 1 for a mismatch and -1 when the board is not open or a needed format is
  // not detected. A plain truth test would therefore read a match as failure.
  if (!CheckOpen()) return -1;
  const QMX2VideoFormat chosen = PrimaryFormat();
  const uint32_t kind = settings_.videoInput.inputKind;
  const uint32_t secondInput = settings_.secondVideoInputFormat.videoFormat;
  const bool hasSecondInput = settings_.secondVideoInputFormatIndex != 0;
  uint32_t detected = QMX2_FORMAT_UNKNOWN;
  uint32_t target = chosen;

  if (IsBoard(BOARD_ID_TAVILH) || IsBoard(BOARD_ID_TAVILS)) {
    detected = kind != QMX2_VIDEOINPUT_SDI1 ? GetInput2VideoFormat() : GetInput1VideoFormat();
    if (IsBoard(BOARD_ID_TAVILH) && hasSecondInput && QMX2OneOf(chosen, {kNTSC, kPAL})) {
      target = secondInput;
    }
  } else if (IsMainGroupBoard(BoardID()) || IsBoard(BOARD_ID_RUROVARUV)) {
    if (IsDualLink1080pVideoFormat(chosen)) {
      // Each link carries the 1080 interlaced format of the same rate.
      const uint32_t link1 = GetInput1VideoFormat();
      // Both links must be detected and both must match: one dead link gives -1, one link in the
      // wrong format gives 1.
      const uint32_t link2 =
          kind == QMX2_VIDEOINPUT_HDMI ? GetHDMIInputVideoFormat() : GetInput2VideoFormat();
      if (link1 == QMX2_FORMAT_UNKNOWN || link2 == QMX2_FORMAT_UNKNOWN) return -1;
      const uint32_t perLink = GetDualLink1080pLinkFormat(chosen);
      return link1 == perLink && link2 == perLink ? 0 : 1;
    }
    if (kind == QMX2_VIDEOINPUT_SDI1 || kind == QMX2_VIDEOINPUT_DUALLINK) {
      detected = GetInput1VideoFormat();
    } else if (kind == QMX2_VIDEOINPUT_HDMI) {
      detected = GetHDMIInputVideoFormat();
    } else if (kind >= QMX2_VIDEOINPUT_COMPOSITE && kind <= QMX2_VIDEOINPUT_COMPONENT_SMPTE) {
      detected = GetAnalogInputVideoFormat();
    } else {
      detected = GetInput2VideoFormat();
    }
    const uint32_t input = settings_.videoInputIndex;
    // Later input rows expect the second format. With a 625 second format, row 2 is still compared
    // with the primary on a Tavi 3, but with 625 on a ZAz.
    if (hasSecondInput && (input > 2 || (IsBoard(BOARD_ID_ZAZ) && (input == 2 || input == 3)))) {
      target = secondInput;
    }
  } else {
    detected = GetInput1VideoFormat();
  }
  if (detected == QMX2_FORMAT_UNKNOWN) return -1;
  return detected == target ? 0 : 1;
}

// ---- Path delays ------------------------------------------------------------------------------

int32_t CQMX2Card2::GetVideoInputFrameDelay() {
  if (!CheckOpen()) return 0;
  const char* name = settings_.videoInput.name;
  if (!memmem(name, strnlen(name, sizeof settings_.videoInput.name), "Secondary", 9)) return 0;
  const QMX2VideoFormat f = PrimaryFormat();
  const QMX2VideoFormat s = settings_.secondVideoInputFormat.videoFormat;
  // The direction of the conversion matters: a 525 primary fed from 720p 59.94 gives 0, while a
  // 720p 59.94 primary fed from 525 gives 2. Pairs that no test names take one frame.
  if (QMX2OneOf(f, {kNTSC, kPAL})) {
    if (QMX2OneOf(s, {k720p50, k720p5994})) return 0;
    if (QMX2OneOf(s, {kNTSC, kPAL})) return 1;
  }
  if (QMX2OneOf(f, {k720p50, k720p5994}) && QMX2OneOf(s, {kNTSC, kPAL, k720p50, k720p5994})) {
    return 2;
  }
  if (f == kNTSC && s == QMX2_FORMAT_1080psf_2398) return 0;
  return 1;
}

float CQMX2Card2::GetVideoOutputFrameDelay() {
  if (!CheckOpen()) return 0.0f;
  uint32_t secondIn = 0, secondOut = 0;
  bool secondFormat = false;
  SecondFormatInfo(secondIn, secondOut, secondFormat);
  if (captureUse_ || settings_.videoSyncOutputIndex == 0 || secondOut == 0) return 0.0f;

  const QMX2VideoFormat f = PrimaryFormat();
  const uint32_t sdi1Value = settings_.sdi1Output.outputKind;
  // On the Tavi 3 and Tavi 2 the Secondary rows of SDI1OutputList start at 2, after the
  // single-link and dual-link Primary rows. A dual link leaves SDI 2 a single row, index 0, so SDI
  // 2 has to follow SDI 1 there.
  bool sdi1 = settings_.sdi1OutputIndex >= 2;
  bool sdi2 = settings_.sdi2OutputIndex != 0 || (sdi1Value == QMX2_SDIOUTPUT_DUALLINK && sdi1);
  // The video and key rows also sit at index 2 or higher without being Secondary rows, so both
  // flags are cleared again.
  if (sdi1Value == QMX2_SDIOUTPUT_VIDEO_KEY || sdi1Value == QMX2_SDIOUTPUT_KEY_VIDEO) {
    sdi1 = sdi2 = false;
  }
  // Tests for a row past the primary block of the analog list, which has six rows for 525 lines (0
  // to 5) and three otherwise (0 to 2). Index 6 with a 525 primary is the second format's first
  // row.
  const bool analog = settings_.analogOutputIndex > (f == kNTSC ? 5u : 2u);
  if (!sdi1 && !sdi2 && !analog) return 0.0f;

  const QMX2VideoFormat d = settings_.secondVideoOutputFormat.videoFormat;
  auto small = [](QMX2VideoFormat v) { return QMX2OneOf(v, {kNTSC, kPAL, k720p50, k720p5994}); };
  if (small(f) && small(d)) {
    // This holds for an SD primary only: 525 to 720p 59.94 costs one frame, while 525 to 625, or
    // 720p 59.94 down to 525, costs two.
    const bool same = (f == kNTSC && QMX2OneOf(d, {k720p5994, kNTSC})) ||
                      (f == kPAL && QMX2OneOf(d, {k720p50, kPAL}));
    return same ? 1.0f : 2.0f;
  }
  if ((f == QMX2_FORMAT_1080i_5994 && d == k720p5994) ||
      (f == QMX2_FORMAT_1080i_5000 && d == k720p50) ||
      (f == QMX2_FORMAT_1080i_6000 && d == QMX2_FORMAT_720p_6000)) {
    return 0.5f;
  }
  return 1.0f;
}

// ---- A 480-line picture in a 486-line frame buffer ------------------------------------------

uint32_t CQMX2Card2::SDLinePitch(QMX2FrameBufferFormat format) {
  // Any raster other than 720 x 480 gets a pitch of 0, which makes the offset and the size 0 too.
  // The factor 4 turns the descriptor's 32-bit words into bytes.
  if (settings_.videoFormat.width != kSDPictureWidth ||
      settings_.videoFormat.height != kSDPictureLines) {
    return 0;
  }
  return GetFormatDescriptor(QMX2_STANDARD_525, format, false, false, false).linePitch * 4;
}

bool CQMX2Card2::GetVideoFormat2BufferOffset(QMX2VideoFrameBufferOrientation orientation,
                                             QMX2FrameBufferFormat format, uint32_t& offset) {
  offset = 0;
  if (!CheckOpen()) return false;
  // With a pitch of 1440 bytes, orientation 0 gives 5760 and any other gives 2880. The border size
  // is six lines either way, 8640 bytes.
  offset = SDLinePitch(format) * (orientation == 0 ? 4 : 2);
  return true;
}

uint32_t CQMX2Card2::GetVideoFormat2BufferOffsetSize(QMX2VideoFrameBufferOrientation,
                                                     QMX2FrameBufferFormat format) {
  if (!CheckOpen()) return 0;
  return SDLinePitch(format) * 6;
}

bool CQMX2Card2::BlackenVideoFormat2BufferOffset(QMX2VideoFrameBufferOrientation orientation,
                                                 QMX2FrameBufferFormat format, uint8_t* frame) {
  if (!CheckOpen()) return false;
  if (!frame) {
    SetLastError("Frame Buffer is NULL");
    return false;
  }
  // Compressed frames have no lines to paint.
  if (IsReducedRasterFrameBufferFormat(format)) return true;
  const uint32_t pitch = SDLinePitch(format);
  if (pitch == 0) return true;

  const unsigned* lines = orientation == 1 ? kBottomUpLines : kTopDownLines;
  uint8_t* first = frame + size_t{lines[0]} * pitch;
  switch (format) {
    case QMX2_FBF_10BIT_YCBCR:
      // The bound keeps each 16-byte copy inside the line; a remainder shorter than one group
      // keeps what it held.
      for (uint32_t at = 0; at + sizeof k10BitBlackGroup <= pitch; at += sizeof k10BitBlackGroup) {
        std::memcpy(first + at, k10BitBlackGroup, sizeof k10BitBlackGroup);
      }
      break;
    case QMX2_FBF_8BIT_YCBCR:
    case QMX2_FBF_8BIT_YCBCR_YUY2: Make8BitBlackLine(first, kSDPictureWidth, format); break;
    case QMX2_FBF_10BIT_YCBCR_DPX:
    case QMX2_FBF_10BIT_YCBCRA: break;  // the line the frame holds already
    default:
      std::memset(first, 0, pitch);  // RGB black
      break;
  }
  for (int i = 1; i < 6; ++i) std::memcpy(frame + size_t{lines[i]} * pitch, first, pitch);
  return true;
}

// ---- Frame-buffer formats a board can take ------------------------------------------------------

bool CQMX2Card2::CanInputFormat(QMX2VideoFormat video, QMX2FrameBufferFormat buffer) {
  const bool large = IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_TAVILH) || IsBoard(BOARD_ID_ZAZ);
  if (IsBoard(BOARD_ID_RUROVARUV)) {
    return QMX2BoardCanDoVideoFormat(BoardID(), video) &&
           QMX2BoardCanDoFrameBufferFormat(BoardID(), buffer);
  }
  if (QMX2OneOf(buffer,
                {QMX2_FBF_8BIT_DVCPRO, QMX2_FBF_8BIT_HDV, QMX2_FBF_10BIT_DPX_LITTLEENDIAN})) {
    return large;
  }
  // This follows the compressed and little-endian DPX test, so a large board accepts those layouts
  // even with dual-link 1080p.
  if (IsDualLink1080pVideoFormat(video)) {
    return QMX2OneOf(buffer, {QMX2_FBF_10BIT_YCBCR, QMX2_FBF_8BIT_YCBCR});
  }
  if (buffer == QMX2_FBF_48BIT_RGB) {
    return (IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_ZAZ)) && Is1080UpTo30(video);
  }
  if (IsLargeBoardSDLayout(buffer) && QMX2OneOf(video, {kNTSC, kPAL})) return large;
  return true;
}

bool CQMX2Card2::CanOutputFormat(QMX2VideoFormat video, QMX2FrameBufferFormat buffer) {
  const bool large = IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_TAVILH) || IsBoard(BOARD_ID_ZAZ);
  if (IsBoard(BOARD_ID_RUROVARUV)) {
    return !IsFrameBufferFormatRGB(buffer) && QMX2BoardCanDoVideoFormat(BoardID(), video) &&
           QMX2BoardCanDoFrameBufferFormat(BoardID(), buffer);
  }
  const bool hd = Is1080UpTo30(video);
  // HDV playback also depends on the raster: 720p is refused even on a board that can do HDV.
  if (buffer == QMX2_FBF_8BIT_HDV) {
    return QMX2BoardCanDoHDV(BoardID()) && (hd || IsDualLink1080pVideoFormat(video));
  }
  if (buffer == QMX2_FBF_48BIT_RGB) {
    return (IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_ZAZ)) && hd;
  }
  if (buffer == QMX2_FBF_10BIT_DPX_LITTLEENDIAN) return large;
  if (IsLargeBoardSDLayout(buffer) && QMX2OneOf(video, {kNTSC, kPAL})) return large;
  return true;
}

bool CQMX2Card2::CanFormatDisplayBottom2Top(QMX2FrameBufferFormat buffer) {
  const uint32_t height = settings_.videoFormat.height;
  // The LH and the ZAz refuse 24-bit RGB bottom-up in the HD rasters. In SD the layout no longer
  // matters: the ZAz accepts and the LH refuses.
  if ((height == 1080 || height == 720) &&
      QMX2OneOf(buffer, {QMX2_FBF_24BIT_RGB, QMX2_FBF_24BIT_BGR}) &&
      (IsBoard(BOARD_ID_TAVILH) || IsBoard(BOARD_ID_ZAZ))) {
    return false;
  }
  if (QMX2OneOf(PrimaryFormat(), {kNTSC, kPAL}))
    return IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_ZAZ);
  return true;
}

bool CQMX2Card2::IsFrameBufferFormatRGB(QMX2FrameBufferFormat buffer) {
  return IsRGBFrameBufferFormat(buffer);
}
