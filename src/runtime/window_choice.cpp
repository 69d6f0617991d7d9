#include "runtime/window_choice.h"

#include <algorithm>
#include <cstring>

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

int whole_window_scale(const char* setting) {
  if (setting == nullptr || setting[0] < '1' || setting[0] > '8') return 0;
  if (setting[1] == '\0') return setting[0] - '0';
  if (std::strcmp(setting + 1, ".0") == 0) return setting[0] - '0';
  return 0;
}

}  // namespace runtime
