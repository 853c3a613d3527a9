// BattleController: battle set-up in its fixed order, the timers and the camera.
#include "battle/battle_controller.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/battle_hud.hpp"
#include "battle/battlefield_builder.hpp"
#include "battle/computer_controller.hpp"
#include "battle/field_rules.hpp"
#include "battle/left_controller.hpp"
#include "battle/multiplier_badge.hpp"
#include "battlefield/crate.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/field_weather.hpp"
#include "battlefield/own_campaigns.hpp"
#include "battlefield/scenery.hpp"
#include "core/depths.hpp"
#include "core/unit_types.hpp"
#include "engine/core/key_map.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/background_battle.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/lighting.hpp"
#include "presentation/messages.hpp"
#include "presentation/music_controller.hpp"
#include "presentation/weather_controller.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/key_bindings.hpp"
#include "shell/settings.hpp"
#include "shell/sound.hpp"
#include "ui/battle_controls.hpp"
#include "ui/tutorial.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

// The music's view of the front: each trench's owner in TrenchList's order.
std::vector<int> trench_owners(const engine::Scene& s) {
  std::vector<int> owners;
  for (const engine::InstanceId id : ironmire_of(s).battle().TrenchList) {
    const auto* trench = s.get<Trench>(id);
    owners.push_back(trench ? trench->owner : kNobody);
  }
  return owners;
}

constexpr int kCratePeriodSteps = 600;
constexpr int kCrateFirstSteps = 30;
constexpr double kCrateMarginPx = 100;  // a crate never drops within this of a field's end
// Where a crate starts, above the ground line: just above the top of a 720-px view, and as high
// over the ground on a view of any height, so its fall takes as long at every view size.
constexpr double kCrateDropAboveGroundPx = 648;
constexpr int kIncomePeriodSteps = 150;
// Only the first refresh waits this long; after it the timer is set again every half second.
constexpr int kFrontRefreshFirstSteps = 300;
constexpr double kPlayerIncome = 75;
constexpr double kKeyScrollPx = 10;
constexpr double kWheelScrollPx = 25;
constexpr int kCloudCount = 30;

}  // namespace

// Gold the computer gets per income period, against the player's fixed 75: difficulty 0 gives 15,
// 2 gives 90, 3 gives 150. Difficulty 1 and any unknown value share the default of 30.
double BattleController::computerIncome(int difficulty) {
  switch (difficulty) {
    case 0:
      return 15;
    case 2:
      return 90;
    case 3:
      return 150;
    default:
      return 30;
  }
}

void BattleController::sizeView(double fieldWidthPx) {
  Ironmire& game = ironmire(*this);
  engine::Scene& s = scene();
  engine::Window& window = game.window();
  ViewSize v{game.state().viewWidth, game.state().viewHeight};
  if (window.isPhone()) {
    const ViewSize screen = phone_screen(window);
    v = phone_view(screen.width, screen.height);
    game.state().viewScale = static_cast<double>(screen.height) / v.height;
  }
  // Every level of a window shows the same zoom: a field narrower than the view stands in its
  // middle, the backdrop and the earth going on beyond its ends.
  s.view.x = field_view_left(v.width, fieldWidthPx);
  s.view.y = 0;
  s.view.width = v.width;
  s.view.height = v.height;
  // The view covers the whole drawing surface at 1:1; the window scales the surface to fill
  // itself, which makes the port the whole screen.
  s.view.portX = s.view.portY = 0;
  s.view.portWidth = v.width;
  s.view.portHeight = v.height;
  s.height = v.height;
  window.setSurfaceSize(v.width, v.height);
  presentation.prevDeviceWidth = window.width();
  presentation.prevDeviceHeight = window.height();
}

