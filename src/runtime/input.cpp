#include "runtime/input.h"

#include <algorithm>

namespace runtime {

void apply_input_event(InputState& state, const InputEvent& event, VolumeWriter write_volume) {
  switch (event.type) {
    case InputEvent::Type::key_down:
      if (event.code == KEY_SPACE) state.space_held = 1;
      if (event.code == KEY_ESCAPE) state.quit_requested = 1;
      break;
    case InputEvent::Type::key_up:
      if (event.code == KEY_SPACE) state.space_held = 0;
      break;
    case InputEvent::Type::button_down:
      if (event.code == BUTTON_QUIT_A || event.code == BUTTON_QUIT_B) {
        // Counts up rather than setting 1, so it stays nonzero whatever came before.
        state.quit_requested += 1;
      } else if (event.code == BUTTON_VOLUME_UP) {
        state.volume_left = std::min(state.volume_left + VOLUME_STEP, VOLUME_MAX);
        state.volume_right = std::min(state.volume_right + VOLUME_STEP, VOLUME_MAX);
      } else if (event.code == BUTTON_VOLUME_DOWN) {
        state.volume_left = std::max<int32_t>(state.volume_left - VOLUME_STEP, 0);
        state.volume_right = std::max<int32_t>(state.volume_right - VOLUME_STEP, 0);
      }
      write_volume(state.volume_left, state.volume_right);
      break;
    case InputEvent::Type::other:
      break;
  }
}

}  // namespace runtime
