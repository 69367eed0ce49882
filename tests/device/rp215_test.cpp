/*
 * Plants ancillary packets in synthetic frames and checks where the decoder finds them and what
 * payload it returns. Frame takes its size from the format descriptor and writes either of the two
 * layouts the decoder reads, 10-bit Y'CbCr and 10-bit DPX. The decoder gets a raw pointer with no
 * size, and Locate runs before line, position or payload are read. The later tests pin the edges
 * of the search and the inputs for which nothing may be read.
 */
#include "device/rp215.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/qmx2_signal_utils.h"

namespace {

// The ancillary data flag 000 3FF 3FF, then two identifier words with parity in bit 8: 0x51 has
// three ones and 0x01 has one, both odd, so bit 8 is set and bit 9, its inverse, is clear.
constexpr uint16_t kHeader[5] = {0x000, 0x3FF, 0x3FF, 0x151, 0x101};

// A frame of the format's ancillary layout in a block of exactly its words,
// every line black.
struct Frame {
  // Must stay declared before `words`, whose initializer takes the block size from it.
  QMX2FormatDescriptor d;
  std::unique_ptr<uint32_t[]> words;

  Frame(QMX2VideoFormat vf, QMX2FrameBufferFormat fbf)
      : d(GetFormatDescriptor(GetQMX2StandardFromVideoFormat(vf), fbf, true, false, false)),
        words(std::make_unique<uint32_t[]>(size_t(d.numLines) * d.linePitch)) {
    for (size_t i = 0; i < size_t(d.numLines) * d.linePitch; ++i) words[i] = 0;
  }
  uint32_t* Line(uint32_t n) { return words.get() + size_t(n) * d.linePitch; }

  // A Y'CbCr line whose luma carries `luma` from sample `at` on.
  void PutYCbCrPacket(uint32_t line, size_t at, const std::vector<uint16_t>& luma) {
    // Rounded up to whole groups of 12 samples: 720p needs 2 * 1280 = 2560 and gets 2568.
    std::vector<uint16_t> samples(12 * ((2 * size_t(d.numPixels) + 11) / 12));
    for (size_t i = 0; i < 2 * size_t(d.numPixels); ++i) samples[i] = (i & 1) ? 64 : 512;
    // Luma sits at the odd indices, so only those change and the chroma between them stays at 512.
    for (size_t i = 0; i < luma.size(); ++i) samples[2 * (at + i) + 1] = luma[i];
    PackLineData(samples.data(), Line(line), d.numPixels);
  }
  // A DPX RGB line (big-endian words) whose green carries `green` from `at`.
  void PutDpxPacket(uint32_t line, size_t at, const std::vector<uint16_t>& green) {
    for (size_t i = 0; i < green.size(); ++i) {
      // Green takes bits 12 to 21, with red above and blue below held at 64; the swap gives
      // big-endian order on a little-endian host.
      Line(line)[at + i] = __builtin_bswap32((uint32_t(green[i]) << 12) | (64u << 22) | (64u << 2));
    }
  }
};

std::vector<uint16_t> Packet() {
  std::vector<uint16_t> words(kHeader, kHeader + 5);
  words.push_back(0x2D7);  // data count 215 with parity
  // Bytes run 3, 10, 17 and wrap at 256: i = 36 gives 255, i = 37 gives 6. Bit 8 is set in every
  // word, so the payload check also shows that the decoder drops it.
  for (int i = 0; i < CQMX2RP215Decoder::kPayloadBytes; ++i)
    words.push_back(uint16_t(0x100 | ((i * 7 + 3) & 0xFF)));
  return words;
}

TEST(RP215, TenBitYCbCrPacketGivesLinePositionAndPayload) {
  // 720p: 1280 pixels unpack to 2562 samples, two past the line.
  for (QMX2VideoFormat vf : {QMX2_FORMAT_525_5994, QMX2_FORMAT_720p_5994, QMX2_FORMAT_1080i_5000}) {
    SCOPED_TRACE(vf);
    Frame frame(vf, QMX2_FBF_10BIT_YCBCR);
    frame.PutYCbCrPacket(9, 0, Packet());
    CQMX2RP215Decoder decoder(frame.words.get(), vf, QMX2_FBF_10BIT_YCBCR);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(decoder.Locate());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "found l(9) p(0)\n");
    EXPECT_EQ(decoder.Line(), 9);
    EXPECT_EQ(decoder.Position(), 0);
    for (int i = 0; i < CQMX2RP215Decoder::kPayloadBytes; ++i) {
      ASSERT_EQ(decoder.Payload()[i], uint8_t((i * 7 + 3) & 0xFF)) << i;
    }
    // Extract reports false even after Locate has succeeded.
    EXPECT_FALSE(decoder.Extract());
  }
}

