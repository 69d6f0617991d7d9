// Offline rendering of a module through the show's music code on a virtual clock: the pure
// part of modrender (bytes in, frames and row starts out), with no file or console access.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "music/music.h"

namespace modrender {

inline constexpr int RATE = music::MUSIC_RATE;
inline constexpr int CHUNK_FRAMES = 4096;

struct RowLine {
  music::RowStart start;
  bool first_visit;
};

// Why a render stopped.
enum class Stop { song_end, limit };

// Renders a loaded module chunk by chunk. Call start() after music_load succeeded.
class Renderer {
 public:
  // limit_frames: stop after this many frames; stop_at_song_end: stop where the song's first
  // pass ends (the first row reached by leaving a pattern for an order and row already played).
  void start(int64_t limit_frames, bool stop_at_song_end);

  // Mixes the next chunk (at most CHUNK_FRAMES frames) into out, interleaved stereo s16, and
  // returns its frame count; 0 once the render is over. Row starts of the chunk are appended
  // to rows(); a row that ends the first pass is not listed and ends the chunk at its frame.
  int next(std::span<int16_t, CHUNK_FRAMES * 2> out);

  int64_t frames() const { return frames_; }
  Stop stopped_by() const { return stop_; }
  const std::vector<RowLine>& rows() const { return rows_; }
  int revisits() const { return revisits_; }

 private:
  static void observe(const music::RowStart& start, void* self);

  int64_t limit_ = 0;
  bool stop_at_song_end_ = true;
  int64_t frames_ = 0;
  int64_t end_frame_ = -1;  // frame of the row that ends the first pass, once met
  Stop stop_ = Stop::limit;
  std::vector<RowLine> rows_;
  std::vector<bool> seen_ = std::vector<bool>(music::ROW_TIME_COUNT, false);
  int revisits_ = 0;
};

// One listing line: "order row pattern frame speed tempo first".
std::string row_text(const RowLine& line);

// The 44-byte header of a 16-bit stereo PCM WAV file holding `frames` frames.
std::array<uint8_t, 44> wav_header(uint32_t frames, int rate);

}  // namespace modrender
