// CAvStream: an output stream of the player (the card, the monitor view or
// the dummy stream). The frame layer asks a stream only what a card frame
// needs to be sized: the picture size of the stream's current video format
// and the row pitch the card expects for a frame-buffer format. This base
// answers 0 to all three (no card); the player's card stream overrides them.
#pragma once

class CAvStream {
 public:
  CAvStream() = default;
  virtual ~CAvStream() = default;
  CAvStream(const CAvStream&) = delete;
  CAvStream& operator=(const CAvStream&) = delete;

  // Picture width in pixels and height in lines of a video format; -1 asks
  // for the stream's current format.
  virtual int QueryXResolution(int /*format*/) { return 0; }
  virtual int QueryYResolution(int /*format*/) { return 0; }
  // Bytes from one row to the next that the card expects for a frame of
  // this frame-buffer format at the current video format's standard; 0 when
  // there is no card or its format cannot be read.
  virtual int QueryLayoutPitch(int /*frameBufferFormat*/, int /*width*/, int /*height*/) {
    return 0;
  }
};
