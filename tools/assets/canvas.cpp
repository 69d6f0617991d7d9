// Drawing surface of the picture generators (see canvas.h).
#include "assets/canvas.h"

#include <algorithm>
#include <cmath>

namespace assets {

// Accumulates painted colour and coverage in floating point, then turns them into 8-bit images.
// Colours are laid over the canvas pixel by pixel, and the stored channels are already multiplied
// by alpha, so reading a colour back divides by it. The conversions to an image differ in how they
// treat partial alpha. Beside the canvas stand mask operations, which return a new mask, and the
// sd_ distance functions, negative inside a shape and positive outside.
Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }

float luma(Colour c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The edges must differ, as their difference is the divisor. Swapped edges give a falling ramp:
// from 1 to 0, v = 0.25 gives t = 0.75 and a result of about 0.84.
float smoothstep(float e0, float e1, float v) {
  const float t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), px_(std::size_t(width) * std::size_t(height), Px{0, 0, 0, 0}) {}

void Canvas::fill(Colour c) { std::fill(px_.begin(), px_.end(), Px{c.r, c.g, c.b, 1.0f}); }

void Canvas::over(int x, int y, Colour c, float cover) {
  // The second modulo brings negative rows back into range: with height 64, row -1 becomes 63.
  // Columns never wrap.
  if (wrap_rows_) y = ((y % height_) + height_) % height_;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cover = clamp01(cover);
  Px& p = px_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
  const float keep = 1.0f - cover;
  p.r = clamp01(c.r) * cover + p.r * keep;
  p.g = clamp01(c.g) * cover + p.g * keep;
  p.b = clamp01(c.b) * cover + p.b * keep;
  // Alpha follows the same formula as the channels, which keeps them premultiplied: white at cover
  // 0.5 on an empty pixel stores 0.5 with alpha 0.5, and dividing gives white again.
  p.a = cover + p.a * keep;
}

Colour Canvas::colour_at(int x, int y) const {
  if (wrap_rows_) y = ((y % height_) + height_) % height_;
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const Px& p = px_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
  if (p.a <= 0.0f) return {};
  return {p.r / p.a, p.g / p.a, p.b / p.a};
}

float Canvas::alpha_at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0.0f;
  return px_[std::size_t(y) * std::size_t(width_) + std::size_t(x)].a;
}

namespace {

uint8_t to_byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

}  // namespace

Image Canvas::to_image_binary_alpha() const {
  Image out(width_, height_);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Px& p = px_[i];
    if (p.a < 0.5f) continue;  // stays transparent black
    out.pixels[i] = {to_byte(p.r / p.a), to_byte(p.g / p.a), to_byte(p.b / p.a), 255};
  }
  return out;
}

// The stored colour already carries its alpha, so only the backdrop is weighted. With red 0.5,
// alpha 0.5 and backdrop red 0.5, the sum is 0.75, stored as 191. A threshold of 0 skips nothing,
// and empty pixels take the backdrop.
Image Canvas::to_image_over(Colour backdrop, float threshold) const {
  Image out(width_, height_);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Px& p = px_[i];
    if (p.a < threshold) continue;
    const float keep = 1.0f - p.a;
    out.pixels[i] = {to_byte(p.r + backdrop.r * keep), to_byte(p.g + backdrop.g * keep),
                     to_byte(p.b + backdrop.b * keep), 255};
  }
  return out;
}

Image Canvas::to_image_opaque() const {
  Image out(width_, height_);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Px& p = px_[i];
    // An untouched pixel is divided by 1 instead of 0 and comes out opaque black.
    const float a = p.a > 0.0f ? p.a : 1.0f;
    out.pixels[i] = {to_byte(p.r / a), to_byte(p.g / a), to_byte(p.b / a), 255};
  }
  return out;
}

Mask dilate(const Mask& m, float radius) {
  Mask out(m.width, m.height);
  // The extra pixel leaves room for the soft rim, which fades to nothing at radius + 0.5.
  const int r = int(std::ceil(radius)) + 1;
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      float best = 0.0f;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          const float v = m.at(x + dx, y + dy);
          // The factor below is at most 1, so a cover no greater than the best cannot win and the
          // square root is spared.
          if (v <= best) continue;
          const float pen = clamp01(radius + 0.5f - std::sqrt(float(dx * dx + dy * dy)));
          best = std::max(best, v * pen);
        }
      }
      out.ref(x, y) = best;
    }
  }
  return out;
}

Mask blur(const Mask& m, int radius) {
  Mask a = m;
  Mask b(m.width, m.height);
  const float norm = 1.0f / float(2 * radius + 1);
  // Each pass averages rows from a into b, then columns from b back into a, so neither step reads
  // what it is writing. Two passes turn the flat box into a tent: with radius 1 a lone 1 spreads
  // along a row as 1, 2, 3, 2, 1 ninths.
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < m.height; ++y) {
      for (int x = 0; x < m.width; ++x) {
        float s = 0.0f;
        for (int d = -radius; d <= radius; ++d) s += a.at(x + d, y);
        b.ref(x, y) = s * norm;
      }
    }
    for (int y = 0; y < m.height; ++y) {
      for (int x = 0; x < m.width; ++x) {
        float s = 0.0f;
        for (int d = -radius; d <= radius; ++d) s += b.at(x, y + d);
        a.ref(x, y) = s * norm;
      }
    }
  }
  return a;
}

