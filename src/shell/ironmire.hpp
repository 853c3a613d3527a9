// Ironmire: the game object. Owns the game-wide state and the folders it reads and writes, and
// registers the scenes: the boot scene, the main menu and the battle.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/game.hpp"
#include "engine/core/instance.hpp"
#include "shell/game_state.hpp"

namespace ironmire {

inline constexpr char kSceneBoot[] = "rm_boot";
inline constexpr char kSceneMainMenu[] = "rm_mainMenu";
inline constexpr char kSceneBattle[] = "rm_battleNormal";

// Every duration and the balance of a battle depend on it.
inline constexpr int kSceneSpeed = 30;  // steps per second
inline constexpr int kMenuSpeed = 60;   // steps per second of the boot and menu scenes

struct Folders {
  std::filesystem::path data;  // holds data/ and assets/
  std::filesystem::path save;  // config.ini, ironmire.ini
};

class Ironmire : public engine::Game {
 public:
  Ironmire(engine::Services services, Folders folders);

  GameState& state() { return state_; }
  const GameState& state() const { return state_; }
  const Folders& folders() const { return folders_; }

  // Gives a scene the view every scene after the boot scene gets (set by the boot object).
  void applySceneView(engine::Scene& scene) const;

 protected:
  void onRestartGame() override;

 private:
  GameState state_;
  Folders folders_;
};

// The game object, from any instance of the game.
inline Ironmire& ironmire(const engine::Instance& inst) {
  return static_cast<Ironmire&>(inst.game());
}

}  // namespace ironmire
