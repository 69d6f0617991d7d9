// modrender: renders a module file to a WAV file through the show's own loader, replayer and
// mixer on a virtual clock, and lists where every row starts.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/music.h"
#include "render.h"

namespace {

constexpr const char* USAGE =
    "usage: modrender [options] FILE.mod\n"
    "Renders a 31-sample tracker module at 44100 Hz, 16-bit stereo, with the show's own player.\n"
    "  -o FILE.wav    write the sound to a WAV file\n"
    "  --seconds N    stop after N seconds (default: at the end of the song's first pass,\n"
    "                 at most 30 minutes)\n"
    "  --rows         print one line per row start to standard output:\n"
    "                 order row pattern frame speed tempo first\n"
    "  --help         show this text\n";

constexpr int64_t DEFAULT_LIMIT_SECONDS = 30 * 60;
constexpr int64_t PROGRESS_EVERY_FRAMES = int64_t(modrender::RATE) * 30;

struct Options {
  std::string input;
  std::string output;
  double seconds = -1.0;
  bool rows = false;
};

// Returns 0 to go on, or the exit status.
int parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return -1;
    }
    if (a == "--rows") {
      o.rows = true;
    } else if ((a == "-o" || a == "--seconds") && i + 1 < argc) {
      const char* v = argv[++i];
      if (a == "-o") {
        o.output = v;
      } else {
        char* end = nullptr;
        o.seconds = std::strtod(v, &end);
        if (end == v || *end != 0 || !(o.seconds >= 0.0)) {
          std::fprintf(stderr, "modrender: --seconds wants a number of seconds, not '%s'\n", v);
          return 2;
        }
      }
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "modrender: unknown option '%s'\n%s", a.c_str(), USAGE);
      return 2;
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      std::fprintf(stderr, "modrender: one module at a time ('%s')\n", a.c_str());
      return 2;
    }
  }
  if (o.input.empty()) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  return 0;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::array<uint8_t, 65536> chunk;
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int status = parse(argc, argv, o); status != 0) return status < 0 ? 0 : status;

  std::vector<uint8_t> image;
  if (!read_file(o.input, image)) {
    std::fprintf(stderr, "modrender: cannot read %s: %s\n", o.input.c_str(), std::strerror(errno));
    return 1;
  }
  music::music_open_virtual(modrender::RATE);
  if (music::music_load(image.data(), image.size()) == 0) {
    std::fprintf(stderr, "modrender: %s is not a module this player knows: %s\n", o.input.c_str(),
                 music::music_error());
    return 1;
  }
  music::music_start_core(50);

  FILE* wav = nullptr;
  if (!o.output.empty()) {
    wav = std::fopen(o.output.c_str(), "wb");
    if (wav == nullptr) {
      std::fprintf(stderr, "modrender: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
      return 1;
    }
    const auto header = modrender::wav_header(0, modrender::RATE);
    std::fwrite(header.data(), 1, header.size(), wav);
  }

  const bool to_song_end = o.seconds < 0.0;
  const double seconds = to_song_end ? double(DEFAULT_LIMIT_SECONDS) : o.seconds;
  modrender::Renderer renderer;
  renderer.start(int64_t(seconds * modrender::RATE), to_song_end);
  if (o.rows) std::puts("# order row pattern frame speed tempo first");

  std::array<int16_t, modrender::CHUNK_FRAMES * 2> buffer;
  std::size_t printed = 0;
  int64_t next_progress = PROGRESS_EVERY_FRAMES;
  bool progress_shown = false;
  bool write_failed = false;
  int got = 0;
  while ((got = renderer.next(buffer)) > 0) {
    if (wav != nullptr && std::fwrite(buffer.data(), 4, std::size_t(got), wav) != std::size_t(got)) {
      write_failed = true;
      break;
    }
    if (o.rows) {
      for (; printed < renderer.rows().size(); ++printed) {
        std::puts(modrender::row_text(renderer.rows()[printed]).c_str());
      }
    }
    if (renderer.frames() >= next_progress) {
      std::fprintf(stderr, "\rmodrender: %lld s rendered, %zu rows",
                   static_cast<long long>(renderer.frames() / modrender::RATE), renderer.rows().size());
      progress_shown = true;
      next_progress += PROGRESS_EVERY_FRAMES;
    }
  }
  if (progress_shown) std::fputc('\n', stderr);
  if (o.rows) {
    std::printf("# end frames=%lld seconds=%.3f rows=%zu revisits=%d stopped_by=%s\n",
                static_cast<long long>(renderer.frames()), double(renderer.frames()) / modrender::RATE,
                renderer.rows().size(), renderer.revisits(),
                renderer.stopped_by() == modrender::Stop::song_end ? "song_end" : "limit");
  }
  if (wav != nullptr) {
    const auto header = modrender::wav_header(uint32_t(renderer.frames()), modrender::RATE);
    if (write_failed || std::fseek(wav, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), wav) != header.size() || std::fclose(wav) != 0) {
      std::fprintf(stderr, "modrender: cannot write %s\n", o.output.c_str());
      return 1;
    }
  }
  return 0;
}
