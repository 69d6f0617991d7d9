// The offline capture: the show played on a virtual clock at a fixed frame rate, with every
// frame (after overlays and the old-film pass) and every sample of its music handed to a
// sink in step. The same libraries as the programs; only the clock, the audio device and
// the presentation are replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/frame.h"
#include "runtime/show_data.h"

namespace capture {

struct Options {
  std::string data_dir = "data";
  std::string output;               // video file, or a folder for PNG frames and the WAV
  std::string format;               // mp4, webm, png or null (render, write nothing); from the output if empty
  int fps = 60;
  int32_t start_position = 0;       // first frame written: the first showing a position at or above it
  int32_t end_position = 0x7FFFFFFF;  // last frame written: the last showing a position at or below it (default: the show's end)
  int scale = 1;                    // nearest-neighbour upscale, 1..4
  std::vector<int32_t> stills;      // a PNG of the first frame showing each of these positions
  uint32_t seed = runtime::PROGRAM_SEED;
  bool progress = true;
};

// What a capture hands on: frames and sound, in step, of the captured range only.
class Sink {
 public:
  virtual ~Sink() = default;
  // Called once the show's data has loaded, before the first frame: the time to create the
  // outputs, so nothing is touched for a capture that cannot start. False (with why) ends it.
  virtual bool start(std::string& /*error*/) { return true; }
  // A frame as shown, with the song position it shows and its index among written frames.
  virtual bool frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) = 0;
  // Stereo 16-bit sound that plays during the frames written so far; count is in frames.
  virtual bool audio(const int16_t* samples, int count) = 0;
  // Why the last false came, for the capture's one error line.
  virtual std::string failure_reason() const { return "writing the output failed"; }
};

struct Result {
  bool ok = false;
  std::string error;
  // The song stopped making progress before the show's end (music::SongProgress: it came
  // back to a row it had played in the same state, reached a row that stops the tick
  // counter, or is still inside loops after its row budget): the capture ends there, a
  // second after that moment is heard, with ok false and the reason in error.
  bool song_stalled = false;
  int64_t frames_rendered = 0;
  int64_t frames_written = 0;
  int64_t audio_frames_written = 0;
  double show_seconds = 0;  // virtual time covered
};

// Plays the show from its first note and feeds the sink the frames whose positions lie in
// the range (the sink's start() first, once the data has loaded), with exactly the sound
// that belongs to them: frame n covers audio frames floor(n * 44100 / fps) up to
// floor((n + 1) * 44100 / fps), so any frame rate keeps frames and sound in step.
Result run_capture(const Options& options, Sink& sink);

}  // namespace capture
