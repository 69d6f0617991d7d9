// vk_contact_sheet: one preview PNG of many pictures, for review (the show never reads it).
//   vk_contact_sheet OUT.png INPUT...
// An INPUT is a PNG file or a directory, whose *.png files are taken in name order; so
// other generators can add their previews by writing them into a directory given here.
// Each picture is shown at full size (larger ones cropped to 320 x 240, with a note),
// transparent parts over a dark checkerboard, its name and size underneath.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/png_codec.h"
#include "assets/text.h"
#include "assets/theme.h"
#include "common/data_file.h"
#include "files/part_file.h"

#ifndef VK_FONT_DIR
#define VK_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

constexpr int CELL_W = 320, CELL_H = 240, LABEL_H = 18, GAP = 10, COLUMNS = 4;

// The largest picture file shown: the data pictures and the previews are kilobytes; a file
// past this is labelled unreadable rather than read.
constexpr std::size_t PICTURE_FILE_MAX_BYTES = std::size_t{16} << 20;

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace assets;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.png INPUT...\n", argv[0]);
    return 1;
  }
  std::vector<std::string> paths;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      std::vector<std::string> found;
      for (const auto& entry : fs::directory_iterator(argv[i])) {
        if (entry.path().extension() == ".png") found.push_back(entry.path().string());
      }
      std::sort(found.begin(), found.end());
      paths.insert(paths.end(), found.begin(), found.end());
    } else if (fs::exists(argv[i], ec)) {
      paths.emplace_back(argv[i]);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "vk_contact_sheet: no pictures found\n");
    return 1;
  }
  Fonts fonts;
  std::string error;
  if (!fonts.open(VK_FONT_DIR, error)) {
    std::fprintf(stderr, "vk_contact_sheet: %s\n", error.c_str());
    return 1;
  }

  const int rows = int((paths.size() + COLUMNS - 1) / COLUMNS);
  const int sheet_w = GAP + COLUMNS * (CELL_W + GAP);
  const int sheet_h = GAP + rows * (CELL_H + LABEL_H + GAP);
  Canvas sheet(sheet_w, sheet_h);
  sheet.fill(theme::INK);
  Mask labels(sheet_w, sheet_h);
  for (std::size_t n = 0; n < paths.size(); ++n) {
    const int cx = GAP + int(n % COLUMNS) * (CELL_W + GAP);
    const int cy = GAP + int(n / COLUMNS) * (CELL_H + LABEL_H + GAP);
    std::vector<uint8_t> bytes;
    Image picture;
    std::string name = fs::path(paths[n]).filename().string();
    if (!common::read_data_file(paths[n], PICTURE_FILE_MAX_BYTES, bytes).empty() ||
        !decode_png(bytes, picture, error)) {
      name += "  (unreadable)";
    } else {
      for (int y = 0; y < CELL_H; ++y) {
        for (int x = 0; x < CELL_W; ++x) {
          const bool light = ((x / 8) + (y / 8)) % 2 == 0;
          sheet.over(cx + x, cy + y, light ? rgb(0x2A2A2A) : rgb(0x1E1E1E), 1.0f);
          if (x >= picture.width || y >= picture.height) continue;
          const Rgba8 p = picture.at(x, y);
          sheet.over(cx + x, cy + y, rgb(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b), float(p.a) / 255.0f);
        }
      }
      name += "  " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
      if (picture.width > CELL_W || picture.height > CELL_H) name += " (cropped)";
    }
    fonts.body().draw(labels, name, 11, float(cx), cy + CELL_H + 13);
  }
  sheet.fill_mask(labels, theme::BONE);
  const std::vector<uint8_t> png = encode_png(sheet.to_image_opaque(), error);
  if (png.empty()) error = std::string("cannot write ") + argv[1] + ": " + error;
  if (png.empty() || !tools::write_file_whole(argv[1], png, error)) {
    std::fprintf(stderr, "vk_contact_sheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
