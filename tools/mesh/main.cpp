// make_gun_mesh OUT.bare [PREVIEW.png]: writes the show's mesh file and, if asked, a sheet of
// silhouettes as the object scene shows them (for review only; the show never reads it).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/part_file.h"
#include "files/png_writer.h"
#include "fx3d/mesh.h"
#include "gun_mesh.h"

namespace {

// Four columns by three rows of 320 x 240 views, each drawn by the show's renderer: the turn
// about Y as it runs during the scene (one radian per second), then two closer views with the
// late turn about Z.
bool write_preview(const char* path, const std::vector<int32_t>& words, std::string& error) {
  constexpr int view_w = fx3d::MESH_TARGET_WIDTH, view_h = fx3d::MESH_TARGET_HEIGHT;
  constexpr int columns = 4, rows = 3;
  constexpr int sheet_w = columns * view_w, sheet_h = rows * view_h;
  const tools::MeshPose poses[columns * rows] = {
      {.turn_y_rad = 0.0f},  {.turn_y_rad = 0.4f},  {.turn_y_rad = 0.8f},  {.turn_y_rad = 1.2f},
      {.turn_y_rad = 1.57f}, {.turn_y_rad = 2.0f},  {.turn_y_rad = 2.5f},  {.turn_y_rad = 3.14f},
      {.turn_y_rad = 3.8f},  {.turn_y_rad = 4.6f},
      {.y = -0.8f, .z = -12.0f, .turn_y_rad = 5.3f, .turn_z_rad = 0.3f},
      {.y = -2.0f, .z = -18.0f, .turn_y_rad = 6.0f, .turn_z_rad = 1.5f},
  };
  std::vector<uint8_t> sheet(std::size_t(sheet_w) * sheet_h * 3);
  std::vector<uint32_t> view(std::size_t(view_w) * view_h);
  fx3d::MeshScratch scratch;
  for (int panel = 0; panel < columns * rows; ++panel) {
    // The renderer writes 0 where the object is and leaves every other pixel alone.
    std::fill(view.begin(), view.end(), 0xFFFFFFFFu);
    fx3d::mesh_draw(words, tools::mesh_pose_matrix(poses[panel]), view.data(), scratch);
    const int ox = (panel % columns) * view_w, oy = (panel / columns) * view_h;
    for (int y = 0; y < view_h; ++y) {
      for (int x = 0; x < view_w; ++x) {
        const bool edge = x == 0 || y == 0;
        const uint8_t v = edge ? 90 : view[std::size_t(y * view_w + x)] == 0 ? 0 : uint8_t(200 + y / 8);
        uint8_t* px = &sheet[(std::size_t(oy + y) * sheet_w + ox + x) * 3];
        px[0] = px[1] = px[2] = v;
      }
    }
  }
  return tools::write_png_file(path, sheet, sheet_w, sheet_h, tools::PngColour::rgb, tools::PNG_SMALLEST, error);
}

}  // namespace

int main(int argc, char** argv) {
  fx3d::Mesh loaded_mesh;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUT.bare [PREVIEW.png]\n", argv[0]);
    return 2;
  }
  const tools::Mesh mesh = tools::gun_mesh();
  const std::vector<int32_t> words = tools::mesh_words(mesh);
  const std::vector<uint8_t> bytes = fx3d::mesh_file_bytes(words);
  // The show's own loader decides: a file it would refuse at start-up is never written.
  if (const common::LoadOutcome loaded = fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh); !loaded) {
    std::fprintf(stderr, "the show would refuse this mesh: %s\n", loaded.why());
    return 1;
  }
  std::string error;
  if (!tools::write_file_whole(argv[1], bytes, error) || (argc == 3 && !write_preview(argv[2], words, error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu vertices, %zu faces, %zu words\n", argv[1], mesh.vertices.size(), mesh.faces.size(),
              bytes.size() / 4);
  return 0;
}
