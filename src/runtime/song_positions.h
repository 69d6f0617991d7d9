// The song positions the show is tied to, in one place: where each scene starts, the rows
// whose heard time drives an effect, and the last position drawn. A position is
// order * 100 + row (row 0..63) and is always compared as an unsigned number, so -1
// ("nothing heard yet") lies above every one of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace runtime {

// What a frame showed, for the tests and the capture to follow the show.
enum class Scene : uint8_t { towers, sparks, tiles, painting, crossfade, object, branches, last_image, none };

struct SceneStart {
  Scene scene;
  int32_t first_position;  // the scene runs from here up to the next entry's first position
};

// In song order; the last scene runs on past the end of the show.
inline constexpr std::array<SceneStart, 8> scene_starts = {{
    {Scene::towers, 0}, {Scene::sparks, 300}, {Scene::tiles, 500}, {Scene::painting, 700},
    {Scene::crossfade, 900}, {Scene::object, 1000}, {Scene::branches, 1200}, {Scene::last_image, 1340},
}};
static_assert(scene_starts[0].first_position == 0);

inline constexpr int32_t first_position_of(Scene scene) {
  for (const SceneStart& s : scene_starts)
    if (s.scene == scene) return s.first_position;
  return -1;
}

// The rows whose heard time a scene reads, and which they are. The index is the row's place
// in FrameInputs::heard_ms.
enum HeardRow : int {
  HEARD_PAINT_TINT,    // the painting's palettes start to wave
  HEARD_OBJECT_RISE,   // the object rises into view
  HEARD_BOUNCE,        // it bounces
  HEARD_NOISE_SLIDE,   // it flies at the viewer and the white noise slides in
  HEARD_LAST_IMAGE,    // the last picture pulses in dots
  HEARD_ROW_COUNT,
};
inline constexpr std::array<int32_t, HEARD_ROW_COUNT> heard_positions = {832, 1000, 1100, 1148, 1340};
static_assert(heard_positions[HEARD_OBJECT_RISE] == first_position_of(Scene::object));
static_assert(heard_positions[HEARD_LAST_IMAGE] == first_position_of(Scene::last_image));

// The last song position that is drawn normally; the first frame above it is the last.
inline constexpr int32_t LAST_POSITION = 1362;

}  // namespace runtime
