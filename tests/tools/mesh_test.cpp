// The gun mesh: its words and file as the show loads them, closure and winding, and its
// silhouette as the show's own renderer cuts it in the object scene.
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

namespace {

// The renderer's working storage for this file's tests, which run one at a time.
fx3d::MeshScratch scratch;

using tools::Mesh;
using tools::MESH_UNIT;

const Mesh& gun() {
  static const Mesh mesh = tools::gun_mesh();
  return mesh;
}

constexpr int VIEW_WIDTH = fx3d::MESH_TARGET_WIDTH;
constexpr int VIEW_HEIGHT = fx3d::MESH_TARGET_HEIGHT;
constexpr int VIEW_PIXELS = VIEW_WIDTH * VIEW_HEIGHT;
constexpr uint32_t BACKGROUND = 0xFFFFFFFFu;

const std::vector<int32_t>& gun_words() {
  static const std::vector<int32_t> words = tools::mesh_words(gun());
  return words;
}

// What the show's renderer draws of the gun at a pose: 1 where it wrote (always 0), and the
// box it returned.
struct Silhouette {
  std::vector<uint8_t> cover;
  fx3d::ScreenBox box;
};

Silhouette silhouette(const tools::MeshPose& pose) {
  std::vector<uint32_t> target(VIEW_PIXELS, BACKGROUND);
  const fx3d::ScreenBox box = fx3d::mesh_draw(gun_words(), tools::mesh_pose_matrix(pose), target.data(), scratch);
  Silhouette s{std::vector<uint8_t>(VIEW_PIXELS, 0), box};
  for (std::size_t i = 0; i < target.size(); ++i) s.cover[i] = target[i] == 0;
  return s;
}

TEST(GunMesh, FitsTheShowsBufferAndCoordinateRange) {
  const Mesh& mesh = gun();
  const std::size_t words = 2 + 3 * mesh.vertices.size() + 3 * mesh.faces.size();
  EXPECT_LE(mesh.vertices.size(), std::size_t{fx3d::MESH_MAX_FILE_VERTICES});
  EXPECT_LE(words, fx3d::MESH_DATA_WORDS);
  EXPECT_EQ(gun_words().size(), words);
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

// The show's start-up takes the file the tool writes and gets back the tool's words exactly,
// the rest of its buffer zero.
TEST(GunMesh, TheShowLoadsTheFileWordForWord) {
  fx3d::Mesh loaded_mesh;
  const std::vector<int32_t>& words = gun_words();
  const std::vector<uint8_t> file = fx3d::mesh_file_bytes(words);
  const common::LoadOutcome outcome = fx3d::mesh_load(file.data(), file.size(), loaded_mesh);
  ASSERT_TRUE(outcome) << outcome.why();
  const int32_t* loaded = loaded_mesh.words.data();
  for (std::size_t i = 0; i < fx3d::MESH_DATA_WORDS; ++i) {
    ASSERT_EQ(loaded[i], i < words.size() ? words[i] : 0) << "word " << i;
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

// The poses go through the show's matrix operations in the scene's order: a vertex turns
// about Z, then about Y, then moves. Worked by hand at distance 20, 36 pixels per unit about
// (160, 120): the default pose puts the origin 1.5 units right (54 pixels) and 0.3 down
// (translation -1228 / 4096, 10.8 pixels, truncated); a quarter turn about Z takes +x to +y,
// which the quarter turn about Y then leaves alone (turned the other way round it would end
// on the axis, at (160, 120)).
TEST(GunMesh, PosesTurnAboutZThenYThenMove) {
  struct Case {
    tools::MeshPose pose;
    tools::MeshVertex v;
    int32_t sx, sy;
  };
  const Case cases[] = {
      {{}, {0, 0, 0}, 214, 130},
      {{.x = 0.0f, .y = 0.0f}, {MESH_UNIT, 0, 0}, 196, 120},
      {{.x = 0.0f, .y = 0.0f, .turn_z_rad = 1.5707964f}, {MESH_UNIT, 0, 0}, 160, 84},
      {{.x = 0.0f, .y = 0.0f, .turn_y_rad = 1.5707964f, .turn_z_rad = 1.5707964f}, {MESH_UNIT, 0, 0}, 160, 84},
      {{.x = 0.0f, .y = 0.0f, .z = -16.0f}, {-2 * MESH_UNIT, -MESH_UNIT, 0}, 70, 165},  // 45 pixels per unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pose.turn_y_rad << " " << c.pose.turn_z_rad << " " << c.v.x << "," << c.v.y);
    const fx3d::ProjectedVertex p = fx3d::project_vertex(tools::mesh_pose_matrix(c.pose), c.v.x, c.v.y, c.v.z);
    EXPECT_EQ(p.x, c.sx);
    EXPECT_EQ(p.y, c.sy);
  }
}

// Seen from the scene's camera, the show's renderer draws a face exactly when its normal
// (b - a) x (c - a) points toward the eye; with the normals outward (checked above) that is
// every face turned to the viewer. Each face is drawn on its own; faces seen nearly edge-on,
// where rounding decides, are left out.
TEST(GunMesh, TheRendererDrawsExactlyTheFacesTurnedToTheViewer) {
  const Mesh& mesh = gun();
  std::vector<uint32_t> target(VIEW_PIXELS, BACKGROUND);
  for (float turn : {0.0f, 0.7f, 1.6f, 2.9f, 4.4f}) {
    SCOPED_TRACE(turn);
    const fx3d::Matrix m = tools::mesh_pose_matrix({.turn_y_rad = turn});
    int checked = 0;
    for (const tools::MeshFace& f : mesh.faces) {
      const tools::MeshVertex& va = mesh.vertices[std::size_t(f.a)];
      const tools::MeshVertex& vb = mesh.vertices[std::size_t(f.b)];
      const tools::MeshVertex& vc = mesh.vertices[std::size_t(f.c)];
      const fx3d::ProjectedVertex p0 = fx3d::project_vertex(m, va.x, va.y, va.z);
      const fx3d::ProjectedVertex p1 = fx3d::project_vertex(m, vb.x, vb.y, vb.z);
      const fx3d::ProjectedVertex p2 = fx3d::project_vertex(m, vc.x, vc.y, vc.z);
      const int64_t area = int64_t{p2.x - p0.x} * (p1.y - p0.y) - int64_t{p2.y - p0.y} * (p1.x - p0.x);
      if (std::abs(area) < 16) continue;
      // The eye is at the origin: the face looks at it when (eye - a) . n > 0.
      auto cam = [turn](const tools::MeshVertex& v) {
        const double c = std::cos(turn), s = std::sin(turn);
        return std::array<double, 3>{(c * v.x + s * v.z) / MESH_UNIT + 1.5, v.y / double(MESH_UNIT) - 0.3,
                                     (-s * v.x + c * v.z) / MESH_UNIT - 20.0};
      };
      const auto a = cam(va), b = cam(vb), c = cam(vc);
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      const bool facing = -(a[0] * n[0] + a[1] * n[1] + a[2] * n[2]) > 0.0;

      const std::vector<int32_t> one_face = {3, va.x, va.y, va.z, vb.x, vb.y, vb.z, vc.x, vc.y, vc.z, 1, 0, 1, 2};
      const fx3d::ScreenBox box = fx3d::mesh_draw(one_face, m, target.data(), scratch);
      // Count and wipe what it drew; it writes only inside its box.
      int drawn = 0;
      for (int32_t y = box.top; y <= box.bottom; ++y) {
        for (int32_t x = box.left; x <= box.right; ++x) {
          uint32_t& pixel = target[std::size_t(y * VIEW_WIDTH + x)];
          drawn += pixel == 0;
          pixel = BACKGROUND;
        }
      }
      ASSERT_EQ(drawn > 0, facing) << "face " << f.a << " " << f.b << " " << f.c;
      ++checked;
    }
    EXPECT_GT(checked, int(mesh.faces.size() / 3));
  }
  EXPECT_EQ(std::count(target.begin(), target.end(), BACKGROUND), VIEW_PIXELS);
}

// At the scene's first pose the gun is seen side on: it fills a good part of the frame,
// stays inside it, and the trigger guard leaves a hole in the silhouette.
TEST(GunMesh, SideViewSilhouetteReadsAsAGun) {
  const Silhouette s = silhouette({});
  const std::vector<uint8_t>& cover = s.cover;
  int left = VIEW_WIDTH, right = -1, top = VIEW_HEIGHT, bottom = -1, area = 0;
  for (int y = 0; y < VIEW_HEIGHT; ++y) {
    for (int x = 0; x < VIEW_WIDTH; ++x) {
      if (!cover[std::size_t(y * VIEW_WIDTH + x)]) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      ++area;
    }
  }
  EXPECT_GT(left, 0);
  EXPECT_LT(right, VIEW_WIDTH - 1);
  EXPECT_GT(top, 0);
  EXPECT_LT(bottom, VIEW_HEIGHT - 1);
  EXPECT_GE(right - left, 150);  // about 5 units at 36 pixels per unit
  EXPECT_GE(bottom - top, 80);
  EXPECT_GT(area, VIEW_PIXELS / 20);
  // The scene restores only the box the renderer returns: it must hold the whole silhouette
  // and, the mesh being closed, little more (every vertex lies on some face turned to the eye
  // or behind one).
  EXPECT_LE(s.box.left, left);
  EXPECT_LE(s.box.top, top);
  EXPECT_GE(s.box.right, right);
  EXPECT_GE(s.box.bottom, bottom);
  EXPECT_LE((s.box.right - s.box.left) - (right - left), 2);
  EXPECT_LE((s.box.bottom - s.box.top) - (bottom - top), 2);

  // Flood the background from the border; uncovered pixels it cannot reach are holes.
  std::vector<uint8_t> seen(cover);
  std::vector<int> todo;
  for (int x = 0; x < VIEW_WIDTH; ++x) todo.push_back(x), todo.push_back((VIEW_HEIGHT - 1) * VIEW_WIDTH + x);
  while (!todo.empty()) {
    const int p = todo.back();
    todo.pop_back();
    if (seen[std::size_t(p)]) continue;
    seen[std::size_t(p)] = 1;
    const int x = p % VIEW_WIDTH, y = p / VIEW_WIDTH;
    if (x > 0) todo.push_back(p - 1);
    if (x < VIEW_WIDTH - 1) todo.push_back(p + 1);
    if (y > 0) todo.push_back(p - VIEW_WIDTH);
    if (y < VIEW_HEIGHT - 1) todo.push_back(p + VIEW_WIDTH);
  }
  EXPECT_GT(std::count(seen.begin(), seen.end(), 0), 30);
}

// No view of the scene loses the gun: a whole turn about Y at the first distance, and the
// late poses, nearer, lower and turned about Z as well (the last partly off screen).
TEST(GunMesh, StaysVisibleWhileTurning) {
  struct Case {
    tools::MeshPose pose;
    int min_pixels;
  };
  std::vector<Case> cases;
  for (int step = 0; step < 16; ++step) cases.push_back({{.turn_y_rad = float(step) * 0.3927f}, 2000});
  cases.push_back({{.y = -2.5f, .z = -12.0f, .turn_y_rad = 5.2f, .turn_z_rad = 0.4f}, 1000});
  cases.push_back({{.y = -1.0f, .z = -7.5f, .turn_y_rad = 2.2f, .turn_z_rad = 2.9f}, 1000});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pose.turn_y_rad << " " << c.pose.turn_z_rad << " " << c.pose.z);
    const std::vector<uint8_t> cover = silhouette(c.pose).cover;
    EXPECT_GT(std::count(cover.begin(), cover.end(), 1), c.min_pixels);
  }
}

// The words in the show's order, and the file the tool writes of them: each word most
// significant byte first, no header, no padding.
TEST(MeshFile, WordsAreBigEndianCountsThenVerticesThenFaces) {
  const Mesh one{{{-1, MESH_UNIT, 0x01020304}, {2, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}};
  const std::vector<int32_t> words = tools::mesh_words(one);
  EXPECT_EQ(words, (std::vector<int32_t>{3, -1, MESH_UNIT, 0x01020304, 2, 0, 0, 0, 3, 0, 1, 0, 1, 2}));
  const std::vector<uint8_t> expected = {
      0, 0, 0, 3,                                              // NV
      0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 1, 2, 3, 4,          // vertex 0
      0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,                      // vertex 1
      0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0,                      // vertex 2
      0, 0, 0, 1,                                              // NF
      0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2,                      // face 0
  };
  EXPECT_EQ(fx3d::mesh_file_bytes(words), expected);
}

TEST(MeshFile, TwoRunsGiveTheSameWords) {
  EXPECT_EQ(tools::mesh_words(tools::gun_mesh()), tools::mesh_words(tools::gun_mesh()));
}

}  // namespace
