// Drawing surface of the picture generators: premultiplied float RGBA, shapes given as
// signed distance functions (so every edge is anti-aliased the same way), coverage masks
// for text and glows, and the step to 8-bit RGBA. Pure code: no files, no libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assets {

// An sRGB colour with channels 0..1. Blending happens in these values, as a painter's
// program would; the show itself mixes RGB565 values the same way.
struct Colour {
  float r = 0, g = 0, b = 0;
};

constexpr Colour rgb(uint32_t hex) {
  return {float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f};
}
Colour mix(Colour a, Colour b, float t);
Colour scale(Colour c, float k);
float luma(Colour c);
float clamp01(float v);
float smoothstep(float e0, float e1, float v);

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// What the generators hand to the PNG writer: 8-bit RGBA, rows packed, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba8> pixels;

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}
  Rgba8& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  const Rgba8& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Coverage 0..1 per pixel, the size of the canvas it is meant for.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> cover;

  Mask() = default;
  Mask(int w, int h) : width(w), height(h), cover(std::size_t(w) * std::size_t(h), 0.0f) {}
  float at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return cover[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  float& ref(int x, int y) { return cover[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Pixel-aligned bounds, inclusive-exclusive: columns x0..x1-1, rows y0..y1-1.
struct Box {
  int x0, y0, x1, y1;
};

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Rows written past the bottom continue at the top and the other way round, for
  // pictures that the show scrolls vertically around.
  void set_wrap_rows(bool wrap) { wrap_rows_ = wrap; }

  void fill(Colour c);
  // Lays colour c over pixel (x, y) with opacity `cover`; outside the canvas nothing.
  void over(int x, int y, Colour c, float cover);
  Colour colour_at(int x, int y) const;
  float alpha_at(int x, int y) const;

  // Fills the shape whose signed distance (pixels, negative inside) sdf(px, py) gives,
  // evaluated at pixel centres inside `box`, painted with paint(px, py) -> Colour. The edge
  // is a one-pixel ramp, so curves come out smooth at any size.
  template <class Sdf, class Paint>
  void fill_sdf(Box box, Sdf sdf, Paint paint, float opacity = 1.0f) {
    for (int y = box.y0; y < box.y1; ++y) {
      for (int x = box.x0; x < box.x1; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const float cover = clamp01(0.5f - sdf(px, py)) * opacity;
        if (cover > 0.0f) over(x, y, paint(px, py), cover);
      }
    }
  }
  template <class Sdf>
  void fill_sdf(Box box, Sdf sdf, Colour c, float opacity = 1.0f) {
    fill_sdf(box, sdf, [c](float, float) { return c; }, opacity);
  }

  // Lays paint(px, py) over every pixel with the mask's coverage (mask and canvas share
  // their origin).
  template <class Paint>
  void fill_mask(const Mask& mask, Paint paint, float opacity = 1.0f) {
    for (int y = 0; y < mask.height && y < height_; ++y) {
      for (int x = 0; x < mask.width && x < width_; ++x) {
        const float cover = mask.at(x, y) * opacity;
        if (cover > 0.0f) over(x, y, paint(float(x) + 0.5f, float(y) + 0.5f), cover);
      }
    }
  }
  void fill_mask(const Mask& mask, Colour c, float opacity = 1.0f) {
    fill_mask(mask, [c](float, float) { return c; }, opacity);
  }

  // 8-bit RGBA. A pixel at least half covered becomes fully opaque in its own colour, any
  // other becomes transparent black: the show knows only drawn and not drawn.
  Image to_image_binary_alpha() const;
  // 8-bit RGBA for a picture the show lays over a known kind of background: a pixel
  // covered at least `threshold` becomes opaque, its colour the canvas laid over `backdrop`,
  // so the soft edge survives the all-or-nothing opacity; the rest becomes transparent.
  Image to_image_over(Colour backdrop, float threshold) const;
  // 8-bit RGBA, every pixel opaque (the canvas is expected to be filled).
  Image to_image_opaque() const;

 private:
  struct Px {
    float r, g, b, a;  // premultiplied
  };
  int width_, height_;
  bool wrap_rows_ = false;
  std::vector<Px> px_;
};

// Grows the covered area by `radius` pixels (round pen): outlines around text.
Mask dilate(const Mask& m, float radius);
// Two passes of a box blur of the given radius: soft glows and shadows.
Mask blur(const Mask& m, int radius);
// The mask moved by (dx, dy) whole pixels.
Mask shifted(const Mask& m, int dx, int dy);
// Pixelwise max(a, b).
Mask unite(const Mask& a, const Mask& b);
// Pixelwise a * (1 - b): a with b cut away.
Mask subtract(const Mask& a, const Mask& b);

// Signed distance helpers (pixels, negative inside).
float sd_circle(float px, float py, float cx, float cy, float r);
float sd_ring(float px, float py, float cx, float cy, float r, float half_width);
float sd_box(float px, float py, float cx, float cy, float half_w, float half_h, float corner = 0.0f);
float sd_segment(float px, float py, float ax, float ay, float bx, float by, float half_width);
float sd_ellipse(float px, float py, float cx, float cy, float rx, float ry);
// Convex or concave polygon (even-odd inside test), points as x0, y0, x1, y1, ...
float sd_polygon(float px, float py, const std::vector<float>& xy);
// Its two halves: the inside test, and the distance to the outline (never negative).
bool polygon_contains(float px, float py, const std::vector<float>& xy);
float polygon_distance(float px, float py, const std::vector<float>& xy);
// The same, faster over neighbouring points: `nearest` (any value at first) carries the
// index of the nearest edge from one call to the next.
float polygon_distance(float px, float py, const std::vector<float>& xy, std::size_t& nearest);

}  // namespace assets
