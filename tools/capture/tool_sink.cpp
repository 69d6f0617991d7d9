// The capture tool's outputs (see tool_sink.h).
#include "tool_sink.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/part_file.h"
#include "frame_file.h"
#include "runtime/song_positions.h"
#include "files/stop_signal.h"

namespace capture {
namespace {

using tools::stop_signal;

// True, with the reason, once a stop signal came.
bool stopped(std::string& error) {
  if (stop_signal == 0) return false;
  error = std::string("interrupted by ") + tools::signal_name(stop_signal) + "; everything this capture wrote is removed";
  return true;
}

constexpr const char* FRAME_PREFIX = "frame-";

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string frame_name(int64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06lld.png", FRAME_PREFIX, static_cast<long long>(index));
  return name;
}

bool is_frame_name(const std::string& name) {
  return name.size() == 16 && name.compare(0, 6, FRAME_PREFIX) == 0 && name.compare(12, 4, ".png") == 0 &&
         std::all_of(name.begin() + 6, name.begin() + 12, [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> frames_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (is_frame_name(e->d_name)) names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

std::string still_path(const std::string& prefix, int32_t position) {
  return prefix + "still-" + std::to_string(position) + ".png";
}

ToolSink::ToolSink(const Options& o, const OutputFormat& format, std::string still_prefix, bool force,
                   std::vector<tools::InputFile> inputs)
    : options_(o), format_(format), still_prefix_(std::move(still_prefix)), force_(force), inputs_(std::move(inputs)) {
  own_names_.follow_links = false;
  own_names_.replace_read_only = force;
  own_names_.inputs = inputs_;
  frame_names_ = own_names_;
  frame_names_.sync = false;
  given_names_.replace_read_only = force;
  given_names_.inputs = inputs_;
  stills_.resize(o.stills.size());
}

bool ToolSink::start(std::string& error) {
  if (stopped(error)) return false;
  if (format_.writes == Writes::png_frames) return start_frames(error);
  if (format_.writes == Writes::video) return start_video(error);
  return true;  // null
}

bool ToolSink::start_video(std::string& error) {
  if (!program_on_path("ffmpeg")) {
    error = "ffmpeg is not installed (apt-get install ffmpeg); use -o FOLDER for PNG frames and a WAV instead";
    return false;
  }
  if (!(error = tools::resolve_output(options_.output, video_target_, given_names_)).empty()) return false;
  // ffmpeg tells the containers apart by the names' endings.
  if (!(error = tools::make_temporary(video_target_.path, ".video.mkv", video_tmp_)).empty() ||
      !(error = tools::make_temporary(video_target_.path, ".audio.wav", audio_tmp_)).empty())
    return false;
  // The sound's temporary is the video's: a full disk there is the video's failure.
  tools::OutputRules sound = given_names_;
  sound.named_as = options_.output;
  if (!wav_.open(audio_tmp_, music::MUSIC_RATE, error, sound)) return false;
  return encoder_.start(encode_arguments(format_, options_.fps, options_.scale, video_tmp_), error);
}

// The frames folder: made if missing, held against a second capture into it for the whole
// run. Frames of an earlier capture are refused unless --force; then this run's frames go
// into a folder of their own inside it and replace the earlier ones only once complete.
bool ToolSink::start_frames(std::string& error) {
  const std::string& folder = options_.output;
  if (!is_directory(folder)) {
    if (::mkdir(folder.c_str(), 0777) != 0) {
      error = "cannot create the folder " + folder + ": " + std::strerror(errno);
      return false;
    }
    created_folder_ = folder;
  }
  lock_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another capture is writing into " + folder
                                 : "cannot use the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // Looked at again under the lock: a capture that ended meanwhile may have left frames.
  earlier_frames_ = frames_in(folder);
  if (!earlier_frames_.empty()) {
    if (!force_) {
      error = earlier_frames_refusal(folder);
      return false;
    }
    std::string staging = folder + "/.capture-XXXXXX";
    if (::mkdtemp(staging.data()) == nullptr) {
      error = "cannot create a folder in " + folder + ": " + std::strerror(errno);
      return false;
    }
    staging_ = staging;
  }
  return wav_.open(folder + "/audio.wav", music::MUSIC_RATE, error, given_names_);
}

bool ToolSink::write_still(std::size_t i, common::ConstFrameBuffer frame, bool exact) {
  const std::vector<uint8_t> png = encode_frame_png(frame, options_.scale, error_);
  if (png.empty()) return false;
  // Written and closed at once: a thousand stills hold no thousand open files.
  tools::PartFile file;
  auto commit = std::make_unique<tools::Commit>();
  if (!file.open(still_path(still_prefix_, options_.stills[i]), error_, own_names_) ||
      !file.write(png.data(), png.size(), error_) || !file.finish_into(*commit, error_))
    return false;
  stills_[i] = {std::move(commit), exact};  // an earlier, inexact one is removed
  return true;
}

bool ToolSink::frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) {
  last_position = position;
  if (!error_.empty() || stopped(error_)) return false;  // the first reason is the one told
  for (std::size_t i = 0; i < options_.stills.size(); ++i) {
    // The first frame showing the position itself, or else the first after it: a song that
    // skips a row and comes back to it later shows it then.
    const int32_t wanted = options_.stills[i];
    const bool exact = position == wanted;
    if (stills_[i].exact || (stills_[i].file && !exact) || uint32_t(position) < uint32_t(wanted)) continue;
    if (!write_still(i, frame, exact)) return false;
  }
  if (index < 0) return true;
  if (format_.writes == Writes::png_frames) {
    if (!write_frame_png(frame_folder() + "/" + frame_name(index), frame, options_.scale, error_, frame_names_))
      return false;
    frames_written_ = index + 1;
    return true;
  }
  if (format_.writes == Writes::video) {
    if (encoder_.write(frame.data(), common::FRAME_BYTES)) return true;  // the frame as it is: no copy, no conversion
    if (!stopped(error_)) error_ = "ffmpeg stopped taking frames for " + options_.output;
    return false;
  }
  return true;
}

bool ToolSink::audio(const int16_t* samples, int count) {
  if (format_.writes == Writes::nothing) return true;
  return error_.empty() && !stopped(error_) && wav_.write(samples, count, error_);
}

std::vector<int32_t> ToolSink::missing_stills() const {
  std::vector<int32_t> missing;
  for (std::size_t i = 0; i < options_.stills.size(); ++i)
    if (!stills_[i].file) missing.push_back(options_.stills[i]);
  return missing;
}

// The encoded frames and the sound muxed into one file, under a temporary name (with the
// container named, as the name no longer says it) handed to the commit; a device or a pipe
// is written in place.
bool ToolSink::finish_video(std::string& error) {
  if (!encoder_.finish()) {
    if (!stopped(error)) error = "ffmpeg failed encoding the frames of " + options_.output;
    return false;
  }
  std::string out = video_target_.path;
  if (!video_target_.direct) {
    if (!(error = tools::make_temporary(video_target_.path, ".part", muxed_tmp_)).empty()) return false;
    out = muxed_tmp_;
  }
  if (!run_program(mux_arguments(format_, video_tmp_, audio_tmp_, out), &stop_signal)) {
    if (!stopped(error)) error = "ffmpeg failed writing " + options_.output;
    return false;
  }
  if (stopped(error)) return false;
  if (!video_target_.direct) {
    commit_.add(muxed_tmp_, video_target_.path, video_target_.mode, false);
    muxed_tmp_.clear();
  }
  remove_temporaries();
  return true;
}

bool ToolSink::finish(std::string& error) {
  if (stopped(error)) return false;
  if (format_.writes == Writes::video) {
    if (!wav_.finish(error) || !finish_video(error)) return false;
  } else if (wav_.is_open() && !wav_.finish_into(commit_, error)) {
    return false;
  }
  for (Still& still : stills_)
    if (still.file) commit_.take(*still.file);
  if (format_.writes == Writes::png_frames) {
    tools::sync_file_system(options_.output);  // the frames, written without a sync of their own
    if (!staging_.empty()) {
      for (int64_t i = 0; i < frames_written_; ++i)
        commit_.add(staging_ + "/" + frame_name(i), options_.output + "/" + frame_name(i), tools::new_file_mode(),
                    true);
    }
  }
  if (stopped(error)) return false;
  if (!(error = commit_.run()).empty()) return false;
  // In place: the earlier capture's frames past this one's last go now.
  for (const std::string& name : earlier_frames_)
    if (std::stoll(name.substr(6, 6)) >= frames_written_) std::remove((options_.output + "/" + name).c_str());
  earlier_frames_.clear();
  if (!staging_.empty()) ::rmdir(staging_.c_str());
  staging_.clear();
  stills_.clear();
  frames_written_ = 0;  // kept: the capture is complete
  created_folder_.clear();
  return true;
}

void ToolSink::discard() {
  remove_temporaries();
  stills_.clear();  // each removes its temporary
  commit_.abandon();
  for (int64_t i = 0; i < frames_written_; ++i) std::remove((frame_folder() + "/" + frame_name(i)).c_str());
  frames_written_ = 0;
  if (!staging_.empty()) ::rmdir(staging_.c_str());
  staging_.clear();
  if (!created_folder_.empty()) ::rmdir(created_folder_.c_str());
  created_folder_.clear();
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

void ToolSink::remove_temporaries() {
  wav_.abandon();
  encoder_.finish();
  for (std::string* t : {&video_tmp_, &audio_tmp_, &muxed_tmp_}) {
    if (!t->empty()) std::remove(t->c_str());
    t->clear();
  }
}

std::string earlier_frames_refusal(const std::string& folder) {
  return folder + " holds frames of an earlier capture; pass --force to replace them, or name another folder";
}

ProgressSink::ProgressSink(ToolSink& inner, bool show, int fps)
    : inner_(inner), show_(show), fps_(fps), start_(Clock::now()), last_(start_) {}

bool ProgressSink::frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) {
  ++frames_;
  if (show_) {
    const auto now = Clock::now();
    if (now - last_ > std::chrono::milliseconds(250)) {
      last_ = now;
      print(position, now);
    }
  }
  return inner_.frame(frame, position, index);
}

void ProgressSink::done(int32_t position) {
  if (show_ && frames_ > 0) print(position, Clock::now());
  end_line();
}

void ProgressSink::end_line() {
  if (line_open_) std::fputc('\n', stderr);
  line_open_ = false;
}

void ProgressSink::print(int32_t position, Clock::time_point now) {
  constexpr int width = 30;
  // Rows as the song plays them: the bar is full at the show's last position.
  constexpr int last_row = music::row_index_of_position(runtime::LAST_POSITION);
  const int32_t p = position < 0 ? 0 : position;
  const double fraction = std::min(1.0, double(music::row_index_of_position(p)) / last_row);
  const int filled = int(fraction * width);
  const double wall = std::chrono::duration<double>(now - start_).count();
  const double show_seconds = double(frames_) / fps_;
  errno = 0;
  const int printed = std::fprintf(stderr, "\r[%.*s%.*s] position %4d  frames %6lld  %5.1fx real time ", filled,
                                   "##############################", width - filled,
                                   "..............................", p, static_cast<long long>(frames_),
                                   wall > 0 ? show_seconds / wall : 0.0);
  // Nobody reads the progress any more (a pipe into a program that ended): stop as the
  // signal would have.
  if (printed < 0 && errno == EPIPE) stop_signal = SIGPIPE;
  line_open_ = true;
}

}  // namespace capture
