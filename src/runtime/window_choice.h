// Whether the programs open a window instead of taking the full screen.
#pragma once

namespace runtime {

// Windowed if any argument after the program name is exactly "-w", or if the program
// name's last character is 'w' (an empty name does not count). Nothing else is looked at.
bool wants_window(int argc, const char* const* argv);

}  // namespace runtime
