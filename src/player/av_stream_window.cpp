/*
 * Keeps a short list of ready-drawn copies of recent frames and paints the one nearest to a
 * requested offset into the host's view. Cache scales a frame to the display size, applies its LUT
 * and display list and puts the copy at the head of the list; Play chooses a copy and Draw paints
 * it. One lock guards the display position and type, another the list and its counters. Where both
 * are held, the list lock is taken first, and new code must keep that order.
 */
#include "player/av_stream_window.h"

#include <cstring>

#include "device/qmx2_enums.h"
#include "foundation/util_close.h"
#include "foundation/view_functions.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "player/play_rec.h"
#include "ui/graphics_context.h"

namespace {

// The display types the monitor takes; it draws in kPmDisplayComposite only.
bool IsDisplayTypeTaken(int32_t type) {
  // Types 8 and 11 are accepted, so the host gets no error for them, but Draw paints nothing while
  // one is set.
  return type == 8 || type == kPmDisplayComposite || type == 11;
}

// The caller owns the copy. Null gives null, so a record without a LUT or display list yields a
// copy without one.
template <typename T>
T* CopyOf(T* source) {
  if (!source) return nullptr;
  T* copy = new T();
  copy->Open();
  copy->Copy(source);
  return copy;
}

// A monitor picture of the display size, opaque black until drawn over; null
// when the display has no size yet.
CUtilFrame* NewMonitorFrame(const pmDisplayPos& position) {
  // The owner frees the frame on the early return; release hands it to the caller on success.
  CUtilFrameOwner frame = MakeUtilFrame(kUtilFrameTypeGui, nullptr);
  if (!frame || !frame->Open(position.width, position.height) || !frame->QueryBuffer())
    return nullptr;
  frame->Fill(0, 0, 0, 1);
  return frame.release();
}

}  // namespace

CAvStreamWindow::CAvStreamWindow() { mDisplayType.displayType = kPmDisplayComposite; }

CAvStreamWindow::~CAvStreamWindow() {
  CUtilCritSecAuto lock(mListLock);
  DeleteKept();
}

// The caller must hold the list lock, as the destructor, Close and Reset do. The loop ends when
// the empty list pops null.
void CAvStreamWindow::DeleteKept() {
  while (auto* record = static_cast<CPlayRec*>(mKept.PopTail())) CloseAndDelete(record);
}

void CAvStreamWindow::Close() {
  {
    // The inner block releases the list lock before the base class closes.
    CUtilCritSecAuto lock(mListLock);
    DeleteKept();
  }
  CAvStream::Close();
}

long CAvStreamWindow::SetDisp(void* displayPosition) {
  if (!displayPosition) return 0;
  pmDisplayPos position;
  std::memcpy(&position, displayPosition, sizeof position);
  // Clearing the lowest bit turns 641 into 640. A width of 1 becomes 0, which counts as no size.
  position.width &= ~1;  // kept even for the 4:2:2 scalers
  CUtilCritSecAuto lock(mDisplayLock);
  mPosition = position;
  return 0;
}

long CAvStreamWindow::SetDispType(void* displayType) {
  if (!displayType) return 0;
  pmVideoDisplayType record;
  std::memcpy(&record, displayType, sizeof record);
  CUtilCritSecAuto lock(mDisplayLock);
  // The type is stored even when the result is -1; Draw then paints nothing until a drawable type
  // is set.
  mDisplayType = record;
  return IsDisplayTypeTaken(record.displayType) ? 0 : -1;
}

long CAvStreamWindow::SetView(void*) { return 0; }

void CAvStreamWindow::ReadDisplay(pmDisplayPos* position, int32_t* displayType) {
  CUtilCritSecAuto lock(mDisplayLock);
  if (position) *position = mPosition;
  if (displayType) *displayType = mDisplayType.displayType;
}

bool CAvStreamWindow::QuerySupportsRgb(int, int) { return true; }
int CAvStreamWindow::QueryLayoutCount(int, int) { return 1; }
int CAvStreamWindow::QueryLayoutFormat(int, int, int) { return QMX2_FBF_ARGB; }
int CAvStreamWindow::QueryLayoutPitch(int, int width, int) { return width * 8; }
bool CAvStreamWindow::QuerySupportsBottomToTop(int, int, int) { return true; }

unsigned CAvStreamWindow::QueryFramesOut() {
  CUtilCritSecAuto lock(mListLock);
  return mFramesOut;
}

unsigned CAvStreamWindow::QueryFrameStamp() { return 0; }

unsigned CAvStreamWindow::QueryLastShownOffset() {
  CUtilCritSecAuto lock(mListLock);
  return mLastShown;
}

int CAvStreamWindow::QueryKeptCount() {
  CUtilCritSecAuto lock(mListLock);
  return mKept.QueryCount();
}

void CAvStreamWindow::Reset() {
  CUtilCritSecAuto lock(mListLock);
  mFramesOut = 0;
  mLastShown = kNoOffset;
  DeleteKept();
}

