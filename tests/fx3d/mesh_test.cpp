// Mesh image loading and the silhouette renderer: byte order, the checks of a damaged file,
// projection and its truncation, culling, the span walk and the clipped fill.
#include "fx3d/mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/rng.h"
#include "fx3d/matrix.h"

namespace {

// The renderer's working storage for this file's tests, which run one at a time.
fx3d::MeshScratch scratch;

using Vertex = std::array<int32_t, 3>;
using Face = std::array<int32_t, 3>;

constexpr uint32_t BACKGROUND = 0x12345678;
constexpr int32_t W = 320;
constexpr int32_t H = 240;

// Words of a mesh in file order (host byte order).
std::vector<int32_t> mesh_words(const std::vector<Vertex>& vertices, const std::vector<Face>& faces) {
  std::vector<int32_t> w;
  w.push_back(int32_t(vertices.size()));
  for (const auto& v : vertices) w.insert(w.end(), v.begin(), v.end());
  w.push_back(int32_t(faces.size()));
  for (const auto& f : faces) w.insert(w.end(), f.begin(), f.end());
  return w;
}

// The same, padded with zeros to the 2500 words mesh_draw reads.
std::vector<int32_t> mesh_image(const std::vector<Vertex>& vertices, const std::vector<Face>& faces) {
  std::vector<int32_t> w = mesh_words(vertices, faces);
  w.resize(fx3d::MESH_DATA_WORDS, 0);
  return w;
}


// With the identity matrix, a vertex at depth -720 lands exactly on (sx, sy): x' * 720 / 720.
Vertex at_screen(int32_t sx, int32_t sy) { return {sx - 160, 120 - sy, -720}; }

// A target sized exactly, so the address sanitizer sees any write past it.
std::vector<uint32_t> fresh_target() { return std::vector<uint32_t>(W * H, BACKGROUND); }

fx3d::ScreenBox draw(const fx3d::Matrix& model, const std::vector<Vertex>& vertices, const std::vector<Face>& faces,
                     std::vector<uint32_t>& target) {
  const std::vector<int32_t> image = mesh_image(vertices, faces);
  return fx3d::mesh_draw(image.data(), model, target.data(), scratch);
}

int32_t count_filled(const std::vector<uint32_t>& target) {
  int32_t filled = 0, other = 0;
  for (const uint32_t p : target) {
    filled += p == 0;
    other += p != 0 && p != BACKGROUND;
  }
  EXPECT_EQ(0, other) << "the renderer writes 0 and nothing else";
  return filled;
}

// First and last filled column of a row, -1/-1 when none; fails if the filled pixels of
// the row are not one run.
std::pair<int, int> row_run(const std::vector<uint32_t>& target, int32_t y) {
  int32_t first = -1, last = -1;
  for (int32_t x = 0; x < W; ++x) {
    if (target[y * W + x] != 0) continue;
    if (first < 0) first = x;
    EXPECT_TRUE(last < 0 || last == x - 1) << "gap in row " << y;
    last = x;
  }
  return {first, last};
}

TEST(SwapWords32, ReversesBytesOfCountWords) {
  struct Case {
    int32_t count;
    std::array<uint32_t, 3> expected;
  };
  constexpr Case cases[] = {
      {2, {0x04030201, 0xFFFFFFFE, 0x0A0B0C0D}},
      {3, {0x04030201, 0xFFFFFFFE, 0x0D0C0B0A}},
      {0, {0x01020304, 0xFEFFFFFF, 0x0A0B0C0D}},
      {-1, {0x01020304, 0xFEFFFFFF, 0x0A0B0C0D}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::array<uint32_t, 3> words = {0x01020304, 0xFEFFFFFF, 0x0A0B0C0D};
    fx3d::swap_words32(words.data(), c.count);
    EXPECT_EQ(c.expected, words);
  }
}

TEST(MeshLoad, ConvertsBigEndianWordsAndZeroesTheRest) {
  fx3d::Mesh loaded_mesh;
  const std::vector<int32_t> words = mesh_words({{65536, -720, -1}, {0, 1, 2}, {-524287, 524287, 7}},
                                                {{0, 1, 2}});
  const std::vector<uint8_t> bytes = fx3d::mesh_file_bytes(words);
  const common::LoadOutcome loaded = fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh);
  ASSERT_TRUE(loaded);
  EXPECT_STREQ("", loaded.why());
  const int32_t* data = loaded_mesh.words.data();
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(words[i], data[i]);
  }
  EXPECT_EQ(-720, data[2]);
  for (size_t i = words.size(); i < fx3d::MESH_DATA_WORDS; ++i) ASSERT_EQ(0, data[i]) << i;
}

