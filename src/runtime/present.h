// Frame copies of the presentation step, on plain memory so they can be tested without a
// display. No SDL here.
#pragma once

#include <cstdint>

#include "common/frame.h"

namespace runtime {

inline constexpr int SCREEN640_WIDTH = 640;
inline constexpr int SCREEN640_HEIGHT = 480;
inline constexpr int CENTRED_TOP = 120;   // frame row 0 on screen row 120
inline constexpr int CENTRED_LEFT = 160;  // frame column 0 on screen column 160

// The part of the 640 x 480 screen the handheld shows, scaled to its 320 x 240 panel: the
// centred frame with a border of 10 columns left, 38 right, 20 rows above and 30 below.
struct DisplayRegion {
  int x, y, width, height;
};
inline constexpr DisplayRegion display_region{150, 100, 368, 290};
static_assert(CENTRED_LEFT - display_region.x == 10 &&
              display_region.x + display_region.width - (CENTRED_LEFT + common::FRAME_WIDTH) == 38 &&
              CENTRED_TOP - display_region.y == 20 &&
              display_region.y + display_region.height - (CENTRED_TOP + common::FRAME_HEIGHT) == 30);

// Copies the frame row by row to `dst`, whose rows are `dst_pitch_bytes` apart, with the
// frame's top-left pixel at (left, top) of the destination.
void copy_frame_rows(common::ConstFrameBuffer frame, uint8_t* dst, int32_t dst_pitch_bytes, int left, int top);

// The 640 x 480 build: the frame in the middle of the screen, the border untouched.
inline void present_centred(common::ConstFrameBuffer frame, uint8_t* screen, int32_t screen_pitch_bytes) {
  copy_frame_rows(frame, screen, screen_pitch_bytes, CENTRED_LEFT, CENTRED_TOP);
}

// vorlakine-640 on the handheld's own framebuffer: the display region of the 640 x 480
// screen (the frame in its middle, black around it) scaled to the 320 x 240 panel by the
// nearest pixel, as the device's scaler showed it. `panel` holds 320 x 240 pixels.
void present_display_region(common::ConstFrameBuffer frame, uint16_t* panel);

// The browser's canvas takes 8-bit RGBA: each 5- or 6-bit field is widened by repeating its
// top bits (so full white stays 255 and black 0), alpha opaque. `rgba` holds 4 bytes a pixel.
void frame_to_rgba(common::ConstFrameBuffer frame, uint8_t* rgba);

}  // namespace runtime
