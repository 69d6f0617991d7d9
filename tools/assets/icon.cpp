#include "assets/icon.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

// How much of the pixel centred at (px, py) the rounded square of the icon's picture covers.
float rounded_cover(float px, float py) {
  const float half = float(ICON_CUT / 2) / 2.0f;
  const float centre = float(ICON_SIZE) / 2.0f;
  const float qx = std::fabs(px - centre) - (half - ICON_CORNER);
  const float qy = std::fabs(py - centre) - (half - ICON_CORNER);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  const float distance = outside + std::min(std::max(qx, qy), 0.0f) - ICON_CORNER;
  return clamp01(0.5f - distance);
}

}  // namespace

Image draw_icon(const Image& poster) {
  if (poster.width < ICON_CUT_X + ICON_CUT || poster.height < ICON_CUT) return Image();
  Image icon(ICON_SIZE, ICON_SIZE);
  for (int y = 0; y < ICON_CUT / 2; ++y) {
    for (int x = 0; x < ICON_CUT / 2; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const Rgba8& p = poster.at(ICON_CUT_X + 2 * x + dx, 2 * y + dy);
          r += p.r;
          g += p.g;
          b += p.b;
        }
      }
      const int ix = ICON_MARGIN + x, iy = ICON_MARGIN + y;
      const float cover = rounded_cover(float(ix) + 0.5f, float(iy) + 0.5f);
      icon.at(ix, iy) = {uint8_t((r + 2) / 4), uint8_t((g + 2) / 4), uint8_t((b + 2) / 4),
                         uint8_t(std::lround(cover * 255.0f))};
    }
  }
  return icon;
}

}  // namespace assets