TEST(MeshLoad, UsesOnlyTheFirst10000BytesOfALongFile) {
  fx3d::Mesh loaded_mesh;
  std::vector<int32_t> words = mesh_words({{1, 2, 3}}, {{0, 0, 0}});
  words.resize(3000, 0);
  words[2499] = 0x11223344;
  words[2500] = 0x55667788;  // beyond the buffer: must not be read
  const std::vector<uint8_t> bytes = fx3d::mesh_file_bytes(words);
  ASSERT_EQ(12000u, bytes.size());
  ASSERT_TRUE(fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh));
  EXPECT_EQ(0x11223344, loaded_mesh.words.data()[2499]);
}

// A file cut short would draw another object than the one meant (its missing words read as
// zero): refused, naming the bytes it has and the bytes its counts need.
TEST(MeshLoad, RefusesFilesShorterThanTheirCounts) {
  fx3d::Mesh loaded_mesh;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const std::vector<uint8_t> full = fx3d::mesh_file_bytes(mesh_words({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}, {2, 1, 0}}));
  ASSERT_EQ(68u, full.size());  // 17 words
  // The object of the show as once found cut: 516 faces, the file holding only 24 of them.
  std::vector<Face> faces(516, Face{0, 1, 2});
  const std::vector<uint8_t> object = fx3d::mesh_file_bytes(mesh_words({{0, 0, 0}, {65536, 0, 0}, {0, 65536, 0}}, faces));
  const std::size_t with_24_faces = (2 + 9 + 3 * 24) * 4;
  const std::vector<Case> cases = {
      {"count only", {full.begin(), full.begin() + 4}, "mesh file has 4 bytes; its 3 vertices and face count need 44"},
      {"cut inside a vertex", {full.begin(), full.begin() + 22}, "mesh file has 22 bytes; its 3 vertices and face count need 44"},
      {"face count missing", {full.begin(), full.begin() + 40}, "mesh file has 40 bytes; its 3 vertices and face count need 44"},
      {"second face missing", {full.begin(), full.end() - 12}, "mesh file has 56 bytes; its 3 vertices and 2 faces need 68"},
      {"cut inside a word", {full.begin(), full.end() - 3}, "mesh file has 65 bytes; its 3 vertices and 2 faces need 68"},
      {"last index missing", {full.begin(), full.end() - 4}, "mesh file has 64 bytes; its 3 vertices and 2 faces need 68"},
      {"24 of 516 faces", {object.begin(), object.begin() + std::ptrdiff_t(with_24_faces)},
       "mesh file has 332 bytes; its 3 vertices and 516 faces need 6236"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fx3d::mesh_load(full.data(), full.size(), loaded_mesh));
    const common::LoadOutcome loaded = fx3d::mesh_load(c.bytes.data(), c.bytes.size(), loaded_mesh);
    EXPECT_FALSE(loaded);
    EXPECT_STREQ(c.reason, loaded.why());
    EXPECT_EQ(0, loaded_mesh.words[0]);
  }
  // One byte more than the counts need is taken (and ignored).
  std::vector<uint8_t> longer = full;
  longer.push_back(0xEE);
  for (const std::vector<uint8_t>& taken : {longer, object}) {
    const common::LoadOutcome loaded = fx3d::mesh_load(taken.data(), taken.size(), loaded_mesh);
    EXPECT_TRUE(loaded) << loaded.why();
  }
}