Mask shifted(const Mask& m, int dx, int dy) {
  Mask out(m.width, m.height);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) out.ref(x, y) = m.at(x - dx, y - dy);
  }
  return out;
}

Mask unite(const Mask& a, const Mask& b) {
  Mask out = a;
  // Pixels are paired by index, so both masks need the same width for positions to match.
  for (std::size_t i = 0; i < out.cover.size() && i < b.cover.size(); ++i) {
    out.cover[i] = std::max(out.cover[i], b.cover[i]);
  }
  return out;
}

Mask subtract(const Mask& a, const Mask& b) {
  Mask out = a;
  for (std::size_t i = 0; i < out.cover.size() && i < b.cover.size(); ++i) {
    // Partial covers multiply: 0.8 less a cover of 0.5 leaves 0.4.
    out.cover[i] *= 1.0f - b.cover[i];
  }
  return out;
}

float sd_circle(float px, float py, float cx, float cy, float r) {
  return std::hypot(px - cx, py - cy) - r;
}

float sd_ring(float px, float py, float cx, float cy, float r, float half_width) {
  return std::fabs(std::hypot(px - cx, py - cy) - r) - half_width;
}

// The box is shrunk by corner and the distance then reduced by it, which rounds the corners
// without moving the sides.
float sd_box(float px, float py, float cx, float cy, float half_w, float half_h, float corner) {
  const float qx = std::fabs(px - cx) - half_w + corner;
  const float qy = std::fabs(py - cy) - half_h + corner;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - corner;
}

float sd_segment(float px, float py, float ax, float ay, float bx, float by, float half_width) {
  const float vx = bx - ax, vy = by - ay;
  const float wx = px - ax, wy = py - ay;
  const float len2 = vx * vx + vy * vy;
  // Clamping t to the segment gives round ends; a segment of zero length is measured as a point.
  const float t = len2 > 0.0f ? clamp01((wx * vx + wy * vy) / len2) : 0.0f;
  return std::hypot(wx - vx * t, wy - vy * t) - half_width;
}

// Exact on the outline but only an estimate elsewhere: with radii 10 and 5, a point 20 along the
// long axis gives 5, though the outline is 10 away. Both radii must be non-zero.
float sd_ellipse(float px, float py, float cx, float cy, float rx, float ry) {
  const float k = std::hypot((px - cx) / rx, (py - cy) / ry);
  return (k - 1.0f) * std::min(rx, ry);
}

bool polygon_contains(float px, float py, const std::vector<float>& xy) {
  const std::size_t n = xy.size() / 2;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    // Each edge crossed to the right of the point flips the answer. Comparing with > at both ends
    // counts a shared vertex consistently and skips horizontal edges, which would divide by zero.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

float polygon_distance(float px, float py, const std::vector<float>& xy, std::size_t& nearest) {
  const std::size_t n = xy.size() / 2;
  if (n == 0) return 1e30f;
  auto edge = [&](std::size_t i) {
    const std::size_t j = i == 0 ? n - 1 : i - 1;
    return sd_segment(px, py, xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], 0.0f);
  };
  // The edge nearest the last point asked about first: the best so far is then small, and
  // an edge whose bounding box lies further away than that (by a margin far above the
  // rounding of sd_segment) cannot be nearer and is not measured. The smallest of the same
  // values, so the same result as measuring every edge.
  constexpr float MARGIN = 0.01f;
  // The caller's index may come from a polygon with more points.
  if (nearest >= n) nearest = 0;
  float best = edge(nearest);
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const float gap_x = std::max({std::min(xy[2 * i], xy[2 * j]) - px, px - std::max(xy[2 * i], xy[2 * j]), 0.0f});
    const float gap_y =
        std::max({std::min(xy[2 * i + 1], xy[2 * j + 1]) - py, py - std::max(xy[2 * i + 1], xy[2 * j + 1]), 0.0f});
    // A gap along one axis is never more than the true distance, so it can rule an edge out by
    // itself.
    if (gap_x > best + MARGIN || gap_y > best + MARGIN) continue;
    const float d = edge(i);
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  return best;
}

float polygon_distance(float px, float py, const std::vector<float>& xy) {
  std::size_t nearest = 0;
  return polygon_distance(px, py, xy, nearest);
}

float sd_polygon(float px, float py, const std::vector<float>& xy) {
  const float best = polygon_distance(px, py, xy);
  return polygon_contains(px, py, xy) ? -best : best;
}

}  // namespace assets
