// vk_make_pictures: writes the show's pictures into a directory.
//   vk_make_pictures OUT_DIR [FONT_DIR]
// Every run writes the same bytes. Exit status 1 on any failure, with a line on stderr.
#include <cstdio>
#include <string>

#include "assets/pictures.h"
#include "files/part_file.h"

#ifndef VK_FONT_DIR
#define VK_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [FONT_DIR]\n", argv[0]);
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
  return 0;
}
