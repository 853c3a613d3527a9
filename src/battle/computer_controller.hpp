// ComputerController: the computer's side of a battle. Reads its profile, buys one unit at a
// time from the weighted list as money allows (falling back to a soldier when a choice stays
// out of reach), sends its infantry forward in periodic rallies (the first after the profile's
// "firstRally" seconds where it gives them), and runs its power-ups and
// multiplier by the rules both commanders share. None of its timers stops for the pause.
#pragma once

#include <vector>

#include "core/spawn_points.hpp"
#include "engine/core/instance.hpp"

namespace ironmire {

class ComputerController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"ComputerController"};
  enum Timer { kPurchase = 0, kRally = 1, kRallyWindow = 2, kDecay = 3, kFallback = 4 };

  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;
  void onDestroy() override;  // takes itself out of the parts

  int nextUnit = 0;  // the chosen code waiting for money; 0 when none is chosen
  std::vector<int> unitWeights;
  // In seconds, as the profile gives them; the timers clamp them to the range of the data check.
  double timeout = 10;
  double rallyWait = 30;

 private:
  void purchase();
  void buy(int code);
  void rally();
};

}  // namespace ironmire
