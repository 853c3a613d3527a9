// AutoPlayer: a simple built-in player for headless battles (`ironmire sim --autoplay`). It buys
// from a fixed plan of the kinds the level admits, and an engineer (two at most) while a roost
// or broken trench behind its front waits to be built; advances when three infantry wait at the
// front trench and outnumber the enemy ahead, and holds when the enemy outnumbers it, through
// the orders a person gives.
// It draws no random numbers of its own, so a seed replays its battle exactly.
#pragma once

#include <cstddef>

#include "engine/core/instance.hpp"

namespace ironmire {

class AutoPlayer final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"AutoPlayer"};
  static constexpr int kThinkSteps = 15;
  void onCreate() override;
  void onTimer(int timer) override;

 private:
  void buy();
  // An engineer more would find a site to build on its way to the front.
  bool engineerWanted() const;
  void command();
  std::size_t planIndex_ = 0;
};

}  // namespace ironmire
