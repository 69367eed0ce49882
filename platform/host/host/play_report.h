// What a play put out, counted the same way wherever it is reported
// (qor-host play, bench_player): from what each output vertical of the card
// showed, the sequence's frames shown, repeated by the cadence's plan or
// late, dropped, sent with part of their picture, and the verticals that
// found the card's ring empty.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// How the card's rate relates to the sequence's: each sequence frame shows
// for num/den verticals (1/1, 2/1, or 5/2 in the three-and-two cadence).
struct Cadence {
  int64_t num = 1;
  int64_t den = 1;
  // Verticals of the r-th frame sent (the cadence starts with its longer
  // turn).
  int64_t Verticals(int64_t r) const { return num == 5 ? (r % 2 == 0 ? 3 : 2) : num / den; }
  // The frame sent, counted from the play's first, whose turn the t-th
  // frame the card takes from its ring belongs to.
  int64_t FrameAt(int64_t t) const { return t * den / num; }
  // Whether the t-th frame the card takes is the first of a frame's turn.
  bool StartsFrame(int64_t t) const { return t == 0 || FrameAt(t) != FrameAt(t - 1); }
};

// What one output vertical of the card showed: a frame the card took from
// its ring (which frame of the sequence, and whether it came with all its
// picture), or none (an underrun: the frame before shows again).
struct OutputVertical {
  bool fresh = false;
  uint32_t offset = 0;
  bool partial = false;  // fewer bytes than the picture takes: a low-bandwidth transfer
};

// The figures of one play.
struct PlayFigures {
  int64_t verticals = 0;       // up to the one that took the play's last frame
  int64_t shown = 0;           // frames of the sequence that went out
  int64_t cadenceRepeats = 0;  // frames the card took again by the cadence's plan
  int64_t lateRepeats = 0;     // frames sent again where the cadence moved on
  int64_t dropped = 0;         // frames of the sequence that never went out
  int64_t lowBandwidth = 0;    // frames that came with part of their picture
  int64_t underruns = 0;       // verticals that found the ring empty
  // Nothing went out late, twice unplanned, in part, or not at all.
  bool Clean() const {
    return lateRepeats == 0 && dropped == 0 && lowBandwidth == 0 && underruns == 0;
  }
};

// The figures of a play of `frames` frames from what its verticals showed.
// The cadence is counted by the frames the card took, whatever verticals
// found its ring empty between them; the verticals after the last frame
// taken (while the player stops) show that frame on and are no underruns.
PlayFigures CountPlay(const std::vector<OutputVertical>& verticals, int64_t frames,
                      const Cadence& cadence);

// Whether a card stepped in real time kept its rate of `rate` verticals a
// second: its `verticals`-th vertical, due verticals / rate seconds after
// its clock started, came `seconds` after. The last vertical may be late
// by one period (the stepping thread woke late once, and the verticals
// before it caught up); later than that and than half a percent of the
// play, the card ran at another rate than its format's.
bool KeptRate(int64_t verticals, double seconds, double rate);

}  // namespace host
