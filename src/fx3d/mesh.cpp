// Mesh image loading and the silhouette renderer. All per-frame work is integer; the only
// 64-bit arithmetic is the vertex transform, which lets any file word through without
// overflow and then decides whether the vertex is inside the range the rest is defined for.
#include "fx3d/mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "fx3d/fixed.h"

namespace fx3d {

namespace {

inline constexpr int32_t FOCAL_PX = 720;
inline constexpr int32_t CENTRE_X = 160;
inline constexpr int32_t CENTRE_Y = 120;
// Translation entries are 4.12 model units; the mesh counts 65536 per unit.
inline constexpr int32_t TRANSLATION_SCALE = FP16_ONE / FP12_ONE;  // 16
// |x'| and |y'| up to this keep their product with the focal length inside 32 bits.
inline constexpr int64_t VIEW_XY_LIMIT = INT32_MAX / FOCAL_PX;  // 2982616
// Span ends standing for "no coverage": outside any reachable 16.16 x (+-16383 pixels).
inline constexpr int32_t SPAN_NONE_LEFT = 100000000;
inline constexpr int32_t SPAN_NONE_RIGHT = -100000000;
// Last 16.16 position inside column 319.
inline constexpr int32_t SPAN_LAST_FP16 = MESH_TARGET_WIDTH * FP16_ONE - 1;  // 20971519
inline constexpr int32_t LAST_ROW = MESH_TARGET_HEIGHT - 1;

static_assert(2 * PROJECTION_LIMIT * int64_t{FP16_ONE} <= INT32_MAX,
              "edge positions and steps of on-range vertices must fit in 32 bits");
static_assert(2 * int64_t{2 * PROJECTION_LIMIT} * (2 * PROJECTION_LIMIT) <= INT32_MAX,
              "the culling cross product must fit in 32 bits");
static_assert(1 + 3 * MESH_MAX_FILE_VERTICES + 1 <= int32_t{MESH_DATA_WORDS} &&
              1 + 3 * (MESH_MAX_FILE_VERTICES + 1) + 1 > int32_t{MESH_DATA_WORDS});
static_assert(MESH_MAX_FILE_VERTICES <= MESH_MAX_VERTICES);

// Checks the converted image against the limits the renderer is built for; on refusal
// leaves the reason in `error`.
bool check_loaded_mesh(const int32_t* w, size_t file_bytes, common::LoadReason& error) {
  const int32_t nv = w[0];
  if (nv < 1 || nv > MESH_MAX_FILE_VERTICES) {
    std::snprintf(error.data(), error.size(), "mesh vertex count %d is outside 1..%d%s",
                  int(nv), int(MESH_MAX_FILE_VERTICES), nv == 0 ? " (no object to draw)" : "");
    return false;
  }
  // A file cut short would draw some other object, its missing words read as zero.
  const size_t count_end = (2 + 3 * size_t(nv)) * 4;
  if (file_bytes < count_end) {
    std::snprintf(error.data(), error.size(),
                  "mesh file has %lu bytes; its %d vertices and face count need %lu",
                  static_cast<unsigned long>(file_bytes), int(nv), static_cast<unsigned long>(count_end));
    return false;
  }
  for (int32_t i = 0; i < 3 * nv; ++i) {
    const int32_t c = w[1 + i];
    if (c >= MESH_COORD_LIMIT || c <= -MESH_COORD_LIMIT) {
      std::snprintf(error.data(), error.size(),
                    "mesh vertex %d has coordinate %d, beyond 8 model units", int(i / 3), int(c));
      return false;
    }
  }
  const int32_t face_count_at = 1 + 3 * nv;
  const int32_t nf = w[face_count_at];
  const int64_t words = int64_t{face_count_at} + 1 + 3 * int64_t{nf};
  if (nf < 0 || words > int64_t{MESH_DATA_WORDS}) {
    std::snprintf(error.data(), error.size(),
                  "mesh face count %d does not fit in %d words", int(nf), int(MESH_DATA_WORDS));
    return false;
  }
  if (nf == 0) {
    std::snprintf(error.data(), error.size(), "mesh has %d vertices but no faces (no object to draw)", int(nv));
    return false;
  }
  if (file_bytes < size_t(words) * 4) {
    std::snprintf(error.data(), error.size(), "mesh file has %lu bytes; its %d vertices and %d faces need %lu",
                  static_cast<unsigned long>(file_bytes), int(nv), int(nf), static_cast<unsigned long>(words * 4));
    return false;
  }
  for (int32_t i = 0; i < 3 * nf; ++i) {
    const int32_t index = w[face_count_at + 1 + i];
    if (index < 0 || index >= nv) {
      std::snprintf(error.data(), error.size(),
                    "mesh face %d uses vertex %d of %d", int(i / 3), int(index), int(nv));
      return false;
    }
  }
  return true;
}

}  // namespace

// Computed in 64 bits so no file word can overflow; a vertex whose results would overflow the
// renderer's 32-bit edge and span arithmetic is marked PROJECTION_INVALID instead of projected.
ProjectedVertex project_vertex(const Matrix& m, int32_t x, int32_t y, int32_t z) {
  const int64_t xv = fp12_mul_wide(x, m[0]) + fp12_mul_wide(y, m[1]) + fp12_mul_wide(z, m[2]) +
                     int64_t{TRANSLATION_SCALE} * m[3];
  const int64_t yv = fp12_mul_wide(x, m[4]) + fp12_mul_wide(y, m[5]) + fp12_mul_wide(z, m[6]) +
                     int64_t{TRANSLATION_SCALE} * m[7];
  const int64_t zv = fp12_mul_wide(x, m[8]) + fp12_mul_wide(y, m[9]) + fp12_mul_wide(z, m[10]) +
                     int64_t{TRANSLATION_SCALE} * m[11];
  constexpr ProjectedVertex invalid = {PROJECTION_INVALID, PROJECTION_INVALID, 0};
  if (xv > VIEW_XY_LIMIT || xv < -VIEW_XY_LIMIT || yv > VIEW_XY_LIMIT || yv < -VIEW_XY_LIMIT) {
    return invalid;
  }
  if (zv == 0 || zv > INT32_MAX || zv < -INT32_MAX) return invalid;
  const int32_t depth = int32_t(zv < 0 ? -zv : zv);
  const int32_t sx = (int32_t(xv) * FOCAL_PX) / depth + CENTRE_X;
  const int32_t sy = (-(int32_t(yv) * FOCAL_PX)) / depth + CENTRE_Y;
  if (sx > PROJECTION_LIMIT || sx < -PROJECTION_LIMIT || sy > PROJECTION_LIMIT ||
      sy < -PROJECTION_LIMIT) {
    return invalid;
  }
  return {sx, sy, int32_t(zv)};
}

namespace {

// Records one edge's x on every screen row it crosses, in 16.16 from the upper end point
// (no sub-pixel offset), the step truncated toward zero. Horizontal edges add nothing: the
// other two edges cover their row.
void walk_edge(const ProjectedVertex& p, const ProjectedVertex& q, MeshScratch& scratch) {
  if (p.y == q.y) return;
  const ProjectedVertex& top = p.y < q.y ? p : q;
  const ProjectedVertex& bottom = p.y < q.y ? q : p;
  if (bottom.y < 0 || top.y > LAST_ROW) return;
  const int32_t step = ((bottom.x - top.x) * FP16_ONE) / (bottom.y - top.y);
  int32_t x = top.x * FP16_ONE;
  int32_t y = top.y;
  if (y < 0) {
    // Rows above the screen in one step: the same x as adding the step once per row.
    x += step * -y;
    y = 0;
  }
  const int32_t y_end = std::min(bottom.y, LAST_ROW);
  for (;;) {
    scratch.span_left[y] = std::min(scratch.span_left[y], x);
    scratch.span_right[y] = std::max(scratch.span_right[y], x);
    // Stop before stepping past the last row: one more step can leave the 32-bit range.
    if (y == y_end) break;
    x += step;
    ++y;
  }
}

// Fills one triangle of on-range vertices: fill(y, x_first, x_last) for each row it covers,
// both span ends included and cut to the target.
template <typename Fill>
void fill_triangle(const ProjectedVertex& a, const ProjectedVertex& b, const ProjectedVertex& c,
                   MeshScratch& scratch, Fill& fill) {
  const int32_t ymin = std::min({a.y, b.y, c.y});
  const int32_t ymax = std::max({a.y, b.y, c.y});
  if (ymin > LAST_ROW || ymax < 0) return;
  const int32_t ya = std::max<int32_t>(ymin, 0);
  const int32_t yb = std::min(ymax, LAST_ROW);
  for (int32_t y = ya; y <= yb; ++y) {
    scratch.span_left[y] = SPAN_NONE_LEFT;
    scratch.span_right[y] = SPAN_NONE_RIGHT;
  }
  walk_edge(a, b, scratch);
  walk_edge(b, c, scratch);
  walk_edge(c, a, scratch);
  for (int32_t y = ya; y <= yb; ++y) {
    int32_t left = scratch.span_left[y];
    int32_t right = scratch.span_right[y];
    if (right < 0 || left > SPAN_LAST_FP16) continue;  // off either side, or no coverage
    left = std::max<int32_t>(left, 0);
    if (right > SPAN_LAST_FP16) right = (MESH_TARGET_WIDTH - 1) * FP16_ONE;
    const int32_t xa = left / FP16_ONE;
    const int32_t xb = right / FP16_ONE;
    if (xa <= xb) fill(y, xa, xb);
  }
}

// Draws the front faces of `mesh` transformed by m: fill(y, x_first, x_last) for each span
// (mesh_draw's contract); returns the box of every vertex it projected within range.
template <typename Fill>
ScreenBox draw_faces(std::span<const int32_t> mesh, const Matrix& m, MeshScratch& scratch, Fill& fill) {
  // Counts that do not fit the words given (or the projection scratch) draw nothing: the
  // loader refuses such files, this guards images built elsewhere.
  if (mesh.empty()) return {};
  const int32_t nv = mesh[0];
  if (nv < 0 || nv > MESH_MAX_VERTICES) return {};
  const size_t face_count_at = 1 + 3 * size_t(nv);
  if (face_count_at >= mesh.size()) return {};
  const int32_t nf = mesh[face_count_at];
  if (nf < 0 || size_t(nf) > (mesh.size() - face_count_at - 1) / 3) return {};

  // Every span filled runs between the x of two projected vertices, on rows between their y.
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  const int32_t* vertex = mesh.data() + 1;
  for (int32_t i = 0; i < nv; ++i, vertex += 3) {
    const ProjectedVertex v = project_vertex(m, vertex[0], vertex[1], vertex[2]);
    scratch.projected[i] = v;
    if (v.x == PROJECTION_INVALID) continue;  // never part of a drawn face
    left = std::min(left, v.x);
    right = std::max(right, v.x);
    top = std::min(top, v.y);
    bottom = std::max(bottom, v.y);
  }

  const int32_t* face = mesh.data() + face_count_at + 1;
  for (int32_t f = 0; f < nf; ++f, face += 3) {
    // Unsigned compares catch negative indices as well.
    const uint32_t i0 = uint32_t(face[0]);
    const uint32_t i1 = uint32_t(face[1]);
    const uint32_t i2 = uint32_t(face[2]);
    if (i0 >= uint32_t(nv) || i1 >= uint32_t(nv) || i2 >= uint32_t(nv)) continue;
    const ProjectedVertex& a = scratch.projected[i0];
    const ProjectedVertex& b = scratch.projected[i1];
    const ProjectedVertex& c = scratch.projected[i2];
    if (a.x == PROJECTION_INVALID || b.x == PROJECTION_INVALID || c.x == PROJECTION_INVALID) {
      continue;
    }
    // Back faces and zero-area faces have a cross product of 0 or less.
    const int32_t cross = (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x);
    if (cross <= 0) continue;
    fill_triangle(a, b, c, scratch, fill);
  }
  const ScreenBox box{std::max<int32_t>(left, 0), std::max<int32_t>(top, 0),
                      std::min<int32_t>(right, MESH_TARGET_WIDTH - 1), std::min<int32_t>(bottom, MESH_TARGET_HEIGHT - 1)};
  return box.empty() ? ScreenBox{} : box;
}

}  // namespace

void swap_words32(uint32_t* words, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t w = words[i];
    words[i] = (w >> 24) | ((w >> 8) & 0x0000FF00u) | ((w << 8) & 0x00FF0000u) | (w << 24);
  }
}

