// Game: scene changes at step boundaries and the services of the running game.
#include "engine/core/game.hpp"

#include <stdexcept>

#include "engine/gfx/sprite_bank.hpp"

namespace engine {

Game::Game(Services services) : services_(services) {}

// Frees the scene without handlers: by now the derived game's state is gone, so a handler
// that reached it would touch freed memory. Derived games call shutdown() first.
Game::~Game() = default;

void Game::shutdown() {
  if (scene_) leave();
}

void Game::addScene(SceneDef def) {
  scenes_.push_back(std::move(def));
}

bool Game::hasScene(std::string_view name) const {
  for (const auto& s : scenes_)
    if (s.name == name) return true;
  return false;
}

void Game::gotoScene(std::string_view name) {
  pendingScene_ = std::string(name);
}

void Game::restartScene() {
  if (current_) pendingScene_ = current_->name;
}

void Game::restartGame() {
  pendingRestartGame_ = true;
}

const Sprite* Game::sprite(std::string_view name) const {
  return services_.sprites.find(name);
}

void Game::start() {
  if (scenes_.empty()) throw std::logic_error("Game::start with no scenes");
  enter(scenes_.front());
  applyPending();
}

void Game::enter(const SceneDef& def) {
  current_ = &def;
  scene_ = std::make_unique<Scene>(*this, def.name, def.stepsPerSecond);
  if (def.build) def.build(*scene_);
  scene_->start();
  onSceneEntered(*scene_);
}

void Game::leave() {
  scene_->end();
  scene_.reset();
}

void Game::applyPending() {
  // A scene's creation may itself ask for a scene change (the boot scene does): follow the
  // chain, but never forever.
  for (int hops = 0; hops < 16 && !ended_; ++hops) {
    if (pendingRestartGame_) {
      pendingRestartGame_ = false;
      pendingScene_.reset();
      if (scene_) leave();
      onRestartGame();
      enter(scenes_.front());
      continue;
    }
    if (!pendingScene_) return;
    std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    const SceneDef* def = nullptr;
    for (const auto& s : scenes_)
      if (s.name == name) def = &s;
    if (!def) continue;  // an unknown scene name changes nothing
    if (scene_) leave();
    enter(*def);
  }
}

void Game::step() {
  if (!scene_ || ended_) return;
  scene_->step(input_);
  input_.endStep();
  ++totalSteps_;
  applyPending();
}

void Game::draw(Renderer& r) const {
  if (scene_) scene_->draw(r);
}

}  // namespace engine
