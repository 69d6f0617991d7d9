// The mesh target: the loader's checks and one draw of what they accept. No SDL here.
#include "targets.h"

#include <array>
#include <vector>

#include "fx3d/matrix.h"
#include "fx3d/mesh.h"

namespace fuzz {
namespace {

// The renderer only ever writes 0, so what the target held before never matters and it need
// not be refilled per input. A static array has a guard zone behind it like a heap block.
std::array<uint32_t, std::size_t(fx3d::MESH_TARGET_WIDTH) * fx3d::MESH_TARGET_HEIGHT> target;
fx3d::MeshScratch scratch;

}  // namespace

void mesh_input(const uint8_t* data, std::size_t size) {
  fx3d::Mesh loaded_mesh;
  const std::vector<uint8_t> bytes(data, data + size);
  if (!fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh)) return;
  // The object scene's last placement, 7 model units in front of the viewer: with coordinates
  // of up to 8 units, vertices land on both sides of the viewer's plane and on it.
  fx3d::Matrix m = fx3d::MATRIX_IDENTITY;
  fx3d::matrix_translate(m, 1.5f, -0.3f, -7.0f);
  fx3d::matrix_rotate_y(m, 2.5f);
  fx3d::matrix_rotate_z(m, 0.4f);
  fx3d::mesh_draw(loaded_mesh.words.data(), m, target.data(), scratch);
}

}  // namespace fuzz
