// Battle buttons, swappable groups, trench click areas and edge-scroll panes.
#include "ui/battle_controls.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "battlefield/field_pieces.hpp"
#include "core/battle.hpp"
#include "core/battle_calls.hpp"
#include "core/battle_flow.hpp"
#include "core/control_ids.hpp"
#include "core/field_ids.hpp"
#include "core/game_speed.hpp"
#include "engine/core/game.hpp"
#include "engine/core/input.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/music_controller.hpp"
#include "presentation/text_draw.hpp"
#include "shell/ironmire.hpp"
#include "shell/settings.hpp"
#include "shell/sound.hpp"
#include "units/orders.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

// Turns pointer and key input into battle orders, menu changes and settings, and draws the buttons
// and scroll panes in the overlay. Buttons look the battle up through battle_parts, which can give
// null, and a press ends in act(), which calls the order functions, BattleCalls or changes the
// game state. The options of a compact slot sit in their controller's btnList, where entry 0 is
// the one left active when the group closes. The pause menu is likewise four buttons switched
// active and inactive, while the scroll panes read the pointer each step to move the view.
constexpr double kControlsDepth = -9100;
constexpr int kLargeFontPx = 22;
constexpr int kSpeedFontPx = 16;
constexpr double kPicturePx = 50;
constexpr double kPaneScrollPx = 10;
const engine::Color kGrey = engine::Color::hex(0x808080);

bool desktop(const engine::Instance& i) {
  return !i.game().window().isPhone();
}

// Without a sprite the layout goes on with a size of 96 by 80, so the offsets worked out from it
// still hold.
double widthOf(const engine::Instance& i) {
  return i.sprite ? i.sprite->width : 96;
}
double heightOf(const engine::Instance& i) {
  return i.sprite ? i.sprite->height : 80;
}

}  // namespace

engine::TextStyle hud_text(int sizePx, engine::HAlign h, engine::VAlign v) {
  engine::TextStyle s;
  s.face = engine::FontFace::InterfaceBold;
  s.sizePx = sizePx;
  s.halign = h;
  s.valign = v;
  return s;
}

// --- shared button behaviour -------------------------------------------------------------------
void BattleButton::onCreate() {
  PressableWidget::onCreate();
  depth = kControlsDepth;
  pointerSpace = engine::PointerSpace::Screen;
  // The place is also kept apart from x and y; restack() moves both pairs together, and new code
  // that moves a button should do the same.
  startX = x;
  startY = y;
}

BattleParts* BattleButton::parts() const {
  return battle_parts(*this);
}

// --- spawn row
// -------------------------------------------------------------------------------------
void BtnSpawnUnit::onCreate() {
  BattleButton::onCreate();
  setTimer(0, 1);  // the price table exists only from scene start
}

void BtnSpawnUnit::onTimer(int timer) {
  // Advance and hold have negative codes and no entry in the price table, so their cost stays 0.
  if (timer != 0 || purpose <= 0) return;
  const BattleParts* b = parts();
  if (!b || !b->battle->unitCosts) return;
  const std::map<int, double>& costs = *b->battle->unitCosts;
  if (costs.count(purpose)) cost = costs.at(purpose);
}

// Looks the table up at each call, so a changed entry shows at once; `cost` answers only when
// there is no battle, no table or no entry for the kind.
double BtnSpawnUnit::price() const {
  if (purpose <= 0) return cost;
  const BattleParts* b = parts();
  if (!b || !b->battle->unitCosts) return cost;
  const auto at = b->battle->unitCosts->find(purpose);
  return at != b->battle->unitCosts->end() ? at->second : cost;
}

int BtnSpawnUnit::glow() const {
  const BattleParts* b = parts();
  if (!b) return 0;
  if (purpose == 1) return b->controls->soldierGlow;
  return purpose == kAdvance ? b->controls->advanceGlow : 0;
}

void BtnSpawnUnit::onStep() {
  // Counts from -49 to 49 and wraps, 99 steps a cycle. The overlay uses the absolute value over
  // 100 as alpha, so the pulse fades from 0.49 to 0 and back, and the wrap from 49 to -49 makes no
  // jump.
  if (glow() == 1 && ++glowMod > 49) glowMod = -49;
}

