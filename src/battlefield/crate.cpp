// The supply crate: its fall, landing, settling and grant.
#include "battlefield/crate.hpp"

#include <array>

#include "battlefield/field_pieces.hpp"
#include "core/battle_flow.hpp"
#include "core/battle_parts.hpp"
#include "core/depths.hpp"
#include "engine/core/scene.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"

namespace ironmire {
namespace {

constexpr double kStartVspeed = 0.01;
constexpr double kFallAccelPerSecond = 9.8;  // spread over the steps of a second
constexpr double kPlayerReward = 150;
constexpr std::array<double, 4> kComputerReward = {50, 75, 150, 215};  // Easy .. Extreme
constexpr double kSinkPx = 3;

}  // namespace

double crate_reward(int side, int difficulty) {
  if (side == kPlayer) return kPlayerReward;
  if (side != kComputer) return 0;
  const int d = difficulty < 0 ? 0 : difficulty > 3 ? 3 : difficulty;
  return kComputerReward[static_cast<std::size_t>(d)];
}

void Crate::onCreate() {
  depth = depth::kCrate;
  setSprite(game().sprite("spr_crate"));
  mask = game().sprite("spr_crate_mask");
  imageIndex = kFalling;
  imageSpeed = 0;
  vspeed = kStartVspeed;
  fallAccel_ = kFallAccelPerSecond / scene().stepsPerSecond();
  collideWith(Ground::kType);
  setTimer(kGrant, kGrantSeconds * scene().stepsPerSecond());
}

bool Crate::holdForPause() {
  const BattleParts* parts = battle_parts(*this);
  const bool paused = parts && parts->flow->paused == 1;
  if (paused && !held_) {
    heldVspeed_ = vspeed;
    vspeed = 0;
    held_ = true;
  } else if (!paused && held_) {
    vspeed = heldVspeed_;
    held_ = false;
  }
  if (paused) holdTimer(kGrant);
  return paused;
}

void Crate::onStep() {
  if (holdForPause()) return;
  // The same order as the runtime's own gravity: the speed grows, then the crate moves by it.
  if (landed == 0)
    vspeed += fallAccel_;
  else
    settle();
}

void Crate::settle() {
  engine::Scene& s = scene();
  if (!s.placeMeeting(*this, x, y + 1, Ground::kType)) y += kSinkPx;
  // A crate sunk into a piece rises out of it; a piece is one block high, the scene bounds
  // the climb whatever the shapes.
  for (double climbed = 0; climbed < s.height && s.placeMeeting(*this, x, y, Ground::kType);
       ++climbed)
    y -= 1;
}

void Crate::onCollision(const engine::ObjectType&, engine::Instance&) {
  if (landed == 1 || held_) return;
  vspeed = 0;
  fallAccel_ = 0;
  landed = 1;
  imageIndex = kLanded;
  play_sfx(ironmire(*this), "snd_box_thud", sound_priority::kUnit);
}

void Crate::onTimer(int timer) {
  if (timer != kGrant) return;
  engine::Scene& s = scene();
  const auto* trench = static_cast<const Trench*>(s.nearest(x, y, Trench::kType));
  const int owner = trench ? trench->owner : kNobody;
  if (owner == kNobody) {
    setTimer(kGrant, kRetrySteps);
    return;
  }
  Ironmire& game = ironmire(*this);
  Battle& battle = game.battle();
  goldGive = crate_reward(owner, game.state().Difficulty);
  battle.sideOf(owner).earn(goldGive);
  pop_money(s, x, bounds().top, goldGive,
            owner == kPlayer ? message_colors::kYellow : message_colors::kDarkRed);
  play_sfx(game, "snd_crate_caught", sound_priority::kUnit);
  s.destroy(*this);
}

}  // namespace ironmire
