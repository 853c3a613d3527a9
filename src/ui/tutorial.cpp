// The tutorial's steps, their texts and the banner's drawing.
#include "ui/tutorial.hpp"

#include <cmath>

#include "core/battle_flow.hpp"
#include "core/battle_parts.hpp"
#include "core/control_ids.hpp"
#include "core/depths.hpp"
#include "core/game_state.hpp"
#include "engine/core/game.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"
#include "shell/key_bindings.hpp"
#include "ui/battle_controls.hpp"
#include "units/infantry.hpp"

namespace ironmire {
namespace {

constexpr int kSoldiersToBuy = 8;
constexpr int kTipSeconds = 15;
constexpr double kBoxHeightPx = 64;
constexpr double kSignInsetPx = 16;
constexpr double kSignGapPx = 8;  // kept between the text and each "!"
constexpr int kSignFontPx = 22;
constexpr int kTextFontPx = 18;
constexpr int kSmallestTextFontPx = 12;
constexpr double kTextPadPx = 4;       // kept clear above and below the text inside the box
constexpr double kLogoHeightPx = 220;  // the title logo's height, if its art is missing

}  // namespace

void Tutorial::onCreate() {
  depth = depth::kBanner;  // over the field's texts, under the HUD's panels and the controls
  if (const BattleParts* p = battle_parts(*this)) {
    // What happened before this step was shown does not count toward it.
    advancesAtStart_ = p->controls->advanceOrders;
    powerUpsAtStart_ = p->controls->powerUpsEarned;
  }
  if (type == kTipBanner) setTimer(0, kTipSeconds * scene().stepsPerSecond());
}

std::string Tutorial::text() const {
  const bool phone = game().window().isPhone();
  switch (type) {
    case kGuided:
      return phone ? "Spawn 8 units by tapping the glowing button 8 times"
                   : "Spawn 8 units by clicking the glowing button 8 times";
    case kAdvance:
      return phone
                 ? "Tap an unoccupied trench (or the glowing button)#to tell 3 soldiers to advance"
                 : "Click an unoccupied trench (or the glowing button)#to tell 3 soldiers to "
                   "advance";
    case kHold:
      return "Keep training soldiers.  Use the red stop button to prevent troops from advancing.";
    case kWin:
      return "Advance into the enemy base to win";
    default:
      return with_key_names(tipText_, game().input().keyMap());
  }
}

void Tutorial::onStep() {
  if (++glowMod > 49) glowMod = -49;
  if (const BattleParts* p = battle_parts(*this)) {
    if (p->controls->advanceOrders > advancesAtStart_) advanced = 1;
    if (p->controls->powerUpsEarned > powerUpsAtStart_) bonusEarned = 1;
    // The banner is not drawn under the pause panel, so the tip's 15 seconds wait for the battle.
    if (type == kTipBanner && p->flow->paused == 1) holdTimer(0);
  }
  int next = -1;
  if (type == kGuided && scene().count(Soldier::kPlayerType) >= kSoldiersToBuy) next = kAdvance;
  if (type == kAdvance && advanced == 1) next = kHold;
  if (type == kHold && bonusEarned == 1) next = kWin;
  if (next < 0) return;
  scene().create<Tutorial>(0, 0, next, std::string());
  scene().destroy(*this);
}

void Tutorial::onTimer(int timer) {
  if (timer == 0 && type == kTipBanner) scene().destroy(*this);
}

namespace {

double boxTop(const engine::Game& game) {
  const engine::Sprite* logo = game.sprite("spr_title_logo");
  return logo ? logo->height : kLogoHeightPx;
}

}  // namespace

double tutorial_box_bottom(const engine::Game& game) {
  return boxTop(game) + kBoxHeightPx;
}

bool Tutorial::shown() const {
  const BattleParts* p = battle_parts(*this);
  return !(p && (p->flow->gameOver == 1 || p->flow->paused == 1));
}

void Tutorial::onDrawOverlay(engine::Renderer& r) const {
  if (!shown()) return;
  const engine::Scene& s = scene();
  const double W = s.view.width;
  const double top = boxTop(game());
  const double boxW = 2 * (W / 3), left = W / 2 - boxW / 2;
  r.drawRect({left, top, left + boxW, top + kBoxHeightPx}, engine::colors::kBlack, 1, false);
  r.drawRect({left, top, left + boxW, top + kBoxHeightPx}, engine::colors::kWhite, 1, true);
  const double middle = top + kBoxHeightPx / 2;
  engine::TextStyle sign = hud_text(kSignFontPx, engine::HAlign::Center, engine::VAlign::Middle);
  sign.alpha = std::abs(glowMod) / 100.0 + 0.5;
  r.drawText(left + kSignInsetPx, middle, "!", sign);
  r.drawText(left + boxW - kSignInsetPx, middle, "!", sign);
  // The text wraps between the two signs; a long text on a narrow view takes three lines or
  // more: a smaller size keeps it in the box.
  const std::string words = text();
  const double signHalfW = r.measureText("!", sign).x / 2;
  engine::TextStyle style = hud_text(kTextFontPx, engine::HAlign::Center, engine::VAlign::Middle);
  style.wrapWidthPx = boxW - 2 * (kSignInsetPx + signHalfW + kSignGapPx);
  while (style.sizePx > kSmallestTextFontPx &&
         r.measureText(words, style).y > kBoxHeightPx - 2 * kTextPadPx)
    --style.sizePx;
  r.drawText(W / 2, middle, words, style);
}

const Tutorial* tutorial_banner(const engine::Scene& scene) {
  return static_cast<const Tutorial*>(scene.first(Tutorial::kType));
}

}  // namespace ironmire