void BattleController::publishParts(Ironmire& game, Battle& battle) {
  parts_.controller = this;
  parts_.calls = this;
  parts_.battle = &battle;
  parts_.flow = &battle.flow;
  parts_.level = &level;
  parts_.controls = &controls;
  parts_.field = &field;
  parts_.fieldRules = &kBattleFieldRules;
  parts_.presentation = &presentation;
  parts_.sweep = &sweep;
  parts_.unitBoxes = &unitBoxes;
  parts_.groundProbe = &groundProbe;
  game.state().battleParts = &parts_;
  owner_ = &game;
  battle_ = &battle;
}

void BattleController::startTimers() {
  const int second = scene().stepsPerSecond();
  setTimer(kClock, second);
  setTimer(kCrate, kCrateFirstSteps);
  setTimer(kIncome, kIncomePeriodSteps);
  setTimer(kHint, second);
  setTimer(kFrontRefresh, kFrontRefreshFirstSteps);
}

void BattleController::createLook(Ironmire& game) {
  engine::Scene& s = scene();
  field.background = s.create<BackgroundBattle>(0, 0).id();
  // The sky, mountains, hills and far clouds lie behind every field object: the renderer's
  // backdrop, which it may keep as one picture or send on early as the pixels' bulk.
  s.backdrop.depth = depth::kCloudsBack;
  field.music = s.create<MusicController>(0, 0, game.state().Campaign, &trench_owners).id();
  {
    auto& weather = s.create<WeatherController>(0, 0);
    weather.field = &kFieldWeather;
    field.weather = weather.id();
  }
  if (game.state().LightingOn == 1) {
    // Before the field is built: every trench and camp finds the map when it asks for a light.
    lights = std::make_unique<engine::LightMap>(kLightMapResolution);
    parts_.lights = lights.get();
    field.lighting = s.create<LightingController>(0, 0).id();
  }

  effects = std::make_unique<BattleEffects>(game.sprites(), game.random().nextBits());
  effects->P_System.setActive(game.particlesStepped());
  effects->P_System_Back.setActive(game.particlesStepped());
  parts_.effects = effects.get();
  s.create<ParticleLayer>(0, 0, false);
  s.create<ParticleLayer>(0, 0, true);
}

bool BattleController::buildLevel(Ironmire& game, const LevelLoad& load, bool haveLevelFile,
                                  int ownLevels) {
  engine::Scene& s = scene();
  level.treeChance = level.rockChance = level.flowersChance = 0.5;
  if (haveLevelFile) {
    if (load.fault) {
      // A level that cannot be used: the battle does not start; the menu shows why.
      level.levelFault = load.fault->text();
      game.state().lastError = level.levelFault;
      game.gotoScene(kSceneMainMenu);
      return false;
    }
    if (load.level) generate_battlefield_json(s, level, *load.level);
    int levels = ownLevels;
    if (game.state().ownCampaignFile.empty()) {
      const LevelCounts counts = loadCampaignLevelCounts(game.folders().maps);
      const int campaign = game.state().Campaign;
      if (campaign >= 0 && campaign < static_cast<int>(counts.levelsPerCampaign.size()))
        levels = counts.levelsPerCampaign[static_cast<std::size_t>(campaign)];
    }
    // A campaign ends at its last level, and at the 25th of a longer file.
    level.lastLevel = std::min(levels, kMaxCampaignLevels) - 1;
  }
  if (auto* w = s.get<WeatherController>(field.weather)) w->rainChance = level.rainChance;
  return true;
}

void BattleController::createFurniture(Ironmire& game) {
  engine::Scene& s = scene();
  auto& title = s.create<MissionTitleFade>(s.view.width / 2, s.view.height / 2, level.levelName);
  if (tutorial_banner(s)) title.clearOfTopPx = tutorial_box_bottom(game);

  const double ground = groundY();
  field.leftBunker = s.create<ObjectiveBuilding>(0, ground, false).id();
  {
    auto& right = s.create<ObjectiveBuilding>(0, ground, true);
    right.x = s.width - (right.sprite ? right.sprite->width : 192);
    field.rightBunker = right.id();
  }

  layEarth();

  engine::Random& random = game.random();
  for (int i = 0; i < kCloudCount; ++i) {
    const auto cx = static_cast<double>(random.wholeUpTo(static_cast<std::int64_t>(s.width)));
    const auto cy = static_cast<double>(random.wholeRange(-32, 64));
    s.create<Cloud>(cx, cy);
  }

  createPanes();
  createControlPoints();
}