// A file with nothing to draw (no vertex, or vertices but no face) would leave the object
// scene without its object: refused with the reason, however it comes about.
TEST(MeshLoad, RefusesFilesWithNothingToDraw) {
  fx3d::Mesh loaded_mesh;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const std::vector<uint8_t> full = fx3d::mesh_file_bytes(mesh_words({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}}));
  const std::vector<Case> cases = {
      {"empty file", {}, "mesh vertex count 0 is outside 1..832 (no object to draw)"},
      {"one byte", {0x00}, "mesh vertex count 0 is outside 1..832 (no object to draw)"},
      {"all zero", std::vector<uint8_t>(10000, 0), "mesh vertex count 0 is outside 1..832 (no object to draw)"},
      {"no vertex and no face", fx3d::mesh_file_bytes({0, 0}), "mesh vertex count 0 is outside 1..832 (no object to draw)"},
      {"face count 0", fx3d::mesh_file_bytes(mesh_words({{1, 2, 3}}, {})), "mesh has 1 vertices but no faces (no object to draw)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fx3d::mesh_load(full.data(), full.size(), loaded_mesh));
    const common::LoadOutcome loaded = fx3d::mesh_load(c.bytes.data(), c.bytes.size(), loaded_mesh);
    EXPECT_FALSE(loaded);
    EXPECT_STREQ(c.reason, loaded.why());
    EXPECT_EQ(0, loaded_mesh.words.data()[0]);
  }
}

TEST(MeshLoad, AcceptsCountsThatJustFit) {
  fx3d::Mesh loaded_mesh;
  // 831 vertices and one face: 2498 words. 3 vertices and 829 faces: 2498 words.
  std::vector<int32_t> many_vertices = mesh_words(std::vector<Vertex>(831, Vertex{1, -1, 0}), {{0, 1, 2}});
  std::vector<uint8_t> bytes = fx3d::mesh_file_bytes(many_vertices);
  common::LoadOutcome loaded = fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh);
  EXPECT_TRUE(loaded) << loaded.why();
  bytes = fx3d::mesh_file_bytes(mesh_words({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, std::vector<Face>(829, Face{0, 1, 2})));
  loaded = fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh);
  EXPECT_TRUE(loaded) << loaded.why();
}

