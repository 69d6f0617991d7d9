// Plans the painting scene's 3000 grey strokes from a picture: each stroke is a rectangle
// blended a quarter of the way toward its grey, as the show blends it, chosen greedily so the
// canvas approaches the picture quickly, broad strokes first. Pure code: no files, no libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fx2d/paint_table.h"

namespace tools {

inline constexpr int PAINT_WIDTH = 320;
inline constexpr int PAINT_HEIGHT = 240;
inline constexpr int PAINT_PIXELS = PAINT_WIDTH * PAINT_HEIGHT;

// What the show's table may hold: the painter's flight and landing assume these.
inline constexpr int32_t PAINT_X_MIN = -16, PAINT_X_MAX = 317;
inline constexpr int32_t PAINT_Y_MIN = -17, PAINT_Y_MAX = 237;
inline constexpr int32_t PAINT_SIZE_MIN = 3, PAINT_SIZE_MAX = 35;  // width or height minus one
inline constexpr int32_t PAINT_GREY_MAX = 244;
inline constexpr int32_t PAINT_COLOUR_TAG = 0x40000000;             // top byte of every colour word

// 320 x 240 grey levels, row pitch 320 (a target picture or a canvas).
using GreyImage = std::vector<uint8_t>;

// Luminance (0.299, 0.587, 0.114, rounded) of the colour the show keeps of (r, g, b): the top
// five bits of each channel, as its 16-bit pictures hold them.
uint8_t shown_grey(uint8_t r, uint8_t g, uint8_t b);

// The grey picture of `width` x `height` RGBA pixels (4 bytes each, rows packed), sampled to
// 320 x 240 by nearest pixel when the size differs (the show's pictures are 320 x 240).
// Returns an empty image when the sizes are not positive or the buffer is too short.
GreyImage grey_from_rgba(std::span<const uint8_t> rgba, int width, int height);

// A stand-in picture (night sky, moon, hills) for builds that have no picture to paint.
GreyImage synthetic_picture();

// Blends one record into the canvas as the show lands it: over columns x..x+w and rows
// y..y+h, clipped to the frame, v = (grey >> 2) + ((3 v) >> 2).
void paint_stroke(GreyImage& canvas, const fx2d::PaintRect& rect);

// The canvas (from all black) after the first `count` records of `rects` have landed.
GreyImage paint_result(std::span<const fx2d::PaintRect> rects, std::size_t count);

// Mean of |a - b| over all pixels of two images of the same size (0 for empty images).
double mean_abs_diff(const GreyImage& a, const GreyImage& b);

struct PaintSearch {
  std::size_t strokes = fx2d::PAINT_RECT_COUNT;
  int candidates = 400;  // random rectangles tried per stroke
  int refined = 4;       // how many of the best tries are refined (1..8)
  uint32_t seed = 0x2545F491;
};

// The strokes, in painting order, that take an all-black canvas close to `target` (320 x 240
// grey levels). Every record keeps the show's bounds; a stroke that cannot help any more is a
// harmless one outside the frame. Same result for the same arguments.
std::vector<fx2d::PaintRect> paint_plan(const GreyImage& target, const PaintSearch& search = {});

// The C++ source that defines fx2d::paint_rect_table with these records; `origin` names the
// picture in its opening comment.
std::string paint_table_source(std::span<const fx2d::PaintRect> rects, const std::string& origin);

}  // namespace tools
