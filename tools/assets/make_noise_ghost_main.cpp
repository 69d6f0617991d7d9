// vk_make_noise_ghost: writes the lettering of the dark static (noise.png) as a mask for the
// page, which draws the static itself at load time instead of downloading it, and has no fonts.
//   vk_make_noise_ghost OUT_FILE [FONT_DIR]
// OUT_FILE holds 320 x 240 bytes, rows top to bottom, each the coverage times 255: the
// lettering's coverage is the font's 8-bit rendering, so the bytes give it back exactly.
// Exit status 1 on any failure, with a line on stderr.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "files/part_file.h"

#ifndef VK_FONT_DIR
#define VK_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_FILE [FONT_DIR]\n", argv[0]);
    return 1;
  }
  assets::Fonts fonts;
  std::string error;
  if (!fonts.open(argc > 2 ? argv[2] : VK_FONT_DIR, error)) {
    std::fprintf(stderr, "vk_make_noise_ghost: %s (Debian package fonts-dejavu-extra)\n", error.c_str());
    return 1;
  }
  const assets::Mask ghost = assets::noise_ghost(fonts);
  std::vector<uint8_t> bytes(ghost.cover.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const float scaled = ghost.cover[i] * 255.0f;
    bytes[i] = uint8_t(std::lround(scaled));
    // A value off the 1/255 grid would not come back exactly in the page.
    if (float(bytes[i]) / 255.0f != ghost.cover[i]) {
      std::fprintf(stderr, "vk_make_noise_ghost: coverage %g at %zu is not a multiple of 1/255\n",
                   double(ghost.cover[i]), i);
      return 1;
    }
  }
  if (!tools::write_file_whole(argv[1], bytes, error)) {
    std::fprintf(stderr, "vk_make_noise_ghost: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
