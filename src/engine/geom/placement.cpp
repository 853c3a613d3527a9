// Placement mapping, the sampled and walked hit tests of placed masks, and the box tests.
#include "engine/geom/placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Past this a double cannot step from one pixel centre to the next; such regions are not sampled.
constexpr double kMaxSampleCoordPx = 1e15;
// Padding when pruning samples by a mask's local bounds; every kept sample is still tested
// exactly, so this only has to exceed rounding.
constexpr double kPruneSlackPx = 1e-6;
// Cell indexes are clamped to [-1, kFarCell]: no mask reaches either end.
constexpr int kFarCell = 1 << 30;

struct Turn {
  double c = 1, s = 0;
  bool quarter = true;  // a multiple of 90 degrees, with exact c and s
};

Turn turnOf(double angleDeg) {
  if (angleDeg == 0) return {1, 0, true};  // nearly every placement; fmod is dear
  double a = std::fmod(angleDeg, 360.0);
  if (a < 0) a += 360.0;
  if (a >= 360.0) a -= 360.0;  // a tiny negative angle rounds up to 360
  if (a == 0) return {1, 0, true};
  if (a == 90) return {0, 1, true};
  if (a == 180) return {-1, 0, true};
  if (a == 270) return {0, -1, true};
  const double r = a * std::numbers::pi / 180.0;
  return {std::cos(r), std::sin(r), false};
}

PlacementFrame frameOf(const Placement& p) {
  PlacementFrame f;
  for (double v : {p.x, p.y, p.originX, p.originY, p.xscale, p.yscale, p.angleDeg}) {
    if (!std::isfinite(v)) return f;
  }
  if (p.xscale == 0 || p.yscale == 0) return f;
  const Turn t = turnOf(p.angleDeg);
  f.valid = true;
  f.separable = t.quarter && t.s == 0;
  f.x = p.x;
  f.y = p.y;
  f.ox = p.originX;
  f.oy = p.originY;
  f.sx = p.xscale;
  f.sy = p.yscale;
  f.c = t.c;
  f.s = t.s;
  if (t.quarter) {
    // In the world, local x runs along (c, -s) * xscale and local y along (s, c) * yscale;
    // at a right angle exactly one component is non-zero and its sign is the direction.
    f.flipX = (t.c != 0 ? t.c : -t.s) * p.xscale < 0;
    f.flipY = (t.c != 0 ? t.c : t.s) * p.yscale < 0;
  }
  return f;
}

// The cell a local coordinate falls in: floor, or on a flipped axis the cell before an edge
// (ceil less one). NaN and far values give cells no mask holds. Below cell 0 every answer is
// -1, so only coordinates above zero are rounded, by truncation: floor and ceil are library
// calls on the processors the game is built for, and a shape test takes two a pixel.
int cellOf(double l, bool flip) {
  if (!flip) {
    if (!(l >= 0)) return -1;  // floor(l) is -1 or less; NaN too
    if (l >= kFarCell + 1.0) return kFarCell;
    return static_cast<int>(l);
  }
  if (!(l > 0)) return -1;  // ceil(l) - 1 is -1 or less; NaN too
  if (l > kFarCell + 1.0) return kFarCell;
  const int t = static_cast<int>(l);
  return static_cast<double>(t) == l ? t - 1 : t;
}

bool solidAtWorld(const Mask& m, const PlacementFrame& f, Vec2 w) {
  const Vec2 l = f.toLocal(w);
  return m.solidAt(cellOf(l.x, f.flipX), cellOf(l.y, f.flipY));
}

// Sample coordinates along one world axis of a region [lo, hi): the pixel centres inside it,
// or its midpoint when it is too thin to hold one.
struct Samples {
  double first = 0;
  std::int64_t count = 0;
  double at(std::int64_t k) const { return first + static_cast<double>(k); }
};

