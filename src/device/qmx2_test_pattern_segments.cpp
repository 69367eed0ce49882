// The stored lines are computed once from the levels of each pattern: flat
// runs at their code values, joined by soft edges a few samples wide, and
// sine bursts where a pattern has them.
#include "device/qmx2_test_pattern_segments.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

#include "device/qmx2_signal_utils.h"

namespace {

constexpr double kPi = 3.1415926535898;

// One line as three planes: luma per pixel, Cb and Cr per pixel pair.
struct Planes {
  // Starts as black. The width must be even, since each chroma sample serves two pixels.
  explicit Planes(uint32_t pixels) : y(pixels, 64), cb(pixels / 2, 512), cr(pixels / 2, 512) {}
  uint32_t Pixels() const { return uint32_t(y.size()); }
  // Cb/Y/Cr over pixels [from, to).
  void Run(uint32_t from, uint32_t to, int cbValue, int yValue, int crValue) {
    for (uint32_t x = from; x < to && x < Pixels(); ++x) {
      y[x] = yValue;
      // Chroma changes only at an even pixel, so a run that starts on an odd one leaves the chroma
      // of its first pixel as it was.
      if (x % 2 == 0) {
        cb[x / 2] = cbValue;
        cr[x / 2] = crValue;
      }
    }
  }
  // Luma sine burst around 502 over [from, to), `cycles` per pixel.
  void Burst(uint32_t from, uint32_t to, double cycles) {
    for (uint32_t x = from; x < to && x < Pixels(); ++x) {
      // The swing is 65 % of the 438 codes between 502 and 940, which gives codes 217 to 787. The
      // sine starts at zero at `from`, so a burst begins on the grey level. Chroma is left alone.
      y[x] = int(std::lround(502 + 0.65 * 438 * std::sin(2 * kPi * cycles * (x - from))));
    }
  }
  // Soft edges: a [1 2 1] filter leaves flat runs as they are and turns
  // each step into a ramp of a few samples.
  void Soften() {
    for (std::vector<int>* plane : {&y, &cb, &cr}) {
      std::vector<int>& p = *plane;
      // The filter reads from a copy, because in place each sample would be mixed with a neighbour
      // already filtered. A step from 64 to 940 becomes 64, 283, 721, 940. The first and last
      // samples are not filtered.
      const std::vector<int> hard = p;
      for (size_t i = 1; i + 1 < p.size(); ++i)
        p[i] = (hard[i - 1] + 2 * hard[i] + hard[i + 1] + 2) / 4;
    }
  }
  std::vector<uint16_t> Samples() const {
    // Interleaves the planes as Cb Y Cr Y, two samples per pixel, the order that PackLineData is
    // given.
    std::vector<uint16_t> s(2 * y.size(), 0);
    for (size_t k = 0; k < cb.size(); ++k) {
      s[4 * k] = uint16_t(cb[k]);
      s[4 * k + 1] = uint16_t(y[2 * k]);
      s[4 * k + 2] = uint16_t(cr[k]);
      s[4 * k + 3] = uint16_t(y[2 * k + 1]);
    }
    return s;
  }
  std::vector<int> y, cb, cr;
};

struct Level {
  int cb, y, cr;
};
constexpr Level kBlack = {512, 64, 512};
constexpr Level kWhite = {512, 940, 512};
// Luma follows the BT.709 weights: yellow is 64 + 876 * (0.2126 + 0.7152) = 877. The order is
// white, yellow, cyan, green, magenta, red, blue, black.
constexpr Level kBars100HD[8] = {kWhite,          {64, 877, 553},  {615, 754, 64},  {167, 690, 105},
                                 {857, 314, 919}, {409, 250, 960}, {960, 127, 471}, kBlack};
// SD uses the BT.601 weights, so yellow is 64 + 876 * (0.299 + 0.587) = 840.
constexpr Level kBars100SD[8] = {kWhite,          {64, 840, 585},  {663, 678, 64},  {215, 578, 137},
                                 {809, 426, 887}, {361, 326, 960}, {960, 164, 439}, kBlack};
// Colours at three quarters of full amplitude, with white kept at 940. Yellow is 64 + 0.75 * 813 =
// 674.
constexpr Level kBars75HD[8] = {kWhite,          {176, 674, 543}, {589, 581, 176}, {253, 534, 207},
                                {771, 251, 817}, {435, 204, 848}, {848, 111, 481}, kBlack};
constexpr Level kBars75SD[8] = {kWhite,          {176, 646, 567}, {625, 525, 176}, {289, 450, 231},
                                {735, 335, 793}, {399, 260, 848}, {848, 139, 457}, kBlack};

Planes Bars(uint32_t pixels, const Level (&bars)[8]) {
  Planes p(pixels);
  for (uint32_t i = 0; i < 8; ++i) {
    // Multiplying before dividing makes each bar begin where the one before it ends, whatever the
    // width. Bars are 240 pixels wide at 1920 and 90 at 720.
    p.Run(pixels * i / 8, pixels * (i + 1) / 8, bars[i].cb, bars[i].y, bars[i].cr);
  }
  p.Soften();
  return p;
}

// All three components rise together, luma from 64 to 940 and chroma from 64 to 960. Dividing by
// to - from - 1 puts the top value exactly on the last pixel: in SD the ramp covers pixels 80 to
// 639 and t is 559 / 559 at 639.
Planes Ramp(uint32_t pixels, bool hd) {
  Planes p(pixels);
  // HD: the whole line; SD: between black ends of 80 pixels.
  const uint32_t from = hd ? 0 : 80, to = hd ? pixels : pixels - 80;
  for (uint32_t x = from; x < to; ++x) {
    const double t = double(x - from) / double(to - from - 1);
    p.y[x] = int(std::lround(64 + t * (940 - 64)));
    if (x % 2 == 0) p.cb[x / 2] = p.cr[x / 2] = int(std::lround(64 + t * (960 - 64)));
  }
  return p;
}

// Six packets of rising frequency after two blocks.
Planes Multiburst(uint32_t pixels, bool hd) {
  Planes p(pixels);
  if (hd) {
    p.Run(0, pixels / 16, 960, 940, 960);
    p.Run(pixels / 16, pixels / 8, 512, 64, 512);
  } else {
    p.Run(0, pixels / 16, 781, 590, 781);
    p.Run(pixels / 16, pixels / 8, 243, 590, 243);
  }
  // At 1920 pixels the packets start at 240 and are 280 wide with gaps of 46, so the first burst
  // covers pixels 286 to 473. Frequencies run from 0.04 to 0.24 cycles per pixel.
  const uint32_t start = pixels / 8, packet = (pixels - start) / 6;
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t from = start + i * packet, gap = packet / 6;
    // HD packets sit between grey runs, SD packets on black.
    if (hd) p.Run(from, from + gap, 512, 502, 512);
    p.Burst(from + gap, from + packet - gap, 0.04 * (i + 1));
    if (hd) p.Run(from + packet - gap, from + packet, 512, 502, 512);
  }
  // This filters the bursts as well as the edges, which lowers the faster packets more: the first
  // keeps about 98 % of its swing, the sixth about 53 %.
  p.Soften();
  return p;
}

