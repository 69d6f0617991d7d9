// The two sprite sheets: "luot1.png", four moths that settle on the static of the spark
// scene, and "greetz.png", the greeting plates of the circle scene. Each is a full
// 320 x 240 picture that is opaque only inside the rectangles the show copies from it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/ornaments.h"
#include "assets/pictures.h"
#include "assets/theme.h"
#include "runtime/greeting_plates.h"

namespace assets {

namespace {

using namespace theme;

// The static the moths sit on, on average: their soft edges are blended toward it.
constexpr Colour STATIC_AVERAGE = rgb(0xC4D6DA);

struct MothStyle {
  Colour wing, wing_edge, eye, eye_core, body;
  float fore_angle;  // raise of the forewings, radians
  float fore_len;    // forewing half length
  float hind_len;
};

// Signed distance to an ellipse centred on (cx, cy) with half axes rx, ry, turned by `angle`.
float sd_turned_ellipse(float px, float py, float cx, float cy, float rx, float ry, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = px - cx, dy = py - cy;
  return sd_ellipse(c * dx + s * dy, -s * dx + c * dy, 0.0f, 0.0f, rx, ry);
}

void draw_moth(Canvas& canvas, float cx, float cy, const MothStyle& st) {
  const Box box{int(cx) - 37, int(cy) - 34, int(cx) + 37, int(cy) + 32};
  // Wings are mirror images: evaluate with the distance from the body axis.
  auto fore = [&](float px, float py) {
    const float ax = std::fabs(px - cx) , ay = py - cy;
    const float along = st.fore_len * 0.92f;
    return sd_turned_ellipse(ax, ay, along * std::cos(st.fore_angle) + 2.0f, -along * std::sin(st.fore_angle) - 2.0f,
                             st.fore_len, st.fore_len * 0.48f, -st.fore_angle);
  };
  auto hind = [&](float px, float py) {
    const float ax = std::fabs(px - cx), ay = py - cy;
    return sd_turned_ellipse(ax, ay, st.hind_len * 0.8f + 1.0f, 9.0f, st.hind_len, st.hind_len * 0.75f, 0.5f);
  };
  // Outline first, so the wings stand out on the static.
  canvas.fill_sdf(box, [&](float px, float py) { return std::min(fore(px, py), hind(px, py)) - 1.3f; }, INK);
  canvas.fill_sdf(box, hind, [&](float px, float py) {
    const float edge = clamp01(-hind(px, py) / 4.0f);
    return mix(st.wing_edge, scale(st.wing, 0.8f), edge);
  });
  canvas.fill_sdf(box, fore, [&](float px, float py) {
    const float depth = -fore(px, py);
    Colour c = mix(st.wing_edge, st.wing, smoothstep(1.5f, 4.0f, depth));
    // Veins fanning out from the shoulder.
    const float ax = std::fabs(px - cx), ay = py - cy;
    const float angle = std::atan2(-ay + 2.0f, ax - 2.0f);
    if (std::fabs(std::fmod(angle * 9.0f + 20.0f, 1.0f) - 0.5f) < 0.07f && depth > 3.0f) c = scale(c, 0.7f);
    return c;
  });
  // Eye spots on the forewings.
  for (float side : {-1.0f, 1.0f}) {
    const float ex = cx + side * (st.fore_len * 1.05f * std::cos(st.fore_angle) + 2.0f);
    const float ey = cy - st.fore_len * 1.05f * std::sin(st.fore_angle) - 2.0f;
    const Box eb{int(ex) - 8, int(ey) - 8, int(ex) + 9, int(ey) + 9};
    canvas.fill_sdf(eb, [&](float px, float py) { return sd_circle(px, py, ex, ey, 5.6f); }, INK);
    canvas.fill_sdf(eb, [&](float px, float py) { return sd_circle(px, py, ex, ey, 4.6f); }, st.eye);
    canvas.fill_sdf(eb, [&](float px, float py) { return sd_circle(px, py, ex, ey, 2.4f); }, st.eye_core);
    canvas.fill_sdf(eb, [&](float px, float py) { return sd_circle(px, py, ex - 0.9f, ey - 0.9f, 0.9f); }, BONE);
  }
  // Body, head and antennae.
  const Box bb{int(cx) - 6, int(cy) - 32, int(cx) + 7, int(cy) + 24};
  canvas.fill_sdf(bb, [&](float px, float py) { return sd_ellipse(px, py, cx, cy + 4.0f, 4.6f, 16.5f); }, INK);
  canvas.fill_sdf(bb, [&](float px, float py) { return sd_ellipse(px, py, cx, cy + 4.0f, 3.4f, 15.0f); },
                  [&](float, float py) { return (int(py) % 4 == 0) ? scale(st.body, 0.6f) : st.body; });
  canvas.fill_sdf(bb, [&](float px, float py) { return sd_circle(px, py, cx, cy - 12.5f, 4.0f); }, INK);
  canvas.fill_sdf(bb, [&](float px, float py) { return sd_circle(px, py, cx, cy - 12.5f, 2.8f); }, st.body);
  for (float side : {-1.0f, 1.0f}) {
    draw_rule(canvas, cx + side * 1.5f, cy - 15.0f, cx + side * 7.0f, cy - 24.0f, 1.3f, INK);
    draw_rule(canvas, cx + side * 7.0f, cy - 24.0f, cx + side * 13.0f, cy - 29.0f, 1.1f, INK);
    canvas.fill_sdf(Box{int(cx + side * 13.0f) - 3, int(cy) - 32, int(cx + side * 13.0f) + 4, int(cy) - 25},
                    [&](float px, float py) { return sd_circle(px, py, cx + side * 13.0f, cy - 29.0f, 1.6f); }, st.eye);
  }
}

}  // namespace

Image draw_luot1() {
  // Top-left corners of the four 74 x 68 places, in the order the scene shows them. The
  // first is cut by the bottom of the frame after 67 rows, so every moth stays within
  // rows 2 to 64 of its place.
  struct Place {
    int x, y;
    MothStyle style;
  };
  const Place places[] = {
      {224, 173, {VIOLET, GOLD, AMBER, INK, mix(VIOLET, AMBER, 0.3f), 0.55f, 19.0f, 12.0f}},
      {136, 12, {TEAL_DEEP, CYAN_PALE, GOLD, CRIMSON, mix(TEAL_DEEP, BONE, 0.25f), 0.35f, 20.0f, 13.0f}},
      {128, 167, {rgb(0x5A1630), BONE, AMBER, TEAL_DEEP, rgb(0x7A2A40), 0.75f, 18.0f, 12.5f}},
      {237, 73, {NIGHT, AMBER, TEAL, INK, SLATE, 0.45f, 20.5f, 11.5f}},
  };
  Canvas canvas(320, 240);
  for (const Place& p : places) draw_moth(canvas, float(p.x) + 37.0f, float(p.y) + 36.0f, p.style);
  return canvas.to_image_over(STATIC_AVERAGE, 0.35f);
}

namespace {

// The names on the plates, in the order the scene shows them; where each plate lies is the
// show's own table (runtime/greeting_plates.h), so the scene uncovers exactly what is drawn.
constexpr const char* PLATE_NAMES[] = {
    "Quillmarsh",  "Umber Kite",    "Tallow & Reed", "Cinderwick",     "Velvet Modem",
    "Oarfish Club", "Kiln Street",  "Parabola Nine", "Hollow Orchard", "Glasswren",
    "Mossbyte",    "Drowsy Telex",  "Sorrelfin",     "Northwind Lab",  "and all the night owls",
};
static_assert(std::size(PLATE_NAMES) == runtime::greeting_plates.size());
constexpr int PLATE_H = runtime::GREETING_PLATE_H;

}  // namespace

Image draw_greetz(const Fonts& fonts) {
  Canvas canvas(320, 240);
  Mask names(320, 240), numbers(320, 240), aside(320, 240);
  for (std::size_t i = 0; i < runtime::greeting_plates.size(); ++i) {
    const runtime::GreetingPlate& p = runtime::greeting_plates[i];
    const char* const name = PLATE_NAMES[i];
    const bool last = i + 1 == runtime::greeting_plates.size();
    // The plates sit one under another, 22 rows apart: the top and bottom row of each
    // stays clear, so the circles show between them.
    const float x0 = float(p.x), y0 = float(p.y) + 1.0f, x1 = float(p.x + p.w), y1 = float(p.y + PLATE_H) - 1.0f;
    const Box box{p.x, p.y, p.x + p.w, p.y + PLATE_H};
    canvas.fill_sdf(box, [&](float px, float py) {
      return sd_box(px, py, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (x1 - x0) * 0.5f - 0.5f, (y1 - y0) * 0.5f - 0.5f, 2.0f);
    }, [&](float, float py) { return mix(rgb(0x1A2140), INK, clamp01((py - y0) / 20.0f)); });
    // Accent bar on the left and a hairline along the bottom.
    canvas.fill_sdf(box, [&](float px, float py) { return sd_box(px, py, x0 + 3.0f, (y0 + y1) * 0.5f, 1.0f, 7.0f); },
                    last ? TEAL : AMBER);
    canvas.fill_sdf(box, [&](float px, float py) { return sd_box(px, py, (x0 + x1) * 0.5f + 4.0f, y1 - 2.0f, (x1 - x0) * 0.5f - 10.0f, 0.35f); },
                    mix(TEAL_DEEP, SLATE, 0.5f));
    if (last) {
      fonts.serif().draw(aside, name, 12, x0 + 10.0f, p.y + 15);
    } else {
      // One size for all names; only one too long for it would step down.
      int size = 11;
      while (size > 9 && fonts.heading().measure(name, size) > float(p.w) - 24.0f) --size;
      fonts.heading().draw(names, name, size, x0 + 9.0f, p.y + 15);
      char number[4];
      std::snprintf(number, sizeof number, "%02d", int(i + 1));
      fonts.body().draw(numbers, number, 8, x1 - 13.0f, p.y + 10);
    }
  }
  canvas.fill_mask(numbers, TEAL);
  canvas.fill_mask(names, BONE);
  canvas.fill_mask(aside, GOLD);
  return canvas.to_image_binary_alpha();
}

}  // namespace assets
