// A battle on the headless backend, built from a level written inline by the test.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "battle/battle_controller.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "shell/ironmire.hpp"

namespace testing_support {

// One campaign list around the given level objects: {"default": [[L0, L1, ...], ...]}.
inline std::string mapsWith(const std::string& campaignsJson) {
  return "{\"default\": " + campaignsJson + "}";
}

class BattleFixture {
 public:
  struct Options {
    std::string mapsJson;  // empty: no level file
    int campaign = 0, level = 0, difficulty = 1;
    int viewW = 1280, viewH = 720;
    std::uint64_t seed = 1;
  };

  explicit BattleFixture(const Options& o) : window_(o.viewW, o.viewH) {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("ironmire-battle-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    auto folders = ironmire::defaultFolders(dir_, dir_);
    folders.maps = dir_ / "maps.json";
    if (!o.mapsJson.empty()) std::ofstream(folders.maps) << o.mapsJson;
    game_ = std::make_unique<ironmire::Ironmire>(engine::Services{window_, audio_, sprites_},
                                                 folders, true);
    game_->forceView(o.viewW, o.viewH);
    game_->random().seed(o.seed);
    game_->state().Campaign = o.campaign;
    game_->state().Map = o.level;
    game_->state().Difficulty = o.difficulty;
    game_->start();
  }
  ~BattleFixture() {
    game_.reset();
    std::filesystem::remove_all(dir_);
  }

  ironmire::Ironmire& game() { return *game_; }
  engine::Scene& scene() { return game_->scene(); }
  ironmire::BattleState& battle() { return game_->battle(); }
  ironmire::BattleController& controller() {
    return *dynamic_cast<ironmire::BattleController*>(
        scene().first(ironmire::BattleController::kType));
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) game_->step();
  }

 private:
  std::filesystem::path dir_;
  engine::HeadlessWindow window_;
  engine::HeadlessAudio audio_{nullptr};
  engine::SpriteBank sprites_;
  std::unique_ptr<ironmire::Ironmire> game_;
};

}  // namespace testing_support
