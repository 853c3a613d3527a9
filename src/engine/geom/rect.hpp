// Vec2 and Rect: the plain 2D values every geometry routine speaks in, in pixels.
// Rect is half-open throughout the engine: it holds the points left <= x < right and
// top <= y < bottom, so two rects that only share an edge do not touch.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

struct Vec2 {
  double x = 0, y = 0;

  constexpr bool operator==(const Vec2&) const = default;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(double k) const { return {x * k, y * k}; }
  constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }

  constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
  // z of the 3D cross product; positive when `o` lies clockwise on screen (y down).
  constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
  constexpr double lengthSquared() const { return x * x + y * y; }
  double length() const { return std::hypot(x, y); }
};

constexpr Vec2 operator*(double k, Vec2 v) {
  return v * k;
}

struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;

  static constexpr Rect fromSize(double x, double y, double widthPx, double heightPx) {
    return {x, y, x + widthPx, y + heightPx};
  }

  constexpr double width() const { return right - left; }
  constexpr double height() const { return bottom - top; }
  constexpr Vec2 center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // Holds no point: zero or negative width or height (NaN edges count as empty too).
  constexpr bool empty() const { return !(right > left && bottom > top); }

  constexpr bool contains(double x, double y) const {
    return left <= x && x < right && top <= y && y < bottom;
  }
  constexpr bool contains(Vec2 p) const { return contains(p.x, p.y); }
  // True when some point lies in both; an empty rect intersects nothing.
  constexpr bool intersects(const Rect& o) const {
    return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom &&
           o.top < bottom;
  }
  // The points in both; empty when they do not intersect.
  constexpr Rect intersection(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  // The smallest rect holding both; an empty rect adds nothing, so uniting with one is a no-op.
  constexpr Rect unite(const Rect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  constexpr Rect translated(Vec2 by) const {
    return {left + by.x, top + by.y, right + by.x, bottom + by.y};
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
