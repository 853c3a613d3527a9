// BattleParts: the one way into the battle being fought. The battle controller owns the parts
// and publishes this set in the game state for its scene's life (GameState::battleParts), so
// any object reaches the flow, the queues, the controls, the field, the effects and both
// commanders through it, and includes only the headers of the parts it uses. The folders beneath
// the battle ask the battle itself through `calls`, never through the controller's header.
#pragma once

namespace engine {
class LightMap;
}

namespace ironmire {

struct Battle;
class BattleCalls;
struct BattleFlow;
struct LevelInfo;
struct ControlIds;
struct FieldIds;
struct FieldRules;
struct PresentationFlags;
class UnitSweep;
class UnitBoxes;
class BattleEffects;
class BattleController;
class GroundProbe;
class LeftController;
class ComputerController;

struct BattleParts {
  // Never null while the set is published.
  BattleController* controller = nullptr;  // for the battle's own folder (battle/)
  BattleCalls* calls = nullptr;            // the same controller, as the folders beneath it see it
  Battle* battle = nullptr;                // the battle itself: both sides, the flow, the lists
  BattleFlow* flow = nullptr;              // the battle's flow (battle->flow)
  LevelInfo* level = nullptr;
  ControlIds* controls = nullptr;
  FieldIds* field = nullptr;
  const FieldRules* fieldRules = nullptr;  // what the trenches and wire ask of the folders above
  PresentationFlags* presentation = nullptr;
  UnitSweep* sweep = nullptr;
  UnitBoxes* unitBoxes = nullptr;  // each side's boxes in the collision phase (flames)
  // The units' point tests against the ground, memoised by pixel; every change to a ground
  // piece reaches it through ground_changed.
  GroundProbe* groundProbe = nullptr;
  // The particle systems and types: from just before the field is built to scene end, else
  // null.
  BattleEffects* effects = nullptr;
  // The light map, with lighting on from before the field is built to scene end; else null.
  // Lights are made through presentation/lighting.hpp, never here.
  engine::LightMap* lights = nullptr;
  // Each commander enters itself on creation; null before. The commanders are for battle/;
  // the spawn points they set are their sides' (Side::spawn).
  LeftController* left = nullptr;
  ComputerController* computer = nullptr;
};

}  // namespace ironmire
