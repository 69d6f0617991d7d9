// The masked sprite copy: the opacity bit decides, and rectangles past the frame edge are
// clipped (the sanitizer build catches any read or write outside the two heap buffers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "common/frame.h"
#include "fx2d/blit.h"

namespace {

using common::FRAME_PIXELS;
using common::FRAME_WIDTH;

constexpr uint16_t BACKGROUND = 0x1214;  // flag bit clear
constexpr uint16_t OPAQUE_RED = 0xF820;

std::vector<uint16_t> filled(uint16_t v) { return std::vector<uint16_t>(FRAME_PIXELS, v); }

int count_value(const std::vector<uint16_t>& frame, uint16_t v) {
  int n = 0;
  for (uint16_t p : frame) n += p == v;
  return n;
}

struct ClipCase {
  const char* name;
  int32_t x, y, w, h;
  int left, top, right, bottom;  // the pixels expected to change, right/bottom exclusive
};

const ClipCase clip_cases[] = {
    {"inside", 136, 12, 74, 68, 136, 12, 210, 80},
    {"sprite reaching row 240", 224, 173, 74, 68, 224, 173, 298, 240},
    {"past the right edge", 300, 10, 74, 5, 300, 10, 320, 15},
    {"above and left of the frame", -10, -20, 30, 25, 0, 0, 20, 5},
    {"whole frame and more", -5, -5, 400, 300, 0, 0, 320, 240},
    {"widths that would overflow", 10, 10, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
     10, 10, 320, 240},
    {"entirely below", 0, 240, 10, 10, 0, 0, 0, 0},
    {"entirely right", 320, 0, 10, 10, 0, 0, 0, 0},
    {"zero width", 10, 10, 0, 10, 0, 0, 0, 0},
    {"zero height", 10, 10, 10, 0, 0, 0, 0, 0},
    {"negative height", 10, 10, 10, -3, 0, 0, 0, 0},
};

TEST(BlitMasked, ClipsToTheFrame) {
  const std::vector<uint16_t> source = filled(OPAQUE_RED);
  for (const ClipCase& c : clip_cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> frame = filled(BACKGROUND);
    fx2d::blit_masked(common::as_frame(frame.data()), source.data(), c.x, c.y, c.w, c.h);
    EXPECT_EQ((c.right - c.left) * (c.bottom - c.top), count_value(frame, OPAQUE_RED));
    if (c.right > c.left) {
      EXPECT_EQ(OPAQUE_RED, frame[c.top * FRAME_WIDTH + c.left]);
      EXPECT_EQ(OPAQUE_RED, frame[(c.bottom - 1) * FRAME_WIDTH + c.right - 1]);
    }
  }
}

TEST(BlitMasked, CopiesOnlyOpaquePixelsWithTheirFlag) {
  std::vector<uint16_t> source = filled(0xFFDF);  // white without the flag
  source[50 * FRAME_WIDTH + 60] = 0x0020;         // black, opaque
  source[50 * FRAME_WIDTH + 61] = 0xFFFF;         // white, opaque
  source[50 * FRAME_WIDTH + 62] = 0x0000;         // black, flag clear
  source[70 * FRAME_WIDTH + 60] = 0x0020;         // opaque but outside the rectangle
  std::vector<uint16_t> frame = filled(BACKGROUND);
  fx2d::blit_masked(common::as_frame(frame.data()), source.data(), 40, 45, 30, 10);
  EXPECT_EQ(0x0020, frame[50 * FRAME_WIDTH + 60]);
  EXPECT_EQ(0xFFFF, frame[50 * FRAME_WIDTH + 61]);
  EXPECT_EQ(BACKGROUND, frame[50 * FRAME_WIDTH + 62]);
  EXPECT_EQ(BACKGROUND, frame[70 * FRAME_WIDTH + 60]);
  EXPECT_EQ(FRAME_PIXELS - 2, count_value(frame, BACKGROUND));
}

TEST(BlitMasked, SourceWithoutOpaquePixelsChangesNothing) {
  const std::vector<uint16_t> source = filled(0xFFDF);
  std::vector<uint16_t> frame = filled(BACKGROUND);
  fx2d::blit_masked(common::as_frame(frame.data()), source.data(), 0, 0, 320, 240);
  EXPECT_EQ(FRAME_PIXELS, count_value(frame, BACKGROUND));
}

// The picture's pixels stay where they are: a source pixel at (x, y) lands at (x, y).
TEST(BlitMasked, KeepsSourcePositions) {
  std::vector<uint16_t> source(FRAME_PIXELS);
  for (int i = 0; i < FRAME_PIXELS; ++i) source[i] = uint16_t((i * 64) | 0x0020);
  std::vector<uint16_t> frame = filled(BACKGROUND);
  fx2d::blit_masked(common::as_frame(frame.data()), source.data(), 237, 73, 74, 68);
  for (int y : {73, 100, 140}) {
    for (int x : {237, 250, 310}) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      EXPECT_EQ(source[y * FRAME_WIDTH + x], frame[y * FRAME_WIDTH + x]);
    }
  }
  EXPECT_EQ(BACKGROUND, frame[72 * FRAME_WIDTH + 237]);
  EXPECT_EQ(BACKGROUND, frame[141 * FRAME_WIDTH + 237]);
  EXPECT_EQ(BACKGROUND, frame[73 * FRAME_WIDTH + 236]);
  EXPECT_EQ(BACKGROUND, frame[73 * FRAME_WIDTH + 311]);
}

// Runs starting on either pixel of a 32-bit word, of every length up to seven, over a source
// whose flags take every combination within a pair, and with the source one pixel off the
// destination's alignment: cores without vectors copy aligned pairs a word at a time, a
// leading or trailing pixel alone, and runs aligned differently pixel by pixel.
TEST(MaskedCopy, EveryStartLengthAndAlignment) {
  constexpr bool opaque[] = {true, false, false, true, true, true, false, false, true, false, false, true};
  alignas(4) uint16_t source[std::size(opaque)];
  for (std::size_t k = 0; k < std::size(opaque); ++k) source[k] = uint16_t(0x1000 * (k + 1) | (opaque[k] ? 0x0020 : 0));
  for (int shift = 0; shift <= 1; ++shift) {
    for (int start = 0; start <= 3; ++start) {
      for (int count = 0; count <= 7; ++count) {
        SCOPED_TRACE(testing::Message() << "shift " << shift << " start " << start << " count " << count);
        alignas(4) uint16_t destination[10];
        std::fill(std::begin(destination), std::end(destination), BACKGROUND);
        fx2d::masked_copy(destination + start, source + start + shift, std::size_t(count));
        for (int i = 0; i < 10; ++i) {
          const bool copied = i >= start && i < start + count && opaque[i + shift];
          EXPECT_EQ(copied ? source[i + shift] : BACKGROUND, destination[i]) << "pixel " << i;
        }
      }
    }
  }
}

}  // namespace
