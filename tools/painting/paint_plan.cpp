// Greedy stroke planner for the painting scene. Integer arithmetic and our own generator
// throughout, so a build on any machine emits the same table.
#include "paint_plan.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace tools {
namespace {

constexpr int TILE = 8;  // error bookkeeping for sampling, in 8 x 8 pixel tiles
constexpr int TILES_X = PAINT_WIDTH / TILE, TILES_Y = PAINT_HEIGHT / TILE;
constexpr int32_t LEVEL_MAX = PAINT_GREY_MAX >> 2;  // a stroke's pull is grey >> 2: 0..61
static_assert(PAINT_WIDTH % TILE == 0 && PAINT_HEIGHT % TILE == 0);
static_assert(LEVEL_MAX == 61);
constexpr int MAX_REFINED = 8;

// xorshift32: small, fast, and the same sequence everywhere.
struct Generator {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int32_t below(int32_t n) { return int32_t(next() % uint32_t(n)); }
};

struct Rect {
  int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};

// Change of the canvas's total absolute error if the rectangle is laid with the best level.
struct Score {
  int64_t delta = 0;
  int32_t level = 0;
};

Rect clamp_to_table(Rect r) {
  return {std::clamp(r.x, PAINT_X_MIN, PAINT_X_MAX), std::clamp(r.y, PAINT_Y_MIN, PAINT_Y_MAX),
          std::clamp(r.w, PAINT_SIZE_MIN, PAINT_SIZE_MAX), std::clamp(r.h, PAINT_SIZE_MIN, PAINT_SIZE_MAX)};
}

// The canvas under construction. For each pixel it keeps what a stroke needs to know:
// pull[p] = target - ((3 v) >> 2), so a stroke of level k leaves the pixel |k - pull| away
// from its target, and miss[p] = |v - target|, the pixel's error now.
class Planner {
 public:
  explicit Planner(const GreyImage& target) : target_(target), canvas_(PAINT_PIXELS, 0) {
    pull_.resize(PAINT_PIXELS);
    miss_.resize(PAINT_PIXELS);
    for (int p = 0; p < PAINT_PIXELS; ++p) refresh_pixel(p);
    for (int ty = 0; ty < TILES_Y; ++ty)
      for (int tx = 0; tx < TILES_X; ++tx) refresh_tile(tx, ty);
  }

  // Best level for the rectangle and the error change it brings. For one pixel the error
  // after a stroke of level k is |k - pull|; over the rectangle that sum is convex in k, so a
  // histogram of the pulls and one sweep over the 62 levels find the least.
  Score evaluate(Rect r) const {
    const int left = std::max(r.x, 0), right = std::min(r.x + r.w, PAINT_WIDTH - 1);
    const int top = std::max(r.y, 0), bottom = std::min(r.y + r.h, PAINT_HEIGHT - 1);
    if (left > right || top > bottom) return {};
    std::array<int32_t, LEVEL_MAX + 3> count{};  // [0]: pull < 0, [k + 1]: pull k, [last]: pull > 61
    int64_t abs_pull = 0, miss = 0;
    for (int y = top; y <= bottom; ++y) {
      const int16_t* pull = pull_.data() + y * PAINT_WIDTH;
      const uint8_t* row_miss = miss_.data() + y * PAINT_WIDTH;
      for (int x = left; x <= right; ++x) {
        const int32_t d = pull[x];
        abs_pull += d < 0 ? -d : d;
        miss += row_miss[x];
        ++count[std::size_t(std::clamp(d, -1, LEVEL_MAX + 1) + 1)];
      }
    }
    const int64_t n = int64_t{right - left + 1} * (bottom - top + 1);
    // error(0) = sum |pull|; error(k + 1) = error(k) + (pixels with pull <= k) - (the rest).
    int64_t error = abs_pull, best = abs_pull, at_or_below = count[0];
    int32_t level = 0;
    for (int32_t k = 0; k < LEVEL_MAX; ++k) {
      at_or_below += count[std::size_t(k) + 1];
      error += 2 * at_or_below - n;
      if (error < best) best = error, level = k + 1;
    }
    return {best - miss, level};
  }

