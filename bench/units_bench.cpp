// Units at scale: one battle step with 100, 1,000 and 10,000 infantry spread over the largest
// field, half a side each, kept alive so the count holds. Every unit does its ground following,
// trench state, contact, front and shot queries each step, so a query that scans every
// instance shows here as quadratic growth.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.hpp"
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

// Fields `units` immortal units on the big field, half a side each, the i-th of catalogue code
// codeOf(i) at an x drawn from the span band(field width) gives, steps the battle in, then times
// one step at a time. No particle is stepped, as in a headless battle: they only show the
// battle, and the thousands a crowd's blasts and flames throw up (a number that varies from run
// to run) would weigh on the step's time more than the rules do (BattleParticles times them).
template <class Band, class CodeOf>
void runCrowd(benchmark::State& state, std::uint64_t seed, Band band, CodeOf codeOf) {
  const int units = static_cast<int>(state.range(0));
  testing_support::BattleFixture::Options o;
  o.mapsJson = bigField();
  o.fieldArt = true;
  o.particles = false;
  testing_support::BattleFixture f(o);
  f.step();
  engine::Random placement(seed);
  const auto [x0, x1] = band(f.scene().width);
  for (int i = 0; i < units; ++i) {
    const int side = i % 2 == 0 ? kPlayer : kComputer;
    Token* t = create_unit(f.scene(), codeOf(i), side, placement.range(x0, x1), 448);
    t->startHealth = t->tokenHealth = 1e12;
  }
  f.step(5);
  for (auto _ : state) f.step();
  state.counters["units"] = static_cast<double>(f.scene().count(kTokenType));
  state.SetComplexityN(units);
}

void BM_BattleStep(benchmark::State& state) {
  runCrowd(
      state, 7, [](double w) { return std::pair(250.0, w - 250); },
      [](int i) { return i % 7 == 3 ? 2 : 1; });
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
  std::vector<int> codes;
  for (const UnitRow& row : kUnitCatalogue)
    if (row.factory) codes.push_back(row.code);
  runCrowd(
      state, 11, [](double w) { return std::pair(w / 2 - 320, w / 2 + 320); },
      [&](int i) { return codes[static_cast<std::size_t>(i / 2) % codes.size()]; });
  state.counters["kinds"] = static_cast<double>(codes.size());
}
// Every run times the same steps of the same battle (a fixed seed, no particle): the crowd
// walks into itself as it goes, so a run that took more steps would time a denser melee. The
// work is then the same from run to run, and sizes and builds compare by it alone.
BENCHMARK(BM_MassMelee)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
