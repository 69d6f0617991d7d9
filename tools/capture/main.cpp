// vorlakine-capture: the show rendered offline, frame-exact, to PNG frames and a WAV file or
// to a video through ffmpeg. See --help.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture.h"
#include "common/release.h"
#include "encoder_process.h"
#include "files/wav_writer.h"
#include "frame_file.h"
#include "music/music.h"
#include "output_formats.h"
#include "runtime/frame_loop.h"
#include "runtime/show_data.h"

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

// Everything a capture writes, behind the sink the core feeds. Each file is written under a
// temporary name and renamed once complete; a capture that fails removes its temporaries.
class ToolSink final : public capture::Sink {
 public:
  ToolSink(const capture::Options& o, const capture::OutputFormat& format, std::string still_prefix)
      : options_(o), format_(format), still_prefix_(std::move(still_prefix)) {
    stills_done_.assign(o.stills.size(), false);
  }
  ~ToolSink() override { remove_temporaries(); }

  bool start(std::string& error) override {
    if (format_.writes == capture::Writes::png_frames) {
      if (!is_directory(options_.output) && mkdir(options_.output.c_str(), 0777) != 0) {
        error = "cannot create the folder " + options_.output + ": " + std::strerror(errno);
        return false;
      }
      return wav_.open(options_.output + "/audio.wav", music::MUSIC_RATE, error);
    }
    if (format_.writes == capture::Writes::video) {
      if (!capture::program_on_path("ffmpeg")) {
        error = "ffmpeg is not installed (apt-get install ffmpeg); use -o FOLDER for PNG frames and a WAV instead";
        return false;
      }
      video_tmp_ = stem_of(options_.output) + ".video-part.mkv";
      audio_tmp_ = stem_of(options_.output) + ".audio-part.wav";
      if (!wav_.open(audio_tmp_, music::MUSIC_RATE, error)) return false;
      return encoder_.start(capture::encode_arguments(format_, options_.fps, options_.scale, video_tmp_), error);
    }
    return true;  // null
  }

  bool frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) override {
    last_position = position;
    for (std::size_t i = 0; i < options_.stills.size(); ++i) {
      if (stills_done_[i] || uint32_t(position) < uint32_t(options_.stills[i])) continue;
      stills_done_[i] = true;
      std::string error;
      if (!capture::write_frame_png(still_prefix_ + "still-" + std::to_string(options_.stills[i]) + ".png", frame,
                                    options_.scale, error)) {
        std::fprintf(stderr, "\nvorlakine-capture: %s\n", error.c_str());
        return false;
      }
    }
    if (index < 0) return true;
    if (format_.writes == capture::Writes::png_frames) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(index));
      std::string error;
      if (!capture::write_frame_png(options_.output + name, frame, options_.scale, error)) {
        std::fprintf(stderr, "\nvorlakine-capture: %s\n", error.c_str());
        return false;
      }
      return true;
    }
    if (format_.writes == capture::Writes::video) {
      if (encoder_.write(frame.data(), common::FRAME_BYTES)) return true;  // the frame as it is: no copy, no conversion
      std::fprintf(stderr, "\nvorlakine-capture: ffmpeg stopped taking frames\n");
      return false;
    }
    return true;
  }

  bool audio(const int16_t* samples, int count) override {
    if (format_.writes == capture::Writes::nothing) return true;
    std::string error;
    if (wav_.write(samples, count, error)) return true;
    std::fprintf(stderr, "\nvorlakine-capture: %s\n", error.c_str());
    return false;
  }

  // Positions asked for with --still that no frame reached.
  std::vector<int32_t> missing_stills() const {
    std::vector<int32_t> missing;
    for (std::size_t i = 0; i < options_.stills.size(); ++i)
      if (!stills_done_[i]) missing.push_back(options_.stills[i]);
    return missing;
  }

  bool finish(std::string& error) {
    if (wav_.is_open() && !wav_.finish(error)) return false;
    if (format_.writes != capture::Writes::video) return true;
    if (!encoder_.finish()) {
      error = "ffmpeg failed encoding the frames";
      return false;
    }
    // The muxed file too is written under a temporary name (with the container named, as
    // the name no longer says it) and renamed once ffmpeg has succeeded.
    muxed_tmp_ = options_.output + ".part";
    if (!capture::run_program(capture::mux_arguments(format_, video_tmp_, audio_tmp_, muxed_tmp_))) {
      error = "ffmpeg failed writing " + muxed_tmp_;
      return false;
    }
    if (std::rename(muxed_tmp_.c_str(), options_.output.c_str()) != 0) {
      error = "cannot rename " + muxed_tmp_ + " to " + options_.output + ": " + std::strerror(errno);
      return false;
    }
    muxed_tmp_.clear();
    remove_temporaries();
    return true;
  }

  int32_t last_position = 0;

 private:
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
  std::vector<bool> stills_done_;
  // The sound: audio.wav in the PNG folder, or the muxer's input beside a video.
  static_assert(music::MUSIC_CHANNELS == 2 && music::MUSIC_FRAME_BYTES == 4, "the WAV writer takes 16-bit stereo");
  tools::WavWriter wav_;
  capture::EncoderProcess encoder_;
  std::string video_tmp_, audio_tmp_, muxed_tmp_;
};

