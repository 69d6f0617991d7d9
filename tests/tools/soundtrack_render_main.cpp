// soundtrack_render: plays a module through our player with its sums hook on and writes the
// 16-bit stereo output as raw little-endian samples at 44100 Hz, for listening and spectrograms.
// Prints the peak, the wrapped samples and each order's peak and RMS level.
// Usage: soundtrack_render IN.mod OUT.raw [STOP_POSITION]   (default: the show's last position)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/data_file.h"
#include "files/part_file.h"
#include "runtime/song_positions.h"
#include "soundtrack_wide.h"

// Loads the module, opens the output, then lets render drive the work: its callback gets blocks of
// 16-bit samples to write and matching 64-bit values to measure. The callback fills the per-order
// arrays that the closing table reads, so the table comes after render returns. Bad usage exits
// with 2, a failure with 1.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: soundtrack_render IN.mod OUT.raw [STOP_POSITION]\n");
    return 2;
  }
  std::vector<uint8_t> image;
  const std::string reason = common::read_data_file(argv[1], std::size_t{8} << 20, image);
  if (!reason.empty()) {
    std::fprintf(stderr, "soundtrack_render: %s %s\n", argv[1], reason.c_str());
    return 1;
  }
  tools::PartFile out;
  std::string error;
  if (!out.open(argv[2], error)) {
    std::fprintf(stderr, "soundtrack_render: %s\n", error.c_str());
    return 1;
  }
  bool written = true;
  const int32_t stop = argc > 3 ? std::atoi(argv[3]) : runtime::LAST_POSITION;
  // 64 rows of 6 ticks at 882 frames (44100 / 50) make 338688 frames, 7.68 s; orders are cut by
  // this length, not by the player's position.
  const int64_t frames_per_order = 64 * 6 * 882;
  std::vector<int64_t> order_peak(128, 0);
  std::vector<double> order_energy(128, 0.0);
  int64_t frame = 0;
  soundtrack_wide::RenderStats stats;
  const bool ok = soundtrack_wide::render(image, stop, int64_t{44100} * 600, stats,
      [&](std::span<const int16_t> output, std::span<const int64_t> wide) {
        for (int16_t v : output) {
          const uint8_t bytes[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
          // After a failed write the rest is skipped, so error keeps the first message while
          // measuring goes on.
          if (written) written = out.write(bytes, 2, error);
        }
        // A block counts wholly towards the order its first frame falls in: frame 338687 gives 0,
        // 338688 gives 1.
        const size_t order = static_cast<size_t>(std::min<int64_t>(frame / frames_per_order, 127));
        for (int64_t v : wide) {
          order_peak[order] = std::max(order_peak[order], std::abs(v));
          order_energy[order] += static_cast<double>(v) * static_cast<double>(v);
        }
        // Two values per frame, left and right.
        frame += static_cast<int64_t>(wide.size() / 2);
      });
  if (!ok) {
    std::fprintf(stderr, "soundtrack_render: not a module our player takes\n");
    return 1;
  }
  // finish runs only when every write succeeded.
  if (!written || !out.finish(error)) {
    std::fprintf(stderr, "soundtrack_render: %s\n", error.c_str());
    return 1;
  }
  std::printf("frames %lld (%.2f s), peak %lld (%.2f dBFS), wrapped samples %lld\n",
              static_cast<long long>(stats.frames), stats.frames / 44100.0, static_cast<long long>(stats.peak),
              20.0 * std::log10(static_cast<double>(stats.peak) / 32768.0), static_cast<long long>(stats.wrapped));
  for (size_t o = 0; o * frames_per_order < static_cast<size_t>(stats.frames); ++o) {
    // The last order may be partial: with 400000 frames, order 1 has 61312 frames, so n is 122624
    // samples.
    const double n = 2.0 * static_cast<double>(std::min(frames_per_order, stats.frames - static_cast<int64_t>(o) * frames_per_order));
    // The floors keep log10 finite for a silent order, which prints a peak of -90.31; energy is
    // already squared, hence 10 rather than 20.
    std::printf("order %2zu  peak %6.2f dBFS  rms %6.2f dBFS\n", o,
                20.0 * std::log10(std::max<double>(1, static_cast<double>(order_peak[o])) / 32768.0),
                10.0 * std::log10(std::max(1e-12, order_energy[o] / n) / (32768.0 * 32768.0)));
  }
  return 0;
}
