// The Keys pane: its rows, the wait for a new key, and the pane's notice line.
#include "ui/keys_pane.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/game.hpp"
#include "engine/core/key_map.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"
#include "shell/key_bindings.hpp"
#include "ui/battle_controls.hpp"
#include "ui/main_menu.hpp"
#include "ui/menu_widgets.hpp"

namespace ironmire {
namespace {

constexpr double kRowW = 300, kRowH = 34, kRowGapPx = 4;
constexpr int kRowFontPx = 15, kNoticeFontPx = 17;
constexpr int kRowsPerColumn = 10;
constexpr double kKeyWellLeftPx = 198, kKeyWellRightPx = 290;  // the row art's well for the keys
constexpr double kLabelLeftPx = 16, kLabelRightPx = 192;
constexpr const char* kHelp = "Click a row, then press the new key.";

MainMenuController* menuOf(const engine::Instance& i) {
  return dynamic_cast<MainMenuController*>(i.scene().first(MainMenuController::kType));
}

// The row's top-left corners: two columns of ten under the notice line.
double rowsTop(double panelTop) {
  return panelTop + kPanelPlateInsetPx + kPanelTextGapPx + 30;
}

// The style at the largest size from `sizePx` down to 11 px at which `text` fits `widthPx`.
engine::TextStyle fitted(engine::Renderer& r, const std::string& text, double widthPx,
                         engine::HAlign align) {
  engine::TextStyle style = hud_text(kRowFontPx, align, engine::VAlign::Middle);
  while (style.sizePx > 11 && r.measureText(text, style).x > widthPx) {
    style = hud_text(style.sizePx - 1, align, engine::VAlign::Middle);
  }
  return style;
}

}  // namespace

void KeyRow::onDraw(engine::Renderer& r) const {
  drawPlate(r);
  const KeyAction* action = key_action(key);
  if (!action) return;
  const MainMenuController* menu = menuOf(*this);
  const bool waiting = menu && menu->keyWaitedFor() == key;
  const double mid = y + kRowH / 2;
  const std::string label(action->label);
  r.drawText(x + kLabelLeftPx, mid, label,
             fitted(r, label, kLabelRightPx - kLabelLeftPx, engine::HAlign::Left));
  std::string keys = "press a key";
  if (!waiting) {
    std::vector<std::string> names = game().input().keyMap().names(key);
    for (std::string& n : names) n = short_key_name(n);
    keys = binding_text(names);
  }
  engine::TextStyle style =
      fitted(r, keys, kKeyWellRightPx - kKeyWellLeftPx - 6, engine::HAlign::Center);
  if (waiting) style.color = {255, 220, 120};
  r.drawText(x + (kKeyWellLeftPx + kKeyWellRightPx) / 2, mid, keys, style);
}

void KeyRow::act() {
  if (MainMenuController* menu = menuOf(*this)) menu->wait_for_key(key);
}

void MainMenuController::add_keys_pane() {
  const double cx = keysPaneX(), rowY = optionsPaneY;
  const double top = rowsTop(panelTop(rowY));
  const double gap = 12, left = cx - kRowW - gap / 2;
  // Two columns; past kRowsPerColumn rows a column, its rows share the room of that many.
  const int count = static_cast<int>(key_actions().size());
  const int rows = std::max(kRowsPerColumn, (count + 1) / 2);
  const double pitch = kRowsPerColumn * (kRowH + kRowGapPx) / rows;
  int i = 0;
  for (const KeyAction& action : key_actions()) {
    const int column = i / rows, row = i % rows;
    addWidget<KeyRow>(left + column * (kRowW + gap), top + row * pitch, action.key);
    ++i;
  }
  const double bottom = panelBottom(rowY) - kPadPx - kLargeButtonHeightPx;
  addWidget<MenuButtonLarge>(cx - kPanelW / 2 + kPadPx, bottom, "resetKeys");
  addWidget<MenuButtonLarge>(cx + kPanelW / 2 - kPadPx - kLargeButtonWidthPx, bottom, "keysBack");
}

void MainMenuController::wait_for_key(engine::Key key) {
  keysWaiting_ = key;
  const KeyAction* action = key_action(key);
  keysNotice_ =
      action ? "Press the new key for " + std::string(action->label) + "; Escape keeps the old one."
             : std::string();
}

bool MainMenuController::keys_step() {
  const engine::Input& in = scene().input();
  if (keysSettling_) {
    // The key that ended a wait reaches no menu key while it is down or coming up: its
    // release would leave the game (Escape) or open the score pane (Enter).
    using engine::Key;
    if (in.held(Key::Escape) || in.released(Key::Escape) || in.held(Key::Enter) ||
        in.released(Key::Enter))
      return true;
    keysSettling_ = false;
  }
  if (keysWaiting_ == engine::Key::None) return false;
  const std::string& name = in.keyboardPressed();
  // Another row's press waits for that row instead; "Back" gives the wait up.
  if (name.empty()) return false;
  const engine::Key key = std::exchange(keysWaiting_, engine::Key::None);
  keysSettling_ = true;
  if (name == "Escape") {
    keysNotice_.clear();
    return true;
  }
  std::string refusal;
  Ironmire& game = ironmire(*this);
  if (rebind_key(game.folders().save, game.input().keyMap(), key, name, refusal))
    keysNotice_.clear();
  else
    keysNotice_ = refusal.empty() ? "The key could not be kept for the next game." : refusal + ".";
  return true;
}

void MainMenuController::reset_keys() {
  keysWaiting_ = engine::Key::None;
  Ironmire& game = ironmire(*this);
  keysNotice_ = reset_key_bindings(game.folders().save, game.input().keyMap())
                    ? "Every key is back to its first binding."
                    : "The keys are reset, but could not be kept for the next game.";
}

void MainMenuController::draw_keys_pane(engine::Renderer& r) const {
  const double top = panelTop(optionsPaneY) + kPanelPlateInsetPx + kPanelTextGapPx;
  const std::string& text = keysNotice_.empty() ? kHelp : keysNotice_;
  const double room = kPanelW - 2 * (kPanelPlateInsetPx + kPanelTextGapPx);
  engine::TextStyle style = hud_text(kNoticeFontPx, engine::HAlign::Center, engine::VAlign::Top);
  while (style.sizePx > 12 && r.measureText(text, style).x > room)
    style = hud_text(style.sizePx - 1, engine::HAlign::Center, engine::VAlign::Top);
  r.drawText(keysPaneX(), top, text, style);
}

}  // namespace ironmire
