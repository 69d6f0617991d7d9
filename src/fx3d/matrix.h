// The object transform and the operations that set it up each frame of the mesh scene:
// reset, translate, rotate. Each works on the matrix it is given; the show keeps its object
// matrix in its run state. Integer 4.12 fixed point; floats only where an angle or a
// translation enters. No SDL here.
#pragma once

#include <array>
#include <cstdint>

namespace fx3d {

// 4 rows of 4 entries in 4.12, row by row: entry (row i, column j) at 4 * i + j. Points are
// column vectors multiplied on the right. Positions 3, 7 and 11 hold the translation; row 3
// stays (0, 0, 0, 4096) under every operation here.
using Matrix = std::array<int32_t, 16>;

inline constexpr Matrix MATRIX_IDENTITY = {4096, 0, 0, 0,  //
                                           0, 4096, 0, 0,  //
                                           0, 0, 4096, 0,  //
                                           0, 0, 0, 4096};

// m := identity.
void matrix_reset(Matrix& m);

// Adds (x, y, z) model units to the translation column: each entry goes through float, gets
// the argument times 4096 added in single precision, and is truncated toward zero. Adds to
// what is there; after a reset it sets the column. Sums beyond the 32-bit range saturate.
void matrix_translate(Matrix& m, float x, float y, float z);

// a := a x b in 4.12: every product a(i,k) * b(k,j) is divided by 4096 on its own, truncating
// toward zero, before the four are added. b is unchanged; a and b may be the same matrix.
// Sums beyond the 32-bit range (never reached by rotations and translations below 128 model
// units) saturate instead of wrapping.
void matrix_multiply(Matrix& a, const Matrix& b);

// m := m x R(angle). Entries are trunc(cos * 4096) and trunc(sin * 4096)
// in single precision, no renormalisation. Each rotation multiplies on the right, so the last
// one applied acts first on a vertex.
void matrix_rotate_x(Matrix& m, float angle_rad);
void matrix_rotate_y(Matrix& m, float angle_rad);
void matrix_rotate_z(Matrix& m, float angle_rad);

}  // namespace fx3d
