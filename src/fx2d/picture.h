// The show's picture list and the in-place conversion of loaded pictures into the pixel
// forms the effects read. Core code: no libpng here (the reader is in picture_png.h).
#pragma once

#include <array>
#include <cstdint>

#include "common/picture.h"
#include "common/rng.h"

namespace fx2d {

// Conversion modes of `convert_picture`.
inline constexpr uint8_t PICTURE_KEEP_ARGB32 = 0;   // 32-bit words 0xAARRGGBB
inline constexpr uint8_t PICTURE_RGB565_NOISE = 1;  // RGB565 + PIXEL_OPAQUE, one pixel in four a step brighter
inline constexpr uint8_t PICTURE_RGB565 = 2;        // RGB565 + PIXEL_OPAQUE

// Size the show reads every picture with (pitch 320 pixels), and the two scrolling circle
// tiles, which are read with their own width as pitch and must be at least this large.
inline constexpr int32_t PICTURE_WIDTH = 320;
inline constexpr int32_t PICTURE_HEIGHT = 240;
inline constexpr int32_t CIRCLE32_MIN_WIDTH = 351;
inline constexpr int32_t CIRCLE32_MIN_HEIGHT = 271;
inline constexpr int32_t CIRCLE34_MIN_WIDTH = 353;
inline constexpr int32_t CIRCLE34_MIN_HEIGHT = 273;

struct PictureFile {
  const char* name;  // file name inside data/
  uint8_t mode;      // conversion mode applied right after loading
};

// The sixteen pictures in loading order; the index is the picture's identity for the whole
// show. "stara.png" appears twice: once kept as 32 bits, once as RGB565.
inline constexpr std::array<PictureFile, 16> picture_files = {{
    {"circle32.png", PICTURE_RGB565},         //  0 scrolling tile background
    {"circle34.png", PICTURE_RGB565},         //  1 scrolling AND-mask of the same scene
    {"heart.png", PICTURE_RGB565_NOISE},      //  2 branch colours and stop mask
    {"dolmavek.png", PICTURE_RGB565_NOISE},   //  3 overlay
    {"tirnoskel.png", PICTURE_RGB565_NOISE},  //  4 overlay
    {"pashmadur.png", PICTURE_RGB565_NOISE},  //  5 overlay
    {"towers.png", PICTURE_RGB565_NOISE},     //  6 parallax scene
    {"stara.png", PICTURE_KEEP_ARGB32},       //  7 32-bit source of the mesh and halftone scenes
    {"gringot.png", PICTURE_RGB565_NOISE},    //  8 overlay
    {"ravinel.png", PICTURE_RGB565_NOISE},    //  9 title overlay
    {"ulvennika.png", PICTURE_RGB565_NOISE},  // 10 overlay
    {"luot1.png", PICTURE_RGB565_NOISE},      // 11 sprites for blit_masked
    {"greetz.png", PICTURE_RGB565_NOISE},     // 12 greeting rectangles for blit_masked
    {"noise.png", PICTURE_RGB565},            // 13 overlays and the closing scenes
    {"whitenoise.png", PICTURE_RGB565_NOISE}, // 14 first contents of the work frames, fade target
    {"stara.png", PICTURE_RGB565},            // 15 fade target
}};
static_assert(picture_files[7].mode == PICTURE_KEEP_ARGB32 && picture_files[15].mode == PICTURE_RGB565);

// Rewrites a loaded 8-bit RGBA picture in place. Every mode first turns each pixel's bytes
// R, G, B, A into the native 32-bit word 0xAARRGGBB; modes 1 and 2 then write RGB565 over the
// front half of the buffer (width * height 16-bit values, pitch `width`), with PIXEL_OPAQUE
// set for alpha 249..255 and for alpha 248 unless the colour is black. The back half keeps
// the 32-bit words of the first pass. Mode 1 also draws one rng_next(rng) per pixel and
// brightens every field of a pixel by one step when its two low bits are 0, unless a field
// is already full. Any mode other than 0 and 2 acts as 1. A picture that is not 8-bit RGBA,
// or whose pixel_bytes is below width * height * 4, is left as it is.
void convert_picture(common::Picture& picture, uint8_t mode, common::Rng& rng);

// nullptr when picture `index` of picture_files has the form the show reads: 8-bit RGBA
// with a full buffer, 320 x 240, or for the circle tiles (0 and 1) at least 351 x 271 and
// 353 x 273. Otherwise a short reason; start-up refuses such a picture like a missing one,
// so no effect ever reads outside a picture.
const char* picture_shape_error(int index, const common::Picture& picture);

}  // namespace fx2d
