// Runs the game in a window until the player quits.
#pragma once

#include "app/options.hpp"

namespace ironmire {

// Returns the process exit status.
int runWindowed(const AppOptions& options);

}  // namespace ironmire
