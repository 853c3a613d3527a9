// The menu widgets' pointer handling, drawing, radio layout and toggle actions.
#include "ui/menu_widgets.hpp"

#include "engine/core/game.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/settings.hpp"
#include "shell/sound.hpp"
#include "ui/battle_controls.hpp"
#include "ui/main_menu.hpp"

namespace ironmire {
namespace {

// Frame of an option's own sprite that RadioButtonSquare::onDraw lays over the plate, in place of
// the text, while the option is locked.
constexpr int kLockFrame = 8;

// Gates the hover effects: a phone gets no hover sound, and its radio options never set `hovered`.
bool desktop(const engine::Instance& i) {
  return !i.game().window().isPhone();
}

// Looked up anew on each call, so no widget holds a pointer to the controller. Null when the scene
// has none, which is why callers test it before use.
MainMenuController* controller(const engine::Instance& i) {
  return dynamic_cast<MainMenuController*>(i.scene().first(MainMenuController::kType));
}

// Width as drawn, with the instance's scale applied, so text centred by it stays centred on a
// scaled plate. Without a sprite it is 0 and the text is placed from x itself.
double widthOf(const engine::Instance& i) {
  return i.sprite ? i.sprite->width * i.imageXScale : 0;
}
double heightOf(const engine::Instance& i) {
  return i.sprite ? i.sprite->height * i.imageYScale : 0;
}

}  // namespace

// Several purposes share one label: "back", "backToNewgame", "confirmSettings" and "keysBack" all
// read "Back", yet the controller is still handed the distinct purpose.
std::string menu_button_label(const std::string& purpose) {
  static const std::pair<const char*, const char*> kLabels[] = {{"newGame", "Start Game"},
                                                                {"startGame", "Start Game"},
                                                                {"scores", "Scores"},
                                                                {"about", "About"},
                                                                {"options", "Options"},
                                                                {"rate", "Rate Us!"},
                                                                {"quitGame", "Quit"},
                                                                {"back", "Back"},
                                                                {"backToNewgame", "Back"},
                                                                {"confirmSettings", "Back"},
                                                                {"keys", "Keys"},
                                                                {"keysBack", "Back"},
                                                                {"resetKeys", "Reset Keys"},
                                                                {"openWebsite", "Our Website"},
                                                                {"watchReplay", "Watch replay"}};
  for (const auto& [key, label] : kLabels)
    if (purpose == key) return label;
  // A purpose missing from the table is shown as it stands, so a new button without an entry
  // displays its raw purpose.
  return purpose;
}

// --- large button ----------------------------------------------------------------------------
std::string MenuButtonLarge::label() const {
  // These two labels are read from the game state at every call, so the button follows a changed
  // setting without being told.
  if (purpose == "resolution") return ironmire(*this).state().resolutionText;
  if (purpose == "viewScale") return view_scale_text(ironmire(*this).state().viewScaleSetting);
  return menu_button_label(purpose);
}

void MenuButtonLarge::act() {
  if (MainMenuController* menu = controller(*this)) menu->press(purpose);
}

void MenuButtonLarge::onDraw(engine::Renderer& r) const {
  drawPlate(r);
  r.drawText(x + widthOf(*this) / 2, y + heightOf(*this) / 2, label(),
             hud_text(kMenuLargeFontPx, engine::HAlign::Center, engine::VAlign::Middle));
}

// --- radio groups ------------------------------------------------------------------------------
RadioButtonSquare& add_option_radio(RadioButton& master, const std::string& value,
                                    const std::string& label, bool chosen, RadioLayout layout,
                                    const char* image) {
  engine::Scene& s = master.scene();
  // Slot 0 holds the master's own id and the options start at slot 1; the loops over optionArray
  // here and in choose_radio_option rely on that.
  if (master.optionArray.empty()) master.optionArray.push_back(master.id());
  auto& option = s.create<RadioButtonSquare>(master.x, master.y, image);
  option.purpose = value;
  option.text = label;
  option.master = master.id();
  // Zero-based among the options: for the first one the array holds only the master, so its size 1
  // gives index 0, and the option then lands in slot 1. A campaign tab passes this index on as its
  // campaign.
  option.index = static_cast<int>(master.optionArray.size()) - 1;
  // Options added earlier are not cleared here, so at most one call per group should pass
  // `chosen`.
  if (chosen) {
    option.selected = 1;
    option.frame = 1;
    master.state = value;
    master.text = label;
  }
  master.optionArray.push_back(option.id());
  master.arrayLength = static_cast<int>(master.optionArray.size());
  // Every option is laid out again from the master's place, so a moved master moves its group.
  for (std::size_t i = 1; i < master.optionArray.size(); ++i) {
    auto* o = dynamic_cast<RadioButtonSquare*>(s.findEvenInactive(master.optionArray[i]));
    if (!o || !o->sprite) continue;
    const int n = static_cast<int>(i) - 1;
    const double w = o->sprite->width, h = o->sprite->height;
    // Adding an option shows the whole group again, so a group meant to start hidden has to be
    // hidden after its last option is added.
    o->visible = true;
    if (layout == RadioLayout::Grid) {
      // The remainder gives the column and the whole quotient the row, so option n = kRadioPerRow
      // starts the second row. The spacing comes from the sprite's unscaled size.
      o->x = master.x + kRadioSpacing * w * (n % kRadioPerRow);
      o->y = master.y + kRadioSpacing * h * (n / kRadioPerRow);
    } else {
      o->x = master.x;
      o->y = master.y + kRadioSpacing * h * n;
    }
  }
  return option;
}

// Makes `option` the group's single choice and copies its value and label to the master, where the
// choice is read. If the master can't be found nothing changes, not even the option's own state.
void choose_radio_option(RadioButtonSquare& option) {
  engine::Scene& s = option.scene();
  auto* master = dynamic_cast<RadioButton*>(s.findEvenInactive(option.master));
  if (!master) return;
  master->state = option.purpose;
  master->text = option.text;
  for (std::size_t i = 1; i < master->optionArray.size(); ++i)
    if (auto* o = dynamic_cast<RadioButtonSquare*>(s.findEvenInactive(master->optionArray[i]))) {
      o->selected = 0;
      o->frame = 0;
    }
  // Must follow the loop, which clears this option along with the others.
  option.selected = 1;
  option.frame = 1;
}

void RadioButtonSquare::onPointerEnter() {
  if (!desktop(*this)) return;
  hovered = true;
  if (!locked) play_sfx(ironmire(*this), "hover", sound_priority::kInterface);
}

// Leaving during a press ends the pressed look and goes back to the frame that matches the choice;
// the choice itself is untouched.
void RadioButtonSquare::onPointerLeave() {
  hovered = false;
  if (isUp == 0) {
    isUp = 1;
    frame = selected ? 1 : 0;
  }
}

void RadioButtonSquare::onPointerPress() {
  takePress();  // a locked option still takes the press, so its release clicks
  // A locked option keeps its frame and isUp, so its lock stays drawn while it is held down.
  if (locked) return;
  frame = 2;
  isUp = 0;
}

void RadioButtonSquare::act() {
  // The base has shown frame 0 and played the click; the frame follows the choice again.
  isUp = 1;
  MainMenuController* menu = controller(*this);
  // A tab switches the campaign before its own choice is stored below, and does so even when
  // locked.
  if (tab == 1 && menu) menu->select_campaign(index);
  if (!locked) choose_radio_option(*this);
  frame = selected ? 1 : 0;
  // Runs last, so the locks are worked out from the choice just stored.
  if (menu) menu->refresh_locks();
}

void RadioButtonSquare::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  drawPlate(r);
  const double sx = imageXScale, sy = imageYScale;
  // An overlayIndex of -1 means no picture. The picture goes on at half opacity, above the plate
  // and below the text or lock.
  if (overlayIndex != -1 && overlaySprite)
    if (const engine::Sprite* over = game().sprite(overlaySprite)) {
      engine::SpriteDraw how;
      how.frame = overlayIndex;
      how.alpha = 0.5;
      how.xscale = sx;
      how.yscale = sy;
      // Adding the scaled origin puts the sprite's top left corner on (x, y): with an origin of 32
      // and a scale of 0.5 it is drawn at x + 16.
      r.drawSprite(*over, x + over->originX * sx, y + over->originY * sy, how);
    }
  // While pressed, the plate shows without its text.
  if (isUp == 0) return;
  if (locked) {
    engine::SpriteDraw how;
    how.frame = kLockFrame;
    how.xscale = sx;
    how.yscale = sy;
    r.drawSprite(*sprite, x + sprite->originX * sx, y + sprite->originY * sy, how);
  } else {
    r.drawText(x + sprite->width * sx / 2.0, y + sprite->height * sy / 2.0, text,
               hud_text(kMenuRadioFontPx, engine::HAlign::Center, engine::VAlign::Middle));
  }
}

