// The light map of a busy night at 1920 x 1080: a field's trench and bunker lights, a dozen
// blasts with their smoke and a score of muzzle flashes, most of them on screen, rendered and
// multiplied over the frame on the software offscreen renderer (the screenshots' and the
// fallback window's). Arguments: the map's resolution in percent of the view's, and whether
// the map is multiplied over the frame (0: rendered only, to tell the two costs apart).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/light_map.hpp"
#include "engine/gfx/sprite_bank.hpp"

namespace {

struct Night {
  explicit Night(double resolution) : sdl(false), map(resolution) {
    std::vector<std::string> errors;
    bank = engine::SpriteBank::load(IRONMIRE_ASSETS "/sprites.json",
                                    std::make_shared<engine::SdlImageDecoder>(), errors);
    const engine::Sprite* round = bank.find("spr_light_round");
    const engine::Sprite* smoke = bank.find("spr_light_smoke");
    const engine::Sprite* bunker = bank.find("spr_light_bunker");
    if (!round || !smoke || !bunker) return;
    map.setKeyColours({engine::Color::hex(0x6666FF), engine::Color::hex(0x6666FF),
                       engine::Color::hex(0x6666FF), engine::Color::hex(0x6666FF),
                       engine::Color::hex(0x6666FF)});
    // A field four views wide: a trench every 8 blocks, so most lights lie off screen.
    for (double x = 96; x < 4 * 1920; x += 256) {
      engine::Light l{round, 0, x, 1000, engine::Color::hex(0xFFFF00), 0.8};
      l.xscale = l.yscale = 0.75;
      map.add(l);
    }
    map.add({bunker, 0, 96, 900, engine::colors::kWhite, 1});
    for (int i = 0; i < 12; ++i) {
      map.add({round, 0, 200.0 + i * 140, 960, engine::Color::hex(0xFFA040), 1});
      engine::Light s{smoke, 0, 200.0 + i * 140, 1010, engine::Color::hex(0xFFFF00), 0.4};
      s.angleDeg = -180;
      map.add(s);
    }
    for (int i = 0; i < 20; ++i) {
      engine::Light f{round, 0, 150.0 + i * 80, 950, engine::Color::hex(0xFFE6A0), 1};
      f.xscale = f.yscale = 0.35;
      map.add(f);
    }
    if (sdl.ok()) renderer = engine::SdlRenderer::offscreen(1920, 1080, bank, nullptr);
  }
  engine::SdlLibrary sdl;
  engine::SpriteBank bank;
  engine::LightMap map;
  std::unique_ptr<engine::SdlRenderer> renderer;
};

void BM_LightMapNightSoftware(benchmark::State& state) {
  Night n(static_cast<double>(state.range(0)) / 100);
  if (!n.renderer) {
    state.SkipWithError("no offscreen renderer or no light pictures");
    return;
  }
  const engine::Rect view{0, 0, 1920, 1080};
  n.renderer->drawFrame([&](engine::Renderer& r) { n.map.render(r, view); });  // pixels made
  for (auto _ : state) {
    n.renderer->beginFrame(engine::Color::hex(0x808080));
    if (n.map.render(*n.renderer, view) && state.range(1)) n.map.composite(*n.renderer, view);
    n.renderer->endFrame();
  }
  state.counters["drawn"] = n.map.drawnLastRender();
  state.counters["lights"] = static_cast<double>(n.map.size());
}
// The same night in a window (under a virtual display the GL renderer runs on the processor);
// skipped where no window can be opened. Each frame is presented, so the work is finished.
void BM_LightMapNightWindow(benchmark::State& state) {
  engine::SdlLibrary video(true);
  std::string error;
  auto window = video.ok() ? engine::SdlWindow::create("bench", error, false) : nullptr;
  if (!window) {
    state.SkipWithError("no window here");
    return;
  }
  window->setSize(1920, 1080);
  Night n(static_cast<double>(state.range(0)) / 100);
  engine::SdlRenderer r(window->renderer(), n.bank, nullptr);
  const engine::Rect view{0, 0, 1920, 1080};
  r.drawFrame([&](engine::Renderer& to) { n.map.render(to, view); });
  for (auto _ : state) {
    r.beginFrame(engine::Color::hex(0x808080));
    if (state.range(1) && n.map.render(r, view)) n.map.composite(r, view);
    r.endFrame();
    r.present();
  }
}
BENCHMARK(BM_LightMapNightWindow)
    ->Args({50, 1})
    ->Args({100, 1})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LightMapNightSoftware)
    ->Args({50, 1})
    ->Args({100, 1})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
