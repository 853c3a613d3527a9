// The battle's FieldRules.
#include "battle/field_rules.hpp"

#include "battlefield/field_pieces.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "ui/battle_controls.hpp"
#include "units/capture.hpp"
#include "units/roost_crew.hpp"

namespace ironmire {
namespace {

// Each trench creates its click area at once, so the area follows it in creation order.
void trenchCreated(Trench& trench) {
  add_to_trench_list(ironmire(trench).battle(), trench.scene(), trench);
  trench.scene().create<TrenchButton>(trench.x, trench.y);
}

}  // namespace

const FieldRules kBattleFieldRules{&trenchCreated, &trench_step, &barbwire_step, &roost_built,
                                   &roost_fire};

}  // namespace ironmire
