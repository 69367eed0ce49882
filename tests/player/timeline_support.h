// What the timeline and compositor tests share: a play list of the
// stand-in host read into a timeline, an output stream that answers as a
// card does (its layouts, colour correction, scaling and scan type as the
// test sets them), the host's sequences built frame by frame, clip files
// made of the host's synthetic pictures, and the pictures of rendered
// frames in picture order.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sweet_pea.h"
#include "foundation/util_close.h"
#include "player/av_stream.h"
#include "frame/pixel_format_tables.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "host/four_cc.h"
#include "host/player_host.h"
#include "player/compositor.h"
#include "player/media_cache.h"
#include "player/seg_db.h"
#include "player/seg_prefs.h"
#include "player/timeline.h"
#include "synthetic_pictures.h"
#include "tool_runner.h"

namespace timeline_support {

namespace fs = std::filesystem;

// Card frame-buffer formats the tests name.
inline constexpr int kFb10BitYuv = 0;
inline constexpr int kFb8BitYuv = 1;   // bytes Cb Y0 Cr Y1
inline constexpr int kFbArgb = 2;      // bytes B G R A
inline constexpr int kFb10BitDpx = 7;  // big-endian words, red highest

// A host code (first character most significant), as media nodes carry
// their subtype.
inline uint32_t HostCode(const char (&text)[5]) { return host::TypeCode(text); }

// An output stream that answers as a card does.
class TestCardStream : public CAvStream {
 public:
  struct Layout {
    int format;
    bool bottomToTop;
  };
  std::vector<Layout> layouts{
      {kFb10BitYuv, true}, {kFb8BitYuv, true}, {kFbArgb, true}, {kFb10BitDpx, true}};
  bool colorCorrection = true;
  bool rgb = true;
  int scan = 1;
  // Source and output sizes the card scales between: {sw, sh, ow, oh}.
  std::vector<std::array<int, 4>> scales;

  bool QueryColorCorrection() override { return colorCorrection; }
  bool QuerySupportsRgb(int, int) override { return rgb; }
  int QueryInterlaced(int) override { return scan; }
  bool QueryScale(int sw, int sh, int ow, int oh, bool* scaled) override {
    if (scaled) *scaled = false;
    if (sw == ow && sh == oh) return true;
    for (const auto& s : scales)
      if (s == std::array<int, 4>{sw, sh, ow, oh}) {
        if (scaled) *scaled = true;
        return true;
      }
    return false;
  }
  int QueryLayoutCount(int, int) override { return int(layouts.size()); }
  int QueryLayoutFormat(int layout, int, int) override {
    return layout >= 0 && layout < int(layouts.size()) ? layouts[size_t(layout)].format : 1;
  }
  int QueryLayoutPitch(int format, int width, int) override {
    return std::max(0, PixelFormatMinRowBytes(uint32_t(format), width));
  }
  bool QuerySupportsBottomToTop(int layout, int, int) override {
    return layout >= 0 && layout < int(layouts.size()) && layouts[size_t(layout)].bottomToTop;
  }

  // The layouts as the engine describes them to the compositor.
  std::vector<UtilFrameLayout> Describe(int width, int height) {
    std::vector<UtilFrameLayout> out(layouts.size());
    out.resize(size_t(QueryLayouts(width, height, out.data(), int(out.size()))));
    return out;
  }
};

// Frames and LUTs are closed before they are deleted.
using FramePtr = CUtilFrameOwner;
using LutPtr = CUtilClosed<CUtilLut>;

// The frame's rows of rowBytes bytes each, top row first.
inline std::vector<uint8_t> Rows(CUtilFrame* frame, int rowBytes) {
  std::vector<uint8_t> out;
  const int h = frame->QueryHeight();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = frame->QueryScan(frame->QueryBottomToTop() ? h - 1 - y : y);
    out.insert(out.end(), row, row + rowBytes);
  }
  return out;
}

// A card frame's picture as 8-bit RGB, top row first (ARGB and 10-bit DPX).
inline std::vector<uint8_t> CardRgb(CUtilFrame* frame) {
  const std::vector<uint8_t> rows = Rows(frame, 4 * frame->QueryWidth());
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i + 4 <= rows.size(); i += 4) {
    const uint8_t* p = &rows[i];
    if (frame->QueryFormat() == kFbArgb) {
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    } else {
      const uint32_t word =
          uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      rgb.insert(rgb.end(), {uint8_t(word >> 24), uint8_t(word >> 14), uint8_t(word >> 4)});
    }
  }
  return rgb;
}

