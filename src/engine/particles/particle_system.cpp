// ParticleSystem: births in regions, the per-step motion of every particle, and the batched
// drawing that turns the live particles into one vertex buffer split by shape and blend.
#include "engine/particles/particle_system.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/gfx/sprite.hpp"

namespace engine {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180;
constexpr double kWaveStepRad = 2 * std::numbers::pi / kParticleWigglePeriodSteps;
const double kWaveStepCos = std::cos(kWaveStepRad), kWaveStepSin = std::sin(kWaveStepRad);
constexpr double kFlatHalfPx = 2;  // a shapeless particle is a 4x4 px square
constexpr std::uint32_t kHidden = 0xFFFFFFFF;

// The widest wiggle whose turn smallTurn works out to within an ulp or two of std::sin and
// std::cos; a wider one takes the library's.
constexpr double kSmallTurnRad = std::numbers::pi / 4;

// The cosine and sine of an angle within kSmallTurnRad, from their series up to the 16th power
// (the first term left out is below 5e-17 there), in Horner's form: each level divides by the
// next two factors of the factorial. A wiggling particle turns by one of these every step.
void smallTurn(double rad, double& c, double& s) {
  const double x2 = rad * rad;
  double sinPoly = 1;
  for (int n = 14; n >= 2; n -= 2) sinPoly = 1 - x2 * (1.0 / (n * (n + 1))) * sinPoly;
  double cosPoly = 1;
  for (int n = 15; n >= 1; n -= 2) cosPoly = 1 - x2 * (1.0 / (n * (n + 1))) * cosPoly;
  s = rad * sinPoly;
  c = cosPoly;
}

// Values spaced evenly over life: the first at fraction 0, the last at 1.
double valueAt(const std::vector<double>& values, double lifeFraction) {
  if (values.empty()) return 1;
  if (values.size() == 1) return values[0];
  const double pos = lifeFraction * static_cast<double>(values.size() - 1);
  const std::size_t k = std::min(static_cast<std::size_t>(pos), values.size() - 2);
  const double f = pos - static_cast<double>(k);
  return values[k] + (values[k + 1] - values[k]) * f;
}

Color colorAt(const std::vector<Color>& colors, double lifeFraction) {
  if (colors.empty()) return colors::kWhite;
  if (colors.size() == 1) return colors[0];
  const double pos = lifeFraction * static_cast<double>(colors.size() - 1);
  const std::size_t k = std::min(static_cast<std::size_t>(pos), colors.size() - 2);
  return Color::mix(colors[k], colors[k + 1], pos - static_cast<double>(k));
}

}  // namespace

ParticleSystem::ParticleSystem(std::uint64_t seed) : random_(seed) {}

EmitterId ParticleSystem::createEmitter() {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    const std::uint32_t generation = emitters_[slot].generation;
    emitters_[slot] = Emitter{};
    emitters_[slot].generation = generation;
  } else {
    slot = static_cast<std::uint32_t>(emitters_.size());
    emitters_.emplace_back();
  }
  return {slot, emitters_[slot].generation};
}

ParticleSystem::Emitter* ParticleSystem::find(EmitterId id) {
  if (id.generation == 0 || id.slot >= emitters_.size()) return nullptr;
  Emitter& e = emitters_[id.slot];
  return e.inUse && e.generation == id.generation ? &e : nullptr;
}

void ParticleSystem::destroyEmitter(EmitterId id) {
  Emitter* e = find(id);
  if (!e) return;
  e->inUse = false;
  e->streamType = nullptr;
  if (++e->generation == 0) e->generation = 1;
  freeSlots_.push_back(id.slot);
}

void ParticleSystem::setRegion(EmitterId id, double xmin, double xmax, double ymin, double ymax,
                               EmitShape shape, EmitSpread spread) {
  Emitter* e = find(id);
  if (!e) return;
  e->xmin = xmin;
  e->xmax = xmax;
  e->ymin = ymin;
  e->ymax = ymax;
  e->shape = shape;
  e->spread = spread;
}

void ParticleSystem::burst(EmitterId id, const ParticleType& type, int count) {
  if (!active_) return;
  if (const Emitter* e = find(id)) emitInRegion(*e, type, count);
}

