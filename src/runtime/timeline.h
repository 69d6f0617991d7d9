// One run of the show (Show) and the timeline that draws it: every frame the row of the scene
// table (runtime/scenes/scenes.h) that the song position lies in draws the frame. Also the
// fixed tables the scenes read beside the positions (the overlay schedule, the sprites'
// marks). No SDL here: everything a frame depends on comes in as its FrameInputs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/frame.h"
#include "common/rng.h"
#include "fx2d/branches.h"
#include "fx2d/overlays.h"
#include "fx2d/paint.h"
#include "fx2d/paint_table.h"
#include "fx2d/sparks.h"
#include "runtime/frame_inputs.h"
#include "runtime/greeting_plates.h"
#include "runtime/scenes/scenes.h"
#include "runtime/show_data.h"
#include "runtime/song_positions.h"

namespace runtime {

// The spark scene's sprites of picture 11, each drawn from its position on, in this order.
struct SpriteMark {
  int32_t position;
  int32_t x;
  int32_t y;
};
inline constexpr std::array<SpriteMark, 4> sprite_marks = {{
    {304, 224, 173}, {336, 136, 12}, {404, 128, 167}, {436, 237, 73},
}};

inline constexpr std::size_t OVERLAY_ENTRIES = 12;

// One run of the show: everything that changes from frame to frame, in one value that
// whoever plays the show owns (the program, the capture, each test). A new run is a new
// value; an effect that keeps state between frames keeps it here, and nowhere else.
struct Show {
  const ShowData* data = nullptr;                // loaded once, shared by every run
  std::span<const fx2d::PaintRect> paint_rects;  // the painting's records, never written
  common::Rng rng;                               // every random draw of the run
  SceneStates scenes;                            // each scene's own, see scenes.h
  Scene drawn_scene = SCENE_NONE;                // the scene the last frame drew
  fx2d::SparkField sparks;
  fx2d::BranchGrowth branches;
  fx2d::PaintProgress painting;
  // Twelve entries, whose timers run with the show, and the terminator whose picture is null.
  std::array<fx2d::OverlayEntry, OVERLAY_ENTRIES + 1> overlay_schedule{};
  fx2d::OverlayTimers overlay_timers;
  // Work frames of the scenes: 16-bit frames in their first half or 32-bit pixels. The spark
  // scene and the object scene draw in fx_canvas, the branches in branch_canvas; the
  // painting lands in paint_canvas, and the cross-fade fades from what it left there.
  common::WorkBuffer fx_canvas{};
  common::WorkBuffer branch_canvas{};
  common::WorkBuffer paint_canvas{};
};

// Makes `show` a new run over `data` (loaded): every effect's state fresh, the overlay
// schedule with its fixed contents (timers at 0), each scene's state with its first values,
// the white noise in the two work frames the spark and branch scenes start from, a black
// painting canvas, and the generator where loading left data's. The programs pass
// fx2d::paint_rect_table; tests their own records.
void timeline_init(Show& show, const ShowData& data, std::span<const fx2d::PaintRect> paint_rects);

// The scene of a song position: the row of scene_table whose range it lies in, tested
// unsigned (so -1, nothing heard yet, lies in the last).
Scene scene_for_position(int32_t position);

// Draws the whole frame content for the frame's song position and time; returns the scene
// that drew it.
Scene draw_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);

// ---- what the scenes are made of, for their tests ----

// Where the object scene puts the object: y and z of its translation (x is always 1.5) at
// song position p, d0, d1, d2 ms after positions 1000, 1100 and 1148 were heard.
struct ObjectPlace {
  float y;
  float z;
};
ObjectPlace object_place(uint32_t p, int32_t d0, int32_t d1, int32_t d2);

// Height of the bounce after position 1100, d1 ms after it: 3.95 at once, 0 from about 2 s.
float bounce_height(int32_t d1);

// Columns of white noise slid in from the left, d2 ms after position 1148: one per 5 ms.
int32_t noise_slide_width(int32_t d2);

// The parallax scene: five bands of the towers picture at three speeds.
void draw_towers(common::FrameBuffer frame, const uint16_t* towers, int32_t t);

// The tile scene: a circle pattern scrolled under a differently spaced circle mask.
void draw_circle_tiles(common::FrameBuffer frame, const common::Picture& tile, const common::Picture& mask, int32_t t);

// One pass over pixel position (dx, dy) of every 2 x 2 block of the canvas.
void crossfade_pass(common::FrameBuffer canvas, const uint16_t* target, int32_t dx, int32_t dy);

}  // namespace runtime
