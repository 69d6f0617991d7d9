// compose: writes the demo's soundtrack module. Usage: compose OUT.mod
#include <cstdio>
#include <exception>

#include "song.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: compose OUT.mod\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> bytes = compose::soundtrack_bytes();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "compose: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compose: %s\n", e.what());
    return 1;
  }
  return 0;
}
