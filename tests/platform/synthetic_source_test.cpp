// The host's test picture, drawn in each of its pixel formats, read back by
// an independent decoder (ffmpeg) where it knows the layout.
#include "host/synthetic_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/four_cc.h"
#include "host/host_pixel_formats.h"
#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using host::PixelCode;
using host::Rgb;
using host::SyntheticPicture;

int Code8(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

TEST(SyntheticPicture, MovesAndCarriesTheFrameNumber) {
  const SyntheticPicture a(1920, 1080, 1234), b(1920, 1080, 1244);
  int32_t left, top, right, bottom;
  a.NumberBox(&left, &top, &right, &bottom);
  const int32_t cell = a.Cell();
  EXPECT_EQ(cell, 20);
  EXPECT_EQ(left % 2, 0);
  EXPECT_EQ(top % 2, 0);
  // Four digits of six cells and a margin cell on each side.
  EXPECT_EQ(right - left, 25 * cell);
  EXPECT_EQ(bottom - top, 9 * cell);
  // The first digit, "1", has its stem in its middle column (cell 2) on
  // every glyph row, and nothing in its first column below the top rows.
  for (int row = 1; row < 7; ++row) {
    const int32_t y = top + (1 + row) * cell + cell / 2;
    EXPECT_GT(a.At(left + 3 * cell + cell / 2, y).r, 0.8f) << row;
    if (row >= 2) {
      EXPECT_LT(a.At(left + 1 * cell + cell / 2, y).r, 0.2f) << row;
    }
  }
  // The box is neutral; outside it the colours move from frame to frame.
  const Rgb box = a.At(left + 1, top + 1);
  EXPECT_EQ(box.r, box.g);
  EXPECT_EQ(box.g, box.b);
  int moved = 0;
  for (int32_t x = 0; x < 1920; x += 97) moved += a.At(x, 900).r != b.At(x, 900).r;
  EXPECT_GT(moved, 15);
  // Five-digit frames widen the box.
  const SyntheticPicture c(1920, 1080, 12345);
  c.NumberBox(&left, &top, &right, &bottom);
  EXPECT_EQ(right - left, 31 * cell);
}

TEST(SyntheticPicture, RgbFormatsHoldTheSourceColours) {
  const int32_t w = 10, h = 4;
  const SyntheticPicture pic(w, h, 3);
  struct Case {
    uint32_t code;
    int bytesPerPixel;
    // Reads red, green, blue of one pixel as 0..255.
    void (*read)(const uint8_t* p, int rgb[3]);
  };
  const Case cases[] = {
      {PixelCode("bgra"), 4,
       [](const uint8_t* p, int c[3]) { c[0] = p[2], c[1] = p[1], c[2] = p[0]; }},
      {PixelCode("argb"), 4,
       [](const uint8_t* p, int c[3]) { c[0] = p[1], c[1] = p[2], c[2] = p[3]; }},
      {PixelCode("Bgra"), 8,
       [](const uint8_t* p, int c[3]) {
         for (int i = 0; i < 3; ++i) {
           uint16_t v;
           std::memcpy(&v, p + 2 * (2 - i), 2);
           c[i] = int(std::lround(v * 255.0 / 32768));
         }
       }},
      {PixelCode("BGrx"), 16,
       [](const uint8_t* p, int c[3]) {
         float v[3];
         std::memcpy(v, p, 12);
         for (int i = 0; i < 3; ++i) c[i] = Code8(v[2 - i]);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(host::PixelCodeText(c.code));
    std::vector<uint8_t> buf(size_t(host::HostRowBytes(c.code, w)) * h);
    const int32_t rowBytes = host::HostRowBytes(c.code, w);
    ASSERT_TRUE(host::RenderPicture(pic, c.code, buf.data(), rowBytes));
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        int got[3];
        c.read(&buf[size_t(y) * rowBytes + size_t(x) * c.bytesPerPixel], got);
        const Rgb want = pic.At(x, y);
        EXPECT_NEAR(got[0], Code8(want.r), 1) << x << "," << y;
        EXPECT_NEAR(got[1], Code8(want.g), 1) << x << "," << y;
        EXPECT_NEAR(got[2], Code8(want.b), 1) << x << "," << y;
      }
    }
  }
  std::vector<uint8_t> buf(64);
  EXPECT_FALSE(host::RenderPicture(pic, PixelCode("zzzz"), buf.data(), 16));
}

TEST(SyntheticPicture, BottomUpRowsLandInReverse) {
  const int32_t w = 4, h = 3;
  const SyntheticPicture pic(w, h, 0);
  std::vector<uint8_t> down(size_t(16 * h)), up(size_t(16 * h));
  host::RenderPicture(pic, PixelCode("bgra"), down.data(), 16);
  host::RenderPicture(pic, PixelCode("bgra"), up.data() + 16 * (h - 1), -16);
  for (int32_t y = 0; y < h; ++y) {
    EXPECT_EQ(std::memcmp(&down[size_t(16 * y)], &up[size_t(16 * (h - 1 - y))], 16), 0) << y;
  }
}

// Y'CbCr layouts checked by ffmpeg: it turns our bytes into RGB, which must
// match the source colours within what 8-bit 4:2:2 / 4:2:0 can hold.
class SyntheticAgainstFfmpeg : public ToolTest {
 protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg")) {
      GTEST_SKIP() << "ffmpeg is not installed: cannot check the host's Y'CbCr pictures "
                      "(scripts/install-deps installs it)";
    }
    ToolTest::SetUp();
  }
};

