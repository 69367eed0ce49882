// CAvStreamWindow: the output stream that shows played frames in the
// host's program monitor. Each record the engine sends is copied, scaled
// once to the monitor's size with its LUT and overlay applied, and kept
// (the last kKeptFrames of them); asked to show a frame offset, the stream
// draws the kept copy nearest to it into the host's view.
//
// Two locks that are never held together: one guards what the host said
// about the display, the other the kept copies. Scaling a copy happens
// outside both.
#pragma once

#include <cstdint>

#include "foundation/util_lock.h"
#include "player/av_stream.h"
#include "hostsdk/pr_player.h"
#include "player/linked_list.h"

class CPlayRec;

class CAvStreamWindow : public CAvStream {
 public:
  static constexpr int kKeptFrames = 20;
  static constexpr unsigned kNoOffset = 0xFFFFFFFFu;

  CAvStreamWindow();
  ~CAvStreamWindow() override;

  void Close() override;
  // Keeps the view and the picture's place; an odd width is made even.
  long SetDisp(void* displayPosition) override;
  // Keeps the record; -1 for a display type the monitor does not take
  // (still kept), 0 otherwise and for null (nothing kept).
  long SetDispType(void* displayType) override;
  long SetView(void* viewRectangle) override;
  bool QuerySupportsRgb(int width, int height) override;
  // One layout: 8-bit ARGB (frame-buffer format 2), either row order.
  int QueryLayoutCount(int width, int height) override;
  int QueryLayoutFormat(int layout, int width, int height) override;
  int QueryLayoutPitch(int frameBufferFormat, int width, int height) override;
  bool QuerySupportsBottomToTop(int layout, int width, int height) override;
  unsigned QueryFramesOut() override;
  unsigned QueryFrameStamp() override;
  void Reset() override;
  // Keeps a monitor-size copy of the record's picture, LUT and overlay.
  bool Cache(CPlayRec* record) override;
  // Draws the kept copy nearest to `offset` (kNoOffset: the oldest).
  void Play(unsigned offset, void* hostData) override;
  using CAvStream::Play;
  void Redraw(void* hostData) override;
  unsigned Stop(bool drain, CUtilTime* time) override;

  // Makes the copy's picture opaque in the layout Draw shows.
  virtual void Prep(CPlayRec* record, const pmDisplayPos& position);
  // Draws the copy's picture into the view when the monitor shows
  // composite video (displayType as the host last gave it).
  virtual void Draw(CPlayRec* record, const pmDisplayPos& position, int32_t displayType,
                    void* hostData);
  // Gives a copy without a picture a black one, then applies its LUT and
  // draws its overlay.
  virtual void Render(CPlayRec* record, const pmDisplayPos& position);

  // The offset last drawn (kNoOffset after Reset) and the copies kept.
  unsigned QueryLastShownOffset();
  int QueryKeptCount();

 private:
  // What the host last said about the display, copied under its lock.
  void ReadDisplay(pmDisplayPos* position, int32_t* displayType);
  void DeleteKept();  // caller holds the list lock

  CUtilCritSec mDisplayLock;
  pmDisplayPos mPosition{};
  pmVideoDisplayType mDisplayType{};
  CUtilCritSec mListLock;
  unsigned mFramesOut = 0;
  LinkedList mKept;
  unsigned mLastShown = kNoOffset;
};
