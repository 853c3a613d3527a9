// Particles: the cost of stepping about 5,000 live particles of the battle's smoke, blast and dirt
// types (held steady by streams) and of drawing them, batched, on the software offscreen renderer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "engine/particles/particle_system.hpp"
#include "presentation/battle_effects.hpp"

namespace engine {
namespace {

// Starts from a transparent square and fills the pixels whose centre lies within a radius one
// pixel short of half the side. For 64 px the centre is 32 and the radius 31: in row 31, pixel 0
// lies about 31.5 away and stays clear, while pixel 1 lies about 30.5 away and turns opaque white.
Image whiteDisk(int sizePx) {
  Image img;
  img.width = img.height = sizePx;
  img.rgba.assign(static_cast<std::size_t>(sizePx) * sizePx * 4, 0);
  const double c = sizePx / 2.0, r = sizePx / 2.0 - 1;
  for (int y = 0; y < sizePx; ++y) {
    for (int x = 0; x < sizePx; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      if (dx * dx + dy * dy > r * r) continue;
      auto* p = &img.rgba[(static_cast<std::size_t>(y) * sizePx + x) * 4];
      p[0] = p[1] = p[2] = p[3] = 255;
    }
  }
  return img;
}

// The battle's own smoke, blast and dirt types (drawn with a white disk for each of their shapes),
// copied out of the battle's effects so that the engine's system is measured alone.
SpriteBank disks() {
  SpriteBank bank;
  for (const char* name : {"spr_pt_smoke", "spr_pt_explosion", "spr_pt_sphere"})
    bank.add(name, {whiteDisk(64)}, 32, 32, MaskKind::None);
  return bank;
}

// A battle-like load: three streams whose births and deaths balance near 5,000 live particles.
struct Scene {
  explicit Scene(const SpriteBank& shapes) : system(42) {
    const ironmire::BattleEffects battle(shapes, 42);
    smoke = battle.Part_smoke;
    blast = battle.Part_explo;
    dirt = battle.Part_dirt;
    const struct {
      const ParticleType* type;
      int perStep;
    } streams[] = {{&smoke, 40}, {&blast, 60}, {&dirt, 60}};
    for (const auto& s : streams) {
      const EmitterId e = system.createEmitter();
      system.setRegion(e, 100, 1180, 200, 600, EmitShape::Rectangle, EmitSpread::Linear);
      system.stream(e, s.type, s.perStep);
    }
    for (int i = 0; i < 120; ++i) system.update();
  }

  ParticleType smoke, blast, dirt;
  ParticleSystem system;
};

struct Drawing {
  Drawing() : sdl(false), bank(disks()) {
    if (sdl.ok()) renderer = SdlRenderer::offscreen(1280, 720, bank, nullptr);
  }
  SdlLibrary sdl;
  SpriteBank bank;
  std::unique_ptr<SdlRenderer> renderer;
};

// Swallows every call, leaving the cost of building the batches alone.
class NullRenderer final : public Renderer {
 public:
  void beginFrame(Color) override {}
  void endFrame() override {}
  void setLayer(const LayerTransform&) override {}
  void setBlend(BlendMode) override {}
  void drawSprite(const Sprite&, double, double, const SpriteDraw&) override {}
  void drawSpritePart(const Sprite&, int, const Rect&, double, double, double, double, Color,
                      double) override {}
  void drawRect(const Rect&, Color, double, bool) override {}
  void drawTriangles(const Sprite*, int, std::span<const Vertex> vertices) override {
    // Marks the vertex data as used, so the compiler cannot drop the work of filling it.
    benchmark::DoNotOptimize(vertices.data());
  }
  void drawText(double, double, std::string_view, const TextStyle&) override {}
  Vec2 measureText(std::string_view, const TextStyle&) override { return {}; }
  bool beginLightMap(int, int, Color) override { return false; }
  void endLightMap() override {}
  void compositeLightMap(const Rect&) override {}
  void releaseLightMap() override {}
};

void BM_ParticlesUpdate(benchmark::State& state) {
  const SpriteBank shapes = disks();
  Scene scene(shapes);
  for (auto _ : state) scene.system.update();
  state.counters["live"] = static_cast<double>(scene.system.size());
}
BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMillisecond);

void BM_ParticlesBatch(benchmark::State& state) {
  const SpriteBank shapes = disks();
  Scene scene(shapes);
  NullRenderer r;
  for (auto _ : state) scene.system.draw(r);
  state.counters["live"] = static_cast<double>(scene.system.size());
}
BENCHMARK(BM_ParticlesBatch)->Unit(benchmark::kMillisecond);

void BM_ParticlesDrawOffscreen(benchmark::State& state) {
  Drawing d;
  if (!d.renderer) {
    state.SkipWithError(d.sdl.ok() ? "no offscreen renderer" : d.sdl.error().c_str());
    return;
  }
  Scene scene(d.bank);
  for (auto _ : state) {
    d.renderer->beginFrame(colors::kBlack);
    scene.system.draw(*d.renderer);
    d.renderer->endFrame();
  }
  state.counters["live"] = static_cast<double>(scene.system.size());
}
BENCHMARK(BM_ParticlesDrawOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
