// GroundProbe: a memo of the precise point tests that units make against the ground pieces
// several times a step (footing, trench and bank probes). Every ground piece stands on whole
// pixels at its art's own size, so a point's answer is the answer for the pixel it falls in.
// The memo keeps, for each pixel column of the field, the answers it has learnt in a 64-row
// window around the first row asked there; a change to a piece forgets the columns it covers.
// A piece off the pixel grid would break the pixel rule, so from such a piece on, every test
// goes straight to the scene.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace engine {
class Instance;
class Scene;
}  // namespace engine

namespace ironmire {

class GroundProbe {
 public:
  // The piece types a probe can ask for: all ground, plain blocks, trenches.
  enum class Kind : std::uint8_t { Ground, Barrier, Trench };
  static constexpr std::size_t kKinds = 3;

  // Whether a piece of `kind` covers the point, precisely: what Scene::collisionPoint answers.
  bool solid(const engine::Scene& scene, Kind kind, double x, double y);
  // Every change to a ground piece's shape, position or existence, with the piece as it is
  // after the change (and, for a removal, before it goes).
  void changed(const engine::Instance& piece);

  bool memoising() const { return onGrid_; }

 private:
  struct Column {
    std::int64_t top = 0;  // first row of the window
    bool placed = false;   // top is set
    std::array<std::uint64_t, kKinds> known{}, solid{};  // a bit per row of the window
  };
  Column* columnAt(std::int64_t px);

  bool onGrid_ = true;
  std::int64_t firstPx_ = 0;  // the pixel column of columns_[0]
  std::vector<Column> columns_;
};

}  // namespace ironmire
