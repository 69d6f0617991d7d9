// Replays inputs through a fuzz target's function outside libFuzzer, so the committed inputs
// of past findings run in every sanitizer build and under qemu:
//   fuzz_replay module|module_mix|picture|mesh PATH...
// A PATH that is a folder stands for every file in it, in name order. Prints one line per
// input; a sanitizer report ends the program. Exit status 2 for a bad command line or an
// unreadable input, 1 when a folder holds no input at all.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"

namespace {

using TargetFunction = void (*)(const uint8_t*, std::size_t);

struct Target {
  const char* name;
  TargetFunction run;
};

constexpr Target targets[] = {
    {"module", fuzz::module_input},
    {"module_mix", fuzz::module_mix_input},
    {"picture", fuzz::picture_input},
    {"mesh", fuzz::mesh_input},
};

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  const Target* target = nullptr;
  for (const Target& t : targets) {
    if (argc >= 2 && std::strcmp(argv[1], t.name) == 0) target = &t;
  }
  if (target == nullptr || argc < 3) {
    std::fprintf(stderr, "usage: fuzz_replay module|module_mix|picture|mesh PATH...\n");
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (!std::filesystem::is_directory(path)) {
      inputs.push_back(path);
      continue;
    }
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file()) found.push_back(entry.path());
    }
    if (found.empty()) {
      std::fprintf(stderr, "fuzz_replay: no input in %s\n", path.c_str());
      return 1;
    }
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  for (const auto& path : inputs) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
      return 2;
    }
    // The target copies the bytes into a buffer of exactly their size.
    target->run(bytes.data(), bytes.size());
    std::printf("%s %s: %zu bytes, clean\n", target->name, path.filename().c_str(), bytes.size());
  }
  return 0;
}
