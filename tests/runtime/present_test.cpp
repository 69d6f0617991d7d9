// The browser's canvas conversion: RGB565 frame to 8-bit RGBA.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "runtime/present.h"

namespace runtime {
namespace {

struct RgbaCase {
  uint16_t pixel;
  std::array<uint8_t, 4> rgba;
};

// Full fields give 255 and empty ones 0; the top bits of a field repeat into the low bits.
constexpr RgbaCase rgba_cases[] = {
    {0x0000, {0, 0, 0, 255}},        {0xFFFF, {255, 255, 255, 255}}, {0xF800, {255, 0, 0, 255}},
    {0x07E0, {0, 255, 0, 255}},      {0x001F, {0, 0, 255, 255}},     {0x8410, {132, 130, 132, 255}},
    {0x0821, {8, 4, 8, 255}},        {0x7BEF, {123, 125, 123, 255}},
};

TEST(FrameToRgba, WidensEachFieldAndIsOpaque) {
  std::vector<uint16_t> frame(common::FRAME_PIXELS, 0);
  for (std::size_t i = 0; i < std::size(rgba_cases); ++i) frame[i * 997] = rgba_cases[i].pixel;
  std::vector<uint8_t> rgba(common::FRAME_PIXELS * 4 + 4, 0xAB);  // one pixel more: must stay untouched
  frame_to_rgba(common::as_const_frame(frame.data()), rgba.data());
  for (std::size_t i = 0; i < std::size(rgba_cases); ++i) {
    const std::size_t at = i * 997 * 4;
    const std::array<uint8_t, 4> got{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    EXPECT_EQ(got, rgba_cases[i].rgba) << "pixel " << std::hex << rgba_cases[i].pixel;
  }
  EXPECT_EQ(rgba[common::FRAME_PIXELS * 4], 0xAB);
  EXPECT_EQ(rgba[(common::FRAME_PIXELS - 1) * 4 + 3], 255);
}

}  // namespace
}  // namespace runtime
