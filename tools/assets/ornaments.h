// Shared pieces of the cards and sprites: lettering with outline, shadow and glow, and the
// crew's lantern emblem, so every card is set in the same manner.
#pragma once

#include "assets/canvas.h"
#include "assets/theme.h"

namespace assets {

struct Lettering {
  Colour top = theme::BONE;       // fill at top_y, blending to `bottom` at bottom_y
  Colour bottom = theme::BONE;
  float top_y = 0.0f;
  float bottom_y = 240.0f;
  Colour outline = theme::INK;
  float outline_radius = 1.5f;    // 0: none
  int shadow_dx = 1;              // a hard shadow of the outline, down and right
  int shadow_dy = 2;
  Colour glow = theme::TEAL;
  int glow_radius = 0;            // 0: no glow
  float glow_opacity = 0.6f;
};

// Lays the text mask on the canvas: glow, shadow, outline, then the fill.
void stamp_text(Canvas& canvas, const Mask& text, const Lettering& style);

// The lantern of the crew's mark, centred on (cx, cy), `height` pixels tall from its hook
// to its base: a hexagonal frame, amber glass and a flame.
void draw_lantern(Canvas& canvas, float cx, float cy, float height);

// A straight rule with round ends, for underlines and frames.
void draw_rule(Canvas& canvas, float x0, float y0, float x1, float y1, float width, Colour c);

}  // namespace assets