void BtnSpawnUnit::onPointerEnter() {
  BattleButton::onPointerEnter();
  if (tooltipText.empty()) return;
  if (BattleParts* b = parts()) {
    // The id marks whose tooltip is showing, which onPointerLeave() checks before it clears the
    // text.
    b->controls->tooltipButton = id();
    b->controls->tooltipText = enabled ? tooltipText : "Locked";
  }
}

void BtnSpawnUnit::onPointerLeave() {
  BattleButton::onPointerLeave();
  // If another button has already put up its tooltip, the ids differ and the newer text stays.
  if (BattleParts* b = parts(); b && b->controls->tooltipButton == id())
    b->controls->tooltipText.clear();
}

void BtnSpawnUnit::onPointerPress() {
  BattleButton::onPointerPress();
  if (auto* group = scene().get<BtnSwappableController>(swappableController)) {
    // The group opens first, so its options are active by the time they are given the press.
    expand_swappable(*group);
    // The options take the press that opened them: sliding onto one and letting go buys it.
    for (const auto& id : group->btnList)
      if (auto* option = scene().get<BtnSpawnUnit>(id)) option->takePress();
  }
}

// A chosen option then comes to the front of its group: the slot buys that kind next time.
void BtnSpawnUnit::act() {
  engine::Scene& s = scene();
  if (purpose == kAdvance)
    advance_troops(s);
  else if (purpose == kHold)
    hold_troops(s);
  else
    spawn_unit(s, purpose);
  // The order matters: contracting keeps whichever entry is first. With kinds 1, 4, 6 and 4
  // chosen, the list becomes 4, 1, 6 and then 1 and 6 are hidden; contracting first would leave 1
  // on show while 4 heads the list.
  if (auto* group = s.get<BtnSwappableController>(swappableController)) {
    front_swappable(*group, *this);
    contract_swappable(*group);
  }
}

bool BtnSpawnUnit::kindAllowed() const {
  // Drawn in full while the level's flag admits the kind, even before its first campaign.
  const UnitRow* row = unitRow(purpose);
  // A kind with no catalogue row or no factory is never drawn in full. This decides the look only;
  // `enabled` is a separate flag, set when the button is built.
  const Ironmire& game = ironmire(*this);
  return row && row->factory &&
         admitted(*row, game.battle(), game.state().Campaign) != Admission::kBarred;
}

void BtnSpawnUnit::onDrawOverlay(engine::Renderer& r) const {
  drawPlate(r);
  const double w = widthOf(*this), h = heightOf(*this);
  const double shown = price();
  // Gold equal to the price still counts as enough. Advance and hold cost 0, so their hotkey greys
  // only if gold is below zero.
  const engine::Color ink =
      ironmire(*this).battle().player.gold < shown ? kGrey : engine::colors::kWhite;
  if (purpose > 0) {
    const bool allowed = kindAllowed();
    const double fade = allowed ? 1 : 0.25;
    const UnitRow* row = unitRow(purpose);
    if (const engine::Sprite* pic = row ? game().sprite(row->picture) : nullptr) {
      engine::SpriteDraw how;
      // Scales any picture to 50 by 50: one 100 px wide gets 0.5. The origin offset is scaled as
      // well, because the sprite is placed by its origin; on a 96 px plate the picture's left edge
      // lands 23 px in.
      how.xscale = kPicturePx / pic->width;
      how.yscale = kPicturePx / pic->height;
      how.alpha = fade;
      r.drawSprite(*pic, x + (w - kPicturePx) / 2 + pic->originX * how.xscale,
                   y + 6 + pic->originY * how.yscale, how);
    }
    engine::TextStyle price =
        hud_text(kLargeFontPx - 4, engine::HAlign::Center, engine::VAlign::Middle);
    price.alpha = fade;
    std::string text = "$";
    // The cast drops the fraction, so 149.9 reads "$149", while the ink compares gold with the
    // full value.
    text += std::to_string(static_cast<long long>(shown));
    draw_text_outline(r, x + w / 2, y + h * 3 / 4, text, allowed ? ink : engine::colors::kBlack,
                      price);
  } else if (const engine::Sprite* sym =
                 game().sprite(purpose == kAdvance ? "spr_sym_advance" : "spr_sym_halt")) {
    engine::SpriteDraw how;
    how.xscale = (w - 10) / sym->width;
    how.yscale = (h - 10) / sym->height;
    r.drawSprite(*sym, x + 5 + sym->originX * how.xscale, y + 5 + sym->originY * how.yscale, how);
  }
  if (!hotkeyText.empty() && desktop(*this))
    draw_text_outline(r, x + w - 10, y + 5, hotkeyText, ink,
                      hud_text(14, engine::HAlign::Right, engine::VAlign::Top));
  if (glow() == 1)
    r.drawRect({x, y, x + w, y + h}, engine::colors::kWhite, std::abs(glowMod) / 100.0, false);
}

