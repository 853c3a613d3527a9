// Scene queries: the cost of one battle-like step with and without the broad phase. A row of
// 2,000 static 32 x 32 ground boxes and N soldiers, half a side each; every soldier asks three
// ground points and its nearest enemy each step and walks 2 px.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite_bank.hpp"

namespace engine {
namespace {

constexpr ObjectType kGround{"BenchGround"};
constexpr ObjectType kSoldier{"BenchSoldier"};
constexpr ObjectType kLeftSide{"BenchLeft", &kSoldier};
constexpr ObjectType kRightSide{"BenchRight", &kSoldier};

constexpr int kGroundPieces = 2000;
constexpr double kPiecePx = 32;
constexpr double kFieldPx = kGroundPieces * kPiecePx;
constexpr double kWalkPxPerStep = 2;

Image solid(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
  return img;
}

// What the soldiers found, summed: after the same steps, equal with and without the index.
struct Tally {
  std::uint64_t groundHits = 0;
  std::uint64_t enemyNumbers = 0;
};

class Soldier : public Instance {
 public:
  Soldier(const ObjectType& enemy, Tally& tally) : enemy_(enemy), tally_(tally) {}
  void onStep() override {
    Scene& s = scene();
    for (double dx : {-8.0, 0.0, 8.0})
      if (s.collisionPoint(x + dx, y + 1, kGround, true)) ++tally_.groundHits;
    if (Instance* foe = s.nearest(x, y, enemy_)) tally_.enemyNumbers += foe->id().number();
    if ((x < 0 && hspeed < 0) || (x > kFieldPx && hspeed > 0)) hspeed = -hspeed;
  }

 private:
  const ObjectType& enemy_;
  Tally& tally_;
};

struct Battle {
  Battle(Game& game, const SpriteBank& bank, int soldiers, bool indexed)
      : scene(game, "bench", 30) {
    const Sprite& piece = *bank.find("piece");
    const Sprite& man = *bank.find("man");
    if (indexed) {
      scene.indexColumns(kGround, kPiecePx, 0, false);
      scene.indexColumns(kSoldier, kPiecePx, kWalkPxPerStep, true);
    }
    for (int i = 0; i < kGroundPieces; ++i)
      scene.create<Instance>(kGround, i * kPiecePx, 600).sprite = &piece;
    Random rng(11);
    for (int i = 0; i < soldiers; ++i) {
      const bool left = i % 2 == 0;
      auto& s = scene.create<Soldier>(left ? kLeftSide : kRightSide, rng.range(0, kFieldPx), 600,
                                      left ? kRightSide : kLeftSide, tally);
      s.sprite = &man;
      s.hspeed = left ? kWalkPxPerStep : -kWalkPxPerStep;
    }
    scene.start();
  }
  Tally tally;
  Scene scene;
};

void BM_QueryStep(benchmark::State& state) {
  SpriteBank bank;
  bank.add("piece", {solid(32, 32)}, 0, 0, MaskKind::Box);
  bank.add("man", {solid(12, 20)}, 6, 20, MaskKind::Box);
  HeadlessWindow window;
  HeadlessAudio audio;
  Game game({window, audio, bank});
  const bool indexed = state.range(1) != 0;
  Battle battle(game, bank, static_cast<int>(state.range(0)), indexed);
  const Input input;
  battle.scene.step(input);
  // The first step's findings, to compare the two runs.
  state.counters["groundHits"] = static_cast<double>(battle.tally.groundHits);
  state.counters["enemyCheck"] = static_cast<double>(battle.tally.enemyNumbers % 1000003);
  for (auto _ : state) battle.scene.step(input);
  state.SetLabel(indexed ? "indexed" : "scan");
}
BENCHMARK(BM_QueryStep)
    ->ArgNames({"soldiers", "indexed"})
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
