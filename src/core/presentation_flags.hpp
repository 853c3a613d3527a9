// PresentationFlags: the battle's look that more than one object reads: rain and night (the
// backdrop darkens, rivers slow units by them), and the window size last seen by the clock.
#pragma once

namespace ironmire {

struct PresentationFlags {
  int isRaining = 0;  // written by the weather
  int night = 0;      // written by the lighting controller at its creation
  int prevDeviceWidth = 0, prevDeviceHeight = 0;
};

}  // namespace ironmire
