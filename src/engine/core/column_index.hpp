// ColumnIndex: the broad phase of one exact-type bucket of a Scene. Instances' boxes are binned
// into vertical columns and their positions sorted by x; it only prunes candidates, the Scene's
// exact shape tests still decide every query. Knows nothing of types or of the step's order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/instance.hpp"

namespace engine {

struct ColumnConfig {
  double cellPx = 64;   // column width
  double slackPx = 0;   // the most an instance moves between a build and a query
  bool mobile = false;  // rebuilt on the first query of every step, not only after changes
  // Mobile indexes only: when >= 0, the index is rebuilt again on the first query of the
  // step's end-step phase and this is the most an instance moves in x within that phase.
  // Units move in their step handlers and only settle in the end step, so there a slack of
  // almost nothing lets a nearest-unit walk stop at once in a crowd.
  double endStepSlackPx = -1;
  // With endStepSlackPx only: when >= 0, the most an instance's position moves in x within the
  // end-step phase, for nearest walks, where that is less than its box may widen there (units
  // settle in y alone, though a dying one may change its picture). Below endStepSlackPx, it
  // lets a walk through a packed crowd stop at the nearest few instead of every one within
  // the box slack. Negative: endStepSlackPx bounds positions too.
  double endStepMoveSlackPx = -1;
  // The most an instance moves up or down between a build and a query, in any phase (before
  // the end step where endStepSlackYPx is set); a nearest-instance walk skips a bucket whose
  // heights lie farther than the best found. Infinite (the default): heights are not used.
  double slackYPx = std::numeric_limits<double>::infinity();
  // With endStepSlackPx only: when >= 0, the same within the end-step phase, for instances that
  // change their height only there (units follow the ground in their end step).
  double endStepSlackYPx = -1;
  // A bucket holding fewer instances than this (destroyed ones not yet reclaimed included) is
  // scanned instead: a mobile index is built again every step, and over a handful of instances
  // the build costs more than the scans it spares. The answers are the same, as the index only
  // prunes. A family of buckets is indexed whatever their sizes: a nearest walk over one index of
  // positions costs less than a look into every bucket, even over a few instances.
  std::size_t scanBelow = 0;
};

class ColumnIndex {
 public:
  explicit ColumnIndex(const ColumnConfig& config) : config_(config) {}

  const ColumnConfig& config() const { return config_; }

  // Whether build() must run before a query during `epoch` (a number that grows with each step,
  // and with the end-step phase where that has its own slack) on a bucket now holding
  // `itemCount` instances. Instances created since the build are left to the caller's scan
  // until the next epoch, or until they outnumber an eighth of the indexed ones, so mass
  // creation stays cheap.
  bool needsBuild(std::size_t itemCount, std::uint64_t epoch) const;
  // Indexes `items` (one bucket, in creation order) at their current boxes and positions;
  // queries until the next build allow for `slackPx` of movement, and nearest walks for
  // `moveSlackPx` of their positions' (the same when negative or larger) and `slackYPx` in
  // height (the config's slackYPx when negative). Destroyed instances are left out; inactive
  // ones stay in, queries check active().
  void build(std::span<Instance* const> items, std::uint64_t epoch, double slackPx,
             double moveSlackPx = -1, double slackYPx = -1);
  // The same for visitNear alone: only the positions are indexed, no box is asked for, and
  // collect and visitIn find nothing until a full build.
  void buildPositions(std::span<Instance* const> items, std::uint64_t epoch, double slackPx,
                      double moveSlackPx = -1, double slackYPx = -1);
  // Frees the contents; the next query rebuilds. Required whenever the bucket is compacted
  // (the index holds raw pointers) or an instance moved farther than the slack.
  void invalidate();
  // Bucket entries from this position on were created after the build: callers scan them.
  std::size_t builtCount() const { return builtCount_; }

  // Appends to `out`, in creation order and each once, the indexed instances whose box at the
  // build, widened by the slack, may reach `area` (left <= right, both finite; top <= bottom
  // where they are numbers). Where the height slack is finite the box is taken as growing by
  // the slack in height as in width, and moving by the height slack; else heights are not used.
  void collect(const Rect& area, std::vector<Instance*>& out) const;

  // Calls f(inst) on the indexed instances collect() would give for `area`, in no set order,
  // until f returns true; returns whether it did. For questions any one instance answers.
  template <class F>
  bool visitIn(const Rect& area, F&& f) const;

  // Calls visit(inst) for every indexed instance whose position could lie within the best
  // distance of (px, py) (finite), nearest in x first. bestD2 is the best squared distance so
  // far (infinity for none) and `visit` returns it updated; the walk stops once no remaining
  // instance can match it, by its x and by how far the point lies from the band of heights
  // the instances stood at when built (so ground units are not walked for a point in the sky).
  template <class Visit>
  void visitNear(double px, double py, double bestD2, Visit&& visit) const;

