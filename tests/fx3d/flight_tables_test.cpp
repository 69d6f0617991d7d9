#include "fx3d/flight_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using fx3d::flight_tables_init;

class FlightTables : public ::testing::Test {
 protected:
  void SetUp() override { flight_tables_init(*built); }
  const fx3d::FlightTables& flight_tables() const { return *built; }
  std::unique_ptr<fx3d::FlightTables> built = std::make_unique<fx3d::FlightTables>();
};

struct SpiralCase {
  int j;
  int32_t x;
  int32_t y;
};
// The spiral stays at the origin until the y radius reaches one pixel at step 58. Step 1819
// is where single precision matters: formed in double, x would truncate to 411.
constexpr SpiralCase spiral_cases[] = {
    {0, 0, 0},          {1, 0, 0},           {57, 0, 0},           {58, 0, 1},
    {100, -2, 3},       {500, -104, -45},    {1000, 204, 304},     {1819, 412, -1068},
};

TEST_F(FlightTables, SpiralTellingSteps) {
  for (const auto& c : spiral_cases) {
    SCOPED_TRACE(c.j);
    EXPECT_EQ(c.x, flight_tables().spiral_x[c.j]);
    EXPECT_EQ(c.y, flight_tables().spiral_y[c.j]);
  }
}

TEST_F(FlightTables, SpiralIsStillForTheFirst58Steps) {
  for (int j = 0; j < 58; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(0, flight_tables().spiral_x[j]);
    EXPECT_EQ(0, flight_tables().spiral_y[j]);
  }
}

TEST_F(FlightTables, SpiralSpan) {
  const auto& t = flight_tables();
  const auto [min_x, max_x] = std::minmax_element(t.spiral_x.begin(), t.spiral_x.end());
  const auto [min_y, max_y] = std::minmax_element(t.spiral_y.begin(), t.spiral_y.end());
  EXPECT_EQ(-2087, *min_x);
  EXPECT_EQ(1778, *max_x);
  EXPECT_EQ(-1089, *min_y);
  EXPECT_EQ(1286, *max_y);
}

struct ScaleCase {
  int j;
  int32_t scale;
};
// 65536 * 512 / (512 - j), truncated; 1.0 at rest, 2.0 half-way, 512.0 at the nearest step.
constexpr ScaleCase scale_cases[] = {
    {0, 65536}, {1, 65664}, {256, 131072}, {510, 16777216}, {511, 33554432},
    {512, -655360000}, {2047, -655360000},
};

TEST_F(FlightTables, DepthScale) {
  for (const auto& c : scale_cases) {
    SCOPED_TRACE(c.j);
    EXPECT_EQ(c.scale, flight_tables().depth_scale[c.j]);
  }
}

struct RampCase {
  int k;
  int i;
  uint32_t entry;
};
constexpr RampCase ramp_cases[] = {
    {0, 0, 0x0000},
    {0, 128, 0x8410},    // 16 in every field
    {0, 255, 0xFFDF},    // full but for the lowest green bit
    {127, 0, 0xF8C3},    // red min(254, 255) >> 3 = 31; grey 31 >> 3 = 3
    {127, 255, 0xFFDF},
    {32, 0, 0x4041},     // red 64 >> 3 = 8, grey 8 >> 3 = 1
    {4, 7, 0x0841},      // red 15 >> 3 = 1, grey 8 >> 3 = 1
    {4, 6, 0x0800},      // red 14 >> 3 = 1, grey 7 >> 3 = 0
};

TEST_F(FlightTables, PaletteRamps) {
  for (const auto& c : ramp_cases) {
    SCOPED_TRACE(::testing::Message() << "k " << c.k << " i " << c.i);
    EXPECT_EQ(c.entry, flight_tables().palette_ramps[c.k][c.i]);
  }
}

TEST_F(FlightTables, RampsNeverSetTheLowestGreenBitNorTheHighHalf) {
  for (const auto& ramp : flight_tables().palette_ramps) {
    for (uint32_t entry : ramp) ASSERT_EQ(0u, entry & 0xFFFF0020u);
  }
}

struct WaveCase {
  int m;
  int value;
};
constexpr WaveCase wave_cases[] = {
    {0, 0}, {239, 0}, {240, 0}, {241, 0}, {242, 1}, {250, 5}, {300, 32}, {350, 44}, {354, 45},
    {360, 45}, {366, 45}, {400, 38}, {450, 14}, {469, 1}, {470, 0}, {599, 0}, {600, 0}, {2047, 0},
};

TEST_F(FlightTables, PaletteWaveTellingValues) {
  for (const auto& c : wave_cases) {
    SCOPED_TRACE(c.m);
    EXPECT_EQ(c.value, flight_tables().palette_wave[c.m]);
  }
}

TEST_F(FlightTables, PaletteWavePeaksAt45AndIsZeroOutside242To469) {
  const auto& wave = flight_tables().palette_wave;
  EXPECT_EQ(45, *std::max_element(wave.begin(), wave.end()));
  for (int m = 0; m < int(wave.size()); ++m) {
    SCOPED_TRACE(m);
    if (m < 242 || m > 469) {
      EXPECT_EQ(0, wave[m]);
    } else {
      EXPECT_GE(wave[m], 1);
    }
  }
}

}  // namespace