void BattleController::createControlPoints() {
  engine::Scene& s = scene();
  auto& mine = s.create<ControlPoint>(0, 0);
  mine.setOwner(kPlayer);
  mine.y = groundY() - (mine.sprite ? mine.sprite->height : 64);
  field.playerControlPoint = mine.id();
  auto& theirs = s.create<ControlPoint>(s.width - kControlPointWidthPx, 0);
  theirs.setOwner(kComputer);
  theirs.y = mine.y;
  field.enemyControlPoint = theirs.id();
}

void BattleController::onCreate() {
  Ironmire& game = ironmire(*this);
  Battle& battle = game.battle();
  engine::Scene& s = scene();
  depth = depth::kController;
  publishParts(game, battle);

  // The level is read before anything is sized or built: its width decides the view.
  const Folders& folders = game.folders();
  // A campaign of the player's own is read from its file under that file's bounds.
  const std::filesystem::path& ownFile = game.state().ownCampaignFile;
  const bool haveLevelFile =
      !ownFile.empty() || (!folders.noMaps && std::filesystem::exists(folders.maps));
  LevelLoad load;
  int ownLevels = 0;
  if (!ownFile.empty())
    load = load_own_level(ownFile, game.state().Map, &ownLevels);
  else if (haveLevelFile)
    load = loadLevel(folders.maps, game.state().Campaign, game.state().Map);
  sizeView(load.level && !load.fault ? load.level->widthBlocks * kBlockPx : 0);
  indexField();

  game.state().battleReplay.clear();  // until this battle's own is saved
  battle.reset();  // the lists start empty; every battle starts from the reset values
  startTimers();
  createLook(game);
  if (!buildLevel(game, load, haveLevelFile, ownLevels)) return;
  createFurniture(game);

  createEndButtons();
  createSpawnRow();
  createPauseMenu();
  createSpeedControl();
  s.create<BattleHud>(0, 0);

  battle.setBiome(game.state().Campaign <= 3 ? "swamp" : "snow");

  mult = s.create<Multiplier>(0, 0).id();

  s.create<LeftController>(0, 0);
  s.create<ComputerController>(0, 0);
}

void BattleController::indexField() {
  engine::Scene& s = scene();
  // The ground line and the scenery never move; units move a few px a step at most (the
  // fastest aircraft 6, a boosted infantryman under 6, a fall 3), well inside the slack. In
  // their end step units only follow the ground and settle (y alone; their images keep their
  // size), so there the slack is a pixel, and none for positions: no unit moves in x there, so
  // a nearest-enemy walk in a crowd stops at the nearest few.
  // Heights change only there, and more at once: a tank climbing out of a river bed is set
  // back on the ground line in one step (about 22 px). Before the end step they hold, so the
  // nearest enemy of a shell fired over a crowd is looked for no wider than the step's slack.
  constexpr double kStaticSlackPx = 4, kUnitSlackPx = 16, kUnitEndStepSlackPx = 1;
  constexpr double kUnitHeightSlackPx = 32;
  // A side's kinds hold a few units each on most fields: those are scanned, not indexed.
  constexpr std::size_t kScanUnitsBelow = 16;
  // Ground pieces sit exactly on their blocks and never move (a trench that changes its frame
  // marks the index stale), so a point test looks at one column.
  s.indexColumns(Ground::kType, kBlockPx, 0, false);
  s.indexColumns(Scenery::kType, 2 * kBlockPx, kStaticSlackPx, false);
  s.indexColumns(Camp::kType, 4 * kBlockPx, kStaticSlackPx, false);
  s.indexColumns(Buildable::kType, 2 * kBlockPx, kStaticSlackPx, false);
  engine::ColumnConfig units;
  units.cellPx = kBlockPx;
  units.slackPx = kUnitSlackPx;
  units.mobile = true;
  units.endStepSlackPx = kUnitEndStepSlackPx;
  units.endStepMoveSlackPx = 0;
  units.slackYPx = 0;
  units.endStepSlackYPx = kUnitHeightSlackPx;
  units.scanBelow = kScanUnitsBelow;
  s.indexColumns(kTokenType, units);
}

