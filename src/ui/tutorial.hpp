// Tutorial: the banner near the top of the battle screen. Either one step of the guided
// tutorial of a teaching level (kinds 0, 4, 5, 6: buy eight soldiers, order an advance, earn a
// power-up, take the enemy's base), or the level's tip for 15 seconds (kind 7). It takes no
// input: it watches the field and the orders and power-ups counted in the battle's controls,
// and a step that is done makes the next step's banner and leaves. At most one exists. While the
// battle is paused, and once it is decided, it stays but is not drawn: the panels lie where it
// stands.
#pragma once

#include <string>

#include "engine/core/instance.hpp"

namespace ironmire {

class Tutorial final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"Tutorial"};
  enum Kind { kGuided = 0, kAdvance = 4, kHold = 5, kWin = 6, kTipBanner = 7 };

  // `bannerText` is the tip of a kTipBanner; the guided steps have their own texts.
  Tutorial(int tutorialKind, std::string bannerText)
      : type(tutorialKind), tipText_(std::move(bannerText)) {}

  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;
  void onDrawOverlay(engine::Renderer& r) const override;

  // Whether the banner is drawn: not while the pause panel or the end panel is up, since it would
  // lie across them.
  bool shown() const;

  // The text as it stands in the banner ("#" breaks a line), for the player's kind of device.
  std::string text() const;

  int type;
  int advanced = 0;     // the player ordered an advance while this step was shown
  int bonusEarned = 0;  // the player earned a power-up while this step was shown
  int glowMod = 0;      // pulse of the "!" signs, -49 to 49

 private:
  std::string tipText_;
  int advancesAtStart_ = 0, powerUpsAtStart_ = 0;
};

// The bottom edge of the banner's box, in screen pixels, the same for every banner.
double tutorial_box_bottom(const engine::Game& game);

// The banner on screen, or null.
const Tutorial* tutorial_banner(const engine::Scene& scene);

}  // namespace ironmire
