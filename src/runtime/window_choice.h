// The command line and the desktop window: whether the programs open a window instead of
// taking the full screen, how large it is drawn, and the help text.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

// Windowed if any argument after the program name is exactly "-w", or if the program
// name's last character is 'w' (an empty name does not count). Nothing else is looked at.
bool wants_window(int argc, const char* const* argv);

// Whether any argument after the program name is exactly "--help" or "-h".
bool wants_help(int argc, const char* const* argv);

// The arguments after the program name that the programs do not take (anything but "-w",
// "-h", "--help" and "--list-scenes"), each in single quotes with its control characters
// escaped (common::printable), separated by spaces; "" when there are none.
// The programs name them on standard error and play on: the handheld's launcher may pass
// its own.
std::string unknown_arguments(int argc, const char* const* argv);

// Whether any argument after the program name is exactly "--list-scenes".
bool wants_scene_list(int argc, const char* const* argv);

// The scene table, for --list-scenes: one line per scene in song order, "NAME FIRST_POSITION".
std::string scene_list_text();

// What the programs take and do, for --help.
std::string help_text(const char* program_name);

// The window is drawn this many times its size when nothing else is asked (the user's
// SDL12COMPAT_WINDOW_SCALING is asked otherwise).
inline constexpr int DEFAULT_WINDOW_SCALE = 3;

// Room the desktop keeps for itself around a window: its frame and title bar, and panels.
inline constexpr int WINDOW_FRAME_WIDTH = 16;
inline constexpr int WINDOW_FRAME_HEIGHT = 64;

// The largest whole scale, at most `asked` and at least 1, at which a window of
// window_w x window_h with its frame fits on a screen of screen_w x screen_h. A screen of
// unknown size (0) takes the asked scale.
int fitting_window_scale(int screen_w, int screen_h, int window_w, int window_h, int asked);

// The largest scale a user may ask for.
inline constexpr int MAX_WINDOW_SCALE = 8;

// What a user's SDL12COMPAT_WINDOW_SCALING asks for.
struct AskedWindowScale {
  int scale;            // a whole scale to fit to the screen, or 0: a fractional one, used as given
  std::string refused;  // not empty: why the setting is not used (named on standard error), and
                        // `scale` is then the default
};

// A whole number from 1 to MAX_WINDOW_SCALE ("3", "2.0") is a whole scale; a plain decimal
// with a fraction in that range ("1.5") is used as given; unset or empty is the default. Any
// other value ("9", "0", "-1", "1e9", "NaN", "inf", "x") is refused: it would make a window
// larger than any screen or one too small to see.
AskedWindowScale asked_window_scale(const char* setting);

// Presentation never outpaces a display: a frame is shown at least this long (a 60 Hz
// display's frame, rounded down to the millisecond timer). Where the display's vertical
// sync paces the flips this never waits.
inline constexpr uint32_t MIN_PRESENT_INTERVAL_MS = 16;

// Milliseconds to wait before presenting at `now_ms`, the last frame having been presented
// at `last_ms`. A late frame waits for nothing and owes nothing to the next.
uint32_t present_wait_ms(uint32_t last_ms, uint32_t now_ms);

}  // namespace runtime
