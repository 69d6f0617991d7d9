// The PNG reader of the pictures (libpng behind it; link vk_fx2d_png). The header itself
// needs no libpng.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/load_outcome.h"
#include "common/picture.h"

namespace fx2d {

// Largest width or height accepted. The show's pictures are at most 353 x 273; the limit
// stops a damaged header from making the library allocate gigabytes of rows.
inline constexpr int32_t PICTURE_MAX_SIDE = 1024;

// Decodes a whole PNG image from `size` bytes at `bytes` into `picture`, rows exactly as
// stored (de-interlaced), packed at width * bytes-per-pixel: 4 for RGBA (R, G, B, A),
// 3 for RGB, 1 for palette indices, grey, grey+alpha and anything else (FORMAT_* codes in
// common/picture.h). Sets format, width, height, bit_depth, pixels, pixel_bytes and, for a
// palette picture, palette. Where a stored row is shorter than width * bytes-per-pixel
// (depths below 8) it is copied whole and the rest of the row is zero; where it is longer
// (16-bit depths) only its front is kept. Taken, or refused with `picture` unchanged and
// the outcome's reason: not a PNG, damaged or truncated data, a side above
// PICTURE_MAX_SIDE, no memory. Never prints, never ends inside the library.
common::LoadOutcome load_picture_from_memory(const uint8_t* bytes, std::size_t size, common::Picture& picture);

// Reads the file at `path` whole and decodes it as above. Refused also when it cannot be read.
common::LoadOutcome load_picture(const char* path, common::Picture& picture);

}  // namespace fx2d
