// The tools' standard streams: none left closed for a file to take its number, and standard
// output checked when it is closed. No libpng here.
#pragma once

#include <string>

namespace tools {

// Fills any of standard input, output and error that is closed with /dev/null, so that no
// file the program opens takes its number and receives what is printed (or what a child
// process prints). Returns whether standard output was open: when it was not, anything
// meant for it cannot arrive, which the caller reports.
bool hold_standard_streams();

// Flushes and closes standard output, a program's last step. Returns "" or the system's
// reason (a full disk, a closed or broken output); a standard output that was closed and
// never written to is no failure.
std::string close_standard_output();

}  // namespace tools
