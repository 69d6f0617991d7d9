// The soundtrack through our player with the mixer's sums hook.
#include "soundtrack_wide.h"

#include <algorithm>
#include <memory>

#include "music/music.h"

namespace soundtrack_wide {
namespace {

struct Watch {
  int32_t stop_after = 0;
  int64_t end_frame = -1;  // where the first row past stop_after starts, once it has
  std::vector<bool> seen = std::vector<bool>(music::ROW_TIME_COUNT, false);
  RenderStats* stats = nullptr;

  static void observe(const music::RowStart& start, void* context) {
    auto* w = static_cast<Watch*>(context);
    if (w->end_frame >= 0) return;
    const int32_t position = start.order * 100 + start.row;
    if (uint32_t(position) > uint32_t(w->stop_after)) {
      w->end_frame = start.frame;
      return;
    }
    const std::size_t index = std::size_t(music::row_index(start.order, start.row));
    if (index < w->seen.size() && !w->seen[index]) {
      w->seen[index] = true;
      w->stats->positions.push_back(position);
      w->stats->position_frames.push_back(start.frame);
    }
  }
};

}  // namespace

bool render(std::span<const uint8_t> image, int32_t stop_after, int64_t max_frames, RenderStats& stats,
            const Sink& sink) {
  stats = RenderStats{};
  std::vector<uint8_t> copy(image.begin(), image.end());  // the loader unpacks in place
  auto song = std::make_unique<music::Music>();
  if (music::music_start_alone(*song, MIX_RATE, copy.data(), copy.size()) != 1) return false;
  Watch watch{stop_after};
  watch.stats = &stats;
  music::music_set_row_observer(*song, &Watch::observe, &watch);

  // Mixed a device's buffer at a time, so ticks split across calls as they do in the show.
  std::vector<int16_t> output(2 * music::DEVICE_BUFFER_FRAMES);
  std::vector<int64_t> wide(2 * music::DEVICE_BUFFER_FRAMES);
  while (stats.frames < max_frames && watch.end_frame < 0) {
    std::fill(output.begin(), output.end(), int16_t{0});
    std::fill(wide.begin(), wide.end(), int64_t{0});
    song->mixer.wide_sums = wide.data();
    const int32_t now_ms = int32_t(stats.frames * 1000 / MIX_RATE);
    music::music_mix_at(*song, reinterpret_cast<uint8_t*>(output.data()), int(output.size() * sizeof(int16_t)), now_ms);
    song->mixer.wide_sums = nullptr;
    // A row past the end started in this run: its frames are not part of the render.
    int64_t frames = music::DEVICE_BUFFER_FRAMES;
    if (watch.end_frame >= 0) frames = watch.end_frame - stats.frames;
    frames = std::min(frames, max_frames - stats.frames);
    const std::size_t samples = std::size_t(2 * frames);
    for (std::size_t i = 0; i < samples; ++i) {
      stats.peak = std::max(stats.peak, wide[i] < 0 ? -wide[i] : wide[i]);
      if (wide[i] < -32768 || wide[i] > 32767) ++stats.wrapped;
    }
    if (sink) sink(std::span(output).first(samples), std::span(wide).first(samples));
    stats.frames += frames;
  }
  return true;
}

}  // namespace soundtrack_wide
