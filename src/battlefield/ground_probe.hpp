// GroundProbe: a memo of the precise point tests that units make against the ground pieces
// several times a step (footing, trench and bank probes). Every ground piece stands on whole
// pixels at its art's own size, so a point's answer is the answer for the pixel it falls in.
// The memo keeps, for each pixel column of the field, the answers it has learnt in two 64-row
// windows, around the first row asked there and the first outside that; a change to a piece forgets
// the columns it covers and covered. A piece off the pixel grid would break the pixel rule, so from
// such a piece on, every test goes straight to the scene.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/instance_id.hpp"
#include "engine/geom/placement.hpp"

#if !defined(IRONMIRE_GROUND_CHECKS)
#if defined(NDEBUG)
#define IRONMIRE_GROUND_CHECKS 0
#else
// Checked builds (the Debug and sanitizer builds) hold every answer up against a scan of the
// scene and stop the game on a difference, so a change that missed ground_changed fails the
// tests. Define IRONMIRE_GROUND_CHECKS=1 to check in an optimised build.
#define IRONMIRE_GROUND_CHECKS 1
#endif
#endif

namespace engine {
class Instance;
class Scene;
class Sprite;
}  // namespace engine

namespace ironmire {

class GroundProbe {
 public:
  // The piece types a probe can ask for: all ground, plain blocks, trenches.
  enum class Kind : std::uint8_t { Ground, Barrier, Trench };
  static constexpr std::size_t kKinds = 3;

  // Whether a piece of `kind` covers the point, precisely: what Scene::collisionPoint answers.
  bool solid(const engine::Scene& scene, Kind kind, double x, double y);
  // The memo's half of a change to a ground piece's shape, position or existence, with the
  // piece as it is after the change (and, for a removal, before it goes): forgets the columns
  // the piece covers now and those it covered when last announced. Only ground_changed calls
  // it: that call keeps the scene's column index right as well.
  void changed(const engine::Instance& piece);

  // The probe's answer for the point held up against a scan of the scene, in any build: empty
  // when they agree, else the fault, naming the pixel column, the kind and the pieces there.
  // Checked builds run it on every answer of solid() and abort on a fault.
  std::string audit(const engine::Scene& scene, Kind kind, double x, double y);

  bool memoising() const { return onGrid_; }

 private:
  // A cache line each: a probe reads the one window its row falls in.
  struct alignas(64) Window {
    std::int64_t top = 0;                                // its first row
    bool placed = false;                                 // top is set
    std::array<std::uint64_t, kKinds> known{}, solid{};  // a bit per row
  };
  // Two windows: the first around the first row asked, the second around the first row asked
  // outside it (units probe at their feet and again well above or below them, at a trench's
  // floor or a bank's top).
  struct Column {
    std::array<Window, 2> windows;
  };
  // A live piece as last announced: its box (a moved piece leaves those columns too) and, in
  // checked builds, its shape, so a fault can name a piece that changed without a word.
  struct Announced {
    std::uint32_t generation = 0;  // of the piece in this slot; 0: none
    engine::Rect box;
#if IRONMIRE_GROUND_CHECKS
    const engine::Sprite* shape = nullptr;
    int frame = 0;
    engine::Placement placement;
#endif
  };
  bool answer(const engine::Scene& scene, Kind kind, double x, double y);
  Column* columnAt(std::int64_t px);  // null past the most columns kept
  Column* grownTo(std::int64_t px);   // columnAt for a column not yet held
  void forgetOver(const engine::Rect& box);
  // Empty when `answered` is what a scan of the scene gives for the point, else the fault.
  std::string faultIn(const engine::Scene& scene, Kind kind, double x, double y,
                      bool answered) const;

  bool onGrid_ = true;
  std::int64_t firstPx_ = 0;  // the pixel column of columns_[0]
  std::vector<Column> columns_;
  // By the piece's slot: a flat table, so the field's pieces lie as close in memory as before.
  std::vector<Announced> announced_;
};

}  // namespace ironmire
