// The gun mesh: file form and limits, closure and winding, and its silhouette as the
// object scene shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "fx3d/matrix.h"
#include "fx3d/mesh.h"
#include "gun_mesh.h"
#include "mesh_raster.h"

namespace {

using tools::Mesh;
using tools::MESH_UNIT;

const Mesh& gun() {
  static const Mesh mesh = tools::gun_mesh();
  return mesh;
}

std::vector<uint8_t> silhouette(const Mesh& mesh, const tools::MeshPose& pose) {
  std::vector<uint8_t> cover(tools::VIEW_PIXELS, 0);
  tools::mesh_silhouette(mesh, pose, std::span<uint8_t, tools::VIEW_PIXELS>(cover));
  return cover;
}

TEST(GunMesh, FitsTheShowsBufferAndCoordinateRange) {
  const Mesh& mesh = gun();
  const std::size_t words = 2 + 3 * mesh.vertices.size() + 3 * mesh.faces.size();
  EXPECT_LE(mesh.vertices.size(), 832u);
  EXPECT_LE(words, 2500u);
  EXPECT_EQ(tools::mesh_file_bytes(mesh).size(), 4 * words);
  EXPECT_GT(mesh.faces.size(), 100u);
  // The renderer's products are defined below 8 units; half of that leaves room to spare.
  for (const tools::MeshVertex& v : mesh.vertices) {
    for (int32_t c : {v.x, v.y, v.z}) ASSERT_LT(std::abs(c), 4 * MESH_UNIT);
  }
  for (const tools::MeshFace& f : mesh.faces) {
    for (int32_t i : {f.a, f.b, f.c}) {
      ASSERT_GE(i, 0);
      ASSERT_LT(i, int32_t(mesh.vertices.size()));
    }
    ASSERT_TRUE(f.a != f.b && f.b != f.c && f.c != f.a);
  }
}

// Closed and consistently wound: every edge a -> b of a face is met once, and b -> a once,
// by another face.
TEST(GunMesh, EveryEdgeIsSharedByTwoFacesInOppositeDirections) {
  std::map<std::pair<int32_t, int32_t>, int> directed;
  for (const tools::MeshFace& f : gun().faces) {
    ++directed[{f.a, f.b}];
    ++directed[{f.b, f.c}];
    ++directed[{f.c, f.a}];
  }
  for (const auto& [edge, count] : directed) {
    SCOPED_TRACE(testing::Message() << edge.first << " -> " << edge.second);
    EXPECT_EQ(count, 1);
    const auto back = directed.find({edge.second, edge.first});
    ASSERT_NE(back, directed.end());
    EXPECT_EQ(back->second, 1);
  }
}

// Outward winding: each connected part (parts may overlap) encloses a positive volume.
TEST(GunMesh, EveryPartIsWoundOutward) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  const Mesh& mesh = gun();
  std::vector<int32_t> root(mesh.vertices.size());
  std::iota(root.begin(), root.end(), 0);
  auto find = [&root](int32_t i) {
    while (root[std::size_t(i)] != i) i = root[std::size_t(i)] = root[std::size_t(root[std::size_t(i)])];
    return i;
  };
  for (const tools::MeshFace& f : mesh.faces) {
    root[std::size_t(find(f.b))] = find(f.a);
    root[std::size_t(find(f.c))] = find(f.a);
  }
  std::map<int32_t, double> volume6;  // six times the signed volume, in model units cubed
  for (const tools::MeshFace& f : mesh.faces) {
    auto unit = [&mesh](int32_t i, int axis) {
      const tools::MeshVertex& v = mesh.vertices[std::size_t(i)];
      return double(axis == 0 ? v.x : axis == 1 ? v.y : v.z) / MESH_UNIT;
    };
    const double ax = unit(f.a, 0), ay = unit(f.a, 1), az = unit(f.a, 2);
    const double bx = unit(f.b, 0), by = unit(f.b, 1), bz = unit(f.b, 2);
    const double cx = unit(f.c, 0), cy = unit(f.c, 1), cz = unit(f.c, 2);
    volume6[find(f.a)] += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
  }
  EXPECT_GE(volume6.size(), 3u);  // body, grip, trigger guard at least
  for (const auto& [part, v6] : volume6) {
    SCOPED_TRACE(part);
    EXPECT_GT(v6 / 6.0, 0.001);
  }
}