Samples samplesOf(double lo, double hi) {
  Samples out;
  if (!(hi > lo) || !(std::abs(lo) < kMaxSampleCoordPx && std::abs(hi) < kMaxSampleCoordPx)) {
    return out;
  }
  const double i0 = std::ceil(lo - 0.5), i1 = std::ceil(hi - 0.5);
  if (i1 > i0) {
    out.first = i0 + 0.5;
    out.count = static_cast<std::int64_t>(i1 - i0);
  } else {
    out.first = lo + (hi - lo) / 2;
    out.count = 1;
  }
  return out;
}

// The sample indexes [k0, k1) whose coordinates lie in the closed [lo, hi].
std::pair<std::int64_t, std::int64_t> samplesWithin(const Samples& s, double lo, double hi) {
  if (std::isnan(lo)) lo = -kInf;
  if (std::isnan(hi)) hi = kInf;
  const double k0 = std::max(std::ceil(lo - s.first), 0.0);
  const double k1 = std::min(std::floor(hi - s.first) + 1.0, static_cast<double>(s.count));
  if (!(k1 > k0)) return {0, 0};
  return {static_cast<std::int64_t>(k0), static_cast<std::int64_t>(k1)};
}

// The world x-range of the row at world y `wy` whose points map into the padded local box.
// Only prunes: samples outside it cannot land on the mask.
std::pair<double, double> rowSpan(const PlacementFrame& f, const Rect& box, double wy) {
  const double dy = wy - f.y;
  double lo = -kInf, hi = kInf;
  // Along the row each local coordinate is at0 + slope * (wx - f.x).
  const auto clip = [&](double slope, double at0, double from, double to) {
    from -= kPruneSlackPx;
    to += kPruneSlackPx;
    if (slope == 0) {
      if (at0 < from || at0 > to) {
        lo = kInf;
        hi = -kInf;
      }
      return;
    }
    double u1 = (from - at0) / slope, u2 = (to - at0) / slope;
    if (u1 > u2) std::swap(u1, u2);
    lo = std::max(lo, u1);
    hi = std::min(hi, u2);
  };
  clip(f.c / f.sx, -f.s * dy / f.sx + f.ox, box.left, box.right);
  clip(f.s / f.sy, f.c * dy / f.sy + f.oy, box.top, box.bottom);
  return {lo + f.x, hi + f.x};
}

// One world axis of a separable frame: world coordinate to cell, and the cells worth testing
// (the solid bounds on that axis).
struct AxisMap {
  double c, pos, scale, origin;
  bool flip;
  int lo, hi;

  int cell(double w) const { return cellOf(c * (w - pos) / scale + origin, flip); }
  bool holds(int cell) const { return cell >= lo && cell < hi; }
};

AxisMap xAxisOf(const PlacementFrame& f, const Rect& box) {
  return {f.c, f.x, f.sx, f.ox, f.flipX, static_cast<int>(box.left), static_cast<int>(box.right)};
}
AxisMap yAxisOf(const PlacementFrame& f, const Rect& box) {
  return {f.c, f.y, f.sy, f.oy, f.flipY, static_cast<int>(box.top), static_cast<int>(box.bottom)};
}

// The distinct cells the samples land on, in sample order. The map is monotonic, so dropping
// repeats of the last cell removes every repeat and the list is at most the mask's size.
std::vector<int> axisCells(const Samples& s, const AxisMap& axis) {
  std::vector<int> cells;
  for (std::int64_t k = 0; k < s.count; ++k) {
    const int cell = axis.cell(s.at(k));
    if (axis.holds(cell) && (cells.empty() || cells.back() != cell)) cells.push_back(cell);
  }
  return cells;
}

// As axisCells, for the pair of cells two masks see at each sample.
std::vector<std::pair<int, int>> axisPairs(const Samples& s, const AxisMap& a, const AxisMap& b) {
  std::vector<std::pair<int, int>> cells;
  for (std::int64_t k = 0; k < s.count; ++k) {
    const std::pair<int, int> cell{a.cell(s.at(k)), b.cell(s.at(k))};
    if (a.holds(cell.first) && b.holds(cell.second) && (cells.empty() || cells.back() != cell)) {
      cells.push_back(cell);
    }
  }
  return cells;
}

