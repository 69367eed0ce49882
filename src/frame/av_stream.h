// CAvStreamLayout: what a card frame asks of the output stream it is made
// for. A card frame (kind 4, CUtilFrameQor) takes the picture size of the
// stream's current format and the bytes per row the stream lays its
// frame-buffer format out with; nothing else of a stream reaches the frame
// layer. The player's output streams (CAvStream, player/av_stream.h) are
// of this kind and answer as their card does. The base has no card: no
// size and no pitch.
#pragma once

class CAvStreamLayout {
 public:
  CAvStreamLayout() = default;
  virtual ~CAvStreamLayout();
  CAvStreamLayout(const CAvStreamLayout&) = delete;
  CAvStreamLayout& operator=(const CAvStreamLayout&) = delete;

  // Picture width in pixels and height in lines of a format of the
  // stream's list; -1 is the current format. 0 when unknown.
  virtual int QueryXResolution(int format);
  virtual int QueryYResolution(int format);
  // The bytes per row of a frame-buffer format at the current video format
  // (0 when there is no card or its format is not known).
  virtual int QueryLayoutPitch(int frameBufferFormat, int width, int height);
};
