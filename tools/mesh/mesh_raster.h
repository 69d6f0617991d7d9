// A stand-alone copy of the show's silhouette arithmetic (4.12 matrix, |z| perspective with
// focal length 720 about (160, 120), back-face test on screen, span fill), so the tool can
// preview the mesh and the tests can check its winding without the show's libraries.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gun_mesh.h"

namespace tools {

inline constexpr int VIEW_WIDTH = 320;
inline constexpr int VIEW_HEIGHT = 240;
inline constexpr int VIEW_PIXELS = VIEW_WIDTH * VIEW_HEIGHT;

// Where the scene puts the object: translation in model units, then turns (radians) about
// Y and about Z, applied to a vertex as Z first, then Y, then the translation.
struct MeshPose {
  float x = 1.5f, y = -0.3f, z = -20.0f;
  float turn_y_rad = 0.0f;
  float turn_z_rad = 0.0f;
};

struct ScreenVertex {
  int32_t x, y, depth;
};

// The 12 used entries of the object matrix (rows 0..2, 4.12), built as the scene builds it.
std::array<int32_t, 12> mesh_pose_matrix(const MeshPose& pose);

// Transforms and projects one vertex exactly as the show does.
ScreenVertex mesh_project(const std::array<int32_t, 12>& m, const MeshVertex& v);

// The show's culling test: true when the face is drawn (its screen area is positive).
bool mesh_face_drawn(ScreenVertex p0, ScreenVertex p1, ScreenVertex p2);

// Sets cover[i] = 1 for every pixel the show would paint black; other pixels are left alone.
// With `both_sides` the culling is skipped (every non-degenerate face is filled). Returns the
// number of faces filled. The mesh must keep the show's limits (|coordinates| < 8 units,
// depth never 0).
int mesh_silhouette(const Mesh& mesh, const MeshPose& pose, std::span<uint8_t, VIEW_PIXELS> cover,
                    bool both_sides = false);

}  // namespace tools
