// SDL 1.2 side of the programs: screen set-up per build, presentation, events, signals.
#include "runtime/host_sdl.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/handheld.h"
#include "runtime/frame_pacing.h"
#include "runtime/present.h"
#include "runtime/window_choice.h"

namespace runtime {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int) { interrupted = 1; }

constexpr Uint32 SDL_INIT_FLAGS = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;
static_assert(SDL_INIT_FLAGS == 0x231);

InputEvent to_input_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: return {InputEvent::Type::key_down, int32_t(e.key.keysym.sym)};
    case SDL_KEYUP: return {InputEvent::Type::key_up, int32_t(e.key.keysym.sym)};
    case SDL_JOYBUTTONDOWN: return {InputEvent::Type::button_down, int32_t(e.jbutton.button)};
    default: return {};
  }
}

// The frame can be the surface's own pixels only where they have its form.
bool surface_is_frame(const SDL_Surface* s) {
  return s->format->BitsPerPixel == 16 && s->pitch == common::FRAME_WIDTH * 2 && s->w == common::FRAME_WIDTH &&
         s->h == common::FRAME_HEIGHT;
}

bool is_off_screen_driver(const char* name) {
  return std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0;
}

}  // namespace

void SdlHost::fit_window_to_screen() {
  // The desktop's size, as SDL reports it before a mode is set.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  const char* setting = std::getenv("SDL12COMPAT_WINDOW_SCALING");
  // A refused setting (main names it) stands replaced by the default.
  const AskedWindowScale asked_scale = asked_window_scale(setting);
  const int w = screen_640x480_ ? SCREEN640_WIDTH : common::FRAME_WIDTH;
  const int h = screen_640x480_ ? SCREEN640_HEIGHT : common::FRAME_HEIGHT;
  const int scale = window_scale_on_screen(asked_scale, info ? info->current_w : 0, info ? info->current_h : 0, w, h);
  if (scale == 0) return;  // a fractional scale that fits is the user's to keep
  setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 1);
}

void show_display_region(const DisplayRegion&) {}

void install_interrupt_handlers() {
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
}

void handle_sdl_events(InputState& state, VolumeWriter write_volume) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) apply_input_event(state, to_input_event(e), write_volume);
  if (interrupted) state.quit_requested = 1;
}

static void set_desktop_defaults() {
  // Sharp pixels and presentation in step with the display, unless the user has said
  // otherwise (overwrite 0). The library reads both when the screen is set up.
  setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
  setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
}

