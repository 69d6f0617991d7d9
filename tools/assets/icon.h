// The desktop icon: the main poster's moon and towers, cut square, halved, with rounded
// corners on a transparent square, so the menu shows the show's own art.
#pragma once

#include "assets/canvas.h"

namespace assets {

inline constexpr int ICON_SIZE = 128;
// The square cut from the 320 x 240 poster: the last towers on the left and most of the moon.
inline constexpr int ICON_CUT_X = 72;
inline constexpr int ICON_CUT = 240;
inline constexpr int ICON_MARGIN = (ICON_SIZE - ICON_CUT / 2) / 2;  // transparent border
inline constexpr float ICON_CORNER = 14.0f;                         // radius of the corners

// The icon drawn from `poster` (draw_stara()'s 320 x 240 image): each pixel the mean of a
// 2 x 2 block of the cut, covered by a rounded square with a one-pixel anti-aliased edge.
// A poster too small for the cut gives an empty image.
Image draw_icon(const Image& poster);

}  // namespace assets
