// Ironmire: scene registry and game-wide state.
#include "shell/ironmire.hpp"

#include "shell/boot.hpp"
#include "ui/main_menu.hpp"

namespace ironmire {

Ironmire::Ironmire(engine::Services services, Folders folders)
    : engine::Game(services), folders_(std::move(folders)) {
  addScene({kSceneBoot, kMenuSpeed, [](engine::Scene& s) { s.create<Boot>(0, 0); }});
  addScene({kSceneMainMenu, kMenuSpeed, [this](engine::Scene& s) {
              applySceneView(s);
              s.create<MainMenuController>(0, 0);
            }});
}

void Ironmire::applySceneView(engine::Scene& scene) const {
  scene.view.x = scene.view.y = 0;
  scene.view.width = scene.view.portWidth = state_.viewWidth;
  scene.view.height = scene.view.portHeight = state_.viewHeight;
  scene.view.portX = scene.view.portY = 0;
  scene.view.enabled = true;
  scene.width = state_.viewWidth;
  scene.height = state_.viewHeight;
}

void Ironmire::onRestartGame() {
  // The settings and the window are read anew by the boot scene and the menu; the level
  // choice starts over.
  state_ = GameState{};
}

}  // namespace ironmire
