// Mask builders (alpha, box, polygon scan conversion) and the cropped bit storage.
#include "engine/geom/mask.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine {
namespace {

// Builds pixel masks from alpha bytes, whole frames or polygons, and answers whether a pixel or
// part of a row is solid. Each builder allocates a zeroed bit grid for the whole frame, sets bits
// in it, and calls crop() last, which counts the solid pixels and shrinks the storage to their
// bounding box. Until then the box is the whole frame and rows start at column 0; afterwards the
// queries must subtract left_ and top_ to find a bit.
constexpr int kWordBits = 64;
// Polygon points farther out than this are treated as malformed: the crossing arithmetic
// could overflow and a sprite frame is never near that size.
constexpr double kMaxPolygonCoordPx = 1e9;

// Rounds up: 64 bits need one word, 65 need two and 0 need none.
int wordsFor(int bits) {
  return (bits + kWordBits - 1) / kWordBits;
}

// Bits [from, from + count) of a word, count in 1..64.
std::uint64_t bitRange(int from, int count) {
  // Shifting a 64-bit value by 64 is undefined, so a full word gets its own case. Callers keep
  // from + count within 64; from 3 with count 2 gives binary 11000.
  const std::uint64_t ones =
      count == kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  return ones << from;
}

// Pixel columns [first, last) whose centres px + 0.5 lie in [lo, hi), clamped to [0, w).
void centresWithin(double lo, double hi, int w, int& first, int& last) {
  // With lo 1.5 and hi 3.5 this gives first 1 and last 3: centre 1.5 is in, centre 3.5 is out.
  // Clamping while still in double keeps the casts to int within range.
  const double a = std::clamp(std::ceil(lo - 0.5), 0.0, static_cast<double>(w));
  const double b = std::clamp(std::ceil(hi - 0.5), 0.0, static_cast<double>(w));
  first = static_cast<int>(a);
  last = static_cast<int>(b);
}

}  // namespace

// The initialisers rely on the members' declaration order: sizes first, then the box and stride
// derived from them, then the storage, whose words start at zero.
Mask::Mask(int w, int h)
    : widthPx_(std::max(w, 0)),
      heightPx_(std::max(h, 0)),
      right_(widthPx_),
      bottom_(heightPx_),
      strideWords_(wordsFor(widthPx_)),
      bits_(static_cast<std::size_t>(strideWords_) * static_cast<std::size_t>(heightPx_)) {}

Mask Mask::fromAlpha(int w, int h, const std::uint8_t* rgba, int alphaThreshold) {
  Mask m(w, h);
  if (rgba) {
    for (int py = 0; py < m.heightPx_; ++py) {
      const std::uint8_t* row = rgba + static_cast<std::size_t>(py) * m.widthPx_ * 4;
      std::uint64_t* out = m.bits_.data() + static_cast<std::size_t>(py) * m.strideWords_;
      for (int px = 0; px < m.widthPx_; ++px) {
        if (row[px * 4 + 3] >= alphaThreshold)
          out[px / kWordBits] |= std::uint64_t{1} << (px % kWordBits);
      }
    }
  }
  m.crop();
  return m;
}

Mask Mask::box(int w, int h) {
  Mask m(w, h);
  for (int py = 0; py < m.heightPx_; ++py) m.setSpan(py, 0, m.widthPx_);
  m.crop();
  return m;
}

Mask Mask::fromPolygon(int w, int h, std::span<const Vec2> points) {
  Mask m(w, h);
  // A NaN coordinate fails the <= comparison, so it is rejected here along with infinities.
  const bool inRange = std::all_of(points.begin(), points.end(), [](Vec2 p) {
    return std::abs(p.x) <= kMaxPolygonCoordPx && std::abs(p.y) <= kMaxPolygonCoordPx;
  });
  if (points.size() >= 3 && inRange) {
    std::vector<double> crossings;
    for (int py = 0; py < m.heightPx_; ++py) {
      const double yc = py + 0.5;
      crossings.clear();
      for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 p = points[i];
        const Vec2 q = points[(i + 1) % points.size()];
        // Half-open in y, so a vertex on the scanline is crossed once and a horizontal edge never.
        if ((p.y <= yc) != (q.y <= yc)) {
          // The test above guarantees p.y and q.y differ, so the division is never by zero. An
          // edge from (0, 0) to (4, 4) crosses yc = 1.5 at x = 1.5.
          crossings.push_back(p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y));
        }
      }
      std::sort(crossings.begin(), crossings.end());
      // A closed outline changes sides an even number of times, so sorted crossings pair up as
      // entry and exit: 1.5, 3.5, 6, 8 fills columns 1-2 and 6-7.
      for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
        int first = 0, last = 0;
        centresWithin(crossings[k], crossings[k + 1], m.widthPx_, first, last);
        m.setSpan(py, first, last);
      }
    }
  }
  m.crop();
  return m;
}