// --- swappable groups
// ------------------------------------------------------------------------------
namespace {
// Stacks the options upward from the group's own place: with the group at y 600 and buttons 80
// high, entries 0, 1 and 2 stand at 600, 520 and 440. Hidden options are moved too, so they are in
// place when the group opens. The cast relies on btnList holding only BtnSpawnUnit ids, as the two
// functions that fill it ensure.
void restack(BtnSwappableController& group, double buttonH) {
  engine::Scene& s = group.scene();
  for (std::size_t i = 0; i < group.btnList.size(); ++i) {
    if (auto* b = s.findEvenInactive(group.btnList[i])) {
      auto& button = static_cast<BtnSpawnUnit&>(*b);
      button.y = button.startY = group.y - static_cast<double>(i) * buttonH;
      button.x = button.startX = group.x;
    }
  }
}
}  // namespace

// Links both ways: the group lists the button and the button knows its group. This button's height
// spaces the whole stack, so the options of a group should share one height. The new option is not
// hidden here; contract_swappable() does that.
void add_option_swappable(BtnSwappableController& group, BtnSpawnUnit& button) {
  group.btnList.push_back(button.id());
  button.swappableController = group.id();
  restack(group, heightOf(button));
}

void expand_swappable(BtnSwappableController& group) {
  for (const auto& id : group.btnList) group.scene().activate(id);
  // Arms onStep(), which watches for the release only while this is 1.
  group.expanded = 1;
}

void contract_swappable(BtnSwappableController& group) {
  engine::Scene& s = group.scene();
  for (std::size_t i = 1; i < group.btnList.size(); ++i)
    if (engine::Instance* b = s.findEvenInactive(group.btnList[i]); b && b->active())
      s.deactivate(*b);
  // Entry 0 is activated even if it was hidden before, so a closed group with options still shows
  // one; an empty group is left alone.
  if (!group.btnList.empty()) s.activate(group.btnList.front());
  group.expanded = 0;
}

void front_swappable(BtnSwappableController& group, BtnSpawnUnit& button) {
  auto& list = group.btnList;
  // Taking the button out before putting it in front keeps it from being listed twice, and the
  // others keep their order. A button that was not listed is simply added.
  list.erase(std::remove(list.begin(), list.end(), button.id()), list.end());
  list.insert(list.begin(), button.id());
  restack(group, heightOf(button));
}

void BtnSwappableController::onStep() {
  if (expanded == 1 && scene().input().released(engine::MouseButton::Left))
    contract_swappable(*this);
}

// --- panel buttons
// ---------------------------------------------------------------------------------
std::string BtnInterfaceBottom::label() const {
  if (purpose == "resume") return "Resume";
  if (purpose == "quit") return "Quit";
  if (purpose == "finishGame") return "Menu";
  if (purpose == "watchReplay") return "Watch replay";
  // What remains is "nextLevel", whose text follows the same winner test as act(), so the label
  // names what the press will do. With no battle it reads "Restart".
  const BattleParts* b = parts();
  return b && b->flow->winner == kPlayer ? "Continue" : "Restart";
}

void BtnInterfaceBottom::act() {
  BattleParts* b = parts();
  if (!b) return;
  BattleCalls& battle = *b->calls;
  if (purpose == "resume")
    set_pause_menu(scene(), *b, false);
  else if (purpose == "quit")
    game().gotoScene(kSceneMainMenu);
  else if (purpose == "finishGame")
    battle.finish_level(true);
  else if (purpose == "nextLevel")
    b->flow->winner == kPlayer ? battle.finish_level(false) : battle.restart_level();
  else if (purpose == "watchReplay")
    watch_replay(ironmire(*this), battle);
}

void watch_replay(Ironmire& game, BattleCalls& battle) {
  GameState& st = game.state();
  if (st.battleReplay.empty()) return;
  // Leaving for the menu keeps the win, as "Menu" does; the window's loop then plays the replay
  // over the menu.
  st.replayRequest = st.battleReplay;
  battle.finish_level(true);
}

std::string BtnSpeed::label() const {
  return speed_label(ironmire(*this).state().speed);
}

