// Units at scale: one battle step with 100, 1,000 and 10,000 infantry spread over the largest
// field, half a side each, kept alive so the count holds. Every unit does its ground following,
// trench state, contact, front and shot queries each step, so a query that scans every
// instance shows here as quadratic growth.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/random.hpp"
#include "support/battle_fixture.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"

namespace {

using namespace ironmire;

std::string bigField() {
  return testing_support::mapsWith(
      R"([[{"name": "Bench", "width": 200, "treeChance": 0.2,
            "trenches": [20, 40, 60, 80, 100, 120, 140, 160, 180], "water": [50, 51, 52],
            "tallGrass": [90, 130]}]])");
}

void BM_BattleStep(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  testing_support::BattleFixture::Options o;
  o.mapsJson = bigField();
  o.fieldArt = true;
  testing_support::BattleFixture f(o);
  f.step();
  engine::Random placement(7);
  const double w = f.scene().width;
  for (int i = 0; i < units; ++i) {
    const int side = i % 2 == 0 ? kPlayer : kComputer;
    Token* t = create_unit(f.scene(), i % 7 == 3 ? 2 : 1, side, placement.range(250, w - 250), 448);
    t->startHealth = t->tokenHealth = 1e12;
  }
  f.step(5);
  for (auto _ : state) f.step();
  state.counters["units"] = static_cast<double>(f.scene().count(kTokenType));
  state.SetComplexityN(units);
}
BENCHMARK(BM_BattleStep)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
