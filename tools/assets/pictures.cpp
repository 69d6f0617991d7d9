// The table of generated pictures and their PNG encoding (see pictures.h).
#include "assets/pictures.h"

#include <array>

#include "assets/png_codec.h"

namespace assets {

namespace {

// In the show's loading order; "stara.png" appears once although the show loads it twice.
constexpr std::array<PictureRecipe, 15> RECIPES = {{
    {"circle32.png", [](const Fonts&) { return draw_circle32(); }},
    {"circle34.png", [](const Fonts&) { return draw_circle34(); }},
    {"heart.png", [](const Fonts&) { return draw_heart(); }},
    {"dolmavek.png", draw_dolmavek},
    {"tirnoskel.png", draw_tirnoskel},
    {"pashmadur.png", draw_pashmadur},
    {"towers.png", draw_towers},
    {"stara.png", [](const Fonts&) { return draw_stara(); }},
    {"gringot.png", draw_gringot},
    {"ravinel.png", draw_ravinel},
    {"ulvennika.png", draw_ulvennika},
    {"luot1.png", [](const Fonts&) { return draw_luot1(); }},
    {"greetz.png", draw_greetz},
    {"noise.png", draw_noise},
    {"whitenoise.png", [](const Fonts&) { return draw_whitenoise(); }},
}};

}  // namespace

std::span<const PictureRecipe> picture_recipes() { return RECIPES; }

std::vector<uint8_t> picture_png(const PictureRecipe& recipe, const Fonts& fonts, std::string& error) {
  return encode_png(recipe.draw(fonts), error);
}

}  // namespace assets