// Puts a scroll pane at each edge of the view with its foot on the ground line; the last argument
// is 0 for left and 1 for right. The fallback sizes keep the layout whole when the art is absent.
void BattleController::createPanes() {
  engine::Scene& s = scene();
  const engine::Sprite* pane = game().sprite("spr_scroll_pane");
  const double paneW = pane ? pane->width : 48, paneH = pane ? pane->height : 200;
  const double paneY = groundY() - paneH;
  controls.leftPane = s.create<ScrollPane>(0, paneY, 0).id();
  controls.rightPane = s.create<ScrollPane>(s.view.width - paneW, paneY, 1).id();
}

void BattleController::createEndButtons() {
  engine::Scene& s = scene();
  const engine::Sprite* panel = game().sprite("spr_level_complete_panel");
  const engine::Sprite* button = game().sprite("spr_btn_bottom");
  const double P = panel ? panel->width : 560, Q = panel ? panel->height : 400;
  const double B = button ? button->width : 200, Hb = button ? button->height : 56;
  const double cx = s.view.width / 2, cy = s.view.height / 2;
  const double buttonY = cy + Q / 2 - Hb - 25;
  // Both exist on every level: a loss always offers "Restart". Which of them the end panel
  // shows, and where "Menu" stands, is settled at the decision (show_end_buttons).
  auto& finish = s.create<BtnInterfaceBottom>(cx - P / 2 + 25, buttonY, "finishGame");
  controls.finishBtn = finish.id();
  s.deactivate(finish);
  auto& next = s.create<BtnInterfaceBottom>(cx + P / 2 - B - 25, buttonY, "nextLevel");
  controls.nextLvlBtn = next.id();
  s.deactivate(next);
  // Under the panel, clear of the spawn row; shown once the battle's replay is saved.
  const double watchY = std::min(cy + Q / 2 + 8, s.view.height - kControlBarPx - Hb - 4);
  auto& watch = s.create<BtnInterfaceBottom>(cx - B / 2, watchY, "watchReplay");
  controls.watchReplayBtn = watch.id();
  s.deactivate(watch);
}

void BattleController::createSpeedControl() {
  engine::Scene& s = scene();
  const engine::Sprite* plate = game().sprite("spr_btn_speed");
  const double h = plate ? plate->height : 30;
  controls.speedButton = s.create<BtnSpeed>(4, s.view.height - kControlBarPx - h - 6).id();
}

void BattleController::offerReplay() {
  // The window's recorder saves the replay after the step that decided the battle.
  engine::Scene& s = scene();
  if (battle_->flow.gameOver != 1 || ironmire(*this).state().battleReplay.empty()) return;
  if (!s.find(controls.watchReplayBtn) && s.findEvenInactive(controls.watchReplayBtn))
    s.activate(controls.watchReplayBtn);
}

void BattleController::show_end_buttons() {
  engine::Scene& s = scene();
  if (s.find(controls.finishBtn)) return;  // shown already
  engine::Instance* finish = s.findEvenInactive(controls.finishBtn);
  if (!finish) return;
  // "Continue" exists only while the campaign has a level after this one; alone, "Menu" is
  // centred on the panel.
  const bool next =
      battle_->flow.winner != kPlayer || ironmire(*this).state().Map < level.lastLevel;
  if (!next) {
    const engine::Sprite* button = game().sprite("spr_btn_bottom");
    finish->x = s.view.width / 2 - (button ? button->width : 200) / 2.0;
  }
  s.activate(controls.finishBtn);
  if (next) s.activate(controls.nextLvlBtn);
}

