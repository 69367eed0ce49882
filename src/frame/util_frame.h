// CUtilFrame: the one picture object of the system. A width, a height, a
// row pitch, a pixel-format value (a card frame-buffer format or a
// four-character code) and pixels that the frame may own.
//
// Seven kinds exist, made by CUtilFrame::Factory: they differ in how a
// picture gets into them (their Open) and in a few operations. Owned
// buffers start on a 128-byte boundary. Operations that need pixels do
// nothing on a frame without a buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/pixel_format_tables.h"

class CSweetPea;
class CUtilColor;
class CUtilDisplayList;
class CUtilLut;
class CUtilPoint;
class CUtilRect;

// One layout a card output stream accepts.
struct UtilFrameLayout {
  uint32_t format;  // card frame-buffer format
  int32_t pitch;    // bytes per row
  bool bottomToTop;
};

class CUtilFrame {
 public:
  CUtilFrame();
  virtual ~CUtilFrame();
  CUtilFrame(const CUtilFrame&) = delete;
  CUtilFrame& operator=(const CUtilFrame&) = delete;

  // A new frame of the kind (1 to 7), given the suites and its type; null
  // for any other value. The caller closes and deletes it (CUtilFrameOwner
  // below does).
  static CUtilFrame* Factory(UtilFrameType type, CSweetPea* suites);

  // ---- Opening (true on success; the base forms below the line answer
  // false and are the kinds' own) ----
  virtual bool Open(void* data, int length, bool flag);
  virtual bool Open(void* stream, int format);
  virtual bool Open(int width, int height);
  // A buffer of `like`'s size and pitch, and its format (not its pixels).
  virtual bool Open(CUtilFrame* like);
  virtual bool Open(int width, int height, int pitch, unsigned int format, int minimumBytes);
  virtual bool Open(int width, int height, int pitch, unsigned int format, int minimumBytes,
                    bool bottomToTop);
  // Frees the owned buffer.
  virtual void Close();

  // ---- Operations ----
  virtual void ApplyLut(CUtilLut* lut);
  // Crops, offsets and optionally flips this frame into `destination` as
  // the host's transform effect asks ([1] left, [2] right, [3] top, [4]
  // bottom crop, [7], [8] offsets, all percent; [11] flip).
  virtual void ApplyTransform(CUtilFrame* destination, float* parameters);
  // Fills with a colour when the host's utility effect asks ([3] switch,
  // [4..6] red, green, blue in percent).
  virtual void ApplyUtility(float* parameters);
  virtual void ApplyTest(int unused);
  // Draws the outline rectangles (type 3) of the list; the view is unused.
  virtual void ApplyDisplayList(void* view, CUtilDisplayList* list);
  // Converts `source` into this frame's format and size, centring it and
  // shifting it a line between opposite field orders. False when no
  // conversion exists or nothing could be written.
  virtual bool Copy(CUtilFrame* source, bool unused);
  virtual bool Scale(CUtilFrame* source, bool oneField);
  // Components in 0..1.
  virtual void Fill(float red, float green, float blue, float alpha);
  // Reverses the rows in memory (the bottom-to-top flag stays).
  virtual void Flip();
  // Fills the rectangle (rows top..bottom inclusive, columns left..right
  // exclusive), or draws its outline `thickness` pixels wide.
  virtual void DrawRect(CUtilRect* rect, CUtilPoint* thickness, CUtilColor* colour, bool outline);

  // ---- Queries and setters ----
  virtual uint8_t* QueryScan(int row, unsigned int* format);
  // Row `row` in memory order, or null outside the frame.
  virtual uint8_t* QueryScan(int row);
  virtual int QueryWidth();
  virtual int QueryHeight();
  virtual int QueryPitch();
  virtual void QueryRect(CUtilRect* rect);
  virtual void SetFrameType(UtilFrameType type);
  virtual void SetSuites(CSweetPea* suites);
  // Points the pixels `offset` bytes into the owned buffer.
  virtual void SetBitmapOffset(int offset);
  virtual void SetFormat(unsigned int format);
  virtual uint8_t* QueryBuffer();
  virtual char* QueryBuffer2();
  virtual int QueryBufferSize();
  virtual bool QueryBottomToTop();
  virtual bool QueryTopToBottom();
  virtual bool QueryIsSameResolution(int width, int height);
  virtual unsigned int QueryFormat();
  // The card format that holds this frame's pixels without conversion.
  virtual bool QueryQorFormat(unsigned int* cardFormat);
  // The index of the card layout to convert this frame into, or -1;
  // plainCopy tells whether the conversion is a plain copy.
  virtual int FindClosestLayout(UtilFrameLayout* layouts, int count, bool* plainCopy);
  virtual void SetFieldType(int fieldType);
  virtual int QueryFieldType();
  virtual void SetMasterResolution(int width, int height);
  // The full-size resolution of a reduced render (the frame's own size
  // when none was set, and then false).
  virtual bool QueryMasterResolution(int* width, int* height);
  // An owned buffer of max(height x pitch, minimumBytes) bytes. Refuses a
  // negative size and a pitch too small for a row of the frame's format.
  virtual bool OpenRaw(int width, int height, int pitch, int minimumBytes);
  // length + 128 bytes; the block through `allocation`, its first 128-byte
  // boundary through `aligned`. Null when there is no memory.
  virtual char* AllocateAligned(char** allocation, void** aligned, int length);
  // A reduced BGRA render scaled up to its master size and centred.
  virtual bool ExpandAndCenter(CUtilFrame* source);

  // ---- Table lookups ----
  // Bytes per row of a media pixel type at a width (0 for unknown types).
  static int FindPitchByType(unsigned int code, int width);
  // The host layouts that convert into `target`, in table order.
  static int FindAdobeSourcesForFourcc(unsigned int* sources, int capacity, unsigned int target);
  // The frame kind that wraps a picture of the layout, or 0.
  static int FindClosestFrameType(unsigned int code);
  // Whether the layout converts into one of the card's Y'CbCr formats.
  static bool QueryCanProduceYuv(unsigned int code);
  static bool QueryCanCopy(int sourceWidth, int sourceHeight, int destinationWidth,
                           int destinationHeight, bool scaled);

 protected:
  // OpenRaw with the pitch judged against `format` (which the caller is
  // about to give the frame).
  bool OpenRawAs(unsigned int format, int width, int height, int pitch, int minimumBytes);
  // Frees the owned buffer and forgets the pixels.
  void FreeBuffer();

  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mPitch = 0;
  bool mBottomToTop = false;
  uint8_t* mBitmap = nullptr;
  char* mAllocation = nullptr;
  UtilFrameType mFrameType = kUtilFrameTypeNone;
  CSweetPea* mSuites = nullptr;
  uint32_t mFormat;
  int32_t mFieldType = 0;
  bool mMasterValid = false;
  int32_t mMasterWidth = 0;
  int32_t mMasterHeight = 0;
};

// The owner of a frame object: closes and deletes it when it goes.
struct CUtilFrameCloser {
  void operator()(CUtilFrame* frame) const {
    if (!frame) return;
    frame->Close();
    delete frame;
  }
};
using CUtilFrameOwner = std::unique_ptr<CUtilFrame, CUtilFrameCloser>;

// A new frame of the kind, owned (null as Factory).
inline CUtilFrameOwner MakeUtilFrame(UtilFrameType type, CSweetPea* suites) {
  return CUtilFrameOwner(CUtilFrame::Factory(type, suites));
}
