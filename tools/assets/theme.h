// The show's palette: night blues and violets, teal light and amber fire. Every picture
// draws from these few colours so the scenes read as one production.
#pragma once

#include "assets/canvas.h"

namespace assets::theme {

inline constexpr Colour INK = rgb(0x090C18);          // deepest shadow, outlines, plates
inline constexpr Colour NIGHT = rgb(0x131B32);        // night sky, tower walls
inline constexpr Colour SLATE = rgb(0x28355A);        // lit wall, far towers
inline constexpr Colour VIOLET = rgb(0x3B2A5E);       // dusk
inline constexpr Colour DUSK = rgb(0x7A3E6E);         // dusk near the horizon
inline constexpr Colour CRIMSON = rgb(0xA8233F);
inline constexpr Colour EMBER = rgb(0xD9523A);
inline constexpr Colour AMBER = rgb(0xF2A23A);
inline constexpr Colour GOLD = rgb(0xF8D38A);
inline constexpr Colour BONE = rgb(0xF4ECDD);         // text
inline constexpr Colour TEAL_DEEP = rgb(0x0E4A55);
inline constexpr Colour TEAL = rgb(0x2AA39B);
inline constexpr Colour CYAN_PALE = rgb(0xBDEFEA);

}  // namespace assets::theme
