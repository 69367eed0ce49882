// CUtilColor: an RGBA colour, four doubles in 0..1, for overlays and fills.
#pragma once

class CUtilColor {
 public:
  CUtilColor() = default;  // opaque black
  // Each component clamped to 0..1.
  CUtilColor(double red, double green, double blue, double alpha);
  CUtilColor(double red, double green, double blue);  // alpha 1
  virtual ~CUtilColor() = default;

  // The component times 255, truncated.
  virtual int QueryRed255() const { return RoundToInt(red_); }
  virtual int QueryGreen255() const { return RoundToInt(green_); }
  virtual int QueryBlue255() const { return RoundToInt(blue_); }
  virtual int QueryAlpha255() const { return RoundToInt(alpha_); }
  virtual void QueryRGBA(float& red, float& green, float& blue, float& alpha) const;
  virtual void Copy(const CUtilColor* other);  // nothing for null
  virtual void Copy(const CUtilColor& other);

  // value x 255, truncated (not rounded), as the 8-bit component.
  int RoundToInt(double value) const { return static_cast<int>(value * 255.0); }

 private:
  double red_ = 0;
  double green_ = 0;
  double blue_ = 0;
  double alpha_ = 1;
};