  void lay(Rect r, int32_t level) {
    const int left = std::max(r.x, 0), right = std::min(r.x + r.w, PAINT_WIDTH - 1);
    const int top = std::max(r.y, 0), bottom = std::min(r.y + r.h, PAINT_HEIGHT - 1);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        const int p = y * PAINT_WIDTH + x;
        canvas_[std::size_t(p)] = uint8_t(level + ((3 * canvas_[std::size_t(p)]) >> 2));
        refresh_pixel(p);
      }
    }
    for (int ty = top / TILE; ty <= bottom / TILE; ++ty)
      for (int tx = left / TILE; tx <= right / TILE; ++tx) refresh_tile(tx, ty);
  }

  // A pixel drawn with probability proportional to its error (tile by error, then pixel by
  // error within the tile); false when the canvas already matches.
  bool pick_by_error(Generator& gen, int32_t& px, int32_t& py) const {
    if (total_miss_ <= 0) return false;
    int64_t pick = int64_t((uint64_t{gen.next()} << 32 | gen.next()) % uint64_t(total_miss_));
    int ty = 0;
    while (pick >= tile_row_miss_[std::size_t(ty)]) pick -= tile_row_miss_[std::size_t(ty++)];
    int tx = 0;
    while (pick >= tile_miss_[std::size_t(ty * TILES_X + tx)]) pick -= tile_miss_[std::size_t(ty * TILES_X + tx++)];
    for (int y = ty * TILE; y < ty * TILE + TILE; ++y) {
      for (int x = tx * TILE; x < tx * TILE + TILE; ++x) {
        pick -= miss_[std::size_t(y * PAINT_WIDTH + x)];
        if (pick < 0) {
          px = x, py = y;
          return true;
        }
      }
    }
    assert(false && "tile sums out of step with the pixels");
    return false;
  }

 private:
  void refresh_pixel(int p) {
    const int32_t t = target_[std::size_t(p)], v = canvas_[std::size_t(p)];
    pull_[std::size_t(p)] = int16_t(t - ((3 * v) >> 2));
    miss_[std::size_t(p)] = uint8_t(std::abs(v - t));
  }

  void refresh_tile(int tx, int ty) {
    int64_t sum = 0;
    for (int y = ty * TILE; y < ty * TILE + TILE; ++y)
      for (int x = tx * TILE; x < tx * TILE + TILE; ++x) sum += miss_[std::size_t(y * PAINT_WIDTH + x)];
    int64_t& tile = tile_miss_[std::size_t(ty * TILES_X + tx)];
    tile_row_miss_[std::size_t(ty)] += sum - tile;
    total_miss_ += sum - tile;
    tile = sum;
  }

  const GreyImage& target_;
  GreyImage canvas_;
  std::vector<int16_t> pull_;
  std::vector<uint8_t> miss_;
  std::array<int64_t, TILES_X * TILES_Y> tile_miss_{};
  std::array<int64_t, TILES_Y> tile_row_miss_{};
  int64_t total_miss_ = 0;
};

// A random rectangle of random size: mostly centred on a pixel picked by its error, the
// rest anywhere, so flat regions that are only slightly off still get looked at.
Rect random_rect(const Planner& planner, Generator& gen) {
  Rect r{0, 0, PAINT_SIZE_MIN + gen.below(PAINT_SIZE_MAX - PAINT_SIZE_MIN + 1),
         PAINT_SIZE_MIN + gen.below(PAINT_SIZE_MAX - PAINT_SIZE_MIN + 1)};
  int32_t cx = 0, cy = 0;
  if ((gen.next() & 3) == 0 || !planner.pick_by_error(gen, cx, cy)) {
    cx = gen.below(PAINT_WIDTH);
    cy = gen.below(PAINT_HEIGHT);
  }
  r.x = cx - r.w / 2;
  r.y = cy - r.h / 2;
  return clamp_to_table(r);
}

// Coordinate descent on position and size, with halving steps, from the best random try.
void refine(const Planner& planner, Rect& best, Score& score) {
  for (int32_t step : {8, 4, 2, 1}) {
    bool improved = true;
    while (improved) {
      improved = false;
      for (int field = 0; field < 4; ++field) {
        for (int32_t sign : {-1, 1}) {
          Rect r = best;
          int32_t* value[] = {&r.x, &r.y, &r.w, &r.h};
          *value[field] += sign * step;
          r = clamp_to_table(r);
          if (r == best) continue;
          const Score s = planner.evaluate(r);
          if (s.delta < score.delta) best = r, score = s, improved = true;
        }
      }
    }
  }
}

// The score of the smallest stroke at every place it can touch the frame, built the first
// time the random search runs dry and kept current from then on: a stroke changes only the
// places that overlap it, so the upkeep is small while the whole scan would not be.
class SmallStrokes {
 public:
  bool ready() const { return !score_.empty(); }

  void rebuild(const Planner& planner) {
    score_.assign(std::size_t(COLUMNS) * ROWS, Score{});
    refresh(planner, FIRST, FIRST, PAINT_X_MAX, PAINT_Y_MAX);
  }

