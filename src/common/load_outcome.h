// What a loader that never prints answers: whether it took its input and, if not, why.
// The reason travels in the answer (fixed room, nothing allocated), so a loader keeps
// nothing between calls and two loads, on one thread or two, never share a reason.
#pragma once

#include <array>

namespace common {

// Room for a reason: the longest a loader gives, with every number in it at its widest.
using LoadReason = std::array<char, 128>;

struct LoadOutcome {
  bool taken = false;
  LoadReason reason{};  // why it was refused, cut to fit; "" when taken

  explicit operator bool() const { return taken; }
  const char* why() const { return reason.data(); }
};

}  // namespace common
