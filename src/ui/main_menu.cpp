// MainMenuController: pane anchors, camera, background and title logo.
#include "ui/main_menu.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/settings.hpp"
#include "shell/sound.hpp"

namespace ironmire {

void MainMenuController::onCreate() {
  Ironmire& game = ironmire(*this);
  const int audioLevel = load_settings(game.folders().save, game.state(), game.window().isPhone());
  game.audio().setMasterVolume(audioLevel == 1 ? 1 : 0);
  background_ = game.sprite("spr_menu_background");
  logo_ = game.sprite("spr_title_logo");
  depth = 100;
}

void MainMenuController::onSceneStart() {
  engine::Scene& s = scene();
  engine::Window& window = game().window();
  if (window.isPhone()) {
    // Phones derive the view from the screen; every later scene gets the same view. It is
    // drawn 1:1 onto the surface, which the window scales to the whole screen.
    const ViewSize screen = phone_screen(window);
    const ViewSize v = phone_view(screen.width, screen.height);
    s.view.width = s.view.portWidth = v.width;
    s.view.height = s.view.portHeight = v.height;
    window.setSurfaceSize(v.width, v.height);
    ironmire(*this).state().viewWidth = v.width;
    ironmire(*this).state().viewHeight = v.height;
  }
  const double w = s.view.width, h = s.view.height;
  s.height = 2 * h;
  s.width = 3.1 * w;
  mainMenuX = s.width / 2;
  mainMenuY = h / 2;
  s.view.x = destX = mainMenuX - w / 2;
  s.view.y = destY = 0;
  play_music(ironmire(*this), kMenuTheme);  // when music is on
}

void MainMenuController::onSceneEnd() {
  stop_music(ironmire(*this), kMenuTheme);
}

void MainMenuController::onStep() {
  if (scene().input().released(engine::Key::Escape)) game().endGame();
}

void MainMenuController::onDraw(engine::Renderer& r) const {
  const engine::View& v = scene().view;
  if (background_) {
    engine::SpriteDraw how;
    how.xscale = v.width / background_->width;
    how.yscale = v.height / background_->height;
    r.drawSprite(*background_, v.x + background_->originX * how.xscale,
                 v.y + background_->originY * how.yscale, how);
  }
  if (logo_) {
    const double scale = kLogoWidthPx / logo_->width;
    const double logoH = logo_->height * scale;
    const double stackTop = mainMenuY - 4 * kLargeButtonHeightPx * 1.1 / 2;
    double top = stackTop - 1.5 * logoH;
    double drawScale = scale;
    if (v.height >= 750) {
      drawScale = scale * 1.5;
      top *= 0.75;
    }
    engine::SpriteDraw how;
    how.xscale = how.yscale = drawScale;
    const double left = mainMenuX - logo_->width * drawScale / 2;
    r.drawSprite(*logo_, left + logo_->originX * drawScale, v.y + top + logo_->originY * drawScale,
                 how);
  }
  // A battle that could not start says why, until the player leaves the menu.
  const std::string& fault = ironmire(*this).state().lastError;
  if (!fault.empty()) {
    engine::TextStyle style;
    style.sizePx = 18;
    style.halign = engine::HAlign::Center;
    style.valign = engine::VAlign::Bottom;
    style.wrapWidthPx = v.width * 0.8;
    const double bx = mainMenuX, by = v.y + v.height - 24;
    style.color = engine::colors::kBlack;
    r.drawText(bx + 2, by + 2, "The battle could not start: " + fault, style);
    style.color = engine::Color::hex(0xFFD27A);
    r.drawText(bx, by, "The battle could not start: " + fault, style);
  }
}

}  // namespace ironmire
