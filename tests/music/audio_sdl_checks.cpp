// The SDL audio layer: opening the device binds the mixer; a device that cannot be opened
// gives way to the silent device on the timer; the callback clears what SDL hands it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "module_builder.h"
#include "music/audio_sdl.h"
#include "music/driver.h"
#include "music/mixer.h"
#include "music/music.h"

namespace {

using music_test::ModuleBuilder;
using music_test::SampleSpec;

std::vector<uint8_t> tone_module() {
  ModuleBuilder b;
  b.sample(1, SampleSpec{32, 0, 64, 0, 32, std::vector<int8_t>(64, 50)});
  b.cell(0, 0, 0, 1, 36);
  return b.build();
}

// Opens `tune` on an audio driver that does not exist, so the device cannot be opened.
int open_without_a_device(music::AudioDevice& device, music::Music& tune) {
  setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
  SDL_Init(0);
  return music::music_open(device, tune, 44100, 256);
}

TEST(AudioSdl, OpensTheDeviceAndBindsTheMixer) {
  music::Music tune;
  music::AudioDevice device;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO));
  ASSERT_EQ(1, music::music_open(device, tune, 44100, 256));
  EXPECT_STREQ("SDL audio", device.driver_name);
  EXPECT_STREQ("", device.error);
  EXPECT_EQ(&music::pt_mixer_driver, tune.driver.ops);
  EXPECT_EQ(64, tune.mixer.master_volume);
  std::vector<uint8_t> image = tone_module();
  ASSERT_EQ(1, music::music_load(tune, image.data(), image.size()));
  // The callback by hand, with the device still paused: stale bytes are cleared first, and the
  // music is the one the device was opened for.
  std::vector<uint8_t> stream(1024, 0xAB);
  music::music_mix(&tune, stream.data(), int(stream.size()));  // the device passes its user data
  int16_t first = 0;
  std::memcpy(&first, stream.data() + 4 * 100, sizeof first);
  EXPECT_EQ(50 * 32, first);  // byte 50 at pan 64 (gain 32) on channel 0
  music::music_start(device, tune, 50);
  SDL_Quit();
}

TEST(AudioSdl, NoDeviceStartsTheSilentDeviceInItsPlace) {
  music::Music tune;
  music::AudioDevice device;
  EXPECT_EQ(0, open_without_a_device(device, tune));
  EXPECT_STREQ("SDL audio error", device.error);
  EXPECT_STRNE("", device.device_error.c_str());  // SDL's own reason, for the user
  EXPECT_EQ(&music::pt_mixer_driver, tune.driver.ops);
  std::vector<uint8_t> image = tone_module();
  ASSERT_EQ(1, music::music_load(tune, image.data(), image.size()));
  EXPECT_FALSE(music::music_silent(tune));
  music::music_start(device, tune, 50);
  EXPECT_TRUE(music::music_silent(tune));
  // The first buffer is due the moment the music starts: the first sync asks for it.
  common::Clock& clock = music::sdl_clock();
  music::music_frame_sync(tune, clock);
  EXPECT_GE(music::music_frames_mixed(tune), 256);
  SDL_Quit();
}

// The device's bookkeeping is the caller's value, started afresh by every open: a reason left
// by a failed open must not outlive the next open that succeeds.
TEST(AudioSdl, AnOpenThatSucceedsClearsTheReasonsOfOneThatFailed) {
  music::AudioDevice device;
  {
    music::Music tune;
    ASSERT_EQ(0, open_without_a_device(device, tune));
    ASSERT_TRUE(device.silent);
    SDL_Quit();
  }
  music::Music tune;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO));
  ASSERT_EQ(1, music::music_open(device, tune, 44100, 256));
  EXPECT_STREQ("", device.error);
  EXPECT_EQ("", device.device_error);
  EXPECT_FALSE(device.silent);
  EXPECT_TRUE(device.opened);
  SDL_Quit();
}

}  // namespace
