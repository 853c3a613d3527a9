// Particle systems: birth values and regions, motion and life, colour over life, streams,
// determinism, and the batched drawing seen through a renderer that records its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "engine/gfx/sprite.hpp"
#include "engine/particles/particle_system.hpp"

namespace engine {
namespace {

// Drives a particle system from the outside: a test fills in a particle type, brings particles to
// life through emit, burst or a stream, steps them with update, and then reads them back or draws
// them. Drawing goes into a renderer that keeps the triangle calls, each with the blend mode last
// set, and ignores the other drawing calls. Bursts and streams need an emitter created first,
// while emit takes a position directly, and a stream gives birth only during update. Each system
// is built with a fixed seed, so checks on random spreads give the same result on every run.
class TriangleRecorder final : public Renderer {
 public:
  // The vertices are copied because the span handed to drawTriangles only views someone else's
  // storage. The sprite stays a bare pointer that tests compare by address, so it must outlive the
  // recorder's use.
  struct Call {
    const Sprite* sprite;
    BlendMode blend;
    std::vector<Vertex> vertices;
  };

  void beginFrame(Color) override {}
  void endFrame() override {}
  void setLayer(const LayerTransform&) override {}
  // Remembered so that the next drawTriangles can stamp its call with the mode in force at that
  // moment.
  void setBlend(BlendMode mode) override { blend = mode; }
  void drawSprite(const Sprite&, double, double, const SpriteDraw&) override {}
  void drawSpritePart(const Sprite&, int, const Rect&, double, double, double, double, Color,
                      double) override {}
  void drawRect(const Rect&, Color, double, bool) override {}
  void drawTriangles(const Sprite* sprite, int, std::span<const Vertex> vertices) override {
    calls.push_back({sprite, blend, {vertices.begin(), vertices.end()}});
  }
  void drawText(double, double, std::string_view, const TextStyle&) override {}
  Vec2 measureText(std::string_view, const TextStyle&) override { return {}; }
  bool beginLightMap(int, int, Color) override { return false; }
  void endLightMap() override {}
  void compositeLightMap(const Rect&) override {}
  void releaseLightMap() override {}

