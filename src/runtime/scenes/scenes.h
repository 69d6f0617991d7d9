// The show's scenes, one file each in this folder, and the one table that puts them in song
// order: a scene's name, the first song position it draws and its draw function. The
// timeline picks the row of the position being heard and calls its function; frame_count,
// the tests and the scripts take the names from here (`vorlakine --list-scenes` prints them).
// A scene that keeps something from one frame to the next declares its state here and finds
// it in Show::scenes. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/frame.h"
#include "fx2d/paint.h"
#include "fx3d/matrix.h"
#include "fx3d/mesh.h"
#include "runtime/frame_inputs.h"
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

// A scene: its row in scene_table. SCENE_NONE before any frame was drawn.
using Scene = int32_t;
inline constexpr Scene SCENE_NONE = -1;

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

// ---- the state each scene keeps between frames, in Show::scenes ----

struct SparksState {
  // On rows 0 and 32 the flag alternates frame by frame while the row lasts.
  int32_t beat_flag = 0;
  int32_t step_counter = 0;  // 0..7, one step a frame: the fade runs on step 0
};

struct PaintingState {
  int32_t start_time = -1;  // the scene's first frame time; -1 until it has drawn
  fx2d::PaintScratch scratch;  // where each frame is put together; nothing carries over
};

struct CrossfadeState {
  int32_t step_time = -1;  // the time of the last step; -1 until the scene's first frame
  int32_t step_counter = 0;
};

struct ObjectState {
  // Each frame's own: nothing carries over from one frame to the next.
  fx3d::HalftoneCover cover;       // the pixels the silhouette covers, on the rows the dots sample
  fx3d::HalftoneScratch halftone;  // where the dots are put together, a strip of rows at a time
  fx3d::MeshScratch mesh_scratch;  // the renderer's projections and spans
};

struct BranchesState {
  int32_t grown_time = 0;  // when the branches last grew
};

// The branches' growth step, every 25 ms: the branch scene's, which the last image keeps
// running under its own picture.
void grow_branches_when_due(Show& show, int32_t t);

struct SceneStates {
  SparksState sparks;
  PaintingState painting;
  CrossfadeState crossfade;
  ObjectState object;
  BranchesState branches;
};

}  // namespace runtime