bool BtnSpeed::isEnabled() const {
  return enabled && !ironmire(*this).state().replaying;
}

void BtnSpeed::act() {
  GameState& st = ironmire(*this).state();
  // The wrap is tested here because step_speed() holds at the ends; without it a press at the
  // fastest speed would change nothing. The keys in speed_keys() call step_speed() directly and so
  // do not wrap.
  st.speed = st.speed >= kBattleSpeeds.back() ? kBattleSpeeds.front()
                                              : step_speed(kBattleSpeeds, st.speed, 1);
}

void BtnSpeed::onDrawOverlay(engine::Renderer& r) const {
  drawPlate(r);
  const double glyphW = 30;  // the fast-forward mark on the plate's left
  r.drawText(x + glyphW + (widthOf(*this) - glyphW) / 2, y + heightOf(*this) / 2 + 1, label(),
             hud_text(kSpeedFontPx, engine::HAlign::Center, engine::VAlign::Middle));
}

void speed_keys(engine::Scene& s) {
  const engine::Input& in = s.input();
  GameState& st = ironmire_of(s).state();
  if (st.replaying) return;
  // If both keys go down in one step, slower is applied first and faster to its result.
  if (in.pressed(kSlowerKey)) st.speed = step_speed(kBattleSpeeds, st.speed, -1);
  if (in.pressed(kFasterKey)) st.speed = step_speed(kBattleSpeeds, st.speed, 1);
}

void BtnInterfaceBottom::onDrawOverlay(engine::Renderer& r) const {
  drawPlate(r);
  r.drawText(x + widthOf(*this) / 2, y + heightOf(*this) / 2, label(),
             hud_text(kLargeFontPx, engine::HAlign::Center, engine::VAlign::Middle));
}

bool BtnGreen::isEnabled() const {
  const BattleParts* b = parts();
  return enabled && b && b->flow->gameOver != 1;
}

void BtnGreen::act() {
  set_pause_menu(scene(), *parts(), true);  // there is one: isEnabled() asked
}

void BtnGreen::onDrawOverlay(engine::Renderer& r) const {
  drawPlate(r);
  if (const engine::Sprite* sym = game().sprite("spr_sym_menu"))
    r.drawSprite(*sym, x + (widthOf(*this) - sym->width) / 2 + sym->originX,
                 y + (heightOf(*this) - sym->height) / 2 + sym->originY, {});
}

bool BtnToggle::on() const {
  const GameState& st = ironmire(*this).state();
  // Any purpose other than "sfx" is read as music, here and in act().
  return (purpose == "sfx" ? st.Sound : st.Music) == 1;
}

void BtnToggle::act() {
  Ironmire& game = ironmire(*this);
  GameState& st = game.state();
  if (purpose == "sfx") {
    st.Sound = st.Sound == 1 ? 0 : 1;
    // play_sfx() only holds back new effects; the master volume also silences the voices already
    // playing, music included.
    game.audio().setMasterVolume(st.Sound == 1 ? 1 : 0);
    save_setting(game.folders().save, "audioLevel", st.Sound);
  } else {
    // The setting flips before the controller is told, so it finds the new value. With no battle
    // or no controller the choice is still saved.
    st.Music = st.Music == 1 ? 0 : 1;
    if (const BattleParts* b = battle_parts(*this))
      if (auto* music = scene().get<MusicController>(b->field->music)) music->music_switched();
    save_setting(game.folders().save, "musicOn", st.Music);
  }
}

void BtnToggle::onDrawOverlay(engine::Renderer& r) const {
  drawPlate(r);
  if (const engine::Sprite* state = game().sprite("spr_toggle_state")) {
    engine::SpriteDraw how;
    how.frame = on() ? 0 : 1;
    r.drawSprite(*state, x, y, how);
  }
  r.drawText(x - 15, y + heightOf(*this) / 2, text,
             hud_text(kLargeFontPx, engine::HAlign::Right, engine::VAlign::Middle));
}

void set_pause_menu(engine::Scene& s, BattleParts& parts, bool open) {
  // The battle is told of the pause first, then the buttons follow. The cast below needs the four
  // ids to belong to BattleButtons.
  parts.calls->pauseAsked(open);
  const ControlIds& c = *parts.controls;
  for (const auto& id : {c.resumeButton, c.quitButton, c.sfxButton, c.musicButton}) {
    if (open) {
      s.activate(id);
    } else if (engine::Instance* b = s.find(id)) {
      // Back to the first frame before it is hidden, or the button would reappear with the frame
      // it had when the menu closed.
      static_cast<BattleButton&>(*b).frame = 0;
      s.deactivate(*b);
    }
  }
}

