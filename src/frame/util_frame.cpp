// The frame object: construction, the factory, opening and closing, the
// queries, and the lookups that read the pixel-format tables.
#include "frame/util_frame.h"

#include <climits>
#include <cstdint>
#include <new>

#include "device/qmx2_enums.h"
#include "foundation/util_rect.h"
#include "frame/ip_kernels_copy.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_frame_dv.h"
#include "frame/util_frame_gui.h"
#include "frame/util_frame_pelion.h"
#include "frame/util_frame_pix.h"
#include "frame/util_frame_pix_mpeg.h"
#include "frame/util_frame_qor.h"

namespace {

// Must stay a power of two, because AllocateAligned rounds with a mask built from it. It is also
// the slack added to each block: rounding up skips at most 127 bytes, so the full length still
// fits behind the aligned address.
constexpr int kAlignment = 128;

// Leans on the numeric order of the card formats: all values below QMX2_FBF_ARGB count as Y'CbCr,
// and the YUY2 layout, which does not sort there, is named on its own.
bool IsYuvCardFormat(uint32_t target) {
  return target < QMX2_FBF_ARGB || target == QMX2_FBF_8BIT_YCBCR_YUY2;
}

}  // namespace

CUtilFrame::CUtilFrame() : mFormat(kPixFmt_badf) {}

// FreeBuffer is called directly rather than through Close, so the pixels go even when a derived
// Close, such as that of CUtilFrameDv, keeps them.
CUtilFrame::~CUtilFrame() { FreeBuffer(); }

// Allocation failure gives null instead of an exception. The new frame has no buffer until one of
// its Open forms succeeds, and the suites pointer is only stored, never deleted here.
CUtilFrame* CUtilFrame::Factory(UtilFrameType type, CSweetPea* suites) {
  CUtilFrame* frame = nullptr;
  switch (type) {
    case kUtilFrameTypePix: frame = new (std::nothrow) CUtilFramePix(); break;
    case kUtilFrameTypePixMpeg: frame = new (std::nothrow) CUtilFramePixMpeg(); break;
    case kUtilFrameTypeGui: frame = new (std::nothrow) CUtilFrameGui(); break;
    case kUtilFrameTypeQor: frame = new (std::nothrow) CUtilFrameQor(); break;
    case kUtilFrameTypeDv: frame = new (std::nothrow) CUtilFrameDv(); break;
    case kUtilFrameTypePelion: frame = new (std::nothrow) CUtilFramePelion(); break;
    case kUtilFrameTypePlain: frame = new (std::nothrow) CUtilFrame(); break;
    default: return nullptr;
  }
  if (frame == nullptr) return nullptr;
  frame->SetSuites(suites);
  frame->SetFrameType(type);
  return frame;
}

// ---- Opening and closing -----------------------------------------------------

bool CUtilFrame::Open(void*, int, bool) { return false; }
bool CUtilFrame::Open(void*, int) { return false; }
bool CUtilFrame::Open(int, int) { return false; }
bool CUtilFrame::Open(int, int, int, unsigned int, int) { return false; }
bool CUtilFrame::Open(int, int, int, unsigned int, int, bool) { return false; }

bool CUtilFrame::Open(CUtilFrame* like) {
  if (like == nullptr) return false;
  // Taken over before OpenRaw, which judges the pitch against mFormat.
  mFormat = like->QueryFormat();
  return OpenRaw(like->QueryWidth(), like->QueryHeight(), like->QueryPitch(), 0);
}

void CUtilFrame::Close() { FreeBuffer(); }

// Safe to repeat, since deleting null does nothing. mBitmap points into the block and must be
// cleared with it; the size members keep their values, so code that touches pixels tests mBitmap
// and not the size.
void CUtilFrame::FreeBuffer() {
  delete[] mAllocation;
  mAllocation = nullptr;
  mBitmap = nullptr;
}

char* CUtilFrame::AllocateAligned(char** allocation, void** aligned, int length) {
  // The upper limit keeps length plus the slack within an int. A refused length returns before
  // either output is written, so OpenRawAs has both pointers null beforehand.
  if (length < 0 || length > INT_MAX - kAlignment) return nullptr;
  char* block = new (std::nothrow) char[static_cast<size_t>(length) + kAlignment];
  if (allocation) *allocation = block;
  if (aligned) {
    *aligned = nullptr;
    if (block != nullptr) {
      const uintptr_t address = reinterpret_cast<uintptr_t>(block);
      // Adds 127 and clears the low seven bits: address 1000 becomes 1024, and 1024 stays 1024.
      const uintptr_t rounded = (address + kAlignment - 1) & ~uintptr_t(kAlignment - 1);
      *aligned = block + (rounded - address);
    }
  }
  return block;
}

