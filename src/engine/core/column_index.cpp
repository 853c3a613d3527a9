// ColumnIndex: building the columns and the x-sorted positions, and gathering candidates.
#include "engine/core/column_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/resort.hpp"

namespace engine {
namespace {

// Instances created since the build that a query may scan before the index is rebuilt
// within the same step, at the least.
constexpr std::size_t kFreshBeforeRebuild = 64;
// A box over more columns than this is kept apart and offered to every query.
constexpr int kMaxColumnsPerEntry = 256;
// Fewer candidates than this from several columns are sorted into creation order; more are
// marked, one bit per entry.
constexpr std::size_t kSortBelow = 128;

}  // namespace

bool ColumnIndex::needsBuild(std::size_t itemCount, std::uint64_t epoch) const {
  if (!built_) return true;
  if (config_.mobile && builtEpoch_ != epoch) return true;
  const std::size_t fresh = itemCount - builtCount_;
  if (fresh == 0) return false;
  return builtEpoch_ != epoch || fresh > std::max(kFreshBeforeRebuild, builtCount_ / 8);
}

void ColumnIndex::invalidate() {
  built_ = false;
  builtCount_ = 0;
  entries_.clear();
  boxes_.clear();
  firstColumn_.clear();
  wide_.clear();
  columnStart_.clear();
  columnEntries_.clear();
  near_.clear();
  bands_.clear();
  cellStart_.clear();
  oddNear_.clear();
  columnCount_ = 0;
}

void ColumnIndex::bandNear(bool inLastOrder) {
  if (near_.empty()) return;
  double minY = kNever, maxY = -kNever;
  for (const Near& n : near_) {
    minY = std::min(minY, n.y);
    maxY = std::max(maxY, n.y);
  }
  // Bands of 64 px, or wider where the heights spread too far for kMostBands of them.
  const double bandPx = std::max(kBandPx, (maxY - minY) / (kMostBands - 1));
  // Heights at or above minY: the truncation is the floor.
  for (Near& n : near_)
    n.band = static_cast<std::uint32_t>(std::min<double>(kMostBands - 1, (n.y - minY) / bandPx));
  // No two share an entry, so the order is whole, and the same from any starting order.
  const auto less = [](const Near& a, const Near& b) {
    if (a.band != b.band) return a.band < b.band;
    return a.x != b.x ? a.x < b.x : a.entry < b.entry;
  };
  if (inLastOrder)
    resort(near_, less);
  else
    std::sort(near_.begin(), near_.end(), less);
  for (std::uint32_t k = 0; k < near_.size(); ++k) {
    const Near& n = near_[k];
    if (bands_.empty() || n.band != near_[bands_.back().begin].band) {
      bands_.push_back({k, k + 1, n.y, n.y});
    } else {
      Band& band = bands_.back();
      band.end = k + 1;
      band.minY = std::min(band.minY, n.y);
      band.maxY = std::max(band.maxY, n.y);
    }
  }
  for (Band& band : bands_) directBand(band);
}

void ColumnIndex::directBand(Band& band) {
  const std::uint32_t count = band.end - band.begin;
  if (count <= kDirectoryAbove) return;
  const double from = near_[band.begin].x, to = near_[band.end - 1].x;
  if (!(to > from)) return;  // all at one x: a binary search finds it at once
  band.cells = count / kEntriesPerCell;
  band.originX = from;
  band.perCell = band.cells / (to - from);
  band.firstCell = static_cast<std::uint32_t>(cellStart_.size());
  std::uint32_t k = band.begin;
  for (std::uint32_t c = 0; c < band.cells; ++c) {
    while (k < band.end && band.cellOf(near_[k].x) < c) ++k;
    cellStart_.push_back(k);
  }
  cellStart_.push_back(band.end);
}

void ColumnIndex::build(std::span<Instance* const> items, std::uint64_t epoch, double slackPx,
                        double moveSlackPx, double slackYPx) {
  buildImpl(items, epoch, slackPx, moveSlackPx, slackYPx, true);
}

void ColumnIndex::buildPositions(std::span<Instance* const> items, std::uint64_t epoch,
                                 double slackPx, double moveSlackPx, double slackYPx) {
  buildImpl(items, epoch, slackPx, moveSlackPx, slackYPx, false);
}

void ColumnIndex::buildImpl(std::span<Instance* const> items, std::uint64_t epoch, double slackPx,
                            double moveSlackPx, double slackYPx, bool withBoxes) {
  previousEntries_.swap(entries_);  // compared below, never read through
  invalidate();
  built_ = true;
  builtEpoch_ = epoch;
  builtSlackPx_ = slackPx;
  builtMoveSlackPx_ = moveSlackPx >= 0 ? std::min(moveSlackPx, slackPx) : slackPx;
  builtSlackYPx_ = slackYPx >= 0 ? slackYPx : config_.slackYPx;
  builtCount_ = items.size();

  std::vector<Rect>& boxes = boxes_;
  boxes.reserve(items.size());
  double minLeft = std::numeric_limits<double>::infinity();
  double maxRight = -std::numeric_limits<double>::infinity();
  for (Instance* inst : items) {
    if (!inst->alive()) continue;
    const auto e = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(inst);
    if (withBoxes) {
      const Rect box = inst->bounds();
      boxes.push_back(box);
      if (std::isfinite(box.left) && std::isfinite(box.right) && box.left <= box.right) {
        minLeft = std::min(minLeft, box.left);
        maxRight = std::max(maxRight, box.right);
      }
    }
    if (std::isfinite(inst->x) && std::isfinite(inst->y)) {
      near_.push_back({inst->x, inst->y, e});
    } else {
      oddNear_.push_back(e);  // visited by every walk; never nearer than a finite one
    }
  }
  // The same entries as the last build, every one at a finite position then and now: they are
  // put in the last build's order to be sorted, which a step's moves leave nearly right.
  const bool inLastOrder =
      oddNear_.empty() && lastOrder_.size() == near_.size() && entries_ == previousEntries_;
  if (inLastOrder) {
    reordered_.clear();
    for (std::uint32_t e : lastOrder_) reordered_.push_back(near_[e]);  // near_[e] is entry e's
    near_.swap(reordered_);
  }
  bandNear(inLastOrder);
  lastOrder_.clear();
  if (oddNear_.empty())
    for (const Near& n : near_) lastOrder_.push_back(n.entry);
  if (!withBoxes) return;  // no columns: entries are in neither them nor wide_

  firstColumn_.assign(entries_.size(), -1);
  if (minLeft <= maxRight) {
    // Scattered boxes must not make the column array outgrow the instances.
    const double spanPx = maxRight - minLeft;
    const double maxColumns = 1024.0 + 4.0 * static_cast<double>(entries_.size());
    originPx_ = minLeft;
    columnPx_ = config_.cellPx;
    if (spanPx / columnPx_ >= maxColumns) columnPx_ = spanPx / maxColumns;
    perColumn_ = 1 / columnPx_;
    columnCount_ = static_cast<int>(std::min(maxColumns, std::floor(spanPx / columnPx_))) + 1;
  }

  std::vector<std::uint32_t>& counts = buildCounts_;
  counts.assign(static_cast<std::size_t>(columnCount_), 0);
  for (std::uint32_t e = 0; e < entries_.size(); ++e) {
    const Rect& box = boxes[e];
    const int c0 = columnOf(box.left), c1 = columnOf(box.right);
    if (c0 < 0 || c1 >= columnCount_ || c1 < c0 || c1 - c0 >= kMaxColumnsPerEntry) {
      wide_.push_back(e);
      continue;
    }
    firstColumn_[e] = c0;
    for (int c = c0; c <= c1; ++c) ++counts[static_cast<std::size_t>(c)];
  }
  columnStart_.assign(static_cast<std::size_t>(columnCount_) + 1, 0);
  for (int c = 0; c < columnCount_; ++c) {
    const auto i = static_cast<std::size_t>(c);
    columnStart_[i + 1] = columnStart_[i] + counts[i];
  }
  columnEntries_.resize(columnStart_.back());
  std::vector<std::uint32_t>& fill = buildCounts_;  // the counts are spent: each column's cursor
  fill.assign(columnStart_.begin(), columnStart_.end() - 1);
  for (std::uint32_t e = 0; e < entries_.size(); ++e) {
    if (firstColumn_[e] < 0) continue;
    const int c1 = columnOf(boxes[e].right);
    for (int c = firstColumn_[e]; c <= c1; ++c)
      columnEntries_[fill[static_cast<std::size_t>(c)]++] = {boxes_[e], e, firstColumn_[e]};
  }
}

void ColumnIndex::collect(const Rect& area, std::vector<Instance*>& out) const {
  if (entries_.empty()) return;
  const double reach = builtSlackPx_ + kMarginPx;
  int c0 = 0, c1 = -1;
  if (columnCount_ > 0) {
    c0 = std::max(0, columnOf(area.left - reach));
    c1 = std::min(columnCount_ - 1, columnOf(area.right + reach));
  }
  auto column = [&](int c) {
    const auto i = static_cast<std::size_t>(c);
    return std::span<const Cell>(columnEntries_.data() + columnStart_[i],
                                 columnStart_[i + 1] - columnStart_[i]);
  };
  if (c0 == c1 && wide_.empty()) {
    for (const Cell& cell : column(c0))
      if (!clearOf(cell.box, area)) out.push_back(entries_[cell.entry]);
    return;
  }
  // An entry spanning several columns is taken in the first of them the query covers, so each
  // is taken once; then put in creation order, which is the entries' order.
  scratch_.clear();
  for (int c = c0; c <= c1; ++c)
    for (const Cell& cell : column(c))
      if (std::max(cell.first, c0) == c && !clearOf(cell.box, area)) scratch_.push_back(cell.entry);
  scratch_.insert(scratch_.end(), wide_.begin(), wide_.end());
  if (scratch_.size() < kSortBelow) {
    std::sort(scratch_.begin(), scratch_.end());
    for (std::uint32_t e : scratch_) out.push_back(entries_[e]);
    return;
  }
  // Many: marked in a bit per entry and read back in order, the marks cleared as they are read.
  marks_.resize((entries_.size() + 63) / 64);
  std::size_t firstWord = marks_.size(), lastWord = 0;
  for (std::uint32_t e : scratch_) {
    const std::size_t w = e / 64;
    marks_[w] |= std::uint64_t{1} << (e % 64);
    firstWord = std::min(firstWord, w);
    lastWord = std::max(lastWord, w);
  }
  for (std::size_t w = firstWord; w <= lastWord; ++w) {
    for (std::uint64_t bits = marks_[w]; bits != 0; bits &= bits - 1)
      out.push_back(entries_[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
    marks_[w] = 0;
  }
}

}  // namespace engine
