// The desktop window: whether the programs open a window instead of taking the full screen,
// and how large it is drawn.
#pragma once

#include <string>

namespace runtime {

// Windowed if any argument after the program name is exactly "-w", or if the program
// name's last character is 'w' (an empty name does not count). Nothing else is looked at.
bool wants_window(int argc, const char* const* argv);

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
  int scale;            // a whole scale to fit to the screen, or 0: a fractional one, `fraction`
  std::string refused;  // not empty: why the setting is not used (named on standard error), and
                        // `scale` is then the default
  double fraction = 0;  // the fractional scale asked, where `scale` is 0
};

// A whole number from 1 to MAX_WINDOW_SCALE ("3", "2.0") is a whole scale; a plain decimal
// with a fraction in that range ("1.5") is a fractional one; unset or empty is the default.
// Any other value ("9", "0", "-1", "1e9", "NaN", "inf", "x") is refused: it would make a
// window larger than any screen or one too small to see.
AskedWindowScale asked_window_scale(const char* setting);

// The scale a window of window_w x window_h is drawn at on a screen of screen_w x screen_h
// (0: of unknown size), for what was asked: a whole scale fitted as fitting_window_scale
// fits it; a fractional one as given (0) where the window with its frame fits or the size is
// unknown, else fitted as the whole number below it would be.
int window_scale_on_screen(const AskedWindowScale& asked, int screen_w, int screen_h, int window_w, int window_h);

}  // namespace runtime
