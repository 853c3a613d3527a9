// Fields with buildings for the tests of camps, roosts and broken trenches: a 100-block level
// with trenches at blocks 20, 40 and 60, and a few ways to hand trenches and place units.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battlefield/field_pieces.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"

namespace testing_support::buildings {

using testing_support::BattleFixture;

inline constexpr int kSoldier = 1, kEngineer = 9;

// A 100-block field with level trenches at blocks 20, 40 and 60 and the given extra keys.
inline BattleFixture::Options field(const std::string& extra) {
  return testing_support::oneLevel(
      R"({"name": "Front", "width": 100, "treeChance": 0.0001, "trenches": [20, 40, 60])" +
      (extra.empty() ? "" : ", " + extra) + "}");
}

inline ironmire::Trench& trenchAt(BattleFixture& f, std::size_t index) {
  return *f.scene().get<ironmire::Trench>(f.battle().TrenchList.at(index));
}

template <class T>
T& only(BattleFixture& f, std::size_t nth = 0) {
  auto all = f.scene().all(T::kType);
  return static_cast<T&>(*all.at(nth));
}

inline bool popped(BattleFixture& f, const std::string& text) {
  const auto texts = pops(f);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A unit of a side that stands where it is put: no speed of its own.
inline ironmire::Token& standing(BattleFixture& f, int code, int side, double x) {
  ironmire::Token& u = *ironmire::create_unit(f.scene(), code, side, x, ironmire::kGroundSpawnY);
  u.startSpeed = u.moveSpeed = 0;
  return u;
}

// Hands a trench to a side as a capture would: a lone unit of that side stands in it for a step.
inline void take(BattleFixture& f, ironmire::Trench& trench, int side) {
  ironmire::Token& taker = standing(f, kSoldier, side, trench.x + 32);
  f.step();
  ASSERT_EQ(trench.owner, side);
  f.scene().destroy(taker);
  f.step();
}

}  // namespace testing_support::buildings
