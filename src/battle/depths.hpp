// Drawing depths of the battle: a larger depth is drawn earlier (further back).
#pragma once

namespace ironmire::depth {

inline constexpr double kBackdrop = 10000;  // mountains and hills (the sky is drawn first)
inline constexpr double kClouds = 9000;
inline constexpr double kBunker = 700;
inline constexpr double kControlPoint = 650;
inline constexpr double kBuildings = 600;   // camps, farmhouses, roosts
inline constexpr double kRiver = 520;
inline constexpr double kEarth = 500;
inline constexpr double kGround = 400;      // ground blocks and trenches
inline constexpr double kBridge = 390;
inline constexpr double kCornfield = -50;   // in front of the infantry it hides
inline constexpr double kController = -10000;

}  // namespace ironmire::depth