// Hand-worked projections at distance 20 (36 pixels per unit about (160, 120)), and the cull
// rule on a triangle wound counter-clockwise as seen by the viewer.
TEST(MeshRaster, ProjectsAndCullsAsTheShow) {
  const tools::MeshPose pose{.x = 0.0f, .y = 0.0f, .z = -20.0f};
  const auto m = tools::mesh_pose_matrix(pose);
  struct Case {
    tools::MeshVertex v;
    int32_t sx, sy;
  };
  const Case cases[] = {
      {{MESH_UNIT, 0, 0}, 196, 120}, {{0, MESH_UNIT, 0}, 160, 84}, {{-2 * MESH_UNIT, -MESH_UNIT, 0}, 88, 156},
      {{MESH_UNIT, 0, 4 * MESH_UNIT}, 205, 120},  // 720 / 16 = 45 pixels per unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y << "," << c.v.z);
    const tools::ScreenVertex s = tools::mesh_project(m, c.v);
    EXPECT_EQ(s.x, c.sx);
    EXPECT_EQ(s.y, c.sy);
  }
  const tools::ScreenVertex o{160, 120, 0}, right{196, 120, 0}, up{160, 84, 0};
  // (x2 - x0)(y1 - y0) - (y2 - y0)(x1 - x0) = 0 * 0 - (-36) * 36 = 1296.
  EXPECT_TRUE(tools::mesh_face_drawn(o, right, up));
  EXPECT_FALSE(tools::mesh_face_drawn(o, up, right));
  EXPECT_FALSE(tools::mesh_face_drawn(o, right, {232, 120, 0}));  // no area
}

// Seen from the scene's camera, a face passes the cull test exactly when its normal
// (b - a) x (c - a) points toward the eye; with the normals outward (checked above) that is
// every face turned to the viewer. Faces seen nearly edge-on, where rounding decides, are
// left out.
TEST(GunMesh, FacesTurnedToTheViewerPassTheCull) {
  const Mesh& mesh = gun();
  for (float turn : {0.0f, 0.7f, 1.6f, 2.9f, 4.4f}) {
    SCOPED_TRACE(turn);
    const tools::MeshPose pose{.turn_y_rad = turn};
    const auto m = tools::mesh_pose_matrix(pose);
    int checked = 0;
    for (const tools::MeshFace& f : mesh.faces) {
      const tools::ScreenVertex p0 = tools::mesh_project(m, mesh.vertices[std::size_t(f.a)]);
      const tools::ScreenVertex p1 = tools::mesh_project(m, mesh.vertices[std::size_t(f.b)]);
      const tools::ScreenVertex p2 = tools::mesh_project(m, mesh.vertices[std::size_t(f.c)]);
      const int64_t area = int64_t{p2.x - p0.x} * (p1.y - p0.y) - int64_t{p2.y - p0.y} * (p1.x - p0.x);
      if (std::abs(area) < 16) continue;
      // The eye is at the origin: the face looks at it when (eye - a) . n > 0.
      auto cam = [&](int32_t i) {
        const tools::MeshVertex& v = mesh.vertices[std::size_t(i)];
        const double c = std::cos(turn), s = std::sin(turn);
        return std::array<double, 3>{(c * v.x + s * v.z) / MESH_UNIT + 1.5, v.y / double(MESH_UNIT) - 0.3,
                                     (-s * v.x + c * v.z) / MESH_UNIT - 20.0};
      };
      const auto a = cam(f.a), b = cam(f.b), c = cam(f.c);
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      const bool facing = -(a[0] * n[0] + a[1] * n[1] + a[2] * n[2]) > 0.0;
      ASSERT_EQ(tools::mesh_face_drawn(p0, p1, p2), facing) << "face " << f.a << " " << f.b << " " << f.c;
      ++checked;
    }
    EXPECT_GT(checked, int(mesh.faces.size() / 3));
  }
}

