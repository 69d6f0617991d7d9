// The browser's canvas conversion (RGB565 frame to 8-bit RGBA) and the handheld's scaled
// region of the 640 x 480 screen.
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

// Each pixel of the frame its own value (row * 320 + column, never 0), so the panel says
// which frame pixel each of its pixels shows.
TEST(DisplayRegion, ShowsTheRegionOfTheCentredScreenScaledToThePanel) {
  std::vector<uint16_t> frame(common::FRAME_PIXELS);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t(i % 65535 + 1);
  std::vector<uint16_t> panel(common::FRAME_PIXELS + 1, 0xABCD);
  present_display_region(common::as_const_frame(frame.data()), panel.data());
  EXPECT_EQ(panel[common::FRAME_PIXELS], 0xABCD);  // nothing written past the panel

  // Screen pixel (sx, sy) of the 640 x 480 screen: the frame's where it lies, black around.
  auto screen = [&](int sx, int sy) -> uint16_t {
    const int fx = sx - CENTRED_LEFT, fy = sy - CENTRED_TOP;
    if (fx < 0 || fx >= common::FRAME_WIDTH || fy < 0 || fy >= common::FRAME_HEIGHT) return 0;
    return frame[std::size_t(fy * common::FRAME_WIDTH + fx)];
  };
  int mismatches = 0;
  for (int y = 0; y < common::FRAME_HEIGHT; ++y)
    for (int x = 0; x < common::FRAME_WIDTH; ++x) {
      const int sx = display_region.x + x * display_region.width / common::FRAME_WIDTH;
      const int sy = display_region.y + y * display_region.height / common::FRAME_HEIGHT;
      mismatches += panel[std::size_t(y * common::FRAME_WIDTH + x)] != screen(sx, sy);
    }
  EXPECT_EQ(mismatches, 0);
  // The border as the region has it: 10 screen columns on the left (9 panel columns), 20 rows above.
  const struct {
    int x, y;
    bool black;
  } edges[] = {{0, 0, true}, {8, 100, true}, {9, 100, false}, {100, 16, true}, {100, 17, false},
               {319, 100, true}, {100, 239, true}, {160, 120, false}};
  for (const auto& e : edges) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y);
    EXPECT_EQ(panel[std::size_t(e.y * common::FRAME_WIDTH + e.x)] == 0, e.black);
  }
}

}  // namespace
}  // namespace runtime
