// Points, sizes and rectangles in points. Window content coordinates grow
// upwards from the bottom-left corner, as on the target platform.
#pragma once

namespace ui {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  double MinX() const { return origin.x; }
  double MinY() const { return origin.y; }
  double MaxX() const { return origin.x + size.width; }
  double MaxY() const { return origin.y + size.height; }
  bool operator==(const Rect&) const = default;
};

inline Rect MakeRect(double x, double y, double width, double height) {
  return Rect{{x, y}, {width, height}};
}

}  // namespace ui
