// SDL 1.2 side of the programs: screen set-up per build, presentation, events, signals.
#include "runtime/host_sdl.h"

#include <SDL.h>

#include <csignal>
#include <cstring>

#include "runtime/handheld.h"
#include "runtime/present.h"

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

}  // namespace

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

bool SdlHost::open(bool windowed, std::string& error) {
  auto fail = [&error](const char* what) {
    error = std::string(what) + ": " + SDL_GetError();
    return false;
  };
  if (SDL_Init(SDL_INIT_FLAGS) < 0) return fail("SDL_Init failed");
  install_interrupt_handlers();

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
}

void SdlHost::handle_events(InputState& state) { handle_sdl_events(state, mixer_set_volume); }

}  // namespace runtime
