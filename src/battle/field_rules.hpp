// The battle's FieldRules: the units' capture and roost rules (units/capture.*, roost_crew.*) and
// the trench click areas of the controls (ui/), joined into the one set the field's pieces ask
// through the parts.
#pragma once

#include "battlefield/field_rules.hpp"

namespace ironmire {

extern const FieldRules kBattleFieldRules;

}  // namespace ironmire