void ParticleSystem::stream(EmitterId id, const ParticleType* type, int count) {
  Emitter* e = find(id);
  if (!e) return;
  e->streamType = count == 0 ? nullptr : type;
  e->streamCount = type ? count : 0;
}

void ParticleSystem::emit(double x, double y, const ParticleType& type, int count) {
  if (!active_) return;
  for (int i = 0; i < count; ++i) spawn(x, y, type);
}

void ParticleSystem::clear() {
  particles_.clear();
  freeSlots_.clear();
  for (std::uint32_t slot = 0; slot < emitters_.size(); ++slot) {
    Emitter& e = emitters_[slot];
    if (e.inUse) {
      e.inUse = false;
      e.streamType = nullptr;
      if (++e.generation == 0) e.generation = 1;
    }
    freeSlots_.push_back(slot);
  }
}

double ParticleSystem::spreadSample(EmitSpread spread) {
  switch (spread) {
    case EmitSpread::Linear:
      break;
    case EmitSpread::Gaussian:
    case EmitSpread::InvGaussian: {
      // The mean of three uniforms: a bell on [-1, 1] that never leaves it.
      double sum = random_.realUpTo(1);
      sum += random_.realUpTo(1);
      sum += random_.realUpTo(1);
      const double g = sum * (2.0 / 3.0) - 1;
      if (spread == EmitSpread::Gaussian) return g;
      return g >= 0 ? 1 - g : -1 - g;  // the bell turned inside out: dense at the edges
    }
  }
  return random_.range(-1, 1);
}

void ParticleSystem::emitInRegion(const Emitter& e, const ParticleType& type, int count) {
  const double cx = (e.xmin + e.xmax) / 2, cy = (e.ymin + e.ymax) / 2;
  const double hx = (e.xmax - e.xmin) / 2, hy = (e.ymax - e.ymin) / 2;
  // Each draw is its own statement: the order of the random calls must not depend on the
  // compiler's order of evaluating arguments.
  for (int i = 0; i < count; ++i) {
    double x = cx, y = cy;
    switch (e.shape) {
      case EmitShape::Rectangle: {
        x += hx * spreadSample(e.spread);
        y += hy * spreadSample(e.spread);
        break;
      }
      case EmitShape::Ellipse: {
        const double angleRad = random_.realUpTo(2 * std::numbers::pi);
        // The spread acts on the share of the area inside the radius, so Linear is even over
        // the area rather than crowding the centre.
        const double r = std::sqrt(std::abs(spreadSample(e.spread)));
        x += hx * r * std::cos(angleRad);
        y += hy * r * std::sin(angleRad);
        break;
      }
      case EmitShape::Diamond: {
        // A point of the square [-1, 1]^2 turned 45 degrees and halved lands in |x| + |y| <= 1,
        // at a distance from the centre set by the larger of its two coordinates.
        const double a = spreadSample(e.spread);
        const double b = spreadSample(e.spread);
        x += hx * (a + b) / 2;
        y += hy * (a - b) / 2;
        break;
      }
      case EmitShape::Line: {
        const double t = spreadSample(e.spread);
        x += hx * t;
        y += hy * t;
        break;
      }
    }
    spawn(x, y, type);
  }
}

void ParticleSystem::spawn(double x, double y, const ParticleType& type) {
  if (particles_.size() >= kMostParticles) return;
  Particle& p = particles_.emplace_back();
  p.type = &type;
  p.x = x;
  p.y = y;
  p.lifeSteps =
      static_cast<int>(std::max<std::int64_t>(1, random_.wholeRange(type.lifeMin, type.lifeMax)));
  p.size = std::max(0.0, random_.range(type.size.min, type.size.max));
  p.speed = std::max(0.0, random_.range(type.speed.min, type.speed.max));
  const double dirRad = random_.range(type.directionDeg.min, type.directionDeg.max) * kDegToRad;
  p.dirX = std::cos(dirRad);
  p.dirY = std::sin(dirRad);
  const double phaseRad = random_.realUpTo(2 * std::numbers::pi);  // drawn for every type
  // Only a wiggling type reads its phase: the others save the sine and cosine (a crowd's dirt,
  // blood and sparks spawn thousands of particles a step).
  if (type.size.wiggle != 0 || type.speed.wiggle != 0 || type.directionDeg.wiggle != 0) {
    p.wave = std::sin(phaseRad);
    p.waveCos = std::cos(phaseRad);
  }
  if (type.colorMix && type.colors.size() == 2) {
    p.mixColor = Color::mix(type.colors[0], type.colors[1], random_.range(0, 1));
  }
}

