// The roots of the unit family tree: every unit is a Token, on the player's side a PToken and
// on the computer's an EToken. Queries by these types include every unit family; kept here so
// any folder, the field's pieces among them, can tell a unit's side without the units' headers.
#pragma once

#include "engine/core/object_type.hpp"

namespace ironmire {

inline constexpr engine::ObjectType kTokenType{"Token"};
inline constexpr engine::ObjectType kPTokenType{"PToken", &kTokenType};
inline constexpr engine::ObjectType kETokenType{"EToken", &kTokenType};

}  // namespace ironmire