// --- the tab arrows -----------------------------------------------------------------------------
void MenuArrow::act() {
  if (MainMenuController* menu = controller(*this))
    menu->scroll_campaigns(purpose == "up" ? -1 : 1);
}

void MenuArrow::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  drawPlate(r);
  engine::TextStyle arrow =
      hud_text(kMenuRadioFontPx, engine::HAlign::Center, engine::VAlign::Middle);
  arrow.alpha = enabled ? 1 : 0.3;  // nothing more that way
  r.drawText(x + sprite->width / 2.0, y + sprite->height / 2.0,
             purpose == "up" ? "\u25B2" : "\u25BC", arrow);
}

// --- toggles -----------------------------------------------------------------------------------
bool BtnToggleWithText::on() const {
  // Any purpose other than the three tested reads the fullscreen setting.
  const GameState& st = ironmire(*this).state();
  if (purpose == "sfx") return st.Sound == 1;
  if (purpose == "music") return st.Music == 1;
  if (purpose == "lighting") return st.LightingOn == 1;
  return st.Fullscreen == 1;
}

// Sound and lighting are written to the save folder at once, while fullscreen changes only the
// state here. An unknown purpose does nothing.
void BtnToggleWithText::act() {
  Ironmire& game = ironmire(*this);
  GameState& st = game.state();
  const auto& save = game.folders().save;
  if (purpose == "sfx") {
    st.Sound = st.Sound == 1 ? 0 : 1;
    game.audio().setMasterVolume(st.Sound == 1 ? 1 : 0);
    save_setting(save, "audioLevel", st.Sound);
  } else if (purpose == "music") {
    toggle_music(game, kMenuTheme);
  } else if (purpose == "lighting") {
    st.LightingOn = st.LightingOn == 1 ? 0 : 1;
    save_setting(save, "lighting", st.LightingOn);
  } else if (purpose == "fullscreenOption") {
    st.Fullscreen = st.Fullscreen == 1 ? 0 : 1;  // the Options pane's "Back" writes it
  }
}

