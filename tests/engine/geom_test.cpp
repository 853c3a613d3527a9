// Geometry: Rect conventions, mask builders and storage, placement mapping and the precise
// and box hit tests, on small pictured fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/geom/mask.hpp"
#include "engine/geom/placement.hpp"
#include "engine/geom/rect.hpp"

namespace engine {
namespace {

using Picture = std::vector<std::string>;
// Used as rect sides that reach without limit, and as bad input in placements and points.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// '#' opaque, anything else transparent.
Mask maskFromRows(const Picture& rows) {
  // The width is taken from the first row, so the rows of a picture must be equally long. No rows
  // at all give a 0 x 0 frame.
  const int h = static_cast<int>(rows.size());
  const int w = h ? static_cast<int>(rows[0].size()) : 0;
  // The cast comes first so that the whole product is computed in size_t and not in int.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Only the fourth byte of a pixel, its alpha, is set; the colours stay zero because solidity
      // rests on alpha alone.
      if (rows[y][x] == '#') rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] = 255;
    }
  }
  return Mask::fromAlpha(w, h, rgba.data());
}

// The reverse of maskFromRows. It asks solidAt for the whole frame and not just the tight bounds,
// so clear margins show up in the picture and a round trip gives back the same rows.
Picture maskPicture(const Mask& m) {
  Picture out(m.height(), std::string(m.width(), '.'));
  for (int y = 0; y < m.height(); ++y) {
    for (int x = 0; x < m.width(); ++x) {
      if (m.solidAt(x, y)) out[y][x] = '#';
    }
  }
  return out;
}

// What `hit(x, y)` reports for each world pixel [x, x + 1) x [y, y + 1) of the area.
template <class Hit>
Picture worldPicture(const Rect& area, Hit hit) {
  // Steps by whole pixels from the area's top-left corner, so the area should have whole-number
  // sides. The callback gets a pixel's corner, not its centre; callers that sample the centre add
  // 0.5 themselves.
  Picture out;
  for (double y = area.top; y < area.bottom; ++y) {
    std::string row;
    for (double x = area.left; x < area.right; ++x) row += hit(x, y) ? '#' : '.';
    out.push_back(row);
  }
  return out;
}

// The L: a bar down the left and a foot of three pixels; no symmetry, so every mirror and
// quarter turn gives a different picture. Solid bounds {0, 0, 3, 4} inside the 4 x 4 frame.
const Picture kL = {
    "#...",
    "#...",
    "#...",
    "###.",
};

// A pixel is solid when its centre lies within the radius of the frame's middle. For size 16 and
// radius 6 the middle is 8: column 2 in row 8 has dx = -5.5 and dy = 0.5, and 30.5 is within 36,
// while column 1 gives 42.5 and stays clear. The solid bounds are therefore 2 to 14 on both axes.
Mask circleMask(int sizePx, double radiusPx) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(sizePx) * sizePx * 4, 0);
  const double c = sizePx / 2.0;
  for (int y = 0; y < sizePx; ++y) {
    for (int x = 0; x < sizePx; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      if (dx * dx + dy * dy <= radiusPx * radiusPx) {
        rgba[(static_cast<std::size_t>(y) * sizePx + x) * 4 + 3] = 255;
      }
    }
  }
  return Mask::fromAlpha(sizePx, sizePx, rgba.data());
}

// Shortens the tables below: position first, then origin, scales and angle, with defaults that
// leave the shape unturned and at its own size.
Placement at(double x, double y, double ox = 0, double oy = 0, double xscale = 1, double yscale = 1,
             double angleDeg = 0) {
  return {x, y, ox, oy, xscale, yscale, angleDeg};
}

// ---------------------------------------------------------------------------------------------
// Rect

TEST(GeomRect, ContainsIsHalfOpen) {
  // Left and top edges belong to the rect, right and bottom do not, so two rects side by side
  // never both claim a point on their shared edge. The corner (10, 5) lies on two open edges and
  // is out.
  const Rect r{0, 0, 10, 5};
  struct Case {
    double x, y;
    bool in;
  };
  const Case cases[] = {{0, 0, true},       {9.999, 4.999, true}, {10, 2, false}, {2, 5, false},
                        {-0.001, 2, false}, {5, -0.001, false},   {10, 5, false}};
  for (const Case& c : cases) EXPECT_EQ(r.contains(c.x, c.y), c.in) << c.x << "," << c.y;
  EXPECT_FALSE((Rect{3, 3, 3, 8}).contains(3, 4)) << "a zero-width rect holds nothing";
}

TEST(GeomRect, IntersectsOnlyWhenSharingAPoint) {
  // The empty rect {4, 4, 4, 6} is the telling case. Comparing edges alone would call it a hit,
  // since 0 < 4, 4 < 10 and 0 < 6 all hold, so emptiness has to be looked at as well.
  const Rect a{0, 0, 10, 10};
  struct Case {
    Rect b;
    bool hit;
  };
  const Case cases[] = {
      {{5, 5, 15, 15}, true},                                 // overlap
      {{2, 2, 3, 3}, true},                                   // inside
      {{10, 0, 20, 10}, false},                               // shares the right edge
      {{0, 10, 10, 20}, false},                               // shares the bottom edge
      {{-5, -5, 0.001, 0.001}, true}, {{4, 4, 4, 6}, false},  // empty, though inside
      {{20, 20, 30, 30}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.intersects(c.b), c.hit) << c.b.left << "," << c.b.top;
    EXPECT_EQ(c.b.intersects(a), c.hit) << "symmetric";
  }
}

TEST(GeomRect, UniteIgnoresEmptyAndIntersectionClips) {
  const Rect a{0, 0, 10, 10}, b{5, -5, 20, 3};
  EXPECT_EQ(a.unite(b), (Rect{0, -5, 20, 10}));
  // An empty rect must not count as a point: taken as one, it would stretch the union out to 100.
  // Both orders are tried, as either side may be the empty one.
  EXPECT_EQ(a.unite(Rect{100, 100, 100, 100}), a);
  EXPECT_EQ((Rect{100, 100, 100, 100}).unite(a), a);
  // The larger of the lefts and tops, the smaller of the rights and bottoms: left max(0, 5) = 5,
  // top max(0, -5) = 0, right min(10, 20) = 10, bottom min(10, 3) = 3.
  EXPECT_EQ(a.intersection(b), (Rect{5, 0, 10, 3}));
  EXPECT_TRUE(a.intersection(Rect{20, 20, 30, 30}).empty());
  EXPECT_DOUBLE_EQ(b.width(), 15);
  EXPECT_DOUBLE_EQ(b.height(), 8);
}

// ---------------------------------------------------------------------------------------------
// Mask builders and storage

TEST(GeomMask, AlphaThresholdDecidesSolid) {
  // Three pixels with alpha 127, 128 and 0. The last one has colour but no alpha, so it also shows
  // that colour plays no part.
  const std::uint8_t rgba[] = {0, 0, 0, 127, 0, 0, 0, 128, 9, 9, 9, 0};
  struct Case {
    int threshold;
    Picture expected;
  };
  // A pixel is solid when its alpha is at least the threshold. Threshold 0 therefore takes even a
  // clear pixel, and 256 takes none, because a byte ends at 255.
  const Case cases[] = {{128, {".#."}}, {127, {"##."}}, {0, {"###"}}, {256, {"..."}}};
  for (const Case& c : cases) {
    EXPECT_EQ(maskPicture(Mask::fromAlpha(3, 1, rgba, c.threshold)), c.expected) << c.threshold;
  }
}