TEST(MeshLoad, RefusesFilesBeyondTheRendererLimits) {
  fx3d::Mesh loaded_mesh;
  const std::vector<Vertex> tri = {{0, 0, 0}, {65536, 0, 0}, {0, 65536, 0}};
  struct Case {
    const char* name;
    std::vector<int32_t> words;
  };
  const std::vector<Case> cases = {
      {"negative vertex count", {-1}},
      {"833 vertices", {833}},
      {"huge vertex count", {0x7FFFFFFF}},
      {"negative face count", {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1}},
      {"830 faces on 3 vertices: 2501 words", {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 830}},
      {"huge face count", {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x7FFFFFFF}},
      {"index equal to the vertex count", mesh_words(tri, {{0, 1, 3}})},
      {"negative index", mesh_words(tri, {{0, -1, 2}})},
      {"face on an empty vertex list", mesh_words({}, {{0, 0, 0}})},
      {"coordinate of 8 units", mesh_words({{0, 0, 0}, {524288, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})},
      {"coordinate of -8 units", mesh_words({{0, 0, -524288}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})},
      {"most negative coordinate", mesh_words({{0, -2147483647 - 1, 0}}, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> good = fx3d::mesh_file_bytes(mesh_words(tri, {{0, 1, 2}}));
    ASSERT_TRUE(fx3d::mesh_load(good.data(), good.size(), loaded_mesh));
    const std::vector<uint8_t> bytes = fx3d::mesh_file_bytes(c.words);
    const common::LoadOutcome loaded = fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh);
    EXPECT_FALSE(loaded);
    EXPECT_STRNE("", loaded.why());
    // A refused image is all zero, so drawing it by mistake draws nothing.
    for (size_t i = 0; i < fx3d::MESH_DATA_WORDS; ++i) ASSERT_EQ(0, loaded_mesh.words.data()[i]) << i;
  }
}

struct ProjectCase {
  float tz_units;  // translation along z after the reset
  Vertex v;
  int32_t sx, sy, z;
};
constexpr ProjectCase project_cases[] = {
    // One unit right at 20 units depth: 65536 * 720 / (20 * 65536) = 36 -> column 196.
    {-20.0f, {65536, 0, 0}, 196, 120, -1310720},
    {-20.0f, {-65536, 0, 0}, 124, 120, -1310720},
    {-20.0f, {0, 65536, 0}, 160, 84, -1310720},  // y up is up the screen
    // Behind the viewer the depth's magnitude is used: the mirror image's projection.
    {20.0f, {65536, 0, 0}, 196, 120, 1310720},
    // Divisions truncate toward zero: -2160 / 1000 -> -2 (a floor would give -3).
    {0.0f, {-3, 0, -1000}, 158, 120, -1000},
    {0.0f, {1, 0, -1000}, 160, 120, -1000},
    {0.0f, {-1, 0, -1000}, 160, 120, -1000},
    {0.0f, {0, 2, -1000}, 160, 119, -1000},
    {0.0f, {0, -2, -1000}, 160, 121, -1000},
};

TEST(MeshDraw, ProjectsWithTruncatingDivision) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  for (const auto& c : project_cases) {
    SCOPED_TRACE(testing::Message() << c.v[0] << ", " << c.v[1] << ", " << c.v[2] << " at " << c.tz_units);
    fx3d::matrix_reset(model);
    fx3d::matrix_translate(model, 0.0f, 0.0f, c.tz_units);
    const fx3d::ProjectedVertex p = fx3d::project_vertex(model, c.v[0], c.v[1], c.v[2]);
    EXPECT_EQ(c.sx, p.x);
    EXPECT_EQ(c.sy, p.y);
    EXPECT_EQ(c.z, p.z);
  }
}

TEST(MeshDraw, TransformDividesEachProductOnItsOwn) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // Rz(1.0f): m0 = m5 = 2213, m1 = -3446, m4 = 3446.
  // (3, -3): x' = 6639/4096 + 10338/4096 = 1 + 2 = 3; y' = 10338/4096 + -6639/4096 = 2 - 1 = 1.
  // A shift would give y' = 2 - 2 = 0, one division of the sum 3699/4096 = 0.
  // (-1, -1): x' = -2213/4096 + 3446/4096 = 0 + 0; y' = -3446/4096 - 2213/4096 = 0 (shift: -2).
  fx3d::matrix_rotate_z(model, 1.0f);
  const fx3d::ProjectedVertex a = fx3d::project_vertex(model, 3, -3, -720);
  const fx3d::ProjectedVertex b = fx3d::project_vertex(model, -1, -1, -720);
  EXPECT_EQ(163, a.x);
  EXPECT_EQ(119, a.y);
  EXPECT_EQ(160, b.x);
  EXPECT_EQ(120, b.y);
}

TEST(MeshDraw, OneUnitTriangleReachesColumn196) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // (0,0), (1,0), (0,1) units at depth 20: screen (160,120), (196,120), (160,84). On row 120
  // the slanted edge arrives exactly at 196 (step 65536 per row).
  fx3d::matrix_translate(model, 0.0f, 0.0f, -20.0f);
  std::vector<uint32_t> target = fresh_target();
  const fx3d::ScreenBox box = draw(model, {{0, 0, 0}, {65536, 0, 0}, {0, 65536, 0}}, {{0, 1, 2}}, target);
  EXPECT_EQ(std::make_pair(160, 196), row_run(target, 120));
  // The box it returns holds every pixel it wrote, and here no more.
  EXPECT_EQ(160, box.left);
  EXPECT_EQ(84, box.top);
  EXPECT_EQ(196, box.right);
  EXPECT_EQ(120, box.bottom);
  EXPECT_EQ(std::make_pair(160, 160), row_run(target, 84));
  EXPECT_EQ(std::make_pair(-1, -1), row_run(target, 83));
  EXPECT_EQ(std::make_pair(-1, -1), row_run(target, 121));
}

