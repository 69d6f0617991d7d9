// vorlakine-capture: the show rendered offline, frame-exact, to PNG frames and a WAV file or
// to a video through ffmpeg. See --help.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture.h"
#include "common/release.h"
#include "encoder_process.h"
#include "files/part_file.h"
#include "files/wav_writer.h"
#include "frame_file.h"
#include "music/music.h"
#include "output_formats.h"
#include "runtime/frame_loop.h"
#include "runtime/show_data.h"
#include "runtime/song_positions.h"

namespace {

constexpr const char* USAGE = R"(Usage: vorlakine-capture [options]

Plays the whole show on a virtual clock and writes every frame a viewer would see (after
the overlays and the old-film pass) and the music, exactly in step.

  -o, --output PATH    a video file (.mp4 or .webm, needs ffmpeg) or a folder for PNG
                       frames and audio.wav (created if missing)
      --format F       mp4, webm, png or null (render only, write nothing but stills);
                       default: from the output's name (a folder means png)
      --data DIR       the show's data folder (default: data in the working folder or,
                       where there is none, the installed data)
      --fps N          frames per second (default 60)
      --start POS      first song position to write, order*100+row (default 0)
      --end POS        last song position to write (default: to the show's end)
      --scale N        enlarge each pixel N times, nearest neighbour, 1-4 (default 1)
      --still POS      also write a PNG of the first frame showing position POS or
                       later (repeatable): still-POS.png beside the output
      --force          replace the frames of an earlier capture in the output folder
                       (they are removed first; without it such a folder is refused)
      --seed N         seed of the show's random generator (default 1)
  -q, --quiet          no progress bar
  -h, --help           this text

Examples:
  vorlakine-capture -o show.mp4 --scale 3
  vorlakine-capture -o frames --fps 25 --start 1000 --end 1199
)";

bool parse_int(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

bool is_directory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name's extension with its dot (".avi"), or "" (a leading dot is a hidden name).
std::string extension_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot > start && dot + 1 < path.size() ? path.substr(dot) : "";
}

std::string stem_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}

// The signal that asked the capture to stop (SIGINT, SIGTERM, SIGHUP), or 0.
volatile std::sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal_number) { stop_signal = signal_number; }

// No SA_RESTART: a wait for ffmpeg or a write into its pipe returns at once, so the capture
// notices the signal on its way out.
void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

const char* signal_name(int s) { return s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : "SIGHUP"; }

constexpr const char* FRAME_PREFIX = "frame-";

// Whether a folder entry's name is one of the capture's frames ("frame-NNNNNN.png").
bool is_frame_name(const std::string& name) {
  return name.size() == 16 && name.compare(0, 6, FRAME_PREFIX) == 0 && name.compare(12, 4, ".png") == 0 &&
         std::all_of(name.begin() + 6, name.begin() + 12, [](char c) { return c >= '0' && c <= '9'; });
}

// The frames a folder holds (their names), or an empty list for a folder that is not there.
std::vector<std::string> frames_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (is_frame_name(e->d_name)) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

std::string frame_name(int64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06lld.png", FRAME_PREFIX, static_cast<long long>(index));
  return name;
}

// The still of `position`, after `prefix` (the frames' folder, or the video's name stem).
std::string still_path(const std::string& prefix, int32_t position) {
  return prefix + "still-" + std::to_string(position) + ".png";
}

// Everything a capture writes, behind the sink the core feeds. Each file is complete before
// it takes its name, and a capture that fails or is interrupted removes all it made: the
// frames it wrote, its temporaries, its stills (kept under temporary names until the end)
// and a folder it created. An output that was there stays as it was until the new one is
// whole.
class ToolSink final : public capture::Sink {
 public:
  ToolSink(const capture::Options& o, const capture::OutputFormat& format, std::string still_prefix, bool force)
      : options_(o), format_(format), still_prefix_(std::move(still_prefix)), force_(force) {
    stills_.resize(o.stills.size());
  }
  ~ToolSink() override { discard(); }

