// The overlay cards: title, "presents", credits, greetings banner and closing words. The
// show lays each over a running scene, inside its rectangle, drawing only opaque pixels;
// so the cards are lettering with dark outlines and a few plates, transparent elsewhere.
#include <cmath>
#include <string>

#include "assets/ornaments.h"
#include "assets/pictures.h"
#include "assets/theme.h"

namespace assets {

namespace {

using namespace theme;

constexpr int W = 320;
constexpr int H = 240;

// Dark scenes lie under most cards; their soft edges blend toward this.
constexpr Colour DARK_SCENE = rgb(0x161A30);

Image finish(const Canvas& canvas, Colour under = DARK_SCENE) { return canvas.to_image_over(under, 0.4f); }

// A plate with rounded corners and a thin inner border.
void draw_plate(Canvas& canvas, float x0, float y0, float x1, float y1, float corner, Colour fill, Colour border) {
  const Box box{int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2};
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
  canvas.fill_sdf(box, [=](float px, float py) { return sd_box(px, py, cx, cy, hw, hh, corner); }, fill);
  canvas.fill_sdf(box, [=](float px, float py) {
    return std::fabs(sd_box(px, py, cx, cy, hw - 3.0f, hh - 3.0f, std::max(corner - 3.0f, 0.0f))) - 0.5f;
  }, border);
}

}  // namespace

// "gringot.png", rows 53-183 over the towers: the crew's mark and "presents".
Image draw_gringot(const Fonts& fonts) {
  Canvas canvas(W, H);
  draw_lantern(canvas, 160.0f, 92.0f, 62.0f);
  Mask name(W, H), small(W, H);
  fonts.heading().draw_centred(name, "LANTERNFALL", 22, 160.0f, 150, 4.0f);
  fonts.serif().draw_centred(small, "presents", 14, 160.0f, 174);
  Lettering gold;
  gold.top = GOLD;
  gold.bottom = AMBER;
  gold.top_y = 132.0f;
  gold.bottom_y = 150.0f;
  gold.outline_radius = 2.0f;
  stamp_text(canvas, name, gold);
  Lettering plain;
  plain.outline_radius = 1.5f;
  stamp_text(canvas, small, plain);
  for (float side : {-1.0f, 1.0f}) {
    draw_rule(canvas, 160.0f + side * 38.0f, 169.5f, 160.0f + side * 92.0f, 169.5f, 3.0f, INK);
    draw_rule(canvas, 160.0f + side * 38.0f, 169.5f, 160.0f + side * 92.0f, 169.5f, 1.0f, AMBER);
  }
  return finish(canvas);
}

// "ravinel.png", rows 42-196 over the towers: the title card.
Image draw_ravinel(const Fonts& fonts) {
  Canvas canvas(W, H);
  // A band across the frame, framed by amber and teal rules.
  constexpr float TOP = 74.0f, BOTTOM = 166.0f;
  canvas.fill_sdf(Box{0, int(TOP), W, int(BOTTOM) + 1}, [&](float, float py) { return std::fabs(py - (TOP + BOTTOM) * 0.5f) - (BOTTOM - TOP) * 0.5f; },
                  [&](float px, float py) {
                    const float fx = (px - 160.0f) / 160.0f, fy = (py - 120.0f) / 46.0f;
                    return mix(rgb(0x1B1838), INK, clamp01(0.3f * fx * fx + 0.7f * fy * fy));
                  });
  for (float y : {TOP + 2.5f, BOTTOM - 2.5f}) draw_rule(canvas, 0.0f, y, float(W), y, 1.0f, AMBER);
  for (float y : {TOP + 5.5f, BOTTOM - 5.5f}) draw_rule(canvas, 0.0f, y, float(W), y, 0.8f, TEAL_DEEP);

  Mask title(W, H);
  fonts.title().draw_centred(title, "VORLAKINE", 42, 160.0f, 136, 3.0f);
  Lettering style;
  style.top = BONE;
  style.bottom = EMBER;
  style.top_y = 104.0f;
  style.bottom_y = 142.0f;
  style.outline_radius = 1.5f;
  style.outline = rgb(0x3A1420);
  style.shadow_dx = 2;
  style.shadow_dy = 3;
  style.glow = TEAL;
  style.glow_radius = 6;
  style.glow_opacity = 0.5f;
  // The fill: bone at the top of the letters through gold to ember at the baseline.
  stamp_text(canvas, title, style);
  canvas.fill_mask(title, [&](float, float py) {
    const float t = clamp01((py - 102.0f) / 40.0f);
    return t < 0.5f ? mix(BONE, GOLD, t * 2.0f) : mix(GOLD, EMBER, (t - 0.5f) * 2.0f);
  });

  // The lantern sits on the top rule; the subtitle hangs under the band.
  draw_lantern(canvas, 160.0f, TOP - 8.0f, 40.0f);
  Mask sub(W, H);
  fonts.serif().draw_centred(sub, "a nocturne in four channels", 14, 160.0f, 186);
  Lettering plain;
  plain.outline_radius = 1.5f;
  stamp_text(canvas, sub, plain);
  for (float side : {-1.0f, 1.0f}) {
    draw_rule(canvas, 160.0f + side * 96.0f, 181.5f, 160.0f + side * 128.0f, 181.5f, 3.0f, INK);
    draw_rule(canvas, 160.0f + side * 96.0f, 181.5f, 160.0f + side * 128.0f, 181.5f, 1.0f, AMBER);
  }
  return finish(canvas);
}

// "pashmadur.png", columns 0-93, rows 83-239, beside the sparks: the music credit.
Image draw_pashmadur(const Fonts& fonts) {
  Canvas canvas(W, H);
  draw_plate(canvas, -8.0f, 92.0f, 86.0f, 250.0f, 9.0f, INK, AMBER);
  // A wave across the top of the plate.
  canvas.fill_sdf(Box{4, 100, 80, 126}, [](float px, float py) {
    const float wave = 113.0f + 8.0f * std::sin((px - 4.0f) * 0.21f) * std::sin((px - 4.0f) * 0.041f + 0.3f);
    return std::fabs(py - wave) - 1.0f;
  }, TEAL);
  Mask label(W, H), name(W, H), small(W, H);
  fonts.heading().draw_centred(label, "MUSIC", 11, 41.0f, 144, 3.0f);
  fonts.title().draw_centred(name, "Orrelai", 20, 41.0f, 168);
  fonts.body().draw_centred(small, "four voices,", 10, 41.0f, 186);
  fonts.body().draw_centred(small, "one long night", 10, 41.0f, 198);
  canvas.fill_mask(label, AMBER);
  canvas.fill_mask(name, BONE);
  canvas.fill_mask(small, CYAN_PALE);
  // Four channel meters at the foot of the plate.
  const float levels[] = {0.8f, 0.45f, 0.95f, 0.6f};
  for (int i = 0; i < 4; ++i) {
    const float x = 20.0f + float(i) * 14.0f;
    for (int seg = 0; seg < 8; ++seg) {
      const float y = 232.0f - float(seg) * 3.5f;
      const bool lit = float(seg) < levels[i] * 8.0f;
      const Colour c = !lit ? rgb(0x1C2440) : (seg >= 6 ? EMBER : (seg >= 4 ? AMBER : TEAL));
      canvas.fill_sdf(Box{int(x) - 6, int(y) - 3, int(x) + 7, int(y) + 3},
                      [=](float px, float py) { return sd_box(px, py, x, y, 5.0f, 1.1f); }, c);
    }
  }
  return finish(canvas, rgb(0xC4D6DA));
}

// "tirnoskel.png", columns 215-319, rows 18-239, beside the greeting plates: a banner.
Image draw_tirnoskel(const Fonts& fonts) {
  Canvas canvas(W, H);
  // The banner hangs from a rod; columns 215-229 stay clear, the plates end at 227.
  constexpr float X0 = 242.0f, X1 = 300.0f, ROD = 24.0f;
  draw_plate(canvas, X0, ROD, X1, 252.0f, 4.0f, rgb(0x15122C), AMBER);
  draw_rule(canvas, X0 - 8.0f, ROD, X1 + 8.0f, ROD, 5.0f, INK);
  draw_rule(canvas, X0 - 8.0f, ROD, X1 + 8.0f, ROD, 3.0f, GOLD);
  for (float x : {X0 - 8.0f, X1 + 8.0f}) {
    canvas.fill_sdf(Box{int(x) - 6, int(ROD) - 6, int(x) + 7, int(ROD) + 7}, [=](float px, float py) { return sd_circle(px, py, x, ROD, 4.0f); }, INK);
    canvas.fill_sdf(Box{int(x) - 6, int(ROD) - 6, int(x) + 7, int(ROD) + 7}, [=](float px, float py) { return sd_circle(px, py, x, ROD, 3.0f); }, AMBER);
  }
  draw_lantern(canvas, (X0 + X1) * 0.5f, 52.0f, 34.0f);

  // "GREETINGS", read from the bottom up: set horizontally, then turned a quarter.
  constexpr int SIZE = 25;
  Mask flat(200, 40);
  fonts.heading().draw_centred(flat, "GREETINGS", SIZE, 100.0f, 31, 3.0f);
  Mask word(W, H);
  const float cx = (X0 + X1) * 0.5f, cy = 148.0f;
  for (int fy = 0; fy < flat.height; ++fy) {
    for (int fx = 0; fx < flat.width; ++fx) {
      // Turn counter-clockwise: the flat text's x runs up the banner, its y runs right.
      const int x = int(cx) - 20 + fy;
      const int y = int(cy) + 100 - fx;
      if (x >= 0 && y >= 0 && x < W && y < H) word.ref(x, y) = flat.at(fx, fy);
    }
  }
  Lettering style;
  style.top = GOLD;
  style.bottom = AMBER;
  style.top_y = 0.0f;
  style.bottom_y = 0.0f;
  style.outline_radius = 0.0f;
  style.shadow_dx = 2;
  style.shadow_dy = 1;
  style.glow = EMBER;
  style.glow_radius = 4;
  style.glow_opacity = 0.35f;
  stamp_text(canvas, word, style);
  canvas.fill_mask(word, [&](float px, float) { return mix(GOLD, AMBER, clamp01((px - cx + 12.0f) / 24.0f)); });
  return finish(canvas);
}

// "ulvennika.png", columns 0-133, rows 8-239, beside the turning object: the credits roll.
Image draw_ulvennika(const Fonts& fonts) {
  Canvas canvas(W, H);
  draw_rule(canvas, 10.0f, 22.0f, 10.0f, 226.0f, 3.0f, INK);
  draw_rule(canvas, 10.0f, 22.0f, 10.0f, 226.0f, 1.0f, AMBER);
  struct Credit {
    const char* role;
    const char* name;
    int y;
  };
  const Credit credits[] = {{"CODE", "Fennick", 40}, {"MUSIC", "Orrelai", 96}, {"GRAPHICS", "Sable", 152}};
  Mask roles(W, H), names(W, H), aside(W, H);
  for (const Credit& c : credits) {
    fonts.heading().draw(roles, c.role, 11, 20.0f, c.y, 3.0f);
    fonts.title().draw(names, c.name, 24, 19.0f, c.y + 28);
    canvas.fill_sdf(Box{4, c.y - 12, 17, c.y + 2}, [&](float px, float py) {
      return sd_box(px, py, 10.0f, float(c.y) - 4.5f, 3.0f, 3.0f);
    }, GOLD);
  }
  fonts.serif().draw(aside, "Lanternfall, 2025", 12, 20.0f, 218);
  Lettering role_style;
  role_style.top = role_style.bottom = AMBER;
  role_style.outline_radius = 1.5f;
  stamp_text(canvas, roles, role_style);
  Lettering name_style;
  name_style.top = BONE;
  name_style.bottom = GOLD;
  name_style.top_y = 0.0f;
  name_style.bottom_y = 0.0f;
  name_style.outline_radius = 2.0f;
  name_style.shadow_dy = 3;
  stamp_text(canvas, names, name_style);
  canvas.fill_mask(names, BONE);
  Lettering aside_style;
  aside_style.top = aside_style.bottom = CYAN_PALE;
  stamp_text(canvas, aside, aside_style);
  return finish(canvas, INK);
}

// "dolmavek.png", columns 208-319, rows 70-239, over the growing heart: closing words.
// The heart spreads from (214, 179) up and to the left, so the words keep to the corner.
Image draw_dolmavek(const Fonts& fonts) {
  Canvas canvas(W, H);
  draw_plate(canvas, 234.0f, 192.0f, 330.0f, 248.0f, 8.0f, INK, AMBER);
  Mask big(W, H), small(W, H);
  fonts.title().draw_centred(big, "thank you", 15, 278.0f, 212);
  fonts.serif().draw_centred(small, "for watching", 11, 278.0f, 227);
  canvas.fill_mask(big, GOLD);
  canvas.fill_mask(small, BONE);
  Mask fin(W, H);
  fonts.serif().draw_centred(fin, "~ fin ~", 14, 280.0f, 182);
  Lettering dark;
  dark.top = dark.bottom = CRIMSON;
  dark.outline = BONE;
  dark.outline_radius = 1.5f;
  dark.shadow_dx = 0;
  dark.shadow_dy = 0;
  stamp_text(canvas, fin, dark);
  return finish(canvas, rgb(0xC4D6DA));
}

Mask noise_ghost(const Fonts& fonts) {
  Mask ghost(320, 240);
  fonts.title().draw_centred(ghost, "VORLAKINE", 38, 160.0f, 126, 3.0f);
  fonts.body().draw_centred(ghost, "LANTERNFALL  \u00B7  MMXXV", 11, 160.0f, 152, 2.0f);
  return ghost;
}

Image draw_noise(const Fonts& fonts) { return draw_noise_over(noise_ghost(fonts)); }

}  // namespace assets
