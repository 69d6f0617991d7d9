#include "runtime/window_choice.h"

#include <algorithm>
#include <cstring>

#include "common/printable.h"
#include "runtime/command_line.h"

namespace runtime {

bool wants_window(int argc, const char* const* argv) {
  if (has_argument(argc, argv, "-w")) return true;
  if (argc < 1 || !argv[0]) return false;
  const std::size_t n = std::strlen(argv[0]);
  return n > 0 && argv[0][n - 1] == 'w';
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
  if (plain && *p == '\0' && value >= 1 && value <= MAX_WINDOW_SCALE) {
    if (whole) return {int(value), ""};
    return {0, "", value};
  }
  return {DEFAULT_WINDOW_SCALE, "SDL12COMPAT_WINDOW_SCALING='" + common::printable(setting) + "' is not a scale from 1 to " +
                                    std::to_string(MAX_WINDOW_SCALE) + "; the window takes its default scale"};
}

int window_scale_on_screen(const AskedWindowScale& asked, int screen_w, int screen_h, int window_w, int window_h) {
  if (asked.scale != 0) return fitting_window_scale(screen_w, screen_h, window_w, window_h, asked.scale);
  const bool size_known = screen_w > 0 && screen_h > 0;
  if (!size_known || (window_w * asked.fraction + WINDOW_FRAME_WIDTH <= screen_w &&
                      window_h * asked.fraction + WINDOW_FRAME_HEIGHT <= screen_h))
    return 0;
  return fitting_window_scale(screen_w, screen_h, window_w, window_h, int(asked.fraction));
}

}  // namespace runtime