// Shows progress on standard error a few times a second.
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

  void done(int32_t position) {
    if (show_) {
      print(position, Clock::now());
      std::fputc('\n', stderr);
    }
  }

 private:
  using Clock = std::chrono::steady_clock;
  void print(int32_t position, Clock::time_point now) const {
    constexpr int width = 30;
    const int32_t p = position < 0 ? 0 : position;
    const double fraction = std::min(1.0, double(p / 100 * 64 + p % 100) / (13 * 64 + 63));
    const int filled = int(fraction * width);
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double show_seconds = double(frames_) / fps_;
    std::fprintf(stderr, "\r[%.*s%.*s] position %4d  frames %6lld  %5.1fx real time ", filled,
                 "##############################", width - filled, "..............................", p,
                 static_cast<long long>(frames_), wall > 0 ? show_seconds / wall : 0.0);
  }

  ToolSink& inner_;
  bool show_;
  double fps_;
  Clock::time_point start_, last_;
  int64_t frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  capture::Options o;
  bool data_given = false;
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
      std::printf("vorlakine-capture, Vorlakine %s\n", common::VERSION);
      std::fputs(USAGE, stdout);
      return 0;
    } else if (a == "-o" || a == "--output") {
      o.output = value("--output");
    } else if (a == "--format") {
      o.format = value("--format");
    } else if (a == "--data") {
      o.data_dir = value("--data");
      data_given = true;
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
    } else if (a == "-q" || a == "--quiet") {
      o.progress = false;
    } else {
      std::fprintf(stderr, "vorlakine-capture: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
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
      return 2;
    } else
      o.format = "png";
  }
  const capture::OutputFormat* format = capture::find_output_format(o.format);
  if (format == nullptr) {
    std::fprintf(stderr, "vorlakine-capture: unknown format %s (%s)\n", o.format.c_str(),
                 capture::output_format_names().c_str());
    return 2;
  }
  if (format->writes != capture::Writes::nothing && o.output.empty()) {
    std::fprintf(stderr, "vorlakine-capture: --output is needed for %s (see --help)\n", o.format.c_str());
    return 2;
  }
  if (!o.stills.empty() && o.output.empty()) {
    std::fprintf(stderr, "vorlakine-capture: --still needs --output: the stills are written beside it (see --help)\n");
    return 2;
  }
  if (format->writes == capture::Writes::video && is_directory(o.output)) {
    std::fprintf(stderr, "vorlakine-capture: %s is a folder, not a video file name\n", o.output.c_str());
    return 2;
  }
  // Positions: the show plays 0 to LAST_POSITION; rows are 0 to 63.
  if (o.start_position > o.end_position) {
    std::fprintf(stderr, "vorlakine-capture: --start %d comes after --end %d\n", o.start_position, o.end_position);
    return 2;
  }
  if (o.start_position > runtime::LAST_POSITION) {
    std::fprintf(stderr, "vorlakine-capture: --start %d is past the show's end (position %d)\n", o.start_position,
                 runtime::LAST_POSITION);
    return 2;
  }
  for (const int32_t still : o.stills) {
    if (still > runtime::LAST_POSITION) {
      std::fprintf(stderr, "vorlakine-capture: --still %d is past the show's end (position %d)\n", still,
                   runtime::LAST_POSITION);
      return 2;
    }
    if (still > o.end_position) {
      std::fprintf(stderr, "vorlakine-capture: --still %d is past --end %d, where the capture stops\n", still,
                   o.end_position);
      return 2;
    }
  }
  if (!data_given) o.data_dir = runtime::show_data_dir();
  if (!is_directory(o.data_dir)) {
    std::fprintf(stderr, "vorlakine-capture: no data folder '%s'%s (build the project: it generates data/ next to the programs; or pass --data DIR)\n",
                 o.data_dir.c_str(), data_given ? "" : (std::string(", nor ") + common::INSTALLED_DATA_DIR).c_str());
    return 1;
  }

  std::string still_prefix;
  if (format->writes == capture::Writes::png_frames)
    still_prefix = o.output + "/";
  else if (!o.output.empty() && is_directory(o.output))
    still_prefix = o.output + "/";  // --format null -o FOLDER: the stills go into it
  else if (!o.output.empty())
    still_prefix = stem_of(o.output) + "-";

  ToolSink sink(o, *format, still_prefix);
  ProgressSink progress(sink, o.progress, o.fps);
  const auto wall_start = std::chrono::steady_clock::now();
  const capture::Result r = capture::run_capture(o, progress);
  progress.done(sink.last_position);
  if (!r.ok) {
    std::fprintf(stderr, "vorlakine-capture: %s\n", r.error.c_str());
    return 1;
  }
  if (r.frames_written == 0 && format->writes != capture::Writes::nothing) {
    std::fprintf(stderr, "vorlakine-capture: no frame of the show shows a position from %d to %d: nothing written\n",
                 o.start_position, o.end_position);
    return 1;
  }
  if (const std::vector<int32_t> missing = sink.missing_stills(); !missing.empty()) {
    std::fprintf(stderr, "vorlakine-capture: no frame showed position %d or later: no still of it\n", missing.front());
    return 1;
  }
  std::string error;
  if (!sink.finish(error)) {
    std::fprintf(stderr, "vorlakine-capture: %s\n", error.c_str());
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  if (o.progress) {
    if (format->writes == capture::Writes::nothing)
      std::fprintf(stderr, "%lld frames rendered (nothing written but stills), %.1f s of show in %.1f s (%.1fx real time)\n",
                   static_cast<long long>(r.frames_rendered), r.show_seconds, wall,
                   wall > 0 ? r.show_seconds / wall : 0.0);
    else
      std::fprintf(stderr, "%lld frames written (%lld rendered), %.2f s of sound, %.1f s of show in %.1f s (%.1fx real time)\n",
                   static_cast<long long>(r.frames_written), static_cast<long long>(r.frames_rendered),
                   double(r.audio_frames_written) / music::MUSIC_RATE, r.show_seconds, wall,
                   wall > 0 ? r.show_seconds / wall : 0.0);
  }
  return 0;
}
