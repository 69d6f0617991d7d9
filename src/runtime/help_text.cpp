#include "runtime/help_text.h"

#include "common/release.h"

namespace runtime {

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
         "                              largest that fits the screen); whole numbers, and\n"
         "                              fractions that do not fit, are fitted too\n"
         "  SDL12COMPAT_SCALE_METHOD    nearest (default, sharp pixels) or linear\n"
         "  SDL12COMPAT_SYNC_TO_VBLANK  1 (default) presents in step with the display, 0 not;\n"
         "                              either way at most 62.5 frames a second\n"
         "  SDL_VIDEODRIVER             e.g. x11, wayland; dummy plays with no picture (without\n"
         "                              it, finding no display is an error)\n"
         "  SDL_AUDIODRIVER             e.g. pulseaudio, alsa, dummy; when no sound device\n"
         "                              opens the show plays in silence at its true speed\n";
}

}  // namespace runtime
