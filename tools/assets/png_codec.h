// 8-bit RGBA PNG in memory: the generators' encoder (the tools' one PNG writer,
// files/png_writer.h, given an Image) and the contact sheet's decoder (the show's own picture
// reader, fx2d/picture_png.h). Both work on bytes; reading and writing files is the tools'
// business.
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

// Decodes an 8-bit PNG of RGBA, RGB, grey or palette colours (what the tools write and the
// show reads, up to 1024 pixels a side) into 8-bit RGBA: opaque where the file has no alpha,
// a palette's transparency ignored. False, with the reason in `error`, on a damaged or
// foreign file, another bit depth or grey with alpha.
bool decode_png(const std::vector<uint8_t>& bytes, Image& out, std::string& error);

}  // namespace assets