// A: grey with short bursts between flat runs. B: a continuous sweep.
Planes SweepA(uint32_t pixels) {
  Planes p(pixels);
  p.Run(0, pixels, 512, 502, 512);
  for (uint32_t i = 0; i < 4; ++i) {
    // Bursts start at 1/8, 3/8, 5/8 and 7/8 of the width. Their length holds whole or half cycles
    // (12 at 1920, 8 at 1280, 4.5 at 720), so they meet the grey at a zero crossing and need no
    // softening.
    const uint32_t at = pixels * (2 * i + 1) / 8;
    p.Burst(at, at + pixels / 16, 0.1);
  }
  return p;
}

Planes SweepB(uint32_t pixels) {
  Planes p(pixels);
  double phase = 0;
  for (uint32_t x = 0; x < pixels; ++x) {
    p.y[x] = int(std::lround(502 + 0.65 * 438 * std::sin(phase)));
    // The phase is summed pixel by pixel because the frequency changes along the line. It rises
    // from 0.005 to about 0.455 cycles per pixel, still below the limit of 0.5.
    phase += 2 * kPi * (0.005 + 0.45 * x / pixels);
  }
  return p;
}

Planes Flat(uint32_t pixels, int cb, int y, int cr) {
  Planes p(pixels);
  p.Run(0, pixels, cb, y, cr);
  return p;
}

Planes CheckPrime(uint32_t pixels) {
  Planes p = Flat(pixels, 0x300, 0x198, 0x300);
  // The only difference from the plain check line is the first luma sample, 400 instead of 0x198 =
  // 408.
  p.y[0] = 400;
  return p;
}

