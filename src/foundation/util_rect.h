// Small geometric value classes: CUtilRect (integer rectangle, kept
// normalised), CUtilScale (floating rectangle, by default the unit square)
// and CUtilPoint (integer point).
#pragma once

#include "hostsdk/pr_types.h"  // Rect, the platform's 16-bit rectangle

class CUtilRect {
 public:
  CUtilRect() = default;
  // Normalised: left = min(a, c), right = max(a, c), top = min(b, d),
  // bottom = max(b, d).
  CUtilRect(int a, int b, int c, int d);
  explicit CUtilRect(const Rect& rect);
  explicit CUtilRect(const Rect* rect);  // null gives the empty rectangle
  virtual ~CUtilRect() = default;

  // Writes this rectangle into a platform rectangle, each edge cut to 16 bits.
  virtual void Copy(Rect& out) const;
  virtual void Copy(const CUtilRect& other);
  virtual void Copy(const CUtilRect* other);  // nothing for null
  // Moves this rectangle so that it shares its centre with other (up to the
  // integer division), measured from this rectangle's own position; with
  // keepFieldParity the vertical move is kept even. True, and no move, when
  // both are the same.
  virtual bool Center(const CUtilRect& other, bool keepFieldParity);
  virtual bool QueryNull() const;  // width or height 0
  virtual bool QueryIsSame(const CUtilRect& other) const;
  virtual int QueryWidth() const;
  virtual int QueryHeight() const;
  virtual int QueryLeft() const { return left_; }
  virtual int QueryTop() const { return top_; }
  virtual int QueryRight() const { return right_; }
  virtual int QueryBottom() const { return bottom_; }
  virtual bool QueryIsSameSize(int width, int height) const;
  // Position and size, each cut to 16 bits; null pointers are skipped.
  virtual void QueryRel(short* left, short* top, short* width, short* height) const;
  virtual void SetAbs(int left, int top, int right, int bottom);
  virtual void SetAbs(const Rect& rect);
  virtual void SetAbs(const Rect* rect);  // nothing for null
  virtual void SetRel(int left, int top, int width, int height);
  // Percent margins of a frame: left = horizontal / 2, top = vertical / 2,
  // right = 100 - left, bottom = 100 - top.
  virtual void SetCenteredPercent(float horizontal, float vertical);
  virtual void ZeroBase();
  virtual void Reset();
  virtual void Union(const CUtilRect& other);
  // Sets left and top only; right and bottom stay.
  virtual void SetUpperLeft(int x, int y);

 private:
  int left_ = 0;
  int top_ = 0;
  int right_ = 0;
  int bottom_ = 0;
};

class CUtilScale {
 public:
  CUtilScale() = default;
  CUtilScale(float a, float b, float c, float d);  // normalised like CUtilRect
  virtual ~CUtilScale() = default;

  virtual void SetAbs(float left, float top, float right, float bottom);
  virtual void SetAbs(const CUtilScale* other);  // nothing for null
  virtual float QueryWidth() const { return right_ - left_; }
  virtual float QueryHeight() const { return bottom_ - top_; }
  virtual float QueryLeft() const { return left_; }
  virtual float QueryTop() const { return top_; }
  virtual void Reset();  // back to (0, 0, 1, 1)

 private:
  float left_ = 0;
  float top_ = 0;
  float right_ = 1;
  float bottom_ = 1;
};

class CUtilPoint {
 public:
  CUtilPoint() = default;
  CUtilPoint(int x, int y) : x_(x), y_(y) {}
  virtual ~CUtilPoint() = default;

  virtual int QueryX() const { return x_; }
  virtual float QueryXFloat() const { return static_cast<float>(x_); }
  virtual int QueryY() const { return y_; }
  virtual float QueryYFloat() const { return static_cast<float>(y_); }
  void Copy(const CUtilPoint* other);  // nothing for null
  void Copy(const CUtilPoint& other);
  void Add(const CUtilPoint* other);  // nothing for null
  void Add(const CUtilPoint& other);

 private:
  int x_ = 0;
  int y_ = 0;
};
