// Object matrix set-up. The per-vertex use of the matrix lives in mesh.cpp.
#include "fx3d/matrix.h"

#include <cmath>

#include "fx3d/fixed.h"

namespace fx3d {

namespace {

constexpr Matrix identity = MATRIX_IDENTITY;
static_assert(identity[0] == FP12_ONE && identity[15] == FP12_ONE);

// The entries of one rotation: cosine, sine and the negated sine, each its own truncated
// float product (the last is trunc(sin * -4096), which equals -si).
struct RotationEntries {
  int32_t co;
  int32_t si;
  int32_t minus_si;
};

RotationEntries rotation_entries(float angle_rad) {
  const float c = std::cos(angle_rad);
  const float s = std::sin(angle_rad);
  return {float_to_i32_trunc(c * 4096.0f), float_to_i32_trunc(s * 4096.0f),
          float_to_i32_trunc(s * -4096.0f)};
}

int32_t add_translation(int32_t entry, float units) {
  return float_to_i32_trunc(float(entry) + units * 4096.0f);
}

}  // namespace

void matrix_reset(Matrix& m) { m = identity; }

void matrix_translate(Matrix& m, float x, float y, float z) {
  m[3] = add_translation(m[3], x);
  m[7] = add_translation(m[7], y);
  m[11] = add_translation(m[11], z);
}

void matrix_multiply(Matrix& a, const Matrix& b) {
  Matrix temp{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      int64_t sum = 0;
      for (int k = 0; k < 4; ++k) sum += fp12_mul_wide(a[4 * i + k], b[4 * k + j]);
      temp[4 * i + j] = saturate_i32(sum);
    }
  }
  a = temp;
}

void matrix_rotate_z(Matrix& m, float angle_rad) {
  const RotationEntries r = rotation_entries(angle_rad);
  Matrix rot = identity;
  rot[0] = r.co;
  rot[1] = r.minus_si;
  rot[4] = r.si;
  rot[5] = r.co;
  matrix_multiply(m, rot);
}

void matrix_rotate_y(Matrix& m, float angle_rad) {
  const RotationEntries r = rotation_entries(angle_rad);
  Matrix rot = identity;
  rot[0] = r.co;
  rot[2] = r.si;
  rot[8] = r.minus_si;
  rot[10] = r.co;
  matrix_multiply(m, rot);
}

void matrix_rotate_x(Matrix& m, float angle_rad) {
  const RotationEntries r = rotation_entries(angle_rad);
  Matrix rot = identity;
  rot[5] = r.co;
  rot[6] = r.minus_si;
  rot[9] = r.si;
  rot[10] = r.co;
  matrix_multiply(m, rot);
}

}  // namespace fx3d