TEST(MeshDraw, ExactlyOneOfTwoOppositeWindingsIsDrawn) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // (10,10) -> (10,20) -> (20,10) on the screen: cross product 10 * 10 = 100, drawn. The
  // same corners the other way round give -100 and are culled. Rows 10..20, row y covering
  // 10 .. 30 - y: 11 + 10 + ... + 1 = 66 pixels.
  const std::vector<Vertex> v = {at_screen(10, 10), at_screen(10, 20), at_screen(20, 10)};
  struct Case {
    std::vector<Face> faces;
    int32_t pixels;
  };
  const Case cases[] = {{{{0, 1, 2}}, 66}, {{{0, 2, 1}}, 0}, {{{0, 1, 2}, {0, 2, 1}}, 66}, {{{1, 2, 0}}, 66}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.faces[0][0] << c.faces[0][1] << c.faces[0][2] << " x" << c.faces.size());
    std::vector<uint32_t> target = fresh_target();
    draw(model, v, c.faces, target);
    EXPECT_EQ(c.pixels, count_filled(target));
  }
  std::vector<uint32_t> target = fresh_target();
  draw(model, v, {{0, 1, 2}}, target);
  EXPECT_EQ(std::make_pair(10, 20), row_run(target, 10));
  EXPECT_EQ(std::make_pair(10, 15), row_run(target, 15));
  EXPECT_EQ(std::make_pair(10, 10), row_run(target, 20));
}

TEST(MeshDraw, FlatAndZeroAreaTrianglesDrawNothing) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  const std::vector<std::vector<Vertex>> cases = {
      {at_screen(10, 50), at_screen(20, 50), at_screen(30, 50)},  // one row
      {at_screen(10, 10), at_screen(20, 20), at_screen(40, 40)},  // one diagonal line
      {at_screen(5, 5), at_screen(5, 5), at_screen(5, 5)},        // one point
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<uint32_t> target = fresh_target();
    draw(model, cases[i], {{0, 1, 2}, {0, 2, 1}}, target);
    EXPECT_EQ(0, count_filled(target));
  }
}

TEST(MeshDraw, SpanInsideOnePixelColumnFillsThatPixel) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // (5,0) -> (6,10) -> (7,10). Left edge step 65536/10 = 6553, right edge 131072/10 = 13107,
  // both truncated. Row 2 spans 5.2 .. 5.4: pixel 5 alone. Row 5 ends at 5 * 65536 + 65535,
  // still column 5; rows 6..10 reach column 6. Row 10 stops at 6, not 7: the right edge
  // arrives at 458750 = 6.99998.
  std::vector<uint32_t> target = fresh_target();
  draw(model, {at_screen(5, 0), at_screen(6, 10), at_screen(7, 10)}, {{0, 1, 2}}, target);
  for (int32_t y = 0; y <= 5; ++y) EXPECT_EQ(std::make_pair(5, 5), row_run(target, y)) << y;
  for (int32_t y = 6; y <= 10; ++y) EXPECT_EQ(std::make_pair(5, 6), row_run(target, y)) << y;
  EXPECT_EQ(16, count_filled(target));
}

TEST(MeshDraw, SpansAreClippedAtBothEdges) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // (-100,0) -> (-100,40) -> (400,20): the slanted edges move 25 pixels per row.
  std::vector<uint32_t> target = fresh_target();
  const fx3d::ScreenBox box = draw(model, {at_screen(-100, 0), at_screen(-100, 40), at_screen(400, 20)}, {{0, 1, 2}}, target);
  // The box is cut to the screen too.
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(319, box.right);
  EXPECT_EQ(0, box.top);
  EXPECT_EQ(40, box.bottom);
  struct RowCase {
    int y, first, last;
  };
  constexpr RowCase rows[] = {
      {0, -1, -1}, {3, -1, -1},   // right end at -25: entirely left of the screen
      {4, 0, 0},                  // right end exactly at 0
      {16, 0, 300}, {17, 0, 319}, // 325 is cut at 319
      {20, 0, 319}, {23, 0, 319}, {24, 0, 300},
      {36, 0, 0}, {37, -1, -1}, {40, -1, -1}, {41, -1, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.y);
    EXPECT_EQ(std::make_pair(r.first, r.last), row_run(target, r.y));
  }
}

