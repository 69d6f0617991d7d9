// make_paint_table (PICTURE.png | --synthetic) OUT.cpp [PREVIEW.png]: plans the painting
// scene's strokes from the picture's grey and writes them as the C++ source of
// fx2d::paint_rect_table; the preview shows the target next to the painting at three stages.
#include <cstdio>
#include <string>
#include <vector>

#include "common/data_file.h"
#include "files/part_file.h"
#include "files/png_writer.h"
#include "paint_plan.h"
#include "files/png_reader.h"

namespace {

// The largest picture file taken: a 320 x 240 picture is tens of kilobytes (stara.png 43 KB),
// and even one of several thousand pixels square is well below this.
constexpr std::size_t PICTURE_FILE_MAX_BYTES = std::size_t{16} << 20;

// Two by two: the target, the painting after a quarter and after half of the strokes, and
// the finished painting, each grey shown with the five bits the show's frame keeps.
constexpr int PREVIEW_WIDTH = 2 * tools::PAINT_WIDTH, PREVIEW_HEIGHT = 2 * tools::PAINT_HEIGHT;
std::vector<uint8_t> preview_rgb(const tools::GreyImage& target, const std::vector<fx2d::PaintRect>& rects) {
  constexpr int w = PREVIEW_WIDTH, h = PREVIEW_HEIGHT;
  const tools::GreyImage panels[4] = {target, tools::paint_result(rects, rects.size() / 4),
                                      tools::paint_result(rects, rects.size() / 2),
                                      tools::paint_result(rects, rects.size())};
  std::vector<uint8_t> rgb(std::size_t(w) * h * 3);
  for (int i = 0; i < 4; ++i) {
    const int ox = (i % 2) * tools::PAINT_WIDTH, oy = (i / 2) * tools::PAINT_HEIGHT;
    for (int y = 0; y < tools::PAINT_HEIGHT; ++y) {
      for (int x = 0; x < tools::PAINT_WIDTH; ++x) {
        const int five = panels[i][std::size_t(y * tools::PAINT_WIDTH + x)] >> 3;
        uint8_t* px = &rgb[(std::size_t(oy + y) * w + std::size_t(ox + x)) * 3];
        px[0] = px[1] = px[2] = uint8_t(five * 255 / 31);
      }
    }
  }
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s (PICTURE.png | --synthetic) OUT.cpp [PREVIEW.png]\n", argv[0]);
    return 2;
  }
  const std::string source = argv[1];
  tools::GreyImage target;
  std::string origin;
  if (source == "--synthetic") {
    target = tools::synthetic_picture();
    origin = "the built-in stand-in picture";
  } else {
    std::vector<uint8_t> file;
    if (const std::string reason = common::read_data_file(source, PICTURE_FILE_MAX_BYTES, file); !reason.empty()) {
      std::fprintf(stderr, "%s %s\n", argv[1], reason.c_str());
      return 1;
    }
    tools::RgbaImage picture;
    std::string error;
    if (!tools::png_decode_rgba(file, picture, error)) {
      std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
      return 1;
    }
    if (picture.width != tools::PAINT_WIDTH || picture.height != tools::PAINT_HEIGHT) {
      std::fprintf(stderr, "%s: %d x %d, sampled to 320 x 240\n", argv[1], picture.width, picture.height);
    }
    target = tools::grey_from_rgba(picture.pixels, picture.width, picture.height);
    origin = source.substr(source.find_last_of('/') + 1);
  }

  const std::vector<fx2d::PaintRect> rects = tools::paint_plan(target);
  const std::string code = tools::paint_table_source(rects, origin);
  std::string error;
  if (!tools::write_file_whole(argv[2], std::span(reinterpret_cast<const uint8_t*>(code.data()), code.size()), error) ||
      (argc == 4 && !tools::write_png_file(argv[3], preview_rgb(target, rects), PREVIEW_WIDTH, PREVIEW_HEIGHT,
                                           tools::PngColour::rgb, tools::PNG_SMALLEST, error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu strokes from %s, mean absolute difference %.2f grey levels\n", argv[2], rects.size(),
              origin.c_str(), tools::mean_abs_diff(tools::paint_result(rects, rects.size()), target));
  return 0;
}