void ParticleSystem::update() {
  if (!active_) return;
  for (const Emitter& e : emitters_) {
    if (!e.inUse || !e.streamType) continue;
    if (e.streamCount > 0) {
      emitInRegion(e, *e.streamType, e.streamCount);
    } else if (random_.wholeUpTo(-static_cast<std::int64_t>(e.streamCount) - 1) == 0) {
      emitInRegion(e, *e.streamType, 1);
    }
  }

  motions_.clear();
  const ParticleType* lastType = nullptr;
  const Motion* m = nullptr;
  std::size_t i = 0;
  while (i < particles_.size()) {
    Particle& p = particles_[i];
    if (++p.ageSteps >= p.lifeSteps) {
      p = particles_.back();  // the moved particle has not been stepped yet: keep i
      particles_.pop_back();
      continue;
    }
    const ParticleType& t = *p.type;
    if (&t != lastType) {
      m = &motionOf(t);
      lastType = &t;
    }
    p.size = std::max(0.0, p.size + t.size.incr);
    p.speed = std::max(0.0, p.speed + t.speed.incr);
    if (m->turns) {
      const double x = p.dirX, y = p.dirY;
      p.dirX = x * m->turnCos - y * m->turnSin;
      p.dirY = x * m->turnSin + y * m->turnCos;
    }
    if (t.gravity != 0) {
      // Gravity bends the motion itself, so an aligned particle turns as it falls.
      const double vx = p.speed * p.dirX + m->gravityX, vy = p.speed * p.dirY + m->gravityY;
      p.speed = std::sqrt(vx * vx + vy * vy);
      if (p.speed > 0) {
        p.dirX = vx / p.speed;
        p.dirY = vy / p.speed;
      }
    }
    double dx = p.dirX, dy = p.dirY;
    double speedNow = p.speed;
    if (m->wiggles) {
      const double s = p.wave, c = p.waveCos;
      p.wave = s * kWaveStepCos + c * kWaveStepSin;
      p.waveCos = c * kWaveStepCos - s * kWaveStepSin;
      speedNow = std::max(0.0, p.speed + t.speed.wiggle * p.wave);
      if (m->wiggleRad != 0) {
        const double wRad = m->wiggleRad * p.wave;
        double wc, ws;
        if (std::abs(m->wiggleRad) <= kSmallTurnRad) {
          smallTurn(wRad, wc, ws);
        } else {
          wc = std::cos(wRad);
          ws = std::sin(wRad);
        }
        dx = p.dirX * wc - p.dirY * ws;
        dy = p.dirX * ws + p.dirY * wc;
      }
    }
    p.x += speedNow * dx;
    p.y -= speedNow * dy;
    ++i;
  }
}

const ParticleSystem::Motion& ParticleSystem::motionOf(const ParticleType& type) {
  for (const Motion& m : motions_)
    if (m.type == &type) return m;
  const double turnRad = type.directionDeg.incr * kDegToRad;
  const double gravityRad = type.gravityDirDeg * kDegToRad;
  return motions_.emplace_back(
      Motion{&type, std::cos(turnRad), std::sin(turnRad), type.gravity * std::cos(gravityRad),
             type.gravity * std::sin(gravityRad), type.directionDeg.wiggle * kDegToRad,
             type.directionDeg.incr != 0,
             type.size.wiggle != 0 || type.speed.wiggle != 0 || type.directionDeg.wiggle != 0});
}