// Whether some sample lands inside both masks' boxes along this axis: what axisPairs would
// find non-empty, without building the list.
bool anyPairHolds(const Samples& s, const AxisMap& a, const AxisMap& b) {
  for (std::int64_t k = 0; k < s.count; ++k) {
    if (a.holds(a.cell(s.at(k))) && b.holds(b.cell(s.at(k)))) return true;
  }
  return false;
}

// The cells of one mask along an axis at the samples that land inside both masks' boxes: their
// least and greatest, and whether they run unbroken between (the map is monotonic, so the
// held samples are consecutive and a repeat can only follow its like).
struct HeldCells {
  int lo = 0, hi = -1;
  bool run = false;
};

HeldCells heldCells(const Samples& s, const AxisMap& mine, const AxisMap& other) {
  HeldCells out;
  int first = 0, last = 0;
  std::int64_t distinct = 0;
  for (std::int64_t k = 0; k < s.count; ++k) {
    const int cell = mine.cell(s.at(k));
    if (!mine.holds(cell) || !other.holds(other.cell(s.at(k)))) continue;
    if (distinct == 0 || cell != last) {
      if (distinct++ == 0) first = cell;
      last = cell;
    }
  }
  if (distinct == 0) return out;
  out.lo = std::min(first, last);
  out.hi = std::max(first, last);
  out.run = out.hi - out.lo + 1 == distinct;
  return out;
}

// A full box against a shape, both separable: every cell of the box is solid, so they meet
// where some column and some row of the shape that the samples put inside both boxes meet
// on a solid pixel. Answers as the pairs of cells would; empty when the shape's columns do
// not run unbroken (a shrunk shape skips some), which the pairs then decide.
std::optional<bool> fullMeetsShape(const Samples& xs, const Samples& ys, const AxisMap& fullX,
                                   const AxisMap& fullY, const Mask& shape, const AxisMap& shapeX,
                                   const AxisMap& shapeY) {
  const HeldCells cols = heldCells(xs, shapeX, fullX);
  if (cols.hi < cols.lo) return false;
  if (!cols.run) return std::nullopt;
  int lastRow = 0;
  bool any = false;
  for (std::int64_t k = 0; k < ys.count; ++k) {
    const int row = shapeY.cell(ys.at(k));
    if (!shapeY.holds(row) || !fullY.holds(fullY.cell(ys.at(k)))) continue;
    if (any && row == lastRow) continue;
    any = true;
    lastRow = row;
    if (shape.anySolidInRow(row, cols.lo, cols.hi + 1)) return true;
  }
  return false;
}

