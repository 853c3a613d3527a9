// ParticleSystem: short-lived tinted shapes (flashes, smoke, dirt) born in emitter regions or at
// points, stepped in bulk and drawn in one triangle batch per shape and blend. Owns its own random
// source; knows nothing of what the game uses the particles for.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/renderer.hpp"

namespace engine {

class Sprite;

// Every wiggle completes one full oscillation in this many steps; each particle starts at its
// own random phase, so a cloud of them never pulses in step.
inline constexpr int kParticleWigglePeriodSteps = 20;

// A value drawn at birth from [min, max], changed by `incr` every step, plus a sine oscillation
// of amplitude `wiggle` around it.
struct ParticleRange {
  double min = 0, max = 0, incr = 0, wiggle = 0;
};

enum class EmitShape { Rectangle, Ellipse, Diamond, Line };
// Where in the region births fall: evenly, towards the centre, or towards the edge.
enum class EmitSpread { Linear, Gaussian, InvGaussian };

// The look and motion shared by a kind of particle. Particles keep a pointer to their type, and a
// stream keeps one too: a type must outlive every particle emitted with it and every stream that
// uses it (clear the systems before releasing their types).
struct ParticleType {
  const Sprite* shape = nullptr;  // white art tinted by the colour; frame 0, drawn centred on the
                                  // sprite's origin. Null: a flat 4x4 px square.
  ParticleRange size{1, 1};       // scale factor of the shape image; never below 0
  double xscale = 1, yscale = 1;  // fixed stretch on top of size
  // 1 colour: fixed; more: blended evenly over life, the first at birth, the last on the final
  // step. (Sized, not braced: a braced default trips a false GCC 12 -Wmaybe-uninitialized.)
  std::vector<Color> colors = std::vector<Color>(1, colors::kWhite);
  bool colorMix = false;  // with exactly 2 colours: a random mix of the two, fixed at birth
  std::vector<double> alphas = std::vector<double>(1, 1.0);  // 1 to 3 values, like colours
  ParticleRange speed;                                       // px per step; never below 0
  ParticleRange directionDeg;    // 0 right, 90 up (screen y grows downward), counter-clockwise
  double gravity = 0;            // px per step per step
  double gravityDirDeg = 270;    // 270 = down
  bool additive = false;         // additive blending, else normal
  bool aligned = false;          // turned to its direction of motion
  int lifeMin = 1, lifeMax = 1;  // steps, drawn evenly (whole numbers)
};

// One live particle. Read-only outside the system; the values are the base ones, before wiggles.
struct Particle {
  const ParticleType* type = nullptr;
  double x = 0, y = 0;
  double size = 1;
  double speed = 0;           // px per step, gravity's pull folded in
  double dirX = 1, dirY = 0;  // unit vector of the motion, y growing upward
  double wave = 0;            // sin of the wiggle phase this step; wiggles add wiggle * wave
  double waveCos = 1;         // cos of it: the phase advances by a rotation, not a fresh sine
  int ageSteps = 0;           // updates lived through
  int lifeSteps = 1;          // the update that brings ageSteps to lifeSteps removes it
  Color mixColor;             // the colour fixed at birth when the type mixes two

  // 0 right, 90 up, in (-180, 180].
  double directionDeg() const { return std::atan2(dirY, dirX) * 180 / std::numbers::pi; }
};

// A checked handle: a destroyed emitter's slot gets a new generation, so a stale id finds
// nothing. Generation 0 is no emitter.
struct EmitterId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  constexpr bool operator==(const EmitterId&) const = default;
};

class ParticleSystem {
 public:
  // The same seed and the same calls give the same particles.
  explicit ParticleSystem(std::uint64_t seed);

  // A new emitter's region is the point (0, 0) until setRegion.
  EmitterId createEmitter();
  // Stops its stream; particles it already emitted live on. Unknown ids are ignored.
  void destroyEmitter(EmitterId id);
  // The region spans [xmin, xmax] x [ymin, ymax]; Ellipse and Diamond are inscribed in it, and
  // Line runs from (xmin, ymin) to (xmax, ymax).
  void setRegion(EmitterId id, double xmin, double xmax, double ymin, double ymax, EmitShape shape,
                 EmitSpread spread);
  // `count` particles at once, anywhere in the emitter's region.
  void burst(EmitterId id, const ParticleType& type, int count);
  // From now on every update emits `count` in the region; a negative count emits one with odds
  // 1 in |count| per update; a null type or 0 stops the stream.
  void stream(EmitterId id, const ParticleType* type, int count);
  // `count` particles at one point.
  void emit(double x, double y, const ParticleType& type, int count);

  // One step: streams emit, then every particle (the new ones too) ages, dies when its age
  // reaches its life, or else changes by its increments and moves.
  void update();
  // A system switched off takes no particle and steps none: burst, emit and update do nothing,
  // while emitters, their regions and streams are kept as asked. For runs that never draw: the
  // random source is the system's own, so what uses the particles comes out the same.
  void setActive(bool on) { active_ = on; }
  bool active() const { return active_; }
  // Every visible particle, batched: one drawTriangles per (shape, blend) group, normal groups
  // before additive ones. Leaves the renderer's blend Normal.
  void draw(Renderer& renderer) const;

  std::size_t size() const { return particles_.size(); }
  // The most particles alive at once. A battle's worst moments stay far below it; a crowd of
  // thousands of vehicles would otherwise keep half a million alive, stepped and drawn every
  // frame. At the bound, new particles wait until old ones fade.
  static constexpr std::size_t kMostParticles = 40'000;
  // Storage order; it changes as particles die.
  std::span<const Particle> particles() const { return particles_; }
  // Removes all particles and emitters; ids taken before stay stale.
  void clear();

 private:
  struct Emitter {
    std::uint32_t generation = 1;  // rises when the slot is freed; never 0
    bool inUse = true;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    EmitShape shape = EmitShape::Rectangle;
    EmitSpread spread = EmitSpread::Linear;
    const ParticleType* streamType = nullptr;
    int streamCount = 0;
  };
  struct Group {
    const Sprite* shape;
    bool additive;
    std::size_t count, first;
  };
  // What a type's increments and gravity do to a direction each step, worked out once per
  // update for each type met, so that the particle loop needs no trigonometry for them.
  struct Motion {
    const ParticleType* type;
    double turnCos, turnSin;  // the rotation by directionDeg.incr
    double gravityX, gravityY;
    double wiggleRad;  // directionDeg.wiggle
    bool turns, wiggles;
  };
  struct DrawSlot {
    std::uint32_t group;  // kHidden when not drawn
    Color color;
  };

  // Sorts the live particles into draw groups (slots_, groups_) and returns the quads to draw.
  std::size_t groupForDrawing() const;
  static void writeQuad(const Particle& p, const DrawSlot& slot, Vertex* v);
  Emitter* find(EmitterId id);
  const Motion& motionOf(const ParticleType& type);
  void emitInRegion(const Emitter& e, const ParticleType& type, int count);
  void spawn(double x, double y, const ParticleType& type);
  // A number in [-1, 1] spread as asked.
  double spreadSample(EmitSpread spread);

  Random random_;
  bool active_ = true;
  std::vector<Particle> particles_;
  std::vector<Emitter> emitters_;
  std::vector<std::uint32_t> freeSlots_;
  // Reused between frames so drawing allocates only when the population grows.
  mutable std::vector<Vertex> vertices_;
  mutable std::vector<Group> groups_;
  mutable std::vector<DrawSlot> slots_;
  std::vector<Motion> motions_;  // cleared by every update: types may change between updates
};

}  // namespace engine
