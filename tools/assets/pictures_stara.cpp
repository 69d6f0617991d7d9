// "stara.png": the show's main picture. A huge moon rising behind a harbour city, its glow
// filling the right two thirds of the sky and its light laid on the water. It must survive
// being turned into 9-pixel halftone dots and into a painting of 3000 grey rectangles, so it
// is built from a few large masses with clear light and dark: a bright disc and halo where
// the object scene turns its black silhouette, near-black towers and night sky to the left.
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
// The disc sits where the object scene shows its object (about x 140-310, y 90-190 at
// rest): halftone dots grow with brightness, so only a bright field behind the object lets
// its silhouette cut a readable shape out of the dots.
constexpr float MOON_X = 220.0f, MOON_Y = 122.0f, MOON_R = 98.0f;
constexpr float HALO = 78.0f;  // how far past the rim the glow reaches
constexpr int HORIZON = 204;
constexpr float QUAY = 228.0f;

Colour sky(float y) {
  const float t = y / float(HORIZON);
  if (t < 0.4f) return mix(rgb(0x0E0C24), VIOLET, t / 0.4f);
  if (t < 0.8f) return mix(VIOLET, DUSK, (t - 0.4f) / 0.4f);
  return mix(DUSK, EMBER, (t - 0.8f) / 0.2f);
}

// Strength 0..1 of the moon's glow at a point: full at the rim, gone HALO pixels out.
float halo(float px, float py) {
  const float d = std::hypot(px - MOON_X, py - MOON_Y) - MOON_R;
  if (d <= 0.0f) return 1.0f;
  const float k = clamp01(1.0f - d / HALO);
  return k * k * (1.5f - 0.5f * k);
}

// A skyline as a list of (left, right, top) blocks; spires are narrow tall blocks.
struct Block {
  float x0, x1, top;
};

void draw_sky_and_halo(Canvas& canvas) {
  for (int y = 0; y < HORIZON; ++y) {
    for (int x = 0; x < W; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      Colour c = sky(py);
      const float star = hash_unit(x, y, 0x57A2u);
      if (y < 120 && star > 0.996f) c = mix(c, BONE, 0.4f + 0.6f * (star - 0.996f) / 0.004f * (1.0f - py / 120.0f));
      // The glow: rose at its outer edge, amber toward the rim, a step darker than the disc
      // so the moon keeps a crisp edge, and only a thin corona of gold right at the rim.
      const float g = halo(px, py);
      c = mix(c, mix(DUSK, EMBER, 0.5f), 0.9f * smoothstep(0.0f, 0.5f, g));
      c = mix(c, AMBER, 0.8f * smoothstep(0.4f, 1.0f, g));
      c = mix(c, GOLD, 0.35f * smoothstep(0.9f, 1.0f, g));
      canvas.over(x, y, c, 1.0f);
    }
  }
}

void draw_moon(Canvas& canvas) {
  const Box box{int(MOON_X - MOON_R) - 1, int(MOON_Y - MOON_R) - 1, int(MOON_X + MOON_R) + 2, HORIZON};
  canvas.fill_sdf(box, [](float px, float py) { return sd_circle(px, py, MOON_X, MOON_Y, MOON_R); },
                  [](float px, float py) {
                    // Lit from the upper left: white there, gold toward the lower right rim.
                    const float r = std::hypot(px - MOON_X + 24.0f, py - MOON_Y + 20.0f) / (MOON_R + 30.0f);
                    Colour c = mix(BONE, GOLD, smoothstep(0.25f, 1.0f, r));
                    // Broad seas in a pale ochre: they give the disc a face without darkening
                    // it enough to shrink its halftone dots.
                    const float sea = fractal_noise(px, py, 44.0f, 3, 0x3A0Au);
                    return mix(c, rgb(0xE6BE80), 0.7f * smoothstep(0.5f, 0.62f, sea));
                  });
  // A few craters: a shaded floor and a bright rim on the side away from the light.
  struct Crater {
    float x, y, r;
  };
  const Crater craters[] = {{176, 92, 9}, {252, 150, 12}, {268, 96, 6}, {196, 170, 7}, {230, 62, 5}, {160, 140, 5}};
  for (const Crater& k : craters) {
    const Box kb{int(k.x - k.r) - 2, int(k.y - k.r) - 2, int(k.x + k.r) + 3, int(k.y + k.r) + 3};
    canvas.fill_sdf(kb, [&](float px, float py) { return sd_circle(px, py, k.x, k.y, k.r); }, rgb(0xD9AE70), 0.45f);
    canvas.fill_sdf(kb, [&](float px, float py) { return sd_ring(px, py, k.x + 0.8f, k.y + 0.8f, k.r, 0.7f); },
                    [&](float px, float py) { return mix(GOLD, BONE, clamp01(0.5f + 0.5f * ((px - k.x) + (py - k.y)) / k.r)); }, 0.8f);
  }
}