TEST(GeomMask, LShapeHasTightBoundsAndNothingOutsideTheFrame) {
  const Mask m = maskFromRows(kL);
  EXPECT_EQ(maskPicture(m), kL);
  // The frame is four columns wide but the bounds stop at 3, since column 3 holds nothing solid.
  EXPECT_EQ(m.localBounds(), (Rect{0, 0, 3, 4}));
  EXPECT_EQ(m.solidCount(), 6u);
  EXPECT_FALSE(m.full());
  // (3, 0) is inside the frame but right of the solid bounds; the others lie outside the frame.
  // The huge x would show a lookup that works out a storage position before it checks the range.
  const std::vector<std::pair<int, int>> outside = {{-1, 0}, {0, -1}, {3, 0},
                                                    {4, 3},  {0, 4},  {1 << 30, 0}};
  for (auto [x, y] : outside) {
    EXPECT_FALSE(m.solidAt(x, y)) << x << "," << y;
  }
}

TEST(GeomMask, CroppedStorageKeepsEveryBitAcrossWordBoundaries) {
  // Solid pixels start at x = 37 and reach past two 64-bit words, so the crop shifts bits
  // between words; compare every pixel and many row runs with the pattern.
  const int w = 170, h = 6;
  // The pattern repeats every five columns and shifts from row to row, so a bit stored one place
  // off would show. Solid columns run from 37, first met in row 2, to 164, met in row 4: 128
  // columns that start in the middle of a word.
  auto solid = [](int x, int y) {
    return y >= 0 && y < h && x >= 37 && x < 165 && (x * 7 + y * 3) % 5 == 0;
  };
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // An alpha of 200 is not fully opaque, yet it must pass the default threshold.
      if (solid(x, y)) rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] = 200;
    }
  }
  const Mask m = Mask::fromAlpha(w, h, rgba.data());
  const Rect b = m.localBounds();
  EXPECT_GE(b.left, 37);
  EXPECT_LT(b.right, 166);
  // The loops go one pixel past the frame on each side, where the pattern says clear and the mask
  // must agree.
  for (int y = -1; y <= h; ++y) {
    for (int x = -1; x <= w; ++x) ASSERT_EQ(m.solidAt(x, y), solid(x, y)) << x << "," << y;
  }
  for (int y = 0; y < h; ++y) {
    // Steps of 13 and 7 make runs start and end at many different places within a word. The first
    // run of each start is empty, x0 == x1, and must report nothing; the longest ones reach beyond
    // the frame's right edge, where there is nothing to find.
    for (int x0 = 0; x0 < w; x0 += 13) {
      for (int x1 = x0; x1 <= w + 5; x1 += 7) {
        bool any = false;
        for (int x = x0; x < x1; ++x) any = any || solid(x, y);
        ASSERT_EQ(m.anySolidInRow(y, x0, x1), any) << y << ": " << x0 << ".." << x1;
      }
    }
  }
}

TEST(GeomMask, LargeFrameWithOnePixel) {
  // The unsigned literals keep the product out of signed int.
  std::vector<std::uint8_t> rgba(2560u * 1440u * 4u, 0);
  rgba[(1000u * 2560u + 2000u) * 4u + 3] = 255;
  const Mask m = Mask::fromAlpha(2560, 1440, rgba.data());
  // The bounds shrink to a single pixel, but width and height, checked below, must still report
  // the whole frame. Lookups stay in frame coordinates, so (2000, 1000) needs no shift by the
  // caller.
  EXPECT_EQ(m.localBounds(), (Rect{2000, 1000, 2001, 1001}));
  EXPECT_TRUE(m.solidAt(2000, 1000));
  EXPECT_FALSE(m.solidAt(2001, 1000));
  EXPECT_FALSE(m.solidAt(2000, 999));
  EXPECT_EQ(m.width(), 2560);
  EXPECT_EQ(m.height(), 1440);
}

TEST(GeomMask, CircleFromAlphaIsSymmetric) {
  const Mask m = circleMask(16, 6);
  EXPECT_EQ(m.localBounds(), (Rect{2, 2, 14, 14}));
  // At (8, 2) the centre is 0.5 across and 5.5 up from the middle, squares adding to 30.5 against
  // 36. The corner of the bounds at (2, 2) is 5.5 away on both axes, 60.5, and stays clear.
  EXPECT_TRUE(m.solidAt(8, 8));
  EXPECT_TRUE(m.solidAt(8, 2));
  EXPECT_FALSE(m.solidAt(2, 2));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The left-right mirror and the swap of x and y together produce all eight symmetries of a
      // square, so these two checks are enough.
      ASSERT_EQ(m.solidAt(x, y), m.solidAt(15 - x, y)) << x << "," << y;
      ASSERT_EQ(m.solidAt(x, y), m.solidAt(y, x)) << x << "," << y;
    }
  }
}

TEST(GeomMask, BoxIsFull) {
  // At 70 columns a row needs more than one 64-bit word. Column 69 and the one-column run at 64
  // both lie beyond the first word.
  const Mask m = Mask::box(70, 3);
  EXPECT_TRUE(m.full());
  EXPECT_EQ(m.localBounds(), (Rect{0, 0, 70, 3}));
  EXPECT_TRUE(m.solidAt(69, 2));
  EXPECT_TRUE(m.anySolidInRow(1, 64, 65));
  EXPECT_FALSE(m.solidAt(70, 0));
  // A size of zero or below gives an empty mask, not an error.
  EXPECT_TRUE(Mask::box(0, 5).empty());
  EXPECT_TRUE(Mask::box(-3, 5).empty());
}

// Three ways to hold nothing: a default mask, a frame of clear pixels, and a missing pixel
// pointer. They must look alike, with bounds of zero size at the origin. An empty mask is not
// full, although it has no gaps either.
TEST(GeomMask, EmptyMasksHoldNothing) {
  const std::vector<std::uint8_t> clear(8 * 8 * 4, 0);
  for (const Mask& m :
       {Mask(), Mask::fromAlpha(8, 8, clear.data()), Mask::fromAlpha(8, 8, nullptr)}) {
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(m.full());
    EXPECT_EQ(m.localBounds(), (Rect{0, 0, 0, 0}));
    EXPECT_FALSE(m.solidAt(0, 0));
    EXPECT_FALSE(m.anySolidInRow(0, 0, 8));
  }
}

TEST(GeomMask, PolygonFillsPixelCentres) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<Vec2> points;
    Picture expected;
  };
  // A pixel is filled when its centre is inside the outline, with centres on an edge decided as in
  // Rect. In the triangle the last centre of the top row, (7.5, 0.5), lies right on the slanted
  // edge and is out, leaving seven. The square has its edges on centres: 0.5 is in and 3.5 is out,
  // so three columns and three rows remain. Fewer than three points, a NaN or a coordinate of
  // 1e300 fill nothing at all.
  const Case cases[] = {
      {"triangle: centres with x + y < 8",
       8,
       8,
       {{0, 0}, {8, 0}, {0, 8}},
       {"#######.", "######..", "#####...", "####....", "###.....", "##......", "#.......",
        "........"}},
      {"same triangle wound the other way",
       8,
       8,
       {{0, 8}, {8, 0}, {0, 0}},
       {"#######.", "######..", "#####...", "####....", "###.....", "##......", "#.......",
        "........"}},
      {"square through centres: left and top edges in, right and bottom out",
       4,
       4,
       {{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}},
       {"###.", "###.", "###.", "...."}},
      {"clipped to the frame", 4, 3, {{-10, -10}, {30, -10}, {-10, 30}}, {"####", "####", "####"}},
      {"two points", 4, 2, {{0, 0}, {4, 2}}, {"....", "...."}},
      {"non-finite point", 4, 2, {{0, 0}, {4, 0}, {kNaN, 2}}, {"....", "...."}},
      {"absurd coordinate", 4, 2, {{0, 0}, {1e300, 0}, {0, 2}}, {"....", "...."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maskPicture(Mask::fromPolygon(c.w, c.h, c.points)), c.expected) << c.name;
  }
}

