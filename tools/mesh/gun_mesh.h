// The show's object: a stylised ray-gun built from closed parts, and its file image
// (big-endian 32-bit words: NV, NV vertices, NF, NF faces). Pure code, no file access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

inline constexpr int32_t MESH_UNIT = 65536;            // one model unit in file coordinates
inline constexpr std::size_t MESH_MAX_WORDS = 2500;    // what the show's mesh buffer holds
inline constexpr std::size_t MESH_MAX_VERTICES = 832;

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
// (its bounding box centre, to a 1/16 unit, before scaling). Every part is closed and wound outward, so the renderer's culling
// keeps the faces turned to the viewer. Same result on every call.
Mesh gun_mesh();

// The file image: 2 + 3 NV + 3 NF words, each most significant byte first, no header.
std::vector<uint8_t> mesh_file_bytes(const Mesh& mesh);

}  // namespace tools