// Works word by word: columns 60 to 70 set four bits in word 0 and six in word 1. Nothing is
// bounds-checked, so callers pass clamped columns.
void Mask::setSpan(int py, int x0, int x1) {
  std::uint64_t* row = bits_.data() + static_cast<std::size_t>(py) * strideWords_;
  while (x0 < x1) {
    const int bit = x0 % kWordBits;
    const int count = std::min(kWordBits - bit, x1 - x0);
    row[x0 / kWordBits] |= bitRange(bit, count);
    x0 += count;
  }
}

void Mask::crop() {
  int minX = widthPx_, maxX = -1, minY = heightPx_, maxY = -1;
  std::size_t count = 0;
  for (int py = 0; py < bottom_ - top_; ++py) {
    const std::uint64_t* row = bits_.data() + static_cast<std::size_t>(py) * strideWords_;
    for (int wi = 0; wi < strideWords_; ++wi) {
      if (!row[wi]) continue;
      count += static_cast<std::size_t>(std::popcount(row[wi]));
      minX = std::min(minX, wi * kWordBits + std::countr_zero(row[wi]));
      // If the highest set bit of word 0 is bit 10, countl_zero is 53 and 63 - 53 gives 10.
      maxX = std::max(maxX, wi * kWordBits + kWordBits - 1 - std::countl_zero(row[wi]));
      minY = std::min(minY, py);
      maxY = std::max(maxY, py);
    }
  }
  solidCount_ = count;
  if (count == 0) {
    left_ = top_ = right_ = bottom_ = strideWords_ = 0;
    bits_ = {};
    return;
  }
  // Builders always work on the whole frame, so stored coordinates are frame coordinates here.
  const int newStride = wordsFor(maxX - minX + 1);
  std::vector<std::uint64_t> cropped(static_cast<std::size_t>(newStride) * (maxY - minY + 1));
  for (int py = minY; py <= maxY; ++py) {
    const std::uint64_t* src = bits_.data() + static_cast<std::size_t>(py) * strideWords_;
    std::uint64_t* dst = cropped.data() + static_cast<std::size_t>(py - minY) * newStride;
    for (int wi = 0; wi < newStride; ++wi) {
      const int from = minX + wi * kWordBits;
      const int q = from / kWordBits, r = from % kWordBits;
      std::uint64_t v = src[q] >> r;
      // For minX 70, q is 1 and r is 6: the low 58 bits come from word 1 and the top 6 from word
      // 2. The guards avoid a shift by 64 and a read past the row's end.
      if (r != 0 && q + 1 < strideWords_) v |= src[q + 1] << (kWordBits - r);
      dst[wi] = v;
    }
    // Bits past maxX are already zero: maxX is the row maximum over all rows.
  }
  left_ = minX;
  top_ = minY;
  right_ = maxX + 1;
  bottom_ = maxY + 1;
  // Changed only after the copy loop, which still steps through the old rows by the old stride.
  strideWords_ = newStride;
  bits_ = std::move(cropped);
}

Rect Mask::localBounds() const {
  return {static_cast<double>(left_), static_cast<double>(top_), static_cast<double>(right_),
          static_cast<double>(bottom_)};
}

bool Mask::solidAt(int px, int py) const {
  if (px < left_ || px >= right_ || py < top_ || py >= bottom_) return false;
  const int x = px - left_;
  const std::uint64_t word = bits_[static_cast<std::size_t>(py - top_) * strideWords_ +
                                   static_cast<std::size_t>(x / kWordBits)];
  return (word >> (x % kWordBits)) & 1;
}

bool Mask::anySolidInRow(int py, int x0, int x1) const {
  if (py < top_ || py >= bottom_) return false;
  // Clips the range to the stored box and makes it relative to left_. A range that misses the box
  // ends with x0 >= x1, so the loop is skipped and the answer is false.
  x0 = std::max(x0, left_) - left_;
  x1 = std::min(x1, right_) - left_;
  const std::uint64_t* row = bits_.data() + static_cast<std::size_t>(py - top_) * strideWords_;
  while (x0 < x1) {
    const int bit = x0 % kWordBits;
    const int count = std::min(kWordBits - bit, x1 - x0);
    if (row[x0 / kWordBits] & bitRange(bit, count)) return true;
    x0 += count;
  }
  return false;
}

}  // namespace engine
