// "kestrova": the demo's soundtrack, composed for its scene timeline (14 patterns of 7.68 s).
#pragma once

#include <cstdint>
#include <vector>

#include "mod_writer.h"

namespace compose {

inline constexpr int SONG_ORDERS = 14;

// The whole song as a module model: instruments, patterns and order list.
Module soundtrack_module();

// The file image of soundtrack_module(); the same bytes on every run.
std::vector<uint8_t> soundtrack_bytes();

}  // namespace compose