void BattleController::createSpawnRow() {
  engine::Scene& s = scene();
  Ironmire& game = ironmire(*this);
  const Battle& b = game.battle();
  const int campaign = game.state().Campaign;
  const engine::Sprite* art = game.sprite("spr_btn_spawn");
  const double W = art ? art->width : 96;
  const double M = s.view.width / 2, rowY = s.view.height - kControlBarPx;
  controls.compactLayout = game.window().isPhone() || s.view.width < 13 * W;
  auto order = [&](double left, int purpose, const char* tooltip, const std::string& hotkey) {
    return s.create<BtnSpawnUnit>(left, rowY, purpose, true, tooltip, hotkey).id();
  };
  // The labels name the keyboard keys the player has bound, not the game keys behind them.
  const engine::KeyMap& keys = game.input().keyMap();
  if (!controls.compactLayout) {
    // Hold, the units by their hotkeys, advance. A kind the level bars, or whose family has not
    // joined the game, shows as locked.
    std::vector<const UnitRow*> byKey;
    for (const UnitRow& row : kUnitCatalogue) byKey.push_back(&row);
    std::sort(byKey.begin(), byKey.end(),
              [](const UnitRow* a, const UnitRow* c) { return a->hotkey < c->hotkey; });
    double left = M - 5.5 * W;
    controls.holdButton = order(left, BtnSpawnUnit::kHold, "Command all units to halt",
                                key_label(keys, engine::Key::S));
    for (const UnitRow* row : byKey) {
      left += W;
      const auto digit =
          static_cast<engine::Key>(static_cast<int>(engine::Key::Num0) + (row->hotkey - '0'));
      const std::string hotkey = key_label(keys, digit);
      controls.*row->button =
          s.create<BtnSpawnUnit>(left, rowY, row->code, on_offer(*row, b, campaign),
                                 std::string(row->tooltip), hotkey)
              .id();
    }
    controls.advanceButton = order(left + W, BtnSpawnUnit::kAdvance, "Command 3 units to advance",
                                   key_label(keys, engine::Key::W));
  } else {
    // Hold, four slots, advance. A slot's front button is always there; the other kinds of the
    // slot join it as a swappable group only when the level admits them.
    controls.holdButton = order(M - 3 * W, BtnSpawnUnit::kHold, "", "");
    for (int slot = 0; slot < 4; ++slot) {
      const double left = M + (slot - 2) * W;
      BtnSpawnUnit* front = nullptr;
      BtnSwappableController* group = nullptr;
      for (const UnitRow& row : kUnitCatalogue) {
        if (row.compactSlot != slot) continue;
        if (!front) {
          front = &s.create<BtnSpawnUnit>(left, rowY, row.code, on_offer(row, b, campaign), "", "");
          controls.*row.compactButton = front->id();
          continue;
        }
        if (admitted(row, b, campaign) != Admission::kAdmitted) continue;
        if (!group) {
          group = &s.create<BtnSwappableController>(left, rowY);
          add_option_swappable(*group, *front);
        }
        auto& option = s.create<BtnSpawnUnit>(left, rowY, row.code, row.factory != nullptr, "", "");
        controls.*row.compactButton = option.id();
        add_option_swappable(*group, option);
      }
      if (group) contract_swappable(*group);
    }
    controls.advanceButton = order(M + 2 * W, BtnSpawnUnit::kAdvance, "", "");
  }
  if (s.get<BtnSpawnUnit>(controls.soldSpawn)) controls.soldierGlow = 1;
}