  std::vector<Call> calls;
  BlendMode blend = BlendMode::Normal;
};

// Both ends of the life range are equal, so no randomness enters the life, and 100000 steps is far
// beyond the 4000 updates of the stream odds test. Counts and positions can then be checked
// without particles fading.
ParticleType longLived() {
  ParticleType t;
  t.lifeMin = t.lifeMax = 100000;
  return t;
}

// Starts inside out, so the first vertex replaces all four values. An empty span leaves x0 above
// x1.
struct Bounds {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
};
Bounds boundsOf(std::span<const Vertex> vertices) {
  Bounds b;
  for (const Vertex& v : vertices) {
    b.x0 = std::min(b.x0, v.x), b.x1 = std::max(b.x1, v.x);
    b.y0 = std::min(b.y0, v.y), b.y1 = std::max(b.y1, v.y);
  }
  return b;
}

// The colour of the only particle drawn.
Color drawnColor(const ParticleSystem& ps) {
  TriangleRecorder r;
  ps.draw(r);
  // Anything but a single filled batch gives transparent black. The expected colours all have some
  // alpha, so the comparison then fails cleanly instead of indexing an empty vector.
  if (r.calls.size() != 1 || r.calls[0].vertices.empty()) return Color{0, 0, 0, 0};
  return r.calls[0].vertices[0].color;
}

TEST(ParticleBirth, DrawsEveryValueWithinItsRange) {
  ParticleType t;
  t.size = {0.5, 1.5};
  t.speed = {1, 3};
  t.directionDeg = {125, 405};
  t.lifeMin = 5, t.lifeMax = 7;
  ParticleSystem ps(3);
  ps.emit(10, 20, t, 2000);
  ASSERT_EQ(ps.size(), 2000u);

  // The lows start above and the highs below what can be drawn, so the first particle sets them
  // all.
  double sizeLo = 9, sizeHi = 0, dirLo = 999, dirHi = 0;
  std::set<int> lives;
  for (const Particle& p : ps.particles()) {
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    EXPECT_GE(p.size, 0.5);
    EXPECT_LE(p.size, 1.5);
    EXPECT_GE(p.speed, 1);
    EXPECT_LE(p.speed, 3);
    sizeLo = std::min(sizeLo, p.size), sizeHi = std::max(sizeHi, p.size);
    // The direction reads in (-180, 180]; turned into the asked span's own turn of the circle.
    const double dir = std::fmod(p.directionDeg() - 125 + 720, 360) + 125;
    // A stored direction of -90 gives (-90 - 125 + 720) mod 360 = 145, and 145 + 125 = 270. The
    // result lies in [125, 485), so a direction just under 125 turns up near 485 and is caught by
    // the upper limit of 405.
    dirLo = std::min(dirLo, dir), dirHi = std::max(dirHi, dir);
    lives.insert(p.lifeSteps);
  }
  // The range checks alone would pass if every particle had the same value. These limits also ask
  // for draws close to both ends, within 0.05 for size and 5 degrees for direction.
  EXPECT_LT(sizeLo, 0.55);
  EXPECT_GT(sizeHi, 1.45);
  EXPECT_GE(dirLo, 125);
  EXPECT_LT(dirLo, 130);
  EXPECT_LE(dirHi, 405);
  EXPECT_GT(dirHi, 400);
  EXPECT_EQ(lives, (std::set<int>{5, 6, 7})) << "whole lives, both ends included";
}

TEST(ParticleMotion, DirectionZeroIsRightAndNinetyIsUp) {
  struct Case {
    double directionDeg, dx, dy;
  };
  // Two updates at speed 2 move a particle 4 px. Screen y grows downward, so 90 degrees gives -4
  // in y.
  for (const Case& c : {Case{0, 4, 0}, Case{90, 0, -4}, Case{180, -4, 0}, Case{270, 0, 4}}) {
    SCOPED_TRACE(c.directionDeg);
    ParticleType t = longLived();
    t.speed = {2, 2};
    t.directionDeg = {c.directionDeg, c.directionDeg};
    ParticleSystem ps(1);
    ps.emit(50, 50, t, 1);
    ps.update();
    ps.update();
    EXPECT_NEAR(ps.particles()[0].x - 50, c.dx, 1e-9);
    EXPECT_NEAR(ps.particles()[0].y - 50, c.dy, 1e-9);
  }
}

// A direction wiggle turns each step's move by wiggle * wave (the wave being the particle's
// phase sine after its step), as the library's sine and cosine would, for the narrow wiggles
// the game uses and for wide ones.
TEST(ParticleMotion, DirectionWiggleTurnsEachStepsMoveByTheWave) {
  for (double wiggleDeg : {5.0, 20.0, -20.0, 45.0, 60.0, 170.0}) {
    SCOPED_TRACE(wiggleDeg);
    ParticleType t = longLived();
    t.speed = {3, 3};
    // The four values are the low and high ends at birth, the change per step, and the wiggle
    // amplitude. Equal ends and no change leave the wiggle as the only thing that turns the
    // motion.
    t.directionDeg = {30, 30, 0, wiggleDeg};
    ParticleSystem ps(6);
    ps.emit(0, 0, t, 1);
    for (int i = 0; i < 2 * kParticleWigglePeriodSteps; ++i) {
      // Taken by value, since update() moves the particle and a reference would not keep the old
      // position.
      const Particle before = ps.particles()[0];
      ps.update();
      const Particle& p = ps.particles()[0];
      const double rad = (30 + wiggleDeg * p.wave) * std::numbers::pi / 180;
      ASSERT_NEAR(p.x - before.x, 3 * std::cos(rad), 1e-13) << "step " << i;
      // Subtracted the other way round from x, because an upward move lowers y while its sine is
      // positive.
      ASSERT_NEAR(before.y - p.y, 3 * std::sin(rad), 1e-13) << "step " << i;
    }
  }
}

TEST(ParticleMotion, GravityAcceleratesAlongItsDirectionAndTurnsTheMotion) {
  struct Case {
    double gravityDirDeg, sign;  // sign of the y movement on screen
  };
  for (const Case& c : {Case{270, 1}, Case{90, -1}}) {
    SCOPED_TRACE(c.gravityDirDeg);
    ParticleType t = longLived();
    t.speed = {1, 1};
    t.directionDeg = {0, 0};  // thrown sideways
    t.gravity = 0.5;
    t.gravityDirDeg = c.gravityDirDeg;
    ParticleSystem ps(1);
    ps.emit(0, 0, t, 1);
    // Gravity is added to the velocity before the move: the vertical speeds are 0.5, 1.0 and 1.5,
    // which add up to 0.5, 1.5 and 3.0 px.
    const double fallPx[] = {0.5, 1.5, 3.0};
    for (int step = 0; step < 3; ++step) {
      ps.update();
      EXPECT_NEAR(ps.particles()[0].y, c.sign * fallPx[step], 1e-9);
      EXPECT_NEAR(ps.particles()[0].x, step + 1, 1e-9) << "the sideways speed is kept";
    }
    // After three steps the velocity is 1 sideways and 1.5 vertically, so the sine has size 1.5 /
    // 1.803 = 0.832. It is negative for a fall because angles count upward. Comparing sines avoids
    // caring which turn of the circle the angle is reported in.
    const double dirRad = ps.particles()[0].directionDeg() * std::numbers::pi / 180;
    EXPECT_NEAR(std::sin(dirRad), -c.sign * 1.5 / std::hypot(1, 1.5), 1e-9)
        << "the direction follows the bent motion";
  }
}

TEST(ParticleMotion, SpeedStopsAtZeroInsteadOfReversing) {
  ParticleType t = longLived();
  t.speed = {1, 1, -0.4};
  ParticleSystem ps(1);
  ps.emit(0, 0, t, 1);
  // The change applies before the move: speed 0.6, then 0.2, then -0.2, which is held at 0. The
  // positions are thus 0.6, 0.8 and then no further change.
  const double xs[] = {0.6, 0.8, 0.8, 0.8, 0.8};
  for (double x : xs) {
    ps.update();
    EXPECT_NEAR(ps.particles()[0].x, x, 1e-9);
  }
  EXPECT_EQ(ps.particles()[0].speed, 0);
}

TEST(ParticleLife, EndsOnTheUpdateThatReachesIt) {
  for (int life : {1, 2, 5}) {
    SCOPED_TRACE(life);
    ParticleType t;
    t.lifeMin = t.lifeMax = life;
    ParticleSystem ps(1);
    ps.emit(0, 0, t, 3);
    // Runs life - 1 updates, after which all three must still be there. With a life of 1 the loop
    // does nothing, and the very next update removes them.
    for (int step = 1; step < life; ++step) ps.update();
    EXPECT_EQ(ps.size(), 3u);
    ps.update();
    EXPECT_EQ(ps.size(), 0u);
  }
}

TEST(ParticleLife, ASystemHoldsAtMostItsBoundAndTakesNewOnesAsOldOnesFade) {
  ParticleType t;
  t.lifeMin = t.lifeMax = 2;
  ParticleSystem ps(1);
  // Asks for 500 more than fit. The surplus is dropped, and the size stops exactly at the bound.
  ps.emit(0, 0, t, static_cast<int>(ParticleSystem::kMostParticles) + 500);
  EXPECT_EQ(ps.size(), ParticleSystem::kMostParticles);
  ps.update();
  ps.update();  // all of them fade
  ps.emit(0, 0, t, 10);
  EXPECT_EQ(ps.size(), 10u);
}

TEST(ParticleLife, EveryParticleAgesOnceAsTheDeadAreSwappedOut) {
  // Mixed lives in one burst: removing one particle moves another into its slot, and that one
  // must still age in the same update.
  ParticleType t;
  t.lifeMin = 1, t.lifeMax = 12;
  ParticleSystem ps(9);
  ps.emit(0, 0, t, 500);
  std::vector<int> lives;
  // Noted before the first update, because removal reorders the particles and later ones can't be
  // matched by index. Only the number of survivors is compared.
  for (const Particle& p : ps.particles()) lives.push_back(p.lifeSteps);
  for (int step = 1; step <= 12; ++step) {
    ps.update();
    // A life of 5 still counts after update 4 and no longer after update 5. After update 12
    // nothing is left, as 12 is the longest life.
    const auto alive = std::count_if(lives.begin(), lives.end(), [&](int l) { return l > step; });
    EXPECT_EQ(ps.size(), static_cast<std::size_t>(alive)) << "after update " << step;
    for (const Particle& p : ps.particles()) EXPECT_EQ(p.ageSteps, step);
  }
}

TEST(ParticleStream, EmitsEveryUpdateOrWithOddsForNegativeCounts) {
  struct Case {
    int count, updates;
    std::size_t lo, hi;
  };
  // A count of 3 over 10 updates gives exactly 30. A negative count means one birth with odds of
  // one in that many: -1 is certain, giving 50, and -4 over 4000 updates gives about 1000, with
  // 100 allowed either way.
  for (const Case& c : {Case{3, 10, 30, 30}, Case{-1, 50, 50, 50}, Case{-4, 4000, 900, 1100}}) {
    SCOPED_TRACE(c.count);
    const ParticleType t = longLived();
    ParticleSystem ps(5);
    const EmitterId e = ps.createEmitter();
    ps.stream(e, &t, c.count);
    for (int i = 0; i < c.updates; ++i) ps.update();
    EXPECT_GE(ps.size(), c.lo);
    EXPECT_LE(ps.size(), c.hi);
  }
}

// Switched off, a system takes and steps no particle and draws no number from its source,
// yet keeps its emitters: switched on again, a stream set meanwhile emits, and the particles
// are those of a system that was never off.
TEST(ParticleStream, ASystemSwitchedOffTakesNothingAndKeepsItsEmitters) {
  const ParticleType t = longLived();
  // Both share seed 9, so their births can match only if the system that was off has used up no
  // random numbers.
  ParticleSystem off(9), never(9);
  off.setActive(false);
  const EmitterId e = off.createEmitter();
  off.setRegion(e, 0, 10, 0, 10, EmitShape::Rectangle, EmitSpread::Linear);
  off.stream(e, &t, 2);
  off.burst(e, t, 5);
  off.emit(1, 1, t, 5);
  for (int i = 0; i < 3; ++i) off.update();
  EXPECT_EQ(off.size(), 0u);

  // The burst and the emit made while off are lost, not held back: the first update after this
  // yields just the stream's two particles.
  off.setActive(true);
  off.update();
  const EmitterId n = never.createEmitter();
  never.setRegion(n, 0, 10, 0, 10, EmitShape::Rectangle, EmitSpread::Linear);
  never.stream(n, &t, 2);
  never.update();
  ASSERT_EQ(off.size(), 2u);
  ASSERT_EQ(never.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(off.particles()[i].x, never.particles()[i].x);
    EXPECT_EQ(off.particles()[i].y, never.particles()[i].y);
  }
}

TEST(ParticleStream, StreamBornParticlesAgeInTheirFirstUpdate) {
  ParticleType t;
  t.lifeMin = t.lifeMax = 3;
  ParticleSystem ps(1);
  const EmitterId e = ps.createEmitter();
  ps.stream(e, &t, 2);
  // With a life of 3, the first pair is born and aged to 1 in update 1, and reaches 3 in update 3
  // just as a new pair arrives, so the count settles at 4. If newborns skipped their first ageing,
  // update 3 would leave 6.
  const std::size_t expected[] = {2, 4, 4, 4};
  for (std::size_t n : expected) {
    ps.update();
    EXPECT_EQ(ps.size(), n);
  }
}

TEST(ParticleStream, StopsOnNullZeroOrDestroyAndIgnoresStaleIds) {
  const ParticleType t = longLived();
  ParticleSystem ps(1);
  const EmitterId a = ps.createEmitter(), b = ps.createEmitter(), c = ps.createEmitter();
  ps.stream(a, &t, 1);
  ps.stream(b, &t, 1);
  ps.stream(c, &t, 1);
  ps.update();
  EXPECT_EQ(ps.size(), 3u);
  // Three ways to end a stream: a null type on a, a count of zero on b, and destroying c outright.
  ps.stream(a, nullptr, 5);
  ps.stream(b, &t, 0);
  ps.destroyEmitter(c);
  ps.update();
  EXPECT_EQ(ps.size(), 3u) << "no stream runs, and emitted particles stay";

  // The freed slot is handed out again, but the id differs from the old one. That difference keeps
  // calls through c from reaching the new emitter.
  const EmitterId reused = ps.createEmitter();
  EXPECT_EQ(reused.slot, c.slot);
  EXPECT_NE(reused, c);
  ps.burst(c, t, 4);
  ps.stream(c, &t, 4);
  ps.update();
  EXPECT_EQ(ps.size(), 3u) << "a destroyed emitter's id reaches nothing";

  // No update runs between this and clear(), so any particle seen afterwards would have to come
  // from a stream that outlived it.
  ps.stream(reused, &t, 1);
  ps.clear();
  ps.update();
  EXPECT_EQ(ps.size(), 0u) << "clear removes emitters with their streams";
  ps.burst(reused, t, 2);
  EXPECT_EQ(ps.size(), 0u);
}

struct RegionCase {
  EmitShape shape;
  EmitSpread spread;
};
// Four shapes crossed with three spreads, twelve cases in all.
const RegionCase kRegionCases[] = {
    {EmitShape::Rectangle, EmitSpread::Linear},      {EmitShape::Rectangle, EmitSpread::Gaussian},
    {EmitShape::Rectangle, EmitSpread::InvGaussian}, {EmitShape::Ellipse, EmitSpread::Linear},
    {EmitShape::Ellipse, EmitSpread::Gaussian},      {EmitShape::Ellipse, EmitSpread::InvGaussian},
    {EmitShape::Diamond, EmitSpread::Linear},        {EmitShape::Diamond, EmitSpread::Gaussian},
    {EmitShape::Diamond, EmitSpread::InvGaussian},   {EmitShape::Line, EmitSpread::Linear},
    {EmitShape::Line, EmitSpread::Gaussian},         {EmitShape::Line, EmitSpread::InvGaussian},
};

// Births of one region, as positions relative to its centre scaled so the region spans [-1, 1].
std::vector<Vec2> birthsIn(EmitShape shape, EmitSpread spread, int count) {
  const ParticleType t;
  ParticleSystem ps(11);
  const EmitterId e = ps.createEmitter();
  // The region spans x 100 to 200 and y 50 to 90, so its centre is (150, 70) and its half sizes
  // are 50 and 20. A birth at (200, 60) is returned as (1, -0.5). No update runs, so these are
  // untouched birth positions.
  ps.setRegion(e, 100, 200, 50, 90, shape, spread);
  ps.burst(e, t, count);
  std::vector<Vec2> out;
  for (const Particle& p : ps.particles()) out.push_back({(p.x - 150) / 50, (p.y - 70) / 20});
  return out;
}

TEST(ParticleRegion, BirthsStayInsideTheirShape) {
  for (const RegionCase& c : kRegionCases) {
    SCOPED_TRACE(static_cast<int>(c.shape) * 10 + static_cast<int>(c.spread));
    const auto births = birthsIn(c.shape, c.spread, 500);
    ASSERT_EQ(births.size(), 500u);
    for (const Vec2& b : births) {
      const double eps = 1e-9;
      ASSERT_LE(std::abs(b.x), 1 + eps);
      ASSERT_LE(std::abs(b.y), 1 + eps);
      if (c.shape == EmitShape::Ellipse) {
        ASSERT_LE(b.x * b.x + b.y * b.y, 1 + eps);
      } else if (c.shape == EmitShape::Diamond) {
        ASSERT_LE(std::abs(b.x) + std::abs(b.y), 1 + eps);
      } else if (c.shape == EmitShape::Line) {
        // The line runs from the region's left top corner to its right bottom one, so both scaled
        // coordinates are equal.
        ASSERT_NEAR(b.x, b.y, eps);
      }
    }
  }
}

TEST(ParticleRegion, GaussianGathersAtTheCentreAndInvGaussianAtTheEdge) {
  // Distance from the centre in the shape's own measure: 0 at the centre, 1 on the edge.
  auto reach = [](EmitShape shape, Vec2 b) {
    switch (shape) {
      case EmitShape::Rectangle:
        return std::max(std::abs(b.x), std::abs(b.y));
      case EmitShape::Ellipse:
        return std::hypot(b.x, b.y);
      case EmitShape::Diamond:
        return std::abs(b.x) + std::abs(b.y);
      case EmitShape::Line:
        return std::abs(b.x);
    }
    return 0.0;
  };
  // Share of births whose reach lies in [lo, hi). Callers pass 2 as the upper end for the edge
  // band, so births at reach 1, or a rounding error past it, still count.
  auto fraction = [&](EmitShape shape, EmitSpread spread, double lo, double hi) {
    const auto births = birthsIn(shape, spread, 4000);
    const auto n = std::count_if(births.begin(), births.end(), [&](Vec2 b) {
      const double r = reach(shape, b);
      return r >= lo && r < hi;
    });
    return static_cast<double>(n) / 4000;
  };
  for (EmitShape shape :
       {EmitShape::Rectangle, EmitShape::Ellipse, EmitShape::Diamond, EmitShape::Line}) {
    SCOPED_TRACE(static_cast<int>(shape));
    // The linear spread is measured as a baseline for each shape, since the same band covers
    // different shares: an evenly filled line has 0.4 of its births within reach 0.4, an evenly
    // filled rectangle only 0.4 * 0.4 = 0.16.
    const double centreLinear = fraction(shape, EmitSpread::Linear, 0, 0.4);
    const double edgeLinear = fraction(shape, EmitSpread::Linear, 0.8, 2);
    EXPECT_GT(fraction(shape, EmitSpread::Gaussian, 0, 0.4), 1.5 * centreLinear);
    EXPECT_LT(fraction(shape, EmitSpread::Gaussian, 0.8, 2), 0.5 * edgeLinear);
    EXPECT_GT(fraction(shape, EmitSpread::InvGaussian, 0.8, 2), 1.5 * edgeLinear);
    EXPECT_LT(fraction(shape, EmitSpread::InvGaussian, 0, 0.4), 0.5 * centreLinear);
  }
}

TEST(ParticleLook, ColourAndAlphaRunFromStartThroughMiddleToEnd) {
  ParticleType t;
  t.colors = {Color::hex(0xFF0000), Color::hex(0x00FF00), Color::hex(0x0000FF)};
  t.alphas = {1, 0.5, 0.2};
  // Three steps show ages 0, 1 and 2, which fall exactly on the start, middle and end values.
  // Progress is age / (life - 1), so the end is reached on the last step drawn. Alpha 0.5 becomes
  // 127.5, rounded to 128, and 0.2 becomes 51.
  t.lifeMin = t.lifeMax = 3;
  ParticleSystem ps(1);
  ps.emit(0, 0, t, 1);
  EXPECT_EQ(drawnColor(ps), (Color{255, 0, 0, 255}));
  ps.update();
  EXPECT_EQ(drawnColor(ps), (Color{0, 255, 0, 128}));
  ps.update();
  EXPECT_EQ(drawnColor(ps), (Color{0, 0, 255, 51}));

  ParticleType two;
  two.colors = {Color::hex(0x000000), Color::hex(0xC8C8C8)};
  // At age 1 of life 5, progress is 1 / 4, and a quarter of 200 (0xC8) is 50.
  two.lifeMin = two.lifeMax = 5;
  ParticleSystem ps2(1);
  ps2.emit(0, 0, two, 1);
  ps2.update();
  EXPECT_EQ(drawnColor(ps2), (Color{50, 50, 50, 255})) << "a quarter of the way";
}

TEST(ParticleLook, MixedColourIsFixedAtBirthAndDiffersBetweenParticles) {
  ParticleType t;
  t.colors = {Color::hex(0x800000), Color::hex(0x000000)};
  t.colorMix = true;
  t.lifeMin = t.lifeMax = 10;
  ParticleSystem ps(2);
  ps.emit(0, 0, t, 200);
  TriangleRecorder before, after;
  ps.draw(before);
  for (int i = 0; i < 5; ++i) ps.update();
  ps.draw(after);
  ASSERT_EQ(before.calls.size(), 1u);
  ASSERT_EQ(after.calls.size(), 1u);
  std::set<int> reds;
  for (std::size_t i = 0; i < before.calls[0].vertices.size(); ++i) {
    const Color c = before.calls[0].vertices[i].color;
    ASSERT_LE(c.r, 128);
    ASSERT_EQ(c.g, 0);
    ASSERT_EQ(c.b, 0);
    // No particle dies in five updates of a life of 10, so index i is the same particle's vertex
    // in both recordings.
    ASSERT_EQ(after.calls[0].vertices[i].color, c);
    reds.insert(c.r);
  }
  // Red can take 129 values from 0 to 128, and 200 particles must show more than 50 of them. The
  // six vertices of a particle share a colour and add nothing to the set.
  EXPECT_GT(reds.size(), 50u);
}

TEST(ParticleLook, WigglesRepeatEveryPeriod) {
  ParticleType t = longLived();
  t.size = {1, 1, 0, 0.5};
  ParticleSystem ps(4);
  ps.emit(0, 0, t, 1);
  std::vector<double> widths;
  for (int i = 0; i < 2 * kParticleWigglePeriodSteps; ++i) {
    ps.update();
    TriangleRecorder r;
    ps.draw(r);
    ASSERT_EQ(r.calls.size(), 1u);
    const Bounds b = boundsOf(r.calls[0].vertices);
    widths.push_back(b.x1 - b.x0);
  }
  const auto [lo, hi] = std::minmax_element(widths.begin(), widths.end());
  // The size swings between 0.5 and 1.5, and the shapeless quad is 4 px wide at size 1, so the
  // width stays between 2 and 6.
  EXPECT_GE(*lo, 2 - 1e-9);
  EXPECT_LE(*hi, 6 + 1e-9);
  EXPECT_GT(*hi - *lo, 3) << "the size swings by most of its amplitude";
  for (int i = 0; i < kParticleWigglePeriodSteps; ++i)
    EXPECT_NEAR(widths[i], widths[i + kParticleWigglePeriodSteps], 1e-9);
}

TEST(ParticleDraw, OneCallPerShapeAndBlendWithSixVerticesPerParticle) {
  Sprite disk;
  disk.width = disk.height = 8;
  disk.frames.resize(1);
  ParticleType smoke = longLived(), glow = longLived(), soot = longLived(), flat = longLived(),
               unseen = longLived();
  smoke.shape = glow.shape = soot.shape = unseen.shape = &disk;
  glow.additive = true;
  soot.colors = {Color::hex(0x202020)};
  unseen.alphas = {0};
  // The emit order is mixed on purpose of the check: glow comes first and last yet must end up as
  // one batch of 2 + 1 particles, drawn after the others. The five unseen ones, with zero alpha,
  // must add no vertices.
  ParticleSystem ps(1);
  ps.emit(0, 0, glow, 2);
  ps.emit(0, 0, smoke, 3);
  ps.emit(0, 0, unseen, 5);
  ps.emit(0, 0, soot, 4);
  ps.emit(0, 0, flat, 1);
  ps.emit(0, 0, glow, 1);

  TriangleRecorder r;
  // A mode that drawing must replace: the first batch has to record Normal, and Normal must also
  // be left behind at the end.
  r.blend = BlendMode::Multiply;
  ps.draw(r);
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(r.calls[0].sprite, &disk);
  EXPECT_EQ(r.calls[0].blend, BlendMode::Normal);
  EXPECT_EQ(r.calls[0].vertices.size(), 7u * 6) << "smoke and soot share a batch";
  EXPECT_EQ(r.calls[1].sprite, nullptr);
  EXPECT_EQ(r.calls[1].vertices.size(), 6u);
  EXPECT_EQ(r.calls[2].sprite, &disk);
  EXPECT_EQ(r.calls[2].blend, BlendMode::Add) << "glows are drawn last";
  EXPECT_EQ(r.calls[2].vertices.size(), 3u * 6);
  EXPECT_EQ(r.blend, BlendMode::Normal);

  // With nothing visible, no call is made at all, not even one with an empty batch.
  ParticleSystem hidden(1);
  hidden.emit(0, 0, unseen, 3);
  TriangleRecorder none;
  hidden.draw(none);
  EXPECT_TRUE(none.calls.empty());
}

TEST(ParticleDraw, QuadSitsOnTheOriginAndTurnsWithTheMotion) {
  Sprite bar;
  bar.width = 10, bar.height = 6;
  bar.originX = 2, bar.originY = 3;
  bar.frames.resize(1);
  ParticleType t;
  t.shape = &bar;
  t.size = {2, 2};
  ParticleSystem ps(1);
  ps.emit(100, 50, t, 1);
  TriangleRecorder r;
  ps.draw(r);
  ASSERT_EQ(r.calls.size(), 1u);
  const Bounds b = boundsOf(r.calls[0].vertices);
  // At size 2 the 10 x 6 bar reaches 2 * 2 = 4 px left and 8 * 2 = 16 px right of x = 100, and 3 *
  // 2 = 6 px above and below y = 50.
  EXPECT_NEAR(b.x0, 96, 1e-9);
  EXPECT_NEAR(b.x1, 116, 1e-9);
  EXPECT_NEAR(b.y0, 44, 1e-9);
  EXPECT_NEAR(b.y1, 56, 1e-9);
  for (const Vertex& v : r.calls[0].vertices) {
    // Texture coordinates are in sprite pixels, not 0 to 1, and cover the whole frame.
    EXPECT_TRUE(v.u == 0 || v.u == 10);
    EXPECT_TRUE(v.v == 0 || v.v == 6);
  }

  // Stretched 3 x 1 and turned to upward motion: the long side, which runs from 6 px behind the
  // origin to 24 px ahead of it, now points up.
  ParticleType up = t;
  up.size = {1, 1};
  up.xscale = 3;
  up.directionDeg = {90, 90};
  up.aligned = true;
  ParticleSystem ps2(1);
  ps2.emit(100, 50, up, 1);
  TriangleRecorder r2;
  ps2.draw(r2);
  ASSERT_EQ(r2.calls.size(), 1u);
  const Bounds b2 = boundsOf(r2.calls[0].vertices);
  // The short side keeps its 3 px on either side of x = 100. The long side reaches 24 px up to y =
  // 26 and 6 px down to y = 56.
  EXPECT_NEAR(b2.x0, 97, 1e-9);
  EXPECT_NEAR(b2.x1, 103, 1e-9);
  EXPECT_NEAR(b2.y0, 26, 1e-9);
  EXPECT_NEAR(b2.y1, 56, 1e-9);
}

TEST(ParticleSystemSeed, SameSeedAndCallsGiveTheSameParticles) {
  ParticleType smoke;
  smoke.size = {0.1, 0.3, 0.02, 0.1};
  smoke.speed = {0.3, 0.7, -0.01};
  smoke.directionDeg = {20, 160, 0, 20};
  smoke.gravity = 0.1;
  smoke.gravityDirDeg = 90;
  smoke.lifeMin = 45, smoke.lifeMax = 60;
  ParticleType spark;
  spark.speed = {1, 3};
  spark.directionDeg = {0, 359};
  spark.lifeMin = 5, spark.lifeMax = 30;
  // Mixes a stream with odds, bursts and direct emits, so all three ways of birth draw from the
  // one random source. Any change in the order of the draws shows in the result.
  auto run = [&](std::uint64_t seed) {
    ParticleSystem ps(seed);
    const EmitterId e = ps.createEmitter();
    ps.setRegion(e, 0, 40, 0, 20, EmitShape::Ellipse, EmitSpread::Gaussian);
    ps.stream(e, &smoke, -3);
    for (int i = 0; i < 60; ++i) {
      if (i % 7 == 0) ps.burst(e, spark, 10);
      if (i % 11 == 0) ps.emit(i, 2 * i, spark, 5);
      ps.update();
    }
    return std::vector<Particle>(ps.particles().begin(), ps.particles().end());
  };
  // Compares exactly, without tolerance, because equal seeds and calls must repeat the same
  // arithmetic. The sizes are checked first, which keeps the index valid for both lists.
  auto same = [](const std::vector<Particle>& a, const std::vector<Particle>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].type != b[i].type || a[i].x != b[i].x || a[i].y != b[i].y ||
          a[i].size != b[i].size || a[i].directionDeg() != b[i].directionDeg() ||
          a[i].ageSteps != b[i].ageSteps || a[i].lifeSteps != b[i].lifeSteps)
        return false;
    }
    return true;
  };
  const auto first = run(7);
  // Two empty lists would count as the same, so the comparison means something only if enough
  // particles are alive.
  ASSERT_GT(first.size(), 20u);
  EXPECT_TRUE(same(first, run(7)));
  // Rules out a system that ignores its seed, which would pass the check above.
  EXPECT_FALSE(same(first, run(8)));
}

}  // namespace
}  // namespace engine
