// Placement: where a mask sits in the world (position, origin, scale, rotation), the mapping
// between world and frame pixels, and the hit tests of placed masks against points, lines,
// rectangles and each other. Box-only tests (segment against rect, distance) live here too.
#pragma once

#include <algorithm>

#include "engine/geom/mask.hpp"
#include "engine/geom/rect.hpp"

namespace engine {

// world = (x, y) + R(angleDeg) * S(xscale, yscale) * (local - origin), local in frame pixels.
// The angle turns counter-clockwise on screen, whose y grows downwards: at 90 degrees the
// image's right side points up. Right angles are exact (no cos(90) = 6e-17 residue).
struct Placement {
  double x = 0, y = 0;
  double originX = 0, originY = 0;  // frame pixels
  double xscale = 1, yscale = 1;    // negative mirrors along that axis; 0 collapses it
  double angleDeg = 0;
};

// The axis-aligned world box of `localBox` placed by `p`. An empty box, or a zero scale,
// gives the empty rect {p.x, p.y, p.x, p.y}, so a collapsed instance is never hit by a box test.
// Every box query asks it, nearly always unturned: that case is worked out here, in line.
Rect placedBoundsTurned(const Rect& localBox, const Placement& p);
inline Rect placedBounds(const Rect& localBox, const Placement& p) {
  if (p.angleDeg != 0 || localBox.empty() || p.xscale == 0 || p.yscale == 0)
    return placedBoundsTurned(localBox, p);
  // The scaled box, flipped by a negative scale.
  const double x0 = p.x + (localBox.left - p.originX) * p.xscale;
  const double x1 = p.x + (localBox.right - p.originX) * p.xscale;
  const double y0 = p.y + (localBox.top - p.originY) * p.yscale;
  const double y1 = p.y + (localBox.bottom - p.originY) * p.yscale;
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}
Vec2 toWorld(const Placement& p, Vec2 local);
// The inverse of toWorld. An axis with zero scale has no inverse: that coordinate is NaN.
Vec2 toLocal(const Placement& p, Vec2 world);

// Precise tests of a placed mask. They never hit for an empty mask, a zero or non-finite
// scale or a non-finite position, and reject first by the placed bounds of the solid pixels.
//
// Which pixel a local point falls in: floor, except along a local axis that a right-angle
// placement (mirroring, 90/180/270 degrees) runs against its world axis, where the point
// takes the pixel before an edge it lies on. Either way a pixel edge on the world grid
// behaves like a Rect edge: the placed mask holds its left and top edges, not right and bottom.
bool maskHitsPoint(const Mask& m, const Placement& p, Vec2 point);
// Samples the overlap of the rect with the placed bounds at the centres of the world pixel
// grid (x + 0.5, y + 0.5); along an axis where the overlap is too thin to hold a centre it
// samples the overlap's midpoint, so a sliver inside a solid shape still hits. Cost grows with
// the overlap in world pixels (unrotated placements: with the mask pixels it covers).
bool maskHitsRect(const Mask& m, const Placement& p, const Rect& rect);
// Exact: true when the segment [a, b] passes through a solid pixel's square, found by walking
// the pixels it crosses in frame space, so a line never slips between samples.
bool maskHitsLine(const Mask& m, const Placement& p, Vec2 a, Vec2 b);
// Samples the overlap of the two placed bounds as maskHitsRect does; true when one sample
// lands on solid pixels of both.
bool masksOverlap(const Mask& a, const Placement& pa, const Mask& b, const Placement& pb);
// Whether two full masks placed unturned with finite placements, whose placed boxes these are,
// overlap: masksOverlap's answer for them, from the boxes alone.
bool fullBoxesMeet(const Rect& a, const Rect& b);

// A placement prepared for mapping many world points into frame pixels (the hit tests' own
// form; PreparedMask keeps one). toLocal() does the same arithmetic as the public toLocal, so
// every test agrees on which pixel a point is in.
struct PlacementFrame {
  bool valid = false;
  bool separable = false;             // 0 or 180 degrees: local x from world x only, y from y
  bool flipX = false, flipY = false;  // the local axis runs against its world axis
  double x = 0, y = 0, ox = 0, oy = 0, sx = 1, sy = 1, c = 1, s = 0;

  Vec2 toLocal(Vec2 w) const {
    const double dx = w.x - x, dy = w.y - y;
    return {(c * dx - s * dy) / sx + ox, (s * dx + c * dy) / sy + oy};
  }
};

// One placed mask tested against many others (a collision pass): what depends on it alone is
// worked out once. overlaps() answers as masksOverlap(m, p, other, po).
// The mask must outlive it.
class PreparedMask {
 public:
  PreparedMask(const Mask& m, const Placement& p);
  bool overlaps(const Mask& other, const Placement& po) const;

 private:
  const Mask* mask_;
  PlacementFrame frame_;
  Rect box_, placed_;  // the solid pixels' box in the frame and in the world
};

// True when some point of the closed segment [a, b] lies in the half-open rect: a segment
// running along the right or bottom edge does not hit, one along the left or top edge does.
// A degenerate segment is a point. Non-finite endpoints never hit.
bool segmentHitsRect(Vec2 a, Vec2 b, const Rect& rect);
// Euclidean distance from the point to the closed rect; 0 inside or on an edge.
double distanceRectToPoint(const Rect& rect, Vec2 point);

}  // namespace engine
