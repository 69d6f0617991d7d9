// The pattern pictures: the two circle tiles, the two kinds of static and the hidden heart.
// Tiles and static are computed per pixel from wrapped coordinates, which is what makes
// them repeat exactly. No type is set here (the dark static takes its lettering as a mask),
// so the page's program can draw these itself without the fonts.
#include <cmath>
#include <vector>

#include "assets/noise.h"
#include "assets/pictures.h"
#include "assets/theme.h"

namespace assets {

namespace {

using namespace theme;

// Colour c laid over base where the shape with signed distance sd covers the pixel.
Colour layer(Colour base, Colour c, float sd) { return mix(base, c, clamp01(0.5f - sd)); }

Rgba8 opaque(Colour c) {
  auto byte = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), 255};
}

}  // namespace

Image draw_circle32() {
  constexpr int PERIOD = 32;
  Image out(352, 272);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const float u = float(x % PERIOD) + 0.5f, v = float(y % PERIOD) + 0.5f;
      const float dx = u - 16.0f, dy = v - 16.0f;
      const float d = std::hypot(dx, dy);
      // Between the discs: night, with a small amber star where four cells meet.
      const float cx = std::min(u, PERIOD - u), cy = std::min(v, PERIOD - v);
      Colour c = mix(INK, NIGHT, 0.55f + 0.45f * clamp01(1.0f - std::hypot(cx, cy) / 16.0f));
      c = layer(c, scale(AMBER, 0.75f), (cx + cy) * 0.7f - 2.2f);
      c = layer(c, GOLD, std::hypot(cx, cy) - 0.9f);
      // The disc: a teal rim, a body lit from the upper left, an amber ring and a gold eye.
      c = layer(c, TEAL, std::fabs(d - 13.2f) - 1.1f);
      const float light = clamp01(0.5f - (dx + dy) / 30.0f);
      c = layer(c, mix(TEAL_DEEP, SLATE, light), d - 11.6f);
      c = layer(c, AMBER, std::fabs(d - 8.0f) - 0.8f);
      c = layer(c, mix(EMBER, GOLD, light), d - 4.2f);
      c = layer(c, BONE, std::hypot(dx + 1.2f, dy + 1.2f) - 1.4f);
      out.at(x, y) = opaque(c);
    }
  }
  return out;
}

Image draw_circle34() {
  constexpr int PERIOD = 34;
  Image out(374, 306);
  const Rgba8 keep{255, 255, 255, 255};  // converts to 0xFFFF: the AND keeps the tile
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const float u = float(x % PERIOD) + 0.5f - 17.0f, v = float(y % PERIOD) + 0.5f - 17.0f;
      // Black stays transparent so that it converts to 0 exactly and the AND cuts cleanly.
      if (std::hypot(u, v) < 15.0f) out.at(x, y) = keep;
    }
  }
  return out;
}

Image draw_whitenoise() {
  Image out(320, 240);
  for (int y = 0; y < out.height; ++y) {
    // Rows drift a little brighter or darker, as a picture tube's static does.
    const float row = 0.88f + 0.12f * value_noise(0.0f, float(y), 7.0f, 0x51A7u);
    for (int x = 0; x < out.width; ++x) {
      const float fine = hash_unit(x, y, 0x5EEDu);
      const float streak = hash_unit(x / 3, y, 0x57EAu);
      const float s = (0.65f * fine + 0.35f * streak) * row;
      // Every pixel keeps green and blue at 150 or more: the branches grow only where
      // both are at half strength.
      const float r = 118.0f + 137.0f * s;
      const float g = 150.0f + 105.0f * s;
      const float b = 158.0f + 97.0f * s;
      out.at(x, y) = {uint8_t(r), uint8_t(g), uint8_t(b), 255};
    }
  }
  return out;
}