// Thin clouds lit from behind, over the upper part of the disc, above the object's path.
void draw_clouds(Canvas& canvas) {
  struct Cloud {
    float x0, x1, y, half_h;
  };
  const Cloud clouds[] = {{118, 296, 44, 2.2f}, {160, 320, 58, 3.0f}, {100, 212, 72, 1.8f}};
  for (const Cloud& cl : clouds) {
    const float cx = (cl.x0 + cl.x1) * 0.5f, hw = (cl.x1 - cl.x0) * 0.5f;
    canvas.fill_sdf(Box{int(cl.x0) - 2, int(cl.y - cl.half_h) - 2, int(cl.x1) + 3, int(cl.y + cl.half_h) + 3},
                    [&](float px, float py) { return sd_box(px, py, cx, cl.y, hw, cl.half_h, cl.half_h); },
                    [&](float px, float py) { return mix(VIOLET, DUSK, 0.3f + 0.6f * halo(px, py)); });
    canvas.fill_sdf(Box{int(cl.x0), int(cl.y - cl.half_h) - 2, int(cl.x1) + 1, int(cl.y) + 1},
                    [&](float px, float py) { return sd_box(px, py, cx, cl.y - cl.half_h + 0.6f, hw - cl.half_h, 0.6f); },
                    GOLD, 0.8f);
  }
}

// The far city on the horizon, low and lost in the lit haze in front of the disc.
void draw_far_city(Canvas& canvas) {
  Dice dice(0xC17Eu);
  std::vector<Block> far;
  for (float x = 0; x < W;) {
    const float w = float(dice.range(6, 18));
    far.push_back({x, x + w, float(HORIZON - dice.range(5, 16))});
    if (dice.range(0, 5) == 0) far.push_back({x + w * 0.5f - 1.0f, x + w * 0.5f + 1.0f, float(HORIZON - dice.range(20, 28))});
    x += w;
  }
  for (const Block& b : far) {
    canvas.fill_sdf(Box{int(b.x0), int(b.top), int(b.x1) + 1, HORIZON + 1},
                    [&](float px, float py) { return sd_box(px, py, (b.x0 + b.x1) * 0.5f, (b.top + HORIZON) * 0.5f, (b.x1 - b.x0) * 0.5f, (HORIZON - b.top) * 0.5f); },
                    [](float px, float py) { return mix(mix(VIOLET, NIGHT, 0.35f), mix(DUSK, AMBER, 0.5f), halo(px, py)); });
  }
}

// Water: dark at the sides, the moon's light a broad road of gold strokes below it.
void draw_water(Canvas& canvas) {
  for (int y = HORIZON; y < H; ++y) {
    const float depth = float(y - HORIZON) / float(H - HORIZON);
    for (int x = 0; x < W; ++x) {
      Colour c = mix(mix(DUSK, VIOLET, 0.5f), NIGHT, smoothstep(0.0f, 0.7f, depth));
      const float ripple = value_noise(float(x), float(y) * 6.0f, 9.0f, 0x3A7Eu);
      const float spread = 70.0f + 40.0f * depth;  // the road of light widens toward us
      const float across = std::fabs(float(x) + 0.5f - MOON_X) / spread;
      const float road = clamp01(1.0f - across * across);
      const float glint = smoothstep(0.35f, 0.7f, ripple) * road;
      c = mix(c, mix(AMBER, DUSK, 0.3f), 0.7f * road);
      c = mix(c, mix(GOLD, BONE, 0.5f), glint);
      if (y % 3 == 0) c = scale(c, 0.92f);
      canvas.over(x, y, c, 1.0f);
    }
  }
}

