// The battle's on-screen controls: the spawn row (wide, or compact with swappable groups), the
// menu button and pause menu, the end-of-battle buttons, the trench click areas and the
// edge-scroll panes. Buttons live in screen pixels and draw in the overlay; trench click areas
// belong to the field and scroll with it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/input.hpp"
#include "engine/core/instance.hpp"
#include "engine/gfx/renderer.hpp"
#include "ui/widget.hpp"

namespace ironmire {

struct BattleParts;
class BattleCalls;
class Ironmire;

// What every battle button adds to a pressable widget: its place on the screen. It is drawn in
// the overlay and hit in screen pixels, so it stays where it was created while the view scrolls.
class BattleButton : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"BattleButton", &PressableWidget::kType};
  void onCreate() override;
  void onDraw(engine::Renderer&) const override {}  // drawn in the overlay only

  double startX = 0, startY = 0;

 protected:
  explicit BattleButton(const char* image, Click click = Click::BeforeAction)
      : PressableWidget(image, click) {}
  BattleParts* parts() const;  // null outside a battle
};

// A spawn-row button: a unit code 1..9, or advance / hold.
class BtnSpawnUnit final : public BattleButton {
 public:
  static constexpr engine::ObjectType kType{"BtnSpawnUnit", &BattleButton::kType};
  static constexpr int kAdvance = -1, kHold = -2;
  BtnSpawnUnit(int what, bool isEnabled, std::string tooltip, std::string hotkey)
      : BattleButton("spr_btn_spawn"),
        purpose(what),
        tooltipText(std::move(tooltip)),
        hotkeyText(std::move(hotkey)) {
    enabled = isEnabled;  // a locked kind: the tooltip reads "Locked" and the release is refused
  }
  void onCreate() override;
  void onTimer(int timer) override;
  void onStep() override;
  void onPointerEnter() override;
  void onPointerLeave() override;
  void onPointerPress() override;
  void onDrawOverlay(engine::Renderer& r) const override;

  int purpose;
  double cost = 0;  // read from unitCosts one step after creation; 0 for advance and hold
  // The price the button shows and the dump reports: unitCosts' entry, which exists from the
  // battle's start, so it is right on the first frame and before the first step; `cost` before
  // there is a table (outside a battle).
  double price() const;
  std::string tooltipText, hotkeyText;
  // 1 while it pulses as a hint: the soldier and advance buttons', from the controls' hints.
  int glow() const;
  int glowMod = -49;
  engine::InstanceId swappableController;  // zero id is none

 private:
  bool kindAllowed() const;
  void act() override;
};

// One slot of the compact row shared by several kinds; entry 0 is shown while collapsed.
class BtnSwappableController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BtnSwappableController"};
  void onCreate() override { visible = false; }
  void onStep() override;  // any release anywhere closes an open group

  std::vector<engine::InstanceId> btnList;
  int expanded = 0;
};

void add_option_swappable(BtnSwappableController& group, BtnSpawnUnit& button);
void expand_swappable(BtnSwappableController& group);
void contract_swappable(BtnSwappableController& group);
void front_swappable(BtnSwappableController& group, BtnSpawnUnit& button);

// A text button of the panels: "resume", "quit", "finishGame", "nextLevel", "watchReplay".
class BtnInterfaceBottom final : public BattleButton {
 public:
  static constexpr engine::ObjectType kType{"BtnInterfaceBottom", &BattleButton::kType};
  explicit BtnInterfaceBottom(std::string what)
      : BattleButton("spr_btn_bottom"), purpose(std::move(what)) {}
  void onDrawOverlay(engine::Renderer& r) const override;
  std::string label() const;
  std::string purpose;

 private:
  void act() override;
};

// The menu button in the top-right corner: opens the pause menu.
class BtnGreen final : public BattleButton {
 public:
  static constexpr engine::ObjectType kType{"BtnGreen", &BattleButton::kType};
  BtnGreen() : BattleButton("spr_btn_green") {}
  void onDrawOverlay(engine::Renderer& r) const override;
  std::string purpose = "menu";

 private:
  void act() override;
  bool isEnabled() const override;  // inert once the battle is over
};

// The battle's speed control above the money and the clock: each press goes one speed faster
// (core/game_speed.hpp), from the fastest back to the slowest. Inert in a replay, whose speed
// is its viewer's.
class BtnSpeed final : public BattleButton {
 public:
  static constexpr engine::ObjectType kType{"BtnSpeed", &BattleButton::kType};
  BtnSpeed() : BattleButton("spr_btn_speed") {}
  void onDrawOverlay(engine::Renderer& r) const override;
  std::string label() const;
  std::string purpose = "speed";

 private:
  void act() override;
  bool isEnabled() const override;
};

// The pause menu's sound ("sfx") and music toggles; each writes its setting at once.
class BtnToggle final : public BattleButton {
 public:
  static constexpr engine::ObjectType kType{"BtnToggle", &BattleButton::kType};
  BtnToggle(std::string what, std::string label)
      : BattleButton("spr_btn_toggle", Click::AfterAction),
        purpose(std::move(what)),
        text(std::move(label)) {}
  void onDrawOverlay(engine::Renderer& r) const override;
  bool on() const;
  std::string purpose, text;

 private:
  void act() override;
};

// A trench's click area: advance toward a trench that is not the player's, hold at one that is.
class TrenchButton final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"TrenchButton"};
  void onCreate() override;
  void onDraw(engine::Renderer&) const override {}
  void onPointerRelease() override;
  engine::InstanceId parent;
};

// The left (type 0) or right (type 1) edge-scroll pane.
class ScrollPane final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"ScrollPane"};
  explicit ScrollPane(int side) : type(side) {}
  void onCreate() override;
  void onStep() override;
  void onDraw(engine::Renderer&) const override {}
  void onDrawOverlay(engine::Renderer& r) const override;
  void onPointerEnter() override;
  void onPointerLeave() override;
  int type;
  bool shown = false;
};

// Opens (true) or closes the pause menu of the battle in `scene`: paused, the pause signal, the
// four pause controls.
void set_pause_menu(engine::Scene& scene, BattleParts& parts, bool open);

// Escape and P: the menu button's press while the battle runs, "Resume"'s while the pause menu
// is open, so a pause by key is the button's (its rule once the battle is over, its sound).
void pause_keys(engine::Scene& scene, const BattleParts& parts);

// The keys of the battle's flow, where the battle's controls read them: Escape and P open and
// close the pause menu; "-" and "=" step the battle's speed down and up.
inline constexpr engine::Key kPauseKeys[] = {engine::Key::Escape, engine::Key::P};
inline constexpr engine::Key kSlowerKey = engine::Key::Minus;
inline constexpr engine::Key kFasterKey = engine::Key::Equals;

// "Watch replay" on the end panel: leaves for the menu as "Menu" does, asking the window's loop
// to play the battle's replay there. Nothing while the battle has no saved replay.
void watch_replay(Ironmire& game, BattleCalls& battle);

// "-" and "=": the battle one speed slower or faster, held at the ends; nothing in a replay.
void speed_keys(engine::Scene& scene);

// The large, medium and normal interface faces of the battle's texts.
engine::TextStyle hud_text(int sizePx, engine::HAlign h = engine::HAlign::Left,
                           engine::VAlign v = engine::VAlign::Top);

}  // namespace ironmire