bool SdlHost::open(bool windowed, std::string& error) {
  auto fail = [&error](const char* what) {
    error = std::string(what) + ": " + SDL_GetError();
    return false;
  };
  const char* asked_driver = std::getenv("SDL_VIDEODRIVER");
  const bool driver_asked = asked_driver != nullptr && asked_driver[0] != '\0';
  set_desktop_defaults();
  // The sound system comes up on its own, after the display has been found: without one
  // the show still plays (the audio device then fails to open and the music runs on the
  // timer in silence), and with no display no sound is started at all.
  // Ours first: SDL then leaves them in place. Installed after SDL_Init, a SIGTERM that
  // arrived while SDL was starting up went to SDL's own handler, which the show ignores.
  install_interrupt_handlers();
  const std::string no_display_advice =
      "): run it on a desktop, with DISPLAY set, or set SDL_VIDEODRIVER=dummy to play it unseen";
  if (SDL_Init(SDL_INIT_FLAGS & ~Uint32(SDL_INIT_AUDIO)) < 0) {
    if (driver_asked) return fail("SDL_Init failed");
    error = std::string("no display found (") + SDL_GetError() + no_display_advice;
    return false;
  }

  // With no display SDL falls back to a driver that shows nothing; a whole show played
  // unseen at a full core is never what someone who did not ask for it wants.
  char driver[64] = "";
  SDL_VideoDriverName(driver, sizeof driver);
  if (!driver_asked && is_off_screen_driver(driver)) {
    error = std::string("no display found (SDL's video driver is \"") + driver + "\"" + no_display_advice;
    return false;
  }
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (windowed) fit_window_to_screen();

  if (screen_640x480_) {
    const Uint32 flags = SDL_HWSURFACE | (windowed ? 0 : SDL_FULLSCREEN);
    screen_ = SDL_SetVideoMode(SCREEN640_WIDTH, SCREEN640_HEIGHT, 16, flags);
    if (!screen_) return fail("SDL_SetVideoMode(640, 480, 16) failed");
    draw_surface_ = SDL_CreateRGBSurface(SDL_SWSURFACE, common::FRAME_WIDTH, common::FRAME_HEIGHT, 16, 0, 0, 0, 0);
    if (!draw_surface_) return fail("SDL_CreateRGBSurface(320, 240, 16) failed");
    if (screen_->format->BytesPerPixel != 2) {
      error = "the 640 x 480 screen is not 16 bits per pixel";
      return false;
    }
    // The border around the centred frame is never drawn again: clear it once.
    SDL_LockSurface(screen_);
    for (int y = 0; y < screen_->h; ++y)
      std::memset(static_cast<Uint8*>(screen_->pixels) + y * screen_->pitch, 0, std::size_t(screen_->w) * 2);
    SDL_UnlockSurface(screen_);
    show_display_region(display_region);
  } else {
    const Uint32 flags = windowed ? 0 : SDL_FULLSCREEN;
    screen_ = SDL_SetVideoMode(common::FRAME_WIDTH, common::FRAME_HEIGHT, 16, flags);
    if (!screen_) return fail("SDL_SetVideoMode(320, 240, 16) failed");
    if (screen_->format->BytesPerPixel != 2) {
      error = "the 320 x 240 screen is not 16 bits per pixel";
      return false;
    }
    use_screen(screen_);
  }
  SDL_ShowCursor(0);
  SDL_WM_SetCaption("Vorlakine", nullptr);
  SDL_JoystickOpen(0);
  last_present_ms_ = SDL_GetTicks();
  return true;
}

void SdlHost::use_screen(SDL_Surface* screen) { screen_ = draw_surface_ = screen; }

uint32_t SdlHost::ticks_ms() { return SDL_GetTicks(); }
void SdlHost::lock_audio() { SDL_LockAudio(); }
void SdlHost::unlock_audio() { SDL_UnlockAudio(); }

common::FrameBuffer SdlHost::lock_frame() {
  SDL_LockSurface(draw_surface_);
  draw_direct_ = surface_is_frame(draw_surface_);
  return common::as_frame(draw_direct_ ? static_cast<uint16_t*>(draw_surface_->pixels) : shadow_);
}

void SdlHost::present() {
  const uint16_t* frame = draw_direct_ ? static_cast<const uint16_t*>(draw_surface_->pixels) : shadow_;
  if (screen_640x480_) {
    SDL_LockSurface(screen_);
    present_centred(common::as_const_frame(frame), static_cast<uint8_t*>(screen_->pixels), screen_->pitch);
    SDL_UnlockSurface(draw_surface_);
    SDL_UnlockSurface(screen_);
  } else {
    if (!draw_direct_)
      copy_frame_rows(common::as_const_frame(frame), static_cast<uint8_t*>(screen_->pixels), screen_->pitch, 0, 0);
    SDL_UnlockSurface(screen_);
  }
  SDL_Flip(screen_);
  // Where vertical sync holds the flip back this waits for nothing; where there is none
  // (no support, switched off, an off-screen driver) it keeps the frame rate to a display's.
  const uint32_t wait = present_wait_ms(last_present_ms_, SDL_GetTicks());
  if (wait > 0) SDL_Delay(wait);
  last_present_ms_ = SDL_GetTicks();
}

void SdlHost::handle_events(InputState& state) { handle_sdl_events(state, mixer_set_volume); }

}  // namespace runtime