// At the scene's first pose the gun is seen side on: it fills a good part of the frame,
// stays inside it, and the trigger guard leaves a hole in the silhouette.
TEST(GunMesh, SideViewSilhouetteReadsAsAGun) {
  const std::vector<uint8_t> cover = silhouette(gun(), {});
  int left = tools::VIEW_WIDTH, right = -1, top = tools::VIEW_HEIGHT, bottom = -1, area = 0;
  for (int y = 0; y < tools::VIEW_HEIGHT; ++y) {
    for (int x = 0; x < tools::VIEW_WIDTH; ++x) {
      if (!cover[std::size_t(y * tools::VIEW_WIDTH + x)]) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      ++area;
    }
  }
  EXPECT_GT(left, 0);
  EXPECT_LT(right, tools::VIEW_WIDTH - 1);
  EXPECT_GT(top, 0);
  EXPECT_LT(bottom, tools::VIEW_HEIGHT - 1);
  EXPECT_GE(right - left, 150);  // about 5 units at 36 pixels per unit
  EXPECT_GE(bottom - top, 80);
  EXPECT_GT(area, tools::VIEW_PIXELS / 20);

  // Flood the background from the border; uncovered pixels it cannot reach are holes.
  std::vector<uint8_t> seen(cover);
  std::vector<int> todo;
  for (int x = 0; x < tools::VIEW_WIDTH; ++x) todo.push_back(x), todo.push_back((tools::VIEW_HEIGHT - 1) * tools::VIEW_WIDTH + x);
  while (!todo.empty()) {
    const int p = todo.back();
    todo.pop_back();
    if (seen[std::size_t(p)]) continue;
    seen[std::size_t(p)] = 1;
    const int x = p % tools::VIEW_WIDTH, y = p / tools::VIEW_WIDTH;
    if (x > 0) todo.push_back(p - 1);
    if (x < tools::VIEW_WIDTH - 1) todo.push_back(p + 1);
    if (y > 0) todo.push_back(p - tools::VIEW_WIDTH);
    if (y < tools::VIEW_HEIGHT - 1) todo.push_back(p + tools::VIEW_WIDTH);
  }
  EXPECT_GT(std::count(seen.begin(), seen.end(), 0), 30);
}

// A whole turn about Y keeps something on screen at every angle (no view loses the gun).
TEST(GunMesh, StaysVisibleWhileTurning) {
  for (int step = 0; step < 16; ++step) {
    const float turn = float(step) * 0.3927f;
    SCOPED_TRACE(turn);
    const std::vector<uint8_t> cover = silhouette(gun(), {.turn_y_rad = turn});
    EXPECT_GT(std::count(cover.begin(), cover.end(), 1), 2000);
  }
}

// The show loads our file and its renderer cuts the same silhouette as the preview, over
// the scene's poses: turning about Y, then also about Z, nearer and lower.
TEST(GunMesh, TheShowsRendererDrawsTheSameSilhouette) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  const std::vector<uint8_t> file = tools::mesh_file_bytes(gun());
  ASSERT_TRUE(fx3d::mesh_load(file.data(), file.size())) << fx3d::mesh_error();
  const tools::MeshPose poses[] = {
      {}, {.turn_y_rad = 1.0f}, {.turn_y_rad = 1.5708f}, {.turn_y_rad = 3.5f},
      {.y = -2.5f, .z = -12.0f, .turn_y_rad = 5.2f, .turn_z_rad = 0.4f},
      {.y = -1.0f, .z = -7.5f, .turn_y_rad = 2.2f, .turn_z_rad = 2.9f},  // partly off screen
  };
  for (const tools::MeshPose& pose : poses) {
    SCOPED_TRACE(testing::Message() << pose.turn_y_rad << " " << pose.turn_z_rad << " " << pose.z);
    fx3d::matrix_reset(model);
    fx3d::matrix_translate(model, pose.x, pose.y, pose.z);
    fx3d::matrix_rotate_y(model, pose.turn_y_rad);
    if (pose.turn_z_rad != 0.0f) fx3d::matrix_rotate_z(model, pose.turn_z_rad);
    std::vector<uint32_t> target(tools::VIEW_PIXELS, 0xFFFFFFFFu);
    fx3d::mesh_draw(fx3d::mesh_data(), model, target.data());
    const std::vector<uint8_t> cover = silhouette(gun(), pose);
    int differ = 0, drawn = 0;
    for (std::size_t i = 0; i < target.size(); ++i) {
      differ += (target[i] == 0) != (cover[i] == 1);
      drawn += cover[i];
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, 1000);
  }
}

TEST(MeshFile, WordsAreBigEndianCountsThenVerticesThenFaces) {
  const Mesh one{{{-1, MESH_UNIT, 0x01020304}, {2, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}};
  const std::vector<uint8_t> expected = {
      0, 0, 0, 3,                                              // NV
      0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 1, 2, 3, 4,          // vertex 0
      0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,                      // vertex 1
      0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0,                      // vertex 2
      0, 0, 0, 1,                                              // NF
      0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2,                      // face 0
  };
  EXPECT_EQ(tools::mesh_file_bytes(one), expected);
}

TEST(MeshFile, TwoRunsGiveTheSameBytes) {
  EXPECT_EQ(tools::mesh_file_bytes(tools::gun_mesh()), tools::mesh_file_bytes(tools::gun_mesh()));
}

}  // namespace
