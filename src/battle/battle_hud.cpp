// The HUD and the end panel.
#include "battle/battle_hud.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/battle_controller.hpp"
#include "battle/commander_rules.hpp"
#include "core/battle_flow.hpp"
#include "core/control_ids.hpp"
#include "core/depths.hpp"
#include "core/level_info.hpp"
#include "core/presentation_flags.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/messages.hpp"
#include "presentation/text_draw.hpp"
#include "shell/ironmire.hpp"
#include "ui/battle_controls.hpp"

namespace ironmire {
namespace {

constexpr int kLargePx = 24, kMediumPx = 18, kNormalPx = 15;
// The end panel's buttons stand this far above its bottom edge (their own height above that);
// its closing words keep this far in from its sides.
constexpr double kEndButtonBottomPx = 25 + 56;
constexpr double kEndPanelTextInsetPx = 44;
// The level line: 30 px on a 1080-px screen under "auto", its capitals over 20 px high.
constexpr int kLevelLinePx = 20;

void drawAt(engine::Renderer& r, const engine::Sprite* s, double x, double y, int frame = 0,
            double alpha = 1, double scale = 1) {
  if (!s || alpha <= 0) return;
  engine::SpriteDraw how;
  how.frame = frame;
  how.alpha = alpha;
  how.xscale = how.yscale = scale;
  r.drawSprite(*s, x + s->originX * scale, y + s->originY * scale, how);
}

// Money as the HUD shows it: whole dollars, rounded down. Money so far out of range that it
// would not fit a whole number (or is not a number) shows at the bound instead: the cast alone
// would be undefined.
std::string moneyText(double money) {
  constexpr double kShownBound = 999'999'999'999.0;
  // NaN is tested first because std::clamp would hand it back unchanged. Rounding is toward minus
  // infinity, so 149.9 shows as $149 and -0.5 as $-1.
  const double whole =
      std::isnan(money) ? 0 : std::clamp(std::floor(money), -kShownBound, kShownBound);
  return "$" + std::to_string(static_cast<long long>(whole));
}

// The gauge plate's trough (spr_bonus_display, both frames): x 12 to 172, y 35 to 43.
constexpr double kTroughLeftPx = 14, kTroughRightPx = 170, kTroughTopPx = 37, kTroughBottomPx = 41;
constexpr engine::Color kPlayerFill = engine::Color::hex(0xE0C040);
constexpr engine::Color kComputerFill = engine::Color::hex(0x9A2A1E);

// The computer's plate is the player's mirrored, so its trough fills from the right.
void draw_bonus_fill(engine::Renderer& r, double plateX, double plateY, double scale, double points,
                     bool powerUpOn, bool fromRight, engine::Color colour) {
  const double share = std::clamp(points / kPowerUpCost, 0.0, 1.0);
  const double alpha = powerUpOn ? 1 : share;
  if (share <= 0 || alpha <= 0) return;
  const double length = share * (kTroughRightPx - kTroughLeftPx) * scale;
  const double left =
      fromRight ? plateX + kTroughRightPx * scale - length : plateX + kTroughLeftPx * scale;
  const double right = left + length, top = plateY + kTroughTopPx * scale;
  r.drawRect({left, top, right, plateY + kTroughBottomPx * scale}, colour, alpha, false);
  r.drawRect({left, top, right, top + 1}, engine::colors::kWhite, 0.35 * alpha, false);
}

constexpr double kPanelGapPx = 4;  // kept between a gauge and the pause panel

bool meets(const engine::Rect& a, const engine::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool campaign_won(const BattleFlow& flow, const LevelInfo& level, int map) {
  return flow.gameOver == 1 && flow.winner == kPlayer && map >= level.lastLevel;
}

const std::string& closing_words(const LevelInfo& level) {
  static const std::string fallback = "Campaign complete: every field of it is yours.";
  return level.closingText.empty() ? fallback : level.closingText;
}

// Under the level line of the top-left corner.
constexpr double kSaveNoticeTopPx = 32;

double bonus_gauge_scale(double viewW, double gaugeW, double gaugeTop, double gaugeH,
                         const engine::Rect& panel, const engine::Rect& header) {
  const engine::Rect left{0, gaugeTop, gaugeW, gaugeTop + gaugeH};
  const engine::Rect right{viewW - gaugeW, gaugeTop, viewW, gaugeTop + gaugeH};
  const bool clear =
      !meets(left, panel) && !meets(left, header) && !meets(right, panel) && !meets(right, header);
  if (clear || gaugeW <= 0) return 1;
  const double roomLeft = std::min(panel.left, header.left) - kPanelGapPx;
  const double roomRight = viewW - std::max(panel.right, header.right) - kPanelGapPx;
  return std::clamp(std::min(roomLeft, roomRight) / gaugeW, 0.0, 1.0);
}

void BattleHud::onCreate() {
  depth = depth::kHud;  // over the field's texts; every control draws over it
}

void BattleHud::onStep() {
  step_save_notice(ironmire(*this), kSceneSpeed);
  const BattleParts* parts = battle_parts(*this);
  if (parts && parts->flow->gameOver == 1) parts->controller->show_end_buttons();
}

// What every part of the HUD reads, gathered once a frame.
struct BattleHud::Frame {
  const engine::Scene& s;
  const BattleParts& parts;
  const BattleFlow& flow;
  const ControlIds& controls;
  const LevelInfo& level;
  const Ironmire& game;
  const Battle& b;
  double W, H, btnH;
};

void BattleHud::onDrawOverlay(engine::Renderer& r) const {
  const BattleParts* parts = battle_parts(*this);
  if (!parts) return;
  const Ironmire& game = ironmire(*this);
  const engine::Sprite* spawnArt = game.sprite("spr_btn_spawn");
  const Frame f{scene(),
                *parts,
                *parts->flow,
                *parts->controls,
                *parts->level,
                game,
                game.battle(),
                scene().view.width,
                scene().view.height,
                spawnArt ? static_cast<double>(spawnArt->height) : 80.0};

  if (const engine::Sprite* bar = game.sprite("spr_control_bar")) {
    engine::SpriteDraw how;
    how.xscale = f.W / bar->width;
    how.yscale = kControlBarPx / bar->height;
    r.drawSprite(*bar, 0, f.H - kControlBarPx, how);
  }
  const double px = f.controls.optionsPanelX, py = f.controls.optionsPanelY;
  const engine::Sprite* pauseHeader = game.sprite("spr_pause_header");
  const engine::Rect panelBox{px, py, px + f.controls.optionsPanelWidth,
                              py + f.controls.optionsPanelHeight};
  const engine::Rect headerBox{px + kPauseHeaderDxPx, py + kPauseHeaderDyPx,
                               px + kPauseHeaderDxPx + (pauseHeader ? pauseHeader->width : 220),
                               py + kPauseHeaderDyPx + (pauseHeader ? pauseHeader->height : 44)};
  if (f.flow.paused == 1) {
    drawAt(r, game.sprite("spr_pause_panel"), px, py);
    drawAt(r, game.sprite("spr_pause_border"), px, py);
    drawAt(r, pauseHeader, headerBox.left, headerBox.top);
    engine::TextStyle t = hud_text(kLargePx, engine::HAlign::Left, engine::VAlign::Middle);
    r.drawText(px + 15, py, "PAUSED", t);
  }
  drawPurseAndClock(r, f);
  drawGauges(r, f, panelBox, headerBox);
  if (f.flow.gameOver == 1) drawEndPanel(r, f);
  draw_save_notice(r, game, f.W, kSaveNoticeTopPx);
}

void BattleHud::drawPurseAndClock(engine::Renderer& r, const Frame& f) {
  const engine::Sprite* money = f.game.sprite("spr_money_icon");
  const double iconW = money ? money->width : 20;
  const engine::TextStyle large = hud_text(kLargePx, engine::HAlign::Left, engine::VAlign::Middle);
  const double moneyY = f.H - 2 * f.btnH / 3, clockY = f.H - f.btnH / 3 + 4;
  drawAt(r, money, 4, moneyY - (money ? money->height / 2.0 : 10));
  // A sum too long for the room before the spawn row is drawn narrower, not under the row.
  const std::string gold = moneyText(f.b.player.gold);
  engine::TextStyle goldStyle = large;
  if (const auto* hold = f.s.get<BtnSpawnUnit>(f.controls.holdButton)) {
    const double room = hold->startX - (8 + iconW) - 4, wide = r.measureText(gold, large).x;
    if (room > 0 && wide > room) goldStyle.xscale = room / wide;
  }
  draw_text_halo(r, 8 + iconW, moneyY, gold, engine::colors::kWhite, goldStyle);
  const engine::Sprite* clock = f.game.sprite("spr_clock_icon");
  drawAt(r, clock, 4, clockY - (clock ? clock->height / 2.0 : 10));
  draw_text_halo(r, 8 + iconW, clockY, f.flow.clockText(), engine::colors::kWhite, large);

  // Black on the day's sky, white on the dark sky of rain or night; the halo holds it apart
  // from clouds and hills either way.
  const engine::TextStyle line = hud_text(kLevelLinePx);
  const bool darkSky = f.parts.battle->raining == 1 || f.parts.presentation->night == 1;
  draw_text_halo(r, 8, f.level.levelNameY, f.level.levelName + "  " + f.game.state().DifName,
                 darkSky ? engine::colors::kWhite : engine::colors::kBlack, line);
  if (!f.controls.tooltipText.empty())
    draw_text_halo(r, f.W / 2, f.H - f.btnH - 5, f.controls.tooltipText, engine::colors::kWhite,
                   hud_text(kMediumPx, engine::HAlign::Center, engine::VAlign::Bottom));
}

void BattleHud::drawGauges(engine::Renderer& r, const Frame& f, const engine::Rect& panelBox,
                           const engine::Rect& headerBox) {
  const double W = f.W, H = f.H;
  const Battle& b = f.b;
  // The gauges and what is drawn on them scale together about their top corners.
  const engine::Sprite* gauge = f.game.sprite("spr_bonus_display");
  const double gaugeY = H / 4 - 28;
  const double gs = f.flow.paused == 1
                        ? bonus_gauge_scale(W, gauge ? gauge->width : 184, gaugeY,
                                            gauge ? gauge->height : 56, panelBox, headerBox)
                        : 1;
  const double gaugeW = (gauge ? gauge->width : 184) * gs;
  drawAt(r, gauge, 0, gaugeY, 0, std::clamp(b.player.bonusPoints / kPowerUpCost, 0.0, 1.0), gs);
  drawAt(r, gauge, W - gaugeW, gaugeY, 1,
         std::clamp(b.computer.bonusPoints / kPowerUpCost, 0.0, 1.0), gs);

  const engine::Sprite* icon = f.game.sprite("spr_powerup_icon");
  engine::TextStyle word = hud_text(kNormalPx, engine::HAlign::Center, engine::VAlign::Middle);
  word.xscale = word.yscale = gs;
  if (b.player.speedBoost == 1 || b.player.immunity == 1) {
    drawAt(r, gauge, 0, gaugeY, 0, 1, gs);
    drawAt(r, icon, 8 * gs, gaugeY, b.player.speedBoost == 1 ? 1 : 0, 1, gs);
    r.drawText(92 * gs, gaugeY + 14 * gs, b.player.speedBoost == 1 ? "Speed" : "Immunity", word);
  }
  if (b.computer.speedBoost == 1 || b.computer.immunity == 1) {
    drawAt(r, gauge, W - gaugeW, gaugeY, 1, 1, gs);
    drawAt(r, icon, W - 36 * gs, gaugeY, b.computer.speedBoost == 1 ? 1 : 0, 1, gs);
    r.drawText(W - 92 * gs, gaugeY + 14 * gs, b.computer.speedBoost == 1 ? "Speed" : "Immunity",
               word);
  }
  // The plates' troughs fill toward the next power-up, at the plate's own opacity.
  const bool playerOn = b.player.speedBoost == 1 || b.player.immunity == 1;
  const bool computerOn = b.computer.speedBoost == 1 || b.computer.immunity == 1;
  draw_bonus_fill(r, 0, gaugeY, gs, b.player.bonusPoints, playerOn, false, kPlayerFill);
  draw_bonus_fill(r, W - gaugeW, gaugeY, gs, b.computer.bonusPoints, computerOn, true,
                  kComputerFill);
}

void BattleHud::drawEndPanel(engine::Renderer& r, const Frame& f) {
  const double W = f.W, H = f.H;
  const engine::Sprite* panel = f.game.sprite("spr_level_complete_panel");
  const double pw = panel ? panel->width : 560, ph = panel ? panel->height : 400;
  const double panelTop = H / 2 - ph / 2;
  drawAt(r, panel, W / 2 - pw / 2, panelTop);
  if (const engine::Sprite* glow = f.game.sprite("spr_level_complete_glow"))
    drawAt(r, glow, W / 2 - glow->width / 2.0, H / 2 - glow->height / 2.0);
  draw_text_shadow_transformed(r, W / 2, panelTop + 25,
                               f.flow.winner == kPlayer ? "You win!!" : "You lose!!",
                               engine::colors::kWhite, 3, 2,
                               hud_text(kLargePx, engine::HAlign::Center, engine::VAlign::Top));
  const std::string kills = "Kills: " + std::to_string(f.b.kills);
  const std::string deaths = "Deaths: " + std::to_string(f.b.deaths);
  const std::string time = "Time: " + f.b.Time;
  if (!campaign_won(f.flow, f.level, f.game.state().Map)) {
    const engine::TextStyle stat =
        hud_text(kLargePx, engine::HAlign::Center, engine::VAlign::Middle);
    draw_text_shadow(r, W / 2, H / 2 - 48, kills, engine::colors::kWhite, 3, stat);
    draw_text_shadow(r, W / 2, H / 2, deaths, engine::colors::kWhite, 3, stat);
    draw_text_shadow(r, W / 2, H / 2 + 48, time, engine::colors::kWhite, 3, stat);
    return;
  }
  // The campaign's last level won: the figures on one line, and under them its closing words
  // between the panel's sides, a size smaller when they would reach the buttons.
  const engine::TextStyle stat = hud_text(kMediumPx, engine::HAlign::Center, engine::VAlign::Top);
  draw_text_shadow(r, W / 2, panelTop + 96, kills + "    " + deaths + "    " + time,
                   engine::colors::kWhite, 2, stat);
  const std::string& words = closing_words(f.level);
  const double top = panelTop + 136, bottom = panelTop + ph - kEndButtonBottomPx - 12;
  engine::TextStyle closing = hud_text(kMediumPx, engine::HAlign::Center, engine::VAlign::Top);
  closing.wrapWidthPx = pw - 2 * kEndPanelTextInsetPx;
  for (int size : {kMediumPx, kNormalPx, 13}) {
    closing.sizePx = size;
    if (r.measureText(words, closing).y <= bottom - top) break;
  }
  closing.wrapWidthPx = balanced_wrap_width(r, words, closing);
  draw_text_shadow(r, W / 2, top, words, engine::Color::hex(0xFFE9B0), 2, closing);
}

}  // namespace ironmire