// Clips p + t d, t in [t0, t1], to the closed box; false when nothing is left.
bool clipToBox(Vec2 p, Vec2 d, const Rect& box, double& t0, double& t1) {
  const auto axis = [&](double q, double dq, double lo, double hi) {
    if (dq == 0) return lo <= q && q <= hi;
    double a = (lo - q) / dq, b = (hi - q) / dq;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  return axis(p.x, d.x, box.left, box.right) && axis(p.y, d.y, box.top, box.bottom);
}

// Visits, in order, the cells the local segment p0 -> p1 passes through (both ends within
// the mask's closed solid bounds) and stops at the first solid one. A cell edge reached
// exactly at an end is crossed only if the point on it belongs to the next cell (cellOf).
bool walkHitsSolid(const Mask& m, Vec2 p0, Vec2 p1, bool flipX, bool flipY) {
  struct Axis {
    int cell, step;
    double from, span;
    bool edgeJoinsNext;  // a point exactly on the next edge already lies in the next cell

    // Segment parameter at which the walk reaches the current cell's next edge.
    double next() const {
      if (step == 0) return kInf;
      const double edge = step > 0 ? cell + 1.0 : static_cast<double>(cell);
      return (edge - from) / span;
    }
    bool canStep() const {
      const double t = next();
      return t < 1 || (t == 1 && edgeJoinsNext);
    }
  };
  const auto axisOf = [](double from, double to, bool flip) {
    const int step = to > from ? 1 : (to < from ? -1 : 0);
    // Floor cells are [k, k + 1): walking up, the edge joins the next cell; flipped cells are
    // (k, k + 1], so walking down does.
    return Axis{cellOf(from, flip), step, from, to - from, (step > 0) != flip};
  };
  Axis x = axisOf(p0.x, p1.x, flipX), y = axisOf(p0.y, p1.y, flipY);
  // Rounding may cost the walk a step either way; the guard only bounds the loop.
  int guard = std::abs(cellOf(p1.x, flipX) - x.cell) + std::abs(cellOf(p1.y, flipY) - y.cell) + 4;
  while (guard-- > 0) {
    if (m.solidAt(x.cell, y.cell)) return true;
    const bool stepX = x.canStep(), stepY = y.canStep();
    if (!stepX && !stepY) return false;
    if (stepX && (!stepY || x.next() < y.next())) {
      x.cell += x.step;
    } else {
      y.cell += y.step;
    }
  }
  return false;
}

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

Vec2 toWorld(const Placement& p, Vec2 local) {
  const Turn t = turnOf(p.angleDeg);
  const double u = (local.x - p.originX) * p.xscale, v = (local.y - p.originY) * p.yscale;
  return {p.x + t.c * u + t.s * v, p.y - t.s * u + t.c * v};
}

Vec2 toLocal(const Placement& p, Vec2 world) {
  const Turn t = turnOf(p.angleDeg);
  const double dx = world.x - p.x, dy = world.y - p.y;
  const double u = t.c * dx - t.s * dy, v = t.s * dx + t.c * dy;
  return {p.xscale != 0 ? u / p.xscale + p.originX : kNaN,
          p.yscale != 0 ? v / p.yscale + p.originY : kNaN};
}

Rect placedBoundsTurned(const Rect& localBox, const Placement& p) {
  if (localBox.empty() || p.xscale == 0 || p.yscale == 0) return {p.x, p.y, p.x, p.y};
  if (p.angleDeg == 0) {
    // Unturned, the common case: the scaled box, flipped by a negative scale.
    const double x0 = p.x + (localBox.left - p.originX) * p.xscale;
    const double x1 = p.x + (localBox.right - p.originX) * p.xscale;
    const double y0 = p.y + (localBox.top - p.originY) * p.yscale;
    const double y1 = p.y + (localBox.bottom - p.originY) * p.yscale;
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  }
  const Vec2 corners[] = {
      toWorld(p, {localBox.left, localBox.top}), toWorld(p, {localBox.right, localBox.top}),
      toWorld(p, {localBox.left, localBox.bottom}), toWorld(p, {localBox.right, localBox.bottom})};
  Rect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Vec2& c : corners) {
    r.left = std::min(r.left, c.x);
    r.top = std::min(r.top, c.y);
    r.right = std::max(r.right, c.x);
    r.bottom = std::max(r.bottom, c.y);
  }
  return r;
}

bool maskHitsPoint(const Mask& m, const Placement& p, Vec2 point) {
  // The box first, the cheaper test: a placement frameOf finds invalid (a zero or non-finite
  // scale or position) or an empty mask places no box that holds a point either.
  if (!placedBounds(m.localBounds(), p).contains(point)) return false;
  const PlacementFrame f = frameOf(p);
  if (!f.valid || m.empty()) return false;
  return solidAtWorld(m, f, point);
}