 private:
  struct Near {
    double x, y;
    std::uint32_t entry;
    std::uint32_t band = 0;
  };
  // Extra reach on every test: box edges and mask tests agree only up to rounding.
  static constexpr double kMarginPx = 1.0 / 64;
  static constexpr double kNever = std::numeric_limits<double>::infinity();

  // Clamped to [-1, columnCount_]. Compared before it is floored, which then is a truncation:
  // floor is a library call on the processors the game is built for, and every build and
  // query takes this twice a box.
  int columnOf(double x) const {
    const double c = (x - originPx_) * perColumn_;
    if (!(c >= 0)) return -1;  // NaN too
    if (c >= columnCount_) return columnCount_;
    return static_cast<int>(c);
  }
  // One entry in one column: its box at the build beside it, so that a query reads each
  // column's entries in a row instead of looking up every box.
  struct Cell {
    Rect box;
    std::uint32_t entry;
    std::int32_t first;  // its first column
  };
  // Whether a box at the build, widened by the slacks, stays clear of `area`: the columns only
  // bound it to a column's width. NaN edges keep it in.
  bool clearOf(const Rect& b, const Rect& area) const {
    const double reach = builtSlackPx_ + kMarginPx,
                 reachY = builtSlackPx_ + builtSlackYPx_ + kMarginPx;
    return b.left - reach > area.right || b.right + reach < area.left ||
           b.top - reachY > area.bottom || b.bottom + reachY < area.top;
  }
  // Sorts near_ into its bands and records them; inLastOrder: near_ holds every entry, in the
  // order the last build sorted them into.
  void bandNear(bool inLastOrder);
  static constexpr double kBandPx = 64;

  ColumnConfig config_;
  bool built_ = false;
  std::uint64_t builtEpoch_ = 0;
  double builtSlackPx_ = 0;
  double builtMoveSlackPx_ = 0;  // no more than builtSlackPx_
  double builtSlackYPx_ = 0;
  std::size_t builtCount_ = 0;

