// Lettering and the lantern emblem (see ornaments.h).
#include "assets/ornaments.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assets {

using namespace theme;

void stamp_text(Canvas& canvas, const Mask& text, const Lettering& style) {
  if (style.glow_radius > 0) {
    canvas.fill_mask(blur(dilate(text, 2.0f), style.glow_radius), style.glow, style.glow_opacity);
  }
  const Mask outline = style.outline_radius > 0.0f ? dilate(text, style.outline_radius) : text;
  if (style.shadow_dx != 0 || style.shadow_dy != 0) {
    canvas.fill_mask(shifted(outline, style.shadow_dx, style.shadow_dy), INK, 0.85f);
  }
  if (style.outline_radius > 0.0f) canvas.fill_mask(outline, style.outline);
  canvas.fill_mask(text, [&](float, float py) {
    return mix(style.top, style.bottom, clamp01((py - style.top_y) / (style.bottom_y - style.top_y)));
  });
}

void draw_rule(Canvas& canvas, float x0, float y0, float x1, float y1, float width, Colour c) {
  const Box box{int(std::min(x0, x1) - width) - 1, int(std::min(y0, y1) - width) - 1,
                int(std::max(x0, x1) + width) + 2, int(std::max(y0, y1) + width) + 2};
  canvas.fill_sdf(box, [=](float px, float py) { return sd_segment(px, py, x0, y0, x1, y1, width * 0.5f); }, c);
}

void draw_lantern(Canvas& canvas, float cx, float cy, float height) {
  const float k = height / 60.0f;  // drawn on a 60-unit design
  const float top = cy - 30.0f * k;
  auto box = [&](float hw, float y0, float y1) {
    return Box{int(cx - hw) - 2, int(y0) - 2, int(cx + hw) + 3, int(y1) + 3};
  };
  // Hexagonal body: a dark frame, amber glass, lighter toward the flame.
  std::vector<float> hex;
  const float body_cy = cy + 4.0f * k, body_rx = 15.0f * k, body_ry = 20.0f * k;
  const float corners[] = {-0.55f, -1.0f, 0.55f, -1.0f, 1.0f, -0.35f, 1.0f, 0.45f, 0.55f, 1.0f, -0.55f, 1.0f, -1.0f, 0.45f, -1.0f, -0.35f};
  for (std::size_t i = 0; i < std::size(corners); i += 2) {
    hex.push_back(cx + corners[i] * body_rx);
    hex.push_back(body_cy + corners[i + 1] * body_ry);
  }
  const Box body = box(body_rx + 3.0f * k, body_cy - body_ry - 3.0f * k, body_cy + body_ry + 3.0f * k);
  canvas.fill_sdf(body, [&](float px, float py) { return sd_polygon(px, py, hex) - 2.6f * k; }, INK);
  canvas.fill_sdf(body, [&](float px, float py) { return sd_polygon(px, py, hex) - 1.2f * k; }, GOLD);
  canvas.fill_sdf(body, [&](float px, float py) { return sd_polygon(px, py, hex) + 0.4f * k; },
                  [&](float px, float py) {
                    const float d = std::hypot((px - cx) / body_rx, (py - body_cy - 3.0f * k) / body_ry);
                    return mix(GOLD, EMBER, clamp01(d));
                  });
  // Two mullions of the frame.
  for (float side : {-1.0f, 1.0f}) {
    draw_rule(canvas, cx + side * 6.0f * k, body_cy - body_ry + 1.0f * k, cx + side * 6.0f * k, body_cy + body_ry - 1.0f * k,
              1.4f * k, mix(AMBER, EMBER, 0.5f));
  }
  // The flame: a drop with its point up.
  const float fy = body_cy + 6.0f * k;
  const Box flame = box(8.0f * k, fy - 16.0f * k, fy + 7.0f * k);
  auto drop = [&](float px, float py, float s) {
    const float round = sd_circle(px, py, cx, fy, 5.5f * k * s);
    const std::vector<float> tip = {cx - 5.2f * k * s, fy - 1.0f * k, cx + 5.2f * k * s, fy - 1.0f * k, cx, fy - 15.0f * k * s};
    return std::min(round, sd_polygon(px, py, tip));
  };
  canvas.fill_sdf(flame, [&](float px, float py) { return drop(px, py, 1.0f); }, BONE);
  canvas.fill_sdf(flame, [&](float px, float py) { return drop(px, py, 0.55f); }, rgb(0xFFF8EC));
  // Cap, hook and base.
  const float cap_y = body_cy - body_ry - 2.0f * k;
  canvas.fill_sdf(box(12.0f * k, cap_y - 4.0f * k, cap_y + 3.0f * k),
                  [&](float px, float py) { return sd_box(px, py, cx, cap_y, 10.0f * k, 2.4f * k, 1.5f * k) - 1.0f * k; }, INK);
  canvas.fill_sdf(box(12.0f * k, cap_y - 4.0f * k, cap_y + 3.0f * k),
                  [&](float px, float py) { return sd_box(px, py, cx, cap_y, 10.0f * k, 2.4f * k, 1.5f * k); }, GOLD);
  canvas.fill_sdf(box(6.0f * k, top - 2.0f * k, cap_y),
                  [&](float px, float py) { return sd_ring(px, py, cx, top + 3.5f * k, 3.2f * k, 1.9f * k); }, INK);
  canvas.fill_sdf(box(6.0f * k, top - 2.0f * k, cap_y),
                  [&](float px, float py) { return sd_ring(px, py, cx, top + 3.5f * k, 3.2f * k, 0.9f * k); }, GOLD);
  const float base_y = body_cy + body_ry + 2.0f * k;
  canvas.fill_sdf(box(14.0f * k, base_y - 4.0f * k, base_y + 4.0f * k),
                  [&](float px, float py) { return sd_box(px, py, cx, base_y, 12.0f * k, 2.4f * k, 1.5f * k) - 1.0f * k; }, INK);
  canvas.fill_sdf(box(14.0f * k, base_y - 4.0f * k, base_y + 4.0f * k),
                  [&](float px, float py) { return sd_box(px, py, cx, base_y, 12.0f * k, 2.4f * k, 1.5f * k); }, GOLD);
}

}  // namespace assets
