#include "music/audio_handheld.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "music/driver.h"
#include "music/mixer.h"

namespace music {
namespace {

// OSS requests and values (linux/soundcard.h), spelled out so the build needs no sound headers.
constexpr unsigned long SNDCTL_DSP_SPEED = 0xC0045002;
constexpr unsigned long SNDCTL_DSP_SETFMT = 0xC0045005;
constexpr unsigned long SNDCTL_DSP_CHANNELS = 0xC0045006;
constexpr unsigned long SNDCTL_DSP_SETFRAGMENT = 0xC004500A;
constexpr unsigned long SNDCTL_DSP_GETOSPACE = 0x8010500C;
constexpr unsigned long SNDCTL_DSP_GETODELAY = 0x80045017;
constexpr int AFMT_S16_LE = 0x10;
// Eight fragments of 2^10 bytes: 46 ms of sound queued at most, room for three 60 Hz frames.
constexpr int FRAGMENTS = 0x0008000A;

struct BufferInfo {
  int fragments, fragstotal, fragsize, bytes;
};

constexpr int RUN_BYTES = OSS_RUN_FRAMES * MUSIC_FRAME_BYTES;

// A rate this close to the mixer's plays the show at its pitch to within a fifth of a
// semitone; the clock's stamps drift by as little.
bool rate_close_enough(int rate) { return rate > MUSIC_RATE - MUSIC_RATE / 100 && rate < MUSIC_RATE + MUSIC_RATE / 100; }

const char* set_up(int fd) {
  int fragments = FRAGMENTS;
  ioctl(fd, SNDCTL_DSP_SETFRAGMENT, &fragments);  // a request the driver may round
  int format = AFMT_S16_LE;
  if (ioctl(fd, SNDCTL_DSP_SETFMT, &format) < 0) return "no sample format to set (not a sound device)";
  if (format != AFMT_S16_LE) return "no 16-bit samples";
  int channels = MUSIC_CHANNELS;
  if (ioctl(fd, SNDCTL_DSP_CHANNELS, &channels) < 0 || channels != MUSIC_CHANNELS) return "no stereo";
  int rate = MUSIC_RATE;
  if (ioctl(fd, SNDCTL_DSP_SPEED, &rate) < 0 || !rate_close_enough(rate)) return "no 44100 Hz";
  BufferInfo space{};
  if (ioctl(fd, SNDCTL_DSP_GETOSPACE, &space) < 0) return "no report of its room";
  return "";
}

// The silent schedule's buffers, written to the device's file as they are mixed.
void write_run(const uint8_t* bytes, int len, void* context) {
  const int fd = static_cast<OssDevice*>(context)->fd;
  while (len > 0) {
    const ssize_t n = write(fd, bytes, std::size_t(len));
    if (n <= 0) return;  // a full or failing file: the music plays on unheard
    bytes += n;
    len -= int(n);
  }
}

}  // namespace

int music_open_oss(OssDevice& device, Music& music, const char* path) {
  device.fd = open(path, O_WRONLY);
  device.timed = false;
  device.error = device.fd < 0 ? "cannot be opened" : set_up(device.fd);
  device.timed = device.fd >= 0 && device.error[0] == '\0';
  music.driver = pt_mixer_binding(music.mixer);
  music_init_core(music, MUSIC_RATE);
  return device.timed ? 1 : 0;
}

void music_start_oss(OssDevice& device, Music& music, int ticks_per_second, uint32_t now_ms) {
  music_start_core(music, ticks_per_second);
  if (!device.timed) music_start_silent(music, now_ms, OSS_RUN_FRAMES, device.fd >= 0 ? write_run : nullptr, &device);
}

void music_fill_oss(OssDevice& device, Music& music, uint32_t now_ms) {
  if (!device.timed) return;
  BufferInfo space{};
  if (ioctl(device.fd, SNDCTL_DSP_GETOSPACE, &space) < 0) return;
  int queued = 0;
  // A driver without the delay request: what it holds is its whole queue less the room.
  if (ioctl(device.fd, SNDCTL_DSP_GETODELAY, &queued) < 0) queued = space.fragstotal * space.fragsize - space.bytes;
  for (int room = space.bytes; room >= RUN_BYTES; room -= RUN_BYTES) {
    const int64_t heard_ms = int64_t(now_ms) + int64_t(queued / MUSIC_FRAME_BYTES) * 1000 / MUSIC_RATE;
    std::memset(device.run, 0, sizeof device.run);
    music_mix_at(music, reinterpret_cast<uint8_t*>(device.run), RUN_BYTES, mix_time_of_heard_run(heard_ms));
    write_run(reinterpret_cast<const uint8_t*>(device.run), RUN_BYTES, &device);
    queued += RUN_BYTES;
  }
}

void music_close_oss(OssDevice& device) {
  if (device.fd >= 0) close(device.fd);
  device.fd = -1;
  device.timed = false;
}

}  // namespace music
