// Units at scale: one battle step with 100, 1,000 and 10,000 infantry spread over the largest
// field, half a side each, kept alive so the count holds. Every unit does its ground following,
// trench state, contact, front and shot queries each step, so a query that scans every
// instance shows here as quadratic growth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "presentation/battle_effects.hpp"
#include "support/battle_fixture.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"
#include "units/unit_catalogue.hpp"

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

// A mass melee: every unit kind the game fields, both sides, packed into a 640-px band in the
// middle of the field, kept alive. Flames, shells and blasts then overlap hundreds of units
// each, so a collision pass that does more than a box test per pair shows here.
void BM_MassMelee(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  testing_support::BattleFixture::Options o;
  o.mapsJson = bigField();
  o.fieldArt = true;
  testing_support::BattleFixture f(o);
  f.step();
  std::vector<int> codes;
  for (const UnitRow& row : kUnitCatalogue)
    if (row.factory) codes.push_back(row.code);
  engine::Random placement(11);
  const double mid = f.scene().width / 2;
  for (int i = 0; i < units; ++i) {
    const int side = i % 2 == 0 ? kPlayer : kComputer;
    const int code = codes[static_cast<std::size_t>(i / 2) % codes.size()];
    Token* t = create_unit(f.scene(), code, side, placement.range(mid - 320, mid + 320), 448);
    t->startHealth = t->tokenHealth = 1e12;
  }
  f.step(5);
  for (auto _ : state) f.step();
  state.counters["units"] = static_cast<double>(f.scene().count(kTokenType));
  state.counters["kinds"] = static_cast<double>(codes.size());
  if (const BattleEffects* fx = battle_effects(f.scene()))
    state.counters["particles"] =
        static_cast<double>(fx->P_System.size() + fx->P_System_Back.size());
  state.SetComplexityN(units);
}
BENCHMARK(BM_MassMelee)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
