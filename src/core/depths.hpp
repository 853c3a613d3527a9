// Drawing depths of the battle: a larger depth is drawn earlier (further back).
#pragma once

namespace ironmire::depth {

inline constexpr double kBackdrop = 10000;  // mountains and hills (the sky is drawn first)

// The overlay runs in the same order as the world: the field's texts first, then the HUD with
// its pause and end panels, then the badge and the controls, so no text shows through a panel.
inline constexpr double kMessages = 9500;  // the mission title, floating messages, announcements
inline constexpr double kBanner = 9400;    // the tutorial or tip banner, over the messages
inline constexpr double kHud = 9000;       // money, clock, gauges, the pause and end panels

inline constexpr double kCloudsBack = 1000;  // the far cloud layer, behind every field object
inline constexpr double kBunker = 700;
inline constexpr double kControlPoint = 650;
inline constexpr double kBuildings = 600;  // camps, farmhouses, roosts
inline constexpr double kRiver = 520;
inline constexpr double kEarth = 500;
inline constexpr double kBones = 490;              // buried in the earth, over its tiles
inline constexpr double kGroundBeyondField = 450;  // the grass beyond a narrow field's ends
inline constexpr double kGround = 400;             // ground blocks and trenches
inline constexpr double kBridge = 390;
inline constexpr double kCrate = 300;  // a supply crate, in front of the ground, behind the units
inline constexpr double kParticlesBack = 100;  // dirt, flame jets, smoke and fog
inline constexpr double kCloudsFront = 100;
inline constexpr double kTreeBehind = 10;       // a tree behind the units
inline constexpr double kTreeInFront = -10;     // a tree in front of them
inline constexpr double kCornfield = -50;       // in front of the infantry it hides
inline constexpr double kParticlesFront = -90;  // flashes, blood, blasts, stars
inline constexpr double kRain = -95;            // the falling rain or snow, over the whole field
inline constexpr double kLighting = -1000;      // the light map, over everything of the world
inline constexpr double kController = -10000;

}  // namespace ironmire::depth
