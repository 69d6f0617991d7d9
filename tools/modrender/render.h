// Offline rendering of a module through the show's music code on a virtual clock: the pure
// part of modrender (bytes in, frames and row starts out), with no file or console access.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/wav_writer.h"
#include "music/music.h"
#include "music/song_progress.h"

namespace modrender {

inline constexpr int RATE = music::MUSIC_RATE;
inline constexpr int CHUNK_FRAMES = 4096;

struct RowLine {
  music::RowStart start;
  bool first_visit;
};

// Why a render stopped: the song came back to a row it had played (song_end: the song's end,
// or a state it was in before, see music::SongProgress), it reached a row that stops the tick
// counter (stalled_row: speed 0 holds that row for ever), or the frame limit came first.
enum class Stop { song_end, stalled_row, limit };

// The most frames a 16-bit stereo WAV file's 32-bit size fields can describe.
using tools::WAV_MAX_FRAMES;

// Renders a loaded module chunk by chunk. Call start() after music_load succeeded.
class Renderer {
 public:
  // Renders `music`, which must outlive the renderer.
  explicit Renderer(music::Music& music) : music_(music) {}

  // limit_frames: stop after this many frames; stop_at_song_end: stop where the song's first
  // pass ends (music::SongProgress): at a revisit (not listed), or at a row that stops the
  // tick counter (listed, not rendered).
  void start(int64_t limit_frames, bool stop_at_song_end);

  // Mixes the next chunk (at most CHUNK_FRAMES frames) into out, interleaved stereo s16, and
  // returns its frame count; 0 once the render is over. Row starts of the chunk are appended
  // to rows(); a row that ends the first pass ends the chunk at its frame.
  int next(std::span<int16_t, CHUNK_FRAMES * 2> out);

  int64_t frames() const { return frames_; }
  Stop stopped_by() const { return stop_; }
  // The row that ended the first pass (song_end or stalled_row).
  const music::RowStart& end_row() const { return progress_.end_row(); }
  // What ended it, in words (music::SongProgress::describe).
  std::string end_reason() const { return progress_.describe(); }
  const std::vector<RowLine>& rows() const { return rows_; }
  int revisits() const { return revisits_; }

 private:
  static void observe(const music::RowStart& start, void* self);

  music::Music& music_;
  int64_t limit_ = 0;
  int64_t frames_ = 0;
  int64_t end_frame_ = -1;  // frame of the row that ends the first pass (progress_ says why), once met
  Stop stop_ = Stop::limit;
  std::vector<RowLine> rows_;
  music::SongProgress progress_;  // also the listing's first-visit marks
  int revisits_ = 0;
};

// One listing line: "order row pattern frame speed tempo first".
std::string row_text(const RowLine& line);

// Reads a --seconds value: plain decimal digits with an optional fraction ("90", "2.5"),
// from 0 up to what a WAV file can hold. Nothing else (no sign, space, exponent, hex,
// "inf" or "nan"). False if the text is not such a number.
bool parse_seconds(const char* text, double& seconds);

// The longest render --seconds may ask for: the whole seconds a WAV file can describe.
inline constexpr int64_t MAX_SECONDS = WAV_MAX_FRAMES / RATE;  // 24347

}  // namespace modrender