TEST(GeomMask, PolygonUsesEvenOddSoAStarHasAHollowCore) {
  std::vector<Vec2> star;
  for (int k = 0; k < 5; ++k) {
    // A step of 144 degrees is two fifths of a turn, so the outline joins every second tip and
    // crosses itself. It starts at -90, which is straight up because y grows downwards.
    const double a = (-90.0 + 144.0 * k) * std::numbers::pi / 180.0;
    star.push_back({10.5 + 10 * std::cos(a), 10.5 + 10 * std::sin(a)});
  }
  // The star's middle at 10.5 is exactly the centre of pixel 10. The outline winds twice around
  // it, so a rule that fills any nonzero winding would fill the core; even-odd leaves it open.
  const Mask m = Mask::fromPolygon(21, 21, star);
  EXPECT_FALSE(m.solidAt(10, 10)) << "the core is crossed twice";
  EXPECT_TRUE(m.solidAt(10, 3)) << "the top point";
  EXPECT_TRUE(m.solidAt(2, 7)) << "the left point";
}

// ---------------------------------------------------------------------------------------------
// Placement mapping

TEST(GeomPlacement, PlacedBounds) {
  struct Case {
    const char* name;
    Rect box;
    Placement p;
    Rect expected;
  };
  // Half the diagonal of the 2 x 2 box: its corners lie one unit from the centre on both axes, so
  // a turn of 45 degrees puts them at sqrt(2) along the axes.
  const double r2 = std::sqrt(2.0);
  // The origin is subtracted first, then scale and turn apply, then the position is added.
  // Mirrored about x = 2, local 0 becomes (0 - 2) * -1 = 2 and local 3 becomes -1, so the box
  // spans 9 to 12 around position 10. A scale below zero swaps the two sides, yet left must still
  // come out below right. At 90 degrees the length of 8 runs upwards from 20 to 12.
  const Case cases[] = {
      {"identity", {0, 0, 3, 4}, at(10, 20), {10, 20, 13, 24}},
      {"origin", {0, 0, 3, 4}, at(10, 20, 2, 2), {8, 18, 11, 22}},
      {"mirrored about a centred origin", {0, 0, 3, 4}, at(10, 20, 2, 0, -1), {9, 20, 12, 24}},
      {"flipped vertically", {0, 0, 3, 4}, at(0, 0, 0, 0, 1, -1), {0, -4, 3, 0}},
      {"scale 2 about the origin", {0, 0, 3, 4}, at(0, 0, 1, 1, 2, 2), {-2, -2, 4, 6}},
      {"90 degrees turns the right side up",
       {0, 0, 8, 2},
       at(10, 20, 0, 0, 1, 1, 90),
       {10, 12, 12, 20}},
      {"-270 is 90", {0, 0, 8, 2}, at(10, 20, 0, 0, 1, 1, -270), {10, 12, 12, 20}},
      {"45 degrees", {0, 0, 2, 2}, at(0, 0, 1, 1, 1, 1, 45), {-r2, -r2, r2, r2}},
  };
  for (const Case& c : cases) {
    const Rect r = placedBounds(c.box, c.p);
    EXPECT_NEAR(r.left, c.expected.left, 1e-12) << c.name;
    EXPECT_NEAR(r.top, c.expected.top, 1e-12) << c.name;
    EXPECT_NEAR(r.right, c.expected.right, 1e-12) << c.name;
    EXPECT_NEAR(r.bottom, c.expected.bottom, 1e-12) << c.name;
  }
  // Right angles are exact, so the turned box lands on whole pixels.
  EXPECT_EQ(placedBounds({0, 0, 8, 2}, at(10, 20, 0, 0, 1, 1, 90)), (Rect{10, 12, 12, 20}));
}

// With a scale of zero on either axis nothing can be covered, so the result is the placement's
// position with no size. It stays at (5, 6) even when the other scale is 2 and the placement is
// turned.
TEST(GeomPlacement, CollapsedOrEmptyGivesAnEmptyBoxAtThePosition) {
  for (const Placement& p :
       {at(5, 6, 1, 1, 0, 1), at(5, 6, 1, 1, 1, 0), at(5, 6, 1, 1, 0, 2, 45)}) {
    const Rect r = placedBounds({0, 0, 4, 4}, p);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r, (Rect{5, 6, 5, 6}));
  }
  EXPECT_TRUE(placedBounds({0, 0, 0, 0}, at(5, 6, 0, 0, 3, 3, 30)).empty());
  EXPECT_TRUE(placedBounds({4, 0, 2, 4}, at(5, 6)).empty()) << "an inverted box is empty";
}

TEST(GeomPlacement, ToLocalInvertsToWorld) {
  // The mix matters: with unequal scales and a turn, as in 2 by 0.5 at 30 degrees, undoing the
  // steps in the wrong order gives a different point. With equal scales that mistake would go
  // unseen.
  const Placement placements[] = {at(0, 0),
                                  at(10, 20, 2, 3),
                                  at(10, 20, 2, 3, -1),
                                  at(-7, 4, 8, 8, 2, 0.5, 30),
                                  at(3, 3, 1, 0, -1.5, -2, 200),
                                  at(0, 0, 0, 0, 1, 1, -90)};
  const Vec2 points[] = {{0, 0}, {3.25, -1}, {100, 7.5}};
  for (const Placement& p : placements) {
    // The points need not lie in any box, as the mapping itself has no bounds.
    for (Vec2 l : points) {
      const Vec2 back = toLocal(p, toWorld(p, l));
      EXPECT_NEAR(back.x, l.x, 1e-9) << p.angleDeg << " " << p.xscale;
      EXPECT_NEAR(back.y, l.y, 1e-9) << p.angleDeg << " " << p.xscale;
    }
  }
  // Counter-clockwise on a y-down screen: at 90 degrees the local right points up.
  EXPECT_EQ(toWorld(at(0, 0, 0, 0, 1, 1, 90), {1, 0}), (Vec2{0, -1}));
  // Together with the line above this fixes the quarter turn: local (x, y) goes to (y, -x).
  EXPECT_EQ(toWorld(at(0, 0, 0, 0, 1, 1, 90), {0, 1}), (Vec2{1, 0}));
}

