// The only place that looks at the build settings: everyone else reads these constants.
//   vorlakine         neither setting
//   vorlakine-lowvol  LOW_START_VOLUME: the mixer starts at 3/3 whatever it was
//   vorlakine-640     SCREEN_640X480: a 640 x 480 screen with the frame in its middle
#pragma once

namespace runtime {

#ifdef SCREEN_640X480
inline constexpr bool screen_640x480 = true;
#else
inline constexpr bool screen_640x480 = false;
#endif

#ifdef LOW_START_VOLUME
inline constexpr bool low_start_volume = true;
#else
inline constexpr bool low_start_volume = false;
#endif

}  // namespace runtime
