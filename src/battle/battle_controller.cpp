// BattleController: battle set-up in its fixed order, the timers and the camera.
#include "battle/battle_controller.hpp"

#include <cmath>
#include <vector>

#include "battle/background_battle.hpp"
#include "battle/depths.hpp"
#include "battle/computer_controller.hpp"
#include "battle/left_controller.hpp"
#include "battle/unit_catalogue.hpp"
#include "battlefield/battlefield_builder.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/display.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/weather_controller.hpp"
#include "shell/ironmire.hpp"
#include "ui/messages.hpp"
#include "units/infantry.hpp"
#include "units/unit_types.hpp"

namespace ironmire {
namespace {

constexpr int kCratePeriodSteps = 600;
constexpr int kCrateFirstSteps = 30;
constexpr int kIncomePeriodSteps = 150;
constexpr int kFrontRefreshFirstSteps = 300;
constexpr double kPlayerIncome = 75;
constexpr double kKeyScrollPx = 10;
constexpr double kWheelScrollPx = 25;
constexpr int kCloudCount = 30;

void refreshQueue(engine::Scene& scene, UnitQueue& queue) {
  std::vector<engine::InstanceId> ids;
  ids.reserve(queue.size());
  queue.forEachAscending([&](const engine::InstanceId& id, double) { ids.push_back(id); });
  for (const auto& id : ids)
    if (const engine::Instance* unit = scene.findEvenInactive(id)) queue.changePriority(id, unit->x);
}

}  // namespace

BattleController* battle_controller(const engine::Scene& scene) {
  return static_cast<BattleController*>(scene.first(BattleController::kType));
}

BattleEffects* battle_effects(const engine::Scene& scene) {
  BattleController* ctl = battle_controller(scene);
  return ctl ? ctl->effects.get() : nullptr;
}

double BattleController::computerIncome(int difficulty) {
  switch (difficulty) {
    case 0: return 15;
    case 2: return 90;
    case 3: return 150;
    default: return 30;
  }
}

std::string BattleController::clockText() const {
  return std::to_string(cntMinutes) + ":" + std::to_string(cntTens) + std::to_string(cntSeconds);
}

void BattleController::sizeView() {
  Ironmire& game = ironmire(*this);
  engine::Scene& s = scene();
  engine::Window& window = game.window();
  int w = game.state().viewWidth, h = game.state().viewHeight;
  double portW = w, portH = h;
  if (window.isPhone()) {
    const ViewSize v = phone_view(window.displayWidth(), window.displayHeight());
    w = v.width;
    h = v.height;
    portW = window.displayWidth();
    portH = window.displayHeight();
  }
  s.view.x = s.view.y = 0;
  s.view.width = w;
  s.view.height = h;
  s.view.portX = s.view.portY = 0;
  s.view.portWidth = portW;
  s.view.portHeight = portH;
  s.height = h;
  window.setSurfaceSize(w, h);
  prevDeviceWidth = window.width();
  prevDeviceHeight = window.height();
}

void BattleController::onCreate() {
  Ironmire& game = ironmire(*this);
  BattleState& battle = game.battle();
  engine::Scene& s = scene();
  depth = depth::kController;

  sizeView();
  indexField();

  battle = BattleState{};  // the lists start empty; every battle starts from the reset values

  const int second = s.stepsPerSecond();
  setTimer(kClock, second);
  setTimer(kCrate, kCrateFirstSteps);
  setTimer(kIncome, kIncomePeriodSteps);
  setTimer(kHint, second);
  setTimer(kFrontRefresh, kFrontRefreshFirstSteps);

  background = s.create<BackgroundBattle>(0, 0).id();
  weather = s.create<WeatherController>(0, 0).id();

  effects = std::make_unique<BattleEffects>(game.sprites(), game.random().nextBits());
  s.create<ParticleLayer>(0, 0, false);
  s.create<ParticleLayer>(0, 0, true);

  pQueue.clear();
  eQueue.clear();
  pQueueBlock.clear();
  eQueueBlock.clear();
  treeChance = rockChance = flowersChance = 0.5;

  const Folders& folders = game.folders();
  if (!folders.noMaps && std::filesystem::exists(folders.maps)) {
    LevelLoad load = loadLevel(folders.maps, game.state().Campaign, game.state().Map);
    if (load.fault) {
      // A level that cannot be used: the battle does not start; the menu shows why.
      levelFault = load.fault->text();
      game.state().lastError = levelFault;
      game.gotoScene(kSceneMainMenu);
      return;
    }
    if (load.level) generate_battlefield_json(*this, *load.level);
  }
  if (auto* w = s.get<WeatherController>(weather)) w->rainChance = rainChance;

  s.create<MissionTitleFade>(s.view.width / 2, s.view.height / 2, levelName);

  const double ground = groundY();
  leftBunker = s.create<ObjectiveBuilding>(0, ground, false).id();
  {
    auto& right = s.create<ObjectiveBuilding>(0, ground, true);
    right.x = s.width - (right.sprite ? right.sprite->width : 192);
    rightBunker = right.id();
  }

  layEarth();

  engine::Random& random = game.random();
  for (int i = 0; i < kCloudCount; ++i) {
    const auto cx = static_cast<double>(random.wholeUpTo(static_cast<std::int64_t>(s.width)));
    const auto cy = static_cast<double>(random.wholeRange(-32, 64));
    s.create<Cloud>(cx, cy);
  }

  {
    auto& mine = s.create<ControlPoint>(0, 0);
    mine.setOwner(kPlayer);
    mine.y = ground - (mine.sprite ? mine.sprite->height : 64);
    playerControlPoint = mine.id();
    auto& theirs = s.create<ControlPoint>(s.width - kControlPointWidthPx, 0);
    theirs.setOwner(kComputer);
    theirs.y = mine.y;
    enemyControlPoint = theirs.id();
  }

  battle.biome = game.state().Campaign <= 3 ? "swamp" : "snow";

  s.create<LeftController>(0, 0);
  s.create<ComputerController>(0, 0);
}

void BattleController::indexField() {
  engine::Scene& s = scene();
  // The ground line and the scenery never move; units move a few px a step at most (the
  // fastest aircraft 6, a boosted infantryman under 6, a fall 3), well inside the slack.
  constexpr double kStaticSlackPx = 4, kUnitSlackPx = 16;
  s.indexColumns(Ground::kType, kBlockPx, kStaticSlackPx, false);
  s.indexColumns(Scenery::kType, 2 * kBlockPx, kStaticSlackPx, false);
  s.indexColumns(Camp::kType, 4 * kBlockPx, kStaticSlackPx, false);
  s.indexColumns(Buildable::kType, 2 * kBlockPx, kStaticSlackPx, false);
  s.indexColumns(kTokenType, 2 * kBlockPx, kUnitSlackPx, true);
}

void BattleController::layEarth() {
  engine::Scene& s = scene();
  const bool snow = ironmire(*this).state().Campaign > 3;
  const engine::Sprite* earth = game().sprite(snow ? "spr_earth_snow" : "spr_earth_swamp");
  for (double ty = groundY() + kBlockPx; ty < s.height; ty += kBlockPx)
    for (double tx = 0; tx < s.width; tx += kBlockPx) s.addTile(earth, 0, tx, ty, depth::kEarth);
}

void BattleController::onSceneStart() {
  if (!levelFault.empty()) return;
  Ironmire& game = ironmire(*this);
  BattleState& battle = game.battle();
  engine::Scene& s = scene();

  battle.PSoldierList.emplace();
  unitCosts.emplace();
  for (const auto& row : kUnitCatalogue) (*unitCosts)[row.code] = row.price;
  levelNameY = 4;

  const bool snow = battle.biome == "snow";
  for (const engine::ObjectType* t : {&Ground::kType, &Tree::kType, &Bridge::kType, &Camp::kType,
                                      &Buildable::kType, &ObjectiveBuilding::kType})
    s.eachOf<FieldPiece>(*t, [&](FieldPiece& piece) { piece.applyBiome(snow); });
  river_set_sprites(s);
  for (const engine::ObjectType* t : {&Ground::kType, &Scenery::kType, &Camp::kType, &Buildable::kType})
    s.invalidateIndex(*t);  // the biome's art and the river shapes changed their masks
  if (auto* bg = s.get<BackgroundBattle>(background)) bg->applyBiome(snow);
  if (auto* w = s.get<WeatherController>(weather); w && snow) w->startSnowy();
}

void BattleController::onTimer(int timer) {
  Ironmire& game = ironmire(*this);
  BattleState& battle = game.battle();
  const int second = scene().stepsPerSecond();
  switch (timer) {
    case kClock:
      if (++cntSeconds == 10) {
        cntSeconds = 0;
        if (++cntTens == 6) {
          cntTens = 0;
          ++cntMinutes;
        }
      }
      prevDeviceWidth = game.window().width();
      prevDeviceHeight = game.window().height();
      setTimer(kClock, second);
      break;
    case kCrate:
      // Supply crates drop here once they join the battle.
      setTimer(kCrate, kCratePeriodSteps);
      break;
    case kIncome:
      if (battle.CanSpawn == 1) {
        battle.PGold += kPlayerIncome;
        battle.EGold += computerIncome(game.state().Difficulty);
      }
      setTimer(kIncome, kIncomePeriodSteps);
      break;
    case kHint: {
      const bool three = scene().count(Soldier::kPlayerType) >= 3;
      advanceGlow = three ? 1 : 0;
      soldierGlow = three ? 0 : 1;
      setTimer(kHint, second);
    }
      break;
    case kComputerPowerUp:
      battle.ESpeed = 0;
      battle.EImmunity = 0;
      break;
    case kFrontRefresh:
      refreshQueue(scene(), pQueue);
      refreshQueue(scene(), pQueueBlock);
      refreshQueue(scene(), eQueue);
      refreshQueue(scene(), eQueueBlock);
      setTimer(kFrontRefresh, second / 2);
      break;
    case kPauseSignal: justPaused = 0; break;
    case kPlayerPowerUp:
      battle.PSpeed = 0;
      battle.PImmunity = 0;
      break;
    default: break;
  }
}

void BattleController::scrollByKeys() {
  const engine::Input& in = scene().input();
  engine::View& v = scene().view;
  const double sceneW = scene().width;
  const bool shift = in.held(engine::Key::Shift);
  if (in.held(engine::Key::Right) || in.held(engine::Key::D)) {
    for (int i = 0; i < (shift ? 2 : 1); ++i)
      if (v.x + v.width + kKeyScrollPx < sceneW) v.x += kKeyScrollPx;
  }
  if (in.held(engine::Key::Left) || in.held(engine::Key::A)) {
    for (int i = 0; i < (shift ? 2 : 1); ++i)
      if (v.x - kKeyScrollPx > 0) v.x -= kKeyScrollPx;
  }
}

void BattleController::scrollByWheel() {
  const engine::Input& in = scene().input();
  engine::View& v = scene().view;
  if (in.wheelUp() && v.x - kWheelScrollPx >= 0) v.x -= kWheelScrollPx;
  if (in.wheelDown() && v.x + v.width + kWheelScrollPx <= scene().width) v.x += kWheelScrollPx;
}

void BattleController::onStep() {
  scrollByKeys();
  scrollByWheel();
  if (paused == 1)
    for (int t : {kClock, kCrate, kIncome, kHint, kComputerPowerUp, kFrontRefresh, kPlayerPowerUp})
      holdTimer(t);
}

void BattleController::onSceneEnd() {
  BattleState& battle = ironmire(*this).battle();
  effects.reset();
  battle.PSoldierList.reset();
  battle.TrenchList.clear();
  battle.BarracksList.clear();
  battle.FactoryList.clear();
  battle.FarmList.clear();
  unitCosts.reset();
  pQueue.clear();
  eQueue.clear();
  pQueueBlock.clear();
  eQueueBlock.clear();
}

}  // namespace ironmire
