// Boot: reads config.ini, sizes the window (the whole display, capped, on the first run),
// applies full screen, gives every later scene its view, and goes on to the main menu.
#pragma once

#include "engine/core/instance.hpp"

namespace ironmire {

class Boot final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"Boot"};
  void onCreate() override;
};

// The largest window the first run picks.
inline constexpr int kFirstRunMaxWidth = 2560;
inline constexpr int kFirstRunMaxHeight = 1440;

}  // namespace ironmire
