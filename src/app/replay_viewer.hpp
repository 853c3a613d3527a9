// ReplayViewer: a replay played in the window. The battle is a game of its own, made as `sim
// --replay` makes it and fed only the recorded input, so the controls are locked; the viewer's
// own keys and clicks pause it, change its speed (up to 8x) and seek along the bar drawn over
// it. Seeking back plays the battle again from its start, silently and as fast as the machine
// allows, up to the step sought; so does seeking forward.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/ironmire_game.hpp"
#include "app/replay_file.hpp"
#include "app/script_player.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/input.hpp"
#include "engine/gfx/renderer.hpp"

namespace ironmire {

class ReplayViewer {
 public:
  // Nothing, with `error` one line naming the file and the fault or what differs, when the
  // replay cannot be read or played with these files.
  static std::unique_ptr<ReplayViewer> open(const std::filesystem::path& file,
                                            engine::Services services, const Folders& folders,
                                            std::string& error);
  ~ReplayViewer();

  // One frame of the viewer: its keys and clicks from `live`, then the steps that `elapsedMs`
  // at the chosen speed asks for (or a part of a seek).
  void frame(const engine::Input& live, double elapsedMs);
  void draw(engine::Renderer& r);
  bool closed() const { return closed_; }
  // At the last recorded step.
  bool atEnd() const { return step_ >= replay_.head.steps; }
  long step() const { return step_; }
  double speed() const { return speed_; }
  IronmireGame& game() { return *game_; }

  void setSpeed(double speed);
  void seekTo(long step);
  void setPaused(bool paused) { paused_ = paused; }

 private:
  ReplayViewer(Replay replay, engine::Services services, Folders folders);
  class QuietAudio;
  struct Bar;

  void restart();
  void stepOnce();
  void handleKeys(const engine::Input& live);
  void handlePointer(const engine::Input& live);
  Bar layout() const;

  Replay replay_;
  engine::Services services_;
  Folders folders_;
  std::unique_ptr<QuietAudio> audio_;
  std::unique_ptr<IronmireGame> game_;
  std::unique_ptr<ScriptPlayer> player_;
  long step_ = 0;
  std::optional<long> seekTarget_;
  double speed_ = 1;
  double owedMs_ = 0;
  bool paused_ = false;
  bool closed_ = false;
  bool dragging_ = false;
};

}  // namespace ironmire
