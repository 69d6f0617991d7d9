// modrender: renders a module file to a WAV file through the show's own loader, replayer and
// mixer on a virtual clock, and lists where every row starts.
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/data_file.h"
#include "common/printable.h"
#include "common/release.h"
#include "files/file_identity.h"
#include "files/standard_streams.h"
#include "files/stop_signal.h"
#include "files/wav_writer.h"
#include "music/music.h"
#include "render.h"

namespace {

using tools::stop_signal;

constexpr const char* USAGE =
    "usage: modrender [options] [--] FILE.mod\n"
    "Renders a 31-sample tracker module at 44100 Hz, 16-bit stereo, with the show's own player.\n"
    "  -o FILE.wav    write the sound to a WAV file (written under a temporary name and\n"
    "                 renamed when complete; a device or pipe is written as it is; never\n"
    "                 the module itself; a read-only file only with --force)\n"
    "  --force        replace a read-only output file\n"
    "  --seconds N    stop after N seconds, N a decimal number from 0 to 24347 (the most a\n"
    "                 WAV file holds). Default: at the end of the song's first pass, where it\n"
    "                 returns to a row already played (by leaving a pattern, or in a pattern\n"
    "                 loop that never runs out) or reaches a row that stops the tick counter\n"
    "                 (speed 0), at most 30 minutes; which one ended it is said on standard\n"
    "                 error\n"
    "  --rows         print one line per row start to standard output:\n"
    "                 order row pattern frame speed tempo first\n"
    "  --help         show this text\n";

constexpr int64_t DEFAULT_LIMIT_SECONDS = 30 * 60;
// Progress is shown once a render has taken this long, and as often after that.
constexpr auto PROGRESS_EVERY = std::chrono::seconds(1);

struct Options {
  std::string input;
  std::string output;
  double seconds = -1.0;
  bool rows = false;
  bool force = false;
  bool standard_output_open = true;  // when the program started (see hold_standard_streams)
};

// The largest file taken as a module: a 31-sample module holds at most 128 patterns of 32
// channels (1 MiB) and 31 samples of 128 KiB (4 MB); anything larger is not one.
constexpr std::size_t MODULE_FILE_MAX_BYTES = std::size_t{8} << 20;

// Says why the render stopped, once its temporary is gone, and ends by the signal.
void end_by_signal() {
  std::fprintf(stderr, "modrender: interrupted by %s; the unfinished WAV is removed\n",
               tools::signal_name(stop_signal));
  tools::end_by_stop_signal();
}

// Closes standard output, checking that everything printed there (`wrote`) arrived; says
// why not.
bool finish_standard_output(bool wrote, bool standard_output_open) {
  if (wrote && !standard_output_open) {
    std::fprintf(stderr, "modrender: cannot write to standard output: it is closed\n");
    return false;
  }
  if (const std::string failed = tools::close_standard_output(); !failed.empty()) {
    // The reader went away before the last of the listing: SIGPIPE's case.
    if (failed == std::strerror(EPIPE)) stop_signal = SIGPIPE;
    std::fprintf(stderr, "modrender: cannot write to standard output: %s\n", failed.c_str());
    return false;
  }
  return true;
}

// Returns 0 to go on, -1 after --help, or the exit status.
int parse(int argc, char** argv, Options& o) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options_done && (a == "--help" || a == "-h")) {
      std::printf("modrender, Vorlakine %s\n", common::VERSION);
      std::fputs(USAGE, stdout);
      return finish_standard_output(true, o.standard_output_open) ? -1 : 1;
    }
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a == "--rows") {
      o.rows = true;
    } else if (!options_done && a == "--force") {
      o.force = true;
    } else if (!options_done && (a == "-o" || a == "--seconds")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "modrender: %s needs a value: %s\n", a.c_str(),
                     a == "-o" ? "the WAV file to write" : "a number of seconds from 0 to 24347");
        return 2;
      }
      const char* v = argv[++i];
      if (a == "-o") {
        o.output = v;
        if (o.output.empty()) {
          std::fprintf(stderr, "modrender: -o needs a file name\n");
          return 2;
        }
      } else if (!modrender::parse_seconds(v, o.seconds)) {
        std::fprintf(stderr, "modrender: --seconds takes a decimal number of seconds from 0 to %lld, not '%s'\n",
                     static_cast<long long>(modrender::MAX_SECONDS), common::printable(v).c_str());
        return 2;
      }
    } else if (!options_done && !a.empty() && a[0] == '-') {
      std::fprintf(stderr, "modrender: unknown option '%s'\n%s", common::printable(a).c_str(), USAGE);
      return 2;
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      std::fprintf(stderr, "modrender: one module at a time ('%s')\n", common::printable(a).c_str());
      return 2;
    }
  }
  if (o.input.empty()) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  return 0;
}

// Reads the module and loads it into `music`, started; says why not. The output must not be
// the module: compared by the files' identity, a link to it or another path to it is the
// module too.
bool load_module(const Options& o, music::Music& music) {
  std::vector<uint8_t> image;
  if (const std::string reason = common::read_data_file(o.input, MODULE_FILE_MAX_BYTES, image); !reason.empty()) {
    std::fprintf(stderr, "modrender: %s %s\n", o.input.c_str(), reason.c_str());
    return false;
  }
  if (!o.output.empty() && tools::output_is_input(o.output, {&o.input, 1})) {
    std::fprintf(stderr, "modrender: the output %s is the module itself; name another file\n", o.output.c_str());
    return false;
  }
  if (music::music_start_alone(music, modrender::RATE, image.data(), image.size()) == 0) {
    std::fprintf(stderr, "modrender: %s is not a module this player knows: %s\n", o.input.c_str(),
                 music::music_error(music));
    return false;
  }
  return true;
}