void BtnToggleWithText::onDraw(engine::Renderer& r) const {
  drawPlate(r);
  if (const engine::Sprite* state = game().sprite("spr_menu_toggle_state")) {
    engine::SpriteDraw how;
    // Frame 0 of the state sprite is the "on" picture, frame 1 the "off" one.
    how.frame = on() ? 0 : 1;
    r.drawSprite(*state, x + state->originX, y + state->originY, how);
  }
  // Right-aligned, so the label ends 15 px left of the toggle however long it is.
  r.drawText(x - 15, y + heightOf(*this) / 2, text,
             hud_text(kMenuLargeFontPx, engine::HAlign::Right, engine::VAlign::Middle));
}

// --- social icons ------------------------------------------------------------------------------
void SocialMedia::onCreate() {
  // The base runs first so that the scale and frame set here are the ones that last. The frame
  // comes from `purpose`, which must therefore be set before this runs.
  PressableWidget::onCreate();
  imageXScale = imageYScale = 0.5;
  frame = purpose == "facebook" ? 1 : 2;  // the frame is the icon's kind, never a hover state
}

void SocialMedia::onPointerEnter() {
  if (desktop(*this)) play_sfx(ironmire(*this), "hover", sound_priority::kInterface);
}

void SocialMedia::act() {
  // The frame is set again because the base's release handling has put it to 0, which would show
  // the wrong icon.
  frame = purpose == "facebook" ? 1 : 2;
  if (MainMenuController* menu = controller(*this)) menu->press(purpose);
}

void SocialMedia::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = frame;
  // The same half size as onCreate sets, written out again here and in the origin offsets below;
  // change them together.
  how.xscale = how.yscale = 0.5;
  r.drawSprite(*sprite, x + sprite->originX * 0.5, y + sprite->originY * 0.5, how);
}

}  // namespace ironmire