  bool start(std::string& error) override {
    if (stopped(error)) return false;
    if (format_.writes == capture::Writes::png_frames) return start_frames(error);
    if (format_.writes == capture::Writes::video) {
      if (!capture::program_on_path("ffmpeg")) {
        error = "ffmpeg is not installed (apt-get install ffmpeg); use -o FOLDER for PNG frames and a WAV instead";
        return false;
      }
      if (!(error = tools::resolve_output(options_.output, video_target_)).empty()) return false;
      // ffmpeg tells the containers apart by the names' endings.
      if (!(error = tools::make_temporary(video_target_.path, ".video.mkv", video_tmp_)).empty() ||
          !(error = tools::make_temporary(video_target_.path, ".audio.wav", audio_tmp_)).empty())
        return false;
      if (!wav_.open(audio_tmp_, music::MUSIC_RATE, error)) return false;
      return encoder_.start(capture::encode_arguments(format_, options_.fps, options_.scale, video_tmp_), error);
    }
    return true;  // null
  }

  bool frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) override {
    last_position = position;
    if (!error_.empty() || stopped(error_)) return false;  // the first reason is the one told
    for (std::size_t i = 0; i < options_.stills.size(); ++i) {
      if (stills_[i] || uint32_t(position) < uint32_t(options_.stills[i])) continue;
      const std::vector<uint8_t> png = capture::encode_frame_png(frame, options_.scale, error_);
      auto still = std::make_unique<tools::PartFile>();
      if (png.empty() || !still->open(still_path(i), error_) || !still->write(png.data(), png.size(), error_))
        return false;
      stills_[i] = std::move(still);
    }
    if (index < 0) return true;
    if (format_.writes == capture::Writes::png_frames) {
      if (!capture::write_frame_png(options_.output + "/" + frame_name(index), frame, options_.scale, error_))
        return false;
      frames_written_ = index + 1;
      return true;
    }
    if (format_.writes == capture::Writes::video) {
      if (encoder_.write(frame.data(), common::FRAME_BYTES)) return true;  // the frame as it is: no copy, no conversion
      if (!stopped(error_)) error_ = "ffmpeg stopped taking frames";
      return false;
    }
    return true;
  }

  bool audio(const int16_t* samples, int count) override {
    if (format_.writes == capture::Writes::nothing) return true;
    return error_.empty() && !stopped(error_) && wav_.write(samples, count, error_);
  }

  std::string failure_reason() const override { return error_; }

  // Positions asked for with --still that no frame reached.
  std::vector<int32_t> missing_stills() const {
    std::vector<int32_t> missing;
    for (std::size_t i = 0; i < options_.stills.size(); ++i)
      if (!stills_[i]) missing.push_back(options_.stills[i]);
    return missing;
  }

  // Completes every output and puts it in place; on failure the caller discards the rest.
  bool finish(std::string& error) {
    if (stopped(error)) return false;
    if (wav_.is_open() && !wav_.finish(error)) return false;
    if (format_.writes == capture::Writes::video) {
      if (!encoder_.finish()) {
        if (!stopped(error)) error = "ffmpeg failed encoding the frames";
        return false;
      }
      // The muxed file too is written under a temporary name (with the container named, as
      // the name no longer says it) and renamed once ffmpeg has succeeded; a device or a
      // pipe is written in place.
      std::string out = video_target_.path;
      if (!video_target_.direct) {
        if (!(error = tools::make_temporary(video_target_.path, ".part", muxed_tmp_)).empty()) return false;
        out = muxed_tmp_;
      }
      if (!capture::run_program(capture::mux_arguments(format_, video_tmp_, audio_tmp_, out), &stop_signal)) {
        if (!stopped(error)) error = "ffmpeg failed writing " + options_.output;
        return false;
      }
      if (stopped(error)) return false;
      if (!video_target_.direct) {
        const std::string muxed = muxed_tmp_;
        muxed_tmp_.clear();
        if (!(error = tools::put_in_place(muxed, video_target_)).empty()) return false;
      }
      remove_temporaries();
    }
    for (auto& still : stills_)
      if (still && !still->finish(error)) return false;
    stills_.clear();
    frames_written_ = 0;  // kept: the capture is complete
    created_folder_.clear();
    return true;
  }

  // Removes everything this run made and has not completed.
  void discard() {
    remove_temporaries();
    stills_.clear();  // each abandons its temporary
    for (int64_t i = 0; i < frames_written_; ++i) std::remove((options_.output + "/" + frame_name(i)).c_str());
    frames_written_ = 0;
    if (!created_folder_.empty()) rmdir(created_folder_.c_str());
    created_folder_.clear();
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = -1;
  }

  int32_t last_position = 0;

 private:
  // True, with the reason, once a stop signal came.
  static bool stopped(std::string& error) {
    if (stop_signal == 0) return false;
    error = std::string("interrupted by ") + signal_name(stop_signal) + "; everything this capture wrote is removed";
    return true;
  }

  std::string still_path(std::size_t i) const {
    return ::still_path(still_prefix_, options_.stills[i]);
  }

  // The frames folder: made if missing, held against a second capture into it for the whole
  // run, refused if it holds frames already unless --force, which removes them first.
  bool start_frames(std::string& error) {
    const std::string& folder = options_.output;
    if (!is_directory(folder)) {
      if (mkdir(folder.c_str(), 0777) != 0) {
        error = "cannot create the folder " + folder + ": " + std::strerror(errno);
        return false;
      }
      created_folder_ = folder;
    }
    lock_fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      error = errno == EWOULDBLOCK ? "another capture is writing into " + folder
                                   : "cannot use the folder " + folder + ": " + std::strerror(errno);
      return false;
    }
    const std::vector<std::string> old = frames_in(folder);
    if (!old.empty() && !force_) {
      error = folder + " holds frames of an earlier capture (" + std::to_string(old.size()) +
              "); pass --force to replace them, or name another folder";
      return false;
    }
    for (const std::string& name : old) {
      if (std::remove((folder + "/" + name).c_str()) != 0) {
        error = "cannot remove the earlier frame " + folder + "/" + name + ": " + std::strerror(errno);
        return false;
      }
    }
    return wav_.open(folder + "/audio.wav", music::MUSIC_RATE, error);
  }

  void remove_temporaries() {
    wav_.abandon();
    encoder_.finish();
    for (std::string* t : {&video_tmp_, &audio_tmp_, &muxed_tmp_}) {
      if (!t->empty()) std::remove(t->c_str());
      t->clear();
    }
  }

  const capture::Options& options_;
  const capture::OutputFormat& format_;
  std::string still_prefix_;
  bool force_;
  std::vector<std::unique_ptr<tools::PartFile>> stills_;  // written, put in place by finish()
  // The sound: audio.wav in the PNG folder, or the muxer's input beside a video.
  static_assert(music::MUSIC_CHANNELS == 2 && music::MUSIC_FRAME_BYTES == 4, "the WAV writer takes 16-bit stereo");
  tools::WavWriter wav_;
  capture::EncoderProcess encoder_;
  tools::OutputTarget video_target_;
  std::string video_tmp_, audio_tmp_, muxed_tmp_;
  int64_t frames_written_ = 0;  // frame-000000.png up to this one, made by this run
  std::string created_folder_;
  int lock_fd_ = -1;
  std::string error_;
};

