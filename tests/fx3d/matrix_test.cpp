// Object matrix: translation truncation, rotation entries, the per-product truncation of the
// multiply and the order in which rotations act.
#include "fx3d/matrix.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using fx3d::Matrix;

constexpr Matrix identity = {4096, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096};
static_assert(identity == fx3d::MATRIX_IDENTITY);

// cos(1.0f) = 0.5403023 and sin(1.0f) = 0.8414710; times 4096: 2213.08 and 3446.67.
constexpr int32_t co1 = 2213;
constexpr int32_t si1 = 3446;

TEST(Matrix, ResetGivesIdentity) {
  Matrix model = identity;
  fx3d::matrix_translate(model, 3.0f, 4.0f, 5.0f);
  fx3d::matrix_rotate_y(model, 0.7f);
  fx3d::matrix_reset(model);
  EXPECT_EQ(identity, model);
}

struct TranslateCase {
  float x, y, z;
  int32_t times;  // calls without a reset in between
  int32_t e3, e7, e11;
};
constexpr TranslateCase translate_cases[] = {
    // -0.3f * 4096 = -1228.8: truncated toward zero, not floored to -1229.
    {1.5f, -0.3f, -20.0f, 1, 6144, -1228, -81920},
    // The second call adds to the stored -1228: -1228 - 1228.8 = -2456.8 -> -2456.
    {1.5f, -0.3f, -20.0f, 2, 12288, -2456, -163840},
    {0.0f, 0.0f, 0.0f, 1, 0, 0, 0},
    {-0.0001f, 0.0001f, 0.25f, 1, 0, 0, 1024},
    // 2^24 units would be 2^36 in the entry: saturates instead of overflowing the cast.
    {16777216.0f, -16777216.0f, 0.0f, 1, 2147483647, -2147483647 - 1, 0},
};

TEST(Matrix, TranslateTruncatesTowardZeroAndAdds) {
  Matrix model = identity;
  for (const auto& c : translate_cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z << " x" << c.times);
    fx3d::matrix_reset(model);
    for (int32_t i = 0; i < c.times; ++i) fx3d::matrix_translate(model, c.x, c.y, c.z);
    Matrix expected = identity;
    expected[3] = c.e3;
    expected[7] = c.e7;
    expected[11] = c.e11;
    EXPECT_EQ(expected, model);
  }
}

