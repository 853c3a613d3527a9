// Token: what every unit of either side shares. Its side comes from its object type (every
// player type derives from PToken, every computer type from EToken); the side's differences are
// the visible branches on player(). The base gives health and the health bar, the front queues,
// ground following, the trench state and range bonus, contact damage, the effective speed, the
// immunity power-up, the pause rules and the kill accounting. Families add movement and weapons.
#pragma once

#include <optional>

#include "battlefield/ground_probe.hpp"
#include "core/battle.hpp"
#include "core/battle_parts.hpp"
#include "core/sound_board.hpp"
#include "core/unit_types.hpp"
#include "engine/core/instance.hpp"
#include "units/unit_stats.hpp"

namespace ironmire {

class BattleEffects;
class Trench;

class Token : public engine::Instance {
 public:
  // A unit belongs to the battle it was given at its creation.
  explicit Token(const UnitPost& post)
      : battle_(post.battle), parts_(post.parts), sounds_(post.sounds) {}

  enum Timer { kReload = 0, kShotCheck = 1, kHealthBar = 11 };

  // Base handlers; a family runs them before or after its own work.
  void onCreate() override;   // run last by a family's creation, after its statistics
  void onStep() override;     // the pause hold, the rally glow and falling out (player)
  void onEndStep() override;  // immunity, contact, ground, trench, speed, health bar
  void onTimer(int timer) override;
  void onDestroy() override;  // the kill reward, its pop, the counts, leaving the queues
  void onDraw(engine::Renderer& r) const override;

  // --- shared routines --------------------------------------------------------------------
  // Points lastTrench at the trench nearest the probe 44 px behind (dir 0) or ahead (dir 1).
  void check_same_trench(int dir);
  // lastTrench's place in TrenchList (the side's own end for an empty handle).
  int lastTrenchIndex() const;
  // The death check of infantry and aircraft; true once the unit has been destroyed.
  bool check_death(const engine::Sprite* dyingSprite, double frameSpeed, double lastFrame);
  // The ground speed after rivers, weather and the side's speed power-up.
  double modify_unit_speed(double speed, bool playerSide) const;

  // Ten blood particles at the unit's body.
  void bleed() const;

  // --- the battle it belongs to ------------------------------------------------------------
  Battle& battle() const { return *battle_; }
  // The unit's own side of the battle and the enemy's.
  Side& ownSide() const { return battle_->side(player()); }
  Side& enemySide() const { return battle_->side(!player()); }
  BattleParts* parts() const { return parts_; }  // null outside a battle
  // The battle's particle effects; null outside a battle.
  BattleEffects* effects() const;
  // The sound board the unit plays through.
  SoundBoard& sounds() const { return *sounds_; }
  // What the unit gives the things it makes (shells, blasts, flames): its battle and sound.
  UnitPost post() const { return {battle_, parts_, sounds_}; }

  // --- the side ---------------------------------------------------------------------------
  bool player() const { return isA(kPTokenType); }
  // +1 for the player (ahead is larger x), -1 for the computer.
  double ahead() const { return player() ? 1 : -1; }
  const engine::ObjectType& enemyType() const { return player() ? kETokenType : kPTokenType; }
  // How far a point lies ahead of the unit (negative behind it).
  double aheadOf(double px) const { return (px - x) * ahead(); }
  // Whether there is an enemy and the nearest one lies less than `aheadPx` ahead of this unit
  // (behind counts too): nearestEnemy() && aheadOf(nearestEnemy()->x) < aheadPx, answered in
  // a crowd without finding which enemy is the nearest.
  bool nearestEnemyShortOf(double aheadPx) const;

  // --- fields -----------------------------------------------------------------------------
  // In the order every step reads them: the battle it belongs to (asked by the pause, the side
  // and the ground rules of nearly every handler) and the whole numbers of its state in the
  // first cache line after the instance's own, the health and speeds in the next. In a crowd
  // the units outgrow the cache, and each line a step reads of every unit is read from memory.
 private:
  Battle* battle_;
  BattleParts* parts_;
  SoundBoard* sounds_;

 public:
  int owner = kNobody;
  int showHealthbar = 0;
  int inTrench = 0;
  int rally = 0;
  int canFire = 1;
  int fireRate = 0;    // reload steps
  int checkShoot = 6;  // shot-check period in steps
  int dying = 0;
  int flying = 0;
  int glowMod = -49;  // rally glow phase, player units only
  double startHealth = 1, tokenHealth = 1, lastHealth = 1;
  double startSpeed = 0, moveSpeed = 0;
  double startRange = 0, range = 0;
  double scoreReward = 0;
  double startY = 0;
  double lastX = 0;
  TrenchHandle lastTrench;  // the trench last stood at (empty: the side's own end of the list)

  // The family whose statistics the unit took (applyStats); what its destruction earns the
  // enemy in bonus and multiplier points is keyed by it. Empty for a unit that took none.
  std::optional<UnitKind> kind() const { return kind_; }

 protected:
  // Statistics from the unit table: health, a speed drawn once, range, reload, reward.
  void applyStats(UnitKind kind);

  bool paused() const;
  bool gameOver() const;
  // The next trench toward the enemy after lastTrench, or null off the list's ends.
  const Trench* nextTrench() const;
  // The trench-hold rule: would this unit stand at its trench? The player's while the next
  // trench ahead is not the player's, the computer's while it is; never while rallied.
  bool holdsAtNextTrench() const;
  // The enemy's front unit of all kinds, and of ground units only (null when none).
  Token* enemyFrontUnit() const;
  Token* enemyFrontGroundUnit() const;
  bool enemyBlockingQueueEmpty() const;
  Token* nearestEnemy() const;
  bool overlapsEnemy() const;
  double groundY() const;
  // Whether a ground piece of this kind covers the point (precise, memoised by pixel).
  bool groundAt(GroundProbe::Kind kind, double px, double py) const;
  // Shows an image, keeping the frame when asked; computer units are drawn mirrored.
  void show(const engine::Sprite* image, bool keepFrame = false);

  // Contact damage: the nearest enemy, its position shifted by enemyShiftX, within 20 px of
  // this unit's box loses 4 health with odds 0.3.
  void contactDamage(double enemyShiftX = 0);
  // Shows the health bar for three seconds when the health changed since the last note.
  void noteHealth();
  // The health bar from `left` over two thirds of the image width, above the image.
  void drawHealthBar(engine::Renderer& r, double left) const;

 private:
  std::optional<UnitKind> kind_;

  void followGround(bool fellFirst);
  void destroyIfFallen();
};

// The unit behind an id, or null.
Token* token_at(const engine::Scene& scene, engine::InstanceId id);

// A projectile's motion through a pause (`movement_pause`): on the step a pause begins it
// stores its speed and stops; while paused it holds its timer 0; on the step the pause ends it
// takes its speed back. Gravity is the projectile's own: left alone, it goes on pulling a
// stopped shell down through the pause.
class MovementPause {
 public:
  void step(engine::Instance& projectile);

 private:
  double hspeed_ = 0, vspeed_ = 0;
};

// The first player unit of an undecided battle starts it: income, crates and the computer's
// buying. Units made after the decision start nothing.
void start_battle_on_first_unit(const Token& unit);

}  // namespace ironmire