// Lays out the pause panel around the middle of the view. The menu button stays awake in the top
// right corner; the four buttons on the panel sleep until the menu is opened.
void BattleController::createPauseMenu() {
  engine::Scene& s = scene();
  const engine::Sprite* panel = game().sprite("spr_pause_panel");
  const engine::Sprite* button = game().sprite("spr_btn_bottom");
  const engine::Sprite* menu = game().sprite("spr_btn_green");
  const engine::Sprite* toggle = game().sprite("spr_btn_toggle");
  ControlIds& c = controls;
  c.optionsPanelWidth = panel ? panel->width : 520;
  c.optionsPanelHeight = panel ? panel->height : 320;
  const double cx = s.view.width / 2, cy = s.view.height / 2;
  c.optionsPanelX = cx - c.optionsPanelWidth / 2;
  c.optionsPanelY = cy - c.optionsPanelHeight / 2;
  const double B = button ? button->width : 200, Hb = button ? button->height : 56;
  const double toggleH = toggle ? toggle->height : 48;
  c.menuButton = s.create<BtnGreen>(s.view.width - (menu ? menu->width : 64) - 15, 15).id();
  const double by = c.optionsPanelY + c.optionsPanelHeight - Hb - 25;
  c.resumeButton = s.create<BtnInterfaceBottom>(c.optionsPanelX + 30, by, "resume").id();
  c.quitButton =
      s.create<BtnInterfaceBottom>(c.optionsPanelX + c.optionsPanelWidth - B - 30, by, "quit").id();
  c.sfxButton = s.create<BtnToggle>(cx + 5, cy - toggleH - 20, "sfx", "Sound: ").id();
  c.musicButton = s.create<BtnToggle>(cx + 5, cy, "music", "Music: ").id();
  for (const auto& id : {c.resumeButton, c.quitButton, c.sfxButton, c.musicButton})
    if (engine::Instance* b = s.find(id)) s.deactivate(*b);
}

void BattleController::finish_level(bool toMenu) {
  Ironmire& game = ironmire(*this);
  GameState& st = game.state();
  Battle& battle = *battle_;
  const BattleFlow& flow = battle.flow;
  if (flow.winner == kPlayer) {
    const int seconds = flow.cntMinutes * 60 + flow.cntTens * 10 + flow.cntSeconds;
    const LevelRecord win{seconds, battle.kills, battle.deaths};
    if (!st.ownCampaignFile.empty()) {
      const std::string name = st.ownCampaignFile.filename().string();
      save_own_progress(game.folders().save, name, st.Map);
      save_own_record(game.folders().save, name, st.Map, win);
    } else {
      save_progress(game.folders().save, st.Campaign, st.Map);
      save_record(game.folders().save, st.Campaign, st.Map, win);
    }
  }
  battle.noteTime();
  if (toMenu || st.Map >= level.lastLevel) {
    game.gotoScene(kSceneMainMenu);
    return;
  }
  st.Map += 1;
  game.restartScene();
}

// Map is left alone, so the same level is loaded again, and onCreate resets the battle state.
void BattleController::restart_level() {
  ironmire(*this).restartScene();
}

void BattleController::pauseAsked(bool open) {
  battle_->pause(open);
  battle_->raisePauseSignal();
  setTimer(kPauseSignal, 1);
}

void BattleController::controlPointTaken(int pointOwner) {
  if (battle_->flow.gameOver == 1) return;
  // The music turns first, then the sting of a defeat; a point of the computer's taken wins.
  if (auto* music = scene().get<MusicController>(field.music))
    music->decided(pointOwner == kComputer);
  const int winner = pointOwner == kComputer ? kPlayer : kComputer;
  if (winner == kComputer) play_sfx(ironmire(*this), "snd_defeat", sound_priority::kSting);
  battle_->decide(winner);
  // A point still counts while the game is paused, so the battle can be decided under the pause
  // panel; the end panel takes its place, as the two would overlap.
  if (battle_->flow.paused == 1) set_pause_menu(scene(), parts_, false);
}

void BattleController::weatherChanged(bool raining, bool snow, double wallDepth) {
  battle_->setRaining(raining);
  field_weather_changed(scene(), raining, snow, wallDepth);
}

