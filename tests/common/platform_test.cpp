// What the show's integer and float code takes from the machine, checked on whichever
// machine runs the tests: the desktop (x86-64) and the handheld's CPU family under qemu,
// where plain char is unsigned, long is 32 bits, there is no divide instruction and all
// floating point is done in software. Inputs pass through volatile storage so the target's
// own instructions and helper routines do the work, not the compiler's constant folding.
#include "common/frame.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace {

// The mesh loader byte-swaps big-endian words, and the work buffers are read as the 16-bit
// halves of 32-bit words: both are written for a little-endian machine, as is the handheld.
static_assert(std::endian::native == std::endian::little);
// A frame is passed by value everywhere: with its size in the type it is a bare pointer.
static_assert(sizeof(common::FrameBuffer) == sizeof(uint16_t*));
static_assert(common::FrameBuffer::extent == 76800 && common::FRAME_BYTES == 153600);
// Float expressions are evaluated in their own type (no x87 excess precision), so a table
// built in single precision holds the same values on every machine.
static_assert(FLT_EVAL_METHOD == 0);

template <typename T>
T opaque(T v) {
  volatile T held = v;
  return held;
}

// Sample bytes as a file read delivers them (plain char, whose signedness differs between
// the two machines), seen through int8_t, and scaled by a channel volume of 64 as a mixer does.
struct SampleCase { uint8_t byte; int32_t sample; int32_t scaled; };
constexpr SampleCase sample_cases[] = {
    {0x00, 0, 0}, {0x01, 1, 64}, {0x7F, 127, 8128}, {0x80, -128, -8192}, {0xC0, -64, -4096}, {0xFF, -1, -64},
};

TEST(Platform, SampleBytesReadAsSignedEightBit) {
  for (const auto& c : sample_cases) {
    SCOPED_TRACE(int{c.byte});
    char file_byte;
    std::memcpy(&file_byte, &c.byte, 1);
    const int8_t sample = static_cast<int8_t>(opaque(file_byte));
    EXPECT_EQ(c.sample, sample);
    EXPECT_EQ(c.scaled, sample * opaque(int32_t{64}));
  }
}

// 4.12 and 16.16 values: a right shift rounds toward minus infinity, a division toward
// zero, and the two differ exactly for negative values with a remainder. The 64-bit
// division is a library call on a 32-bit machine.
struct ShiftCase { int64_t value; int32_t shifted12; int32_t divided12; };
constexpr ShiftCase shift_cases[] = {
    {4096, 1, 1},          {4095, 0, 0},          {-1, -1, 0},
    {-4095, -1, 0},        {-4096, -1, -1},       {-4097, -2, -1},
    {-8191, -2, -1},       {-(int64_t{1} << 40), -(1 << 28), -(1 << 28)},
    {(int64_t{1} << 40) + 4095, 1 << 28, 1 << 28}, {-(int64_t{1} << 40) - 1, -(1 << 28) - 1, -(1 << 28)},
};

TEST(Platform, SignedShiftFloorsAndDivisionTruncates) {
  for (const auto& c : shift_cases) {
    SCOPED_TRACE(c.value);
    const int64_t v = opaque(c.value);
    EXPECT_EQ(c.shifted12, int32_t(v >> 12));
    EXPECT_EQ(c.divided12, int32_t(v / 4096));
    if (v >= INT32_MIN && v <= INT32_MAX) {
      const int32_t v32 = int32_t(v);
      EXPECT_EQ(c.shifted12, v32 >> 12);
      EXPECT_EQ(c.divided12, v32 / 4096);
    }
  }
}

// A 4.12 matrix entry times a 16.16 coordinate does not fit 32 bits, and long does not
// widen it on a 32-bit machine: int64_t does, on both.
TEST(Platform, FixedPointProductsWidenToSixtyFourBits) {
  const int32_t fp12 = opaque(int32_t{-4096 * 3 / 2});       // -1.5
  const int32_t fp16 = opaque(int32_t{200 << 16});            // 200.0
  EXPECT_EQ(int64_t{-300} << 28, int64_t{fp12} * fp16);
  EXPECT_EQ(-300 << 16, int32_t((int64_t{fp12} * fp16) >> 12));
}

// Conversions to int cut toward zero, on the soft-float routines of the ARM build too;
// a picture or table value formed in float keeps its integer part only.
struct TruncateCase { float value; int32_t whole; };
constexpr TruncateCase truncate_cases[] = {
    {0.99999994f, 0}, {-0.5f, 0}, {-1.5f, -1}, {2047.9998f, 2047}, {-2047.9998f, -2047},
    {255.99998f, 255}, {16777215.0f, 16777215}, {-2147483520.0f, -2147483520},
};

TEST(Platform, FloatToIntTruncatesTowardZero) {
  for (const auto& c : truncate_cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.whole, int32_t(opaque(c.value)));
    EXPECT_EQ(c.whole, int32_t(double(opaque(c.value))));
  }
}

// Single precision really is single: 2^24 + 1 is not a float (ties go to even), and a sum
// formed in float is rounded to float before the next step uses it.
TEST(Platform, FloatSumsRoundToSinglePrecision) {
  const float big = opaque(16777216.0f);
  const float one = opaque(1.0f);
  EXPECT_EQ(16777216, int32_t(big + one));
  EXPECT_EQ(16777220, int32_t(big + opaque(3.0f)));
  EXPECT_EQ(0.0f, (big + one) - big);
}

// 16-bit mix sums wrap when written as uint16_t and narrow modulo 2^16 into int16_t.
TEST(Platform, SixteenBitSumsWrap) {
  const uint16_t a = opaque(uint16_t{0xF000});
  const uint16_t b = opaque(uint16_t{0x2345});
  EXPECT_EQ(0x1345, uint16_t(a + b));
  EXPECT_EQ(-25536, int16_t(opaque(int32_t{40000})));
}

}  // namespace
