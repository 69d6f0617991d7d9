#include "common/printable.h"

#include <cstdint>

namespace common {
namespace {

void put_escaped(std::string& out, uint8_t byte) {
  constexpr char HEX[] = "0123456789abcdef";
  out += "\\x";
  out += HEX[byte >> 4];
  out += HEX[byte & 15];
}

// The length of the valid UTF-8 sequence that starts at `at` (a byte of 0x80 or more), with
// its code point; 0 where the bytes are not valid UTF-8 (a stray continuation, an overlong
// form, a surrogate, past U+10FFFF, cut short).
std::size_t utf8_sequence(std::string_view text, std::size_t at, uint32_t& code) {
  const auto byte = [&](std::size_t i) { return uint8_t(text[at + i]); };
  const uint8_t lead = byte(0);
  std::size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const uint8_t b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = uint8_t(text[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      put_escaped(out, c);
      ++i;
    } else if (c < 0x80) {
      out += char(c);
      ++i;
    } else {
      uint32_t code = 0;
      const std::size_t length = utf8_sequence(text, i, code);
      if (length == 0) {
        put_escaped(out, c);
        ++i;
        continue;
      }
      if (code <= 0x9F) {
        for (std::size_t k = 0; k < length; ++k) put_escaped(out, uint8_t(text[i + k]));
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
    }
  }
  return out;
}

}  // namespace common