// Opens the WAV file, if one is asked for. It is written under a temporary name beside the
// file asked for and renamed to it only once complete: a failed render leaves no file and
// does not touch one already there.
bool open_output(const Options& o, std::span<const tools::InputFile> inputs, tools::WavWriter& wav) {
  if (o.output.empty()) return true;
  tools::OutputRules rules;
  rules.replace_read_only = o.force;
  rules.inputs = inputs;
  if (std::string error; !wav.open(o.output, modrender::RATE, error, rules)) {
    std::fprintf(stderr, "modrender: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Prints the row starts not printed yet (`printed` counts those that were).
void print_rows(const modrender::Renderer& renderer, std::size_t& printed) {
  for (; printed < renderer.rows().size(); ++printed) {
    // A reader that went away (a pipe into a program that stopped reading) is SIGPIPE's case.
    if (std::puts(modrender::row_text(renderer.rows()[printed]).c_str()) < 0 && errno == EPIPE) stop_signal = SIGPIPE;
  }
}

// Renders `seconds` of sound, or to the song's end, into the WAV file and the row listing,
// with progress on standard error once it takes a while; says why if a write fails.
bool render(const Options& o, double seconds, bool to_song_end, modrender::Renderer& renderer, tools::WavWriter& wav) {
  // At most MAX_SECONDS (checked when parsed): the product fits, and the WAV can hold it.
  renderer.start(int64_t(seconds * modrender::RATE), to_song_end);
  if (o.rows) std::puts("# order row pattern frame speed tempo first");

  std::array<int16_t, modrender::CHUNK_FRAMES * 2> buffer;
  std::size_t printed = 0;
  const bool progress_in_place = isatty(STDERR_FILENO) != 0;
  auto next_progress = std::chrono::steady_clock::now() + PROGRESS_EVERY;
  bool progress_shown = false;
  std::string write_error;
  int got = 0;
  while (stop_signal == 0 && (got = renderer.next(buffer)) > 0) {
    if (!o.output.empty() && !wav.write(buffer.data(), got, write_error)) break;
    if (o.rows && std::ferror(stdout)) {
      // The listing cannot arrive (said below); a reader that went away is SIGPIPE's case.
      if (errno == EPIPE) stop_signal = SIGPIPE;
      break;
    }
    if (o.rows) print_rows(renderer, printed);
    if (std::chrono::steady_clock::now() >= next_progress) {
      std::fprintf(stderr, "%smodrender: %lld s of %lld s rendered, %zu rows%s", progress_in_place ? "\r" : "",
                   static_cast<long long>(renderer.frames() / modrender::RATE),
                   static_cast<long long>(seconds), renderer.rows().size(), progress_in_place ? "" : "\n");
      progress_shown = true;
      next_progress += PROGRESS_EVERY;
    }
  }
  if (progress_shown && progress_in_place) std::fputc('\n', stderr);
  if (stop_signal != 0) {
    wav.abandon();
    end_by_signal();
    return false;
  }
  if (!write_error.empty()) {
    std::fprintf(stderr, "modrender: %s\n", write_error.c_str());
    return false;
  }
  if (o.rows) {
    print_rows(renderer, printed);
    const char* stopped_by = renderer.stopped_by() == modrender::Stop::song_end      ? "song_end"
                             : renderer.stopped_by() == modrender::Stop::stalled_row ? "stalled_row"
                                                                                     : "limit";
    std::printf("# end frames=%lld seconds=%.3f rows=%zu revisits=%d stopped_by=%s\n",
                static_cast<long long>(renderer.frames()), double(renderer.frames()) / modrender::RATE,
                renderer.rows().size(), renderer.revisits(), stopped_by);
  }
  return true;
}

// Says on standard error where a render to the song's end stopped, and why.
void tell_where_it_ended(const modrender::Renderer& renderer) {
  const music::RowStart& end = renderer.end_row();
  const double at = double(renderer.frames()) / modrender::RATE;
  if (renderer.stopped_by() == modrender::Stop::limit) {
    std::fprintf(stderr, "modrender: stopped at the %lld-minute limit before the first pass ended\n",
                 static_cast<long long>(DEFAULT_LIMIT_SECONDS / 60));
    return;
  }
  std::fprintf(stderr, "modrender: first pass ended at %.3f s: order %d row %d %s\n", at, end.order, end.row,
               renderer.end_reason().c_str());
}

// Checks the listing, then puts the WAV file in place; says why not. The listing comes
// first: a failed run leaves no file.
bool finish_outputs(const Options& o, tools::WavWriter& wav) {
  if (!finish_standard_output(o.rows, o.standard_output_open)) {
    if (stop_signal != 0) {
      wav.abandon();
      end_by_signal();
    }
    return false;
  }
  if (!o.output.empty()) {
    if (std::string error; !wav.finish(error)) {
      std::fprintf(stderr, "modrender: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.standard_output_open = tools::hold_standard_streams();
  if (const int status = parse(argc, argv, o); status != 0) return status < 0 ? 0 : status;
  auto music = std::make_unique<music::Music>();
  if (!load_module(o, *music)) return 1;
  tools::catch_stop_signals();
  const std::vector<tools::InputFile> inputs = tools::input_files({&o.input, 1});
  tools::WavWriter wav;
  if (!open_output(o, inputs, wav)) return 1;
  const bool to_song_end = o.seconds < 0.0;
  const double seconds = to_song_end ? double(DEFAULT_LIMIT_SECONDS) : o.seconds;
  modrender::Renderer renderer(*music);
  if (!render(o, seconds, to_song_end, renderer, wav)) return 1;
  if (to_song_end) tell_where_it_ended(renderer);
  return finish_outputs(o, wav) ? 0 : 1;
}
