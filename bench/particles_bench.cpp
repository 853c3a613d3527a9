// Particles: the cost of stepping about 5,000 live particles (smoke, blasts and dirt, held steady
// by streams) and of drawing them, batched, on the software offscreen renderer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "engine/particles/particle_system.hpp"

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

// A battle-like load: three streams whose births and deaths balance near 5,000 live particles.
struct Scene {
  // The types hold the address of disk, so the sprite must outlive the Scene. The streams are
  // given pointers to the Scene's own types; system is declared after those and so is destroyed
  // before them.
  explicit Scene(const Sprite& disk) : system(42) {
    smoke.shape = &disk;
    smoke.size = {0.1, 0.3, 0.02, 0.1};
    smoke.colors = {Color::hex(0x474141), Color::hex(0x877C7C), Color::hex(0xB2B2B2)};
    smoke.alphas = {0.3, 0.2, 0};
    smoke.speed = {0.3, 0.7, -0.01};
    smoke.directionDeg = {20, 160, 0, 20};
    smoke.gravity = 0.1;
    smoke.gravityDirDeg = 90;
    smoke.aligned = true;
    smoke.lifeMin = 45, smoke.lifeMax = 60;

    blast.shape = &disk;
    blast.size = {0.3, 0.6};
    blast.colors = {Color::hex(0xFFF09B), Color::hex(0xBC1212), Color::hex(0x510909)};
    blast.alphas = {1, 1, 0};
    blast.speed = {1, 1.5};
    blast.directionDeg = {0, 359};
    blast.additive = true;
    blast.aligned = true;
    blast.lifeMin = 20, blast.lifeMax = 40;

    dirt.shape = &disk;
    dirt.size = {0.1, 0.1};
    dirt.xscale = 0.2, dirt.yscale = 0.5;
    dirt.colors = {Color::hex(0x26160D)};
    dirt.speed = {2, 3};
    dirt.directionDeg = {0, 180};
    dirt.gravity = 0.12;
    dirt.aligned = true;
    dirt.lifeMin = dirt.lifeMax = 20;

    // The live count is births per step times mean life: smoke 40 * 52.5 = 2,100, blast 60 * 30 =
    // 1,800 and dirt 60 * 20 = 1,200, about 5,100 together. Changing a rate or a life span changes
    // the load that the benchmarks measure.
    const struct {
      const ParticleType* type;
      int perStep;
    } streams[] = {{&smoke, 40}, {&blast, 60}, {&dirt, 60}};
    for (const auto& s : streams) {
      const EmitterId e = system.createEmitter();
      system.setRegion(e, 100, 1180, 200, 600, EmitShape::Rectangle, EmitSpread::Linear);
      system.stream(e, s.type, s.perStep);
    }
    // 120 steps are twice the longest life, smoke's 60, so births and deaths already balance when
    // timing starts.
    for (int i = 0; i < 120; ++i) system.update();
  }

  ParticleType smoke, blast, dirt;
  ParticleSystem system;
};

// disk points at the bank's sprite, so it must not be used after the Drawing is gone. It is set
// even when SDL fails; renderer is then null and has to be checked before drawing.
struct Drawing {
  Drawing() : sdl(false) {
    disk = &bank.add("disk", {whiteDisk(64)}, 32, 32, MaskKind::None);
    if (sdl.ok()) renderer = SdlRenderer::offscreen(1280, 720, bank, nullptr);
  }
  SdlLibrary sdl;
  SpriteBank bank;
  const Sprite* disk = nullptr;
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
  // Stepping draws nothing, so a sprite with a size but no pixels is enough.
  Sprite disk;
  disk.width = disk.height = 64;
  Scene scene(disk);
  for (auto _ : state) scene.system.update();
  state.counters["live"] = static_cast<double>(scene.system.size());
}
BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMillisecond);

void BM_ParticlesBatch(benchmark::State& state) {
  Sprite disk;
  disk.width = disk.height = 64;
  // The origin is the centre, as for the disk in Drawing, so the batches are built for a sprite of
  // the same size and placing.
  disk.originX = disk.originY = 32;
  Scene scene(disk);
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
  Scene scene(*d.disk);
  for (auto _ : state) {
    // The frame's clear and finish are timed too. The Scene has the same seed and streams as in
    // BM_ParticlesBatch, so the time beyond that benchmark's is roughly what the software renderer
    // adds.
    d.renderer->beginFrame(colors::kBlack);
    scene.system.draw(*d.renderer);
    d.renderer->endFrame();
  }
  state.counters["live"] = static_cast<double>(scene.system.size());
}
BENCHMARK(BM_ParticlesDrawOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
