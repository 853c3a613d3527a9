// BattleController: the one controller of the battle scene. It sizes the view, resets the
// battle state, builds the field from the level file, lays the fixed furniture, and drives the
// battle with its timers (clock, income, front refresh, power-up ends), the pause holding and
// the camera scrolling. It owns the battle's parts and publishes them as BattleParts, the way
// every other object reaches them.
#pragma once

#include <memory>
#include <string>

#include "battlefield/ground_probe.hpp"
#include "core/battle.hpp"
#include "core/battle_calls.hpp"
#include "core/battle_flow.hpp"
#include "core/battle_parts.hpp"
#include "core/control_ids.hpp"
#include "core/field_ids.hpp"
#include "core/level_info.hpp"
#include "core/presentation_flags.hpp"
#include "core/unit_boxes.hpp"
#include "core/unit_sweep.hpp"
#include "engine/core/instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/light_map.hpp"
#include "presentation/battle_effects.hpp"

namespace ironmire {

class Ironmire;
struct LevelLoad;

class BattleController final : public engine::Instance, public BattleCalls {
 public:
  static constexpr engine::ObjectType kType{"BattleController"};

  ~BattleController() override;
  void onCreate() override;
  void onSceneStart() override;
  void onTimer(int timer) override;
  void onBeginStep() override;
  void onStep() override;
  void onSceneEnd() override;

  // Timers (periods in steps).
  enum Timer {
    kClock = 0,
    kCrate = 1,
    kIncome = 2,
    kHint = 3,
    kComputerPowerUp = 4,
    kFrontRefresh = 5,
    kPauseSignal = 6,
    kPlayerPowerUp = 7
  };

  // The ground line, where every ground object stands.
  double groundY() const { return ground_line_y(scene().height); }
  // Computer income per income tick by difficulty (Easy, Normal, Hard, Extreme).
  static double computerIncome(int difficulty);

  // The parts it owns (published in GameState::battleParts while its scene runs).
  LevelInfo level;
  ControlIds controls;
  FieldIds field;
  PresentationFlags presentation;
  UnitSweep sweep;          // taken at the start of every step
  UnitBoxes unitBoxes;      // taken in the collision phase, when a flame first asks
  GroundProbe groundProbe;  // fresh for every battle, as the ground is
  engine::InstanceId mult;  // the multiplier badge; zero id is none
  // The particle systems and types: made just before the field is built, kept to scene end.
  std::unique_ptr<BattleEffects> effects;
  // The light map, with lighting on: made before the particles and the field (every trench and
  // camp finds it when it asks for a light), kept to scene end.
  std::unique_ptr<engine::LightMap> lights;

  // What the folders beneath ask of the battle (BattleCalls).
  void finish_level(bool toMenu) override;
  void restart_level() override;
  void pauseAsked(bool open) override;
  void controlPointTaken(int pointOwner) override;
  void weatherChanged(bool raining, bool snow, double wallDepth) override;
  void startComputerBuying() override;
  // Once the battle is decided: "Menu", and beside it "Restart" after a loss or "Continue"
  // after a win with a level still to come; a win on the campaign's last level shows "Menu"
  // alone, centred.
  void show_end_buttons();

 private:
  BattleParts parts_;
  Ironmire* owner_ = nullptr;  // the game whose current battle this is
  Battle* battle_ = nullptr;   // that game's battle, which this controller changes by its verbs

  // Enters the parts in the game state, with the battle they belong to.
  void publishParts(Ironmire& game, Battle& battle);
  // Takes the parts out of the game state if they are still this controller's.
  void withdrawParts();
  void startTimers();
  // What shows and sounds the battle: the backdrop, the music, the weather, the lights and the
  // particles, made before the field so its pieces find them.
  void createLook(Ironmire& game);
  // The field from the level read (none without a level file); false, with the menu asked
  // for, when the level cannot be used. `ownLevels`: the levels of a campaign of the player's
  // own, when one is played.
  bool buildLevel(Ironmire& game, const LevelLoad& load, bool haveLevelFile, int ownLevels);
  // The fixed furniture: the mission title, the bunkers, the earth, the clouds, the panes and
  // the control points.
  void createFurniture(Ironmire& game);
  void createControlPoints();
  // The view, its port and the drawing surface, for a field `fieldWidthPx` wide (0: none).
  void sizeView(double fieldWidthPx);
  // Column indexes for the field's pieces and the units, so their queries never scan.
  void indexField();
  void layEarth();
  void createPanes();
  void createEndButtons();
  void createSpawnRow();
  void createPauseMenu();
  void createSpeedControl();
  void offerReplay();
  void scrollByKeys();
  void scrollByWheel();
};

}  // namespace ironmire
