// "stara.png": the show's main picture. A great pale moon over a harbour city at dusk, its
// light laid on the water. It must survive being turned into 9-pixel halftone dots and into
// a painting of 3000 grey rectangles, so it is built from a few large masses with clear
// light and dark: bright disc and reflection, mid-tone sky, near-black towers.
#include <cmath>
#include <vector>

#include "assets/noise.h"
#include "assets/ornaments.h"
#include "assets/pictures.h"
#include "assets/theme.h"

namespace assets {

namespace {

using namespace theme;

constexpr int W = 320;
constexpr int H = 240;
constexpr float MOON_X = 198.0f, MOON_Y = 98.0f, MOON_R = 68.0f;
constexpr int HORIZON = 180;

Colour sky(float y) {
  const float t = y / float(HORIZON);
  if (t < 0.45f) return mix(rgb(0x120F2A), VIOLET, t / 0.45f);
  if (t < 0.8f) return mix(VIOLET, DUSK, (t - 0.45f) / 0.35f);
  return mix(DUSK, EMBER, (t - 0.8f) / 0.2f);
}

// A skyline as a list of (left, right, top) blocks; spires are narrow tall blocks.
struct Block {
  float x0, x1, top;
};

}  // namespace

Image draw_stara() {
  Canvas canvas(W, H);

  // Sky, with faint stars in its upper half.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      Colour c = sky(std::min(float(y), float(HORIZON)) + 0.5f);
      const float star = hash_unit(x, y, 0x57A2u);
      if (y < 110 && star > 0.9965f) c = mix(c, BONE, 0.4f + 0.6f * (star - 0.9965f) / 0.0035f * (1.0f - float(y) / 110.0f));
      canvas.over(x, y, c, 1.0f);
    }
  }

  // The moon's halo, then the disc: warm at its rim, near white inside, with faint rings.
  const Box moon_box{int(MOON_X - MOON_R - 40), int(MOON_Y - MOON_R - 40), int(MOON_X + MOON_R + 41), int(MOON_Y + MOON_R + 41)};
  for (int y = moon_box.y0; y < moon_box.y1; ++y) {
    for (int x = moon_box.x0; x < moon_box.x1; ++x) {
      const float d = std::hypot(float(x) + 0.5f - MOON_X, float(y) + 0.5f - MOON_Y) - MOON_R;
      if (d > 0.0f && d < 40.0f) canvas.over(x, y, AMBER, 0.45f * (1.0f - d / 40.0f) * (1.0f - d / 40.0f));
    }
  }
  canvas.fill_sdf(moon_box, [](float px, float py) { return sd_circle(px, py, MOON_X, MOON_Y, MOON_R); },
                  [](float px, float py) {
                    const float dx = px - MOON_X, dy = py - MOON_Y;
                    const float r = std::hypot(dx, dy) / MOON_R;
                    Colour c = mix(BONE, GOLD, smoothstep(0.35f, 1.0f, r));
                    // Mottled seas, offset toward the lower right.
                    const float sea = fractal_noise(px, py, 22.0f, 3, 0x3A0Au);
                    c = mix(c, rgb(0xE2B978), 0.55f * smoothstep(0.52f, 0.7f, sea));
                    const float ring = std::fabs(std::fmod(r * 6.0f, 1.0f) - 0.5f);
                    return mix(c, AMBER, 0.12f * (ring < 0.05f ? 1.0f : 0.0f));
                  });

  // Long thin clouds across the lower half of the moon.
  struct Cloud {
    float x0, x1, y, half_h;
  };
  const Cloud clouds[] = {{96, 262, 122, 3.0f}, {140, 300, 136, 4.2f}, {60, 220, 150, 3.4f}, {180, 318, 58, 1.8f}};
  for (const Cloud& cl : clouds) {
    const float cx = (cl.x0 + cl.x1) * 0.5f, hw = (cl.x1 - cl.x0) * 0.5f;
    canvas.fill_sdf(Box{int(cl.x0) - 2, int(cl.y - cl.half_h) - 2, int(cl.x1) + 3, int(cl.y + cl.half_h) + 3},
                    [&](float px, float py) { return sd_box(px, py, cx, cl.y, hw, cl.half_h, cl.half_h); },
                    [&](float px, float) { return mix(VIOLET, DUSK, 0.35f + 0.4f * std::sin(px * 0.05f)); });
    canvas.fill_sdf(Box{int(cl.x0), int(cl.y - cl.half_h) - 2, int(cl.x1) + 1, int(cl.y) + 1},
                    [&](float px, float py) { return sd_box(px, py, cx, cl.y - cl.half_h + 0.6f, hw - cl.half_h, 0.6f); },
                    mix(AMBER, DUSK, 0.35f), 0.8f);
  }

  // The far city on the horizon, blue with distance.
  Dice dice(0xC17Eu);
  std::vector<Block> far;
  for (float x = 0; x < W;) {
    const float w = float(dice.range(6, 18));
    far.push_back({x, x + w, float(HORIZON - dice.range(8, 30))});
    if (dice.range(0, 5) == 0) far.push_back({x + w * 0.5f - 1.0f, x + w * 0.5f + 1.0f, float(HORIZON - dice.range(32, 46))});
    x += w;
  }
  for (const Block& b : far) {
    canvas.fill_sdf(Box{int(b.x0), int(b.top), int(b.x1) + 1, HORIZON + 1},
                    [&](float px, float py) { return sd_box(px, py, (b.x0 + b.x1) * 0.5f, (b.top + HORIZON) * 0.5f, (b.x1 - b.x0) * 0.5f, (HORIZON - b.top) * 0.5f); },
                    mix(VIOLET, NIGHT, 0.35f));
  }

  // Water: dark, with the moon's light broken into horizontal strokes below it.
  for (int y = HORIZON; y < H; ++y) {
    const float depth = float(y - HORIZON) / float(H - HORIZON);
    for (int x = 0; x < W; ++x) {
      Colour c = mix(mix(DUSK, VIOLET, 0.5f), NIGHT, smoothstep(0.0f, 0.6f, depth));
      const float ripple = value_noise(float(x), float(y) * 6.0f, 9.0f, 0x3A7Eu);
      const float spread = 34.0f + 30.0f * depth;  // the path of light widens toward us
      const float across = std::fabs(float(x) + 0.5f - MOON_X) / spread;
      const float path = clamp01(1.0f - across * across);
      const float glint = smoothstep(0.45f, 0.75f, ripple) * path;
      c = mix(c, mix(GOLD, BONE, 0.5f), glint);
      c = mix(c, AMBER, 0.25f * path * (1.0f - glint));
      if (y % 3 == 0) c = scale(c, 0.92f);
      canvas.over(x, y, c, 1.0f);
    }
  }

  // The near city: black towers against the light, with a few lit windows.
  const Block near[] = {{0, 16, 150},   {14, 62, 34},   {36, 44, 12},   {62, 90, 118},  {88, 104, 162},
                        {104, 130, 176}, {268, 290, 150}, {288, 320, 104}, {300, 306, 80}};
  for (const Block& b : near) {
    const float cx = (b.x0 + b.x1) * 0.5f, hw = (b.x1 - b.x0) * 0.5f;
    const float bottom = 229.0f;
    canvas.fill_sdf(Box{int(b.x0) - 1, int(b.top) - 1, int(b.x1) + 2, int(bottom) + 1},
                    [&](float px, float py) { return sd_box(px, py, cx, (b.top + bottom) * 0.5f, hw, (bottom - b.top) * 0.5f); },
                    [&](float px, float) { return mix(INK, NIGHT, 0.5f * clamp01((px - b.x0) / (2.0f * hw))); });
  }
  // Windows, a few per tower floor.
  for (const Block& b : near) {
    for (int y = int(b.top) + 8; y < 222; y += 7) {
      for (int x = int(b.x0) + 3; x + 2 < int(b.x1) - 1; x += 5) {
        if (hash_unit(x, y, 0x1ADu) > 0.8f) {
          const Colour lamp = hash_unit(x, y, 0x1AEu) > 0.3f ? AMBER : TEAL;
          for (int dy = 0; dy < 3; ++dy) canvas.over(x, y + dy, lamp, 0.9f);
          canvas.over(x + 1, y, lamp, 0.6f);
        }
      }
    }
  }
  // The quay in front, low, with mooring posts and one lamp burning on it.
  constexpr float QUAY = 228.0f;
  canvas.fill_sdf(Box{0, int(QUAY) - 2, W, H}, [](float, float py) { return QUAY - py; }, INK);
  draw_rule(canvas, 0.0f, QUAY + 0.5f, float(W), QUAY + 0.5f, 1.0f, mix(AMBER, DUSK, 0.5f));
  for (float x : {150.0f, 176.0f, 236.0f, 262.0f}) {
    canvas.fill_sdf(Box{int(x) - 4, int(QUAY) - 8, int(x) + 5, int(QUAY) + 1},
                    [=](float px, float py) { return sd_box(px, py, x, QUAY - 3.5f, 2.5f, 4.0f, 1.5f); }, INK);
  }
  constexpr float LAMP_X = 122.0f, LAMP_TOP = 168.0f;
  draw_rule(canvas, LAMP_X, LAMP_TOP + 6.0f, LAMP_X, QUAY, 2.2f, INK);
  for (int y = int(LAMP_TOP) - 24; y < int(LAMP_TOP) + 25; ++y) {
    for (int x = int(LAMP_X) - 24; x < int(LAMP_X) + 25; ++x) {
      const float d = std::hypot(float(x) + 0.5f - LAMP_X, float(y) + 0.5f - LAMP_TOP) / 24.0f;
      if (d < 1.0f) canvas.over(x, y, AMBER, 0.5f * (1.0f - d) * (1.0f - d));
    }
  }
  canvas.fill_sdf(Box{int(LAMP_X) - 6, int(LAMP_TOP) - 8, int(LAMP_X) + 7, int(LAMP_TOP) + 8},
                  [=](float px, float py) { return sd_box(px, py, LAMP_X, LAMP_TOP, 3.5f, 5.0f, 1.0f) - 1.0f; }, INK);
  canvas.fill_sdf(Box{int(LAMP_X) - 6, int(LAMP_TOP) - 8, int(LAMP_X) + 7, int(LAMP_TOP) + 8},
                  [=](float px, float py) { return sd_box(px, py, LAMP_X, LAMP_TOP + 0.5f, 2.5f, 3.8f, 1.0f); }, GOLD);
  return canvas.to_image_opaque();
}

}  // namespace assets