// Brings the computer's next purchase forward to the next step; does nothing while there is no
// computer controller.
void BattleController::startComputerBuying() {
  if (ComputerController* computer = parts_.computer)
    computer->setTimer(ComputerController::kPurchase, 1);
}

void BattleController::layEarth() {
  engine::Scene& s = scene();
  const bool snow = ironmire(*this).state().Campaign > 3;
  const engine::Sprite* earth = game().sprite(snow ? "spr_earth_snow" : "spr_earth_swamp");
  // Under the whole view: a field narrower than it shows earth beyond its ends too, topped with
  // grass that only looks like the ground (the field's own ground blocks are pieces of it).
  const double from = std::min(0.0, std::floor(s.view.x / kBlockPx) * kBlockPx);
  const double to = std::max(s.width, s.view.x + s.view.width);
  for (double ty = groundY() + kBlockPx; ty < s.height; ty += kBlockPx)
    for (double tx = from; tx < to; tx += kBlockPx) s.addTile(earth, 0, tx, ty, depth::kEarth);
  const engine::Sprite* grass = game().sprite(snow ? "spr_ground_snow" : "spr_ground_swamp");
  const int kinds = grass ? std::max(1, grass->frameCount()) : 1;
  int block = 0;
  for (double tx = from; tx < to; tx += kBlockPx, ++block)
    if (tx < 0 || tx >= s.width)
      s.addTile(grass, (block * 7 + 3) % kinds, tx, groundY(), depth::kGroundBeyondField);
}

void BattleController::onSceneStart() {
  if (!level.levelFault.empty()) return;
  Ironmire& game = ironmire(*this);
  Battle& battle = game.battle();
  engine::Scene& s = scene();

  battle.openInfantryQueue();
  std::map<int, double> prices;
  for (const auto& row : kUnitCatalogue) prices[row.code] = row.price;
  battle.setPrices(std::move(prices));
  level.levelNameY = 4;

  const bool snow = battle.biome == "snow";
  for (const engine::ObjectType* t : {&Ground::kType, &Tree::kType, &Bridge::kType, &Camp::kType,
                                      &Buildable::kType, &ObjectiveBuilding::kType})
    s.eachOf<FieldPiece>(*t, [&](FieldPiece& piece) { piece.applyBiome(snow); });
  river_set_sprites(s);
  auto& riversByBlock = field.riversByBlock;
  riversByBlock.emplace(static_cast<std::size_t>(std::ceil(s.width / kBlockPx)));
  s.each(River::kType, [&](engine::Instance& river) {
    const double block = std::floor(river.x / kBlockPx);
    if (block >= 0 && block < static_cast<double>(riversByBlock->size()))
      (*riversByBlock)[static_cast<std::size_t>(block)] = river.id();
  });
  for (const engine::ObjectType* t :
       {&Ground::kType, &Scenery::kType, &Camp::kType, &Buildable::kType})
    s.invalidateIndex(*t);  // the biome's art and the river shapes changed their masks
  if (auto* bg = s.get<BackgroundBattle>(field.background)) bg->applyBiome(snow);
  if (auto* w = s.get<WeatherController>(field.weather); w && snow) w->startSnowy();
}