TEST(GeomPlacement, ZeroScaleHasNoInverseAndNeverHits) {
  // The axes are undone separately. A scale of 0 cannot be undone, so x is NaN, while y still
  // works out as (8 - 6) / 2 + 1 = 2.
  const Vec2 l = toLocal(at(5, 6, 1, 1, 0, 2), {7, 8});
  EXPECT_TRUE(std::isnan(l.x));
  EXPECT_DOUBLE_EQ(l.y, 2);
  const Mask box = Mask::box(4, 4);
  // The shapes shrink to a line or a point that the probes below do reach, so a test that only
  // compared positions would report a hit. A shape without area must not.
  for (const Placement& p :
       {at(0, 0, 0, 0, 0, 1), at(0, 0, 0, 0, 1, 0), at(0, 0, 2, 2, 0, 0, 45)}) {
    EXPECT_FALSE(maskHitsPoint(box, p, {0, 0}));
    EXPECT_FALSE(maskHitsRect(box, p, {-100, -100, 100, 100}));
    EXPECT_FALSE(maskHitsLine(box, p, {-100, -100}, {100, 100}));
    EXPECT_FALSE(masksOverlap(box, p, box, at(-2, -2)));
    EXPECT_FALSE(masksOverlap(box, at(-2, -2), box, p));
  }
}

// Each field in turn gets a value that is not finite: position, origin, scale and angle.
// Comparisons with NaN are false, so a check written as "reject if outside" would let it through;
// the even wider infinite rect must not bring a hit back either.
TEST(GeomPlacement, NonFinitePlacementNeverHits) {
  const Mask box = Mask::box(4, 4);
  for (const Placement& p : {at(kNaN, 0), at(0, kInf), at(0, 0, kNaN), at(0, 0, 0, 0, kInf),
                             at(0, 0, 0, 0, 1, 1, kNaN)}) {
    EXPECT_FALSE(maskHitsPoint(box, p, {1, 1}));
    EXPECT_FALSE(maskHitsRect(box, p, {-kInf, -kInf, kInf, kInf}));
    EXPECT_FALSE(maskHitsLine(box, p, {-10, 1}, {10, 1}));
    EXPECT_FALSE(masksOverlap(box, p, box, at(0, 0)));
  }
}

// ---------------------------------------------------------------------------------------------
// Precise tests, pictured: every test must see the same placed shape, pixel by pixel.

struct PicturedCase {
  // Printed when a picture differs, to tell which placement it was.
  const char* name;
  Placement p;
  Rect area;  // world pixels pictured, one pixel of margin around the placed bounds
  // One string per row, top row first, with its first character at the area's left column.
  Picture expected;
};

// In the first entry the area {9, 19, 14, 25} gives five columns and six rows, and the first
// character stands for world pixel (9, 19). For 90 degrees, follow the last foot pixel, local (2,
// 3): it goes to x 3 to 4 and y -3 to -2, which is column 4, row 1 of an area that starts at (-1,
// -4). The clear margin shows that nothing is hit just outside the bounds.
const PicturedCase kLPictures[] = {
    {"identity",
     at(10, 20),
     {9, 19, 14, 25},
     {".....", ".#...", ".#...", ".#...", ".###.", "....."}},
    {"origin offset",
     at(10, 20, 2, 2),
     {7, 17, 12, 23},
     {".....", ".#...", ".#...", ".#...", ".###.", "....."}},
    {"mirrored",
     at(10, 20, 0, 0, -1),
     {6, 19, 11, 25},
     {".....", "...#.", "...#.", "...#.", ".###.", "....."}},
    {"mirrored about the frame centre",
     at(10, 20, 2, 0, -1),
     {8, 19, 13, 25},
     {".....", "...#.", "...#.", "...#.", ".###.", "....."}},
    {"scale 2",
     at(0, 0, 0, 0, 2, 2),
     {-1, -1, 7, 9},
     {"........", ".##.....", ".##.....", ".##.....", ".##.....", ".##.....", ".##.....",
      ".######.", ".######.", "........"}},
    {"90 degrees: the foot points up",
     at(0, 0, 0, 0, 1, 1, 90),
     {-1, -4, 5, 1},
     {"......", "....#.", "....#.", ".####.", "......"}},
    {"180 degrees",
     at(4, 4, 0, 0, 1, 1, 180),
     {0, -1, 5, 5},
     {".....", ".###.", "...#.", "...#.", "...#.", "....."}},
    {"270 degrees: the foot points down",
     at(4, 0, 0, 0, 1, 1, 270),
     {-1, -1, 5, 4},
     {"......", ".####.", ".#....", ".#....", "......"}},
    {"mirrored and turned 90 degrees: transposed",
     at(0, 0, 0, 0, -1, 1, 90),
     {-1, -1, 5, 4},
     {"......", ".####.", "....#.", "....#.", "......"}},
    {"centred origin, scale 2, 90 degrees",
     at(10, 10, 2, 2, 2, 2, 90),
     {5, 7, 15, 15},
     {"..........", ".......##.", ".......##.", ".......##.", ".......##.", ".########.",
      ".########.", ".........."}},
};

// Draws each picture five times: by point, rect, line, and mask overlap in both orders. All must
// match the one expected picture, so a change to one test that the others do not share shows up
// here.
TEST(GeomPrecise, EveryTestSeesThePlacedL) {
  const Mask l = maskFromRows(kL);
  // A single solid pixel; placed at a whole position it covers exactly one world pixel and probes
  // it.
  const Mask dot = Mask::box(1, 1);
  for (const PicturedCase& c : kLPictures) {
    EXPECT_EQ(worldPicture(c.area,
                           [&](double x, double y) {
                             // The centre is used because a corner would lie on the edge between
                             // up to four pixels.
                             return maskHitsPoint(l, c.p, {x + 0.5, y + 0.5});
                           }),
              c.expected)
        << "point: " << c.name;
    EXPECT_EQ(worldPicture(c.area,
                           [&](double x, double y) {
                             // A rect of exactly one pixel. It shares edges with its neighbours,
                             // and those must not count.
                             return maskHitsRect(l, c.p, {x, y, x + 1, y + 1});
                           }),
              c.expected)
        << "rect: " << c.name;
    EXPECT_EQ(worldPicture(c.area,
                           [&](double x, double y) {
                             // Half a pixel long and centred, so the line stays within its own
                             // pixel and cannot touch the next one.
                             return maskHitsLine(l, c.p, {x + 0.25, y + 0.5}, {x + 0.75, y + 0.5});
                           }),
              c.expected)
        << "line: " << c.name;
    EXPECT_EQ(worldPicture(c.area,
                           [&](double x, double y) { return masksOverlap(l, c.p, dot, at(x, y)); }),
              c.expected)
        << "overlap, placed first: " << c.name;
    EXPECT_EQ(worldPicture(c.area,
                           [&](double x, double y) { return masksOverlap(dot, at(x, y), l, c.p); }),
              c.expected)
        << "overlap, placed second: " << c.name;
  }
}

