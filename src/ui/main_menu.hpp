// MainMenuController: the main menu scene's controller. It lays out the panes of the menu
// scene, draws the menu background over the whole view and the title logo over the main pane,
// plays the menu theme while the scene lasts, and ends the game on Escape.
#pragma once

#include "engine/core/instance.hpp"

namespace ironmire {

// Height of a large menu button; the main pane's stack and the logo are placed by it.
inline constexpr double kLargeButtonHeightPx = 72;
// The logo's width at its normal size; views 750 px high or more draw it 1.5 times as large.
inline constexpr double kLogoWidthPx = 480;

class MainMenuController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"MainMenuController"};

  void onCreate() override;
  void onSceneStart() override;  // starts the menu theme when music is on
  void onSceneEnd() override;    // stops it
  void onStep() override;
  void onDraw(engine::Renderer& r) const override;

  double mainMenuX = 0, mainMenuY = 0;
  double destX = 0, destY = 0;

 private:
  const engine::Sprite* background_ = nullptr;
  const engine::Sprite* logo_ = nullptr;
};

}  // namespace ironmire
