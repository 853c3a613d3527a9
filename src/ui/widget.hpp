// PressableWidget: what every pressable control shares, in the battle and in the menu: the three
// image frames, hover feedback on desktop systems only, the action on a release over the control
// that ends a press made over it, the click sound, and `enabled`. A derived control gives its
// action, its face and, where it has one, its own enabled rule; where it is drawn and in which
// pointer space it is hit are its own too (battle buttons: overlay and screen pixels).
#pragma once

#include <cstdint>

#include "engine/core/instance.hpp"

namespace ironmire {

class PressableWidget : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"PressableWidget"};

  // When an accepted release plays the click: before the action, or after it for a control
  // whose action switches the sound setting, so the click is heard by the new setting.
  enum class Click { BeforeAction, AfterAction };

  void onCreate() override;  // takes its image; frames are set, never animated
  void onDraw(engine::Renderer& r) const override { drawPlate(r); }
  void onPointerEnter() override;  // desktop systems: frame 1 and the hover sound
  void onPointerLeave() override;  // desktop systems: frame 0
  void onPointerPress() override;  // frame 2; the press is noted
  // Accepted only when it ends a press noted over this widget and the widget is enabled: then
  // frame 0, the click and the action. A refused release changes nothing and plays nothing.
  void onPointerRelease() override;

  // Counts the pointer's current press as one made over this widget (the options of a group
  // opened by a press take that press, so sliding onto one and letting go chooses it).
  void takePress();
  // The control's key: what an accepted release does (the enabled rule, the click, the action),
  // with no pointer. Returns whether it was accepted.
  bool pressByKey();

  int frame = 0;  // 0 normal, 1 hovered, 2 pressed
  // A disabled widget still shows its hover and press frames but refuses every release.
  bool enabled = true;
  // Whether it is active is the scene's activation (Scene::activate, Scene::deactivate): an
  // inactive widget is neither drawn nor hit and hears nothing of the pointer.

 protected:
  explicit PressableWidget(const char* image, Click click = Click::BeforeAction)
      : image_(image), click_(click) {}
  // What an accepted release does.
  virtual void act() = 0;
  // The enabled rule: the `enabled` flag, unless the control has a rule of its own.
  virtual bool isEnabled() const { return enabled; }
  // The image in its current frame at the widget's position.
  void drawPlate(engine::Renderer& r) const;
  void click() const;  // through the sound setting

 private:
  const char* image_;
  Click click_;
  std::uint32_t press_ = 0;  // serial of the press noted over the widget; 0 is none
};

// The game pad's shoulder buttons: each step the pad took this step moves the pointer onto the
// next (or, stepping back, the previous) control on the screen in reading order, counted from
// the one under the pointer.
void pad_step_controls(engine::Scene& scene);

}  // namespace ironmire
