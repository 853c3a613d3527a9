// Instance: one thing in a scene. An object type is a class derived from Instance that overrides
// the handlers it needs; the scene calls them in the step's fixed order. Instances are created
// and destroyed only through their Scene, and are never copied.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/instance_id.hpp"
#include "engine/core/object_type.hpp"
#include "engine/geom/placement.hpp"
#include "engine/geom/rect.hpp"
#include "engine/gfx/color.hpp"

namespace engine {

class Game;
class Renderer;
class Scene;
class Sprite;

inline constexpr int kTimerCount = 12;
inline constexpr int kTimerOff = -1;

// Where an instance's pointer events are tested: through the camera, or in screen pixels
// (controls drawn on the overlay layer).
enum class PointerSpace { World, Screen };

// Aligned to a cache line, so that what the step's phases and the box queries read of every
// instance (the flags and motion in the first line, the shape in the second; see the fields)
// takes two lines, not three.
class alignas(64) Instance {
 private:
  // What every phase of a step reads first, together at the front, beside the vtable pointer:
  // a step touches every instance several times, and one cache line then serves them all.
  bool destroyed_ = false;
  bool active_ = true;
  // What the step's phases know of the instance: the step handlers its type does not have, that
  // it keeps still (keepStill), and that it is on the scene's list of instances with timers.
  static constexpr std::uint8_t kNoBeginStep = 1, kNoStep = 2, kNoEndStep = 4, kStill = 8,
                                kTimed = 16;
  std::uint8_t phases_ = 0;
  bool colliding_ = false;       // collisions_ is not empty: the collision phase reads only this
  std::uint16_t timerMask_ = 0;  // a bit per running timer, so idle instances cost nothing

 public:
  bool wantsPointer = false;        // set by types with pointer handlers
  bool wantsCollisionPass = false;  // set by types with onCollisionPass

  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  virtual ~Instance() = default;

  // --- handlers, in the order a step calls them -------------------------------------------
  virtual void onCreate() {}
  // The defaults of the three step handlers mark themselves as absent, so the scene stops
  // calling a type that has none. Hazard: an override must not call these base versions.
  virtual void onBeginStep() { phases_ |= kNoBeginStep; }
  virtual void onTimer(int /*timer*/) {}
  virtual void onPointerEnter() {}
  virtual void onPointerLeave() {}
  virtual void onPointerPress() {}
  virtual void onPointerRelease() {}
  virtual void onStep() { phases_ |= kNoStep; }
  // Called for each overlapping instance of a type registered with collideWith().
  virtual void onCollision(const ObjectType& /*with*/, Instance& /*other*/) {}
  // Runs in the collision phase, in the instance's turn, for types that set
  // wantsCollisionPass: one that finds what it meets by its own means (after any
  // collideWith events of its own).
  virtual void onCollisionPass() {}
  virtual void onEndStep() { phases_ |= kNoEndStep; }
  virtual void onDraw(Renderer& r) const;  // default: the sprite at its image settings
  virtual void onDrawOverlay(Renderer& /*r*/) const {}
  // Before the frame's surface is begun: drawing into the renderer's own pictures (the light
  // picture), never onto the surface.
  virtual void onDrawAhead(Renderer& /*r*/) const {}
  virtual void onSceneStart() {}
  virtual void onSceneEnd() {}
  virtual void onDestroy() {}

  // --- identity ----------------------------------------------------------------------------
  InstanceId id() const { return id_; }
  const ObjectType& type() const { return *type_; }
  bool isA(const ObjectType& t) const { return type_->isA(t); }
  Scene& scene() const { return *scene_; }
  Game& game() const;
  bool alive() const { return !destroyed_; }
  bool active() const { return active_ && !destroyed_; }

