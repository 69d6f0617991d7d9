// "towers.png": the opening flight up a canyon of towers. The show scrolls five vertical
// bands of this picture at three speeds (outer bands fastest, centre band slowest) and
// wraps every band from row 239 to row 0, so each band is drawn as its own building and
// everything repeats exactly every 240 rows: floor heights divide 240 and anything that
// crosses the bottom edge continues at the top.
#include <cmath>
#include <string>

#include "assets/noise.h"
#include "assets/pictures.h"
#include "assets/theme.h"

namespace assets {

namespace {

using namespace theme;

constexpr int W = 320;
constexpr int H = 240;

// Colour c laid over base where the shape with signed distance sd covers the pixel.
Colour layer(Colour base, Colour c, float sd) { return mix(base, c, clamp01(0.5f - sd)); }

// One window: lit warm, lit cold or dark, with the light pooling at its sill.
Colour window_colour(uint32_t h, float fy, float haze) {
  const float roll = float(h % 1000u) / 1000.0f;
  Colour c;
  if (roll < 0.30f) c = mix(AMBER, GOLD, 0.3f + 0.7f * fy);
  else if (roll < 0.42f) c = mix(TEAL, CYAN_PALE, 0.2f + 0.6f * fy);
  else if (roll < 0.47f) c = mix(EMBER, AMBER, fy);
  else c = mix(rgb(0x1E2546), INK, fy);  // dark glass, the sky's violet caught at the top
  return mix(c, SLATE, haze);
}

// The near walls, 100 columns each. `mirror` puts the lit edge on the left (right wall).
Colour near_wall(int x, int y, bool mirror) {
  const int lx = mirror ? 99 - x : x;  // 0 = far side of the wall, 99 = canyon side
  const float fx = float(lx) / 99.0f;
  if (lx >= 92) {
    // The gap between the near tower and the next: deep shadow with warning lights.
    Colour c = mix(INK, NIGHT, 0.3f);
    const int beacon = (y + (mirror ? 120 : 0)) % 80;
    if (lx >= 94 && lx <= 96 && beacon >= 10 && beacon <= 12) c = CRIMSON;
    if (lx == 95 && beacon == 11) c = rgb(0xFF6A5A);
    return c;
  }
  if (lx >= 88) return lx == 89 ? CYAN_PALE : TEAL;  // the rim catching the canyon light
  Colour wall = mix(INK, NIGHT, 0.35f + 0.65f * fx);
  // Floors of 24 rows: a slab, then windows 14 rows high in bays of 16 columns.
  const int floor = y / 24, fy = y % 24;
  const int bay = (lx - 4) / 16, bx = (lx - 4) % 16;
  if (fy >= 20 && fy <= 21) return mix(SLATE, TEAL_DEEP, 0.5f);
  if (fy == 22) return INK;
  if (lx >= 4 && bx >= 3 && bx <= 12 && fy >= 4 && fy <= 17) {
    const uint32_t h = hash3(uint32_t(bay), uint32_t(floor), mirror ? 0x51u : 0x17u);
    Colour c = window_colour(h, float(fy - 4) / 13.0f, 0.0f);
    if (bx == 7 || bx == 8) c = scale(c, 0.55f);  // mullion
    if (fy == 10) c = scale(c, 0.7f);             // transom
    return c;
  }
  if (bx == 1 || bx == 14) wall = mix(wall, SLATE, 0.35f);  // pilasters between bays
  return wall;
}

// The middle walls, 50 columns each, further away: hazier, smaller windows.
Colour middle_wall(int x, int y, bool right) {
  const int lx = right ? 49 - x : x;  // 49 = the edge facing the centre
  const float fx = float(lx) / 49.0f;
  const float haze = 0.35f;
  if (lx <= 2) return mix(INK, NIGHT, 0.5f);
  if (lx >= 46) return lx == 47 ? mix(CYAN_PALE, TEAL, 0.4f) : mix(TEAL, SLATE, 0.5f);
  Colour wall = mix(NIGHT, SLATE, 0.25f + 0.45f * fx);
  wall = mix(wall, VIOLET, 0.25f);
  // A balcony ledge every 60 rows, with a string of small lights.
  const int ledge = y % 60;
  if (ledge == 0 || ledge == 1) return mix(SLATE, CYAN_PALE, 0.25f);
  if (ledge == 2) return (lx % 4 == 1) ? GOLD : INK;
  if (!right) {
    // Square windows: bays of 8 columns, floors of 12 rows.
    const int floor = y / 12, fy = y % 12, bay = (lx - 4) / 8, bx = (lx - 4) % 8;
    if (lx >= 4 && lx < 44 && bx >= 2 && bx <= 5 && fy >= 3 && fy <= 8) {
      return window_colour(hash3(uint32_t(bay), uint32_t(floor), 0x2Bu), float(fy - 3) / 5.0f, haze);
    }
  } else {
    // Round portholes between ribs, every 20 rows.
    const int floor = y / 20;
    const float cy = float(floor * 20 + 10) + 0.5f - (float(y) + 0.5f);
    for (int k = 0; k < 3; ++k) {
      const float cx = 11.0f + float(k) * 12.0f - (float(lx) + 0.5f);
      const float d = std::hypot(cx, cy);
      if (d < 4.6f) {
        const Colour glass = window_colour(hash3(uint32_t(k), uint32_t(floor), 0x3Cu), (cy + 4.0f) / 8.0f, haze);
        return layer(glass, mix(SLATE, TEAL, 0.4f), 3.2f - d);
      }
    }
    if (lx % 12 == 5) wall = mix(wall, INK, 0.5f);  // ribs
  }
  return wall;
}

// The centre band, 20 columns: the far end of the canyon, a glowing haze with one far
// spire and wisps of cloud.
Colour centre_band(int x, int y) {
  const float fx = (float(x) + 0.5f - 10.0f) / 10.0f;
  Colour c = mix(mix(TEAL, CYAN_PALE, 0.3f), VIOLET, 0.35f + 0.45f * fx * fx);
  const float wisp = fractal_noise(float(x) * 3.0f, float(y), 40.0f, 3, 0xC10Du, 0, 6);
  c = mix(c, CYAN_PALE, 0.6f * smoothstep(0.55f, 0.8f, wisp));
  // The spire: a dark needle with lit rings every 30 rows.
  const float spire = std::fabs(float(x) + 0.5f - 11.0f) - 1.6f;
  const Colour needle = (y % 30 == 0) ? GOLD : mix(SLATE, VIOLET, 0.5f);
  c = layer(c, needle, spire);
  return c;
}

}  // namespace

Image draw_towers(const Fonts& fonts) {
  Canvas canvas(W, H);
  canvas.set_wrap_rows(true);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      Colour c;
      if (x < 100) c = near_wall(x, y, false);
      else if (x < 150) c = middle_wall(x - 100, y, false);
      else if (x < 170) c = centre_band(x - 150, y);
      else if (x < 220) c = middle_wall(x - 170, y, true);
      else c = near_wall(x - 220, y, true);
      canvas.over(x, y, c, 1.0f);
    }
  }

  // A neon sign hung on the right wall: the show's name in stacked letters, a cap above
  // and below, one whole sign per turn of the loop. Drawn with wrapping rows, so its
  // glow crosses from row 239 to row 0 like the wall behind it.
  constexpr int SIGN_X0 = 284, SIGN_X1 = 310, SIGN_TOP = 150, PITCH = 22;
  const std::string name = "VORLAKINE";
  const int sign_h = PITCH * int(name.size()) + 12;
  auto wrapped_box = [&](float sd_cx, float sd_cy, float hw, float hh, float corner, Colour c) {
    const Box box{SIGN_X0 - 6, int(sd_cy - hh) - 4, SIGN_X1 + 6, int(sd_cy + hh) + 5};
    canvas.fill_sdf(box, [&](float px, float py) { return sd_box(px, py, sd_cx, sd_cy, hw, hh, corner); }, c);
  };
  const float cx = float(SIGN_X0 + SIGN_X1) * 0.5f;
  const float cy = float(SIGN_TOP) + float(sign_h) * 0.5f;
  const float hw = float(SIGN_X1 - SIGN_X0) * 0.5f;
  wrapped_box(cx + 2.0f, cy + 2.0f, hw, float(sign_h) * 0.5f, 3.0f, INK);  // shadow on the wall
  wrapped_box(cx, cy, hw, float(sign_h) * 0.5f, 3.0f, rgb(0x1A1430));
  wrapped_box(cx, cy, hw - 2.0f, float(sign_h) * 0.5f - 2.0f, 2.0f, rgb(0x0E0B1C));

  // Letters go into a mask one sign tall, then onto the wrapping canvas with a glow.
  Mask letters(W, sign_h + 20);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::string letter(1, name[i]);
    fonts.heading().draw_centred(letters, letter, 18, cx, 10 + 6 + int(i) * PITCH + 17);
  }
  const Mask glow = blur(dilate(letters, 1.5f), 3);
  for (int y = 0; y < letters.height; ++y) {
    for (int x = SIGN_X0 - 8; x < SIGN_X1 + 8; ++x) {
      const int ty = SIGN_TOP - 10 + y;
      canvas.over(x, ty, AMBER, 0.55f * glow.at(x, y));
      canvas.over(x, ty, mix(GOLD, BONE, 0.5f), letters.at(x, y));
    }
  }
  return canvas.to_image_opaque();
}

}  // namespace assets