// A record without a picture is accepted and nothing is kept. The slow work, scaling and drawing,
// happens on a private copy outside the list lock, so painting waits just for the insertion.
bool CAvStreamWindow::Cache(CPlayRec* record) {
  pmDisplayPos position;
  ReadDisplay(&position, nullptr);
  CUtilFrame* source = record ? record->QueryFrame(0) : nullptr;
  if (!source) return true;

  auto* copy = new CPlayRec();
  copy->Open();
  // The picture starts black, so that a source the scaler cannot read shows
  // black rather than whatever the new buffer held.
  if (CUtilFrame* frame = NewMonitorFrame(position)) {
    frame->Scale(source, true);
    copy->SetFrame(frame, 0);
  }
  copy->SetFrameOffset(record->QueryFrameOffset());
  copy->SetLut(CopyOf(record->QueryLut()));
  copy->SetDisplayList(CopyOf(record->QueryDisplayList()));
  Prep(copy, position);
  Render(copy, position);

  CUtilCritSecAuto lock(mListLock);
  // New copies enter at the head, so the tail is the oldest. Making room first keeps the list
  // within kKeptFrames. The frame counter below is not reduced for copies dropped here.
  if (mKept.QueryCount() >= kKeptFrames) {
    auto* oldest = static_cast<CPlayRec*>(mKept.PopTail());
    CloseAndDelete(oldest);
  }
  mKept.PushHead(copy);
  ++mFramesOut;
  return true;
}

void CAvStreamWindow::Prep(CPlayRec* record, const pmDisplayPos& position) {
  CUtilFrame* frame = record ? record->QueryFrame(0) : nullptr;
  if (!frame || !frame->QueryBuffer() || !position.view || position.width == 0 ||
      position.height == 0)
    return;
  // The preview is shown as an image without alpha: its fourth byte is made
  // opaque, whatever the scaler left there.
  for (int y = 0; y < frame->QueryHeight(); ++y) {
    uint8_t* row = frame->QueryScan(y);
    // Pixels are four bytes wide, so the pixel at x = 2 has its fourth byte at index 11.
    for (int x = 0; x < frame->QueryWidth(); ++x) row[4 * x + 3] = 0xFF;
  }
}

void CAvStreamWindow::Render(CPlayRec* record, const pmDisplayPos& position) {
  if (!record) return;
  // A second try at a black picture, so that the LUT and display list have something to draw on.
  // It fails again while the display has no size.
  if (!record->QueryFrame(0)) {
    if (CUtilFrame* frame = NewMonitorFrame(position)) record->SetFrame(frame, 0);
  }
  CUtilFrame* frame = record->QueryFrame(0);
  if (!frame) return;
  // The LUT goes first, so that what the display list draws keeps its own colours.
  if (CUtilLut* lut = record->QueryLut()) frame->ApplyLut(lut);
  if (CUtilDisplayList* list = record->QueryDisplayList())
    frame->ApplyDisplayList(position.view, list);
}

void CAvStreamWindow::Play(unsigned offset, void* hostData) {
  pmDisplayPos position;
  int32_t displayType = 0;
  ReadDisplay(&position, &displayType);

  CUtilCritSecAuto lock(mListLock);
  CPlayRec* chosen = nullptr;
  if (offset == kNoOffset) {
    // Without an offset the oldest kept copy is shown.
    chosen = static_cast<CPlayRec*>(mKept.QueryTail());
  } else {
    unsigned best = 0;
    for (LinkedListItem* item = mKept.QueryHead(); item; item = item->QueryNext()) {
      auto* record = static_cast<CPlayRec*>(item);
      const unsigned at = record->QueryFrameOffset();
      // Subtracting the smaller from the larger keeps the unsigned result from wrapping. With 12,
      // 10 and 8 kept, newest first, a request for 11 takes 12 at distance 1; 10 is equally near
      // and does not replace it.
      const unsigned distance = at > offset ? at - offset : offset - at;
      if (distance == 0) {
        chosen = record;
        break;
      }
      // Walking from the newest, strictly nearer replaces: among equals the
      // newest stays.
      if (!chosen || distance < best) {
        chosen = record;
        best = distance;
      }
    }
  }
  if (chosen) mLastShown = chosen->QueryFrameOffset();
  // Drawn under the list lock, so that Cache or Reset cannot delete the chosen record meanwhile.
  Draw(chosen, position, displayType, hostData);
}

void CAvStreamWindow::Redraw(void* hostData) {
  CUtilCritSecAuto lock(mListLock);
  // Play takes the list lock again, so the lock must allow a second entry by the same thread.
  Play(mLastShown, hostData);
}

unsigned CAvStreamWindow::Stop(bool, CUtilTime*) { return 0; }

void CAvStreamWindow::Draw(CPlayRec* record, const pmDisplayPos& position, int32_t displayType,
                           void*) {
  CUtilFrame* frame = record ? record->QueryFrame(0) : nullptr;
  if (!position.view || position.width == 0 || position.height == 0 ||
      displayType != kPmDisplayComposite || !frame || !frame->QueryBuffer())
    return;
  ui::GraphicsContext* context = getCGContextRefFromNSView(position.view);
  if (!context) return;
  const ui::Rect bounds = getNSViewFrame(position.view);
  const bool flip = frame->QueryBottomToTop();
  if (flip) {
    // Rows stored bottom first: turn the picture over within the view.
    context->SaveGState();
    // Together the three steps map y to twice the origin plus the height minus y: with origin 10
    // and height 100, 10 becomes 110 and 110 becomes 10.
    context->TranslateCTM(bounds.origin.x, bounds.origin.y + bounds.size.height);
    context->ScaleCTM(1, -1);
    context->TranslateCTM(-bounds.origin.x, -bounds.origin.y);
  }
  // The copy's own size: it was made at the display size of its time, and
  // the host may have resized the display since.
  context->DrawImage(bounds, frame->QueryBuffer(), frame->QueryWidth(), frame->QueryHeight(),
                     frame->QueryPitch(), ui::PixelOrder::kBGRA);
  // Undoes the turn, which would otherwise apply to later drawing in the same context.
  if (flip) context->RestoreGState();
  context->Flush();
}