bool CUtilFrame::OpenRaw(int width, int height, int pitch, int minimumBytes) {
  return OpenRawAs(mFormat, width, height, pitch, minimumBytes);
}

// All arguments are checked before FreeBuffer, so a refused request leaves the earlier picture
// intact; only a failed allocation loses it. The format serves the pitch check alone, and the
// caller sets mFormat itself.
bool CUtilFrame::OpenRawAs(unsigned int format, int width, int height, int pitch,
                           int minimumBytes) {
  if (width < 0 || height < 0 || pitch < 0 || minimumBytes < 0) return false;
  // A pitch that cannot hold a row would let every kernel write past the
  // buffer (a card stream with no video format answers a pitch of 0).
  const int rowBytes = PixelFormatMinRowBytes(format, width);
  // A negative rowBytes means the format has no known row size; then only a zero pitch for a
  // non-empty picture is refused.
  if (rowBytes >= 0 ? pitch < rowBytes : (pitch == 0 && width > 0 && height > 0)) return false;
  // Computed in 64 bits so that the limit below sees the true size: 65536 rows of 65536 bytes
  // would wrap to 0 in 32 bits.
  int64_t bytes = int64_t{height} * pitch;
  if (bytes < minimumBytes) bytes = minimumBytes;
  if (bytes > INT_MAX - kAlignment) return false;
  // Opening again gives back the buffer of the earlier open.
  FreeBuffer();
  void* aligned = nullptr;
  if (AllocateAligned(&mAllocation, &aligned, static_cast<int>(bytes)) == nullptr) return false;
  mBitmap = static_cast<uint8_t*>(aligned);
  mWidth = width;
  mHeight = height;
  mPitch = pitch;
  return true;
}

// ---- Queries and setters -------------------------------------------------------

uint8_t* CUtilFrame::QueryScan(int row, unsigned int* format) {
  // Written even when the row turns out to be outside the frame and null is returned.
  if (format) *format = mFormat;
  return QueryScan(row);
}

uint8_t* CUtilFrame::QueryScan(int row) {
  if (mBitmap == nullptr || row < 0 || row >= mHeight) return nullptr;
  return mBitmap + int64_t{row} * mPitch;
}

int CUtilFrame::QueryWidth() { return mWidth; }
int CUtilFrame::QueryHeight() { return mHeight; }
int CUtilFrame::QueryPitch() { return mPitch; }

void CUtilFrame::QueryRect(CUtilRect* rect) {
  if (rect) rect->SetAbs(0, 0, mWidth, mHeight);
}

void CUtilFrame::SetFrameType(UtilFrameType type) { mFrameType = type; }
void CUtilFrame::SetSuites(CSweetPea* suites) { mSuites = suites; }

// Counts from the start of the raw block, not from its aligned address, so even offset 0 can move
// the pixels. The caller must keep offset plus height times pitch inside the block.
void CUtilFrame::SetBitmapOffset(int offset) {
  if (mAllocation != nullptr) mBitmap = reinterpret_cast<uint8_t*>(mAllocation + offset);
}

void CUtilFrame::SetFormat(unsigned int format) { mFormat = format; }
uint8_t* CUtilFrame::QueryBuffer() { return mBitmap; }
char* CUtilFrame::QueryBuffer2() { return mAllocation; }
// Leaves out the alignment slack and any extra bytes asked for through minimumBytes.
int CUtilFrame::QueryBufferSize() { return QueryHeight() * QueryPitch(); }
bool CUtilFrame::QueryBottomToTop() { return mBottomToTop; }
bool CUtilFrame::QueryTopToBottom() { return !mBottomToTop; }

bool CUtilFrame::QueryIsSameResolution(int width, int height) {
  return width == mWidth && height == mHeight;
}

unsigned int CUtilFrame::QueryFormat() { return mFormat; }
void CUtilFrame::SetFieldType(int fieldType) { mFieldType = fieldType; }
int CUtilFrame::QueryFieldType() { return mFieldType; }

// The flag stays set through Close and a later open in this class, so a reused frame keeps its
// master size until another is set.
void CUtilFrame::SetMasterResolution(int width, int height) {
  mMasterWidth = width;
  mMasterHeight = height;
  mMasterValid = true;
}

// Either pointer may be null; Copy passes two nulls just to learn whether a master size was set.
bool CUtilFrame::QueryMasterResolution(int* width, int* height) {
  if (width) *width = mMasterValid ? mMasterWidth : mWidth;
  if (height) *height = mMasterValid ? mMasterHeight : mHeight;
  return mMasterValid;
}