  void update(const Planner& planner, Rect laid) {
    if (!ready()) return;
    refresh(planner, laid.x - PAINT_SIZE_MIN, laid.y - PAINT_SIZE_MIN, laid.x + laid.w, laid.y + laid.h);
  }

  // Replaces (best, score) with the best small stroke if that one is better.
  void best(Rect& best, Score& score) const {
    for (int32_t row = 0; row < ROWS; ++row) {
      for (int32_t col = 0; col < COLUMNS; ++col) {
        const Score& s = score_[std::size_t(row * COLUMNS + col)];
        if (s.delta < score.delta) {
          best = {FIRST + col, FIRST + row, PAINT_SIZE_MIN, PAINT_SIZE_MIN};
          score = s;
        }
      }
    }
  }

 private:
  static constexpr int32_t FIRST = -PAINT_SIZE_MIN;  // leftmost (topmost) place that reaches the frame
  static constexpr int32_t COLUMNS = PAINT_X_MAX - FIRST + 1;
  static constexpr int32_t ROWS = PAINT_Y_MAX - FIRST + 1;

  void refresh(const Planner& planner, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = std::max(y0, FIRST); y <= std::min(y1, PAINT_Y_MAX); ++y) {
      for (int32_t x = std::max(x0, FIRST); x <= std::min(x1, PAINT_X_MAX); ++x) {
        score_[std::size_t((y - FIRST) * COLUMNS + (x - FIRST))] =
            planner.evaluate({x, y, PAINT_SIZE_MIN, PAINT_SIZE_MIN});
      }
    }
  }

  std::vector<Score> score_;
};

int32_t colour_word(int32_t grey) { return PAINT_COLOUR_TAG | grey << 16 | grey << 8 | grey; }

}  // namespace

uint8_t shown_grey(uint8_t r, uint8_t g, uint8_t b) {
  return uint8_t((299 * (r & 0xF8) + 587 * (g & 0xF8) + 114 * (b & 0xF8) + 500) / 1000);
}

GreyImage grey_from_rgba(std::span<const uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() / 4 / std::size_t(width) < std::size_t(height)) return {};
  GreyImage out(PAINT_PIXELS);
  for (int y = 0; y < PAINT_HEIGHT; ++y) {
    const int sy = int(int64_t{y} * height / PAINT_HEIGHT);
    for (int x = 0; x < PAINT_WIDTH; ++x) {
      const int sx = int(int64_t{x} * width / PAINT_WIDTH);
      const uint8_t* px = &rgba[(std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4];
      out[std::size_t(y * PAINT_WIDTH + x)] = shown_grey(px[0], px[1], px[2]);
    }
  }
  return out;
}

GreyImage synthetic_picture() {
  GreyImage out(PAINT_PIXELS);
  constexpr int moon_x = 212, moon_y = 78, moon_r = 46, glow_r = 80;
  struct Crater {
    int x, y, r, shade;
  };
  constexpr Crater craters[] = {{198, 64, 9, 40}, {228, 92, 12, 30}, {222, 58, 5, 45}, {195, 95, 6, 35}};
  for (int y = 0; y < PAINT_HEIGHT; ++y) {
    for (int x = 0; x < PAINT_WIDTH; ++x) {
      int grey = 14 + y * 80 / PAINT_HEIGHT;  // sky, lighter toward the horizon
      const int dx = x - moon_x, dy = y - moon_y, r2 = dx * dx + dy * dy;
      if (r2 < moon_r * moon_r) {
        grey = 225 - r2 * 45 / (moon_r * moon_r);  // darker toward the limb
        for (const Crater& c : craters) {
          const int cx = x - c.x, cy = y - c.y;
          if (cx * cx + cy * cy < c.r * c.r) grey -= c.shade;
        }
      } else if (r2 < glow_r * glow_r) {
        grey += (glow_r * glow_r - r2) * 40 / (glow_r * glow_r - moon_r * moon_r);
      }
      // Two dark hills and a flat-roofed tower on the left one.
      const int hill_a = 150 + (x - 70) * (x - 70) / 160, hill_b = 178 + (x - 260) * (x - 260) / 260;
      int horizon = std::min(hill_a, hill_b);
      if (x >= 52 && x < 74) horizon = std::min(horizon, 96);
      if (y >= horizon) grey = std::max(6, 24 - (y - horizon) / 5);  // hills fade into the dark
      out[std::size_t(y * PAINT_WIDTH + x)] = uint8_t(std::clamp(grey, 0, 255));
    }
  }
  return out;
}

