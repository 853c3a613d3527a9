// A unit that stays where it is put and has no shape, as an aircraft's position would be: the
// target of aims and ranges in unit tests, which nothing strikes and which strikes nothing.
#pragma once

#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "units/token.hpp"

namespace testing_support {

class Marker final : public ironmire::Token {
 public:
  static constexpr engine::ObjectType kPlayerType{"PTestMarker", &ironmire::kPTokenType};
  static constexpr engine::ObjectType kComputerType{"ETestMarker", &ironmire::kETokenType};
  Marker(const ironmire::UnitPost& post, bool air) : Token(post), air_(air) {}
  void onCreate() override {
    startHealth = tokenHealth = 1e6;
    flying = air_ ? 1 : 0;
    Token::onCreate();
    y = startY;
  }
  void onStep() override {}
  void onEndStep() override {}

 private:
  bool air_;
};

// A marker of a side at (x, y); in the air it stays out of the side's blocking queue.
inline Marker& marker(engine::Scene& scene, int side, double x, double y, bool air = false) {
  return scene.create<Marker>(
      side == ironmire::kPlayer ? Marker::kPlayerType : Marker::kComputerType, x, y,
      ironmire::unit_post(scene), air);
}

}  // namespace testing_support
