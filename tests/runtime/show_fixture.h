// Synthetic pictures and a ShowData for timeline tests: no files, every pixel chosen.
#pragma once

#include <cstring>
#include <memory>

#include "common/picture.h"
#include "runtime/show_data.h"

namespace runtime::testing {

// A converted picture of w x h pixels of `bytes_per_pixel`, every 16-bit pixel `value`
// (the buffer is sized like a loaded RGBA picture, as start-up leaves it).
inline void make_picture(common::Picture& p, int w, int h, uint16_t value = 0) {
  p.format = common::FORMAT_RGBA;
  p.width = w;
  p.height = h;
  p.bit_depth = 8;
  p.pixel_bytes = std::size_t(w) * std::size_t(h) * 4;
  p.storage = std::make_unique<uint8_t[]>(p.pixel_bytes);
  p.pixels = p.storage.get();
  auto* px = reinterpret_cast<uint16_t*>(p.pixels);
  for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) px[i] = value;
}

inline uint16_t* pixels16(common::Picture& p) { return reinterpret_cast<uint16_t*>(p.pixels); }

// Every picture at the size the show reads, filled with 0.
inline void make_show_pictures(ShowData& data) {
  for (int i = 0; i < PICTURE_COUNT; ++i) {
    int w = 320, h = 240;
    if (i == PIC_CIRCLE32) w = 351, h = 271;
    if (i == PIC_CIRCLE34) w = 353, h = 273;
    make_picture(data.pictures[std::size_t(i)], w, h);
  }
}

}  // namespace runtime::testing