TEST(RP215, DpxPacketAnywhereInTheLineLastOneCounts) {
  Frame frame(QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX);
  // The bare header is enough for Locate here; no data count or payload follows it.
  const std::vector<uint16_t> header(kHeader, kHeader + 5);
  frame.PutDpxPacket(12, 40, header);
  frame.PutDpxPacket(12, 300, header);
  frame.PutDpxPacket(20, 7, header);  // a later line is never reached
  CQMX2RP215Decoder decoder(frame.words.get(), QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX);
  ASSERT_TRUE(decoder.Locate());
  EXPECT_EQ(decoder.Line(), 12);
  EXPECT_EQ(decoder.Position(), 300);

  // The last start with 216 words after it is n - 216; one later is not
  // searched.
  Frame edge(QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX);
  const uint32_t n = edge.d.numPixels;
  // With n = 1920 this start, 1705, leaves 215 words in the line; 1704 below leaves 216 and is
  // found.
  edge.PutDpxPacket(3, n - 215, header);
  CQMX2RP215Decoder late(edge.words.get(), QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX);
  EXPECT_FALSE(late.Locate());
  edge.PutDpxPacket(3, n - 216, header);
  CQMX2RP215Decoder last(edge.words.get(), QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX);
  ASSERT_TRUE(last.Locate());
  EXPECT_EQ(last.Position(), int16_t(n - 216));
}

TEST(RP215, NothingFoundLeavesLineAndPositionUnset) {
  struct Case {
    const char* what;
    QMX2VideoFormat vf;
    QMX2FrameBufferFormat fbf;
    uint32_t line;
    size_t at;
  };
  const Case cases[] = {
      // clang-format off
      {"Y'CbCr packet not at the line's first sample", QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_YCBCR, 3, 1},
      {"Y'CbCr packet below line 20", QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_YCBCR, 20, 0},
      {"no packet at all", QMX2_FORMAT_625_5000, QMX2_FBF_10BIT_YCBCR, 0, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    Frame frame(c.vf, c.fbf);
    if (std::string(c.what) != "no packet at all") frame.PutYCbCrPacket(c.line, c.at, Packet());
    CQMX2RP215Decoder decoder(frame.words.get(), c.vf, c.fbf);
    EXPECT_FALSE(decoder.Locate()) << c.what;
    EXPECT_EQ(decoder.Line(), -1) << c.what;
    EXPECT_EQ(decoder.Position(), -1) << c.what;
  }
}

TEST(RP215, OtherLayoutsAndUnknownFormatsReadNothing) {
  // A one-word "frame": any read past it is caught.
  auto tiny = std::make_unique<uint32_t[]>(1);
  tiny[0] = 0;
  for (QMX2FrameBufferFormat fbf :
       {QMX2_FBF_8BIT_YCBCR, QMX2_FBF_ARGB, QMX2_FBF_10BIT_YCBCR_DPX, QMX2FrameBufferFormat(99)}) {
    CQMX2RP215Decoder decoder(tiny.get(), QMX2_FORMAT_1080i_5994, fbf);
    EXPECT_FALSE(decoder.Locate()) << fbf;
  }
  for (QMX2FrameBufferFormat fbf : {QMX2_FBF_10BIT_YCBCR, QMX2_FBF_10BIT_DPX}) {
    CQMX2RP215Decoder unknown(tiny.get(), QMX2_FORMAT_UNKNOWN, fbf);
    EXPECT_FALSE(unknown.Locate()) << fbf;
    EXPECT_EQ(unknown.Line(), -1);
  }
  // Layout and format are ones the decoder handles, so only the null pointer can make Locate give
  // up.
  CQMX2RP215Decoder none(nullptr, QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_YCBCR);
  EXPECT_FALSE(none.Locate());
}

}  // namespace