// The near city at the left: black towers against the dusk, with a few lit windows.
void draw_near_city(Canvas& canvas) {
  const Block near[] = {{0, 18, 128}, {16, 60, 30}, {34, 42, 8}, {60, 86, 96}, {84, 106, 150}, {104, 118, 186}};
  for (const Block& b : near) {
    const float cx = (b.x0 + b.x1) * 0.5f, hw = (b.x1 - b.x0) * 0.5f;
    canvas.fill_sdf(Box{int(b.x0) - 1, int(b.top) - 1, int(b.x1) + 2, int(QUAY) + 1},
                    [&](float px, float py) { return sd_box(px, py, cx, (b.top + QUAY) * 0.5f, hw, (QUAY - b.top) * 0.5f); },
                    [&](float px, float) { return mix(INK, NIGHT, 0.6f * clamp01((px - b.x0) / (2.0f * hw))); });
  }
  // The moonward edge of each tower catches a thin line of light.
  for (const Block& b : near) {
    draw_rule(canvas, b.x1 - 0.5f, b.top + 1.0f, b.x1 - 0.5f, QUAY - 1.0f, 0.8f, mix(DUSK, AMBER, 0.4f));
  }
  for (const Block& b : near) {
    for (int y = int(b.top) + 8; y < int(QUAY) - 6; y += 7) {
      for (int x = int(b.x0) + 3; x + 2 < int(b.x1) - 1; x += 5) {
        if (hash_unit(x, y, 0x1ADu) > 0.8f) {
          const Colour lamp = hash_unit(x, y, 0x1AEu) > 0.3f ? AMBER : TEAL;
          for (int dy = 0; dy < 3; ++dy) canvas.over(x, y + dy, lamp, 0.9f);
          canvas.over(x + 1, y, lamp, 0.6f);
        }
      }
    }
  }
}

// The quay in front, low, with mooring posts and one lamp burning at the city's corner.
void draw_quay(Canvas& canvas) {
  canvas.fill_sdf(Box{0, int(QUAY) - 2, W, H}, [](float, float py) { return QUAY - py; }, INK);
  draw_rule(canvas, 0.0f, QUAY + 0.5f, float(W), QUAY + 0.5f, 1.0f, mix(AMBER, DUSK, 0.5f));
  for (float x : {150.0f, 184.0f, 256.0f, 290.0f}) {
    canvas.fill_sdf(Box{int(x) - 4, int(QUAY) - 8, int(x) + 5, int(QUAY) + 1},
                    [=](float px, float py) { return sd_box(px, py, x, QUAY - 3.5f, 2.5f, 4.0f, 1.5f); }, INK);
  }
  constexpr float LAMP_X = 128.0f, LAMP_TOP = 196.0f;
  draw_rule(canvas, LAMP_X, LAMP_TOP + 6.0f, LAMP_X, QUAY, 2.2f, INK);
  for (int y = int(LAMP_TOP) - 20; y < int(LAMP_TOP) + 21; ++y) {
    for (int x = int(LAMP_X) - 20; x < int(LAMP_X) + 21; ++x) {
      const float d = std::hypot(float(x) + 0.5f - LAMP_X, float(y) + 0.5f - LAMP_TOP) / 20.0f;
      if (d < 1.0f) canvas.over(x, y, AMBER, 0.5f * (1.0f - d) * (1.0f - d));
    }
  }
  canvas.fill_sdf(Box{int(LAMP_X) - 6, int(LAMP_TOP) - 8, int(LAMP_X) + 7, int(LAMP_TOP) + 8},
                  [=](float px, float py) { return sd_box(px, py, LAMP_X, LAMP_TOP, 3.5f, 5.0f, 1.0f) - 1.0f; }, INK);
  canvas.fill_sdf(Box{int(LAMP_X) - 6, int(LAMP_TOP) - 8, int(LAMP_X) + 7, int(LAMP_TOP) + 8},
                  [=](float px, float py) { return sd_box(px, py, LAMP_X, LAMP_TOP + 0.5f, 2.5f, 3.8f, 1.0f); }, GOLD);
}

}  // namespace

Image draw_stara() {
  Canvas canvas(W, H);
  draw_sky_and_halo(canvas);
  draw_moon(canvas);
  draw_clouds(canvas);
  draw_far_city(canvas);
  draw_water(canvas);
  draw_near_city(canvas);
  draw_quay(canvas);
  return canvas.to_image_opaque();
}

}  // namespace assets
