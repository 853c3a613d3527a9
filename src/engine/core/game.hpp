// Game: the scene registry, the current scene and the requests that change it (go to,
// restart, restart the game, end), plus the services every instance reaches through it.
// A game derives from it to own its own state; the engine never knows that state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/io/url_opener.hpp"

namespace engine {

class Audio;
class SpriteBank;
class Sprite;
class Window;

struct SceneDef {
  std::string name;
  int stepsPerSecond = 30;
  // Creates the instances placed at the scene's opening (each create handler runs at once).
  std::function<void(Scene&)> build;
};

struct Services {
  Window& window;
  Audio& audio;
  const SpriteBank& sprites;
};

class Game {
 public:
  explicit Game(Services services);
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  virtual ~Game();

  // The first scene added is where the game starts and restarts.
  void addScene(SceneDef def);
  bool hasScene(std::string_view name) const;

  // Requests; each takes effect at the end of the current step (or at once before the first).
  void gotoScene(std::string_view name);
  void restartScene();
  void restartGame();
  void endGame() { ended_ = true; }
  bool ended() const { return ended_; }

  // Enters the first scene.
  void start();
  // One step of the current scene, then any pending scene change.
  void step();
  void draw(Renderer& r) const;
  // Leaves the current scene, running its scene-end handlers. A derived game calls this from
  // its own destructor, while the state those handlers use still exists.
  void shutdown();

  Scene& scene() { return *scene_; }
  const Scene& scene() const { return *scene_; }
  bool hasCurrentScene() const { return scene_ != nullptr; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Audio& audio() { return services_.audio; }
  const Audio& audio() const { return services_.audio; }
  Window& window() { return services_.window; }
  const SpriteBank& sprites() const { return services_.sprites; }
  // The desktop's opener of web addresses; until one is given, one that opens nothing. The
  // opener must outlive the game.
  UrlOpener& urlOpener() { return *urlOpener_; }
  void setUrlOpener(UrlOpener& opener) { urlOpener_ = &opener; }
  // A sprite by name; null when the manifest lacks it.
  const Sprite* sprite(std::string_view name) const;
  // Drawn over every scene where the pointer is while the game pad moves it (the system's
  // cursor stays where the mouse left it); null draws none.
  const Sprite* padPointer() const { return padPointer_; }
  void setPadPointer(const Sprite* sprite) { padPointer_ = sprite; }
  std::uint64_t totalSteps() const { return totalSteps_; }

 protected:
  // Runs when the game restarts, before the first scene is entered again.
  virtual void onRestartGame() {}
  // Runs when a scene has been entered (built and started).
  virtual void onSceneEntered(Scene&) {}

 private:
  void enter(const SceneDef& def);
  void leave();
  void applyPending();

  Services services_;
  NoUrlOpener noUrlOpener_;
  UrlOpener* urlOpener_ = &noUrlOpener_;
  Input input_;
  const Sprite* padPointer_ = nullptr;
  Random random_;
  std::vector<SceneDef> scenes_;
  std::unique_ptr<Scene> scene_;
  const SceneDef* current_ = nullptr;
  std::optional<std::string> pendingScene_;
  bool pendingRestartGame_ = false;
  bool ended_ = false;
  std::uint64_t totalSteps_ = 0;
};

}  // namespace engine