common::LoadOutcome mesh_load(const uint8_t* file_bytes, size_t size, Mesh& mesh) {
  common::LoadOutcome outcome;
  mesh.words.fill(0);
  const size_t used = std::min(size, MESH_DATA_BYTES);
  if (used > 0) std::memcpy(mesh.words.data(), file_bytes, used);
  // The file is big-endian; the swap is the conversion on the little-endian hosts we run on.
  if constexpr (std::endian::native == std::endian::little) {
    swap_words32(reinterpret_cast<uint32_t*>(mesh.words.data()), int32_t{MESH_DATA_WORDS});
  }
  if (!check_loaded_mesh(mesh.words.data(), size, outcome.reason)) {
    mesh.words.fill(0);  // a refused image must not be drawn by accident
    return outcome;
  }
  outcome.taken = true;
  return outcome;
}

ScreenBox mesh_draw(const Mesh& mesh, const Matrix& m, uint32_t* target, MeshScratch& scratch) {
  return mesh_draw(std::span<const int32_t>(mesh.words), m, target, scratch);
}

ScreenBox mesh_draw(const int32_t* mesh, const Matrix& m, uint32_t* target, MeshScratch& scratch) {
  return mesh_draw(std::span<const int32_t>(mesh, MESH_DATA_WORDS), m, target, scratch);
}

