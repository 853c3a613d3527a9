// GroundProbe: per-column answer windows, their forgetting, the pass-through for fields off
// the pixel grid, and the audit against a scan of the scene that checked builds run always.
#include "battlefield/ground_probe.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "battlefield/field_pieces.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"

namespace ironmire {
namespace {

// One row for each bit of the 64-bit known and solid words; a taller window would need wider
// words.
constexpr std::int64_t kWindowRows = 64;
constexpr std::int64_t kRowsAboveFirst = 32;  // the window reaches this far above the first ask
// Columns are kept for a field at most this wide; beyond, points go to the scene.
constexpr std::int64_t kMaxColumns = std::int64_t{1} << 20;
// Bounds the coordinates before they are cast to whole pixels.
constexpr double kMaxMemoPx = 1 << 26;

const engine::ObjectType& typeOf(GroundProbe::Kind kind) {
  switch (kind) {
    case GroundProbe::Kind::Barrier:
      return Barrier::kType;
    case GroundProbe::Kind::Trench:
      return Trench::kType;
    case GroundProbe::Kind::Ground:
      break;
  }
  return Ground::kType;
}

// %g keeps six significant digits and drops trailing zeros: 656 prints as "656", 1234567 as
// "1.23457e+06".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

int frameOf(const engine::Instance& piece) {
  const engine::Sprite* s = piece.shapeSprite();
  return s ? s->frameAt(piece.imageIndex) : 0;
}

// "Trench at (320, 656) frame 1"
std::string describe(const engine::Instance& piece) {
  return std::string(piece.type().name()) + " at (" + number(piece.x) + ", " + number(piece.y) +
         ") frame " + std::to_string(frameOf(piece));
}

// floor(v) for |v| below kMaxMemoPx: the truncation, one less below zero off a whole number.
// The library's floor is a call on the processors the game is built for, and every probe takes
// two.
std::int64_t floorOf(double v) {
  const auto t = static_cast<std::int64_t>(v);
  return static_cast<double>(t) > v ? t - 1 : t;
}

// Whether the box covers part of the pixel column.
bool reaches(const engine::Rect& box, std::int64_t px) {
  const auto col = static_cast<double>(px);
  // Column 10 spans 10 up to 11, so a box starting at 10.5 reaches it and one starting at 11 does
  // not.
  return box.left < col + 1 && box.right > col;
}

}  // namespace

inline GroundProbe::Column* GroundProbe::columnAt(std::int64_t px) {
  // Held: px - firstPx_ is below the size unsigned only when it lies in [0, size).
  const auto at = static_cast<std::uint64_t>(px - firstPx_);
  if (at < columns_.size()) [[likely]]
    return &columns_[at];
  return grownTo(px);
}

// Inlined into solid(): the units ask it several times a step each.
[[gnu::always_inline]] inline bool GroundProbe::answer(const engine::Scene& scene, Kind kind,
                                                       double x, double y) {
  const auto ask = [&] { return scene.collisionPointAny(x, y, typeOf(kind), true); };
  if (!onGrid_ || !(std::abs(x) < kMaxMemoPx && std::abs(y) < kMaxMemoPx)) return ask();
  const std::int64_t px = floorOf(x), py = floorOf(y);
  Column* c = columnAt(px);
  if (!c) return ask();
  Window* w = nullptr;
  std::int64_t row = 0;
  for (Window& window : c->windows) {
    if (!window.placed) {
      window.top = py - kRowsAboveFirst;
      window.placed = true;
    }
    row = py - window.top;
    if (row >= 0 && row < kWindowRows) {
      w = &window;
      break;
    }
  }
  if (!w) return ask();
  const std::uint64_t bit = std::uint64_t{1} << row;
  const auto k = static_cast<std::size_t>(kind);
  if (w->known[k] & bit) return (w->solid[k] & bit) != 0;
  const bool answer = ask();
  w->known[k] |= bit;
  if (answer) w->solid[k] |= bit;
  return answer;
}

bool GroundProbe::solid(const engine::Scene& scene, Kind kind, double x, double y) {
  const bool solidHere = answer(scene, kind, x, y);
#if IRONMIRE_GROUND_CHECKS
  // Checked builds compare every answer with a scan and stop at the first difference, close to the
  // change that caused it.
  if (const std::string fault = faultIn(scene, kind, x, y, solidHere); !fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::fflush(stderr);
    std::abort();
  }
#endif
  return solidHere;
}

// Asks through answer() and so fills the window just as solid() does, but hands the fault back as
// text; empty means the two agree.
std::string GroundProbe::audit(const engine::Scene& scene, Kind kind, double x, double y) {
  return faultIn(scene, kind, x, y, answer(scene, kind, x, y));
}

std::string GroundProbe::faultIn(const engine::Scene& scene, Kind kind, double x, double y,
                                 bool answered) const {
  const engine::ObjectType& type = typeOf(kind);
  // Uses the scan and not collisionPoint, which filled the window, so an answer is not confirmed
  // by its own source.
  const bool truth = scene.collisionPointScanned(x, y, type, true) != nullptr;
  if (truth == answered) return {};
  const auto px = static_cast<std::int64_t>(std::floor(x));
  std::string fault = "ground probe out of step with the scene at pixel column " +
                      std::to_string(px) + " (point " + number(x) + ", " + number(y) + ", " +
                      std::string(type.name()) + "): the probe answers " +
                      (answered ? "solid" : "clear") + ", a scan of the scene " +
                      (truth ? "solid" : "clear") + "; pieces over the column:";
  bool any = false;
  scene.each(type, [&](const engine::Instance& piece) {
    if (!reaches(piece.bounds(), px)) return;
    fault += (any ? ", " : " ") + describe(piece);
    any = true;
  });
  if (!any) fault += " none";
#if IRONMIRE_GROUND_CHECKS
  for (std::size_t slot = 0; slot < announced_.size(); ++slot) {
    const Announced& was = announced_[slot];
    // The recorded generation is part of the id, so a newer instance in the same slot is not
    // compared with the old one's record.
    const engine::Instance* piece = scene.findEvenInactive(
        engine::InstanceId{static_cast<std::uint32_t>(slot), was.generation});
    if (!piece) continue;
    const engine::Placement now = piece->placement(), then = was.placement;
    const bool same = piece->shapeSprite() == was.shape && frameOf(*piece) == was.frame &&
                      now.x == then.x && now.y == then.y && now.originX == then.originX &&
                      now.originY == then.originY && now.xscale == then.xscale &&
                      now.yscale == then.yscale && now.angleDeg == then.angleDeg;
    if (same) continue;
    fault += "; changed since its last ground_changed: " + describe(*piece) + ", announced at (" +
             number(then.x) + ", " + number(then.y) + ") frame " + std::to_string(was.frame);
    if (piece->shapeSprite() != was.shape) fault += " with another shape";
  }
#endif
  return fault + ". Every change to a ground piece goes through ground_changed.";
}

GroundProbe::Column* GroundProbe::grownTo(std::int64_t px) {
  if (columns_.empty()) firstPx_ = px;
  const auto size = static_cast<std::int64_t>(columns_.size());
  if (px < firstPx_ || px >= firstPx_ + size) {
    // Grow to take the column in, with room to spare on that side.
    const std::int64_t lo = std::min(firstPx_, px - (px < firstPx_ ? 1024 : 0));
    const std::int64_t hi = std::max(firstPx_ + size, px + 1 + (px >= firstPx_ + size ? 1024 : 0));
    if (hi - lo > kMaxColumns) return nullptr;
    std::vector<Column> grown(static_cast<std::size_t>(hi - lo));
    std::copy(columns_.begin(), columns_.end(), grown.begin() + (firstPx_ - lo));
    columns_.swap(grown);
    firstPx_ = lo;
  }
  return &columns_[static_cast<std::size_t>(px - firstPx_)];
}

void GroundProbe::changed(const engine::Instance& piece) {
  const auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
  const engine::Placement p = piece.placement();
  // A fractional place or origin, a scale or a turn lets solidity change within one pixel. From
  // then on answer() passes every question to the scene, and this function never turns the windows
  // back on.
  if (!whole(p.x) || !whole(p.y) || !whole(p.originX) || !whole(p.originY) || p.xscale != 1 ||
      p.yscale != 1 || p.angleDeg != 0)
    onGrid_ = false;
  const engine::Rect box = piece.bounds();
  forgetOver(box);
  const engine::InstanceId id = piece.id();
  if (id.slot >= announced_.size()) {
    // A dead piece beyond the table was never recorded, so there is no earlier box to forget.
    if (!piece.alive()) return;
    announced_.resize(id.slot + 1);
  }
  Announced& now = announced_[id.slot];
  // A piece moved from 320 to 352 leaves stale answers over its old columns, so those are
  // forgotten too. A purely vertical move needs no second pass, because whole columns are dropped.
  if (now.generation == id.generation) {
    const engine::Rect& before = now.box;
    if (before.left != box.left || before.right != box.right) forgetOver(before);
  }
  if (!piece.alive()) {
    // Cleared so that the slot's next user does not inherit this box.
    now = Announced{};
    return;
  }
  now.generation = id.generation;
  now.box = box;
#if IRONMIRE_GROUND_CHECKS
  now.shape = piece.shapeSprite();
  now.frame = frameOf(piece);
  now.placement = p;
#endif
}

void GroundProbe::forgetOver(const engine::Rect& box) {
  if (!(std::isfinite(box.left) && std::isfinite(box.right))) {
    // columnAt sets firstPx_ afresh at the next ask when it finds the columns empty.
    columns_.clear();  // a piece nowhere in particular: forget everything
    return;
  }
  // One column of slack on each side: a box edge and the pixel it lands in agree only so far.
  const auto size = static_cast<std::int64_t>(columns_.size());
  // With firstPx_ 300, a box from 320 to 352 gives indexes 19 to 53, which are pixels 319 to 353.
  // A box wholly outside the kept columns leaves from above to, and the loop does nothing.
  const std::int64_t from = std::max<std::int64_t>(
      0, static_cast<std::int64_t>(std::floor(std::max(box.left, -kMaxMemoPx))) - 1 - firstPx_);
  const std::int64_t to = std::min<std::int64_t>(
      size - 1,
      static_cast<std::int64_t>(std::ceil(std::min(box.right, kMaxMemoPx))) + 1 - firstPx_);
  // A fresh Column is not placed, so the next ask also chooses its window anew.
  for (std::int64_t i = from; i <= to; ++i) columns_[static_cast<std::size_t>(i)] = Column{};
}

}  // namespace ironmire
