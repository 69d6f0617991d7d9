// Halftone dot filter. The square roots are paid once in halftone_init; a frame is integer
// only: 972 cells of at most four source reads and a short fill per dot row.
#include "fx3d/halftone.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/block_copy.h"

namespace fx3d {

namespace {

// A threshold always exceeds this: the smallest dot is the centre pixel alone.
inline constexpr int32_t THRESHOLD_BASE = 42;
// 128 / 3 as the double nearest to it; the entries' truncation depends on the exact value.
inline constexpr double DOT_SCALE = 42.666666666666664;
inline constexpr double DOT_RADIUS = 6.5;

struct CellColour {
  uint16_t rgb565;
  uint8_t dot_size;  // ramp value: the threshold less 42
};

// sum / n for a sum of n (1..4) bytes, as a multiply and a shift: the handheld's core has no
// divide instruction, and four library divisions per cell cost more than the rest of the cell.
inline constexpr std::array<uint32_t, 5> SAMPLE_RECIPROCAL = {0, 65536, 32768, 21846, 16384};
constexpr uint32_t divide_sum(uint32_t sum, int32_t n) { return (sum * SAMPLE_RECIPROCAL[std::size_t(n)]) >> 16; }
constexpr bool divide_sum_exact() {
  for (int32_t n = 1; n <= 4; ++n)
    for (uint32_t sum = 0; sum <= 255u * uint32_t(n); ++sum)
      if (divide_sum(sum, n) != sum / uint32_t(n)) return false;
  return true;
}
static_assert(divide_sum_exact());

// Averages the samples (cx - 6, cy - 6), (cx, cy - 6), (cx - 6, cy), (cx, cy) that lie in the
// image, rows first; alpha counts as a fourth channel of the brightness. `pixel(x, y)` reads
// the source.
template <typename Pixel>
CellColour sample_cell(const HalftoneTables& tables, const DotRamp& ramp, Pixel pixel, int32_t cx, int32_t cy) {
  const int32_t w = tables.width;
  uint32_t sum_b = 0, sum_g = 0, sum_r = 0, sum_a = 0, n = 0;
  for (const int32_t y : {cy - DOT_REACH, cy}) {
    if (y < 0) continue;
    if (y >= tables.height) break;
    for (const int32_t x : {cx - DOT_REACH, cx}) {
      if (x < 0) continue;
      if (x >= w) break;
      const uint32_t p = pixel(x, y);
      sum_b += p & 0xFF;
      sum_g += (p >> 8) & 0xFF;
      sum_r += (p >> 16) & 0xFF;
      sum_a += p >> 24;
      ++n;
    }
  }
  // (cx, cy) itself always lies inside: cx < W and cy <= H - 1.
  assert(n > 0);
  const uint32_t b = divide_sum(sum_b, n), g = divide_sum(sum_g, n), r = divide_sum(sum_r, n),
                 a = divide_sum(sum_a, n);
  const uint16_t colour = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  const uint32_t brightness = (b + g + r + a) >> 2;
  return {colour, ramp[brightness]};
}

#if !defined(__arm__) || defined(__ARM_FEATURE_UNALIGNED)
// Writes colour to the n (1..12) pixels at p with two stores of the widest size not above n,
// the second ending at p + n; where they overlap they write the same colour twice. A
// handful of instructions for any run instead of a loop with a store per pixel.
void fill_run(uint16_t* p, int32_t n, uint16_t colour) {
  assert(n >= 1 && n <= DOT_BOX);
  const uint64_t four = uint64_t{colour} * 0x0001000100010001u;  // colour in each 16-bit lane
  const uint32_t two = uint32_t(four);
  if (n >= 8) {
    std::memcpy(p, &four, sizeof four);
    std::memcpy(p + 4, &four, sizeof four);
    std::memcpy(p + n - 8, &four, sizeof four);
    std::memcpy(p + n - 4, &four, sizeof four);
  } else if (n >= 4) {
    std::memcpy(p, &four, sizeof four);
    std::memcpy(p + n - 4, &four, sizeof four);
  } else if (n >= 2) {
    std::memcpy(p, &two, sizeof two);
    std::memcpy(p + n - 2, &two, sizeof two);
  } else {
    *p = colour;
  }
}
#else
// Cores without unaligned stores would turn each store above into a library memcpy call: a
// pixel to reach a word boundary, then pairs of pixels in aligned 32-bit stores, then a last pixel.
void fill_run(uint16_t* p, int32_t n, uint16_t colour) {
  assert(n >= 1 && n <= DOT_BOX);
  using PixelPair [[gnu::may_alias]] = uint32_t;
  if (reinterpret_cast<uintptr_t>(p) % sizeof(PixelPair) != 0) {
    *p++ = colour;
    --n;
  }
  const uint32_t two = uint32_t{colour} * 0x00010001u;
  auto* pair = reinterpret_cast<PixelPair*>(p);
  for (; n >= 2; n -= 2) *pair++ = two;
  if (n != 0) *reinterpret_cast<uint16_t*>(pair) = colour;
}
#endif  // unaligned stores

// Draws the part of a dot on image rows y_begin..y_end - 1 (within the image) into `rows`,
// which holds those rows at the image's pitch: the dot box cut to them and to the image's
// columns, so the inner loop needs no edge tests.
void draw_dot_cut(const HalftoneTables& tables, uint16_t* rows, int32_t y_begin, int32_t y_end, int32_t cx, int32_t cy,
                  CellColour cell) {
  const int32_t w = tables.width;
  const auto& runs = tables.runs[cell.dot_size];
  const DotRun dot_rows = tables.rows[cell.dot_size];
  const int32_t r_first = std::max<int32_t>({y_begin - cy + DOT_REACH, dot_rows.first});
  const int32_t r_end = std::min<int32_t>({DOT_BOX, y_end - cy + DOT_REACH, dot_rows.end});
  const int32_t s_first = std::max<int32_t>(0, DOT_REACH - cx);
  const int32_t s_end = std::min(DOT_BOX, w - cx + DOT_REACH);
  for (int32_t r = r_first; r < r_end; ++r) {
    const int32_t first = std::max<int32_t>(runs[r].first, s_first);
    const int32_t end = std::min<int32_t>(runs[r].end, s_end);
    // Index of the box's column 0 on this row; it may lie left of the row, but the run is
    // cut to s_first, so every written index is inside the image.
    const int32_t row_base = (cy - DOT_REACH + r - y_begin) * w + (cx - DOT_REACH);
    if (first < end) fill_run(rows + row_base + first, end - first, cell.rgb565);
  }
}

void draw_dot(const HalftoneTables& tables, common::FrameBuffer destination, int32_t cx, int32_t cy, CellColour cell) {
  const int32_t w = tables.width;
  const auto& runs = tables.runs[cell.dot_size];
  const DotRun rows = tables.rows[cell.dot_size];
  if (cx >= DOT_REACH && cx + DOT_BOX - DOT_REACH <= w) {
    // The box's columns lie inside the image (all but the cells at its left and right edges):
    // at most its rows are cut, and the runs need no clipping.
    const int32_t r_first = std::max<int32_t>(rows.first, DOT_REACH - cy);
    const int32_t r_end = std::min<int32_t>(rows.end, tables.height - cy + DOT_REACH);
    if (r_first >= r_end) return;
    uint16_t* row = destination.data() + (cy - DOT_REACH + r_first) * w + (cx - DOT_REACH);
    for (int32_t r = r_first; r < r_end; ++r, row += w) {
      fill_run(row + runs[r].first, runs[r].end - runs[r].first, cell.rgb565);
    }
    return;
  }
  draw_dot_cut(tables, destination.data(), 0, tables.height, cx, cy, cell);
}

}  // namespace

void halftone_init(HalftoneTables& tables, int32_t width, int32_t height) {
  // The source and destination are the show's 320 x 240 buffers; a larger size would make
  // the filter run past them.
  tables.width = std::clamp<int32_t>(width, 0, common::FRAME_WIDTH);
  tables.height = std::clamp<int32_t>(height, 0, common::FRAME_HEIGHT);
  for (int32_t r = 0; r < DOT_BOX; ++r) {
    for (int32_t s = 0; s < DOT_BOX; ++s) {
      const int32_t i = r - DOT_REACH;
      const int32_t j = s - DOT_REACH;
      const double d = std::sqrt(double(i * i + j * j));
      tables.table[r][s] = d > DOT_RADIUS ? DOT_NONE : int32_t((d + 0.25) * DOT_SCALE);
    }
  }
  for (int32_t v = 0; v < int32_t(std::size(tables.runs)); ++v) {
    const int32_t threshold = v + THRESHOLD_BASE;
    for (int32_t r = 0; r < DOT_BOX; ++r) {
      // A pixel is painted where its entry is not DOT_NONE (-1, below every threshold, so
      // tested first) and lies below the threshold.
      int32_t first = DOT_BOX, end = 0, count = 0;
      for (int32_t s = 0; s < DOT_BOX; ++s) {
        const int32_t d = tables.table[r][s];
        if (d == DOT_NONE || d >= threshold) continue;
        first = std::min(first, s);
        end = s + 1;
        ++count;
      }
      assert(count == 0 || count == end - first);
      tables.runs[v][r] = count == 0 ? DotRun{0, 0} : DotRun{int8_t(first), int8_t(end)};
    }
    // The disc is convex, so its non-empty rows are consecutive; the centre row never is empty.
    int32_t row_first = DOT_BOX, row_end = 0;
    for (int32_t r = 0; r < DOT_BOX; ++r) {
      if (tables.runs[v][r].end == 0) continue;
      row_first = std::min(row_first, r);
      row_end = r + 1;
    }
    tables.rows[v] = DotRun{int8_t(row_first), int8_t(row_end)};
  }
}

DotRamp halftone_ramp(int32_t gain) {
  DotRamp ramp;
  for (int32_t k = 0; k < int32_t(std::size(ramp)); ++k) {
    // 64 bits and a floor of 0 only matter for gains the show never passes.
    const int64_t v = (int64_t{k} * gain) >> 8;
    ramp[std::size_t(k)] = uint8_t(std::clamp<int64_t>(v, 0, 255));
  }
  return ramp;
}

void halftone_draw(common::FrameBuffer destination, const uint32_t* source, int32_t gain,
                   const HalftoneTables& tables) {
  const DotRamp ramp = halftone_ramp(gain);
  const int32_t w = tables.width;
  const int32_t h = tables.height;
  if (h <= 0 || w <= 0) return;
  assert(source != nullptr);
  const auto read = [source, w](int32_t x, int32_t y) { return source[y * w + x]; };
  for (int32_t band = 0, cy = 0; cy <= h - 1; ++band, cy += DOT_PITCH) {
    // Odd bands are shifted by half a pitch (4 pixels) for the hexagonal pattern.
    for (int32_t cx = (band & 1) * DOT_PITCH / 2; cx < w; cx += DOT_PITCH) {
      draw_dot(tables, destination, cx, cy, sample_cell(tables, ramp, read, cx, cy));
    }
  }
}

namespace {

// Row y's slot in a HalftoneCover, or -1 for a row the filter never samples: a table, as the
// core has no divide instruction and every sample looks its row up.
inline constexpr std::array<int8_t, common::FRAME_HEIGHT> cover_slot = [] {
  std::array<int8_t, common::FRAME_HEIGHT> slots{};
  for (int32_t y = 0; y < common::FRAME_HEIGHT; ++y) {
    slots[std::size_t(y)] = y % DOT_PITCH == 0                ? int8_t(2 * (y / DOT_PITCH))
                            : (y + DOT_REACH) % DOT_PITCH == 0 ? int8_t(2 * ((y + DOT_REACH) / DOT_PITCH) - 1)
                                                               : int8_t(-1);
  }
  return slots;
}();
static_assert(cover_slot[0] == 0 && cover_slot[3] == 1 && cover_slot[9] == 2 && cover_slot[237] == COVER_ROWS - 1);

// The dot colours of one band of cells, at most one a DOT_PITCH across the frame.
inline constexpr int32_t BAND_CELLS = (common::FRAME_WIDTH + DOT_PITCH - 1) / DOT_PITCH;
using BandCells = std::array<CellColour, BAND_CELLS>;

}  // namespace

void halftone_cover_span(HalftoneCover& cover, int32_t y, int32_t x_first, int32_t x_last) {
  assert(y >= 0 && y < common::FRAME_HEIGHT && x_first >= 0 && x_first <= x_last && x_last < common::FRAME_WIDTH);
  const int32_t slot = cover_slot[std::size_t(y)];
  if (slot < 0) return;
  std::array<uint32_t, COVER_WORDS>& row = cover.bits[std::size_t(slot)];
  const int32_t first_word = x_first / 32, last_word = x_last / 32;
  const uint32_t first_mask = ~0u << (x_first % 32);
  const uint32_t last_mask = ~0u >> (31 - x_last % 32);
  if (first_word == last_word) {
    row[std::size_t(first_word)] |= first_mask & last_mask;
    return;
  }
  row[std::size_t(first_word)] |= first_mask;
  for (int32_t i = first_word + 1; i < last_word; ++i) row[std::size_t(i)] = ~0u;
  row[std::size_t(last_word)] |= last_mask;
}

void halftone_draw_cut(common::FrameBuffer destination, const uint32_t* picture, const HalftoneCover& cover,
                       int32_t gain, const HalftoneTables& tables, HalftoneScratch& scratch) {
  const DotRamp ramp = halftone_ramp(gain);
  const int32_t w = tables.width;
  const int32_t h = tables.height;
  if (h <= 0 || w <= 0) return;
  assert(picture != nullptr);
  const auto read = [&](int32_t x, int32_t y) -> uint32_t {
    const uint32_t word = cover.bits[std::size_t(cover_slot[std::size_t(y)])][std::size_t(x / 32)];
    return (word >> (x % 32)) & 1 ? 0 : picture[y * w + x];
  };
#if !defined(__arm__)
  // Hosts whose caches allocate on writes gain nothing from the strips: the frame cleared
  // and the dots drawn into it whole, as halftone_draw does, in fewer instructions.
  std::fill(destination.begin(), destination.begin() + std::ptrdiff_t(w) * h, uint16_t{0});
  for (int32_t band = 0, cy = 0; cy <= h - 1; ++band, cy += DOT_PITCH) {
    for (int32_t cx = (band & 1) * DOT_PITCH / 2; cx < w; cx += DOT_PITCH) {
      draw_dot(tables, destination, cx, cy, sample_cell(tables, ramp, read, cx, cy));
    }
  }
  (void)scratch;
#else
  const auto sample_band = [&](int32_t band, BandCells& cells) {
    int32_t i = 0;
    for (int32_t cx = (band & 1) * DOT_PITCH / 2; cx < w; cx += DOT_PITCH) {
      cells[std::size_t(i++)] = sample_cell(tables, ramp, read, cx, band * DOT_PITCH);
    }
  };
  // Strip k holds rows 9k..9k + 8: the lower rows of band k's dots, then the upper rows of
  // band k + 1's, drawn in that order as halftone_draw draws them.
  static_assert(HALFTONE_STRIP_ROWS == DOT_PITCH && DOT_BOX - DOT_REACH <= DOT_PITCH && DOT_REACH < DOT_PITCH);
  const int32_t bands = (h - 1) / DOT_PITCH + 1;
  BandCells upper{}, lower{};
  sample_band(0, upper);
  for (int32_t band = 0; band < bands; ++band) {
    const int32_t y_begin = band * DOT_PITCH;
    const int32_t y_end = std::min(h, y_begin + HALFTONE_STRIP_ROWS);
    std::swap(upper, lower);  // lower: this band's cells, upper: the next band's
    const bool next = band + 1 < bands;
    if (next) sample_band(band + 1, upper);
    uint16_t* strip = scratch.strip.data();
    const std::size_t strip_bytes = std::size_t(y_end - y_begin) * std::size_t(w) * sizeof(uint16_t);
    common::block_fill16(strip, 0, strip_bytes / sizeof(uint16_t));
    for (int32_t b = band, i = 0; b <= band + int32_t(next); ++b, i = 0) {
      const BandCells& cells = b == band ? lower : upper;
      for (int32_t cx = (b & 1) * DOT_PITCH / 2; cx < w; cx += DOT_PITCH) {
        draw_dot_cut(tables, strip, y_begin, y_end, cx, b * DOT_PITCH, cells[std::size_t(i++)]);
      }
    }
    common::block_copy(destination.data() + y_begin * w, strip, strip_bytes);
  }
#endif
}

}  // namespace fx3d
