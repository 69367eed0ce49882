#include "host/play_report.h"

#include <algorithm>

namespace host {

PlayFigures CountPlay(const std::vector<OutputVertical>& verticals, int64_t frames,
                      const Cadence& cadence) {
  PlayFigures f;
  std::vector<bool> seen(size_t(std::max<int64_t>(frames, 0)), false);
  size_t end = verticals.size();
  while (end > 0 && !verticals[end - 1].fresh) --end;
  int64_t taken = 0;
  const OutputVertical* last = nullptr;
  for (size_t i = 0; i < end; ++i) {
    const OutputVertical& out = verticals[i];
    ++f.verticals;
    if (!out.fresh) {
      ++f.underruns;
      continue;
    }
    if (out.offset < seen.size()) seen[out.offset] = true;
    if (out.partial) ++f.lowBandwidth;
    // A vertical that found the ring empty takes no turn of the cadence:
    // the frame after it is the next the card took.
    if (last && last->offset == out.offset) {
      if (cadence.FrameAt(taken) == cadence.FrameAt(taken - 1))
        ++f.cadenceRepeats;
      else
        ++f.lateRepeats;
    }
    last = &out;
    ++taken;
  }
  for (bool s : seen) s ? ++f.shown : ++f.dropped;
  return f;
}

bool KeptRate(int64_t verticals, double seconds, double rate) {
  if (verticals <= 0 || rate <= 0) return true;
  const double due = double(verticals) / rate;
  return seconds - due <= 1.0 / rate + 0.005 * due;
}

}  // namespace host
