// Capture: trenches changing hands, the flip and its pay, the places in TrenchList, the bite of
// fortified trenches and wire.
#include "units/capture.hpp"

#include <algorithm>
#include <vector>

#include "battlefield/barbwire.hpp"
#include "battlefield/buildings.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/battle_parts.hpp"
#include "core/unit_sweep.hpp"
#include "core/unit_types.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/geom/placement.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"
#include "units/vehicles.hpp"

namespace ironmire {
namespace {

// Links units to the trenches and wire they stand on, one step at a time. A trench step gathers
// the units in its area into the trench's own list; that list first decides the owner and then who
// is bitten, so the bite already goes by the new owner. The flip comes last, when owner and
// lastOwner differ. Wire uses the same wound roll, and inserting a trench shifts the places units
// remember.
constexpr double kTrenchPay = 200;
constexpr double kLookAheadPx = 446;

// Whether the two instances' exact shapes overlap.
bool shapesTouch(const engine::Instance& a, const engine::Instance& b) {
  const engine::Sprite* sa = a.shapeSprite();
  const engine::Sprite* sb = b.shapeSprite();
  // A missing sprite or one without a mask touches nothing, so such a unit is not bitten.
  if (!sa || !sb || sa->maskKind == engine::MaskKind::None ||
      sb->maskKind == engine::MaskKind::None)
    return false;
  const engine::Mask* ma = sa->mask(sa->frameAt(a.imageIndex));
  const engine::Mask* mb = sb->mask(sb->frameAt(b.imageIndex));
  return ma && mb && engine::masksOverlap(*ma, a.placement(), *mb, b.placement());
}

// Clears rally, silently, of every unit of a side that an advance order reaches.
void clearRally(engine::Scene& s, int side) {
  for (const engine::ObjectType* t : rallied_types(side))
    s.each(*t, [](engine::Instance& i) { static_cast<Token&>(i).rally = 0; });
}

}  // namespace

void add_to_trench_list(Battle& state, engine::Scene& scene, const Trench& trench) {
  const auto index = static_cast<int>(state.addTrench(scene, trench));
  // A trench added at the end shifts no other, so no remembered place needs to move.
  const bool appended = index + 1 == static_cast<int>(state.TrenchList.size());
  if (appended) return;
  scene.each(kTokenType, [&](engine::Instance& i) {
    auto& unit = static_cast<Token&>(i);
    // With a new trench inserted at place 1, a unit remembering 1 now remembers 2, and one
    // remembering 0 is left alone.
    if (unit.lastTrench >= index) ++unit.lastTrench;
  });
}

void trench_step(Trench& trench, const BattleParts& parts) {
  engine::Scene& s = trench.scene();
  // One look at the units in the area serves the capture and the fortified trench's bite.
  std::vector<engine::Instance*>& inside = trench.unitsHere;
  parts.sweep->unitsIn(s, trench.captureArea(), inside);
  bool players = false, computers = false;
  // One unit of each side sets both flags, and then neither branch below runs: a contested trench
  // keeps its owner, as an empty one does.
  for (const engine::Instance* u : inside) (u->isA(kPTokenType) ? players : computers) = true;
  const double gy = ground_line_y(s.height);
  if (players && !computers && trench.owner != kPlayer) {
    trench.owner = kPlayer;
    // A trench at x 1000 searches around 1446. If the trench just taken is itself the nearest to
    // that point, it is already the player's and no rally is cleared.
    const auto* ahead =
        static_cast<const Trench*>(s.nearest(trench.x + kLookAheadPx, gy, Trench::kType));
    if (ahead && ahead->owner == kComputer) clearRally(s, kPlayer);
  }
  if (computers && !players && trench.owner != kComputer) {
    trench.owner = kComputer;
    const auto* ahead =
        static_cast<const Trench*>(s.nearest(trench.x - kLookAheadPx, gy, Trench::kType));
    if (ahead && ahead->owner == kPlayer) clearRally(s, kComputer);
  }
  // The capture area reaches past the pit's lips; the bite only those touching the trench.
  if (trench.level >= 2)
    for (engine::Instance* unit : inside)
      if (shapesTouch(*unit, trench)) barbwire_damage(trench, trench.owner, *unit);
  if (trench.owner != trench.lastOwner) flip_trench(trench);
}

// Reads the taker from trench.owner, so the new owner must be set before the call. An owner that
// is neither side gets no pop-up or pay, but the trench is still reset.
void flip_trench(Trench& trench) {
  Ironmire& game = ironmire(trench);
  Battle& battle = game.battle();
  engine::Scene& s = trench.scene();
  const double popX = trench.x + Trench::kWidthPx / 2, popY = trench.y - 24;
  if (trench.owner == kPlayer) {
    s.create<TextPop>(popX, popY, "Trench won!", message_colors::kYellow);
    battle.player.earn(kTrenchPay);
    s.create<TextPop>(popX + 56, popY + 20, "+200", message_colors::kYellow, true);
    play_sfx(game, "snd_trench_won", sound_priority::kSting);
    hold_troops(s);
  } else if (trench.owner == kComputer) {
    s.create<TextPop>(popX, popY, "Trench lost!", message_colors::kDarkRed);
    battle.computer.earn(kTrenchPay);
    s.create<TextPop>(popX + 56, popY + 20, "+200", message_colors::kDarkRed, true);
    play_sfx(game, "snd_trench_lost", sound_priority::kSting);
  }
  trench.reset_trench();
  camp_update(s);
  buildable_update(s);
}

void barbwire_step(Barbwire& wire, const BattleParts& parts) {
  parts.sweep->unitsIn(wire.scene(), wire.bounds(), wire.unitsHere);
  for (engine::Instance* unit : wire.unitsHere) barbwire_damage(wire, wire.owner, *unit);
  // Each enemy tank on it flattens it a little more; gun tanks do not.
  for (engine::Instance* unit : wire.unitsHere) {
    // An earlier tank in this same list may have finished the wire, so the loop stops once it is
    // gone.
    if (!wire.alive()) break;
    if (unit->isA(Tank::kPlayerType) || unit->isA(Tank::kComputerType))
      if (static_cast<Token*>(unit)->owner != wire.owner) wire.crush();
  }
}

void barbwire_damage(engine::Instance& hurter, int owner, engine::Instance& unit) {
  auto& token = static_cast<Token&>(unit);
  // Friends leave before the roll and draw no random number.
  if (token.owner == owner) return;
  engine::Random& random = hurter.game().random();
  // At 60 steps per second odds is 31 and the roll runs 0 to 30, so an enemy is wounded about
  // twice a second.
  const int odds = hurter.scene().stepsPerSecond() / 2 + 1;
  if (random.wholeUpTo(odds - 1) == 0)
    token.tokenHealth -= static_cast<double>(random.wholeRange(1, 6));
}

}  // namespace ironmire
