// GameState: the game-wide variables that live across scenes (display, settings, the level
// chosen). One plain struct owned by the Ironmire game object; no globals.
#pragma once

#include <filesystem>
#include <string>

#include "core/battle_parts.hpp"

namespace ironmire {

struct GameState {
  // Display (start-up).
  int window_width = 1280;
  int window_height = 720;
  int resolutionIndex = 2;
  std::string resolutionText = "1280x720";
  // The view every scene after the boot scene is given, and the screen pixels a view pixel
  // covers (on a phone, its view's fit to the screen); the view-scale setting of config.ini
  // (shell/display.hpp: 0 "auto", 1 "1:1").
  int viewWidth = 1280;
  int viewHeight = 720;
  double viewScale = 1;
  int viewScaleSetting = 0;

  // Settings (the settings file).
  int Sound = 1;
  int Music = 1;
  int Fullscreen = 1;
  int LightingOn = 1;

  // The level chosen in the menu.
  int Campaign = 0;
  int Map = 0;
  int Difficulty = 1;
  std::string DifName = "Normal";
  // A campaign of the player's own: its level file (in levels/ of the save folder), whose one
  // campaign is fought by the rules of the shipped campaign `Campaign` (kOwnCampaignRules);
  // progress and records go under the file's name. Empty for the shipped campaigns.
  std::filesystem::path ownCampaignFile;

  // The pace of battles in the window (core/game_speed.hpp): kept from battle to battle while
  // the game runs, never saved. In a replay it is the viewer's, and the recorded battle's own
  // speed keys and control change nothing.
  double speed = 1;
  bool replaying = false;
  // The replay of the battle just decided, once the window's recorder has saved it (the end
  // panel offers it); and a replay the player asked to watch, which the window's loop takes.
  std::string battleReplay;
  std::string replayRequest;

  // A fault that sent the player back (a level that could not be used); the menu shows it.
  std::string lastError;

  // The parts of the battle being fought: set by its controller on creation, cleared at its
  // scene's end; null outside a battle.
  BattleParts* battleParts = nullptr;
};

// The display names of the difficulties, by Difficulty (0 Easy to 3 Extreme).
inline constexpr const char* kDifficultyNames[] = {"Easy", "Normal", "Hard", "Extreme"};

// The shipped campaign whose rules a campaign of the player's own is fought by: every kind can
// join, in the swamp, to the later campaigns' music.
inline constexpr int kOwnCampaignRules = 3;

// Chooses the battle to fight, as the menu's "Start Game" does. `difficulty` is 0 to 3.
inline void choose_level(GameState& state, int campaign, int map, int difficulty) {
  state.ownCampaignFile.clear();
  state.Campaign = campaign;
  state.Map = map;
  state.Difficulty = difficulty;
  state.DifName = kDifficultyNames[difficulty];
}

}  // namespace ironmire
