// The host of the three programs: SDL's screen, timer, audio lock and event queue.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/host.h"
#include "runtime/input.h"
#include "runtime/present.h"

struct SDL_Surface;

namespace runtime {

// Drains SDL's event queue into the input state; button presses write the volume through
// `write_volume`. A Ctrl+C or SIGTERM received since the last call also asks to quit.
void handle_sdl_events(InputState& state, VolumeWriter write_volume);

// Replaces SDL's own SIGINT/SIGTERM handling (which turns both into the window-close
// request that the show ignores) so that either ends the show like escape does.
void install_interrupt_handlers();

// Asks the display to show only `region` of the screen, scaled to the whole panel. The
// handheld's own SDL port has a call for this; SDL on a desktop has none, so there the
// window simply shows the whole 640 x 480 screen and this does nothing.
void show_display_region(const DisplayRegion& region);

class SdlHost final : public Host {
 public:
  // The programs pass their build setting: a 640 x 480 screen with the frame in its
  // middle, or a 320 x 240 screen drawn into directly.
  explicit SdlHost(bool centred_640x480) : screen_640x480_(centred_640x480) {}

  // SDL_Init, the screen of this build, cursor, caption and joystick. Sharp pixels and
  // vertical sync by default (the user's own SDL12COMPAT_* settings win) and a window
  // scale that fits the screen. On failure returns false with a message naming SDL's error;
  // nothing has been drawn. Finding no display, unless the user chose the video driver,
  // is a failure too. Opens no audio device.
  bool open(bool windowed, std::string& error);

  // The 320 x 240 build draws on `screen` (16 bits a pixel, any row pitch) from now on:
  // open() passes SDL's video surface. Where the surface's rows are not 640 bytes apart, as
  // on displays with padded rows, the frame is drawn privately and copied row by row.
  void use_screen(SDL_Surface* screen);

  uint32_t ticks_ms() override;
  void lock_audio() override;
  void unlock_audio() override;
  common::FrameBuffer lock_frame() override;
  void present() override;
  void handle_events(InputState& state) override;

 private:
  // The whole scale up to the one asked for at which the window fits the screen, passed on
  // to the library that scales it.
  void fit_window_to_screen();

  bool screen_640x480_;
  uint32_t last_present_ms_ = 0;
  SDL_Surface* screen_ = nullptr;
  SDL_Surface* draw_surface_ = nullptr;
  // Drawn into instead of the surface when the surface's rows are not 640 bytes apart.
  alignas(8) uint16_t shadow_[common::FRAME_PIXELS] = {};
  bool draw_direct_ = false;
};

}  // namespace runtime