// The half-open rule belongs to the world and not to the mask: left and top edges are held however
// the shape is mirrored or turned.
TEST(GeomPrecise, PointsOnEdgesFollowTheRectConvention) {
  const Mask l = maskFromRows(kL);
  struct Case {
    const char* name;
    Placement p;
    Vec2 point;
    bool hit;
  };
  // In the mirrored foot, world x = 7 maps back to local 3, one past the last solid column, yet it
  // is the left edge in the world and must hit. World x = 10 maps to local 0, a solid column, and
  // must miss. Rounding the local point down is therefore not enough once an axis runs backwards.
  const Case cases[] = {
      {"identity, top-left corner", at(10, 20), {10, 20}, true},
      {"identity, right edge of the foot", at(10, 20), {13, 23.5}, false},
      {"identity, just inside it", at(10, 20), {12.999, 23.5}, true},
      {"identity, bottom edge", at(10, 20), {10.5, 24}, false},
      {"identity, edge between bar and gap", at(10, 20), {11, 20.5}, false},
      {"mirrored, left edge is held", at(10, 20, 0, 0, -1), {7, 23.5}, true},
      {"mirrored, right edge is not", at(10, 20, 0, 0, -1), {10, 20.5}, false},
      {"mirrored, just inside the right edge", at(10, 20, 0, 0, -1), {9.999, 20.5}, true},
      {"mirrored, edge between gap and bar", at(10, 20, 0, 0, -1), {9, 20.5}, true},
      {"90 degrees, top edge is held", at(0, 0, 0, 0, 1, 1, 90), {3.5, -3}, true},
      {"90 degrees, bottom edge is not", at(0, 0, 0, 0, 1, 1, 90), {0.5, 0}, false},
      {"flipped vertically, top edge is held", at(0, 0, 0, 0, 1, -1), {0.5, -4}, true},
      {"flipped vertically, bottom edge is not", at(0, 0, 0, 0, 1, -1), {0.5, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(maskHitsPoint(l, c.p, c.point), c.hit) << c.name;
}

// At half-pixel positions the world pixel centres land exactly on mask pixel edges. Inside
// the placed bounds every test must still pick the pixel the point test picks.
TEST(GeomPrecise, SamplesOnPixelEdgesAgreeWithThePointTest) {
  const Mask l = maskFromRows(kL);
  const Mask dot = Mask::box(1, 1);
  // The list covers each direction an axis can run in, by mirroring and by turning, since the
  // direction decides which of two touching pixels a sample on their edge belongs to.
  const Placement placements[] = {at(10.5, 20.5),
                                  at(10.5, 20.5, 0, 0, -1),
                                  at(10.5, 20.5, 0, 0, 1, -2),
                                  at(10.5, 20.5, 0, 0, -1, -1),
                                  at(10.5, 20.5, 0, 0, -2, 2),
                                  at(10.5, 20.5, 0, 0, 1, 1, 90),
                                  at(10.5, 20.5, 0, 0, 1, 1, 180),
                                  at(10.5, 20.5, 0, 0, -1, 1, 270)};
  for (const Placement& p : placements) {
    const Rect bounds = placedBounds(l.localBounds(), p);
    int hits = 0, misses = 0;
    // Visits only the world pixels that lie wholly inside the placed bounds. For the first
    // placement the bounds are 10.5 to 13.5 across and 20.5 to 24.5 down, so x runs over 11 and 12
    // and y over 21 to 23. The centre 11.5 maps to local 1, exactly the edge between bar and gap.
    for (double y = std::ceil(bounds.top); y + 1 <= bounds.bottom; ++y) {
      for (double x = std::ceil(bounds.left); x + 1 <= bounds.right; ++x) {
        const Vec2 centre{x + 0.5, y + 0.5};
        const bool point = maskHitsPoint(l, p, centre);
        (point ? hits : misses) += 1;
        // Called only when an assertion fails, since the message after it is not evaluated
        // otherwise.
        const auto where = [&] {
          return std::to_string(x) + "," + std::to_string(y) + " at " + std::to_string(p.xscale) +
                 "/" + std::to_string(p.yscale) + "/" + std::to_string(p.angleDeg);
        };
        ASSERT_EQ(maskHitsRect(l, p, {x, y, x + 1, y + 1}), point) << "rect " << where();
        ASSERT_EQ(masksOverlap(l, p, dot, at(x, y)), point) << "overlap " << where();
        // A line whose ends coincide has to behave as a point.
        ASSERT_EQ(maskHitsLine(l, p, centre, centre), point) << "line " << where();
      }
    }
    // Both answers must occur for each placement; otherwise the comparisons above could agree on
    // nothing but misses.
    EXPECT_GT(hits, 0) << p.xscale << "/" << p.yscale << "/" << p.angleDeg;
    EXPECT_GT(misses, 0) << p.xscale << "/" << p.yscale << "/" << p.angleDeg;
  }
}

TEST(GeomPrecise, RectHitsAndMisses) {
  const Mask l = maskFromRows(kL);
  const Mask box10 = Mask::box(10, 10);
  const Placement diamond = at(50, 50, 5, 5, 1, 1, 45);  // |dx| + |dy| <= 7.07 about (50, 50)
  struct Case {
    const char* name;
    // A pointer, so that the cases share the masks built above. Those must outlive the table.
    const Mask* m;
    Placement p;
    Rect rect;
    bool hit;
  };
  // Any overlap with area counts, even where no pixel centre is covered: the sliver from 0.2 to
  // 0.4 misses the centre at 0.5 and still hits. A rect of zero width has no area and misses even
  // inside the bar. For the diamond, the corner rect's nearest point is (55.5, 44), 5.5 + 6 = 11.5
  // from the centre and so beyond 7.07, although the rect lies in the placed bounds; the other one
  // reaches (55, 50), at 5.
  const Case cases[] = {
      {"the gap beside the bar", &l, at(0, 0), {1, 0, 3, 3}, false},
      {"gap and foot", &l, at(0, 0), {1, 0, 3, 4}, true},
      {"sharing only the left edge", &l, at(0, 0), {-5, -5, 0, 10}, false},
      {"right of the bounds", &l, at(0, 0), {3, 0, 10, 10}, false},
      {"a sliver inside the bar", &l, at(0, 0), {0.2, 1, 0.4, 2}, true},
      {"a sliver in the gap", &l, at(0, 0), {1.2, 0, 1.4, 3}, false},
      {"reaching the foot's end", &l, at(0, 0), {2.5, 3.2, 100, 100}, true},
      {"zero width inside the bar", &l, at(0, 0), {0.5, 0, 0.5, 4}, false},
      {"infinite rect", &l, at(0, 0), {-kInf, -kInf, kInf, kInf}, true},
      {"mirrored bar", &l, at(10, 20, 0, 0, -1), {9, 20, 10, 21}, true},
      {"mirrored gap", &l, at(10, 20, 0, 0, -1), {7, 20, 9, 23}, false},
      {"mirrored foot's end", &l, at(10, 20, 0, 0, -1), {7, 23, 8, 24}, true},
      {"scale 2, the gap", &l, at(0, 0, 0, 0, 2, 2), {2, 0, 6, 6}, false},
      {"scale 2, gap and foot", &l, at(0, 0, 0, 0, 2, 2), {2, 0, 6, 7}, true},
      {"90 degrees, the gap", &l, at(0, 0, 0, 0, 1, 1, 90), {0, -3, 3, -1}, false},
      {"90 degrees, the raised foot", &l, at(0, 0, 0, 0, 1, 1, 90), {3, -3, 4, -2}, true},
      {"45 degrees, corner of the bounds", &box10, diamond, {55.5, 42.5, 57, 44}, false},
      {"45 degrees, near a point", &box10, diamond, {55, 49, 56, 51}, true},
      {"45 degrees, the centre", &box10, diamond, {50, 50, 51, 51}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maskHitsRect(*c.m, c.p, c.rect), c.hit) << c.name;
  }
}

// Unlike a rect, a line needs no area: a single point or a run along a held edge is enough to hit.
TEST(GeomPrecise, LineHitsAndMisses) {
  const Mask l = maskFromRows(kL);
  const Mask box10 = Mask::box(10, 10);
  const Placement diamond = at(50, 50, 5, 5, 1, 1, 45);
  struct Case {
    const char* name;
    const Mask* m;
    Placement p;
    Vec2 a, b;
    bool hit;
  };
  // Near misses come in pairs that differ by little. At 90 degrees the foot begins at x = 3, so a
  // line ending at 2.9 misses and one ending at 3.1 hits. The line into the foot reaches y = 3 at
  // x of about 2.64, between the foot's 1 and 3. The line across the diamond's corner keeps x - y
  // = 14, just inside the corner of the bounds at about 14.14, but the diamond itself ends at
  // 7.07.
  const Case cases[] = {
      {"right of the bar", &l, at(0, 0), {1, 1.5}, {10, 1.5}, false},
      {"through the bar", &l, at(0, 0), {-5, 1.5}, {10, 1.5}, true},
      {"inside the gap", &l, at(0, 0), {1.2, 0.1}, {2.9, 2.8}, false},
      {"down through the gap into the foot", &l, at(0, 0), {1.1, 0}, {2.9, 3.5}, true},
      {"along the bar's right edge", &l, at(0, 0), {1, -1}, {1, 2.5}, false},
      {"along the bar's left edge", &l, at(0, 0), {0, -1}, {0, 5}, true},
      {"along the bounds' right edge", &l, at(0, 0), {3, -1}, {3, 5}, false},
      {"a point in the bar", &l, at(0, 0), {0.5, 0.5}, {0.5, 0.5}, true},
      {"a point in the gap", &l, at(0, 0), {1.5, 0.5}, {1.5, 0.5}, false},
      {"a very long line", &l, at(0, 0), {-1e6, 2.5}, {1e6, 2.5}, true},
      {"outside", &l, at(0, 0), {-5, -5}, {-1, 10}, false},
      {"mirrored bar", &l, at(10, 20, 0, 0, -1), {9.5, 19}, {9.5, 25}, true},
      {"mirrored gap", &l, at(10, 20, 0, 0, -1), {7.5, 20}, {7.5, 22.9}, false},
      {"mirrored foot", &l, at(10, 20, 0, 0, -1), {8.5, 23.5}, {8.5, 30}, true},
      {"mirrored, ending on the bar's held edge",
       &l,
       at(10, 20, 0, 0, -1),
       {7.5, 20.5},
       {9, 20.5},
       true},
      {"ending on the bar's open edge", &l, at(0, 0), {2.5, 0.5}, {1, 0.5}, false},
      {"scale 2, the gap", &l, at(0, 0, 0, 0, 2, 2), {2.5, 0}, {5.9, 5.9}, false},
      {"scale 2, into the foot", &l, at(0, 0, 0, 0, 2, 2), {2.5, 0}, {5.9, 7}, true},
      {"90 degrees, the bottom row", &l, at(0, 0, 0, 0, 1, 1, 90), {-10, -0.5}, {10, -0.5}, true},
      {"90 degrees, short of the foot",
       &l,
       at(0, 0, 0, 0, 1, 1, 90),
       {-10, -2.5},
       {2.9, -2.5},
       false},
      {"90 degrees, reaching the foot",
       &l,
       at(0, 0, 0, 0, 1, 1, 90),
       {-10, -2.5},
       {3.1, -2.5},
       true},
      {"45 degrees, across a corner of the bounds", &box10, diamond, {54, 40}, {60, 46}, false},
      {"45 degrees, through the centre", &box10, diamond, {40, 60}, {60, 40}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maskHitsLine(*c.m, c.p, c.a, c.b), c.hit) << c.name;
    // The ends have no order, so a walk that starts from the other end must give the same answer,
    // also where only an end point touches.
    EXPECT_EQ(maskHitsLine(*c.m, c.p, c.b, c.a), c.hit) << c.name << " (reversed)";
  }
}

// The walk must find every pixel a line crosses: compare with points sampled densely along
// random segments over a turned, scaled circle. Sampling can only miss a line that grazes a
// pixel corner, so it may disagree the other way, but rarely.
TEST(GeomPrecise, LineWalkAgreesWithDenseSampling) {
  const Mask circle = circleMask(16, 6);
  // The circle's origin is its middle, so in the world it has radius 9 about (40, 30), the centre
  // of the square the segments are drawn from.
  const Placement p = at(40, 30, 8, 8, 1.5, 1.5, 30);
  // A fixed seed gives the same segments on each run. The generator's numbers are set by the
  // standard while those of the library's distributions are not, so the scaling is done by hand:
  // dividing by 2 to the power 32 gives a value from 0 up to but not including 1.
  std::mt19937 rng(12345);
  auto coord = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
  int hits = 0, walkOnly = 0;
  const int kSegments = 200, kSteps = 5000;
  for (int i = 0; i < kSegments; ++i) {
    // Braces fix the order in which the coordinates are drawn, left to right; in a plain function
    // call the order would be open and the segments could differ between compilers.
    const Vec2 a{coord(20, 60), coord(10, 50)}, b{coord(20, 60), coord(10, 50)};
    bool sampled = false;
    for (int k = 0; k <= kSteps && !sampled; ++k) {
      // The longest possible segment is about 57 pixels, so the samples are at most about 0.0113
      // pixels apart. The loop stops at the first hit.
      sampled = maskHitsPoint(circle, p, a + (b - a) * (static_cast<double>(k) / kSteps));
    }
    const bool walked = maskHitsLine(circle, p, a, b);
    // The check runs one way only. A sampled hit is a real point of the line in the shape, so the
    // walk must have it; a hit from the walk alone is merely counted.
    if (sampled) {
      ASSERT_TRUE(walked) << a.x << "," << a.y << " " << b.x << "," << b.y;
    } else if (walked) {
      ++walkOnly;
    }
    hits += sampled;
  }
  // Bounds the disagreement: a walk that answered yes too freely would satisfy the check in the
  // loop but not this one.
  EXPECT_LE(walkOnly, 2);
  // Of 200 segments more than 40 and fewer than 180 have to hit, so that both answers are well
  // tried.
  EXPECT_GT(hits, kSegments / 5);
  EXPECT_LT(hits, kSegments * 9 / 10);
}

TEST(GeomPrecise, OverlapHitsAndMisses) {
  const Mask l = maskFromRows(kL);
  const Mask box2 = Mask::box(2, 2), box10 = Mask::box(10, 10);
  const Mask circle = circleMask(16, 6);  // radius 6 about the origin (8, 8)
  const Placement diamond = at(50, 50, 5, 5, 1, 1, 45);
  // On each axis the offset is about 9.55, less than the 12 the two circles are wide, so the
  // bounds overlap; the centres are 13.5 apart, more than the two radii together. Only a look at
  // the pixels can tell them apart.
  const double d = 13.5 / std::sqrt(2.0);  // diagonal offset at distance 13.5, bounds overlap
  struct Case {
    const char* name;
    const Mask* a;
    Placement pa;
    const Mask* b;
    Placement pb;
    bool hit;
  };
  // Most misses here have overlapping bounds, so comparing boxes would get them wrong. The
  // diamonds are squares of side 10, hence 5 from centre to side: shifted by 7.5 on both axes they
  // are 10.6 apart and clear of each other, by 6.5 they are 9.2 apart and meet. Point to point
  // they reach 7.07 each way, more than the 10 between them.
  const Case cases[] = {
      {"same place", &l, at(0, 0), &l, at(0, 0), true},
      {"interleaved, bounds overlap", &l, at(0, 0), &l, at(1, -1), false},
      {"bar on foot", &l, at(0, 0), &l, at(1, 0), true},
      {"against a mirrored L, apart", &l, at(0, 0), &l, at(5, -1, 0, 0, -1), false},
      {"against a mirrored L, feet meet", &l, at(0, 0), &l, at(4, 0, 0, 0, -1), true},
      {"scale 2 gap", &l, at(0, 0, 0, 0, 2, 2), &box2, at(3, 3), false},
      {"scale 2 foot", &l, at(0, 0, 0, 0, 2, 2), &box2, at(3, 5.5), true},
      {"turned L beside an L", &l, at(0, 4, 0, 0, 1, 1, 90), &l, at(-1, -1), false},
      {"turned L on an L", &l, at(0, 4, 0, 0, 1, 1, 90), &l, at(0, 0), true},
      {"diamond, corner of its bounds", &box10, diamond, &box2, at(55.5, 42.5), false},
      {"diamond, near a point", &box10, diamond, &box2, at(55, 49), true},
      {"diamonds point to point", &box10, diamond, &box10, at(60, 50, 5, 5, 1, 1, 45), true},
      {"diamonds side by side, 10.6 apart", &box10, diamond, &box10, at(57.5, 42.5, 5, 5, 1, 1, 45),
       false},
      {"diamonds side by side, 9.2 apart", &box10, diamond, &box10, at(56.5, 43.5, 5, 5, 1, 1, 45),
       true},
      {"circles 11 apart", &circle, at(0, 0, 8, 8), &circle, at(11, 0, 8, 8), true},
      {"circles 13 apart", &circle, at(0, 0, 8, 8), &circle, at(13, 0, 8, 8), false},
      {"circles 13.5 apart diagonally", &circle, at(0, 0, 8, 8), &circle, at(d, d, 8, 8), false},
      {"turned circle 11 apart", &circle, at(0, 0, 8, 8), &circle, at(11, 0, 8, 8, 1, 1, 30), true},
      {"turned circle 13.5 apart diagonally", &circle, at(0, 0, 8, 8), &circle,
       at(d, d, 8, 8, 1, 1, 30), false},
      {"empty mask", &l, at(0, 0), nullptr, at(0, 0), false},
  };
  const Mask empty;
  for (const Case& c : cases) {
    // A null pointer in the table stands for the empty mask, as the function takes a reference and
    // needs a real object.
    const Mask& b = c.b ? *c.b : empty;
    EXPECT_EQ(masksOverlap(*c.a, c.pa, b, c.pb), c.hit) << c.name;
    // Either mask may be the one that is walked, so the answer must not depend on the order.
    EXPECT_EQ(masksOverlap(b, c.pb, *c.a, c.pa), c.hit) << c.name << " (swapped)";
  }
}

// Unrotated placements take a direct-indexing path; a turn of a millionth of a degree takes
// the general one. Away from pixel edges both must agree on every offset.
TEST(GeomPrecise, DirectPathAgreesWithGeneralPath) {
  const Mask l = maskFromRows(kL);
  const Mask circle = circleMask(16, 6);
  struct Shape {
    const char* name;
    double ox, oy, xscale, yscale, angleDeg;
  };
  // Mirrored, shrunk and half-turned shapes are included because their axes run backwards or skip
  // pixels, even though they need no general rotation.
  const Shape shapes[] = {{"plain", 0, 0, 1, 1, 0},         {"mirrored", 2, 0, -1, 1, 0},
                          {"scale 2", 1, 1, 2, 2, 0},       {"scale 0.5", 8, 8, 0.5, 0.5, 0},
                          {"180 degrees", 0, 0, 1, 1, 180}, {"stretched", 3, 1, 1.5, -3, 0}};
  // Stripes one pixel wide: shrunk, the samples skip every other column.
  const Mask stripes = maskFromRows({".#.#.#.#", ".#.#.#.#", ".#.#.#.#", ".#.#.#.#"});
  const Mask* masks[] = {&l, &circle, &stripes};
  // In degrees, so about 1.7e-8 radians: a point 50 pixels away moves by less than a millionth of
  // a pixel. That changes the path taken but not the pixel a sample falls in, as long as it keeps
  // off the edges.
  const double tilt = 1e-6;
  int hits = 0, total = 0;
  for (const Mask* m : masks) {
    for (const Shape& s : shapes) {
      // Off the whole pixel grid, so no sample lands on a pixel edge of either mask.
      const Placement flat = at(0.1, 0.1, s.ox, s.oy, s.xscale, s.yscale, s.angleDeg);
      const Placement tilted = at(0.1, 0.1, s.ox, s.oy, s.xscale, s.yscale, s.angleDeg + tilt);
      for (int i = -10; i <= 10; ++i) {
        for (int j = -10; j <= 10; ++j) {
          const double dx = i + 0.3, dy = j + 0.3;
          const Placement other = at(dx, dy);
          const bool overlap = masksOverlap(*m, flat, l, other);
          ASSERT_EQ(overlap, masksOverlap(*m, tilted, l, other))
              << s.name << " " << dx << "," << dy;
          // The sides are not whole numbers, so the rect covers some pixels only partly.
          const Rect r{dx, dy, dx + 2.6, dy + 1.2};
          ASSERT_EQ(maskHitsRect(*m, flat, r), maskHitsRect(*m, tilted, r))
              << s.name << " " << dx << "," << dy;
          hits += overlap;
          ++total;
        }
      }
    }
  }
  EXPECT_GT(hits, total / 20) << "the offsets must exercise hits, not only misses";
}

// Two full boxes take a shortcut; a box with one clear column beyond its right edge holds the
// same solid pixels but takes the general path. Both must agree everywhere, pixel edges,
// mirroring and scaling included.
TEST(GeomPrecise, FullBoxShortcutAgreesWithGeneralPath) {
  const Mask full = maskFromRows({"####", "####", "####"});
  const Mask padded = maskFromRows({"####.", "####.", "####."});
  ASSERT_TRUE(full.full());
  // Full is a matter of the whole frame: the solid part here is a gapless box, but the clear
  // column makes it false. Without these two checks both masks might take the same path and the
  // comparison would prove nothing.
  ASSERT_FALSE(padded.full());
  const Mask other = Mask::box(3, 5);
  struct Shape {
    double ox, oy, xscale, yscale;
  };
  // Scales of 0.5 and 1.5 put pixel edges between whole positions, and the negative ones turn an
  // axis around, so that the shortcut has to honour the same held edges as the general path.
  const Shape shapes[] = {
      {0, 0, 1, 1}, {2, 3, -1, 1}, {1, 1, 2, -2}, {4, 0, 0.5, 0.5}, {0, 3, -1.5, 3}};
  int hits = 0, total = 0;
  for (const Shape& s : shapes) {
    for (const Shape& t : shapes) {
      for (int i = -24; i <= 24; ++i) {
        for (int j = -24; j <= 24; ++j) {
          // Quarter-pixel steps land samples on pixel edges as well as between them.
          const Placement pa = at(0, 0, s.ox, s.oy, s.xscale, s.yscale, 0);
          const Placement pb = at(i * 0.25, j * 0.25, t.ox, t.oy, t.xscale, t.yscale, 0);
          // The two masks differ only in the clear column, so the same placement puts the same
          // solid pixels in the same place.
          const bool fast = masksOverlap(full, pa, other, pb);
          ASSERT_EQ(fast, masksOverlap(padded, pa, other, pb)) << i << "," << j;
          ASSERT_EQ(fast, masksOverlap(other, pb, full, pa)) << i << "," << j << " (swapped)";
          hits += fast;
          ++total;
        }
      }
    }
  }
  // Between a twentieth and nineteen twentieths of the offsets must hit, so neither a constant yes
  // nor a constant no could pass.
  EXPECT_GT(hits, total / 20);
  EXPECT_LT(hits, total - total / 20);
}

// A full box against a shape tests the shape's rows a run of columns at a time; the padded
// box holds the same solid pixels but is not full, so it takes the pairs of cells. Both must
// agree everywhere, pixel edges, mirroring, scaling and shapes shrunk past their pixels
// included.
TEST(GeomPrecise, FullBoxAgainstAShapeAgreesWithThePairs) {
  const Mask full = maskFromRows({"####", "####", "####"});
  const Mask padded = maskFromRows({"####.", "####.", "####."});
  const Mask l = maskFromRows(kL);
  const Mask circle = circleMask(16, 6);
  // Clear columns between solid ones matter here: a run of columns may begin and end on clear ones
  // and still hold a solid one, or at half size step over it.
  const Mask stripes = maskFromRows({".#.#.#.#", ".#.#.#.#", ".#.#.#.#", ".#.#.#.#"});
  struct Shape {
    double ox, oy, xscale, yscale, angleDeg;
  };
  // The half turn reverses both axes through the angle and not through the scale, which a shortcut
  // must treat alike.
  const Shape boxes[] = {{0, 0, 1, 1, 0}, {2, 3, -1, 1, 0}, {1, 1, 2, -2, 0}, {0, 0, 1, 1, 180}};
  const Shape shapes[] = {{0, 0, 1, 1, 0},
                          {2, 0, -1, 1, 0},
                          {8, 8, 0.5, 0.5, 0},
                          {3, 1, 1.5, -3, 0},
                          {0, 0, 1, 1, 180}};
  int hits = 0, total = 0;
  for (const Mask* m : {&l, &circle, &stripes}) {
    for (const Shape& s : boxes) {
      for (const Shape& t : shapes) {
        // Offsets reach 10 pixels each way in quarter steps, enough to carry the small box on and
        // off the shapes.
        for (int i = -40; i <= 40; ++i) {
          for (int j = -40; j <= 40; ++j) {
            const Placement pa = at(0, 0, s.ox, s.oy, s.xscale, s.yscale, s.angleDeg);
            const Placement pb = at(i * 0.25, j * 0.25, t.ox, t.oy, t.xscale, t.yscale, t.angleDeg);
            // The padded box gives the reference answer; the full one is held against it in both
            // orders.
            const bool pairs = masksOverlap(padded, pa, *m, pb);
            ASSERT_EQ(masksOverlap(full, pa, *m, pb), pairs) << i << "," << j;
            ASSERT_EQ(masksOverlap(*m, pb, full, pa), pairs) << i << "," << j << " (swapped)";
            hits += pairs;
            ++total;
          }
        }
      }
    }
  }
  EXPECT_GT(hits, total / 20);
  EXPECT_LT(hits, total - total / 20);
}

// The frame has a size but nothing solid in it, so a test that went by width and height would
// report hits. Not even a rect without limits may find anything.
TEST(GeomPrecise, EmptyMaskNeverHits) {
  const std::vector<std::uint8_t> clear(4 * 4 * 4, 0);
  const Mask empty = Mask::fromAlpha(4, 4, clear.data());
  const Mask box = Mask::box(4, 4);
  EXPECT_TRUE(placedBounds(empty.localBounds(), at(0, 0)).empty());
  EXPECT_FALSE(maskHitsPoint(empty, at(0, 0), {0, 0}));
  EXPECT_FALSE(maskHitsRect(empty, at(0, 0), {-kInf, -kInf, kInf, kInf}));
  EXPECT_FALSE(maskHitsLine(empty, at(0, 0), {-10, -10}, {10, 10}));
  EXPECT_FALSE(masksOverlap(empty, at(0, 0), box, at(0, 0)));
  EXPECT_FALSE(masksOverlap(box, at(0, 0), empty, at(0, 0)));
}

// ---------------------------------------------------------------------------------------------
// Box tests

TEST(GeomBox, SegmentAgainstHalfOpenRect) {
  const Rect r{0, 0, 10, 10};
  struct Case {
    const char* name;
    Vec2 a, b;
    bool hit;
  };
  // The two corner cases follow from the half-open edges: the line x + y = 0 passes through (0,
  // 0), which the rect holds, while x + y = 20 passes through (10, 10), which it does not. With x
  // + y = -0.5 the line cuts past the corner outside, though its bounding box overlaps the rect.
  const Case cases[] = {
      {"across", {-5, 5}, {15, 5}, true},
      {"beside", {-5, -5}, {-1, 20}, false},
      {"along the right edge", {10, -5}, {10, 15}, false},
      {"along the left edge", {0, -5}, {0, 15}, true},
      {"along the bottom edge", {-5, 10}, {15, 10}, false},
      {"along the top edge", {-5, 0}, {15, 0}, true},
      {"inside", {2, 2}, {3, 3}, true},
      {"a point inside", {5, 5}, {5, 5}, true},
      {"a point on the right edge", {10, 5}, {10, 5}, false},
      {"touching the top-left corner", {-1, 1}, {1, -1}, true},
      {"touching the bottom-right corner", {9, 11}, {11, 9}, false},
      {"passing the top-left corner", {-1, 0.5}, {0.5, -1}, false},
      {"ending on the left edge", {-5, 5}, {0, 5}, true},
      {"ending on the right edge", {15, 5}, {10, 5}, false},
      {"non-finite", {kNaN, 5}, {5, 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segmentHitsRect(c.a, c.b, r), c.hit) << c.name;
    EXPECT_EQ(segmentHitsRect(c.b, c.a, r), c.hit) << c.name << " (reversed)";
  }
  // Infinite sides are valid for the rect, unlike for the ends of the segment.
  EXPECT_TRUE(segmentHitsRect({0, 5}, {1, 5}, {-kInf, 0, kInf, 10})) << "a band";
  // The segment starts on the rect's corner, but with zero width there is no point to hold.
  EXPECT_FALSE(segmentHitsRect({5, 5}, {6, 6}, {5, 5, 5, 9})) << "an empty rect";
}

TEST(GeomBox, DistanceFromRectToPoint) {
  const Rect r{0, 0, 10, 10};
  struct Case {
    Vec2 p;
    double distance;
  };
  // Zero inside and also on the far edges: (10, 10) is at distance 0 although the rect does not
  // contain it. Beside an edge only one axis counts; past a corner both do, so (13, 14) is 3 and 4
  // away and gives 5.
  const Case cases[] = {{{5, 5}, 0},  {{10, 10}, 0}, {{0, 7}, 0},  {{13, 5}, 3},
                        {{5, -2}, 2}, {{-3, -4}, 5}, {{13, 14}, 5}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(distanceRectToPoint(r, c.p), c.distance) << c.p.x << "," << c.p.y;
  }
}

}  // namespace
}  // namespace engine