// Counter-clockwise on a screen whose y grows downward: the two triangles of a particle's quad,
// sized, turned along its direction when its type is aligned, in the slot's colour.
void ParticleSystem::writeQuad(const Particle& p, const DrawSlot& slot, Vertex* v) {
  const ParticleType& t = *p.type;
  double left = -kFlatHalfPx, top = -kFlatHalfPx, right = kFlatHalfPx, bottom = kFlatHalfPx;
  double texW = 0, texH = 0;
  if (t.shape) {
    left = -t.shape->originX;
    top = -t.shape->originY;
    right = t.shape->width - t.shape->originX;
    bottom = t.shape->height - t.shape->originY;
    texW = t.shape->width;
    texH = t.shape->height;
  }
  const double size = p.size + t.size.wiggle * p.wave;
  const double sx = size * t.xscale, sy = size * t.yscale;
  left *= sx;
  right *= sx;
  top *= sy;
  bottom *= sy;
  double cosA = 1, sinA = 0;
  if (t.aligned) {
    const double angleRad = (p.directionDeg() + t.directionDeg.wiggle * p.wave) * kDegToRad;
    cosA = std::cos(angleRad);
    sinA = std::sin(angleRad);
  }
  auto corner = [&](double lx, double ly, double u, double tv) {
    return Vertex{p.x + lx * cosA + ly * sinA, p.y - lx * sinA + ly * cosA, u, tv, slot.color};
  };
  const Vertex tl = corner(left, top, 0, 0), tr = corner(right, top, texW, 0);
  const Vertex br = corner(right, bottom, texW, texH), bl = corner(left, bottom, 0, texH);
  v[0] = tl;
  v[1] = tr;
  v[2] = br;
  v[3] = tl;
  v[4] = br;
  v[5] = bl;
}

std::size_t ParticleSystem::groupForDrawing() const {
  groups_.clear();
  slots_.resize(particles_.size());
  // The colour, visibility and group of every particle, and the size of every group.
  const ParticleType* lastType = nullptr;
  std::uint32_t lastGroup = 0;
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    const Particle& p = particles_[i];
    const ParticleType& t = *p.type;
    slots_[i].group = kHidden;
    const double lifeFraction =
        p.lifeSteps > 1 ? std::clamp(static_cast<double>(p.ageSteps) / (p.lifeSteps - 1), 0.0, 1.0)
                        : 0.0;
    Color c = t.colorMix && t.colors.size() == 2 ? p.mixColor : colorAt(t.colors, lifeFraction);
    const double alpha = std::clamp(valueAt(t.alphas, lifeFraction), 0.0, 1.0);
    c.a = static_cast<std::uint8_t>(alpha * c.a + 0.5);
    const double size = p.size + t.size.wiggle * p.wave;
    if (c.a == 0 || size <= 0 || t.xscale == 0 || t.yscale == 0) continue;
    if (p.type != lastType) {
      auto it = std::find_if(groups_.begin(), groups_.end(), [&t](const Group& g) {
        return g.shape == t.shape && g.additive == t.additive;
      });
      if (it == groups_.end()) it = groups_.insert(groups_.end(), {t.shape, t.additive, 0, 0});
      lastType = p.type;
      lastGroup = static_cast<std::uint32_t>(it - groups_.begin());
    }
    ++groups_[lastGroup].count;
    slots_[i] = {lastGroup, c};
  }
  // Normal groups come first so that glows always land on top of smoke and blood.
  std::size_t quads = 0;
  for (bool additive : {false, true}) {
    for (Group& g : groups_) {
      if (g.additive != additive) continue;
      g.first = quads;
      quads += g.count;
    }
  }
  return quads;
}

void ParticleSystem::draw(Renderer& renderer) const {
  const std::size_t quads = groupForDrawing();
  if (quads == 0) return;
  vertices_.resize(quads * 6);
  // Two triangles per visible particle, written at its group's cursor.
  for (Group& g : groups_) g.count = 0;
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    const DrawSlot& slot = slots_[i];
    if (slot.group == kHidden) continue;
    Group& g = groups_[slot.group];
    writeQuad(particles_[i], slot, &vertices_[(g.first + g.count++) * 6]);
  }
  for (bool additive : {false, true}) {
    for (const Group& g : groups_) {
      if (g.additive != additive || g.count == 0) continue;
      renderer.setBlend(additive ? BlendMode::Add : BlendMode::Normal);
      renderer.drawTriangles(g.shape, 0,
                             std::span<const Vertex>(vertices_.data() + g.first * 6, g.count * 6));
    }
  }
  renderer.setBlend(BlendMode::Normal);
}

}  // namespace engine
