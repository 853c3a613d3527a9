// Ironmire: the game object. Owns the game-wide state and the folders it reads and writes; every
// folder reaches them from an instance through ironmire(). The scenes (the boot scene, the main
// menu and the battle) are registered by the whole game above every folder, IronmireGame in
// app/ironmire_game.hpp.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/battle.hpp"
#include "core/game_state.hpp"
#include "engine/core/game.hpp"
#include "engine/core/instance.hpp"
#include "engine/core/scene.hpp"
#include "shell/sound.hpp"

namespace ironmire {

inline constexpr char kSceneBoot[] = "rm_boot";
inline constexpr char kSceneMainMenu[] = "rm_mainMenu";
inline constexpr char kSceneBattle[] = "rm_battleNormal";

// Every duration and the balance of a battle depend on it.
inline constexpr int kSceneSpeed = 30;  // steps per second
inline constexpr int kMenuSpeed = 60;   // steps per second of the boot and menu scenes

struct Folders {
  std::filesystem::path data;     // holds data/ and assets/
  std::filesystem::path save;     // config.ini, ironmire.ini
  std::filesystem::path maps;     // the level file (default data/data/maps.json)
  std::filesystem::path aiTypes;  // the opponent profiles (default data/data/ai_types.json)
  bool noMaps = false;            // battles start as if no level file existed
};

// The default level and profile files inside a data folder.
Folders defaultFolders(std::filesystem::path data, std::filesystem::path save);

// What the player is told when progress cannot be saved: set by the first failed save of the
// run, shown for a few seconds in whichever scene is up, then never again.
struct SaveNotice {
  std::string text;  // empty until a save failed
  double secondsLeft = 0;
};

class Ironmire : public engine::Game {
 public:
  // `startInBattle`: the boot scene goes straight to the battle (direct start, headless runs).
  // Adds no scene: the game built on it adds them.
  Ironmire(engine::Services services, Folders folders, bool startInBattle = false);
  ~Ironmire() override { shutdown(); }

  GameState& state() { return state_; }
  const GameState& state() const { return state_; }
  // The state of the battle being fought (reset by each battle controller).
  Battle& battle() { return battle_; }
  const Battle& battle() const { return battle_; }
  const Folders& folders() const { return folders_; }
  // Fixes the view of every scene after the boot scene, whatever config.ini says (headless
  // runs choose their view on the command line).
  void forceView(int width, int height) { forcedView_ = {width, height}; }
  // The forced view is the view itself, not a screen the view scale divides (a replay's view,
  // which its battle was fought in).
  void forceExactView(bool exact) { exactView_ = exact; }
  bool forcedViewExact() const { return exactView_ && forcedView_.has_value(); }
  std::optional<std::pair<int, int>> forcedView() const { return forcedView_; }
  // Fixes the lighting setting over what ironmire.ini says, each time the settings are read
  // (headless runs choose it on the command line).
  void forceLighting(int on) { forcedLighting_ = on; }
  std::optional<int> forcedLighting() const { return forcedLighting_; }
  // Leaves the window's mode and size as they are when the boot scene runs (a replay played in
  // the window the game already has); the view and the drawing surface are still set.
  void keepWindow(bool keep) { keepWindow_ = keep; }
  bool windowKept() const { return keepWindow_; }
  // Whether battles step and emit their particles (on unless a headless run that draws nothing
  // turns them off: particles are seen and decide nothing).
  void stepParticles(bool on) { particlesStepped_ = on; }
  bool particlesStepped() const { return particlesStepped_; }
  // Where the boot scene goes: the main menu, or the battle for a direct start.
  const char* firstSceneAfterBoot() const;

  // Gives a scene the view every scene after the boot scene gets (set by the boot object),
  // and the drawing surface that view's size.
  void applySceneView(engine::Scene& scene);

  // Prints a data fault on standard error the first time it happens in this run only, so a
  // restarted battle does not repeat it.
  void warnOnce(const std::string& message);

  // Kept across restarts of the game, as the fault it tells of stays.
  SaveNotice& saveNotice() { return saveNotice_; }
  const SaveNotice& saveNotice() const { return saveNotice_; }

  // The sound board every unit, shell, blast and field piece is given at its creation.
  SoundBoard& sounds() { return sounds_; }

 protected:
  void onRestartGame() override;

 private:
  GameState state_;
  Battle battle_;
  bool startInBattle_;
  std::optional<std::pair<int, int>> forcedView_;
  std::optional<int> forcedLighting_;
  bool particlesStepped_ = true;
  bool keepWindow_ = false;
  bool exactView_ = false;
  Folders folders_;
  std::set<std::string> warned_;
  SaveNotice saveNotice_;
  GameSounds sounds_{*this};
};

// The game object, from any instance of the game.
inline Ironmire& ironmire(const engine::Instance& inst) {
  return static_cast<Ironmire&>(inst.game());
}
inline Ironmire& ironmire_of(const engine::Scene& scene) {
  return static_cast<Ironmire&>(scene.game());
}

// The parts of the battle being fought, or null outside a battle: the one way to its flow,
// queues, controls, field, effects and commanders.
inline BattleParts* battle_parts(const engine::Instance& inst) {
  return ironmire(inst).state().battleParts;
}
inline BattleParts* battle_parts(const engine::Scene& scene) {
  return ironmire_of(scene).state().battleParts;
}
// What a unit created in `scene` is given: the game's battle, its parts (null outside one) and
// the game's sound board.
inline UnitPost unit_post(const engine::Scene& scene) {
  Ironmire& game = ironmire_of(scene);
  return {&game.battle(), game.state().battleParts, &game.sounds()};
}
// The battle's particle effects from its parts; null outside a battle and before the battle
// controller has made them (just before the field is built).
inline BattleEffects* battle_effects(const engine::Scene& scene) {
  const BattleParts* parts = battle_parts(scene);
  return parts ? parts->effects : nullptr;
}

}  // namespace ironmire
