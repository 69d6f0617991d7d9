// The SDL host under the dummy drivers: events pushed into SDL's own queue, and what each
// build's presentation leaves on the screen surface.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <string>
#include <vector>

#include "runtime/host_sdl.h"

namespace runtime {
namespace {

std::vector<std::pair<int32_t, int32_t>> volume_writes;
void record_volume(int32_t left, int32_t right) { volume_writes.emplace_back(left, right); }

class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK)) << SDL_GetError();
    ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, 0)) << SDL_GetError();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    volume_writes.clear();
  }
  void TearDown() override { SDL_Quit(); }

  static void push_key(Uint8 type, SDLKey key) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    ASSERT_EQ(0, SDL_PushEvent(&e));
  }
  static void push_button(Uint8 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.jbutton.type = type;
    e.jbutton.which = 0;
    e.jbutton.button = button;
    e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(0, SDL_PushEvent(&e));
  }
  static void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(0, SDL_PushEvent(&e));
  }
};

TEST_F(SdlEvents, EscapeQuitsSpaceDownUpInOneDrainLeavesSpaceUp) {
  InputState s{};
  push_key(SDL_KEYDOWN, SDLK_SPACE);
  push_key(SDL_KEYUP, SDLK_SPACE);
  push_key(SDL_KEYDOWN, SDLK_a);
  handle_sdl_events(s, record_volume);
  EXPECT_EQ(0, s.space_held);
  EXPECT_EQ(0, s.quit_requested);

  push_key(SDL_KEYDOWN, SDLK_SPACE);
  handle_sdl_events(s, record_volume);
  EXPECT_EQ(1, s.space_held);

  push_key(SDL_KEYDOWN, SDLK_ESCAPE);
  handle_sdl_events(s, record_volume);
  EXPECT_EQ(1, s.quit_requested);
  EXPECT_TRUE(volume_writes.empty());  // the keyboard never writes the mixer
}

TEST_F(SdlEvents, ButtonsQuitAndStepTheVolumeReleasesAndWindowCloseAreIgnored) {
  InputState s{0, 0, 100, 100};
  push_button(SDL_JOYBUTTONDOWN, 16);
  push_button(SDL_JOYBUTTONUP, 16);
  push_quit();
  handle_sdl_events(s, record_volume);
  EXPECT_EQ(0, s.quit_requested);
  EXPECT_EQ(99, s.volume_left);
  ASSERT_EQ(1u, volume_writes.size());

  s.volume_left = s.volume_right = 2;
  push_button(SDL_JOYBUTTONDOWN, 17);
  push_button(SDL_JOYBUTTONDOWN, 3);
  handle_sdl_events(s, record_volume);
  ASSERT_EQ(3u, volume_writes.size());
  EXPECT_EQ(std::make_pair(0, 0), volume_writes[1]);
  EXPECT_EQ(std::make_pair(0, 0), volume_writes[2]);  // another button re-sends the volume

  push_button(SDL_JOYBUTTONDOWN, 15);
  handle_sdl_events(s, record_volume);
  EXPECT_NE(0, s.quit_requested);
}

TEST_F(SdlEvents, InterruptSignalEndsTheShowLikeEscape) {
  install_interrupt_handlers();
  InputState s{};
  std::raise(SIGINT);
  handle_sdl_events(s, record_volume);
  EXPECT_EQ(1, s.quit_requested);
}

uint16_t pixel_at(const SDL_Surface* s, int x, int y) {
  return static_cast<const uint16_t*>(s->pixels)[y * (s->pitch / 2) + x];
}

TEST(SdlHostPresent, ScreenOf640CentresTheFrameInABlackBorder) {
  SdlHost host(true);
  std::string error;
  ASSERT_TRUE(host.open(true, error)) << error;
  common::FrameBuffer frame = host.lock_frame();
  for (int i = 0; i < common::FRAME_PIXELS; ++i) frame[std::size_t(i)] = uint16_t(0x1000 + i % 300);
  frame[0] = 0xF800;                 // top-left of the frame
  frame[239 * 320 + 319] = 0x07E0;   // bottom-right
  host.present();

  SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(nullptr, screen);
  ASSERT_EQ(640, screen->w);
  SDL_LockSurface(screen);
  EXPECT_EQ(0xF800, pixel_at(screen, 160, 120));
  EXPECT_EQ(0x07E0, pixel_at(screen, 479, 359));
  EXPECT_EQ(uint16_t(0x1000 + 1), pixel_at(screen, 161, 120));
  // The border stays black on every side.
  const int border[][2] = {{159, 120}, {480, 359}, {160, 119}, {479, 360}, {0, 0}, {639, 479}, {320, 50}, {320, 400}};
  for (const auto& b : border) {
    SCOPED_TRACE(std::to_string(b[0]) + "," + std::to_string(b[1]));
    EXPECT_EQ(0, pixel_at(screen, b[0], b[1]));
  }
  SDL_UnlockSurface(screen);
  SDL_Quit();
}

TEST(SdlHostPresent, ScreenOf320IsTheFrame) {
  SdlHost host(false);
  std::string error;
  ASSERT_TRUE(host.open(true, error)) << error;
  common::FrameBuffer frame = host.lock_frame();
  frame[5 * 320 + 7] = 0xABCD;
  frame[239 * 320 + 319] = 0x1234;
  host.present();
  SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_EQ(320, screen->w);
  SDL_LockSurface(screen);
  EXPECT_EQ(0xABCD, pixel_at(screen, 7, 5));
  EXPECT_EQ(0x1234, pixel_at(screen, 319, 239));
  SDL_UnlockSurface(screen);
  SDL_Quit();
}

}  // namespace
}  // namespace runtime
