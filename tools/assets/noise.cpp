// Value noise for the picture generators (see noise.h).
#include "assets/noise.h"

#include <cmath>

namespace assets {

namespace {

int wrap(int v, int period) {
  if (period <= 0) return v;
  return ((v % period) + period) % period;
}

float fade(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

float value_noise(float x, float y, float cell, uint32_t seed, int period_x, int period_y) {
  const float fx = x / cell, fy = y / cell;
  const float ix = std::floor(fx), iy = std::floor(fy);
  const int x0 = int(ix), y0 = int(iy);
  const float tx = fade(fx - ix), ty = fade(fy - iy);
  auto at = [&](int cx, int cy) { return hash_unit(wrap(cx, period_x), wrap(cy, period_y), seed); };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
  return top + (bottom - top) * ty;
}

float fractal_noise(float x, float y, float cell, int octaves, uint32_t seed, int period_x, int period_y) {
  float sum = 0.0f, weight = 1.0f, total = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += value_noise(x, y, cell, seed + uint32_t(o) * 101u, period_x, period_y) * weight;
    total += weight;
    weight *= 0.5f;
    cell *= 0.5f;
    period_x *= 2;
    period_y *= 2;
  }
  return sum / total;
}

}  // namespace assets
