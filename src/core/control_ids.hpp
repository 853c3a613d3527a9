// ControlIds: the battle's on-screen controls as the controller created them (zero ids for those
// the layout did not create), and the little state they share with the HUD and the units: the
// tooltip, the spawn-row hints, the pause panel's rectangle.
#pragma once

#include <string>

#include "engine/core/instance_id.hpp"

namespace ironmire {

struct ControlIds {
  // flameSpawn holds the compact row's flamethrower button, flamethrowerSpawn the wide row's.
  engine::InstanceId soldSpawn, snipSpawn, tankSpawn, artillarySpawn, guntankSpawn, biplaneSpawn,
      bomberplaneSpawn, flamethrowerSpawn, flameSpawn, engSpawn, advanceButton, holdButton;
  engine::InstanceId menuButton, resumeButton, quitButton, sfxButton, musicButton;
  engine::InstanceId finishBtn, nextLvlBtn, leftPane, rightPane;
  engine::InstanceId watchReplayBtn, speedButton;
  bool compactLayout = false;
  double optionsPanelX = 0, optionsPanelY = 0, optionsPanelWidth = 0, optionsPanelHeight = 0;

  // The text of the spawn button under the pointer, shown by the HUD, and that button.
  std::string tooltipText;
  engine::InstanceId tooltipButton;
  // The hints: 1 while the soldier button, or the advance button, pulses.
  int soldierGlow = 0, advanceGlow = 0;
  // What the player has done that the tutorial watches: advances ordered, power-ups earned.
  int advanceOrders = 0, powerUpsEarned = 0;
};

}  // namespace ironmire