TEST(MeshDraw, TrianglesAreClippedToTheScreenRows) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // (10,-50) -> (10,300) -> (100,125). Row 0 comes 50 rows after the top: the right edge
  // (step 90 * 65536 / 175 = 33704.2 -> 33704) is at 655360 + 50 * 33704 = 2340560, column
  // 35. Row 239 is 114 rows below (100,125) on the edge back to (10,300), step -33704:
  // 6553600 - 114 * 33704 = 2711344, column 41.
  std::vector<uint32_t> target = fresh_target();
  draw(model, {at_screen(10, -50), at_screen(10, 300), at_screen(100, 125)}, {{0, 1, 2}}, target);
  EXPECT_EQ(std::make_pair(10, 35), row_run(target, 0));
  EXPECT_EQ(std::make_pair(10, 100), row_run(target, 125));
  EXPECT_EQ(std::make_pair(10, 41), row_run(target, 239));
}

TEST(MeshDraw, TrianglesOffTheScreenDrawNothing) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  const std::vector<std::vector<Vertex>> cases = {
      {at_screen(10, 240), at_screen(10, 300), at_screen(50, 260)},  // every y > 239
      {at_screen(10, -60), at_screen(10, -1), at_screen(50, -30)},   // every y < 0
      {at_screen(-50, 10), at_screen(-50, 30), at_screen(-1, 20)},   // every x < 0
      {at_screen(320, 10), at_screen(320, 30), at_screen(370, 20)},  // every x >= 320
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<uint32_t> target = fresh_target();
    EXPECT_TRUE(draw(model, cases[i], {{0, 1, 2}}, target).empty());
    EXPECT_EQ(0, count_filled(target));
  }
}

TEST(MeshDraw, EmptyMeshLeavesTargetAlone) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  std::vector<uint32_t> target = fresh_target();
  EXPECT_TRUE(draw(model, {}, {}, target).empty());
  EXPECT_EQ(0, count_filled(target));
}

TEST(MeshDraw, FacesWithAVertexOutOfRangeAreSkipped) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // (0,0), (0,100) and a far vertex on row 50. At x = 16383 the triangle is drawn (row 50
  // runs to the right edge); one column further the projection leaves the range in which
  // the edge arithmetic fits 32 bits and the face is skipped. A depth of 0 cannot be
  // divided by at all.
  struct Case {
    const char* name;
    Vertex far;
    int32_t last_on_row_50;
  };
  const Case cases[] = {
      {"x 16383", at_screen(16383, 50), 319},
      {"x 16384", at_screen(16384, 50), -1},
      {"x -16384 the other way", at_screen(-16384, 50), -1},
      {"depth 0", {16000, 70, 0}, -1},
      {"x' beyond 2^31 / 720", {2147483647, 70, -2147483647}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> target = fresh_target();
    // Winding chosen per side so the in-range version would be a front face.
    const bool right = c.far[0] >= 0;
    draw(model, {at_screen(0, 0), at_screen(0, 100), c.far}, {right ? Face{0, 1, 2} : Face{1, 0, 2}}, target);
    EXPECT_EQ(c.last_on_row_50, row_run(target, 50).second);
  }
}

