// The stored lines of the colour-bar family of test patterns (patterns 0-7)
// and the line ranges each standard repeats them over. Each stored line is
// one packed 10-bit 4:2:2 line (v210 words) of its standard's width; a
// pattern is drawn by copying each entry's line onto every line of its
// range, counted from the first active line.
#pragma once

#include <cstdint>

#include "device/qmx2_enums.h"

constexpr int kQMX2SegmentedPatterns = 8;
constexpr int kQMX2SegmentsPerStandard = 8;
constexpr int kQMX2SegmentStandards = 6;  // 1080, 720, 525, 625, 1080p, 2K

struct TestPatternSegment {
  uint32_t firstLine;    // inclusive, from the first active line
  uint32_t lastLine;     // inclusive
  const uint32_t* line;  // null: an empty entry
};

struct SegmentTestPatternData {
  const char* name;
  TestPatternSegment segments[kQMX2SegmentStandards * kQMX2SegmentsPerStandard];
};

// The eight patterns in pattern order; built on first use, then constant.
const SegmentTestPatternData* QMX2SegmentTestPatterns();

// Words in one stored line of a standard: 1280 for 1080 and 1080p, 864 for
// 720, 480 for 525 and 625, 1376 for 2K (a 1080 line, black beyond its
// 1920 pixels); 0 for any other standard.
uint32_t QMX2SegmentLineWords(QMX2Standard standard);
