// The show's object: a stylised ray-gun built from closed parts, its words in the show's mesh
// format, and the scene's poses as the show's object matrix. Pure code, no file access; the
// drawing is the show's own renderer (fx3d::mesh_draw), so the tool previews and the tests
// check exactly what the scene will cut out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fx3d/fixed.h"
#include "fx3d/matrix.h"

namespace tools {

inline constexpr int32_t MESH_UNIT = fx3d::FP16_ONE;  // one model unit in file coordinates

struct MeshVertex {
  int32_t x, y, z;  // MESH_UNIT per model unit; y up, the barrel along +x
};

struct MeshFace {
  int32_t a, b, c;  // counter-clockwise seen from outside: (b - a) x (c - a) points outward
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
};

// The gun, about 5.0 x 2.9 x 1.4 model units (barrel along +x, y up), centred on the origin
// (its bounding box centre, to a 1/16 unit, before scaling). Every part is closed and wound
// outward, so the renderer's culling keeps the faces turned to the viewer. Same result on
// every call.
Mesh gun_mesh();

// The mesh as the show's words, host order: NV, x y z of each vertex, NF, a b c of each face
// (2 + 3 NV + 3 NF words, no padding). fx3d::mesh_file_bytes makes the file of them;
// fx3d::mesh_draw draws them.
std::vector<int32_t> mesh_words(const Mesh& mesh);

// Where the object scene puts the object: translation in model units, then turns (radians)
// about Y and, late in the scene, about Z.
struct MeshPose {
  float x = 1.5f, y = -0.3f, z = -20.0f;
  float turn_y_rad = 0.0f;
  float turn_z_rad = 0.0f;
};

// The object matrix for a pose, set up with the show's matrix operations in the scene's
// order (reset, translate, rotate about Y, then about Z when that turn is not 0), so a
// vertex is turned about Z first, then about Y, then moved.
fx3d::Matrix mesh_pose_matrix(const MeshPose& pose);

}  // namespace tools
