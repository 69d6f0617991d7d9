// Where the greeting plates lie, in one place for the picture generator that draws them into
// "greetz.png" and the tile scene that uncovers them: (x, y) of each plate's top-left corner,
// its width and the song position from which the scene shows it. No dependencies: the asset
// tools include it too.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

inline constexpr int32_t GREETING_PLATE_H = 22;

struct GreetingPlate {
  int32_t x;
  int32_t y;
  int32_t w;         // 105, the last one 160
  int32_t position;  // shown from this song position on
};

// In the order the scene shows them.
inline constexpr std::array<GreetingPlate, 15> greeting_plates = {{
    {123, 61, 105, 600}, {15, 17, 105, 602},  {15, 127, 105, 603}, {15, 61, 105, 604},  {123, 17, 105, 606},
    {15, 149, 105, 609}, {123, 127, 105, 610}, {123, 39, 105, 616}, {123, 149, 105, 617}, {123, 83, 105, 620},
    {15, 83, 105, 630},  {15, 39, 105, 631},  {123, 105, 105, 632}, {15, 105, 105, 633}, {15, 193, 160, 635},
}};

}  // namespace runtime