Planes FlatPluge(uint32_t pixels) {
  Planes p(pixels);
  p.Run(0, pixels / 2, 512, 502, 512);
  // The right half holds three blocks at luma 4, 64 and 124, that is 60 below black, black, and 60
  // above. The last block runs to the end of the line and takes any remainder of the division.
  const uint32_t block = (pixels - pixels / 2) / 3;
  p.Run(pixels / 2, pixels / 2 + block, 512, 4, 512);
  p.Run(pixels / 2 + block, pixels / 2 + 2 * block, 512, 64, 512);
  p.Run(pixels / 2 + 2 * block, pixels, 512, 124, 512);
  p.Soften();
  return p;
}

// The order must match the planes array in LineSet, which is filled by position. The compiler
// catches a wrong number of entries there, but not a wrong order. kLineKinds is the count and has
// to stay last.
enum LineKind {
  kBars100,
  kBars75,
  kRamp,
  kMultiburst,
  kSweepA,
  kSweepB,
  kCheckC,
  kCheckCPrime,
  kCheckD,
  kFlat,
  kFlatPluge,
  kLineKinds,
};

// The stored lines of one standard's width, each `words` long.
class LineSet {
 public:
  // Draws each kind of line at `pixels` wide and packs it at `storedPixels`, which may be wider.
  LineSet(uint32_t pixels, uint32_t words, bool sd625, uint32_t storedPixels) : words_(words) {
    const bool hd = pixels != 720;
    const Planes planes[kLineKinds] = {
        Bars(pixels, hd ? kBars100HD : kBars100SD),
        Bars(pixels, hd ? kBars75HD : kBars75SD),
        Ramp(pixels, hd),
        Multiburst(pixels, hd),
        SweepA(pixels),
        SweepB(pixels),
        Flat(pixels, 0x300, 0x198, 0x300),
        CheckPrime(pixels),
        Flat(pixels, 0x200, 0x110, 0x200),
        // The 525 flat line has its chroma one code low.
        hd || sd625 ? Flat(pixels, 512, 502, 512) : Flat(pixels, 511, 502, 511),
        FlatPluge(pixels),
    };
    for (int k = 0; k < kLineKinds; ++k) {
      // Black beyond the pattern's own pixels (the 2K lines) and in the
      // samples packing rounds up to.
      std::vector<uint16_t> samples(2 * storedPixels + 24, 0);
      Make10BitBlackLine(samples.data(), uint16_t(samples.size() / 2));
      const std::vector<uint16_t> line = planes[k].Samples();
      std::copy(line.begin(), line.end(), samples.begin());
      // Eight spare words give packing room to round up; the resize below then trims the line to
      // its stored length.
      lines_[k].assign(words_ + 8, 0);
      PackLineData(samples.data(), lines_[k].data(), storedPixels);
      lines_[k].resize(words_);
    }
  }
  // The pointer stays valid as long as this set exists, since lines_ is not changed after
  // construction.
  const uint32_t* Line(LineKind kind) const { return lines_[kind].data(); }

 private:
  uint32_t words_;
  std::vector<uint32_t> lines_[kLineKinds];
};

struct Range {
  uint32_t first, last;
  LineKind kind;
};
using Ranges = std::vector<Range>;

struct Built {
  // A deque, because Build keeps references to the sets while adding more. Growing a vector would
  // move them and leave those references dangling.
  std::deque<LineSet> sets;
  // Entries start zeroed, so slots that Build does not fill have a null line and are skipped when
  // drawing.
  SegmentTestPatternData patterns[kQMX2SegmentedPatterns] = {};
};

