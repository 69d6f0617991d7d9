// compose: writes the demo's soundtrack module. Usage: compose OUT.mod
#include <cstdio>
#include <exception>
#include <string>

#include "files/part_file.h"
#include "song.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: compose OUT.mod\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> bytes = compose::soundtrack_bytes();
    if (std::string error; !tools::write_file_whole(argv[1], bytes, error)) {
      std::fprintf(stderr, "compose: %s\n", error.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compose: %s\n", e.what());
    return 1;
  }
  return 0;
}
