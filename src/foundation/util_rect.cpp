/*
 * Implements rectangle, scale and point arithmetic on plain edge values. The constructors, Copy
 * into a CUtilRect and SetRel all pass through SetAbs, which sorts the edges; Center, Union,
 * ZeroBase and SetUpperLeft write edges directly and do not sort. Widths and heights are derived
 * from the edges on each query.
 */
#include "foundation/util_rect.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Sums and differences of edges are taken in 64 bits and brought back to
// 32: an extreme rectangle then wraps or clamps instead of overflowing.
int Clamp(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
// Keeps the low 16 bits, so 70000 becomes 4464 and 40000 becomes -25536.
short Cut(long long v) { return static_cast<short>(static_cast<uint16_t>(v)); }

}  // namespace

CUtilRect::CUtilRect(int a, int b, int c, int d) { SetAbs(a, b, c, d); }
CUtilRect::CUtilRect(const Rect& rect) { SetAbs(rect); }
CUtilRect::CUtilRect(const Rect* rect) { SetAbs(rect); }

void CUtilRect::Copy(Rect& out) const {
  out.left = Cut(left_);
  out.top = Cut(top_);
  out.right = Cut(right_);
  out.bottom = Cut(bottom_);
}

void CUtilRect::Copy(const CUtilRect& other) {
  // Going through SetAbs sorts the edges again, which matters when SetUpperLeft has pushed the
  // source's left past its right.
  SetAbs(other.left_, other.top_, other.right_, other.bottom_);
}

void CUtilRect::Copy(const CUtilRect* other) {
  if (other) Copy(*other);
}

bool CUtilRect::Center(const CUtilRect& other, bool keepFieldParity) {
  if (QueryIsSame(other)) return true;
  // Only the size of other counts, not its position. A rectangle from 0 to 720 against a width of
  // 1920 gives dx = -600 and moves to 600 to 1320.
  long long dx = (static_cast<long long>(QueryWidth()) - other.QueryWidth()) / 2;
  long long dy = (static_cast<long long>(QueryHeight()) - other.QueryHeight()) / 2;
  left_ = Clamp(left_ - dx);
  right_ = Clamp(right_ - dx);
  top_ = Clamp(top_ - dy);
  bottom_ = Clamp(bottom_ - dy);
  // Heights 480 and 486 give dy = -3, so a top of 0 goes to 3 and then 4. The test is != 0 because
  // -3 % 2 is -1 in C++.
  if (keepFieldParity && (dy % 2) != 0) {
    top_ = Clamp(static_cast<long long>(top_) + 1);
    bottom_ = Clamp(static_cast<long long>(bottom_) + 1);
  }
  return false;
}

bool CUtilRect::QueryNull() const { return QueryWidth() == 0 || QueryHeight() == 0; }

bool CUtilRect::QueryIsSame(const CUtilRect& other) const {
  return left_ == other.left_ && top_ == other.top_ && right_ == other.right_ &&
         bottom_ == other.bottom_;
}

// clang-format off
int CUtilRect::QueryWidth() const { return static_cast<int>(static_cast<long long>(right_) - left_); }
// The difference wraps when it exceeds 32 bits: edges at INT_MIN and INT_MAX give -1.
int CUtilRect::QueryHeight() const { return static_cast<int>(static_cast<long long>(bottom_) - top_); }
// clang-format on

bool CUtilRect::QueryIsSameSize(int width, int height) const {
  return QueryWidth() == width && QueryHeight() == height;
}

void CUtilRect::QueryRel(short* left, short* top, short* width, short* height) const {
  if (left) *left = Cut(left_);
  if (top) *top = Cut(top_);
  if (width) *width = Cut(QueryWidth());
  if (height) *height = Cut(QueryHeight());
}

void CUtilRect::SetAbs(int left, int top, int right, int bottom) {
  left_ = std::min(left, right);
  right_ = std::max(left, right);
  top_ = std::min(top, bottom);
  bottom_ = std::max(top, bottom);
}

void CUtilRect::SetAbs(const Rect& rect) { SetAbs(rect.left, rect.top, rect.right, rect.bottom); }

void CUtilRect::SetAbs(const Rect* rect) {
  if (rect) SetAbs(*rect);
}

void CUtilRect::SetRel(int left, int top, int width, int height) {
  // A negative width extends to the left: left 10 with width -4 becomes 6 to 10 after sorting.
  SetAbs(left, top, Clamp(static_cast<long long>(left) + width),
         Clamp(static_cast<long long>(top) + height));
}

void CUtilRect::SetCenteredPercent(float horizontal, float vertical) {
  // The halves are truncated: horizontal 25 gives left 12 and right 88.
  left_ = static_cast<int>(horizontal * 0.5f);
  top_ = static_cast<int>(vertical * 0.5f);
  right_ = 100 - left_;
  bottom_ = 100 - top_;
}

void CUtilRect::ZeroBase() {
  // The sizes must be taken before left and top are zeroed, since they are computed from them.
  right_ = QueryWidth();
  bottom_ = QueryHeight();
  left_ = 0;
  top_ = 0;
}

void CUtilRect::Reset() { left_ = top_ = right_ = bottom_ = 0; }

// An empty rectangle still counts by its edges: joining 10 to 20 with a default one gives 0 to 20.
void CUtilRect::Union(const CUtilRect& other) {
  left_ = std::min(left_, other.left_);
  top_ = std::min(top_, other.top_);
  right_ = std::max(right_, other.right_);
  bottom_ = std::max(bottom_, other.bottom_);
}

void CUtilRect::SetUpperLeft(int x, int y) {
  // This changes the size, not just the position: 0 to 100 with x = 30 leaves a width of 70.
  left_ = x;
  top_ = y;
}

CUtilScale::CUtilScale(float a, float b, float c, float d) { SetAbs(a, b, c, d); }

void CUtilScale::SetAbs(float left, float top, float right, float bottom) {
  left_ = std::min(left, right);
  right_ = std::max(left, right);
  top_ = std::min(top, bottom);
  bottom_ = std::max(top, bottom);
}

void CUtilScale::SetAbs(const CUtilScale* other) {
  if (!other) return;
  left_ = other->left_;
  top_ = other->top_;
  right_ = other->right_;
  bottom_ = other->bottom_;
}

void CUtilScale::Reset() {
  left_ = top_ = 0;
  right_ = bottom_ = 1;
}

void CUtilPoint::Copy(const CUtilPoint* other) {
  if (other) Copy(*other);
}

void CUtilPoint::Copy(const CUtilPoint& other) {
  x_ = other.x_;
  y_ = other.y_;
}

void CUtilPoint::Add(const CUtilPoint* other) {
  if (other) Add(*other);
}

void CUtilPoint::Add(const CUtilPoint& other) {
  // The sum wraps at the 32-bit limits instead of clamping, so INT_MAX plus 1 becomes INT_MIN.
  x_ = static_cast<int>(static_cast<long long>(x_) + other.x_);
  y_ = static_cast<int>(static_cast<long long>(y_) + other.y_);
}
