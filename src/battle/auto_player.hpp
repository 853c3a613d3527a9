// AutoPlayer: the built-in player of headless battles (`ironmire sim --autoplay`). It buys from
// a fixed plan of the kinds the level admits, answering the enemy's armour with tanks and
// artillery (snipers as many as answer the enemy's, up to three
// units a round with money to spare), and an engineer (two at most) while a roost or broken
// trench behind its front waits to be built. It sends the whole group waiting at the front over
// the top when its strength there outweighs the enemy ahead (less is needed as the battle grows
// old), and holds a march that meets far more, through the orders a person gives.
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
  // The code that answers the enemy's armour (a tank or an artillery piece) where the level
  // offers it and the enemy fields more armour than the player has armour and guns; 0 if none.
  int answerWanted() const;
  bool offered(int code) const;  // the level offers the kind (soldiers always)
  void command();
  std::size_t planIndex_ = 0;
  long waveStep_ = -1000000;  // the step of the last wave sent over the top
};

}  // namespace ironmire
