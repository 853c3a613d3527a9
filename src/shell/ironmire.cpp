// Ironmire: the game-wide state, the view of later scenes and the warnings of a run.
#include "shell/ironmire.hpp"

#include <cstdio>

#include "engine/core/window.hpp"

namespace ironmire {

Folders defaultFolders(std::filesystem::path data, std::filesystem::path save) {
  Folders f{std::move(data), std::move(save), {}, {}, false};
  f.maps = f.data / "data" / "maps.json";
  f.aiTypes = f.data / "data" / "ai_types.json";
  return f;
}

Ironmire::Ironmire(engine::Services services, Folders folders, bool startInBattle)
    : engine::Game(services), startInBattle_(startInBattle), folders_(std::move(folders)) {}

void Ironmire::applySceneView(engine::Scene& scene) {
  scene.view.x = scene.view.y = 0;
  scene.view.width = scene.view.portWidth = state_.viewWidth;
  scene.view.height = scene.view.portHeight = state_.viewHeight;
  scene.view.portX = scene.view.portY = 0;
  scene.view.enabled = true;
  scene.width = state_.viewWidth;
  scene.height = state_.viewHeight;
  // A battle may have fitted the surface to a narrow field; every scene starts from this view.
  window().setSurfaceSize(state_.viewWidth, state_.viewHeight);
}

const char* Ironmire::firstSceneAfterBoot() const {
  return startInBattle_ ? kSceneBattle : kSceneMainMenu;
}

void Ironmire::onRestartGame() {
  // The settings and the window are read anew by the boot scene and the menu; the level
  // choice starts over.
  const GameState old = state_;
  state_ = GameState{};
  if (startInBattle_) {  // a direct start restarts into the same battle
    state_.Campaign = old.Campaign;
    state_.Map = old.Map;
    state_.Difficulty = old.Difficulty;
    state_.DifName = old.DifName;
    state_.ownCampaignFile = old.ownCampaignFile;
  }
}

void Ironmire::warnOnce(const std::string& message) {
  if (warned_.insert(message).second) std::fprintf(stderr, "ironmire: %s\n", message.c_str());
}

}  // namespace ironmire
