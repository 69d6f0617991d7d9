// Linked into every test program: headless SDL unless the caller chose a driver, and the
// LeakSanitizer suppressions for allocations SDL keeps for the life of the process.
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() {
  // The SDL 2 library under the 1.2 API (and the classic 1.2 library) keep video, event and
  // joystick state until exit; not ours to free.
  return "leak:libSDL2\nleak:libSDL-1.2\nleak:libdbus\n";
}

namespace {

struct HeadlessSdl {
  HeadlessSdl() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
};
const HeadlessSdl headless_sdl;

}  // namespace
