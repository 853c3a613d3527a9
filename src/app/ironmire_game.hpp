// IronmireGame: the whole game, the game object with its three scenes (the boot scene, the main
// menu and the battle). The scene registry stands here, above every folder whose controllers
// it creates; the game-wide state stays in the Ironmire base (shell/), where every folder
// reaches it. Kept in this header so the tests build the very game the executable runs.
#pragma once

#include <functional>
#include <utility>

#include "battle/battle_controller.hpp"
#include "engine/core/scene.hpp"
#include "shell/boot.hpp"
#include "shell/ironmire.hpp"
#include "ui/main_menu.hpp"

namespace ironmire {

class IronmireGame final : public Ironmire {
 public:
  // `startInBattle`: the boot scene goes straight to the battle (direct start, headless runs).
  IronmireGame(engine::Services services, Folders folders, bool startInBattle = false)
      : Ironmire(services, std::move(folders), startInBattle) {
    addScene({kSceneBoot, kMenuSpeed, [](engine::Scene& s) { s.create<Boot>(0, 0); }});
    addScene({kSceneMainMenu, kMenuSpeed, [this](engine::Scene& s) {
                applySceneView(s);
                s.create<MainMenuController>(0, 0);
              }});
    addScene({kSceneBattle, kSceneSpeed, [this](engine::Scene& s) {
                applySceneView(s);
                if (battleStarting_) battleStarting_(*this);
                s.create<BattleController>(0, 0);
              }});
  }

  // Called as each battle is created, before anything of it is: where a run seeds the battle
  // and its recorder begins.
  void onBattleStarting(std::function<void(IronmireGame&)> call) {
    battleStarting_ = std::move(call);
  }

 private:
  std::function<void(IronmireGame&)> battleStarting_;
};

}  // namespace ironmire