TEST(Matrix, ZeroTranslationAndZeroRotationLeaveMatrixBitIdentical) {
  Matrix model = identity;
  fx3d::matrix_translate(model, 1.5f, -0.3f, -20.0f);
  fx3d::matrix_rotate_y(model, 1.0f);
  const Matrix before = model;
  fx3d::matrix_translate(model, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(before, model);
  fx3d::matrix_rotate_z(model, 0.0f);
  EXPECT_EQ(before, model);
  fx3d::matrix_rotate_x(model, 0.0f);
  EXPECT_EQ(before, model);
}

struct RotateCase {
  const char* name;
  void (*rotate)(Matrix&, float);
  float angle_rad;
  Matrix expected;  // identity x R
};
const RotateCase rotate_cases[] = {
    // cos of the float nearest pi/2 is about -4.4e-8: times 4096 truncates to 0.
    {"y pi/2", fx3d::matrix_rotate_y, std::numbers::pi_v<float> / 2,
     {0, 0, 4096, 0, 0, 4096, 0, 0, -4096, 0, 0, 0, 0, 0, 0, 4096}},
    {"y 1", fx3d::matrix_rotate_y, 1.0f,
     {co1, 0, si1, 0, 0, 4096, 0, 0, -si1, 0, co1, 0, 0, 0, 0, 4096}},
    {"z 1", fx3d::matrix_rotate_z, 1.0f,
     {co1, -si1, 0, 0, si1, co1, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096}},
    {"x 1", fx3d::matrix_rotate_x, 1.0f,
     {4096, 0, 0, 0, 0, co1, -si1, 0, 0, si1, co1, 0, 0, 0, 0, 4096}},
    // A negative angle: si = trunc(-3446.67) = -3446, and the negated entry is +3446.
    {"z -1", fx3d::matrix_rotate_z, -1.0f,
     {co1, si1, 0, 0, -si1, co1, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096}},
    {"z 0", fx3d::matrix_rotate_z, 0.0f, identity},
};

TEST(Matrix, RotationBuildersPlaceTruncatedEntries) {
  Matrix model = identity;
  for (const auto& c : rotate_cases) {
    SCOPED_TRACE(c.name);
    fx3d::matrix_reset(model);
    c.rotate(model, c.angle_rad);
    EXPECT_EQ(c.expected, model);
  }
}

TEST(Matrix, RotationOnTheRightKeepsTranslationColumn) {
  Matrix model = identity;
  fx3d::matrix_translate(model, 1.5f, -0.3f, -20.0f);
  fx3d::matrix_rotate_y(model, std::numbers::pi_v<float> / 2);
  const Matrix expected = {0, 0, 4096, 6144, 0, 4096, 0, -1228, -4096, 0, 0, -81920, 0, 0, 0, 4096};
  EXPECT_EQ(expected, model);
}

TEST(Matrix, LastRotationActsFirstOnAVertex) {
  Matrix model = identity;
  // Ry(pi/2) x Rz(pi/2): x goes to y under Rz and stays there under Ry, so column 0 is
  // (0, 4096, 0). Rz x Ry would turn x to -z first and keep it there: (0, 0, -4096).
  fx3d::matrix_reset(model);
  fx3d::matrix_rotate_y(model, std::numbers::pi_v<float> / 2);
  fx3d::matrix_rotate_z(model, std::numbers::pi_v<float> / 2);
  const Matrix expected = {0, 0, 4096, 0, 4096, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 0, 4096};
  EXPECT_EQ(expected, model);
}

struct MultiplyCase {
  int32_t a;  // A(0,0); the rest of A is the identity's
  int32_t b;  // B(0,0)
  int32_t product;
};
constexpr MultiplyCase multiply_cases[] = {
    {-1, 1, 0},          // -1/4096 truncates to 0
    {-1, 4095, 0},       // -4095/4096 still 0; a shift would give -1
    {-1, 4096, -1},      // exactly -1
    {-2, 4095, -1},      // -1.9998 -> -1; a shift would give -2
    {-4097, 4096, -4097},
    {3, 4095, 2},        // 12285/4096 = 2.999 -> 2
    {4096, 4096, 4096},  // 1.0 x 1.0 is exact
};

TEST(Matrix, MultiplyTruncatesEachProductTowardZero) {
  for (const auto& c : multiply_cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
    Matrix a = identity;
    Matrix b = identity;
    a[0] = c.a;
    b[0] = c.b;
    const Matrix b_before = b;
    fx3d::matrix_multiply(a, b);
    Matrix expected = identity;
    expected[0] = c.product;
    EXPECT_EQ(expected, a);
    EXPECT_EQ(b_before, b);
  }
}

TEST(Matrix, MultiplyDividesBeforeSumming) {
  // Row (-1, -1, -1, -1) times a column of 4095s: four products of -4095, each 0, so 0.
  // Dividing the sum -16380 once would give -3.
  Matrix a{};
  a[0] = a[1] = a[2] = a[3] = -1;
  Matrix b{};
  b[0] = b[4] = b[8] = b[12] = 4095;
  fx3d::matrix_multiply(a, b);
  EXPECT_EQ(0, a[0]);
  // Row (3, 3, 0, 0) times (4095, 4095): 2 + 2 = 4, where the sum at once gives 5.
  Matrix c{};
  c[0] = c[1] = 3;
  fx3d::matrix_multiply(c, b);
  EXPECT_EQ(4, c[0]);
}

TEST(Matrix, MultiplyWithItselfUsesTheOldEntries) {
  Matrix model = identity;
  // Rz(pi/2) squared is a half turn: diagonal (-4096, -4096, 4096).
  fx3d::matrix_reset(model);
  fx3d::matrix_rotate_z(model, std::numbers::pi_v<float> / 2);
  Matrix m = model;
  fx3d::matrix_multiply(m, m);
  const Matrix expected = {-4096, 0, 0, 0, 0, -4096, 0, 0, 0, 0, 4096, 0, 0, 0, 0, 4096};
  EXPECT_EQ(expected, m);
}

TEST(Matrix, HugeEntriesSaturateInsteadOfOverflowing) {
  // Entries far outside anything a rotation or translation makes: the products and sums
  // exceed 32 bits. Saturated, with no undefined behaviour for the sanitizer to report.
  Matrix a{};
  a.fill(2147483647);
  Matrix b{};
  b.fill(2147483647);
  fx3d::matrix_multiply(a, b);
  EXPECT_EQ(2147483647, a[0]);
  Matrix c{};
  c.fill(-2147483647 - 1);
  fx3d::matrix_multiply(c, b);
  EXPECT_EQ(-2147483647 - 1, c[5]);
}

}  // namespace
