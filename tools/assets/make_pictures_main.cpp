// vk_make_pictures: writes the show's pictures into a directory.
//   vk_make_pictures OUT_DIR [FONT_DIR [GHOST_FILE]]
// With GHOST_FILE it also writes there the lettering of the dark static (noise.png) as a mask,
// for the page, which draws the static itself at load time instead of downloading it and has
// no fonts: 320 x 240 bytes, rows top to bottom, each the coverage times 255. The lettering's
// coverage is the font's 8-bit rendering, so the bytes give it back exactly.
// Every run writes the same bytes. Exit status 1 on any failure, with a line on stderr.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "files/part_file.h"

#ifndef VK_FONT_DIR
#define VK_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

// Returns "" or why the mask was not written.
std::string write_noise_ghost(const std::string& path, const assets::Fonts& fonts) {
  const assets::Mask ghost = assets::noise_ghost(fonts);
  std::vector<uint8_t> bytes(ghost.cover.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = uint8_t(std::lround(ghost.cover[i] * 255.0f));
    // A value off the 1/255 grid would not come back exactly in the page.
    if (float(bytes[i]) / 255.0f != ghost.cover[i])
      return path + ": coverage " + std::to_string(ghost.cover[i]) + " is not a multiple of 1/255";
  }
  std::string error;
  return tools::write_file_whole(path, bytes, error) ? "" : error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [FONT_DIR [GHOST_FILE]]\n", argv[0]);
    return 1;
  }
  const std::string out_dir = argv[1];
  const std::string font_dir = argc > 2 ? argv[2] : VK_FONT_DIR;
  assets::Fonts fonts;
  std::string error;
  if (!fonts.open(font_dir, error)) {
    std::fprintf(stderr, "vk_make_pictures: %s (Debian package fonts-dejavu-core)\n", error.c_str());
    return 1;
  }
  for (const assets::PictureRecipe& recipe : assets::picture_recipes()) {
    const std::vector<uint8_t> png = assets::picture_png(recipe, fonts, error);
    const std::string path = out_dir + "/" + recipe.file;
    if (png.empty()) {
      std::fprintf(stderr, "vk_make_pictures: %s: %s\n", recipe.file, error.c_str());
      return 1;
    }
    if (!tools::write_file_whole(path, png, error)) {
      std::fprintf(stderr, "vk_make_pictures: %s\n", error.c_str());
      return 1;
    }
  }
  if (argc > 3) {
    if (const std::string failed = write_noise_ghost(argv[3], fonts); !failed.empty()) {
      std::fprintf(stderr, "vk_make_pictures: %s\n", failed.c_str());
      return 1;
    }
  }
  return 0;
}