void BattleController::onTimer(int timer) {
  Ironmire& game = ironmire(*this);
  Battle& battle = game.battle();
  const int second = scene().stepsPerSecond();
  switch (timer) {
    case kClock:
      // The clock stands from the decision on, so the HUD and the end panel's "Time" agree.
      battle.tickClock();
      if (lights && (game.window().width() != presentation.prevDeviceWidth ||
                     game.window().height() != presentation.prevDeviceHeight))
        lights->refresh();
      presentation.prevDeviceWidth = game.window().width();
      presentation.prevDeviceHeight = game.window().height();
      setTimer(kClock, second);
      break;
    case kCrate:
      if (battle.CanSpawn == 1) {
        const double dropX =
            kCrateMarginPx + std::round(game.random().realUpTo(scene().width - 2 * kCrateMarginPx));
        scene().create<Crate>(dropX, groundY() - kCrateDropAboveGroundPx, unit_post(scene()),
                              game.state().Difficulty);
      }
      setTimer(kCrate, kCratePeriodSteps);
      break;
    case kIncome:
      if (battle.CanSpawn == 1) {
        battle.player.earn(kPlayerIncome);
        battle.computer.earn(computerIncome(game.state().Difficulty));
      }
      setTimer(kIncome, kIncomePeriodSteps);
      break;
    case kHint: {
      // While the tutorial asks for eight soldiers, its "glowing button" is the soldier button:
      // the advance button glowing from the third would lead a newcomer away from the step.
      const Tutorial* banner = tutorial_banner(scene());
      const bool buying = banner && banner->type == Tutorial::kGuided;
      const bool three = !buying && scene().count(Soldier::kPlayerType) >= 3;
      if (scene().get<BtnSpawnUnit>(controls.advanceButton)) controls.advanceGlow = three ? 1 : 0;
      if (scene().get<BtnSpawnUnit>(controls.soldSpawn)) controls.soldierGlow = three ? 0 : 1;
      setTimer(kHint, second);
    } break;
    case kComputerPowerUp:
      battle.computer.endPowerUp();
      break;
    case kFrontRefresh:
      battle.player.refreshFront(scene());
      battle.computer.refreshFront(scene());
      setTimer(kFrontRefresh, second / 2);
      break;
    case kPauseSignal:
      battle.lowerPauseSignal();
      break;
    case kPlayerPowerUp:
      battle.player.endPowerUp();
      break;
    default:
      break;
  }
}

// Shift makes two 10 px moves instead of one larger one, each checked by itself, so near an end
// the first can still happen when the second cannot. The checks are strict: with a 4000 px field
// and a 1280 px view, scrolling stops at x = 2710, since 2710 + 1280 + 10 is not below 4000.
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

// Unlike the keys, the wheel may bring the view exactly to either end; a move that would pass it
// is dropped whole, not shortened.
void BattleController::scrollByWheel() {
  const engine::Input& in = scene().input();
  engine::View& v = scene().view;
  if (in.wheelUp() && v.x - kWheelScrollPx >= 0) v.x -= kWheelScrollPx;
  if (in.wheelDown() && v.x + v.width + kWheelScrollPx <= scene().width) v.x += kWheelScrollPx;
}

// Taken in the begin step, ahead of this controller's onStep, and reached by other code through
// parts_.sweep.
void BattleController::onBeginStep() {
  sweep.take(scene(), kTokenType);
}

void BattleController::onStep() {
  pause_keys(scene(), parts_);
  speed_keys(scene());
  pad_step_controls(scene());
  offerReplay();
  scrollByKeys();
  scrollByWheel();
  if (battle_->flow.paused == 1)
    for (int t : {kClock, kCrate, kIncome, kHint, kComputerPowerUp, kFrontRefresh, kPlayerPowerUp})
      holdTimer(t);
}

// Clears the game's pointer only if it is still this controller's, so a battle that has since
// published its own parts keeps them. Calling it twice does no harm.
void BattleController::withdrawParts() {
  // The game outlives its scenes; its pointer must never outlive this controller.
  if (Ironmire* game = owner_; game && game->state().battleParts == &parts_)
    game->state().battleParts = nullptr;
}

// Covers a controller destroyed without onSceneEnd having run; if onSceneEnd did run, there is
// nothing left to withdraw.
BattleController::~BattleController() {
  withdrawParts();
}

void BattleController::onSceneEnd() {
  withdrawParts();
  Battle& battle = ironmire(*this).battle();
  effects.reset();
  parts_.effects = nullptr;
  lights.reset();  // every light of the battle goes with it
  parts_.lights = nullptr;
  battle.clearField();
  field.riversByBlock.reset();
}

}  // namespace ironmire