bool maskHitsRect(const Mask& m, const Placement& p, const Rect& rect) {
  const PlacementFrame f = frameOf(p);
  if (!f.valid || m.empty() || rect.empty()) return false;
  const Rect box = m.localBounds();
  const Rect region = placedBounds(box, p).intersection(rect);
  if (region.empty()) return false;
  const Samples xs = samplesOf(region.left, region.right);
  const Samples ys = samplesOf(region.top, region.bottom);
  if (xs.count == 0 || ys.count == 0) return false;

  if (f.separable) {
    // Each world column maps to one mask column and each row to one row: test the distinct
    // cells only, a whole run of columns at a time when no column is skipped.
    const std::vector<int> cols = axisCells(xs, xAxisOf(f, box));
    const std::vector<int> rows = axisCells(ys, yAxisOf(f, box));
    if (cols.empty() || rows.empty()) return false;
    if (m.full()) return true;
    const auto [c0, c1] = std::minmax(cols.front(), cols.back());
    const bool run = c1 - c0 + 1 == static_cast<int>(cols.size());
    for (int row : rows) {
      if (run) {
        if (m.anySolidInRow(row, c0, c1 + 1)) return true;
      } else {
        for (int col : cols) {
          if (m.solidAt(col, row)) return true;
        }
      }
    }
    return false;
  }

  for (std::int64_t j = 0; j < ys.count; ++j) {
    const double wy = ys.at(j);
    const auto [lo, hi] = rowSpan(f, box, wy);
    const auto [k0, k1] = samplesWithin(xs, lo, hi);
    for (std::int64_t k = k0; k < k1; ++k) {
      if (solidAtWorld(m, f, {xs.at(k), wy})) return true;
    }
  }
  return false;
}

bool maskHitsLine(const Mask& m, const Placement& p, Vec2 a, Vec2 b) {
  const PlacementFrame f = frameOf(p);
  if (!f.valid || m.empty()) return false;
  const Rect box = m.localBounds();
  if (!segmentHitsRect(a, b, placedBounds(box, p))) return false;
  const Vec2 la = f.toLocal(a), lb = f.toLocal(b);
  if (!finite(la) || !finite(lb)) return false;
  const Vec2 d = lb - la;
  double t0 = 0, t1 = 1;
  if (!clipToBox(la, d, box, t0, t1)) return false;
  return walkHitsSolid(m, la + d * t0, la + d * t1, f.flipX, f.flipY);
}

namespace {

// masksOverlap with the first mask's frame, box and placed box already found.
bool overlapWith(const Mask& a, const PlacementFrame& fa, const Rect& boxA, const Rect& placedA,
                 const Mask& b, const Placement& pb) {
  // Two full boxes, the second unturned (every unit, flame and blast): they overlap where
  // their placed boxes do, which is what the sampling below finds for them, without its cost.
  // A zero scale gives an empty box, which meets nothing; a non-finite placement takes the
  // general path, which meets nothing either.
  if (fa.valid && fa.separable && a.full() && b.full() && pb.angleDeg == 0 && std::isfinite(pb.x) &&
      std::isfinite(pb.y) && std::isfinite(pb.xscale) && std::isfinite(pb.yscale) &&
      std::isfinite(pb.originX) && std::isfinite(pb.originY)) {
    return fullBoxesMeet(placedA, placedBounds(b.localBounds(), pb));
  }
  const PlacementFrame fb = frameOf(pb);
  if (!fa.valid || !fb.valid || a.empty() || b.empty()) return false;
  const Rect boxB = b.localBounds();
  const Rect region = placedA.intersection(placedBounds(boxB, pb));
  if (region.empty()) return false;
  const Samples xs = samplesOf(region.left, region.right);
  const Samples ys = samplesOf(region.top, region.bottom);
  if (xs.count == 0 || ys.count == 0) return false;

  if (fa.separable && fb.separable) {
    // Two full boxes (every unit, flame and blast) overlap where a column and a row both
    // shapes hold meet; the axes are independent, so no list of cells is needed.
    if (a.full() && b.full()) {
      return anyPairHolds(xs, xAxisOf(fa, boxA), xAxisOf(fb, boxB)) &&
             anyPairHolds(ys, yAxisOf(fa, boxA), yAxisOf(fb, boxB));
    }
    // A unit or a blast against a trench or a piece of ground: the shape's rows are tested a
    // word of columns at a time.
    if (a.full() != b.full()) {
      const std::optional<bool> met =
          a.full() ? fullMeetsShape(xs, ys, xAxisOf(fa, boxA), yAxisOf(fa, boxA), b,
                                    xAxisOf(fb, boxB), yAxisOf(fb, boxB))
                   : fullMeetsShape(xs, ys, xAxisOf(fb, boxB), yAxisOf(fb, boxB), a,
                                    xAxisOf(fa, boxA), yAxisOf(fa, boxA));
      if (met) return *met;
    }
    const auto cols = axisPairs(xs, xAxisOf(fa, boxA), xAxisOf(fb, boxB));
    const auto rows = axisPairs(ys, yAxisOf(fa, boxA), yAxisOf(fb, boxB));
    for (const auto& [rowA, rowB] : rows) {
      for (const auto& [colA, colB] : cols) {
        if (a.solidAt(colA, rowA) && b.solidAt(colB, rowB)) return true;
      }
    }
    return false;
  }

  for (std::int64_t j = 0; j < ys.count; ++j) {
    const double wy = ys.at(j);
    const auto [loA, hiA] = rowSpan(fa, boxA, wy);
    const auto [loB, hiB] = rowSpan(fb, boxB, wy);
    const auto [k0, k1] = samplesWithin(xs, std::max(loA, loB), std::min(hiA, hiB));
    for (std::int64_t k = k0; k < k1; ++k) {
      const Vec2 w{xs.at(k), wy};
      if (solidAtWorld(a, fa, w) && solidAtWorld(b, fb, w)) return true;
    }
  }
  return false;
}

}  // namespace

