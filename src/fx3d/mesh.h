// The object mesh: its file image (big-endian 32-bit words), loaded once at start-up, and the
// silhouette renderer that transforms it with the matrix it is given, projects it, culls back
// faces and fills the rest with 0 in a 320 x 240 image of 32-bit pixels. No SDL, no file access here:
// start-up reads the file and hands over its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/load_outcome.h"
#include "fx3d/halftone.h"
#include "fx3d/matrix.h"

namespace fx3d {

// Mesh words, in order: NV; x, y, z of each vertex (65536 = one model unit, y up); NF; three
// 0-based vertex indices per face. A face is front-facing (drawn) when its vertices run
// counter-clockwise as seen from the viewer, with y up.
inline constexpr size_t MESH_DATA_BYTES = 10000;
inline constexpr size_t MESH_DATA_WORDS = MESH_DATA_BYTES / 4;  // 2500
inline constexpr int32_t MESH_MAX_FILE_VERTICES = 832;         // 1 + 3 * 832 + 1 words <= 2500
inline constexpr int32_t MESH_MAX_VERTICES = 1000;             // capacity of the projection scratch
// A file coordinate must stay below 8 model units in magnitude so that its products with
// matrix entries of at most 4096 fit in 32 bits.
inline constexpr int32_t MESH_COORD_LIMIT = 524288;

inline constexpr int32_t MESH_TARGET_WIDTH = 320;
inline constexpr int32_t MESH_TARGET_HEIGHT = 240;

// Reverses the byte order of each of `count` consecutive words in place (b0 b1 b2 b3 become
// b3 b2 b1 b0). A count of 0 or less does nothing.
void swap_words32(uint32_t* words, int32_t count);

// A loaded mesh image in host order: the file's words as described above.
struct Mesh {
  std::array<int32_t, MESH_DATA_WORDS> words{};
};

// Start-up's mesh step on the file's bytes: copies at most 10000 of them into `mesh` (the
// rest zero), converts all 2500 words from big-endian, then checks the image. Refused, its
// reason in the outcome and `mesh` left all zero: a vertex count outside 1..832, a file
// shorter than its counts need (naming how many bytes it has and needs), a face count of 0,
// below 0 or one whose faces do not fit in 2500 words, a face index outside 0..NV-1, a
// coordinate of 8 model units (524288) or more in magnitude. An image with nothing to draw
// is refused: the show would cut no object out of its picture.
common::LoadOutcome mesh_load(const uint8_t* file_bytes, size_t size, Mesh& mesh);

// The bytes of a mesh file holding these words: each 32-bit word big-endian, as the file
// format stores it (for the generator, tests and seeds that write meshes).
std::vector<uint8_t> mesh_file_bytes(const std::vector<int32_t>& words);

// One projected vertex: screen column, screen row, depth z'.
struct ProjectedVertex {
  int32_t x;
  int32_t y;
  int32_t z;
};

// Marks a vertex whose transform or projection leaves the range the renderer's 32-bit
// arithmetic is defined for (|x'|, |y'| of 2^31 / 720 or more, depth 0, a screen coordinate
// beyond +-16383); the faces that use it are skipped.
inline constexpr int32_t PROJECTION_INVALID = INT32_MIN;
inline constexpr int32_t PROJECTION_LIMIT = 16383;

// Where a vertex lands: transformed by the first three rows of m (each product divided by
// 4096 on its own, truncating), then seen in perspective with focal length 720 about the
// screen centre, the depth taken as |z'| so a point behind the viewer maps like its mirror
// image. PROJECTION_INVALID in x and y when it leaves the range above.
ProjectedVertex project_vertex(const Matrix& m, int32_t x, int32_t y, int32_t z);

// A rectangle of target pixels, both ends included; empty when left > right or top > bottom.
struct ScreenBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
  bool empty() const { return left > right || top > bottom; }
};

// The renderer's working storage: each vertex's projection and each row's span ends. Every
// call rebuilds what it reads, so it carries nothing from one call to the next; whoever draws
// owns one (a run keeps it with the object scene), so two runs never draw through each other's.
struct MeshScratch {
  std::array<ProjectedVertex, MESH_MAX_VERTICES> projected;
  std::array<int32_t, MESH_TARGET_HEIGHT> span_left;
  std::array<int32_t, MESH_TARGET_HEIGHT> span_right;
};

// Draws the front faces of `mesh` (MESH_DATA_WORDS words, as Mesh::words) transformed by m
// into `target` (320 x 240 pixels, pitch 320) through `scratch`, writing 0 and nothing else;
// uncovered pixels keep their value. Whatever the words hold, it reads and writes only inside the two arrays:
// counts that do not fit draw nothing, faces with an index outside 0..NV-1 or a vertex out
// of range are skipped. Returns the box, cut to the target, of every vertex it projected
// within range: every pixel it wrote lies inside it (empty when it projected none).
ScreenBox mesh_draw(const int32_t* mesh, const Matrix& m, uint32_t* target, MeshScratch& scratch);
ScreenBox mesh_draw(const Mesh& mesh, const Matrix& m, uint32_t* target, MeshScratch& scratch);

// The same faces marked in `cover` instead of filled: the pixels mesh_draw would set to 0,
// on the rows the halftone samples (halftone_cover_span). Marks are added to what it holds.
ScreenBox mesh_draw_cover(const Mesh& mesh, const Matrix& m, HalftoneCover& cover, MeshScratch& scratch);

// The same on a word array of any length (up to MESH_MAX_VERTICES vertices), for meshes
// built in memory beyond the file's 2500 words.
ScreenBox mesh_draw(std::span<const int32_t> mesh, const Matrix& m, uint32_t* target, MeshScratch& scratch);

}  // namespace fx3d
