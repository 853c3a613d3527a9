// The battle's particles at their worst: about 5,000 live at once from the game's own types and
// shapes (smoke and fog from smouldering blasts, flame jets, blasts, vehicle dirt, muzzle flashes
// and blood), stepped and drawn on the software offscreen renderer that screenshots use.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "presentation/battle_effects.hpp"

namespace {

using namespace ironmire;

// Members are destroyed in reverse order, so the renderer and the effects go before the sprite
// bank they were built from, and the SDL library goes last.
struct Battle {
  Battle() : sdl(false) {
    std::vector<std::string> errors;
    bank = engine::SpriteBank::load(IRONMIRE_ASSETS "/sprites.json",
                                    std::make_shared<engine::SdlImageDecoder>(), errors);
    fx = std::make_unique<BattleEffects>(bank, 99);
    struct Stream {
      engine::ParticleSystem* system;
      const engine::ParticleType* type;
      int count, n;
    };
    // Each row gives the particles one emitter adds per step, then how many emitters get that
    // stream: 12 + 12 + 60 + 60 + 20 + 40 + 20 + 50 = 274 births a step.
    const Stream streams[] = {
        {&fx->P_System_Back, &fx->Part_smoke, 1, 12},
        {&fx->P_System_Back, &fx->Part_fog, 1, 12},
        {&fx->P_System_Back, &fx->Part_PFlame, 10, 6},
        {&fx->P_System_Back, &fx->Part_EFlame, 10, 6},
        {&fx->P_System, &fx->Part_explo, 5, 4},
        {&fx->P_System_Back, &fx->Part_dirt, 5, 8},
        {&fx->P_System, &fx->Part_blood, 2, 10},
        {&fx->P_System, &fx->Part_muzzle, 5, 10},
    };
    // x carries on from one stream to the next, so the 68 emitters stand 13 px apart: the first
    // region starts at 80 and the last at 80 + 67 * 13 = 951, inside the 1280 px frame.
    double x = 80;
    for (const Stream& s : streams) {
      for (int i = 0; i < s.n; ++i, x += 13) {
        const engine::EmitterId e = s.system->createEmitter();
        s.system->setRegion(e, x, x + 10, 560, 600, engine::EmitShape::Rectangle,
                            engine::EmitSpread::Gaussian);
        s.system->stream(e, s.type, s.count);
      }
    }
    // Fills the systems before timing; otherwise the first iterations would measure a nearly empty
    // field.
    for (int i = 0; i < 120; ++i) update();
    // Stays null when SDL did not start; stepping works without it, and the drawing benchmark
    // checks for it.
    if (sdl.ok()) renderer = engine::SdlRenderer::offscreen(1280, 720, bank, nullptr);
  }
  void update() {
    fx->P_System.update();
    fx->P_System_Back.update();
  }
  engine::SdlLibrary sdl;
  engine::SpriteBank bank;
  std::unique_ptr<BattleEffects> fx;
  std::unique_ptr<engine::SdlRenderer> renderer;
};

void BM_BattleParticlesUpdate(benchmark::State& state) {
  Battle b;
  for (auto _ : state) b.update();
  state.counters["live"] = static_cast<double>(b.fx->liveParticles());
}
BENCHMARK(BM_BattleParticlesUpdate)->Unit(benchmark::kMillisecond);

void BM_BattleParticlesDrawSoftware(benchmark::State& state) {
  Battle b;
  if (!b.renderer) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  // Nothing is stepped here, so the frames draw the same particles; the back system goes first so
  // that the other lies over it.
  for (auto _ : state) {
    b.renderer->beginFrame(engine::colors::kBlack);
    b.fx->P_System_Back.draw(*b.renderer);
    b.fx->P_System.draw(*b.renderer);
    b.renderer->endFrame();
  }
  state.counters["live"] = static_cast<double>(b.fx->liveParticles());
}
BENCHMARK(BM_BattleParticlesDrawSoftware)->Unit(benchmark::kMillisecond);

}  // namespace
