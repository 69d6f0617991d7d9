// What the scenes keep from one frame to the next, each scene's in a struct of its own and all
// of them in Show::scenes, so that a new run starts every scene fresh. Plain data only: the
// scenes and their table are in scenes/, and the work frames they share are the Show's.
// No SDL here.
#pragma once

#include <cstdint>

#include "fx2d/branches.h"
#include "fx2d/paint.h"
#include "fx2d/sparks.h"
#include "fx3d/halftone.h"
#include "fx3d/mesh.h"

namespace runtime {

// A scene: its row in the scene table (scenes/scenes.h). SCENE_NONE before any frame was drawn.
using Scene = int32_t;
inline constexpr Scene SCENE_NONE = -1;

struct SparksState {
  fx2d::SparkField field;
  // On rows 0 and 32 the flag alternates frame by frame while the row lasts.
  int32_t beat_flag = 0;
  int32_t step_counter = 0;  // 0..7, one step a frame: the fade runs on step 0
};

struct PaintingState {
  fx2d::PaintProgress progress;
  int32_t start_time = -1;     // the scene's first frame time; -1 until it has drawn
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
  fx2d::BranchGrowth growth;
  int32_t grown_time = 0;  // when the branches last grew
};

struct SceneStates {
  SparksState sparks;
  PaintingState painting;
  CrossfadeState crossfade;
  ObjectState object;
  BranchesState branches;
};

}  // namespace runtime
