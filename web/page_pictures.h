// The pictures the page's program draws itself at load time instead of downloading them: the
// generators' own functions (tools/assets), compiled into the program, write the same pixels
// as the files a native build makes, and the show's loaders then read them like any other.
#pragma once

#include <string>

namespace page {

// Draws each picture the page makes and writes it into `data_dir` under the name the show
// loads it by, as a PNG (compressed least: it is read once, at once). Reads the dark
// static's lettering from `data_dir`/noise-ghost.grey. Reports each picture made, with the
// CRC-32 of its RGBA pixels, to the page (Module.vkMadePictures). Returns "" or why a
// picture could not be made ("PATH: REASON").
std::string make_page_pictures(const std::string& data_dir);

}  // namespace page