inline std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class TimelineTest : public ::testing::Test {
 protected:
  static constexpr int32_t kPlayId = 7;
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 180;

  static host::SequenceSpec Spec() {
    host::SequenceSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.frames = 300;
    return s;
  }
  static PrTime Frames(int64_t n) { return n * Spec().TicksPerFrame(); }

  TimelineTest() : host_(Spec()) {}

  void SetUp() override {
    ASSERT_EQ(suites_.Open(host_.StdParms(), kSuiteFlagAll), 0);
    timeline_.Open(host_.StdParms(), &suites_, &settings_);
    cache_.Open();
  }
  void TearDown() override {
    cache_.Close();
    timeline_.Close();
    suites_.Close();
    for (const std::string& problem : host_.Problems()) ADD_FAILURE() << problem;
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The sequence as the host's play list, read into the timeline.
  void Play(const host::TimelineSequence& sequence) {
    const int32_t id = host_.Segments().AddTimeline(sequence);
    const pmNewListParms record = host_.NewListRecord(kPlayId, id);
    timeline_.SetNewList(&record);
    EXPECT_EQ(timeline_.Parse(host_.StdParms()), 0);
  }
  std::string Tree() {
    std::string out;
    timeline_.Log(out);
    return out;
  }

  // A segment of whole frames of the sequence.
  host::TimelineSegment Segment(int64_t first, int64_t end, host::TimelineNode node,
                                int64_t trimFrames = 0) {
    return {Frames(first), Frames(end), Frames(trimFrames), ++key_, std::move(node)};
  }
  // A clip of the sequence's size and rate.
  static host::MediaClip Clip(const std::string& path, int32_t id, const char (&subtype)[5]) {
    host::MediaClip c;
    c.path = path;
    c.clipID = id;
    c.width = kWidth;
    c.height = kHeight;
    c.subtype = HostCode(subtype);
    c.frameRate = Spec().TicksPerFrame();
    return c;
  }

  // The compositor of sequence frame `frame`, filled by the timeline.
  std::unique_ptr<CCompositor> Plan(int64_t frame, CAvStream* stream) {
    return PlanAt(Frames(frame), stream);
  }
  std::unique_ptr<CCompositor> PlanAt(PrTime time, CAvStream* stream) {
    auto compositor = std::make_unique<CCompositor>();
    compositor->Open(time, &settings_, &suites_, &timeline_, stream);
    EXPECT_EQ(timeline_.Interpolate(compositor.get()), 0);
    return compositor;
  }
  // Plans and renders the frame into the card's layouts.
  bool Render(int64_t frame, FramePtr& picture, LutPtr& lut, int view = 0, int displayValue = 1) {
    auto compositor = Plan(frame, &card_);
    std::vector<UtilFrameLayout> layouts = card_.Describe(kWidth, kHeight);
    CUtilFrame* f = nullptr;
    CUtilLut* l = nullptr;
    const bool made = compositor->Render(&cache_, PrRect{0, 0, kWidth, kHeight}, f, l,
                                         layouts.data(), int(layouts.size()), view, displayValue);
    picture.reset(f);
    lut.reset(l);
    return made;
  }

  // A folder of the test's own for clip files.
  fs::path Dir() {
    if (dir_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "qor-timeline-XXXXXX").string();
      EXPECT_NE(mkdtemp(pattern.data()), nullptr);
      dir_ = pattern;
    }
    return dir_;
  }
  // A '2vuy' movie whose frame k is the synthetic picture of frame
  // first + k, stored as the host renders 8-bit 4:2:2.
  std::string Movie(const std::string& name, int64_t first, int count) {
    const fs::path raw = Dir() / (name + ".uyvy");
    std::vector<uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
      const auto frame = synthetic_pictures::SourceIn("uyvy", kWidth, kHeight, first + k);
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    WriteAll(raw, bytes);
    const std::string path = (Dir() / name).string();
    const ToolRun r =
        RunTool("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt uyvy422 -s " +
                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r 30000/1001 -i " +
                Quote(raw.string()) + " -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy " + Quote(path));
    EXPECT_EQ(r.status, 0) << r.out;
    return path;
  }
  // Image files prefix0000.ext, prefix0001.ext, ... holding the synthetic
  // pictures of frames first, first + 1, ...: written by ImageMagick with
  // its options (DPX), or by ffmpeg (TGA, whose rows ImageMagick stores
  // against the order its header gives). The first file's path.
  std::string Images(const std::string& prefix, const std::string& ext, int64_t first, int count,
                     const std::string& options) {
    const fs::path raw = Dir() / (prefix + ".rgb");
    std::vector<uint8_t> all;
    for (int k = 0; k < count; ++k) {
      const auto rgb = synthetic_pictures::SourceRgb(kWidth, kHeight, first + k);
      all.insert(all.end(), rgb.begin(), rgb.end());
    }
    WriteAll(raw, all);
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string pattern = (Dir() / (prefix + "%04d." + ext)).string();
    ToolRun r;
    if (ext == "tga") {
      r = RunTool("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s " + size + " -i " +
                  Quote(raw.string()) + " " + options + " -start_number 0 " + Quote(pattern));
    } else {
      r = RunTool("convert -size " + size + " -depth 8 rgb:" + Quote(raw.string()) + " " + options +
                  " -scene 0 " + Quote(pattern));
    }
    EXPECT_EQ(r.status, 0) << r.out;
    char first0[16];
    std::snprintf(first0, sizeof first0, "%04d", 0);
    return (Dir() / (prefix + first0 + "." + ext)).string();
  }

  host::PlayerHost host_;
  CSweetPea suites_;
  CSegPrefs settings_;
  CTimeline timeline_;
  TestCardStream card_;
  CMediaCache cache_;
  int64_t key_ = 0;
  fs::path dir_;
};

}  // namespace timeline_support