  std::vector<Instance*> entries_;         // creation order; an entry's number is its order
  std::vector<Rect> boxes_;                // per entry, at the build
  std::vector<std::int32_t> firstColumn_;  // per entry; -1 for the wide ones
  std::vector<std::uint32_t> wide_;        // entries in no column: non-finite or huge boxes
  double originPx_ = 0;                    // left edge of column 0
  double columnPx_ = 1;                    // at least cellPx; wider when the span is huge
  double perColumn_ = 1;                   // 1 / columnPx_: a division on every query costs
  int columnCount_ = 0;
  std::vector<std::uint32_t> columnStart_;  // columnCount_ + 1 offsets into columnEntries_
  std::vector<Cell> columnEntries_;         // each column's entries, ascending
  // The positions in bands of height: near_ holds each band's entries sorted by x, then
  // entry, band after band. A nearest walk takes the bands nearest the point first and skips
  // those farther than the best found (ground units for a point in the sky, and the reverse).
  // A band of many entries also holds a directory of its x span in cells of a few entries
  // each: a walk then finds where it starts by looking into one cell, not by a binary search
  // over thousands of positions scattered through memory.
  struct Band {
    std::uint32_t begin, end;     // its entries in near_
    double minY, maxY;            // the heights they stood at
    std::uint32_t cells = 0;      // 0: no directory
    std::uint32_t firstCell = 0;  // its cells' first in cellStart_
    double originX = 0, perCell = 0;
    // The cell of x: nondecreasing in x, as every rounded step of it is, and clamped to the
    // cells, so the entries of cells before x's lie before x and those of cells after it after.
    std::uint32_t cellOf(double x) const {
      const double c = (x - originX) * perCell;
      if (!(c >= 0)) return 0;
      return c >= cells - 1 ? cells - 1 : static_cast<std::uint32_t>(c);
    }
  };
  static constexpr std::uint32_t kDirectoryAbove = 64;  // a band of more entries has one
  static constexpr std::uint32_t kEntriesPerCell = 4;
  // Per band with a directory, cells + 1 places in near_: where each cell's entries begin, the
  // last the band's end.
  std::vector<std::uint32_t> cellStart_;
  void directBand(Band& band);
  static constexpr std::size_t kMostBands = 32;
  static constexpr std::size_t kPrefetchAhead = 4;  // per side, in a nearest walk
  std::vector<Near> near_;
  std::vector<Band> bands_;
  std::vector<std::uint32_t> oddNear_;  // entries at a non-finite position
  // The last build's entries and, where it put every one in near_, their order there: the next
  // build over the same entries starts from it. Kept through invalidate(); the entries only
  // compared, never read through (they may be gone).
  std::vector<Instance*> previousEntries_;
  std::vector<std::uint32_t> lastOrder_;
  std::vector<Near> reordered_;  // near_ put in that order
  mutable std::vector<std::uint32_t> scratch_;
  // A bit per entry, all clear between queries: a query over many columns and hundreds of
  // entries (a blast in a crowd) puts them in creation order by marking them.
  mutable std::vector<std::uint64_t> marks_;
  // build()'s working list, kept so that the builds of every step allocate nothing once grown.
  std::vector<std::uint32_t> buildCounts_;
  void buildImpl(std::span<Instance* const> items, std::uint64_t epoch, double slackPx,
                 double moveSlackPx, double slackYPx, bool withBoxes);
};

template <class F>
bool ColumnIndex::visitIn(const Rect& area, F&& f) const {
  if (entries_.empty()) return false;
  const double reach = builtSlackPx_ + kMarginPx;
  if (columnCount_ > 0) {
    const int c0 = std::max(0, columnOf(area.left - reach));
    const int c1 = std::min(columnCount_ - 1, columnOf(area.right + reach));
    for (int c = c0; c <= c1; ++c) {
      const auto i = static_cast<std::size_t>(c);
      for (std::uint32_t k = columnStart_[i]; k < columnStart_[i + 1]; ++k) {
        const Cell& cell = columnEntries_[k];
        // An entry spanning several columns is taken in the first of them the query covers.
        if (std::max(cell.first, c0) == c && !clearOf(cell.box, area) && f(*entries_[cell.entry]))
          return true;
      }
    }
  }
  for (std::uint32_t e : wide_)
    if (f(*entries_[e])) return true;
  return false;
}

template <class Visit>
void ColumnIndex::visitNear(double px, double py, double bestD2, Visit&& visit) const {
  for (std::uint32_t e : oddNear_) bestD2 = visit(*entries_[e]);
  const double reach = builtMoveSlackPx_ + kMarginPx;
  const double reachY = builtSlackYPx_ + kMarginPx;
  // Each band's least height difference from the point now, nearest band first. Left
  // unset past the bands there are: a walk runs several times a step for every unit.
  struct BandOrder {
    double dy2;
    std::uint32_t band;
  };
  std::array<BandOrder, kMostBands> order;
  std::size_t n = 0;
  for (std::uint32_t b = 0; b < bands_.size(); ++b) {
    const double below = bands_[b].minY - reachY - py, above = py - bands_[b].maxY - reachY;
    const double dy = below > 0 ? below : (above > 0 ? above : 0);
    std::size_t k = n++;
    for (; k > 0 && order[k - 1].dy2 > dy * dy; --k) order[k] = order[k - 1];
    order[k] = {dy * dy, b};
  }
  for (std::size_t k = 0; k < n; ++k) {
    const double dy2 = order[k].dy2;
    const Band& band = bands_[order[k].band];
    // Beyond this gap in x at the build, an instance is farther than the best now.
    auto beyond = [&](double gap) {
      const double dx = gap > reach ? gap - reach : 0;
      return dx * dx + dy2 > bestD2;
    };
    if (beyond(0)) break;  // this band and every later one lie farther than the best
    auto first = near_.begin() + band.begin, last = near_.begin() + band.end;
    if (band.cells > 0) {
      // The first entry at or past px lies in px's cell, or is the next cell's first.
      const std::uint32_t* start = cellStart_.data() + band.firstCell + band.cellOf(px);
      first = near_.begin() + start[0];
      last = near_.begin() + start[1];
    }
    std::size_t right = static_cast<std::size_t>(
        std::lower_bound(first, last, px, [](const Near& e, double x) { return e.x < x; }) -
        near_.begin());
    std::size_t left = right;  // next on the left is left - 1
    // In a crowd the walk visits dozens of instances scattered in memory: each side's next few
    // are asked for ahead of their turn, so their loads overlap.
    auto prefetch = [&](std::size_t at) { __builtin_prefetch(entries_[near_[at].entry]); };
    for (std::size_t ahead = 1; ahead <= kPrefetchAhead; ++ahead) {
      if (right + ahead - 1 < band.end) prefetch(right + ahead - 1);
      if (left >= band.begin + ahead) prefetch(left - ahead);
    }
    while (left > band.begin || right < band.end) {
      const double gapLeft = left > band.begin ? px - near_[left - 1].x : kNever;
      const double gapRight = right < band.end ? near_[right].x - px : kNever;
      if (gapLeft <= gapRight) {
        if (beyond(gapLeft)) break;  // the right side is no nearer
        --left;
        if (left >= band.begin + kPrefetchAhead) prefetch(left - kPrefetchAhead);
        bestD2 = visit(*entries_[near_[left].entry]);
      } else {
        if (beyond(gapRight)) break;
        if (right + kPrefetchAhead < band.end) prefetch(right + kPrefetchAhead);
        bestD2 = visit(*entries_[near_[right++].entry]);
      }
    }
  }
}

}  // namespace engine
