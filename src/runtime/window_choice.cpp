#include "runtime/window_choice.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/printable.h"
#include "common/release.h"
#include "runtime/scenes/scenes.h"

namespace runtime {

namespace {

// Every option the programs take; anything else is named as unknown.
constexpr const char* KNOWN_OPTIONS[] = {"-w", "-h", "--help", "--list-scenes"};

bool has_argument(int argc, const char* const* argv, const char* wanted) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], wanted) == 0) return true;
  return false;
}

}  // namespace

bool wants_window(int argc, const char* const* argv) {
  if (has_argument(argc, argv, "-w")) return true;
  if (argc < 1 || !argv[0]) return false;
  const std::size_t n = std::strlen(argv[0]);
  return n > 0 && argv[0][n - 1] == 'w';
}

bool wants_help(int argc, const char* const* argv) {
  return has_argument(argc, argv, "--help") || has_argument(argc, argv, "-h");
}

bool wants_scene_list(int argc, const char* const* argv) { return has_argument(argc, argv, "--list-scenes"); }

std::string unknown_arguments(int argc, const char* const* argv) {
  std::string unknown;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || std::any_of(std::begin(KNOWN_OPTIONS), std::end(KNOWN_OPTIONS),
                                [&](const char* known) { return std::strcmp(argv[i], known) == 0; }))
      continue;
    unknown += (unknown.empty() ? "'" : " '") + common::printable(argv[i]) + "'";
  }
  return unknown;
}

std::string scene_list_text() {
  std::string text;
  for (const SceneEntry& e : scene_table) text += std::string(e.name) + " " + std::to_string(e.first_position) + "\n";
  return text;
}

std::string help_text(const char* program_name) {
  const std::string name = program_name && *program_name ? program_name : "vorlakine";
  return std::string("Vorlakine ") + common::VERSION + "\n"
         "Usage: " + name + " [-w]\n"
         "Plays the show: its music and its scenes, full screen, until the song ends.\n"
         "\n"
         "  -w          in a window instead of the full screen (also when the program's\n"
         "              name ends in 'w')\n"
         "  -h, --help  this text\n"
         "  --list-scenes  the show's scenes in song order, one line each: NAME FIRST_POSITION\n"
         "\n"
         "Keys: Escape (or Ctrl+C, SIGTERM) ends the show; Space held fast-forwards.\n"
         "\n"
         "Reads data/ in the working folder (16 pictures, gun.bare, kestrova_4.mod) or, where\n"
         "there is none, the installed data in " + common::INSTALLED_DATA_DIR + ".\n"
         "A missing or unusable file ends it with status 1, naming the file.\n"
         "\n"
         "Environment:\n"
         "  SDL12COMPAT_WINDOW_SCALING  the window's scale, from 1 to 8 (default: 3, or the\n"
         "                              largest that fits the screen); whole numbers are\n"
         "                              fitted too\n"
         "  SDL12COMPAT_SCALE_METHOD    nearest (default, sharp pixels) or linear\n"
         "  SDL12COMPAT_SYNC_TO_VBLANK  1 (default) presents in step with the display, 0 not;\n"
         "                              either way at most 62.5 frames a second\n"
         "  SDL_VIDEODRIVER             e.g. x11, wayland; dummy plays with no picture (without\n"
         "                              it, finding no display is an error)\n"
         "  SDL_AUDIODRIVER             e.g. pulseaudio, alsa, dummy; when no sound device\n"
         "                              opens the show plays in silence at its true speed\n";
}

int fitting_window_scale(int screen_w, int screen_h, int window_w, int window_h, int asked) {
  int scale = std::max(asked, 1);
  if (screen_w <= 0 || screen_h <= 0) return scale;
  while (scale > 1 && (window_w * scale + WINDOW_FRAME_WIDTH > screen_w ||
                       window_h * scale + WINDOW_FRAME_HEIGHT > screen_h)) {
    --scale;
  }
  return scale;
}

AskedWindowScale asked_window_scale(const char* setting) {
  if (setting == nullptr || setting[0] == '\0') return {DEFAULT_WINDOW_SCALE, ""};
  // A plain decimal number: digits, then at most one '.' with digits after it. Read here rather
  // than with strtod, which takes "1e9", "inf", "nan", hex and the locale's decimal mark.
  const char* p = setting;
  double value = 0;
  while (*p >= '0' && *p <= '9' && value <= MAX_WINDOW_SCALE) value = value * 10 + (*p++ - '0');
  bool whole = true;
  bool plain = p != setting;
  if (plain && *p == '.') {
    ++p;
    plain = *p >= '0' && *p <= '9';
    for (double unit = 0.1; *p >= '0' && *p <= '9'; ++p, unit /= 10) {
      value += (*p - '0') * unit;
      whole = whole && *p == '0';
    }
  }
  if (plain && *p == '\0' && value >= 1 && value <= MAX_WINDOW_SCALE) return {whole ? int(value) : 0, ""};
  return {DEFAULT_WINDOW_SCALE, "SDL12COMPAT_WINDOW_SCALING='" + common::printable(setting) + "' is not a scale from 1 to " +
                                    std::to_string(MAX_WINDOW_SCALE) + "; the window takes its default scale"};
}

uint32_t present_wait_ms(uint32_t last_ms, uint32_t now_ms) {
  const uint32_t since = now_ms - last_ms;
  return since < MIN_PRESENT_INTERVAL_MS ? MIN_PRESENT_INTERVAL_MS - since : 0;
}

}  // namespace runtime
