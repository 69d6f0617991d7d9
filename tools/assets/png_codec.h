// 8-bit RGBA PNG in memory: the generators' encoder (the tools' one PNG writer,
// files/png_writer.h, given an Image) and the contact sheet's decoder (libpng). Both work on
// bytes; reading and writing files is the tools' business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/canvas.h"

namespace assets {

// Encodes `image` as a PNG of colour type 6 (RGBA), bit depth 8, not interlaced, with no
// time stamp or text chunks, at zlib's best compression, so the same image always gives the
// same bytes. Returns an empty vector (and the reason in `error`) if libpng fails.
std::vector<uint8_t> encode_png(const Image& image, std::string& error);

// Decodes any PNG into 8-bit RGBA (palette, grey and 16-bit inputs are expanded).
// False, with the reason in `error`, on a damaged or foreign file.
bool decode_png(const std::vector<uint8_t>& bytes, Image& out, std::string& error);

}  // namespace assets
