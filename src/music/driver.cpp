// The one binding of the voice operation table; see driver.h. No SDL here.
#include "music/driver.h"

namespace music {
namespace {

struct DriverState {
  const PtDriver* bound = nullptr;
};

DriverState state;

}  // namespace

const PtDriver* pt_driver() { return state.bound; }

void pt_bind_driver(const PtDriver* driver) { state.bound = driver; }

}  // namespace music
