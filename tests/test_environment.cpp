// Linked into every test program: headless SDL unless the caller chose a driver.
#include <cstdlib>

namespace {

struct HeadlessSdl {
  HeadlessSdl() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
};
const HeadlessSdl headless_sdl;

}  // namespace