void paint_stroke(GreyImage& canvas, const fx2d::PaintRect& rect) {
  assert(canvas.size() == PAINT_PIXELS);
  const int32_t grey = rect.colour & 0xFF;
  const int left = std::max(rect.x, 0), right = std::min(rect.x + rect.w, PAINT_WIDTH - 1);
  const int top = std::max(rect.y, 0), bottom = std::min(rect.y + rect.h, PAINT_HEIGHT - 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      uint8_t& v = canvas[std::size_t(y * PAINT_WIDTH + x)];
      v = uint8_t((grey >> 2) + ((3 * v) >> 2));
    }
  }
}

GreyImage paint_result(std::span<const fx2d::PaintRect> rects, std::size_t count) {
  GreyImage canvas(PAINT_PIXELS, 0);
  for (std::size_t i = 0; i < std::min(count, rects.size()); ++i) paint_stroke(canvas, rects[i]);
  return canvas;
}

double mean_abs_diff(const GreyImage& a, const GreyImage& b) {
  assert(a.size() == b.size());
  if (a.empty()) return 0.0;
  int64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int32_t{a[i]} - int32_t{b[i]});
  return double(sum) / double(a.size());
}

std::vector<fx2d::PaintRect> paint_plan(const GreyImage& target, const PaintSearch& search) {
  assert(target.size() == PAINT_PIXELS);
  Planner planner(target);
  SmallStrokes small;
  Generator gen{search.seed != 0 ? search.seed : 1};
  std::vector<fx2d::PaintRect> rects;
  rects.reserve(search.strokes);
  while (rects.size() < search.strokes) {
    // Keep the few best tries (sorted, best first) and refine each: the best random try is
    // not always the one that refines best.
    std::array<Rect, MAX_REFINED> tried{};
    std::array<Score, MAX_REFINED> tried_score{};
    const int keep = std::clamp(search.refined, 1, MAX_REFINED);
    int kept = 0;
    for (int i = 0; i < search.candidates; ++i) {
      const Rect r = random_rect(planner, gen);
      const Score s = planner.evaluate(r);
      int at = kept;
      while (at > 0 && s.delta < tried_score[std::size_t(at) - 1].delta) --at;
      if (at >= keep) continue;
      for (int j = std::min(kept, keep - 1); j > at; --j) {
        tried[std::size_t(j)] = tried[std::size_t(j) - 1];
        tried_score[std::size_t(j)] = tried_score[std::size_t(j) - 1];
      }
      tried[std::size_t(at)] = r;
      tried_score[std::size_t(at)] = s;
      kept = std::min(kept + 1, keep);
    }
    Rect best{PAINT_X_MIN, PAINT_Y_MIN, PAINT_SIZE_MIN, PAINT_SIZE_MIN};
    Score score{};
    for (int j = 0; j < kept; ++j) {
      Rect r = tried[std::size_t(j)];
      Score s = tried_score[std::size_t(j)];
      refine(planner, r, s);
      if (s.delta < score.delta) best = r, score = s;
    }
    // Late in the painting the random tries can all miss the few places a small stroke
    // still helps; from the first time that happens every place of the smallest stroke is
    // looked at too, and the best of those refined when it beats the random search.
    if (score.delta >= 0 && !small.ready()) small.rebuild(planner);
    if (small.ready()) {
      Rect r = best;
      Score s = score;
      small.best(r, s);
      if (s.delta < score.delta) {
        refine(planner, r, s);
        best = r, score = s;
      }
    }
    if (score.delta >= 0) {
      // Nothing helps any more: a stroke wholly above and left of the frame changes nothing.
      rects.push_back({PAINT_X_MIN, PAINT_Y_MIN, PAINT_SIZE_MIN, PAINT_SIZE_MIN, colour_word(0), 0, 0});
      continue;
    }
    planner.lay(best, score.level);
    small.update(planner, best);
    rects.push_back({best.x, best.y, best.w, best.h, colour_word(4 * score.level), 0, 0});
  }
  return rects;
}

std::string paint_table_source(std::span<const fx2d::PaintRect> rects, const std::string& origin) {
  std::string out;
  out += "// The painting scene's strokes (x, y, width - 1, height - 1, colour, 0, 0) in landing order,\n";
  out += "// planned by make_paint_table from " + origin + ". Generated by the build: do not edit.\n";
  out += "#include \"fx2d/paint_table.h\"\n\n";
  out += "const fx2d::PaintRect fx2d::paint_rect_table[fx2d::PAINT_RECT_COUNT] = {\n";
  char line[96];
  for (const fx2d::PaintRect& r : rects) {
    std::snprintf(line, sizeof line, "    {%d, %d, %d, %d, 0x%08X, %d, %d},\n", r.x, r.y, r.w, r.h,
                  uint32_t(r.colour), r.spare0, r.spare1);
    out += line;
  }
  out += "};\n";
  return out;
}

}  // namespace tools
