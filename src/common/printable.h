// Text from outside (arguments, settings) made safe to print on a terminal: a terminal acts
// on the control characters in it (an argument holding ESC [ 2 J clears the screen), so they
// are shown escaped instead.
#pragma once

#include <string>
#include <string_view>

namespace common {

// `text` with every control character written as \xHH: C0 (0x00 to 0x1f), DEL, and C1
// (U+0080 to U+009F, each of its UTF-8 bytes). A byte that is not part of valid UTF-8 is
// written as \xHH too, since a terminal in another encoding may read it as C1. A backslash
// becomes \\, so what is shown reads back unambiguously. Valid UTF-8 text otherwise passes
// unchanged.
std::string printable(std::string_view text);

}  // namespace common
