// CUtilFrameGui (frame kind 3): the preview picture the monitor view shows,
// 8-bit B, G, R, A (card format 2). A card frame is scaled into it, the
// frame's LUT applied in software, and the overlay drawn as text and
// stroked rectangles.
#pragma once

#include "frame/util_frame.h"

class CUtilFrameGui : public CUtilFrame {
 public:
  CUtilFrameGui() = default;
  ~CUtilFrameGui() override = default;

  using CUtilFrame::Open;
  // A width x height BGRA picture (format 2).
  bool Open(int width, int height) override;
  void ApplyLut(CUtilLut* lut) override;
  // Text (white on a black outline, "Helvetica" 16) and type-2 rectangles;
  // the view is unused.
  void ApplyDisplayList(void* view, CUtilDisplayList* list) override;
  // Scales a frame whose pixels are in a card format into the preview;
  // with oneField from every other line. False for an empty preview or a
  // source without a card format; true, drawing nothing, when the card
  // format has no preview scaler.
  bool Scale(CUtilFrame* source, bool oneField) override;
};
