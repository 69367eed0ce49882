/*
 * Clamps components once, in the four-argument constructor that the three-argument one delegates
 * to, so reading and copying need no range checks.
 */
#include "foundation/util_color.h"

#include <algorithm>

namespace {

// NaN clamps to 0 as well, so a component is always a number in 0..1.
double Unit(double v) { return v > 0 ? std::min(v, 1.0) : 0.0; }

}  // namespace

CUtilColor::CUtilColor(double red, double green, double blue, double alpha)
    : red_(Unit(red)), green_(Unit(green)), blue_(Unit(blue)), alpha_(Unit(alpha)) {}

CUtilColor::CUtilColor(double red, double green, double blue) : CUtilColor(red, green, blue, 1.0) {}

void CUtilColor::QueryRGBA(float& red, float& green, float& blue, float& alpha) const {
  // Narrowing to float keeps 0 and 1 exact, so the results stay in 0..1.
  red = static_cast<float>(red_);
  green = static_cast<float>(green_);
  blue = static_cast<float>(blue_);
  alpha = static_cast<float>(alpha_);
}

void CUtilColor::Copy(const CUtilColor* other) {
  if (other) Copy(*other);
}

// Components are copied unclamped because the source already holds clamped values.
void CUtilColor::Copy(const CUtilColor& other) {
  red_ = other.red_;
  green_ = other.green_;
  blue_ = other.blue_;
  alpha_ = other.alpha_;
}
