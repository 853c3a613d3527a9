// Multiplier: the player's reward-multiplier badge in the bottom-right corner of the screen. It
// shows the multiplier ("3x") pulsing on its plate, coloured by the multiplier, and one small
// mark per multiplier point banked toward the next step. The computer's multiplier is not shown.
#pragma once

#include "engine/core/instance.hpp"
#include "engine/geom/rect.hpp"
#include "engine/gfx/color.hpp"

namespace ironmire {

class Multiplier final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"Multiplier"};
  static constexpr double kMinSize = 1.5, kMaxSize = 2, kPulsePerStep = 0.05;
  static constexpr int kMarks = 4;  // one mark per point below the step (5 points)
  // The enamel face inside the badge's brass rim (spr_multiplier_badge), round the badge's point.
  static constexpr double kFaceRadiusPx = 23;

  void onCreate() override;
  void onStep() override;  // the pulse, and its place on the screen
  void onDraw(engine::Renderer&) const override {}
  void onDrawOverlay(engine::Renderer& r) const override;

  // The badge's colour for a multiplier: 1 yellow, 2 dark green, 3 red, 4 fire orange, 5 and
  // above purple.
  static engine::Color colourOf(int multiplier);
  // Where the badge stands on a screen this size with spawn buttons this high.
  static engine::Vec2 placeOn(double viewW, double viewH, double spawnButtonH);
  // What the pulse's size is multiplied by so that a text whose box measures `textBox` at size
  // 1 stays inside the face, halo included, even at the pulse's height: 1 when it fits.
  static double fitScale(engine::Vec2 textBox);

  // (x, y) is the badge's point in screen coordinates, kept on placeOn() as the view changes.
  double size = kMinSize;  // the text's scale
  int growing = 0;         // 1 while the pulse rises

 private:
  void placeItself();
};

}  // namespace ironmire
