// The worn-film look laid over every finished frame: a scratch now and then, dust specks
// and one black blotch, all derived from the frame time alone. Core code: no SDL here.
#pragma once

#include <array>
#include <cstdint>

#include "common/frame.h"

namespace fx2d {

// The two 4 x 4 blotch masks, row by row; a non-zero cell is painted black.
// Index 1 (pattern B) is used when t20 is a multiple of 3, index 0 (pattern A) otherwise.
inline constexpr std::array<std::array<uint8_t, 16>, 2> blotch_patterns = {{
    {0, 0, 1, 0,  0, 1, 1, 0,  1, 0, 0, 0,  0, 1, 0, 0},
    {0, 1, 1, 0,  1, 1, 1, 1,  0, 1, 1, 0,  1, 0, 0, 0},
}};

// Ages `frame` in place for frame time t20 (the millisecond timer divided by 20): during one
// second in four a halved vertical scratch (not when t20 is a multiple of 4), 10 to 19
// halved dust specks, then the blotch. The same t20 always marks the same pixels. Any t20,
// even after days of running or a negative one, keeps every mark inside the frame.
void old_film(common::FrameBuffer frame, int32_t t20);

}  // namespace fx2d