ScreenBox mesh_draw(std::span<const int32_t> mesh, const Matrix& m, uint32_t* target, MeshScratch& scratch) {
  assert(target != nullptr);
  auto fill = [target](int32_t y, int32_t x_first, int32_t x_last) {
    uint32_t* row = target + y * MESH_TARGET_WIDTH;
    std::fill(row + x_first, row + x_last + 1, 0u);
  };
  return draw_faces(mesh, m, scratch, fill);
}

ScreenBox mesh_draw_cover(const Mesh& mesh, const Matrix& m, HalftoneCover& cover, MeshScratch& scratch) {
  static_assert(MESH_TARGET_WIDTH == common::FRAME_WIDTH && MESH_TARGET_HEIGHT == common::FRAME_HEIGHT);
  auto fill = [&cover](int32_t y, int32_t x_first, int32_t x_last) { halftone_cover_span(cover, y, x_first, x_last); };
  return draw_faces(std::span<const int32_t>(mesh.words), m, scratch, fill);
}


std::vector<uint8_t> mesh_file_bytes(const std::vector<int32_t>& words) {
  std::vector<uint8_t> bytes;
  bytes.reserve(words.size() * 4);
  for (const int32_t word : words) {
    const auto u = uint32_t(word);
    bytes.insert(bytes.end(), {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
  }
  return bytes;
}

}  // namespace fx3d