TEST(MeshDraw, CountsThatDoNotFitTheImageDrawNothing) {
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  // Straight into the renderer, past the loader: words that claim more than 2500 words.
  const std::vector<Vertex> tri = {at_screen(10, 10), at_screen(10, 20), at_screen(20, 10)};
  std::vector<int32_t> image = mesh_image(tri, {{0, 1, 2}});
  struct Case {
    const char* name;
    size_t at;
    int32_t value;
  };
  const Case cases[] = {{"vertex count 833", 0, 833}, {"vertex count -5", 0, -5},
                        {"face count 830", 10, 830}, {"face count -1", 10, -1},
                        {"face count huge", 10, 0x7FFFFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> damaged = image;
    damaged[c.at] = c.value;
    std::vector<uint32_t> target = fresh_target();
    fx3d::mesh_draw(damaged.data(), model, target.data(), scratch);
    EXPECT_EQ(0, count_filled(target));
  }
  // The undamaged image draws, so the cases above fail for their count alone.
  std::vector<uint32_t> target = fresh_target();
  fx3d::mesh_draw(image.data(), model, target.data(), scratch);
  EXPECT_EQ(66, count_filled(target));
}

// Damaged files through the loader and wild words straight into the renderer, under
// every kind of matrix: nothing may be read or written outside the arrays (the sanitizer
// build checks), and only 0 is ever written.
TEST(MeshDraw, DamagedMeshesStayInsideTheirArrays) {
  fx3d::Mesh loaded_mesh;
  fx3d::Matrix model = fx3d::MATRIX_IDENTITY;
  common::Rng rng = common::rng_seeded(6);
  auto rnd = [&rng] { return uint32_t(common::rng_next(rng)) ^ (uint32_t(common::rng_next(rng)) << 16); };
  const std::vector<int32_t> good = mesh_words(
      {at_screen(10, 10), at_screen(10, 200), at_screen(300, 100), at_screen(150, -40)},
      {{0, 1, 2}, {0, 2, 3}, {3, 2, 1}});
  for (int32_t round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<int32_t> words = good;
    // Damage: truncation, wild counts, wild indices, huge coordinates, random words.
    switch (round % 5) {
      case 0: words.resize(rnd() % words.size()); break;
      case 1: words[rnd() % 2 ? 0 : 13] = int32_t(rnd() % 4 ? rnd() % 3000 : rnd()); break;
      case 2: words[14 + rnd() % 9] = int32_t(rnd() % 2 ? rnd() % 8 - 2 : rnd()); break;
      case 3: words[1 + rnd() % 12] = int32_t(rnd()); break;
      case 4:
        words.resize(rnd() % 3000);
        for (auto& w : words) w = int32_t(rnd() % 3 ? rnd() % 2000 : rnd());
        break;
    }
    std::vector<uint8_t> bytes = fx3d::mesh_file_bytes(words);
    if (round % 7 == 0 && !bytes.empty()) bytes.pop_back();  // not a whole number of words
    const common::LoadOutcome outcome = fx3d::mesh_load(bytes.data(), bytes.size(), loaded_mesh);
    const bool loaded = bool(outcome);
    EXPECT_EQ(loaded, std::string(outcome.why()).empty());

    fx3d::matrix_reset(model);
    switch (round % 4) {
      case 0: break;
      case 1: fx3d::matrix_translate(model, 0.0f, 0.0f, -2.0f); fx3d::matrix_rotate_y(model, float(round)); break;
      case 2: fx3d::matrix_translate(model, 1e9f, -1e9f, float(round % 3) - 1.0f); break;
      case 3: fx3d::matrix_rotate_z(model, float(round)); fx3d::matrix_translate(model, 0.0f, 0.0f, 0.001f); break;
    }
    std::vector<uint32_t> target = fresh_target();
    fx3d::mesh_draw(loaded_mesh.words.data(), model, target.data(), scratch);
    count_filled(target);

    // The raw words, unchecked, padded to the 2500 the renderer reads.
    std::vector<int32_t> raw = words;
    raw.resize(fx3d::MESH_DATA_WORDS, int32_t(rnd()));
    fx3d::mesh_draw(raw.data(), model, target.data(), scratch);
    count_filled(target);
  }
}

}  // namespace
