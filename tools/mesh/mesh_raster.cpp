// Silhouette preview with the show's integer arithmetic. Products are formed in 64 bits:
// inside the mesh limits every value is the one the 32-bit original computes.
#include "mesh_raster.h"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

using Matrix = std::array<int32_t, 16>;

constexpr int32_t FP12_ONE = 4096;

Matrix identity() { return {FP12_ONE, 0, 0, 0, 0, FP12_ONE, 0, 0, 0, 0, FP12_ONE, 0, 0, 0, 0, FP12_ONE}; }

// A := A x B, each product divided (toward zero) before the four are summed.
void multiply(Matrix& a, const Matrix& b) {
  // The sum goes into a separate matrix because `a` is still being read until the last entry is
  // done.
  Matrix t{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) t[4 * i + j] += int32_t(int64_t{a[4 * i + k]} * b[4 * k + j] / FP12_ONE);
  a = t;
}

struct Turn {
  int32_t co, si;
};

// The cast cuts toward zero: an angle of 0.4 has cosine 0.92106, times 4096 is 3772.66, stored as
// 3772.
Turn turn_entries(float angle) {
  return {int32_t(std::cos(angle) * 4096.0f), int32_t(std::sin(angle) * 4096.0f)};
}

}  // namespace

std::array<int32_t, 12> mesh_pose_matrix(const MeshPose& pose) {
  Matrix m = identity();
  m[3] = int32_t(float(m[3]) + pose.x * 4096.0f);
  m[7] = int32_t(float(m[7]) + pose.y * 4096.0f);
  m[11] = int32_t(float(m[11]) + pose.z * 4096.0f);
  const Turn ty = turn_entries(pose.turn_y_rad);
  Matrix ry = identity();
  ry[0] = ty.co, ry[2] = ty.si, ry[8] = -ty.si, ry[10] = ty.co;
  // Multiplying on the right makes the newest turn act on a vertex first, so Y comes before Z
  // here.
  multiply(m, ry);
  if (pose.turn_z_rad != 0.0f) {
    const Turn tz = turn_entries(pose.turn_z_rad);
    Matrix rz = identity();
    rz[0] = tz.co, rz[1] = -tz.si, rz[4] = tz.si, rz[5] = tz.co;
    multiply(m, rz);
  }
  std::array<int32_t, 12> rows{};
  std::copy_n(m.begin(), rows.size(), rows.begin());
  return rows;
}

ScreenVertex mesh_project(const std::array<int32_t, 12>& m, const MeshVertex& v) {
  // Coordinates times 4.12 entries over 4096 keep the file's scale; the translation needs the
  // factor 16 to reach it: 1.5 units is 6144 in the matrix and 98304 here.
  auto row = [&](int r) {
    return int64_t{v.x} * m[4 * r] / FP12_ONE + int64_t{v.y} * m[4 * r + 1] / FP12_ONE +
           int64_t{v.z} * m[4 * r + 2] / FP12_ONE + 16 * int64_t{m[4 * r + 3]};
  };
  const int64_t x = row(0), y = row(1), z = row(2);
  const int64_t d = z < 0 ? -z : z;
  // Depth must not be 0, as it divides. The minus turns y up into screen rows going down. In the
  // default pose the model's origin lands on (214, 130).
  return {int32_t(x * 720 / d + 160), int32_t(-(y * 720) / d + 120), int32_t(z)};
}

bool mesh_face_drawn(ScreenVertex p0, ScreenVertex p1, ScreenVertex p2) {
  const int64_t area = int64_t{p2.x - p0.x} * (p1.y - p0.y) - int64_t{p2.y - p0.y} * (p1.x - p0.x);
  return area > 0;
}

int mesh_silhouette(const Mesh& mesh, const MeshPose& pose, std::span<uint8_t, VIEW_PIXELS> cover,
                    bool both_sides) {
  const std::array<int32_t, 12> m = mesh_pose_matrix(pose);
  std::vector<ScreenVertex> screen;
  screen.reserve(mesh.vertices.size());
  for (const MeshVertex& v : mesh.vertices) screen.push_back(mesh_project(m, v));

  std::array<int64_t, VIEW_HEIGHT> span_left{}, span_right{};
  int filled = 0;
  for (const MeshFace& f : mesh.faces) {
    ScreenVertex p[3] = {screen[f.a], screen[f.b], screen[f.c]};
    if (!mesh_face_drawn(p[0], p[1], p[2])) {
      // Swapping two corners flips the sign of the area, so back faces pass and only zero-area
      // faces are still skipped.
      if (!both_sides || !mesh_face_drawn(p[0], p[2], p[1])) continue;
    }
    const int32_t ymin = std::min({p[0].y, p[1].y, p[2].y});
    const int32_t ymax = std::max({p[0].y, p[1].y, p[2].y});
    if (ymin > VIEW_HEIGHT - 1 || ymax < 0) continue;
    const int32_t ya = std::max(ymin, 0), yb = std::min(ymax, VIEW_HEIGHT - 1);
    // The spans are shared by all faces, so the rows this face uses are reset to an empty span
    // first.
    for (int32_t y = ya; y <= yb; ++y) span_left[y] = 100000000, span_right[y] = -100000000;
    for (int e = 0; e < 3; ++e) {
      ScreenVertex top = p[e], bottom = p[(e + 1) % 3];
      // A level edge would divide by zero below; the other two edges already include its end
      // points.
      if (top.y == bottom.y) continue;
      if (top.y > bottom.y) std::swap(top, bottom);
      int64_t x = int64_t{top.x} * 65536;
      const int64_t step = int64_t{bottom.x - top.x} * 65536 / (bottom.y - top.y);
      // Rows above the view are still stepped through, so x is right on reaching row 0.
      for (int32_t y = top.y; y <= bottom.y; ++y, x += step) {
        if (y > VIEW_HEIGHT - 1) break;
        if (y >= 0) span_left[y] = std::min(span_left[y], x), span_right[y] = std::max(span_right[y], x);
      }
    }
    for (int32_t y = ya; y <= yb; ++y) {
      int64_t l = span_left[y], r = span_right[y];
      // 20971519 is 320 * 65536 - 1, the last position inside column 319.
      if (r < 0 || l > 20971519) continue;
      l = std::max<int64_t>(l, 0);
      if (r > 20971519) r = 319 * 65536;
      for (int64_t x = l / 65536; x <= r / 65536; ++x) cover[std::size_t(y * VIEW_WIDTH + x)] = 1;
    }
    // A face whose rows are in view counts even if it lies wholly to the left or right.
    ++filled;
  }
  return filled;
}

}  // namespace tools
