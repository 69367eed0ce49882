// Test patterns as the capture card object offers them: the list of names
// for the settings dialog and sending one to the capture channel. The
// rendering is the card's test-pattern object's; a pattern is sent through
// an object of its own opened on the same board, which closes again when
// the send is done.
#include <cstring>
#include <vector>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_test_pattern.h"

namespace {

constexpr const char* kPatternNotFound = "Test Pattern Not Found";
constexpr const char* kPatternNotSent = "Could Not Send Test Pattern";

// The names do not depend on the board, so the list is read from an object
// that never opens one.
std::vector<const char*> PatternNames() { return CQMX2TestPattern().GetTestPatternList(); }

// Settings every send uses: all three components, by DMA, into the
// capture channel in the caller's format.
void Prepare(CQMX2TestPattern& pattern, QMX2Channel channel, QMX2FrameBufferFormat format) {
  pattern.SetChannel(channel);
  pattern.SetDMAEnable(true);
  pattern.SetTestPatternFrameBufferFormat(format);
  pattern.SetSignalMask(7);
}

}  // namespace

// ---- The list ---------------------------------------------------------------------------------

int CQMX2Card2::GetNumberofTestPatterns() {
  if (!CheckOpen()) return 0;
  return static_cast<int>(PatternNames().size());
}

bool CQMX2Card2::GetTestPatternDescription(unsigned index, QMX2TestPatternDescription& desc) {
  desc = QMX2TestPatternDescription{};
  if (!CheckOpen()) {
    SetRecordText(desc.name, "Board Not Opened.");
    return false;
  }
  const std::vector<const char*> names = PatternNames();
  if (index >= names.size()) {
    SetRecordText(desc.name, "Test Pattern Not Found.");
    SetLastError(kPatternNotFound);
    return false;
  }
  SetRecordText(desc.name, names[index]);
  return true;
}

// ---- Sending ----------------------------------------------------------------------------------

bool CQMX2Card2::SendTestPattern(const char* name, QMX2FrameBufferFormat format) {
  if (!name) {
    SetLastError("Board Not Opened");
    return false;
  }
  if (!CheckOpen()) return false;
  CQMX2TestPattern pattern(GetBoardNumber(), false, GetBoardType(), false, nullptr, QMX2_CHANNEL1);
  bool listed = false;
  for (const char* entry : pattern.GetTestPatternList()) {
    if (std::strcmp(entry, name) == 0) {
      listed = true;
      break;
    }
  }
  if (!listed) {
    SetLastError(kPatternNotFound);
    return false;
  }
  Prepare(pattern, CaptureChannel(), format);
  if (!pattern.DownloadTestPattern(name)) {
    SetLastError(kPatternNotSent);
    return false;
  }
  return true;
}

bool CQMX2Card2::SendTestPattern(uint32_t index, QMX2FrameBufferFormat format) {
  if (!CheckOpen()) return false;
  CQMX2TestPattern pattern(GetBoardNumber(), false, GetBoardType(), false, nullptr, QMX2_CHANNEL1);
  if (index >= pattern.GetTestPatternList().size()) {
    SetLastError(kPatternNotFound);
    return false;
  }
  Prepare(pattern, CaptureChannel(), format);
  // The pattern is drawn in `format`, so the channel must read its frame
  // buffer that way and the outputs must be routed for it. A failing write
  // here shows in the picture, not in the result.
  SetFrameBufferFormat(CaptureChannel(), format, true);
  if (needsRoutingTable_) SetRoutingTableForOutput(format);
  if (!pattern.DownloadTestPattern(static_cast<uint16_t>(index))) {
    SetLastError(kPatternNotSent);
    return false;
  }
  return true;
}
