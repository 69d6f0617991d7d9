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

TEST(SdlHostPresent, ScreenOf320WithRowsOf640BytesIsDrawnDirectly) {
  SdlHost host(false);
  std::string error;
  ASSERT_TRUE(host.open(true, error)) << error;
  SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_EQ(640, screen->pitch);
  common::FrameBuffer frame = host.lock_frame();
  // No private frame and no copy: the scenes draw on the surface's own pixels.
  EXPECT_EQ(static_cast<uint16_t*>(screen->pixels), frame.data());
  host.present();
  SDL_Quit();
}

// A 320 x 240 screen whose rows lie 704 bytes apart: the frame is drawn privately and each
// of its rows copied to the start of a screen row; the 64 bytes past each row stay as they were.
TEST(SdlHostPresent, ScreenOf320WithWiderRowsGetsThePrivateFrameRowByRow) {
  ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, 0)) << SDL_GetError();
  constexpr int ROW_PIXELS = 352;
  std::vector<uint16_t> pixels(std::size_t(ROW_PIXELS) * 240, 0xBEEF);
  SDL_Surface* screen =
      SDL_CreateRGBSurfaceFrom(pixels.data(), 320, 240, 16, ROW_PIXELS * 2, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(nullptr, screen) << SDL_GetError();

  SdlHost host(false);
  host.use_screen(screen);
  for (int round = 0; round < 2; ++round) {  // the second frame replaces the first everywhere
    SCOPED_TRACE(round);
    common::FrameBuffer frame = host.lock_frame();
    ASSERT_FALSE(frame.data() >= pixels.data() && frame.data() < pixels.data() + pixels.size());
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) frame[std::size_t(y * 320 + x)] = uint16_t(x * 3 + y * 1000 + round);
    // Nothing reaches the screen before present: it still shows the last frame presented.
    EXPECT_EQ(round == 0 ? 0xBEEF : 5 * 3 + 1000 + round - 1, pixels[std::size_t(ROW_PIXELS + 5)]);
    host.present();
    int wrong = 0, padding_touched = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) wrong += pixels[std::size_t(y * ROW_PIXELS + x)] != uint16_t(x * 3 + y * 1000 + round);
      for (int x = 320; x < ROW_PIXELS; ++x) padding_touched += pixels[std::size_t(y * ROW_PIXELS + x)] != 0xBEEF;
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, padding_touched);
  }
  SDL_FreeSurface(screen);
  SDL_Quit();
}

}  // namespace
}  // namespace runtime
