#include "runtime/command_line.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/printable.h"

namespace runtime {

namespace {

// Every option the programs take; anything else is named as unknown.
constexpr const char* KNOWN_OPTIONS[] = {"-w", "-h", "--help", "--list-scenes"};

}  // namespace

bool has_argument(int argc, const char* const* argv, const char* wanted) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], wanted) == 0) return true;
  return false;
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

}  // namespace runtime