Image draw_noise_over(const Mask& ghost) {
  const Mask halo = blur(dilate(ghost, 2.0f), 3);
  Image out(320, 240);
  for (int y = 0; y < out.height; ++y) {
    const float row = 0.8f + 0.2f * value_noise(0.0f, float(y), 5.0f, 0xD1A1u);
    const float scan = (y % 2 == 0) ? 1.0f : 0.82f;
    for (int x = 0; x < out.width; ++x) {
      const float fx = (float(x) - 160.0f) / 160.0f, fy = (float(y) - 120.0f) / 120.0f;
      const float vignette = 1.0f - 0.35f * (fx * fx + fy * fy);
      const float s = (0.7f * hash_unit(x, y, 0xA015u) + 0.3f * hash_unit(x / 4, y, 0xB16Bu)) * row * scan;
      Colour c{0.06f + 0.26f * s, 0.07f + 0.24f * s, 0.13f + 0.34f * s};
      c = scale(c, vignette);
      c = mix(c, scale(TEAL, 0.55f + 0.45f * s), 0.35f * halo.at(x, y));
      c = mix(c, scale(CYAN_PALE, 0.45f + 0.55f * s), 0.42f * ghost.at(x, y));
      out.at(x, y) = opaque(c);
    }
  }
  return out;
}

namespace {

// Outline of the heart: the classic trigonometric curve, scaled to the frame and tipped
// 20 degrees so that its point swings toward the lower right. The branches start at
// (214, 179) and first run up and to the left; tipped like this the heart holds that start
// 9 pixels inside its edge and the first run 120 pixels inside, and it stays clear of the
// corner where the closing words sit.
constexpr float HEART_X = 176.0f, HEART_Y = 106.0f, HEART_SCALE = 7.0f, HEART_TURN_RAD = -0.35f;

std::vector<float> heart_outline() {
  std::vector<float> xy;
  constexpr int STEPS = 240;
  const float c = std::cos(HEART_TURN_RAD), s_turn = std::sin(HEART_TURN_RAD);
  for (int i = 0; i < STEPS; ++i) {
    const float t = 2.0f * 3.14159265f * float(i) / float(STEPS);
    const float s = std::sin(t);
    const float hx = HEART_SCALE * 16.0f * s * s * s;
    const float hy = -HEART_SCALE * (13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t));
    xy.push_back(HEART_X + c * hx - s_turn * hy);
    xy.push_back(HEART_Y + s_turn * hx + c * hy);
  }
  return xy;
}

// Keeps a colour off the "bright" test of the branches (the top bit of red, green and blue
// all set after conversion), even after the load's grain has lifted each 5-bit field by
// one: where all three channels are near 120 or more, the weakest is lowered to 104.
Colour not_bright(Colour c) {
  constexpr float GRAIN_EDGE = 118.0f / 255.0f, SAFE = 104.0f / 255.0f;  // 120 less a rounding margin
  if (c.r < GRAIN_EDGE || c.g < GRAIN_EDGE || c.b < GRAIN_EDGE) return c;
  if (c.b <= c.r && c.b <= c.g) c.b = SAFE;
  else if (c.g <= c.r) c.g = SAFE;
  else c.r = SAFE;
  return c;
}

}  // namespace

Image draw_heart() {
  const std::vector<float> outline = heart_outline();
  std::size_t nearest = 0;
  Image out(320, 240);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      // Outside needs only the inside test, the slow half of sd_polygon skipped: the same
      // pixels, in the time the page's program can spend on them at load.
      const float d = polygon_contains(px, py, outline) ? -polygon_distance(px, py, outline, nearest) : 0.0f;
      if (d >= 0.0f) {
        // Outside: a warm paper white, every channel well above half.
        const float grain = hash_unit(x, y, 0x4EA7u);
        out.at(x, y) = opaque({0.93f + 0.05f * grain, 0.90f + 0.05f * grain, 0.84f + 0.05f * grain});
        continue;
      }
      // Inside, bands that follow the outline, so the growth shows nested hearts:
      // a violet edge, crimson, ember, and an amber core lit from the upper left.
      const float depth = -d;
      const float light = clamp01(0.55f - ((px - HEART_X) + (py - HEART_Y)) / 260.0f);
      Colour c = VIOLET;
      if (depth > 5.0f) c = mix(CRIMSON, rgb(0xD23A55), light);
      if (depth > 20.0f) c = mix(EMBER, rgb(0xF07040), light);
      if (depth > 36.0f) c = mix(AMBER, GOLD, light * 0.6f);
      if (depth > 36.0f && std::fmod(depth, 12.0f) < 2.0f) c = EMBER;
      out.at(x, y) = opaque(not_bright(c));
    }
  }
  return out;
}

}  // namespace assets
