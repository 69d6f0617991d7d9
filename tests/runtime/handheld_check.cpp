// What the handheld's program left in its stand-in devices, checked against the show played
// natively on a virtual clock (scripts/test-handheld runs it after the program under qemu):
//   handheld_check DATA_DIR SOUND_FILE FRAMEBUFFER_FILE [--region640]
// The sound file must hold the native mix from its first byte, byte for byte, at least up to
// the start of the first row past the show's last position. The framebuffer must hold the
// native program's last frame (the first past that position; --region640: the display
// region of the 640 x 480 screen, as vorlakine-640 shows it) as drawn at the handheld's own
// frame time, pixel for pixel, save for what the run's generator decides anew every frame:
// the last picture pulses with the time since its row was heard and the old film marks by
// the frame time, and the overlay that dissolves in over it draws each row or not by a
// draw from the run's generator. So the scene is drawn natively at each millisecond within
// 3 s of the native last frame's time, with and without the overlays' rows, and the closest
// is taken; some film time must then make every row of the handheld's frame exactly the
// row with the overlay or the row without it.
// Prints what it found; exit status 0 when both hold, 1 when not, 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fx2d/old_film.h"
#include "fx2d/overlays.h"
#include "fx2d/paint_table.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/offline_show.h"
#include "runtime/present.h"
#include "runtime/song_positions.h"
#include "runtime/virtual_host.h"

namespace {

using namespace runtime;
using Frame = std::vector<uint16_t>;

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The native show's sound, and its frames as they are presented.
class RecordingHost final : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  std::vector<uint8_t> sound;
  Frame last_frame = Frame(common::FRAME_PIXELS);

 protected:
  void on_present(common::ConstFrameBuffer frame) override { last_frame.assign(frame.begin(), frame.end()); }
  void on_audio(const int16_t* samples, int count) override {
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    sound.insert(sound.end(), bytes, bytes + std::ptrdiff_t(count) * music::MUSIC_FRAME_BYTES);
  }
};

struct Run {
  ShowData data;
  Show show;
  music::Music music;
  FrameLoopState loop;
  int64_t end_row_frame = -1;  // first mixed frame of the first row past the last position
};

void watch_end_row(const music::RowStart& start, void* context) {
  auto* run = static_cast<Run*>(context);
  if (run->end_row_frame < 0 && start.order * 100 + start.row > LAST_POSITION) run->end_row_frame = start.frame;
}

// What the panel shows of a frame.
Frame on_panel(const Frame& frame, bool region640) {
  if (!region640) return frame;
  Frame panel(common::FRAME_PIXELS);
  present_display_region(common::as_const_frame(frame.data()), panel.data());
  return panel;
}

// Row by row, the pixels of `panel` that differ from the row of `plain` or of `covered`,
// whichever is closer.
std::size_t row_wise_difference(const Frame& plain, const Frame& covered, const Frame& panel) {
  std::size_t total = 0;
  for (std::size_t row = 0; row < std::size_t(common::FRAME_HEIGHT); ++row) {
    std::size_t a = 0, b = 0;
    for (std::size_t i = row * common::FRAME_WIDTH; i < (row + 1) * common::FRAME_WIDTH; ++i) {
      a += plain[i] != panel[i];
      b += covered[i] != panel[i];
    }
    total += std::min(a, b);
  }
  return total;
}

// The frame drawn at `in`'s time, and the same with every row of the overlays active then.
struct Drawn {
  Frame plain = Frame(common::FRAME_PIXELS);
  Frame covered;
};

Drawn draw_at(Show& show, const FrameInputs& in) {
  Drawn d;
  draw_scene(show, common::as_frame(d.plain.data()), in);
  d.covered = d.plain;
  auto schedule = show.overlay_schedule;
  for (auto& e : schedule) e.shown_ms = e.fade_in_ms;  // dissolved in: every row drawn
  fx2d::OverlayTimers timers{uint32_t(in.frame_ticks_ms)};
  common::Rng rng = show.rng;
  fx2d::draw_overlays(common::as_frame(d.covered.data()), schedule.data(), timers, in.position,
                      uint32_t(in.frame_ticks_ms), rng);
  return d;
}