// The result is kept for the life of the program, since the pattern table points into the stored
// lines it owns.
Built* Build() {
  auto* b = new Built();
  const LineSet& l1080 = b->sets.emplace_back(1920, 1280, false, 1920);
  const LineSet& l720 = b->sets.emplace_back(1280, 864, false, 1280);
  const LineSet& l525 = b->sets.emplace_back(720, 480, false, 720);
  const LineSet& l625 = b->sets.emplace_back(720, 480, true, 720);
  // 2K lines hold a 1920-pixel pattern in 2048 stored pixels.
  const LineSet& l2K = b->sets.emplace_back(1920, 1376, false, 2048);
  // Indexed by the standard's value, as are the tables below, so their order must follow
  // QMX2Standard. 1080p shares the 1080 lines.
  const LineSet* byStandard[kQMX2SegmentStandards] = {&l1080, &l720, &l525, &l625, &l1080, &l2K};
  const uint32_t last[kQMX2SegmentStandards] = {1079, 719, 485, 575, 1079, 1555};

  const Ranges sweep[kQMX2SegmentStandards] = {
      {{0, 181, kSweepA}, {182, 901, kSweepB}, {902, 1079, kSweepA}},
      {{0, 120, kSweepA}, {121, 600, kSweepB}, {601, 719, kSweepA}},
      {{0, 340, kSweepA}, {341, 485, kSweepB}},
      {{0, 403, kSweepA}, {404, 575, kSweepB}},
      {{0, 181, kSweepA}, {182, 901, kSweepB}, {902, 1079, kSweepA}},
      {{0, 261, kSweepA}, {262, 1298, kSweepB}, {1299, 1555, kSweepA}},
  };
  const Ranges check1080 = {{0, 0, kCheckCPrime},
                            {1, 1, kCheckC},
                            {2, 2, kCheckCPrime},
                            {3, 542, kCheckC},
                            {543, 1079, kCheckD}};
  const Ranges check[kQMX2SegmentStandards] = {
      check1080,
      {{0, 1, kCheckCPrime}, {2, 360, kCheckC}, {361, 719, kCheckD}},
      {{0, 242, kCheckC}, {243, 485, kCheckD}},
      {{0, 287, kCheckC}, {288, 575, kCheckD}},
      check1080,
      {{0, 0, kCheckCPrime},
       {1, 1, kCheckC},
       {2, 2, kCheckCPrime},
       {3, 781, kCheckC},
       {782, 1555, kCheckD}},
  };
  // Multi pattern: bars 100 %, bars 75 %, ramp, multiburst, flat with PLUGE.
  const uint32_t multiEnds[kQMX2SegmentStandards][5] = {
      {215, 431, 647, 863, 1079}, {143, 287, 431, 575, 719},  {97, 195, 293, 389, 485},
      {115, 231, 347, 463, 575},  {215, 431, 647, 863, 1079}, {310, 621, 932, 1243, 1555}};
  // One kind per band. The bands are equal except that the last takes the remainder: 216 lines
  // each at 1080, but four of 311 and one of 312 at 2K.
  const LineKind multiKinds[5] = {kBars100, kBars75, kRamp, kMultiburst, kFlatPluge};

  const char* names[kQMX2SegmentedPatterns] = {"100% ColorBars", "75% ColorBars", "Ramp",
                                               "Multiburst",     "Linesweep",     "Check Field",
                                               "Flat Field",     "Multi Pattern"};
  // Entries 4, 5 and 7 are never read, because those patterns take their ranges from the tables
  // above; they only keep the others in position.
  const LineKind whole[kQMX2SegmentedPatterns] = {kBars100, kBars75, kRamp, kMultiburst,
                                                  kSweepA,  kCheckC, kFlat, kFlat};
  for (int n = 0; n < kQMX2SegmentedPatterns; ++n) {
    SegmentTestPatternData& data = b->patterns[n];
    data.name = names[n];
    for (int s = 0; s < kQMX2SegmentStandards; ++s) {
      Ranges ranges;
      if (n == 4) {
        ranges = sweep[s];
      } else if (n == 5) {
        ranges = check[s];
      } else if (n == 7) {
        for (int i = 0; i < 5; ++i) {
          // Each band starts one line after the end of the one before, so the second band at 1080
          // is 216 to 431.
          ranges.push_back({i == 0 ? 0 : multiEnds[s][i - 1] + 1, multiEnds[s][i], multiKinds[i]});
        }
      } else {
        ranges = {{0, last[s], whole[n]}};
      }
      for (size_t i = 0; i < ranges.size(); ++i) {
        // A list may have at most eight ranges, or it would run into the next standard's slots.
        // The longest here has five.
        data.segments[s * kQMX2SegmentsPerStandard + int(i)] = {
            ranges[i].first, ranges[i].last, byStandard[s]->Line(ranges[i].kind)};
      }
    }
  }
  return b;
}

}  // namespace

// Threads that arrive during the first call wait until the table is complete, and the returned
// pointer never goes stale.
const SegmentTestPatternData* QMX2SegmentTestPatterns() {
  static std::once_flag once;
  static Built* built = nullptr;
  std::call_once(once, [] { built = Build(); });
  return built->patterns;
}

// These lengths must agree with the word counts passed to the sets in Build.
uint32_t QMX2SegmentLineWords(QMX2Standard standard) {
  switch (standard) {
    case QMX2_STANDARD_1080:
    case QMX2_STANDARD_1080p: return 1280;
    case QMX2_STANDARD_720: return 864;
    case QMX2_STANDARD_525:
    case QMX2_STANDARD_625: return 480;
    case QMX2_STANDARD_2K: return 1376;
    default: return 0;
  }
}
