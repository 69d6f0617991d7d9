// What the build says about the release: the project's version (VERSION at the top of the
// source tree) and the absolute folder `cmake --install` puts the show's data in. CMake
// passes both to every compile.
#pragma once

namespace common {

inline constexpr const char* VERSION = VK_VERSION;
inline constexpr const char* INSTALLED_DATA_DIR = VK_INSTALLED_DATA_DIR;

}  // namespace common