Frame filmed(Frame frame, int32_t t20, bool region640) {
  fx2d::old_film(common::as_frame(frame.data()), t20);
  return on_panel(frame, region640);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::string(argv[4]) != "--region640")) {
    std::fprintf(stderr, "usage: handheld_check DATA_DIR SOUND_FILE FRAMEBUFFER_FILE [--region640]\n");
    return 2;
  }
  const bool region640 = argc == 5;
  const std::vector<uint8_t> sound = read_file(argv[2]);
  const std::vector<uint8_t> panel_bytes = read_file(argv[3]);
  if (panel_bytes.size() != common::FRAME_BYTES) {
    std::fprintf(stderr, "handheld_check: %s holds %zu bytes, not a frame's %zu\n", argv[3], panel_bytes.size(),
                 common::FRAME_BYTES);
    return 1;
  }
  Frame panel(common::FRAME_PIXELS);
  for (std::size_t i = 0; i < panel.size(); ++i) panel[i] = uint16_t(panel_bytes[2 * i] | panel_bytes[2 * i + 1] << 8);

  // The native program's frame loop at 200 frames a second: its last frame lies within
  // 5 ms of the row that ends the show.
  auto run = std::make_unique<Run>();
  const LoadResult loaded = start_show_offline(run->show, run->music, run->data, argv[1], fx2d::paint_rect_table,
                                               PROGRAM_SEED);
  if (loaded.status != LoadStatus::ok) {
    std::fprintf(stderr, "handheld_check: %s\n", load_failure_line(loaded).c_str());
    return 2;
  }
  music::music_set_row_observer(run->music, watch_end_row, run.get());
  RecordingHost host(run->music);
  uint32_t now = 0;
  do {
    now += 5;
    host.advance_to(now);
  } while (run_frame(host, run->music, run->show, run->loop));
  // Sound past the end too, as far as the handheld may have written before it stopped.
  host.advance_to(now + 10000);

  bool ok = true;
  const std::size_t needed = std::size_t(run->end_row_frame) * music::MUSIC_FRAME_BYTES;
  std::size_t same = 0;
  while (same < sound.size() && same < host.sound.size() && sound[same] == host.sound[same]) ++same;
  std::printf("sound: %zu bytes written, the first %zu equal to the native mix; position %d starts at byte %zu\n",
              sound.size(), same, LAST_POSITION + 1, needed);
  if (same != sound.size() || sound.size() < needed) ok = false;

  // The last frame's inputs again (the clock has not moved since), at other frame times.
  FrameInputs in = take_frame_inputs(run->music, host);
  const int32_t native_ms = int32_t(now);  // the host's clock when the last frame was drawn
  int32_t best_ms = native_ms;
  std::size_t best = SIZE_MAX;
  for (int32_t t = native_ms - 3000; t <= native_ms + 3000; ++t) {
    in.frame_ticks_ms = t;
    const Drawn d = draw_at(run->show, in);
    const std::size_t n = row_wise_difference(on_panel(d.plain, region640), on_panel(d.covered, region640), panel);
    if (n < best) best = n, best_ms = t;
  }
  in.frame_ticks_ms = best_ms;
  const Drawn d = draw_at(run->show, in);
  int32_t film_t20 = -1;
  for (int32_t t20 = 0; t20 <= (native_ms + 10000) / 20 && film_t20 < 0; ++t20) {
    if (row_wise_difference(filmed(d.plain, t20, region640), filmed(d.covered, t20, region640), panel) == 0)
      film_t20 = t20;
  }
  std::printf("frame: position %d, natively last shown at %d ms; the scene drawn at %d ms differs from the"
              " handheld's frame in %zu pixels (each row taken with or without the overlay), %s\n",
              in.position, native_ms, best_ms, best,
              film_t20 >= 0 ? ("all of them the old film's marks at t/20 = " + std::to_string(film_t20)).c_str()
                            : "not all of them the old film's marks at any time");
  if (film_t20 < 0) ok = false;
  return ok ? 0 : 1;
}
