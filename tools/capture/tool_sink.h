// Everything the capture tool writes, behind the sink its core feeds: PNG frames and
// audio.wav in a folder, or a video through ffmpeg, and the stills. Every file is checked
// where it is opened (never a file the show reads; a name the capture makes itself never
// through a symbolic link) and complete before it takes its name, and a run's outputs take
// their names together at the end, or none does: a capture that fails or is interrupted
// removes all it made and leaves what was there as it was.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "encoder_process.h"
#include "files/commit.h"
#include "files/file_identity.h"
#include "files/wav_writer.h"
#include "music/music.h"
#include "output_formats.h"

namespace capture {

// "frame-NNNNNN.png" and whether a folder entry's name is one.
std::string frame_name(int64_t index);
bool is_frame_name(const std::string& name);
// The frames a folder holds (their names), or an empty list for a folder that is not there.
std::vector<std::string> frames_in(const std::string& folder);
// Why a folder holding an earlier capture's frames is refused without --force.
std::string earlier_frames_refusal(const std::string& folder);
// The still of `position`, after `prefix` (the frames' folder, or the video's name stem).
std::string still_path(const std::string& prefix, int32_t position);

class ToolSink final : public Sink {
 public:
  // `inputs`: the show's own files, never written over. `force`: earlier frames are replaced
  // (removed once the new ones are complete) and read-only outputs too.
  ToolSink(const Options& o, const OutputFormat& format, std::string still_prefix, bool force,
           std::vector<tools::InputFile> inputs);
  ~ToolSink() override { discard(); }

  bool start(std::string& error) override;
  bool frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) override;
  bool audio(const int16_t* samples, int count) override;
  std::string failure_reason() const override { return error_; }

  // Positions asked for with --still that no frame reached.
  std::vector<int32_t> missing_stills() const;

  // Completes every output and puts them all in place; on failure the caller discards the
  // rest.
  bool finish(std::string& error);

  // Removes everything this run made and has not completed.
  void discard();

  int32_t last_position = 0;

 private:
  bool start_frames(std::string& error);
  bool start_video(std::string& error);
  bool write_still(std::size_t i, common::ConstFrameBuffer frame, bool exact);
  bool finish_video(std::string& error);
  void remove_temporaries();
  // Where this run's frames go: the folder, or a folder of its own inside it while the
  // earlier capture's frames stay in place.
  std::string frame_folder() const { return staging_.empty() ? options_.output : staging_; }

  const Options& options_;
  const OutputFormat& format_;
  std::string still_prefix_;
  bool force_;
  std::vector<tools::InputFile> inputs_;
  tools::OutputRules own_names_;  // frames and stills: no link followed, never an input
  tools::OutputRules frame_names_;  // the same, synced together at the end
  tools::OutputRules given_names_;  // the output and audio.wav: links followed, never an input
  struct Still {
    std::unique_ptr<tools::Commit> file;  // the complete PNG, put in place by finish()
    bool exact = false;                   // of a frame showing the position itself
  };
  std::vector<Still> stills_;
  // The sound: audio.wav in the PNG folder, or the muxer's input beside a video.
  static_assert(music::MUSIC_CHANNELS == 2 && music::MUSIC_FRAME_BYTES == 4, "the WAV writer takes 16-bit stereo");
  tools::WavWriter wav_;
  EncoderProcess encoder_;
  tools::OutputTarget video_target_;
  std::string video_tmp_, audio_tmp_, muxed_tmp_;
  tools::Commit commit_;
  int64_t frames_written_ = 0;  // frame-000000.png up to this one, made by this run
  std::vector<std::string> earlier_frames_;  // replaced once this run's are complete (--force)
  std::string staging_;         // this run's frames' own folder while earlier frames stay
  std::string created_folder_;
  int lock_fd_ = -1;
  std::string error_;
};

// Shows progress on standard error a few times a second, once frames come. A standard error
// whose reader has gone stops the capture as SIGPIPE would.
class ProgressSink final : public Sink {
 public:
  ProgressSink(ToolSink& inner, bool show, int fps);

  bool frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) override;
  bool audio(const int16_t* samples, int count) override { return inner_.audio(samples, count); }
  bool start(std::string& error) override { return inner_.start(error); }
  std::string failure_reason() const override { return inner_.failure_reason(); }

  // The bar's last state, on a line of its own; nothing if no frame came.
  void done(int32_t position);
  // Ends the bar's line, if one is open, so that a message starts a line of its own.
  void end_line();

 private:
  using Clock = std::chrono::steady_clock;
  void print(int32_t position, Clock::time_point now);

  ToolSink& inner_;
  bool show_;
  double fps_;
  Clock::time_point start_, last_;
  int64_t frames_ = 0;
  bool line_open_ = false;
};

}  // namespace capture
