// PresentationFlags: the battle's look that more than one object reads: night (the backdrop
// darkens), and the window size last seen by the clock. Rain is the battle's (Battle::raining).
#pragma once

namespace ironmire {

struct PresentationFlags {
  int night = 0;  // written by the lighting controller at its creation
  int prevDeviceWidth = 0, prevDeviceHeight = 0;
};

}  // namespace ironmire