void pause_keys(engine::Scene& s, const BattleParts& parts) {
  const engine::Input& in = s.input();
  // Acts when a key comes up, not when it goes down, so holding one does not flip the menu over
  // and over; a nonzero padBacks() counts as well.
  if (std::none_of(std::begin(kPauseKeys), std::end(kPauseKeys),
                   [&](engine::Key k) { return in.released(k); }) &&
      in.padBacks() == 0)
    return;
  const ControlIds& c = *parts.controls;
  // The paused flag picks the button, so the same key opens and closes the menu.
  if (auto* b = s.get<PressableWidget>(parts.flow->paused == 1 ? c.resumeButton : c.menuButton))
    b->pressByKey();
}

// --- trench click areas --------------------------------------------------------------------------
void TrenchButton::onCreate() {
  setSprite(game().sprite("spr_trench_click"));
  wantsPointer = true;
  depth = kControlsDepth;
  // The trench is looked up once, at creation, so trenches must be in the scene before their click
  // areas; otherwise `parent` stays unset and a release does nothing.
  if (const engine::Instance* t = scene().nearest(x, y, Trench::kType)) parent = t->id();
}

void TrenchButton::onPointerRelease() {
  const auto* trench = scene().get<Trench>(parent);
  if (!trench) return;
  play_sfx(ironmire(*this), "click", sound_priority::kInterface);
  // A trench owned by no one counts as not the player's, so it too means advance.
  if (trench->owner != kPlayer)
    advance_troops(scene());
  else
    hold_troops(scene());
}

// --- edge-scroll panes
// -----------------------------------------------------------------------------
void ScrollPane::onCreate() {
  setSprite(game().sprite("spr_scroll_pane"));
  imageSpeed = 0;
  // The side doubles as the sprite frame here and in the overlay, and picks the scroll direction
  // in onStep().
  imageIndex = type;
  depth = kControlsDepth + 1;
  pointerSpace = engine::PointerSpace::Screen;
  wantsPointer = true;
}

void ScrollPane::onPointerEnter() {
  const BattleParts* b = battle_parts(*this);
  // Hovering shows the pane on desktop only; on a phone onStep() does it by touch. A pane entered
  // during a pause stays hidden until the pointer leaves and enters again.
  if (desktop(*this) && !(b && b->flow->paused == 1)) shown = true;
}

void ScrollPane::onPointerLeave() {
  if (desktop(*this)) shown = false;
}

void ScrollPane::onStep() {
  engine::Scene& s = scene();
  const engine::Input& in = s.input();
  const BattleParts* b = battle_parts(*this);
  const bool paused = b && b->flow->paused == 1;
  if (!in.pointerKnown()) return;
  const double px = in.pointerX(), py = in.pointerY();
  const bool over = bounds().contains(px, py);
  if (!desktop(*this)) {
    if (over && in.held(engine::MouseButton::Left)) shown = true;
    // The release is checked wherever the pointer is, so a finger that slid off the pane still
    // hides it.
    if (in.released(engine::MouseButton::Left)) shown = false;
  }
  // Showing the pane is not enough to scroll: the button must be held over it, and the battle not
  // paused.
  if (!over || !in.held(engine::MouseButton::Left) || paused) return;
  // A battle button under the pointer wins over the pane, so pressing it does not move the view.
  if (s.collisionPoint(px, py, BattleButton::kType, false)) return;
  engine::View& v = s.view;
  const double step = type == 0 ? -kPaneScrollPx : kPaneScrollPx;
  // A step is taken whole or not at all, and must end strictly inside the scene. With a view 800
  // wide in a scene of 2000, x 1180 moves to 1190, but 1190 stays, since 1190 + 800 + 10 is not
  // below 2000; to the left, 10 stays, since 0 is refused.
  if (v.x + step > 0 && v.x + v.width + step < s.width) v.x += step;
}

void ScrollPane::onDrawOverlay(engine::Renderer& r) const {
  if (!shown || !sprite) return;
  engine::SpriteDraw how;
  how.frame = type;
  r.drawSprite(*sprite, x, y, how);
}

}  // namespace ironmire
