// The SDL 1.2 the programs link starts with the dummy video and audio drivers and gives
// the show what it takes for granted: a 320 x 240 RGB565 screen whose rows are 640 bytes
// apart (the frame is drawn straight into it) and an audio device that calls back with
// 256-frame buffers of 44100 Hz signed 16-bit stereo. Runs against whichever SDL 1.2 the
// build links: the desktop's compatibility layer, the classic library in the ARM job.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

class SdlSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drivers that need no display or sound card; CTest sets them too.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER)) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(SdlSmoke, ScreenTakesAnRgb565FrameRowByRow) {
  SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
  ASSERT_NE(nullptr, screen) << SDL_GetError();
  EXPECT_EQ(320, screen->w);
  EXPECT_EQ(240, screen->h);
  EXPECT_EQ(640, screen->pitch);
  EXPECT_EQ(16, screen->format->BitsPerPixel);
  EXPECT_EQ(0xF800u, screen->format->Rmask);
  EXPECT_EQ(0x07E0u, screen->format->Gmask);
  EXPECT_EQ(0x001Fu, screen->format->Bmask);

  ASSERT_EQ(0, SDL_LockSurface(screen));
  auto* pixels = static_cast<uint16_t*>(screen->pixels);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = uint16_t(x ^ (y << 8));
  }
  SDL_UnlockSurface(screen);
  EXPECT_EQ(0, SDL_Flip(screen));

  ASSERT_EQ(0, SDL_LockSurface(screen));
  pixels = static_cast<uint16_t*>(screen->pixels);
  EXPECT_EQ(0x0000, pixels[0]);
  EXPECT_EQ(0x013F, pixels[319]);
  EXPECT_EQ(0xEF00, pixels[239 * 320]);
  EXPECT_EQ(0xEE3F, pixels[239 * 320 + 319]);
  SDL_UnlockSurface(screen);
}

struct CallbackLog {
  int calls = 0;
  int last_len = 0;
};

void count_callback(void* userdata, Uint8* stream, int len) {
  auto* log = static_cast<CallbackLog*>(userdata);
  ++log->calls;
  log->last_len = len;
  SDL_memset(stream, 0, len);
}

TEST_F(SdlSmoke, AudioDeviceCallsBackWithTheShowsFormat) {
  CallbackLog log;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 256;
  want.callback = count_callback;
  want.userdata = &log;
  SDL_AudioSpec got{};
  ASSERT_EQ(0, SDL_OpenAudio(&want, &got)) << SDL_GetError();
  EXPECT_EQ(44100, got.freq);
  EXPECT_EQ(AUDIO_S16SYS, got.format);
  EXPECT_EQ(2, got.channels);
  EXPECT_EQ(256, got.samples);

  SDL_PauseAudio(0);
  // Wait for the device thread (bounded, generously for an emulator); nothing is timed.
  int calls = 0;
  for (int waited_ms = 0; waited_ms < 10000 && calls < 3; waited_ms += 10) {
    SDL_Delay(10);
    SDL_LockAudio();
    calls = log.calls;
    SDL_UnlockAudio();
  }
  SDL_CloseAudio();
  EXPECT_GE(calls, 3);
  EXPECT_EQ(256 * 2 * 2, log.last_len);
}

}  // namespace