  // --- timers: each counts down one per step and fires once at zero -----------------------
  void setTimer(int timer, int steps) {
    timers_.at(static_cast<std::size_t>(timer)) = steps;
    const auto bit = static_cast<std::uint16_t>(1u << timer);
    timerMask_ = static_cast<std::uint16_t>(steps > 0 ? timerMask_ | bit : timerMask_ & ~bit);
    if (steps > 0 && !(phases_ & kTimed)) joinTimers();
  }
  int timer(int timer) const { return timers_.at(static_cast<std::size_t>(timer)); }
  // Puts a running timer back by one step: how a paused object keeps it from advancing.
  void holdTimer(int timer) {
    auto& t = timers_.at(static_cast<std::size_t>(timer));
    if (t > 0) ++t;
  }

  // Declares, for good, that the instance keeps still but where its own code moves it or sets
  // its frame (x, y, imageIndex): no speed or gravity (hspeed, vspeed and gravity stay 0), no
  // animation (imageSpeed stays 0, or there is no sprite), no collision events or pass. The
  // step's motion, collision and animation phases, which would do nothing to it, pass it by,
  // so a field of still scenery costs them nothing; its xprevious and yprevious are not kept.
  // Checked builds (no NDEBUG) stop the game on a still instance found otherwise.
  void keepStill() { phases_ |= kStill; }
  bool keepsStill() const { return phases_ & kStill; }

  // --- motion: speed and direction are a view of (hspeed, vspeed) --------------------------
  double speed() const;
  double direction() const;  // degrees, 0 right, 90 up
  void setSpeed(double pxPerStep);
  void setDirection(double degrees);
  void setMotion(double degrees, double pxPerStep);

  // --- collision registration and the instance's own shape --------------------------------
  void collideWith(const ObjectType& t) {
    collisions_.push_back(&t);
    colliding_ = true;
  }
  // Ends collision events with `t` (every registration of it), keeping the others' order.
  void stopColliding(const ObjectType& t) {
    std::erase(collisions_, &t);
    colliding_ = !collisions_.empty();
  }
  const std::vector<const ObjectType*>& collisionTypes() const { return collisions_; }
  // The mask sprite if set, else the drawn sprite; null means no shape.
  const Sprite* shapeSprite() const { return mask ? mask : sprite; }
  Placement placement() const;
  Placement placementAt(double atX, double atY) const;
  // Axis-aligned box of the shape at the current position (empty when there is no shape).
  Rect bounds() const;
  Rect boundsAt(double atX, double atY) const;

  // --- public built-in variables (read and written by the object's own handlers) ----------
  // In the order the step's phases and the box queries read them: the first line ends with the
  // motion, the second holds the shape and the frame (all a box is made of, with x and y),
  // the third who the instance is and what it collides with.
  double x = 0, y = 0;
  double xprevious = 0, yprevious = 0;
  double hspeed = 0, vspeed = 0;  // px per step
  double gravity = 0;             // px per step per step
  const Sprite* sprite = nullptr;
  const Sprite* mask = nullptr;  // collision shape override
  double imageIndex = 0;
  double imageSpeed = 1;  // frames per step; the sprite's speed is applied on set
  double imageXScale = 1, imageYScale = 1;
  double imageAngle = 0;

 private:
  friend class Scene;
  void joinTimers();  // onto the scene's list of instances with timers, once

  const ObjectType* type_ = nullptr;
  Scene* scene_ = nullptr;
  InstanceId id_;
  std::vector<const ObjectType*> collisions_;

 public:
  double xstart = 0, ystart = 0;
  double gravityDirection = 270;  // degrees; 270 is down
  double depth = 0;               // larger depth is drawn earlier (behind)
  bool visible = true;
  bool persistentDrawOrder = false;  // reserved

  double imageAlpha = 1;
  Color imageBlend = colors::kWhite;

  PointerSpace pointerSpace = PointerSpace::World;

  // Sets sprite, resets the frame and takes the sprite's animation speed.
  void setSprite(const Sprite* s);

 private:
  bool pointerInside_ = false;
  std::uint64_t creationSeq_ = 0;
  std::array<int, kTimerCount> timers_ = {kTimerOff, kTimerOff, kTimerOff, kTimerOff,
                                          kTimerOff, kTimerOff, kTimerOff, kTimerOff,
                                          kTimerOff, kTimerOff, kTimerOff, kTimerOff};
};

}  // namespace engine
