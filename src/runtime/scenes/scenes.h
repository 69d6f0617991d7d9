// The show's scenes, one file each in this folder, and the one table that puts them in song
// order: a scene's name, the first song position it draws and its draw function. The
// timeline picks the row of the position being heard and calls its function; frame_count,
// the tests and the scripts take the names from here (`vorlakine --list-scenes` prints them).
// A scene that keeps something from one frame to the next declares its state in
// runtime/scene_states.h and finds it in Show::scenes. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/frame.h"
#include "common/picture.h"
#include "runtime/frame_inputs.h"
#include "runtime/scene_states.h"
#include "runtime/song_positions.h"

namespace runtime {

struct Show;

// Draws a frame of a scene into `frame` from the frame's inputs and the run's state.
using SceneDraw = void (*)(Show& show, common::FrameBuffer frame, const FrameInputs& in);

struct SceneEntry {
  const char* name;
  int32_t first_position;  // the scene draws from here up to the next row's first position
  SceneDraw draw;
};

void towers_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);
void sparks_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);
void tiles_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);
void painting_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);
void crossfade_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);
void object_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);
void branches_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);
void last_image_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in);

// In song order; the last scene runs on past the end of the show.
inline constexpr auto scene_table = std::to_array<SceneEntry>({
    {"towers", 0, towers_scene},
    {"sparks", 300, sparks_scene},
    {"tiles", 500, tiles_scene},
    {"painting", 700, painting_scene},
    {"cross-fade", 900, crossfade_scene},
    {"object", 1000, object_scene},
    {"branches", 1200, branches_scene},
    {"last-image", 1340, last_image_scene},
});

// The row of the scene called `name`; SCENE_NONE for a name not in the table.
constexpr Scene scene_named(std::string_view name) {
  for (std::size_t i = 0; i < scene_table.size(); ++i)
    if (name == scene_table[i].name) return Scene(i);
  return SCENE_NONE;
}

// The name of a scene ("none" for SCENE_NONE or anything outside the table).
constexpr const char* scene_name(Scene scene) {
  return scene >= 0 && std::size_t(scene) < scene_table.size() ? scene_table[std::size_t(scene)].name : "none";
}

// The first song position a scene draws.
constexpr int32_t first_position_of(std::string_view name) {
  return scene_table[std::size_t(scene_named(name))].first_position;
}

constexpr bool scene_table_in_song_order() {
  if (scene_table[0].first_position != 0) return false;
  for (std::size_t i = 1; i < scene_table.size(); ++i)
    if (scene_table[i].first_position <= scene_table[i - 1].first_position) return false;
  return true;
}
static_assert(scene_table_in_song_order());
static_assert(heard_positions[HEARD_OBJECT_RISE] == first_position_of("object"));
static_assert(heard_positions[HEARD_LAST_IMAGE] == first_position_of("last-image"));
static_assert(OBJECT_RISES_UNTIL > first_position_of("object") && OBJECT_BOUNCES_UNTIL < first_position_of("branches"));

// The branches' growth step, every 25 ms: the branch scene's, which the last image keeps
// running under its own picture.
void grow_branches_when_due(Show& show, int32_t t);

// ---- what the scenes are made of, for their tests ----

// The spark scene's sprites of picture 11, each drawn from its position on, in this order.
struct SpriteMark {
  int32_t position;
  int32_t x;
  int32_t y;
};
inline constexpr std::array<SpriteMark, 4> sprite_marks = {{
    {304, 224, 173}, {336, 136, 12}, {404, 128, 167}, {436, 237, 73},
}};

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
