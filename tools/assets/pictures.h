// The show's pictures, drawn from nothing: one function per file of data/, each returning
// the finished 8-bit RGBA image in memory, and the table that names them. The tool
// vk_make_pictures writes them; tests and the contact sheet call the same functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/canvas.h"
#include "assets/text.h"

namespace assets {

Image draw_circle32();                  // 352 x 272, repeats every 32 pixels both ways
Image draw_circle34();                  // 374 x 306 mask: opaque white discs, transparent black, repeats every 34
Image draw_towers(const Fonts& fonts);  // 320 x 240, wraps vertically, five parallax bands
Image draw_heart();                     // 320 x 240, dark heart on a bright field
Image draw_whitenoise();                // 320 x 240, pale teal static
Image draw_noise(const Fonts& fonts);   // 320 x 240, dark static with a ghost of the title
// The two halves of draw_noise: the title's lettering as a coverage mask (every value a
// multiple of 1/255, as the font's rendering gives it), and the static drawn over one.
Mask noise_ghost(const Fonts& fonts);
Image draw_noise_over(const Mask& ghost);
Image draw_stara();                     // 320 x 240, the main poster
Image draw_luot1();                     // four moths at the sprite places
Image draw_greetz(const Fonts& fonts);  // greeting plates at their marks
Image draw_ravinel(const Fonts& fonts);    // title card
Image draw_gringot(const Fonts& fonts);    // "presents" card
Image draw_pashmadur(const Fonts& fonts);  // music credit
Image draw_tirnoskel(const Fonts& fonts);  // greetings banner
Image draw_ulvennika(const Fonts& fonts);  // credits roll
Image draw_dolmavek(const Fonts& fonts);   // closing words

// One file of data/ and how to draw it.
struct PictureRecipe {
  const char* file;
  Image (*draw)(const Fonts& fonts);
};

// Every picture file the show loads, each once ("stara.png" serves two of its slots).
std::span<const PictureRecipe> picture_recipes();

// The PNG bytes of one recipe; empty, with the reason in `error`, if encoding fails.
std::vector<uint8_t> picture_png(const PictureRecipe& recipe, const Fonts& fonts, std::string& error);

}  // namespace assets