bool CUtilFrame::QueryQorFormat(unsigned int* cardFormat) {
  if (PnIsCardFormat(mFormat)) {
    if (cardFormat) *cardFormat = mFormat;
    return true;
  }
  for (const AdobeToQorRecord& row : AdobeToQorTable) {
    // A row whose kernel is the plain copy means both layouts hold the same bytes, so the card can
    // take the pixels under the row's target format.
    if (row.source != mFormat || row.copy != &IpFrame_Copy) continue;
    if (cardFormat) *cardFormat = row.target;
    return true;
  }
  return false;
}

// The table is the outer loop, so its order ranks the conversions and the order of the layouts
// does not. If the table lists target A before B and the card offers B, A, the answer is index 1.
int CUtilFrame::FindClosestLayout(UtilFrameLayout* layouts, int count, bool* plainCopy) {
  if (plainCopy) *plainCopy = false;
  if (layouts == nullptr || count <= 0) return -1;
  for (const AdobeToQorRecord& row : AdobeToQorTable) {
    if (row.source != mFormat || !row.Converts()) continue;
    for (int i = 0; i < count; ++i) {
      if (layouts[i].format != row.target) continue;
      if (plainCopy) *plainCopy = row.copy == &IpFrame_Copy;
      return i;
    }
  }
  // No listed conversion leads to an offered layout. The 8-bit Y'CbCr layout is the fallback, with
  // plainCopy left false.
  for (int i = 0; i < count; ++i)
    if (layouts[i].format == QMX2_FBF_8BIT_YCBCR) return i;
  return -1;
}

// ---- Table lookups --------------------------------------------------------------

int CUtilFrame::FindPitchByType(unsigned int code, int width) {
  int pitch = 0;
  for (const QorTypeRecord& type : QorTypeTable) {
    if (type.code != code) continue;
    // Multiplying first keeps fractional bytes per pixel: at a ratio of 8/3, 1280 pixels give
    // 10240 / 3 = 3413. A result outside the int range becomes 0, the same answer as for an
    // unknown type.
    const int64_t bytes = int64_t{width} * type.bytesNumerator / type.bytesDenominator;
    pitch = bytes > INT_MAX || bytes < INT_MIN ? 0 : static_cast<int>(bytes);
    break;
  }
  // A v210 line is stored in whole 128-byte blocks of 48 pixels, the last
  // one partly used (1280 pixels take 3456 bytes); a row sized by the
  // formula alone would cut the last pixels off.
  if ((code == kPixFmt_v219 || code == kPixFmt_V219) && width > 0)
    pitch = static_cast<int>((int64_t{width} + 47) / 48 * 128);
  return pitch;
}

int CUtilFrame::FindAdobeSourcesForFourcc(unsigned int* sources, int capacity,
                                          unsigned int target) {
  if (sources == nullptr || capacity <= 0) return 0;
  int count = 0;
  for (const AdobeToQorRecord& row : AdobeToQorTable) {
    if (row.target != target || !row.Converts()) continue;
    sources[count++] = row.source;
    // Stops at a full array, so a count equal to capacity may mean that more sources exist.
    if (count >= capacity) break;
  }
  return count;
}

// The first row with this source decides, whatever its target. Converts is not asked, so a row
// without a conversion can still name the frame kind.
int CUtilFrame::FindClosestFrameType(unsigned int code) {
  for (const AdobeToQorRecord& row : AdobeToQorTable)
    if (row.source == code) return static_cast<int>(row.frameType);
  return 0;
}

bool CUtilFrame::QueryCanProduceYuv(unsigned int code) {
  for (const AdobeToQorRecord& row : AdobeToQorTable)
    if (row.source == code && row.Converts() && IsYuvCardFormat(row.target)) return true;
  return false;
}

// Without scaling any pair of sizes passes. With scaling only the width may differ: 1440x1080 to
// 1920x1080 depends on IpScan_Capable, while 1280x720 to 1920x1080 is refused.
bool CUtilFrame::QueryCanCopy(int sourceWidth, int sourceHeight, int destinationWidth,
                              int destinationHeight, bool scaled) {
  if (sourceWidth == destinationWidth && sourceHeight == destinationHeight) return true;
  if (!scaled) return true;
  if (sourceHeight == destinationHeight)
    return IpScan_Capable(static_cast<uint32_t>(sourceWidth),
                          static_cast<uint32_t>(destinationWidth)) != 0;
  return false;
}
