// What the programs take and do, for --help.
#pragma once

#include <string>

namespace runtime {

// The whole text, naming the program as it was started ("vorlakine" for an empty name).
std::string help_text(const char* program_name);

}  // namespace runtime
