#include "runtime/window_choice.h"

#include <cstring>

namespace runtime {

bool wants_window(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "-w") == 0) return true;
  if (argc < 1 || !argv[0]) return false;
  const std::size_t n = std::strlen(argv[0]);
  return n > 0 && argv[0][n - 1] == 'w';
}

}  // namespace runtime
