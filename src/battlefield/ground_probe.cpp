// GroundProbe: per-column answer windows, their forgetting, and the pass-through for fields
// off the pixel grid.
#include "battlefield/ground_probe.hpp"

#include <algorithm>
#include <cmath>

#include "battlefield/field_pieces.hpp"
#include "engine/core/scene.hpp"

namespace ironmire {
namespace {

constexpr std::int64_t kWindowRows = 64;
constexpr std::int64_t kRowsAboveFirst = 32;  // the window reaches this far above the first ask
// Columns are kept for a field at most this wide; beyond, points go to the scene.
constexpr std::int64_t kMaxColumns = std::int64_t{1} << 20;
constexpr double kMaxMemoPx = 1 << 26;

const engine::ObjectType& typeOf(GroundProbe::Kind kind) {
  switch (kind) {
    case GroundProbe::Kind::Barrier: return Barrier::kType;
    case GroundProbe::Kind::Trench: return Trench::kType;
    case GroundProbe::Kind::Ground: break;
  }
  return Ground::kType;
}

}  // namespace

bool GroundProbe::solid(const engine::Scene& scene, Kind kind, double x, double y) {
  const auto ask = [&] { return scene.collisionPoint(x, y, typeOf(kind), true) != nullptr; };
  if (!onGrid_ || !(std::abs(x) < kMaxMemoPx && std::abs(y) < kMaxMemoPx)) return ask();
  const auto px = static_cast<std::int64_t>(std::floor(x));
  const auto py = static_cast<std::int64_t>(std::floor(y));
  Column* c = columnAt(px);
  if (!c) return ask();
  if (!c->placed) {
    c->top = py - kRowsAboveFirst;
    c->placed = true;
  }
  const std::int64_t row = py - c->top;
  if (row < 0 || row >= kWindowRows) return ask();
  const std::uint64_t bit = std::uint64_t{1} << row;
  const auto k = static_cast<std::size_t>(kind);
  if (c->known[k] & bit) return (c->solid[k] & bit) != 0;
  const bool answer = ask();
  c->known[k] |= bit;
  if (answer) c->solid[k] |= bit;
  return answer;
}

GroundProbe::Column* GroundProbe::columnAt(std::int64_t px) {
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
  if (!whole(p.x) || !whole(p.y) || !whole(p.originX) || !whole(p.originY) || p.xscale != 1 ||
      p.yscale != 1 || p.angleDeg != 0)
    onGrid_ = false;
  const engine::Rect box = piece.bounds();
  if (!(std::isfinite(box.left) && std::isfinite(box.right))) {
    columns_.clear();  // a piece nowhere in particular: forget everything
    return;
  }
  // One column of slack on each side: a box edge and the pixel it lands in agree only so far.
  const auto size = static_cast<std::int64_t>(columns_.size());
  const std::int64_t from = std::max<std::int64_t>(
      0, static_cast<std::int64_t>(std::floor(std::max(box.left, -kMaxMemoPx))) - 1 - firstPx_);
  const std::int64_t to = std::min<std::int64_t>(
      size - 1,
      static_cast<std::int64_t>(std::ceil(std::min(box.right, kMaxMemoPx))) + 1 - firstPx_);
  for (std::int64_t i = from; i <= to; ++i) columns_[static_cast<std::size_t>(i)] = Column{};
}

}  // namespace ironmire
