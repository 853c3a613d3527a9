// The multiplier badge: its pulse and its drawing.
#include "battle/multiplier_badge.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/text_draw.hpp"
#include "shell/ironmire.hpp"
#include "ui/battle_controls.hpp"

namespace ironmire {
namespace {

constexpr int kLargePx = 24, kMarkPx = 12;
constexpr double kFromRightPx = 48;
constexpr double kMarksRightPx = 32;
constexpr double kMarkStepPx = 9;
constexpr double kFirstMarkDyPx = -9;
constexpr int kHaloRoomPx = 2;        // the number's halo, with a pixel to spare
constexpr double kFitMarginPx = 1.5;  // the text's size is rounded to whole pixels when drawn

}  // namespace

engine::Color Multiplier::colourOf(int multiplier) {
  switch (multiplier) {
    case 1:
      return engine::Color::hex(0xFFFF00);
    case 2:
      return CDarkGreen;
    case 3:
      return engine::Color::hex(0xFF0000);
    case 4:
      return CFireOrange;
    default:
      // Values below 1 also end up here and get the yellow of 1.
      return multiplier >= 5 ? engine::Color::hex(0x800080) : engine::Color::hex(0xFFFF00);
  }
}

// On a 1280 by 720 view with buttons 80 px high this gives (1232, 680), level with the middle of a
// button standing on the bottom edge.
engine::Vec2 Multiplier::placeOn(double viewW, double viewH, double spawnButtonH) {
  return {viewW - kFromRightPx, viewH - spawnButtonH / 2};
}

double Multiplier::fitScale(engine::Vec2 textBox) {
  // At the pulse's height the box's far corner, halo included, stays inside the face: its
  // distance from the centre is at most the scaled half-diagonal plus the halo's diagonal.
  const double halfDiagonal = std::hypot(textBox.x, textBox.y) / 2 * kMaxSize;
  const double room = kFaceRadiusPx - kFitMarginPx - kHaloRoomPx * std::sqrt(2.0);
  if (halfDiagonal <= 0) return 1;
  return std::clamp(room / halfDiagonal, 0.0, 1.0);
}

void Multiplier::onCreate() {
  depth = 0;  // over the HUD's control bar
  size = kMinSize;
  growing = 0;
  placeItself();
}

// Runs again on each step so the badge follows a resized view. A height of 80 stands in when the
// spawn button's sprite is not found.
void Multiplier::placeItself() {
  const engine::Scene& s = scene();
  const engine::Sprite* spawnArt = game().sprite("spr_btn_spawn");
  const engine::Vec2 at = placeOn(s.view.width, s.view.height, spawnArt ? spawnArt->height : 80);
  x = at.x;
  y = at.y;
}

// The scale climbs from 1.5 to 2 in about ten steps and falls back in as many. The comparisons use
// >= and <= because repeated additions of 0.05 need not land exactly on the limits.
void Multiplier::onStep() {
  placeItself();
  if (growing == 1) {
    size += kPulsePerStep;
    if (size >= kMaxSize) growing = 0;
  } else {
    if (size > kMinSize) size -= kPulsePerStep;
    // Checked after the decrease, so the turn happens in the step that reaches the bottom. A new
    // badge starts there with growing 0, and its first step only turns the pulse upward.
    if (size <= kMinSize) growing = 1;
  }
}

void Multiplier::onDrawOverlay(engine::Renderer& r) const {
  const Ironmire& game = ironmire(*this);
  const Battle& b = game.battle();
  const engine::Vec2 at{x, y};
  const engine::Color colour = colourOf(b.player.multiplier);

  if (const engine::Sprite* plate = game.sprite("spr_multiplier_badge"))
    r.drawSprite(*plate, at.x, at.y, engine::SpriteDraw{});

  const engine::TextStyle mark = hud_text(kMarkPx, engine::HAlign::Center, engine::VAlign::Middle);
  for (int i = 0; i < kMarks; ++i)
    if (b.player.multiplierPoints >= i + 1)
      draw_text_halo(r, at.x + kMarksRightPx, at.y + kFirstMarkDyPx + i * kMarkStepPx, "x", colour,
                     mark);

  const std::string text = std::to_string(b.player.multiplier) + "x";
  const engine::TextStyle style =
      hud_text(kLargePx, engine::HAlign::Center, engine::VAlign::Middle);
  draw_text_halo_transformed(r, at.x, at.y, text, colour,
                             size * fitScale(r.measureText(text, style)), style);
}

}  // namespace ironmire