TEST_F(SyntheticAgainstFfmpeg, YCbCrPicturesDecodeToTheSourceColours) {
  struct Case {
    const char* code;
    int32_t width, height;
    const char* input;  // ffmpeg's reading of the bytes
  };
  const Case cases[] = {
      {"uyvy", 96, 54, "-f rawvideo -pix_fmt uyvy422"},
      {"yuy2", 96, 54, "-f rawvideo -pix_fmt yuyv422"},
      {"v210", 96, 54, "-f v210"},
      {"uyvy", 1280, 720, "-f rawvideo -pix_fmt uyvy422"},  // the HD matrix
      {"yv12", 96, 54, "-f rawvideo -pix_fmt yuv420p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.height));
    uint32_t code = 0;
    host::ParsePixelCode(c.code, &code);
    const SyntheticPicture pic(c.width, c.height, 17);
    const int32_t rowBytes = host::HostRowBytes(code, c.width);
    std::vector<uint8_t> buf(size_t(host::HostPictureBytes(code, c.height, rowBytes)));
    uint8_t* v = buf.data() + size_t(rowBytes) * c.height;
    uint8_t* u = v + size_t(rowBytes / 2) * (c.height / 2);
    ASSERT_TRUE(
        host::RenderPicture(pic, code, buf.data(), rowBytes, v, rowBytes / 2, u, rowBytes / 2));
    if (code == PixelCode("yv12")) {
      // ffmpeg's planar order is Y, U, V.
      std::vector<uint8_t> swapped(buf);
      std::memcpy(swapped.data() + (v - buf.data()), u, size_t(rowBytes / 2) * (c.height / 2));
      std::memcpy(swapped.data() + (u - buf.data()), v, size_t(rowBytes / 2) * (c.height / 2));
      buf.swap(swapped);
    }
    WriteRaw("in.raw", buf);
    const char* matrix = host::HostUsesHdMatrix(c.height) ? "bt709" : "bt470bg";
    const std::string cmd = std::string("ffmpeg -nostdin -hide_banner -v error -y ") + c.input +
                            " -s " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                            " -colorspace " + matrix + " -color_range tv -i '" + Path("in.raw") +
                            "' -vf scale=in_color_matrix=" + matrix +
                            ":in_range=tv:out_range=pc:flags=neighbor+accurate_rnd+full_chroma_int"
                            " -f rawvideo -pix_fmt rgb24 '" +
                            Path("out.rgb") + "'";
    const ToolRun ffmpeg = RunTool(cmd);
    ASSERT_EQ(ffmpeg.status, 0) << cmd << "\n" << ffmpeg.out;
    const std::vector<uint8_t> rgb = ReadRaw<uint8_t>("out.rgb");
    ASSERT_EQ(rgb.size(), size_t(3 * c.width * c.height));
    double worst = 0, sum = 0;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const Rgb want = pic.At(x, y);
        const uint8_t* p = &rgb[size_t(3 * (y * c.width + x))];
        for (int i = 0; i < 3; ++i) {
          const double d = std::abs(p[i] - Code8(i == 0 ? want.r : i == 1 ? want.g : want.b));
          worst = std::max(worst, d);
          sum += d;
        }
      }
    }
    // Chroma shared by two pixels (and two rows in 4:2:0) of a moving
    // gradient costs a few code values; a wrong matrix or byte order costs
    // tens.
    EXPECT_LT(sum / (3.0 * c.width * c.height), 2.0);
    EXPECT_LE(worst, 12);
  }
}

