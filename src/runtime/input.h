// What the show does with its few controls: escape and two handheld buttons quit, space held
// fast-forwards, the volume buttons step the mixer volume. Pure logic over our own event
// record; the SDL host (host_sdl.cpp) turns SDL's events into it.
#pragma once

#include <cstdint>

namespace runtime {

inline constexpr int32_t KEY_ESCAPE = 27;   // SDLK_ESCAPE
inline constexpr int32_t KEY_SPACE = 32;    // SDLK_SPACE
inline constexpr int32_t BUTTON_QUIT_A = 13;
inline constexpr int32_t BUTTON_QUIT_B = 15;
inline constexpr int32_t BUTTON_VOLUME_UP = 16;
inline constexpr int32_t BUTTON_VOLUME_DOWN = 17;
inline constexpr int32_t VOLUME_STEP = 3;
inline constexpr int32_t VOLUME_MAX = 99;

struct InputEvent {
  enum class Type { key_down, key_up, button_down, other };
  Type type = Type::other;
  int32_t code = 0;  // key symbol, or joystick button number
};

struct InputState {
  int32_t space_held = 0;
  int32_t quit_requested = 0;
  int32_t volume_left = 0;   // what the program believes the mixer has
  int32_t volume_right = 0;
};

// Called with the volumes whenever a button press writes the mixer.
using VolumeWriter = void (*)(int32_t left, int32_t right);

// Applies one event. Every joystick button press writes the volume after its own action,
// whichever button it is; keyboard events never do. Window-close requests and everything
// else arrive as Type::other and are ignored.
void apply_input_event(InputState& state, const InputEvent& event, VolumeWriter write_volume);

}  // namespace runtime
