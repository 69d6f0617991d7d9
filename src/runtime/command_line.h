// The programs' command line: the options they take, looked for anywhere after the program
// name, and the arguments they do not take.
#pragma once

#include <string>

namespace runtime {

// Whether any argument after the program name is exactly `wanted`.
bool has_argument(int argc, const char* const* argv, const char* wanted);

// Whether any argument after the program name is exactly "--help" or "-h".
bool wants_help(int argc, const char* const* argv);

// The arguments after the program name that the programs do not take (anything but "-w",
// "-h", "--help" and "--list-scenes"), each in single quotes with its control characters
// escaped (common::printable), separated by spaces; "" when there are none.
// The programs name them on standard error and play on: the handheld's launcher may pass
// its own.
std::string unknown_arguments(int argc, const char* const* argv);

// Whether any argument after the program name is exactly "--list-scenes".
bool wants_scene_list(int argc, const char* const* argv);

}  // namespace runtime