bool fullBoxesMeet(const Rect& a, const Rect& b) {
  const Rect region = a.intersection(b);
  return !region.empty() && std::abs(region.left) < kMaxSampleCoordPx &&
         std::abs(region.right) < kMaxSampleCoordPx && std::abs(region.top) < kMaxSampleCoordPx &&
         std::abs(region.bottom) < kMaxSampleCoordPx;
}

bool masksOverlap(const Mask& a, const Placement& pa, const Mask& b, const Placement& pb) {
  const Rect boxA = a.localBounds();
  return overlapWith(a, frameOf(pa), boxA, placedBounds(boxA, pa), b, pb);
}

PreparedMask::PreparedMask(const Mask& m, const Placement& p)
    : mask_(&m), frame_(frameOf(p)), box_(m.localBounds()), placed_(placedBounds(box_, p)) {}

bool PreparedMask::overlaps(const Mask& other, const Placement& po) const {
  return overlapWith(*mask_, frame_, box_, placed_, other, po);
}

bool segmentHitsRect(Vec2 a, Vec2 b, const Rect& rect) {
  if (rect.empty() || !finite(a) || !finite(b)) return false;
  // Liang-Barsky over t in [0, 1], tracking whether each bound is strict, since the rect's
  // right and bottom sides are open.
  double lo = 0, hi = 1;
  bool loOpen = false, hiOpen = false;
  const auto raise = [&](double t, bool open) {
    if (t > lo) {
      lo = t;
      loOpen = open;
    } else if (t == lo) {
      loOpen = loOpen || open;
    }
  };
  const auto lower = [&](double t, bool open) {
    if (t < hi) {
      hi = t;
      hiOpen = open;
    } else if (t == hi) {
      hiOpen = hiOpen || open;
    }
  };
  // from <= q + t * dq < to
  const auto axis = [&](double q, double dq, double from, double to) {
    if (dq == 0) return from <= q && q < to;
    if (dq > 0) {
      raise((from - q) / dq, false);
      lower((to - q) / dq, true);
    } else {
      lower((from - q) / dq, false);
      raise((to - q) / dq, true);
    }
    return true;
  };
  if (!axis(a.x, b.x - a.x, rect.left, rect.right)) return false;
  if (!axis(a.y, b.y - a.y, rect.top, rect.bottom)) return false;
  return lo < hi || (lo == hi && !loOpen && !hiOpen);
}

double distanceRectToPoint(const Rect& rect, Vec2 point) {
  const double dx = std::max({rect.left - point.x, 0.0, point.x - rect.right});
  const double dy = std::max({rect.top - point.y, 0.0, point.y - rect.bottom});
  return std::hypot(dx, dy);
}

}  // namespace engine
