// Infantry of both sides: soldiers, engineers, snipers and flamethrowers. Each family is one
// class whose two object types (PSoldier / ESoldier, ...) share it; the computer's unit is the
// player's mirror image, and every other difference is a branch on player().
#pragma once

#include "engine/particles/particle_system.hpp"
#include "units/token.hpp"

namespace ironmire {

class Ironmire;

class Infantry : public Token {
 public:
  using Token::Token;
  // The death check after the base end step; soldiers make theirs at the start of the step.
  void onEndStep() override;
  void onDestroy() override;

 protected:
  struct Art {
    const engine::Sprite* walk = nullptr;  // also the standing pose
    const engine::Sprite* reload = nullptr;
    const engine::Sprite* die = nullptr;
    const engine::Sprite* hammer = nullptr;  // engineers
    double bunkerWidthPx = 192;              // the limit of the walk at the enemy's bunker
  };
  // The family's images: spr_<p|e>_<family>_walk, _reload, _die, _hammer.
  void loadArt(const char* family);
  // Creation shared by the families: statistics, the shot-check timer, the spawn sound, the
  // start of the battle on the first player unit, the base creation.
  void createInfantry(UnitKind kind, bool joinsInfantryQueue, bool shotTimer);

  // The base step, then the pause's stop of the animation; true when the unit is free to move
  // and fight (alive, not dying, the battle neither paused nor decided).
  bool beginOwnStep();
  // The riflemen's timers: the shot check and the end of a reload.
  void riflemanTimer(int timer);

  bool showingWalk() const { return sprite == art_.walk; }
  bool showingReload() const { return sprite == art_.reload; }
  // Trench-hold rule with the family's standing test; moves unless touching an enemy.
  void walkingRule(bool standAtTrench);
  // The riflemen's shot, from the shot-check timer.
  void rifleShot();
  bool atTrenchBehind() const;
  bool insideBunkerLimit() const;
  engine::Vec2 muzzle() const { return {x + 32 * ahead(), y - 34}; }
  void muzzleFlash() const;

  Art art_;
  bool inInfantryQueue_ = false;
};

class Soldier final : public Infantry {
 public:
  using Infantry::Infantry;
  static constexpr engine::ObjectType kPlayerType{"PSoldier", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"ESoldier", &kETokenType};
  void onCreate() override;
  void onStep() override;
  void onEndStep() override { Token::onEndStep(); }  // its death check opens its step
  void onTimer(int timer) override { riflemanTimer(timer); }
  void onDraw(engine::Renderer& r) const override;
};

class Engineer final : public Infantry {
 public:
  using Infantry::Infantry;
  static constexpr engine::ObjectType kPlayerType{"PEngineer", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"EEngineer", &kETokenType};
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override { riflemanTimer(timer); }

 private:
  // Bridge building, then building sites; true while the engineer stands at work, or idle at
  // a site the enemy has claimed.
  bool work();
  void hammer();
};

class Sniper final : public Infantry {
 public:
  using Infantry::Infantry;
  static constexpr engine::ObjectType kPlayerType{"PSniper", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"ESniper", &kETokenType};
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;

 private:
  Token* target() const;
  void shoot(Token& target);
  void move();
  // The player's waiting place: on a ground block with a trench's left edge at most 16 px
  // ahead. Found from the trenches' positions, not their art: the shipped trenches' lips lie a
  // few pixels below the ground line, so a point 16 px ahead at the sniper's feet (where units
  // rest, one pixel above the ground) never touches one.
  bool justBehindTrench() const;
};

class Flamethrower final : public Infantry {
 public:
  using Infantry::Infantry;
  static constexpr engine::ObjectType kPlayerType{"PFlamethrower", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"EFlamethrower", &kETokenType};
  void onCreate() override;
  void onStep() override;
  void onEndStep() override;
  void onTimer(int timer) override;
  void onDestroy() override;

 private:
  void flameCheck();
  void stopFlame();
  engine::EmitterId jet_;
};

// The burning area in front of a flamethrower: lives one step, hurts the other side's units
// it touches by 1 in its collision pass. type 1 hurts computer units, 2 player units.
class FlameAoe final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"FlameAoe"};
  explicit FlameAoe(int hurts) : type(hurts) {}
  void onCreate() override;
  void onTimer(int timer) override;
  void onCollisionPass() override;
  int type;
};

// Shot sounds: the rifle (one of three, 1/4, 1/4, 1/2, unless that one is playing) and the
// sniper's (one of two, 1/3 and 2/3, always).
void soldier_shoot_sfx(Ironmire& game);
void sniper_shoot_sfx(Ironmire& game);

}  // namespace ironmire
