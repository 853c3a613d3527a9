// The unit family tree: every unit is a Token, on the player's side a PToken and on the
// computer's an EToken. Queries by these types include every unit family.
#pragma once

#include "engine/core/object_type.hpp"

namespace ironmire {

inline constexpr engine::ObjectType kTokenType{"Token"};
inline constexpr engine::ObjectType kPTokenType{"PToken", &kTokenType};
inline constexpr engine::ObjectType kETokenType{"EToken", &kTokenType};

}  // namespace ironmire
