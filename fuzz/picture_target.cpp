// The picture target: PNG decoding, the show's shape check and the three conversions.
#include "targets.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/picture.h"
#include "common/rng.h"
#include "fx2d/picture.h"
#include "fx2d/picture_png.h"

namespace fuzz {

void picture_input(const uint8_t* data, std::size_t size) {
  common::Rng rng = common::rng_seeded(1);
  const std::vector<uint8_t> bytes(data, data + size);
  common::Picture picture;
  if (!fx2d::load_picture_from_memory(bytes.data(), bytes.size(), picture)) return;
  for (int index = 0; index < int(fx2d::picture_files.size()); ++index) {
    fx2d::picture_shape_error(index, picture);
  }
  for (const uint8_t mode : {fx2d::PICTURE_KEEP_ARGB32, fx2d::PICTURE_RGB565_NOISE, fx2d::PICTURE_RGB565}) {
    // Each mode rewrites its own copy, sized exactly like the loaded buffer.
    common::Picture copy;
    copy.format = picture.format;
    copy.width = picture.width;
    copy.height = picture.height;
    copy.bit_depth = picture.bit_depth;
    copy.pixel_bytes = picture.pixel_bytes;
    copy.palette = picture.palette;
    copy.storage = std::make_unique_for_overwrite<uint8_t[]>(picture.pixel_bytes);
    copy.pixels = copy.storage.get();
    if (picture.pixel_bytes > 0) std::memcpy(copy.pixels, picture.pixels, picture.pixel_bytes);
    fx2d::convert_picture(copy, mode, rng);
  }
}

}  // namespace fuzz
