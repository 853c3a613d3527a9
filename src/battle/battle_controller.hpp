// BattleController: the one controller of the battle scene. It sizes the view, resets the
// battle state, builds the field from the level file, lays the fixed furniture, and drives the
// battle with its timers (clock, income, front refresh, power-up ends), the pause holding and
// the camera scrolling. Other objects read and write its public fields.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/battle_state.hpp"
#include "engine/core/instance.hpp"
#include "engine/core/scene.hpp"
#include "presentation/battle_effects.hpp"

namespace ironmire {

class Ironmire;

class BattleController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BattleController"};

  ~BattleController() override;
  void onCreate() override;
  void onSceneStart() override;
  void onTimer(int timer) override;
  void onBeginStep() override;
  void onStep() override;
  void onSceneEnd() override;

  // Every unit whose box meets `area`, in a fixed order: from a sweep of the units' boxes made
  // at the start of the step, so the trenches, wire and control points need no scene query.
  // Positions may have moved since by at most kSweepSlackPx; the boxes are tested as they are.
  void unitsIn(const engine::Rect& area, std::vector<engine::Instance*>& out) const;
  static constexpr double kSweepSlackPx = 16;

  // Timers (periods in steps).
  enum Timer { kClock = 0, kCrate = 1, kIncome = 2, kHint = 3, kComputerPowerUp = 4,
               kFrontRefresh = 5, kPauseSignal = 6, kPlayerPowerUp = 7 };

  // The ground line, where every ground object stands.
  double groundY() const { return ground_line_y(scene().height); }
  // "m:ss" from the battle clock.
  std::string clockText() const;
  // Computer income per income tick by difficulty (Easy, Normal, Hard, Extreme).
  static double computerIncome(int difficulty);

  // Front queues: every live unit of a side, and its ground units only, keyed by x.
  UnitQueue pQueue, eQueue, pQueueBlock, eQueueBlock;
  std::optional<std::map<int, double>> unitCosts;  // exists from scene start to scene end

  int paused = 0;
  int justPaused = 0;
  int gameOver = 0;
  int winner = 0;
  int cntSeconds = 0, cntTens = 0, cntMinutes = 0;
  std::string levelName = "NULL";
  std::string levelDesc;
  std::string tipText;
  std::string tooltipText;
  engine::InstanceId tooltipButton;
  double treeChance = 0.5, rockChance = 0.5, flowersChance = 0.5;
  double rainChance = 0;  // the level's, handed to the weather
  int levelWidthBlocks = 0;
  int levelNameY = 4;
  int prevDeviceWidth = 0, prevDeviceHeight = 0;
  // The level could not be used; the battle does not start (the fault, one line).
  std::string levelFault;

  // The controls (zero ids for those the layout did not create).
  engine::InstanceId soldSpawn, snipSpawn, tankSpawn, artillarySpawn, guntankSpawn, biplaneSpawn,
      bomberplaneSpawn, flamethrowerSpawn, flameSpawn, engSpawn, advanceButton, holdButton;
  engine::InstanceId menuButton, resumeButton, quitButton, sfxButton, musicButton;
  engine::InstanceId finishBtn, nextLvlBtn, leftPane, rightPane;
  bool compactLayout = false;
  double optionsPanelX = 0, optionsPanelY = 0, optionsPanelWidth = 0, optionsPanelHeight = 0;
  // The river block at each block of the field (zero id: none), from scene start.
  std::optional<std::vector<engine::InstanceId>> riversByBlock;
  // The index of the campaign's last level in the level file (a shorter campaign ends sooner).
  int lastLevel = 0;

  // Ends a won or lost battle: saves the progress of a win, then the menu (toMenu, or after
  // the campaign's last level) or the next level.
  void finish_level(bool toMenu);
  // The same level again; nothing is saved.
  void restart_level();
  // Once the battle is decided: "Menu", and beside it "Restart" after a loss or "Continue"
  // after a win with a level still to come; a win on the campaign's last level shows "Menu"
  // alone, centred.
  void show_end_buttons();

  engine::InstanceId leftBunker, rightBunker;
  engine::InstanceId playerControlPoint, enemyControlPoint;
  engine::InstanceId background;
  engine::InstanceId weather;
  // The particle systems and types: from set-up step 6 to scene end.
  std::unique_ptr<BattleEffects> effects;

  // Presentation state the backdrop reads; set by the weather and lighting when they join.
  int isRaining = 0;
  int night = 0;

 private:
  struct SweptUnit {
    double left;
    engine::InstanceId id;
  };
  std::vector<SweptUnit> sweep_;  // by the box's left edge
  Ironmire* owner_ = nullptr;     // the game whose current controller this is
  double sweepWidestPx_ = 0;

  // The view, its port and the drawing surface, for a field `fieldWidthPx` wide (0: none).
  void sizeView(double fieldWidthPx);
  // Column indexes for the field's pieces and the units, so their queries never scan.
  void indexField();
  void layEarth();
  void createPanes();
  void createEndButtons();
  void createSpawnRow();
  void createPauseMenu();
  void scrollByKeys();
  void scrollByWheel();
};

// The battle's controller, or null outside a battle scene.
BattleController* battle_controller(const engine::Scene& scene);
// The battle's particle effects, or null outside a battle (or after its scene ended).
BattleEffects* battle_effects(const engine::Scene& scene);

}  // namespace ironmire
