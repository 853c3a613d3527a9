// The battle's event texts, drawn in the overlay over the field: the mission title that opens
// a battle, floating messages over a spot of the field ("Trench won!", "+$50") and the
// announcements that grow in the middle of the screen ("Speed Boost!"). None takes input.
#pragma once

#include <string>

#include "engine/core/instance.hpp"
#include "engine/gfx/color.hpp"

namespace ironmire {

class Ironmire;

// Colours the reporting code passes to messages.
namespace message_colors {
inline constexpr engine::Color kWhite = engine::Color::hex(0xFFFFFF);
inline constexpr engine::Color kYellow = engine::Color::hex(0xFFFF00);
inline constexpr engine::Color kRed = engine::Color::hex(0xFF0000);
inline constexpr engine::Color kDarkRed = engine::Color::hex(0x800000);
}  // namespace message_colors

// The level's name, large in the middle of the screen: 1.5 s at full opacity, then a 3 s fade.
class MissionTitleFade final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"MissionTitleFade"};
  explicit MissionTitleFade(std::string title) : text(std::move(title)) {}
  void onCreate() override;
  void onStep() override;
  void onDrawOverlay(engine::Renderer& r) const override;

  std::string text;
  double clearOfTopPx = 0;  // the screen's top down to here is a banner's: the title stays below
  double alpha = 1;
  double dAlpha = 0;  // opacity lost per step while fading
  int delay = 0;      // steps left at full opacity
  bool hasStarted = false;
};

// A short text over a spot of the field that drifts up and right for one second.
// (x, y) are scene coordinates, so the message keeps its place as the camera scrolls.
class TextPop final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"TextPop"};
  TextPop(std::string message, engine::Color colour = message_colors::kWhite,
          bool withMoney = false)
      : text(std::move(message)), color(colour), money(withMoney) {}
  void onCreate() override;
  void onStep() override;
  void onDrawOverlay(engine::Renderer& r) const override;

  std::string text;
  engine::Color color;
  bool money;        // draws the resource icon after the text
  int lifetime = 0;  // steps left

 private:
  // An older pop of the same words lies almost where this one does.
  bool covered(engine::Renderer& r) const;
};

// An announcement in the middle of the screen: grows to full size in half a second, holds it
// for the other half.
class TextGrow final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"TextGrow"};
  explicit TextGrow(std::string message, engine::Color colour = message_colors::kWhite)
      : text(std::move(message)), color(colour) {}
  void onCreate() override;
  void onStep() override;
  void onDrawOverlay(engine::Renderer& r) const override;

  std::string text;
  engine::Color color;
  int lifetime = 0;   // steps left
  double size = 0;    // current scale
  double growth = 0;  // scale gained per step

 private:
  int lifeSteps_ = 0;
};

// "Progress cannot be saved: <why>", the first time a save of the run fails: near the top of
// the screen, in whichever scene is up, for kSaveNoticeSeconds (carried on into the next scene
// if it is left sooner), and never again in the run, however many saves fail after it.
inline constexpr double kSaveNoticeSeconds = 8;
// Once a step: picks up the first failure and counts the notice's time down.
void step_save_notice(Ironmire& game, int stepsPerSecond);
// In the overlay, over everything else, centred on a screen `viewWidth` wide, its top at `topPx`.
void draw_save_notice(engine::Renderer& r, const Ironmire& game, double viewWidth, double topPx);

// "+$<amount>" floating over (x, y), money icon included: whole amounts without decimals,
// others with two ("+$2.50").
void pop_money(engine::Scene& scene, double x, double y, double amount, engine::Color colour);

}  // namespace ironmire
