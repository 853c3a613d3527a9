// The main menu's widgets: the large menu button, the radio group (an invisible master holding
// the choice and the options the player presses), the labelled on/off toggle and the social
// icon. They stand in the menu scene's coordinates and draw in the world layer, so the camera
// slides over them; what a button's purpose does is the menu controller's (ui/main_menu.*).
#pragma once

#include <string>
#include <vector>

#include "engine/core/instance.hpp"
#include "engine/core/instance_id.hpp"
#include "ui/widget.hpp"

namespace ironmire {

class MainMenuController;

// Font sizes of the menu's labels (the art was tried at these: a campaign tab's longest label
// fills its tab at the radio size).
inline constexpr int kMenuLargeFontPx = 22;
inline constexpr int kMenuRadioFontPx = 14;
// Radio options stand this many option sizes apart; a grid holds this many per row.
inline constexpr double kRadioSpacing = 1.15;
inline constexpr int kRadioPerRow = 7;

// The label a large button of `purpose` shows ("resolution" shows the window size instead,
// "viewScale" the view-scale setting).
std::string menu_button_label(const std::string& purpose);

// A large menu button; its release asks the menu controller to do its purpose.
class MenuButtonLarge final : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"MenuButtonLarge", &PressableWidget::kType};
  explicit MenuButtonLarge(std::string what)
      : PressableWidget("spr_menu_button_large"), purpose(std::move(what)) {}
  void onDraw(engine::Renderer& r) const override;
  std::string label() const;
  std::string purpose;

 private:
  void act() override;
};

enum class RadioLayout { Grid, Column };

// A radio group's master: never drawn, deaf to the pointer. `optionArray` entry 0 is the
// master itself, entries 1 onward its options in the order added. The menu's three kinds of
// group (difficulty, campaign, a campaign's level set) are all masters of this one kind.
class RadioButton final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"RadioButton"};
  void onCreate() override { visible = false; }

  std::string purpose = "top";
  std::string state;  // the purpose of the chosen option
  std::string text;   // the label of the chosen option
  std::vector<engine::InstanceId> optionArray;
  int arrayLength = 0;
  // Whether the master's options are a campaign's level set (they then stand by the campaign).
  int campaign = -1;  // -1 for the difficulty and campaign choices
};

// A pressable option of a radio group. Frames: 0 normal, 1 chosen, 2 pressed; frame 8 of the
// level button image is the lock. A locked option cannot be chosen; a press on it only clicks.
class RadioButtonSquare final : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"RadioButtonSquare", &PressableWidget::kType};
  explicit RadioButtonSquare(const char* image) : PressableWidget(image) {}
  void onPointerEnter() override;  // the hover sound unless locked; the frame tells the choice
  void onPointerLeave() override;  // a press that slides off comes up again
  void onPointerPress() override;
  void onDraw(engine::Renderer& r) const override;

  std::string purpose, text;
  engine::InstanceId master;
  int index = 0;
  int selected = 0, locked = 0, tab = 0, levelButton = 0;
  const char* overlaySprite = nullptr;
  int overlayIndex = -1;  // -1: no overlay
  int isUp = 1;           // 0 while held down
  bool hovered = false;   // the pointer is over it (desktop systems)

 private:
  void act() override;
};

// Adds an option to `master` at the layout's next place (see kRadioSpacing) and returns it.
// `chosen`: it becomes the selected option and the master's choice.
RadioButtonSquare& add_option_radio(RadioButton& master, const std::string& value,
                                    const std::string& label, bool chosen, RadioLayout layout,
                                    const char* image);

// Chooses `option` in its group, as a release over it does when it is not locked.
void choose_radio_option(RadioButtonSquare& option);

// One of the two arrows beside the campaign tabs when there are more tabs than their column
// holds: "up" shows the tabs before, "down" those after. Drawn on the level square's art.
class MenuArrow final : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"MenuArrow", &PressableWidget::kType};
  explicit MenuArrow(std::string what)
      : PressableWidget("spr_radio_square"), purpose(std::move(what)) {}
  void onDraw(engine::Renderer& r) const override;
  std::string purpose;

 private:
  void act() override;
};

// An on/off toggle with its label to its left: "sfx", "music", "lighting",
// "fullscreenOption". Its picture always follows its flag, whatever changed the flag.
class BtnToggleWithText final : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"BtnToggleWithText", &PressableWidget::kType};
  BtnToggleWithText(std::string what, std::string label)
      : PressableWidget("spr_menu_toggle",
                        what == "sfx" ? Click::AfterAction : Click::BeforeAction),
        purpose(std::move(what)),
        text(std::move(label)) {}
  void onDraw(engine::Renderer& r) const override;
  bool on() const;
  std::string purpose, text;

 private:
  void act() override;
};

// A social-media icon at half size: "facebook" or "twitter"; its release opens the link.
class SocialMedia final : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"SocialMedia", &PressableWidget::kType};
  explicit SocialMedia(std::string what)
      : PressableWidget("spr_menu_icons"), purpose(std::move(what)) {}
  void onCreate() override;
  void onPointerEnter() override;  // the hover sound only; the icon has no hover frame
  void onPointerLeave() override {}
  void onPointerPress() override { takePress(); }
  void onDraw(engine::Renderer& r) const override;
  std::string purpose;

 private:
  void act() override;
};

}  // namespace ironmire
