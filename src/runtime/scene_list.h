// The scene table as text, for --list-scenes of the programs and of frame_count.
#pragma once

#include <string>

namespace runtime {

// One line per scene in song order, "NAME FIRST_POSITION".
std::string scene_list_text();

}  // namespace runtime