// The Y'CbCr pictures are drawn with integer weights; each code is the one
// the floating-point formulas give for the picture's colours (ToYpbpr and
// the code functions), off by one only where the two round a value near a
// half differently.
TEST(SyntheticPicture, YCbCrCodesAreTheFormulasRounded) {
  struct Case {
    const char* code;
    int32_t width, height;
  };
  for (const Case& c :
       {Case{"uyvy", 97, 54}, Case{"vuya", 64, 48}, Case{"v210", 96, 720}, Case{"yv12", 66, 50}}) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    uint32_t code = 0;
    host::ParsePixelCode(c.code, &code);
    const SyntheticPicture pic(c.width, c.height, 29);
    const bool hd = host::HostUsesHdMatrix(c.height);
    const int32_t rowBytes = host::HostRowBytes(code, c.width);
    const int32_t chromaRow = (rowBytes + 1) / 2, chromaRows = (c.height + 1) / 2;
    std::vector<uint8_t> buf(size_t(host::HostPictureBytes(code, c.height, rowBytes)));
    uint8_t* v = buf.data() + size_t(rowBytes) * c.height;
    uint8_t* u = v + size_t(chromaRow) * chromaRows;
    ASSERT_TRUE(host::RenderPicture(pic, code, buf.data(), rowBytes, v, chromaRow, u, chromaRow));
    const bool ten = code == PixelCode("v210");
    auto at = [&](int32_t x, int32_t y) {
      return host::ToYpbpr(pic.At(std::min(x, c.width - 1), std::min(y, c.height - 1)), hd);
    };
    auto luma = [&](float y) { return ten ? int(host::LumaCode10(y)) : int(host::LumaCode8(y)); };
    auto chroma = [&](float d) {
      return ten ? int(host::ChromaCode10(d)) : int(host::ChromaCode8(d));
    };
    // Every sample as drawn and as the formulas give it.
    std::vector<std::pair<int, int>> samples;
    for (int32_t y = 0; y < c.height; ++y) {
      const uint8_t* row = buf.data() + size_t(rowBytes) * y;
      for (int32_t x = 0; x < c.width; ++x) {
        const host::Ypbpr p = at(x, y);
        if (code == PixelCode("vuya")) {
          samples.push_back({row[4 * x], chroma(p.pr)});
          samples.push_back({row[4 * x + 1], chroma(p.pb)});
          samples.push_back({row[4 * x + 2], luma(p.y)});
        } else if (code == PixelCode("uyvy")) {
          samples.push_back({row[2 * x + 1], luma(p.y)});
          if (x % 2 == 0) {
            const host::Ypbpr q = at(x + 1, y);
            samples.push_back({row[2 * x], chroma((p.pb + q.pb) / 2)});
            samples.push_back({row[2 * x + 2], chroma((p.pr + q.pr) / 2)});
          }
        } else if (code == PixelCode("yv12")) {
          samples.push_back({row[x], luma(p.y)});
          if (x % 2 == 0 && y % 2 == 0) {
            const host::Ypbpr q = at(x + 1, y), r = at(x, y + 1), s = at(x + 1, y + 1);
            samples.push_back(
                {u[size_t(chromaRow) * (y / 2) + x / 2], chroma((p.pb + q.pb + r.pb + s.pb) / 4)});
            samples.push_back(
                {v[size_t(chromaRow) * (y / 2) + x / 2], chroma((p.pr + q.pr + r.pr + s.pr) / 4)});
          }
        } else if (x % 6 == 0) {
          // v210: the group's first word holds Cb, Y0, Cr.
          uint32_t word;
          std::memcpy(&word, row + 16 * (x / 6), 4);
          const host::Ypbpr q = at(x + 1, y);
          samples.push_back({int(word & 0x3FF), chroma((p.pb + q.pb) / 2)});
          samples.push_back({int(word >> 10 & 0x3FF), luma(p.y)});
          samples.push_back({int(word >> 20 & 0x3FF), chroma((p.pr + q.pr) / 2)});
        }
      }
    }
    int off = 0, worst = 0;
    for (const auto& [got, want] : samples) {
      worst = std::max(worst, std::abs(got - want));
      off += got != want;
    }
    EXPECT_LE(worst, 1);
    EXPECT_LT(off, int(samples.size() / 50)) << off << " of " << samples.size();
  }
}

TEST(SyntheticSound, EachChannelCarriesItsOwnTone) {
  // Zero crossings over one second count twice the frequency.
  for (int channel = 0; channel < 2; ++channel) {
    int crossings = 0;
    float last = host::ToneSample(channel, 0, 48000);
    for (int64_t i = 1; i < 48000; ++i) {
      const float s = host::ToneSample(channel, i, 48000);
      crossings += (last < 0) != (s < 0);
      last = s;
    }
    EXPECT_NEAR(crossings, 2 * host::ToneFrequency(channel), 2) << channel;
  }
  EXPECT_NE(host::ToneFrequency(0), host::ToneFrequency(1));
}

}  // namespace
