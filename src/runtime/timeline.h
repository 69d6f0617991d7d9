// One run of the show (Show) and the timeline that draws it: every frame the row of the scene
// table (runtime/scenes/scenes.h) that the song position lies in draws the frame. No SDL
// here: everything a frame depends on comes in as its FrameInputs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/frame.h"
#include "common/rng.h"
#include "fx2d/overlays.h"
#include "fx2d/paint_table.h"
#include "runtime/frame_inputs.h"
#include "runtime/scene_states.h"
#include "runtime/show_data.h"
#include "runtime/song_positions.h"

namespace runtime {

inline constexpr std::size_t OVERLAY_ENTRIES = 12;

// One run of the show: everything that changes from frame to frame, in one value that
// whoever plays the show owns (the program, the capture, each test). A new run is a new
// value; an effect that keeps state between frames keeps it here, and nowhere else.
struct Show {
  const ShowData* data = nullptr;                // loaded once, shared by every run
  std::span<const fx2d::PaintRect> paint_rects;  // the painting's records, never written
  common::Rng rng;                               // every random draw of the run
  SceneStates scenes;                            // each scene's own, see scene_states.h
  Scene drawn_scene = SCENE_NONE;                // the scene the last frame drew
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

}  // namespace runtime
