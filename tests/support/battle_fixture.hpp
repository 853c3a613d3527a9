// A battle on the headless backend, built from a level written inline by the test.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ironmire_game.hpp"
#include "battle/battle_controller.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "support/shipped_sprites.hpp"
#include "support/temp_dir.hpp"
#include "support/test_game.hpp"

namespace testing_support {

// One campaign list around the given level objects: {"default": [[L0, L1, ...], ...]}.
inline std::string mapsWith(const std::string& campaignsJson) {
  return "{\"default\": " + campaignsJson + "}";
}

// Solid stand-ins at the real art's sizes, frame counts, origins and mask kinds (a test holds
// them to the shipped manifest). Trenches and rivers keep their hollows (a pit and a bed) so
// ground tests see shapes like the game's.
inline void addFieldArt(engine::SpriteBank& bank) {
  auto frames = [](int n, int w, int h, auto solid) {
    return std::vector<engine::Image>(static_cast<std::size_t>(n), makeImage(w, h, solid));
  };
  auto full = [](int, int) { return true; };
  using engine::MaskKind;
  for (const char* biome : {"_swamp", "_snow"}) {
    const std::string b = biome;
    bank.add("spr_ground" + b, frames(3, 32, 32, full), 0, 0, MaskKind::Box);
    bank.add("spr_trench" + b,
             frames(3, 64, 32, [](int x, int y) { return y >= 18 || x < 6 || x >= 58; }), 0, 0,
             MaskKind::Alpha);
    bank.add("spr_river" + b, frames(7, 32, 32, [](int, int y) { return y >= 22; }), 0, 0,
             MaskKind::Alpha);
    bank.add("spr_bridge" + b, frames(1, 32, 16, full), 0, 0, MaskKind::Box);
    bank.add("spr_tree" + b, frames(6, 80, 140, full), 40, 140, MaskKind::Alpha);
  }
  bank.add("spr_ice_wall", frames(1, 32, 24, full), 0, 0, MaskKind::Box);
  bank.add("spr_raindrop", frames(1, 4, 32, full), 2, 32, MaskKind::None);
  bank.add("spr_snowflake", frames(1, 16, 16, full), 8, 8, MaskKind::None);
  bank.add("spr_cornfield", frames(4, 64, 64, full), 0, 0, MaskKind::Box);
  bank.add("spr_cornfield_burning", frames(4, 64, 64, full), 0, 0, MaskKind::Box);
  for (const char* camp : {"spr_barracks", "spr_factory"})
    bank.add(camp, frames(4, 90, 112, full), 0, 112, MaskKind::Box);
  bank.add("spr_farm", frames(4, 90, 96, full), 0, 96, MaskKind::Box);
  for (const char* bunker : {"spr_bunker", "spr_bunker_enemy"})
    bank.add(bunker, frames(1, 192, 128, full), 0, 128, MaskKind::Box);
  bank.add("spr_roost_base", frames(2, 64, 64, full), 0, 64, MaskKind::Box);
  for (const char* gun : {"spr_roost_mortar", "spr_roost_gun"})
    bank.add(gun, frames(2, 64, 64, full), 0, 64, MaskKind::None);
  // A shelled pit a few pixels below the ground line, and the ground units cross it on.
  for (const char* broken : {"spr_broken_trench_swamp", "spr_broken_trench_snow"})
    bank.add(broken, frames(1, 64, 32, [](int, int y) { return y >= 3; }), 0, 0, MaskKind::Alpha);
  bank.add("spr_broken_trench_mask", frames(1, 64, 32, [](int, int y) { return y >= 6; }), 0, 0,
           MaskKind::Alpha);
  bank.add("spr_control_point", frames(2, 320, 64, full), 0, 0, MaskKind::Box);
  bank.add("spr_cloud", frames(9, 256, 96, full), 0, 0, MaskKind::None);
  for (const char* side : {"spr_p_", "spr_e_"}) {
    for (const char* family : {"soldier", "engineer", "sniper", "flamethrower"}) {
      const std::string stem = std::string(side) + family;
      bank.add(stem + "_walk", frames(8, 64, 56, full), 32, 56, MaskKind::Box);
      bank.add(stem + "_reload", frames(20, 64, 56, full), 32, 56, MaskKind::Box);
      bank.add(stem + "_die", frames(7, 64, 56, full), 32, 56, MaskKind::Box);
      bank.add(stem + "_hammer", frames(6, 64, 56, full), 32, 56, MaskKind::Box);
    }
  }
  for (const char* side : {"spr_p_", "spr_e_"}) {
    const std::string s = side;
    bank.add(s + "biplane", frames(3, 96, 48, full), 48, 24, MaskKind::Box);
    bank.add(s + "biplane_die", frames(6, 96, 48, full), 48, 24, MaskKind::Box);
    bank.add(s + "bomber", frames(3, 128, 56, full), 64, 28, MaskKind::Box);
    bank.add(s + "bomber_die", frames(6, 128, 56, full), 64, 28, MaskKind::Box);
    bank.add(s + "tank", frames(2, 128, 64, full), 64, 64, MaskKind::Box);
    bank.add(s + "guntank", frames(2, 128, 64, full), 64, 64, MaskKind::Box);
    bank.add(s + "artillery", frames(4, 72, 48, full), 0, 48, MaskKind::Box);
  }
  bank.add("spr_tank_shell", frames(1, 16, 6, full), 8, 3, MaskKind::Box);
  bank.add("spr_artillery_shell", frames(1, 14, 6, full), 7, 3, MaskKind::Box);
  bank.add("spr_flame_aoe", frames(1, 64, 40, full), 32, 40, MaskKind::Box);
  bank.add("spr_smoke_source", frames(1, 100, 10, full), 50, -20, MaskKind::Box);
  bank.add("spr_blast", frames(1, 128, 96, full), 64, 52, MaskKind::Box);
  bank.add("spr_light_round", frames(1, 160, 160, full), 80, 80, MaskKind::None);
  bank.add("spr_light_smoke", frames(1, 192, 160, full), 96, 0, MaskKind::None);
  bank.add("spr_light_camp", frames(1, 192, 192, full), 96, 96, MaskKind::None);
  bank.add("spr_light_bunker", frames(1, 320, 224, full), 160, 112, MaskKind::None);
  bank.add("spr_barbwire", frames(1, 32, 24, full), 0, 24, MaskKind::Alpha);
  bank.add("spr_btn_spawn", frames(3, 96, 80, full), 0, 0, MaskKind::Box);
  bank.add("spr_btn_bottom", frames(3, 200, 56, full), 0, 0, MaskKind::Box);
  bank.add("spr_btn_green", frames(3, 64, 64, full), 0, 0, MaskKind::Box);
  bank.add("spr_btn_toggle", frames(3, 64, 48, full), 0, 0, MaskKind::Box);
  bank.add("spr_scroll_pane", frames(2, 48, 200, full), 0, 0, MaskKind::Box);
  bank.add("spr_trench_click", frames(1, 64, 80, full), 0, 48, MaskKind::Box);
  bank.add("spr_crate", frames(2, 96, 80, full), 48, 80, MaskKind::None);
  bank.add("spr_crate_mask", frames(1, 34, 27, full), 17, 27, MaskKind::Box);
}

class BattleFixture {
 public:
  struct Options {
    std::string mapsJson;  // empty: no level file
    int campaign = 0, level = 0, difficulty = 1;
    int viewW = 1280, viewH = 720;
    std::uint64_t seed = 1;
    bool fieldArt = false;           // plain stand-ins for the field's art, so pieces have shapes
    std::string aiTypesJson;         // empty: a computer that buys soldiers only
    bool shippedArt = false;         // the game's own sprites instead (overrides fieldArt)
    bool phone = false;              // the window behaves as a phone's
    int displayW = 0, displayH = 0;  // 0: the display is the view's size
    bool forceView = true;  // false: the window and view come from config.ini, as in the game
    int lighting = -1;      // 0 or 1 over the settings file; below 0 the settings decide (on)
    bool particles = true;  // false: battles step no particle, as a sim run without pictures
    int viewScale = -1;     // the view-scale setting of config.ini (0 "auto", 1 "1:1"); below 0
                            // none is written, and the default ("auto") holds
    // A file name: mapsJson goes to levels/ of the save folder under it instead, and the
    // battle is a level of that campaign of the player's own.
    std::string ownCampaign;
  };
  static constexpr const char* kSoldiersProfile =
      R"({"default": {"rallyWait": 30, "timeout": 10, "soldier": 1, "sniper": 0, "tank": 0,
          "artillary": 0, "biplane": 0, "flamethrower": 0, "bomberplane": 0, "guntank": 0,
          "engineer": 0}})";

  explicit BattleFixture(const Options& o)
      : window_(o.displayW > 0 ? o.displayW : o.viewW, o.displayH > 0 ? o.displayH : o.viewH,
                o.phone) {
    if (o.shippedArt) {
      sprites_ = loadShippedSprites(artErrors_);
    } else if (o.fieldArt) {
      addFieldArt(sprites_);
    }
    const std::filesystem::path& dir_ = temp_.path();
    auto folders = ironmire::defaultFolders(dir_, dir_);
    folders.maps = dir_ / "maps.json";
    if (!o.ownCampaign.empty()) {
      std::filesystem::create_directories(dir_ / "levels");
      std::ofstream(dir_ / "levels" / o.ownCampaign) << o.mapsJson;
    } else if (!o.mapsJson.empty()) {
      std::ofstream(folders.maps) << o.mapsJson;
    }
    if (o.viewScale >= 0)
      std::ofstream(dir_ / "config.ini") << "[resolution]\nviewScale=" << o.viewScale << "\n";
    folders.aiTypes = dir_ / "ai_types.json";
    std::ofstream(folders.aiTypes) << (o.aiTypesJson.empty() ? kSoldiersProfile : o.aiTypesJson);
    game_ = std::make_unique<ironmire::IronmireGame>(engine::Services{window_, audio_, sprites_},
                                                     folders, true);
    if (o.forceView) game_->forceView(o.viewW, o.viewH);
    if (o.lighting >= 0) game_->forceLighting(o.lighting);
    game_->stepParticles(o.particles);
    game_->random().seed(o.seed);
    game_->state().Campaign = o.campaign;
    game_->state().Map = o.level;
    game_->state().Difficulty = o.difficulty;
    if (!o.ownCampaign.empty()) game_->state().ownCampaignFile = dir_ / "levels" / o.ownCampaign;
    game_->start();
  }
  ~BattleFixture() { game_.reset(); }  // before the folder goes

  ironmire::Ironmire& game() { return *game_; }
  engine::HeadlessWindow& window() { return window_; }
  // Sprites of the shipped manifest that failed to load (shippedArt only).
  const std::vector<std::string>& artErrors() const { return artErrors_; }
  engine::HeadlessAudio& audio() { return audio_; }
  engine::Scene& scene() { return game_->scene(); }
  ironmire::Battle& battle() { return game_->battle(); }
  // The battle's parts as the game publishes them; the battle must be running.
  ironmire::BattleParts& parts() { return *game_->state().battleParts; }
  ironmire::BattleController& controller() { return *parts().controller; }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) game_->step();
  }

 private:
  testing_support::TempDir temp_{"ironmire-battle"};
  engine::HeadlessWindow window_;
  engine::HeadlessAudio audio_{nullptr};
  engine::SpriteBank sprites_;
  std::vector<std::string> artErrors_;
  std::unique_ptr<ironmire::Ironmire> game_;
};

// Options for a battle on one level (its JSON object) of a one-level campaign, with the field's
// stand-in art; a test sets what else it needs on the result.
inline BattleFixture::Options oneLevel(const std::string& levelJson) {
  BattleFixture::Options o;
  o.mapsJson = mapsWith("[[" + levelJson + "]]");
  o.fieldArt = true;
  return o;
}

// The texts of the floating messages now on the field ("+$25", "Camp captured!").
inline std::vector<std::string> pops(BattleFixture& f) {
  std::vector<std::string> texts;
  f.scene().eachOf<ironmire::TextPop>(ironmire::TextPop::kType,
                                      [&](ironmire::TextPop& p) { texts.push_back(p.text); });
  return texts;
}

// Moves the pointer to the middle of a screen-space instance and clicks it as a player does:
// over it for a step, pressed for a step, released; the control acts on the third step.
inline void clickOn(BattleFixture& f, const engine::Instance& target) {
  const engine::Rect b = target.bounds();
  auto& in = f.game().input();
  in.pointerMove((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  f.step();
  in.buttonDown(engine::MouseButton::Left);
  f.step();
  in.buttonUp(engine::MouseButton::Left);
  f.step();
}

}  // namespace testing_support