// Shows progress on standard error a few times a second, once frames come.
class ProgressSink final : public capture::Sink {
 public:
  ProgressSink(ToolSink& inner, bool show, int fps)
      : inner_(inner), show_(show), fps_(fps), start_(Clock::now()), last_(start_) {}

  bool frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) override {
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
  bool audio(const int16_t* samples, int count) override { return inner_.audio(samples, count); }
  bool start(std::string& error) override { return inner_.start(error); }
  std::string failure_reason() const override { return inner_.failure_reason(); }

  // The bar's last state, on a line of its own; nothing if no frame came.
  void done(int32_t position) {
    if (show_ && frames_ > 0) print(position, Clock::now());
    end_line();
  }

  // Ends the bar's line, if one is open, so that a message starts a line of its own.
  void end_line() {
    if (line_open_) std::fputc('\n', stderr);
    line_open_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  void print(int32_t position, Clock::time_point now) {
    constexpr int width = 30;
    // Rows as the song plays them: the bar is full at the show's last position.
    constexpr int last_row = music::row_index_of_position(runtime::LAST_POSITION);
    const int32_t p = position < 0 ? 0 : position;
    const double fraction = std::min(1.0, double(music::row_index_of_position(p)) / last_row);
    const int filled = int(fraction * width);
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double show_seconds = double(frames_) / fps_;
    std::fprintf(stderr, "\r[%.*s%.*s] position %4d  frames %6lld  %5.1fx real time ", filled,
                 "##############################", width - filled, "..............................", p,
                 static_cast<long long>(frames_), wall > 0 ? show_seconds / wall : 0.0);
    line_open_ = true;
  }

  ToolSink& inner_;
  bool show_;
  double fps_;
  Clock::time_point start_, last_;
  int64_t frames_ = 0;
  bool line_open_ = false;
};

// Help on standard output, checked like any output: a full disk or a closed output is an
// error.
int print_help(bool standard_output_open) {
  if (!standard_output_open) {
    std::fprintf(stderr, "vorlakine-capture: cannot write the help to standard output: it is closed\n");
    return 1;
  }
  std::printf("vorlakine-capture, Vorlakine %s\n", common::VERSION);
  std::fputs(USAGE, stdout);
  if (const std::string failed = tools::close_standard_output(); !failed.empty()) {
    std::fprintf(stderr, "vorlakine-capture: cannot write the help to standard output: %s\n", failed.c_str());
    return 1;
  }
  return 0;
}

// The first song position at or after `p` that a song has (rows run 0 to 63).
int32_t next_real_position(int32_t p) { return p % 100 > 63 ? (p / 100 + 1) * 100 : p; }

// The capture's inputs: the data folder and every file the show reads from it.
std::vector<std::string> capture_inputs(const std::string& data_dir) {
  std::vector<std::string> inputs = runtime::show_data_paths(data_dir);
  inputs.push_back(data_dir);
  return inputs;
}

// What the command line asks for.
struct Request {
  capture::Options options;
  bool output_given = false;
  bool data_given = false;
  bool force = false;
};

// Reads the command line into `r`. Returns the exit status where the program ends here
// (after --help, or on an option it does not take), or nothing to go on.
std::optional<int> parse_arguments(int argc, char** argv, bool standard_output_open, Request& r) {
  capture::Options& o = r.options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vorlakine-capture: %s needs a value (see --help)\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&](const char* name, long min, long max) {
      long v = 0;
      if (!parse_int(value(name), min, max, v)) {
        std::fprintf(stderr, "vorlakine-capture: %s takes a whole number from %ld to %ld\n", name, min, max);
        std::exit(2);
      }
      return v;
    };
    if (a == "-h" || a == "--help") {
      return print_help(standard_output_open);
    } else if (a == "-o" || a == "--output") {
      o.output = value("--output");
      r.output_given = true;
    } else if (a == "--format") {
      o.format = value("--format");
    } else if (a == "--data") {
      o.data_dir = value("--data");
      r.data_given = true;
    } else if (a == "--fps") {
      o.fps = int(number("--fps", 1, 1000));
    } else if (a == "--start") {
      o.start_position = int32_t(number("--start", 0, 100000));
    } else if (a == "--end") {
      o.end_position = int32_t(number("--end", 0, 100000));
    } else if (a == "--scale") {
      o.scale = int(number("--scale", 1, 4));
    } else if (a == "--still") {
      o.stills.push_back(int32_t(number("--still", 0, 100000)));
    } else if (a == "--seed") {
      o.seed = uint32_t(number("--seed", 0, 0x7FFFFFFF));
    } else if (a == "--force") {
      r.force = true;
    } else if (a == "-q" || a == "--quiet") {
      o.progress = false;
    } else {
      std::fprintf(stderr, "vorlakine-capture: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
  }
  return std::nullopt;
}

// What the capture writes: the format asked for, or the one the output's name implies (set
// in `o.format`), checked against the output. Nothing, with the reason said, where they do
// not fit together.
const capture::OutputFormat* output_format(capture::Options& o, bool output_given) {
  if (output_given && o.output.empty()) {
    std::fprintf(stderr, "vorlakine-capture: --output needs a file or folder name, not an empty one\n");
    return nullptr;
  }
  if (o.format.empty()) {
    if (o.output.empty())
      o.format = "null";
    else if (const capture::OutputFormat* video = capture::video_format_of(o.output))
      o.format = video->name;
    else if (!is_directory(o.output) && !extension_of(o.output).empty()) {
      // "x.avi" or "x.mkv" is meant as a video of a type we do not write, not as a folder.
      std::fprintf(stderr,
                   "vorlakine-capture: cannot tell what to write from the name %s: videos are .mp4 or .webm; for PNG "
                   "frames name a folder (--format png makes a folder of any name)\n",
                   o.output.c_str());
      return nullptr;
    } else
      o.format = "png";
  }
  const capture::OutputFormat* format = capture::find_output_format(o.format);
  if (format == nullptr) {
    std::fprintf(stderr, "vorlakine-capture: unknown format %s (%s)\n", o.format.c_str(),
                 capture::output_format_names().c_str());
    return nullptr;
  }
  if (format->writes != capture::Writes::nothing && o.output.empty()) {
    std::fprintf(stderr, "vorlakine-capture: --output is needed for %s (see --help)\n", o.format.c_str());
    return nullptr;
  }
  if (!o.stills.empty() && o.output.empty()) {
    std::fprintf(stderr, "vorlakine-capture: --still needs --output: the stills are written beside it (see --help)\n");
    return nullptr;
  }
  if (format->writes == capture::Writes::video && is_directory(o.output)) {
    std::fprintf(stderr, "vorlakine-capture: %s is a folder, not a video file name\n", o.output.c_str());
    return nullptr;
  }
  return format;
}

// Whether --start, --end and every --still name positions the show plays (0 to
// LAST_POSITION, rows 0 to 63) in a range that holds one; says why not.
bool positions_are_valid(const capture::Options& o) {
  if (o.start_position > o.end_position) {
    std::fprintf(stderr, "vorlakine-capture: --start %d comes after --end %d\n", o.start_position, o.end_position);
    return false;
  }
  if (next_real_position(o.start_position) > o.end_position) {
    std::fprintf(stderr, "vorlakine-capture: no song position lies from %d to %d (rows run from 0 to 63)\n",
                 o.start_position, o.end_position);
    return false;
  }
  if (o.start_position > runtime::LAST_POSITION) {
    std::fprintf(stderr, "vorlakine-capture: --start %d is past the show's end (position %d)\n", o.start_position,
                 runtime::LAST_POSITION);
    return false;
  }
  for (const int32_t still : o.stills) {
    if (still > runtime::LAST_POSITION) {
      std::fprintf(stderr, "vorlakine-capture: --still %d is past the show's end (position %d)\n", still,
                   runtime::LAST_POSITION);
      return false;
    }
    if (still > o.end_position) {
      std::fprintf(stderr, "vorlakine-capture: --still %d is past --end %d, where the capture stops\n", still,
                   o.end_position);
      return false;
    }
  }
  return true;
}

// Sets `o.data_dir` to the show's data folder where --data did not name one; says so if
// the folder is not there.
bool find_data_folder(capture::Options& o, bool data_given) {
  if (!data_given) o.data_dir = runtime::show_data_dir();
  if (!is_directory(o.data_dir)) {
    std::fprintf(stderr, "vorlakine-capture: no data folder '%s'%s (build the project: it generates data/ next to the programs; or pass --data DIR)\n",
                 o.data_dir.c_str(), data_given ? "" : (std::string(", nor ") + common::INSTALLED_DATA_DIR).c_str());
    return false;
  }
  return true;
}

// What the stills' names start with: the frames folder, the folder given to --format null,
// or the video's name without its extension.
std::string still_prefix_of(const capture::Options& o, const capture::OutputFormat& format) {
  if (format.writes == capture::Writes::png_frames) return o.output + "/";
  if (!o.output.empty() && is_directory(o.output)) return o.output + "/";  // --format null -o FOLDER: the stills go into it
  if (!o.output.empty()) return stem_of(o.output) + "-";
  return "";
}

// Whether every output may be written: none is a file the show reads, and a frames folder
// holds no earlier capture's frames unless --force; says why not.
bool outputs_are_free(const capture::Options& o, const capture::OutputFormat& format, const std::string& still_prefix,
                      bool force) {
  // Nothing the show reads may be written over, however it is named (a link, another path
  // to the same file): compared by the files' identity.
  const std::vector<std::string> inputs = capture_inputs(o.data_dir);
  std::vector<std::string> outputs;
  if (format.writes == capture::Writes::png_frames) outputs = {o.output, o.output + "/audio.wav"};
  else if (!o.output.empty()) outputs = {o.output};
  for (const int32_t still : o.stills) outputs.push_back(still_path(still_prefix, still));
  for (const std::string& out : outputs) {
    if (const std::string* input = tools::output_is_input(out, inputs)) {
      std::fprintf(stderr, "vorlakine-capture: the output %s is the show's own %s; name another %s\n", out.c_str(),
                   input->c_str(), is_directory(out) ? "folder" : "file");
      return false;
    }
  }
  if (format.writes == capture::Writes::png_frames && !force && !frames_in(o.output).empty()) {
    std::fprintf(stderr,
                 "vorlakine-capture: %s holds frames of an earlier capture; pass --force to replace them, or name "
                 "another folder\n",
                 o.output.c_str());
    return false;
  }
  return true;
}

// The closing line of a capture that showed its progress.
void print_summary(const capture::OutputFormat& format, const capture::Result& r, double wall) {
  if (format.writes == capture::Writes::nothing)
    std::fprintf(stderr, "%lld frames rendered (nothing written but stills), %.1f s of show in %.1f s (%.1fx real time)\n",
                 static_cast<long long>(r.frames_rendered), r.show_seconds, wall,
                 wall > 0 ? r.show_seconds / wall : 0.0);
  else
    std::fprintf(stderr, "%lld frames written (%lld rendered), %.2f s of sound, %.1f s of show in %.1f s (%.1fx real time)\n",
                 static_cast<long long>(r.frames_written), static_cast<long long>(r.frames_rendered),
                 double(r.audio_frames_written) / music::MUSIC_RATE, r.show_seconds, wall,
                 wall > 0 ? r.show_seconds / wall : 0.0);
}

// Plays the show into the outputs and completes them; returns the exit status.
int capture_show(const capture::Options& o, const capture::OutputFormat& format, const std::string& still_prefix,
                 bool force) {
  catch_stop_signals();
  ToolSink sink(o, format, still_prefix, force);
  ProgressSink progress(sink, o.progress, o.fps);
  // One line for a failure, on a line of its own; everything this run made is removed
  // first. A stop signal ends the program with that signal once the files are gone.
  auto fail = [&](const std::string& error) {
    sink.discard();
    progress.end_line();
    std::fprintf(stderr, "vorlakine-capture: %s\n", error.c_str());
    if (const int s = stop_signal; s != 0) {
      std::signal(s, SIG_DFL);
      std::raise(s);
    }
    return 1;
  };
  const auto wall_start = std::chrono::steady_clock::now();
  const capture::Result r = capture::run_capture(o, progress);
  if (!r.ok) return fail(r.error);
  progress.done(sink.last_position);
  if (r.frames_written == 0 && format.writes != capture::Writes::nothing)
    return fail("no frame of the show shows a position from " + std::to_string(o.start_position) + " to " +
                std::to_string(o.end_position) + ": nothing written");
  if (const std::vector<int32_t> missing = sink.missing_stills(); !missing.empty())
    return fail("no frame showed position " + std::to_string(missing.front()) + " or later: no still of it");
  if (std::string error; !sink.finish(error)) return fail(error);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  if (o.progress) print_summary(format, r, wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No file of the capture (nor ffmpeg's output) may take a closed standard stream's number.
  const bool standard_output_open = tools::hold_standard_streams();
  Request r;
  if (const std::optional<int> status = parse_arguments(argc, argv, standard_output_open, r)) return *status;
  const capture::OutputFormat* format = output_format(r.options, r.output_given);
  if (format == nullptr || !positions_are_valid(r.options)) return 2;
  if (!find_data_folder(r.options, r.data_given)) return 1;
  const std::string still_prefix = still_prefix_of(r.options, *format);
  if (!outputs_are_free(r.options, *format, still_prefix, r.force)) return 2;
  return capture_show(r.options, *format, still_prefix, r.force);
}
