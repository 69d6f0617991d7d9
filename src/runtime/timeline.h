// The show's scenes, chosen every frame by the song position being heard, and its two
// fixed tables (the overlay schedule and the greeting rectangles). No SDL here: everything
// a frame depends on comes in as its FrameInputs.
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
#include "fx3d/matrix.h"
#include "fx3d/mesh.h"
#include "runtime/frame_inputs.h"
#include "runtime/show_data.h"
#include "runtime/song_positions.h"

namespace runtime {

struct GreetMark {
  int32_t x;
  int32_t y;
  int32_t position;  // shown from this song position on
};

// In the order they are drawn; the last one is the wide 160 x 22 rectangle.
inline constexpr std::array<GreetMark, 15> greet_marks = {{
    {123, 61, 600}, {15, 17, 602}, {15, 127, 603}, {15, 61, 604}, {123, 17, 606},
    {15, 149, 609}, {123, 127, 610}, {123, 39, 616}, {123, 149, 617}, {123, 83, 620},
    {15, 83, 630}, {15, 39, 631}, {123, 105, 632}, {15, 105, 633}, {15, 193, 635},
}};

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

// State the scenes keep between frames. The −1 markers recognise a scene's first frame;
// nothing resets them, so each such scene starts once per run.
struct SceneState {
  int32_t beat_flag = 0;
  int32_t step_counter = 0;      // spark scene and cross-fade share it
  int32_t fade_step_time = -1;
  int32_t paint_start_time = -1;
  int32_t branch_time = 0;
  // The object scene's transform, set up afresh every frame from the frame's inputs.
  fx3d::Matrix object_matrix = fx3d::MATRIX_IDENTITY;
  // The object scene's fx_canvas holds picture 7 with the last frame's silhouette cut in,
  // which lies inside this box. False until the scene's first frame has copied the whole
  // picture, and again after any other scene.
  bool object_canvas_kept = false;
  fx3d::ScreenBox silhouette;
};

// One run of the show: everything that changes from frame to frame, in one value that
// whoever plays the show owns (the program, the capture, each test). A new run is a new
// value; an effect that keeps state between frames keeps it here, and nowhere else.
struct Show {
  const ShowData* data = nullptr;                // loaded once, shared by every run
  std::span<const fx2d::PaintRect> paint_rects;  // the painting's records, never written
  common::Rng rng;                               // every random draw of the run
  SceneState scene;
  fx2d::SparkField sparks;
  fx2d::BranchGrowth branches;
  fx2d::PaintProgress painting;
  // Twelve entries, whose timers run with the show, and the terminator whose picture is null.
  std::array<fx2d::OverlayEntry, OVERLAY_ENTRIES + 1> overlay_schedule{};
  fx2d::OverlayTimers overlay_timers;
  // Work frames of the scenes: 16-bit frames in their first half or 32-bit pixels. The spark
  // scene and the object scene draw in fx_canvas, the closing block in branch_canvas; the
  // painting lands in paint_canvas, and the cross-fade fades from what it left there.
  common::WorkBuffer fx_canvas{};
  common::WorkBuffer branch_canvas{};
  common::WorkBuffer paint_canvas{};
};

// Makes `show` a new run over `data` (loaded): every effect's state fresh, the overlay
// schedule with its fixed contents (timers at 0), the scene state with its first values, the
// white noise in the two work frames the spark and branch scenes start from, a black
// painting canvas, and the generator where loading left data's. The programs pass
// fx2d::paint_rect_table; tests their own records.
void timeline_init(Show& show, const ShowData& data, std::span<const fx2d::PaintRect> paint_rects);

// The scene of a song position: the range of scene_starts it lies in, tested unsigned.
Scene scene_for_position(int32_t position);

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

// Draws the whole frame content for the frame's song position and time; returns the scene
// that drew it (from 1200 on, the closing block's).
Scene draw_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);

// The parallax scene: five bands of the towers picture at three speeds.
void draw_towers(common::FrameBuffer frame, const uint16_t* towers, int32_t t);

// The tile scene: a circle pattern scrolled under a differently spaced circle mask.
void draw_circle_tiles(common::FrameBuffer frame, const common::Picture& tile, const common::Picture& mask, int32_t t);

// One frame of the cross-fade from the painting into the colour picture.
void crossfade_scene(Show& show, common::FrameBuffer frame, int32_t t);

// One pass over pixel position (dx, dy) of every 2 x 2 block of the canvas.
void crossfade_pass(common::FrameBuffer canvas, const uint16_t* target, int32_t dx, int32_t dy);

}  // namespace runtime
