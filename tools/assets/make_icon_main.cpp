// vk_make_icon: writes the desktop icon, drawn from the main poster, as a PNG.
//   vk_make_icon OUT.png
// Every run writes the same bytes. Exit status 1 on any failure, with a line on stderr.
#include <cstdio>
#include <string>

#include "assets/icon.h"
#include "assets/pictures.h"
#include "assets/png_codec.h"
#include "files/part_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vk_make_icon OUT.png\n");
    return 1;
  }
  std::string error;
  const assets::Image icon = assets::draw_icon(assets::draw_stara());
  if (icon.width == 0) {
    std::fprintf(stderr, "vk_make_icon: the poster is smaller than the icon's cut\n");
    return 1;
  }
  const std::vector<uint8_t> png = assets::encode_png(icon, error);
  if (png.empty() || !tools::write_file_whole(argv[1], png, error)) {
    std::fprintf(stderr, "vk_make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
