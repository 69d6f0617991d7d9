// vorlakine-capture: the show rendered offline, frame-exact, to PNG frames and a WAV file or
// to a video through ffmpeg. See --help.
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "common/printable.h"
#include "common/release.h"
#include "files/file_identity.h"
#include "files/standard_streams.h"
#include "music/music.h"
#include "output_formats.h"
#include "runtime/show_data.h"
#include "runtime/song_positions.h"
#include "files/stop_signal.h"
#include "tool_sink.h"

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
      --still POS      also write a PNG of the first frame showing position POS (or,
                       if none does, the first after it; repeatable): still-POS.png
                       beside the output
      --force          replace the frames of an earlier capture in the output folder
                       (once the new ones are complete; without it such a folder is
                       refused) and read-only outputs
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

// Whether anything is there by that name (a link that leads nowhere too).
bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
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
  bool help = false;
};

// Reads the command line into `r`. Returns "" to go on (after --help: r.help) or the line
// that says what is wrong with it (exit status 2).
std::string parse_arguments(int argc, char** argv, Request& r) {
  capture::Options& o = r.options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string error;
    auto value = [&](const char* name) -> const char* {
      if (i + 1 < argc) return argv[++i];
      error = std::string(name) + " needs a value (see --help)";
      return nullptr;
    };
    auto number = [&](const char* name, long min, long max) {
      long v = 0;
      const char* text = value(name);
      if (text != nullptr && !parse_int(text, min, max, v))
        error = std::string(name) + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max);
      return v;
    };
    if (a == "-h" || a == "--help") {
      r.help = true;
      return "";
    } else if (a == "-o" || a == "--output") {
      if (const char* v = value("--output")) o.output = v;
      r.output_given = true;
    } else if (a == "--format") {
      if (const char* v = value("--format")) o.format = v;
    } else if (a == "--data") {
      if (const char* v = value("--data")) o.data_dir = v;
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
      return "unknown option " + common::printable(a) + " (see --help)";
    }
    if (!error.empty()) return error;
  }
  // One still of each position, however often it is asked for.
  std::sort(o.stills.begin(), o.stills.end());
  o.stills.erase(std::unique(o.stills.begin(), o.stills.end()), o.stills.end());
  return "";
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
    std::fprintf(stderr, "vorlakine-capture: unknown format %s (%s)\n", common::printable(o.format).c_str(),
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
  if (format->writes == capture::Writes::png_frames && !is_directory(o.output) && exists(o.output)) {
    std::fprintf(stderr, "vorlakine-capture: %s is a file, not a folder: PNG frames go into a folder\n",
                 o.output.c_str());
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

// The final part of a path (after its last slash).
std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Whether every output may be written: no name is longer than a folder takes, none is a file
// the show reads, and a frames folder holds no earlier capture's frames unless --force; says
// why not. (Each file is checked again where it is opened: a link planted meanwhile.)
bool outputs_are_free(const capture::Options& o, const capture::OutputFormat& format, const std::string& still_prefix,
                      bool force) {
  std::vector<std::string> outputs;
  if (format.writes == capture::Writes::png_frames) outputs = {o.output, o.output + "/audio.wav"};
  else if (!o.output.empty()) outputs = {o.output};
  for (const int32_t still : o.stills) outputs.push_back(capture::still_path(still_prefix, still));
  for (const std::string& out : outputs) {
    if (name_of(out).size() > NAME_MAX) {
      std::fprintf(stderr, "vorlakine-capture: the name %s is longer than the %d bytes a file name may have\n",
                   out.c_str(), NAME_MAX);
      return false;
    }
  }
  // Nothing the show reads may be written over, however it is named (a link, another path
  // to the same file): compared by the files' identity.
  const std::vector<std::string> inputs = capture_inputs(o.data_dir);
  for (const std::string& out : outputs) {
    if (const std::string* input = tools::output_is_input(out, inputs)) {
      std::fprintf(stderr, "vorlakine-capture: the output %s is the show's own %s; name another %s\n", out.c_str(),
                   input->c_str(), is_directory(out) ? "folder" : "file");
      return false;
    }
  }
  if (format.writes == capture::Writes::png_frames && !force && !capture::frames_in(o.output).empty()) {
    std::fprintf(stderr, "vorlakine-capture: %s\n", capture::earlier_frames_refusal(o.output).c_str());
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
  tools::catch_stop_signals();
  capture::ToolSink sink(o, format, still_prefix, force, tools::input_files(capture_inputs(o.data_dir)));
  capture::ProgressSink progress(sink, o.progress, o.fps);
  // One line for a failure, on a line of its own; everything this run made is removed
  // first. A stop signal ends the program with that signal once the files are gone.
  auto fail = [&](const std::string& error) {
    sink.discard();
    progress.end_line();
    std::fprintf(stderr, "vorlakine-capture: %s\n", error.c_str());
    tools::end_by_stop_signal();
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
  if (const std::string error = parse_arguments(argc, argv, r); !error.empty()) {
    std::fprintf(stderr, "vorlakine-capture: %s\n", error.c_str());
    return 2;
  }
  if (r.help) return print_help(standard_output_open);
  const capture::OutputFormat* format = output_format(r.options, r.output_given);
  if (format == nullptr || !positions_are_valid(r.options)) return 2;
  if (!find_data_folder(r.options, r.data_given)) return 1;
  const std::string still_prefix = still_prefix_of(r.options, *format);
  if (!outputs_are_free(r.options, *format, still_prefix, r.force)) return 2;
  return capture_show(r.options, *format, still_prefix, r.force);
}
