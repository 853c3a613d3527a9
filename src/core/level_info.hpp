// LevelInfo: what the level file told the battle beyond its pieces: its texts, the scenery and
// rain chances, its width, and where the campaign ends. Owned by the battle controller, filled
// by the level builder.
#pragma once

#include <string>

namespace ironmire {

struct LevelInfo {
  std::string levelName = "NULL";
  std::string levelDesc;
  std::string tipText;
  std::string closingText;  // the campaign's closing words, on its last level only
  double treeChance = 0.5, rockChance = 0.5, flowersChance = 0.5;
  double rainChance = 0;  // the level's, handed to the weather
  int levelWidthBlocks = 0;
  int levelNameY = 4;  // y of the HUD's level line
  // The index of the campaign's last level in the level file (a shorter campaign ends sooner;
  // a longer one at kMaxCampaignLevels): "Continue" is offered below it.
  int lastLevel = 0;
  // The level could not be used; the battle does not start (the fault, one line).
  std::string levelFault;
};

}  // namespace ironmire
