// State dump: the battle state, the controller's fields, the field's pieces and the controls
// with their labels; the menu's view and settings; and the message log.
#include "battle/state_dump.hpp"

#include <algorithm>
#include <cmath>

#include "battle/battle_controller.hpp"
#include "battle/computer_controller.hpp"
#include "battle/left_controller.hpp"
#include "battlefield/crate.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/messages.hpp"
#include "presentation/weather_controller.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "ui/battle_controls.hpp"
#include "ui/main_menu.hpp"
#include "ui/menu_widgets.hpp"
#include "ui/tutorial.hpp"
#include "units/token.hpp"

namespace ironmire {
namespace {

// A spawn button's price as BtnSpawnUnit draws it ("$" and the whole dollars); a price no
// button could show is left empty rather than cast out of range.
std::string priceLabel(double cost) {
  // The bound lies far below what a long long holds, about 9.2e18, so the cast is always defined.
  // NaN and infinity fail isfinite. The cast drops the cents: 49.9 gives "$49".
  if (!std::isfinite(cost) || std::fabs(cost) >= 1e15) return "";
  return "$" + std::to_string(static_cast<long long>(cost));
}

// The menu's choice, the locks of every campaign's levels, and every menu control with its
// screen rectangle; a control is active while it is shown and overlaps the view.
void dumpMenu(const MainMenuController& menu, const engine::Scene& s, nlohmann::json& out) {
  using nlohmann::json;
  // The three arrays run parallel, one entry per campaign in campaignList's order. Starting as
  // json::array() makes an empty list go out as [] and not as null.
  json chosen = json::array(), unlocked = json::array(), locked = json::array();
  for (std::size_t c = 0; c < menu.campaignList.size(); ++c) {
    chosen.push_back(menu.chosenLevel(static_cast<int>(c)));
    const int progress = menu.progressOf(static_cast<int>(c));
    unlocked.push_back(progress);
    // A set that cannot be found leaves an empty row, which keeps the later campaigns at their own
    // index. The loop stops one short of arrayLength, so the last slot gets no entry: with
    // arrayLength 4 and progress 1 the row is 0, 0, 1, where 1 means locked.
    json row = json::array();
    if (const auto* set =
            dynamic_cast<const RadioButton*>(s.findEvenInactive(menu.campaignList[c])))
      for (int j = 0; j + 1 < set->arrayLength; ++j) row.push_back(progress >= j ? 0 : 1);
    locked.push_back(row);
  }
  out["menu"] = {{"difficulty", menu.difficultyKey()},
                 {"difficultyLabel", menu.difficultyLabel()},
                 {"campaign", menu.selectedCampaign()},
                 {"chosenLevel", chosen},
                 {"unlocked", unlocked},
                 {"locked", locked}};
  // The key exists only while there is a notice, so a reader must allow for its absence.
  if (!menu.notice().empty()) out["menu"]["notice"] = menu.notice();
  // What the Missions pane tells of the level under the pointer, else the chosen one.
  const int c = menu.selectedCampaign(), l = menu.describedLevel();
  const auto& campaigns = menu.campaigns();
  // The range checks must stay ahead of the indexing, since && stops at the first false part. With
  // no campaign or level to describe, or a campaign with a fault, levelInfo is left out
  // altogether.
  if (c >= 0 && static_cast<std::size_t>(c) < campaigns.size() && campaigns[c].fault.empty() &&
      l >= 0 && static_cast<std::size_t>(l) < campaigns[c].levels.size()) {
    const LevelSummary& info = campaigns[c].levels[static_cast<std::size_t>(l)];
    // A level without a record gets an empty "best", so the key is there for every level
    // described.
    out["menu"]["levelInfo"] = {
        {"campaign", c},          {"level", l},
        {"name", info.name},      {"description", info.about},
        {"kinds", info.kindKeys}, {"best", info.record ? record_clock(info.record->seconds) : ""}};
  }

  // The view's rectangle in scene coordinates, the same ones the widgets' bounds are compared in
  // below.
  const engine::Rect view{s.view.x, s.view.y, s.view.x + s.view.width, s.view.y + s.view.height};
  json buttons = json::array();
  for (const engine::InstanceId& id : menu.widgets()) {
    const engine::Instance* inst = s.findEvenInactive(id);
    if (!inst) continue;
    std::string purpose, label;
    // Only the level and campaign buttons and the arrows can turn this to 0; the other kinds
    // always go out as enabled.
    int enabled = 1;
    // The first cast that fits decides. A widget of none of these kinds is still listed, with an
    // empty purpose and label, so a new kind needs its own branch to be told apart.
    if (const auto* b = dynamic_cast<const MenuButtonLarge*>(inst)) {
      purpose = b->purpose;
      label = b->label();
    } else if (const auto* o = dynamic_cast<const RadioButtonSquare*>(inst)) {
      // Tabs and level buttons may carry the same bare purpose, so a prefix separates them: "2"
      // goes out as "campaign2" or "level2". Other square buttons keep their purpose as it is.
      purpose = o->tab           ? "campaign" + o->purpose
                : o->levelButton ? "level" + o->purpose
                                 : o->purpose;
      label = o->text;
      enabled = o->locked ? 0 : 1;
    } else if (const auto* t = dynamic_cast<const BtnToggleWithText*>(inst)) {
      purpose = t->purpose;
      label = t->text;
    } else if (const auto* m = dynamic_cast<const SocialMedia*>(inst)) {
      purpose = m->purpose;
    } else if (const auto* a = dynamic_cast<const MenuArrow*>(inst)) {
      // Every arrow that is not "up" counts as the one leading down.
      purpose = a->purpose == "up" ? "campaignsUp" : "campaignsDown";
      enabled = a->enabled ? 1 : 0;
    }
    const engine::Rect box = inst->bounds();
    // The comparisons are strict, so a box that merely touches the view's edge is outside: with
    // the view's left at 800, a box ending at 800 is not in view and one ending at 801 is.
    const bool inView = box.right > view.left && box.left < view.right && box.bottom > view.top &&
                        box.top < view.bottom;
    // Taking off the view's corner turns scene coordinates into a place within the view: a box at
    // 900 with the view at 800 goes out as x 100. A widget scrolled out of view is still listed,
    // with active 0 and a position beyond the view's edges.
    buttons.push_back({{"purpose", purpose},
                       {"label", label},
                       {"x", box.left - s.view.x},
                       {"y", box.top - s.view.y},
                       {"w", box.width()},
                       {"h", box.height()},
                       {"active", inst->active() && inView ? 1 : 0},
                       {"enabled", enabled}});
  }
  out["buttons"] = buttons;
}

// One side of the battle under its outside names: `prefix` is "P" for the player, "E" for the
// computer (PGold, ECntBonus, ...).
void dumpSide(const std::string& prefix, const Side& side, nlohmann::json& out) {
  out[prefix + "Gold"] = side.gold;
  out[prefix + "Multiplier"] = side.multiplier;
  // CntBonus counts the points banked for power-ups, CntMultiplier those banked toward the next
  // step of the multiplier.
  out[prefix + "CntBonus"] = side.bonusPoints;
  out[prefix + "CntMultiplier"] = side.multiplierPoints;
  out[prefix + "Immunity"] = side.immunity;
  out[prefix + "Speed"] = side.speedBoost;
}

// Where the battle stands: live or decided, the clock, the tallies and the weather.
void dumpFlow(const Battle& b, const BattleParts& parts, const engine::Scene& s,
              nlohmann::json& out) {
  // Expects flow, presentation and field to be set in the parts, as they are read unchecked; only
  // the weather instance may be missing.
  const BattleFlow& flow = *parts.flow;
  out["CanSpawn"] = b.CanSpawn;
  out["kills"] = b.kills;
  out["deaths"] = b.deaths;
  out["paused"] = flow.paused;
  out["speed"] = ironmire_of(s).state().speed;  // the window's pace, not the battle's
  out["gameOver"] = flow.gameOver;
  out["winner"] = flow.winner;
  out["clock"] = flow.clockText();
  out["Time"] = b.Time;
  out["night"] = parts.presentation->night;
  out["isRaining"] = b.raining;
  // Without a weather controller the key is left out, which a reader can tell from a level of 0.
  if (const auto* w =
          dynamic_cast<const WeatherController*>(s.findEvenInactive(parts.field->weather)))
    out["waterLevel"] = w->waterLevel;
}

// The level's terms: its biome, name, ground line and the kinds it admits.
void dumpTerms(const Battle& b, const BattleParts& parts, nlohmann::json& out) {
  out["biome"] = b.biome;
  out["levelName"] = parts.level->levelName;
  out["groundY"] = parts.controller->groundY();
  out["allow"] = {{"sniper", b.allowSniper},
                  {"tank", b.allowTank},
                  {"art", b.allowArt},
                  {"elite", b.allowElite}};
}

// The trenches in TrenchList's order and both control points.
void dumpFront(const Battle& b, const BattleParts& parts, const engine::Scene& s,
               nlohmann::json& out) {
  using nlohmann::json;
  // Ids that no longer lead to a trench are skipped, so a position in this array matches the one
  // in TrenchList only while every id resolves.
  json trenches = json::array();
  for (const auto& id : b.TrenchList)
    if (const auto* t = dynamic_cast<const Trench*>(s.findEvenInactive(id)))
      trenches.push_back({{"x", t->x},
                          {"owner", t->owner},
                          {"level", t->level},
                          {"barbwire", t->barbwire ? 1 : 0}});
  out["trenches"] = trenches;
  // The player's point comes first, then the enemy's. If the first is missing the second moves up
  // to index 0, so the length has to be checked before the order is relied on.
  json points = json::array();
  for (const auto& id : {parts.field->playerControlPoint, parts.field->enemyControlPoint})
    if (const auto* cp = dynamic_cast<const ControlPoint*>(s.findEvenInactive(id)))
      points.push_back({{"owner", cp->owner}, {"countdown", cp->countdown}});
  out["controlPoints"] = points;
}

// Camps, buildables and rivers: the pieces that change hands or get built.
void dumpWorks(const engine::Scene& s, nlohmann::json& out) {
  using nlohmann::json;
  json camps = json::array();
  // The type written is each instance's own type name, so the entries show which kind of camp
  // stands there.
  for (auto* inst : s.all(Camp::kType)) {
    const auto& c = static_cast<const Camp&>(*inst);
    camps.push_back({{"type", c.type().name()}, {"x", c.x}, {"owner", c.owner}});
  }
  out["camps"] = camps;
  json buildables = json::array();
  for (auto* inst : s.all(Buildable::kType)) {
    const auto& bd = static_cast<const Buildable&>(*inst);
    // Where the level placed it: a roost facing left stands mirrored over the same blocks.
    buildables.push_back({{"type", bd.type().name()},
                          {"x", bd.xOrigin},
                          {"owner", bd.owner},
                          {"const", bd.constructed},
                          {"built", bd.built}});
  }
  out["buildables"] = buildables;
  json rivers = json::array();
  // "const" has a different source here than among the buildables: the river's bridgeCount, not a
  // constructed field. "bridge" and "frozen" are asked of the river itself, so its own rules
  // decide them.
  for (auto* inst : s.all(River::kType)) {
    const auto& r = static_cast<const River&>(*inst);
    rivers.push_back({{"x", r.x},
                      {"const", r.bridgeCount},
                      {"shape", r.shape},
                      {"bridge", r.hasBridge() ? 1 : 0},
                      {"frozen", r.frozen() ? 1 : 0}});
  }
  out["rivers"] = rivers;
}

// The tip banner, the crates, the ground blocks and the scenery.
void dumpScenery(const engine::Scene& s, nlohmann::json& out) {
  using nlohmann::json;
  // No banner and a banner that is not shown both give an empty text, so the key is always
  // present.
  const Tutorial* banner = tutorial_banner(s);
  out["banner"] = banner && banner->shown() ? banner->text() : std::string();
  json crates = json::array();
  for (auto* inst : s.all(Crate::kType)) {
    const auto& c = static_cast<const Crate&>(*inst);
    crates.push_back({{"x", c.x}, {"y", c.y}, {"landed", c.landed}});
  }
  out["crates"] = crates;
  // Ground blocks go out as a bare count, without their positions.
  out["groundBlocks"] = s.count(Barrier::kType);
  json scenery = json::array();
  // The list is grouped by type in this order, so trees come before cornfields wherever they stand
  // on the field.
  for (const engine::ObjectType* t :
       {&Tree::kType, &Cornfield::kType, &Bridge::kType, &Farmhouse::kType})
    for (auto* inst : s.all(*t))
      scenery.push_back({{"type", inst->type().name()}, {"x", inst->x}, {"y", inst->y}});
  out["scenery"] = scenery;
}

// Both commanders' spawn points, and the computer's next purchase.
void dumpCommanders(const Battle& b, const BattleParts& parts, nlohmann::json& out) {
  // Writing through the nested key creates "commanders" on first use. A missing commander leaves
  // only its own entry out, and with both gone the key does not appear at all.
  if (parts.left)
    out["commanders"]["player"] = {{"barracksX", b.player.spawn.barracksX},
                                   {"factoryX", b.player.spawn.factoryX}};
  if (const ComputerController* cc = parts.computer)
    out["commanders"]["computer"] = {{"barracksX", b.computer.spawn.barracksX},
                                     {"factoryX", b.computer.spawn.factoryX},
                                     {"nextUnit", cc->nextUnit}};
}

// Every unit, in creation order.
void dumpUnits(const engine::Scene& s, nlohmann::json& out) {
  using nlohmann::json;
  json units = json::array();
  for (auto* inst : s.all(kTokenType)) {
    const auto& u = static_cast<const Token&>(*inst);
    // A unit without a sprite gets an empty image name, while its frame is still written.
    units.push_back({{"id", u.id().slot},
                     {"type", u.type().name()},
                     {"x", u.x},
                     {"y", u.y},
                     {"tokenHealth", u.tokenHealth},
                     {"startHealth", u.startHealth},
                     {"rally", u.rally},
                     {"lastTrench", u.lastTrenchIndex()},
                     {"inTrench", u.inTrench},
                     {"dying", u.dying},
                     {"canFire", u.canFire},
                     {"image", u.sprite ? u.sprite->name : ""},
                     {"frame", u.imageIndex}});
  }
  out["units"] = units;
}

// A battle control's purpose and label, by its kind.
void describeControl(const engine::Instance& inst, nlohmann::json& entry) {
  using nlohmann::json;
  // The purpose goes out as a word for the two order buttons and as a number for the units. Each
  // branch is wrapped in json because the operands of a conditional need one common type.
  if (const auto* spawn = dynamic_cast<const BtnSpawnUnit*>(&inst)) {
    entry["purpose"] = spawn->purpose == BtnSpawnUnit::kAdvance ? json("advance")
                       : spawn->purpose == BtnSpawnUnit::kHold  ? json("hold")
                                                                : json(spawn->purpose);
    // Replaces the 1 that dumpBattleControls put in beforehand; the other kinds keep that value.
    entry["enabled"] = spawn->enabled ? 1 : 0;
    entry["label"] = spawn->purpose > 0 ? priceLabel(spawn->price()) : "";  // else a symbol
  } else if (const auto* bottom = dynamic_cast<const BtnInterfaceBottom*>(&inst)) {
    entry["purpose"] = bottom->purpose;
    entry["label"] = bottom->label();
  } else if (const auto* toggle = dynamic_cast<const BtnToggle*>(&inst)) {
    entry["purpose"] = toggle->purpose;
    entry["label"] = toggle->text;
  } else if (const auto* speed = dynamic_cast<const BtnSpeed*>(&inst)) {
    entry["purpose"] = speed->purpose;
    entry["label"] = speed->label();
  } else {
    // Whatever matched no cast above is taken for the menu button, so a new kind of control goes
    // out under this purpose until it has a branch of its own.
    entry["purpose"] = "menu";
    entry["label"] = "";  // the menu symbol
  }
}

// The battle's controls with their boxes, in a fixed order.
void dumpBattleControls(const ControlIds& ids, const engine::Scene& s, nlohmann::json& out) {
  using nlohmann::json;
  json buttons = json::array();
  // This order is the order of the output, but controls the layout did not create are skipped, so
  // an entry is found by its purpose and not by a fixed index.
  for (const engine::InstanceId& id :
       {ids.holdButton,        ids.soldSpawn,    ids.snipSpawn,    ids.tankSpawn,
        ids.artillarySpawn,    ids.guntankSpawn, ids.biplaneSpawn, ids.bomberplaneSpawn,
        ids.flamethrowerSpawn, ids.flameSpawn,   ids.engSpawn,     ids.advanceButton,
        ids.menuButton,        ids.resumeButton, ids.quitButton,   ids.sfxButton,
        ids.musicButton,       ids.finishBtn,    ids.nextLvlBtn,   ids.watchReplayBtn,
        ids.speedButton}) {
    // The lookup includes inactive controls, which is how a hidden button still gets an entry,
    // with active 0.
    const engine::Instance* inst = s.findEvenInactive(id);
    if (!inst) continue;
    const engine::Rect box = inst->bounds();
    // The box goes out as bounds() gives it, without taking off the view's corner as dumpMenu
    // does. "enabled" starts at 1 and must be set before describeControl, which may overwrite it.
    json entry = {{"x", box.left},
                  {"y", box.top},
                  {"w", box.width()},
                  {"h", box.height()},
                  {"active", inst->active() ? 1 : 0},
                  {"enabled", 1}};
    describeControl(*inst, entry);
    buttons.push_back(entry);
  }
  out["buttons"] = buttons;
}

// The battle being fought, part by part.
void dumpBattle(const Ironmire& game, const BattleParts& parts, nlohmann::json& out) {
  const engine::Scene& s = game.scene();
  const Battle& b = game.battle();
  out["music"] = music_now(game);
  // All the parts write into the same object, so their keys must differ: a key used twice keeps
  // the value written last. "music" is written by both the battle and the menu, each for its own
  // scene.
  dumpTerms(b, parts, out);
  dumpSide("P", b.player, out);
  dumpSide("E", b.computer, out);
  dumpFlow(b, parts, s, out);
  dumpFront(b, parts, s, out);
  dumpWorks(s, out);
  dumpScenery(s, out);
  dumpCommanders(b, parts, out);
  dumpUnits(s, out);
  dumpBattleControls(*parts.controls, s, out);
}

// The menu scene: the view's destination, the settings and the menu's controls.
void dumpMenuScene(const Ironmire& game, const MainMenuController& menu, nlohmann::json& out) {
  const engine::Scene& s = game.scene();
  const GameState& st = game.state();
  // dumpState writes viewX for every scene; the vertical position is added only for the menu, next
  // to the destination it can be compared with.
  out["viewY"] = s.view.y;
  out["destX"] = menu.destX;
  out["destY"] = menu.destY;
  // Width and height as one text, such as "1280x720".
  const std::string window =
      std::to_string(st.window_width) + "x" + std::to_string(st.window_height);
  out["settings"] = {{"Sound", st.Sound},
                     {"Music", st.Music},
                     {"LightingOn", st.LightingOn},
                     {"Fullscreen", st.Fullscreen},
                     {"window", window}};
  dumpMenu(menu, s, out);
  out["music"] = music_now(game);
}

}  // namespace

// Logs each message's text once, when it is first seen. live_ holds the ids present at the
// previous call, in sorted order, and an id found there is passed over. Meant to be called once
// per step: a message that comes and goes between two calls is missed, and a second call at the
// same step count clears live_ and logs the standing messages again.
void MessageLog::observe(const engine::Scene& scene) {
  // A new scene (or the same one restarted) starts its step count again, and may hand out the
  // ids of the old one's messages afresh.
  if (&scene != scene_ || scene.stepCount() <= sceneStep_) live_.clear();
  scene_ = &scene;
  sceneStep_ = scene.stepCount();
  // Both vectors are members and swap roles at each call, so their storage is reused from step to
  // step.
  next_.clear();
  for (const engine::ObjectType* type :
       {&MissionTitleFade::kType, &TextGrow::kType, &TextPop::kType})
    scene.each(*type, [&](engine::Instance& inst) {
      const std::uint64_t id = inst.id().number();
      // Noted before the early return below, since a message already logged must stay known for
      // the next call too.
      next_.push_back(id);
      if (std::binary_search(live_.begin(), live_.end(), id)) return;
      if (const auto* title = dynamic_cast<const MissionTitleFade*>(&inst))
        texts_.push_back(title->text);
      else if (const auto* grow = dynamic_cast<const TextGrow*>(&inst))
        texts_.push_back(grow->text);
      else if (const auto* pop = dynamic_cast<const TextPop*>(&inst))
        texts_.push_back(pop->text);
    });
  // binary_search needs sorted ids, and the scene hands them over type by type. For example, with
  // live_ at 3 and 7 and the scene showing 9 and 7, only 9 is logged; live_ becomes 7 and 9, and 3
  // is forgotten.
  std::sort(next_.begin(), next_.end());
  live_.swap(next_);
}

// The swap hands over the collected texts and leaves texts_ empty. live_ is untouched, so a
// message still on screen is not returned again by a later call.
std::vector<std::string> MessageLog::take() {
  std::vector<std::string> out;
  out.swap(texts_);
  return out;
}

// Writes the keys common to all scenes first, then those of the menu or the battle, then the
// counts. The sounds and messages are the caller's, gathered beforehand, for instance with
// MessageLog::take().
nlohmann::json dumpState(const Ironmire& game, long step, const std::vector<std::string>& sounds,
                         const std::vector<std::string>& messages) {
  using nlohmann::json;
  const engine::Scene& s = game.scene();
  const GameState& st = game.state();
  json out;
  out["step"] = step;
  const bool inBattle = s.name() == kSceneBattle;
  // The two main scenes get short outside names; any other goes out under its own.
  out["scene"] = inBattle ? "battle" : s.name() == kSceneMainMenu ? "menu" : s.name();
  out["campaign"] = st.Campaign;
  out["map"] = st.Map;
  out["difficulty"] = st.Difficulty;
  out["DifName"] = st.DifName;
  out["sceneWidth"] = s.width;
  out["sceneHeight"] = s.height;
  out["viewX"] = s.view.x;
  // The view in scene pixels and how many screen pixels a pixel of it covers.
  out["view"] = {{"w", s.view.width}, {"h", s.view.height}, {"scale", st.viewScale}};
  // Present only when there is an error to report.
  if (!st.lastError.empty()) out["error"] = st.lastError;
  if (const auto* menu =
          dynamic_cast<const MainMenuController*>(s.first(MainMenuController::kType)))
    dumpMenuScene(game, *menu, out);
  // The battle scene's name is not enough: without its parts there is nothing to read, and the
  // dump then holds only the common keys.
  if (inBattle && st.battleParts) dumpBattle(game, *st.battleParts, out);

  // Starting as json::object() makes a scene without instances give {} and not null.
  json counts = json::object();
  for (const auto& [name, n] : s.countsByType()) counts[std::string(name)] = n;
  out["counts"] = counts;
  out["messages"] = messages;
  out["sounds"] = sounds;
  return out;
}

}  // namespace ironmire
