// One frame of the object scene: the matrix set-up, the silhouette cut into the 32-bit
// picture copy, and the halftone dots drawn from it. The mesh is a closed torus built here;
// 800 vertices (1600 faces) is more than the 2500-word file can hold, so that case goes
// through the renderer's span form; the largest torus the file holds goes through the loader.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "common/frame.h"
#include "fx3d/halftone.h"
#include "fx3d/matrix.h"
#include "fx3d/mesh.h"

namespace {

constexpr int32_t W = common::FRAME_WIDTH;
constexpr int32_t H = common::FRAME_HEIGHT;

// A torus about the y axis, major radius 2.2 units, tube radius 0.9; every face wound
// counter-clockwise seen from outside, so about half of them face the viewer.
std::vector<int32_t> torus_words(int32_t rings, int32_t sides) {
  constexpr double major = 2.2, minor = 0.9, unit = 65536.0;
  const double tau = 2.0 * std::numbers::pi;
  std::vector<int32_t> w;
  w.push_back(rings * sides);
  std::vector<std::array<double, 3>> pos;
  for (int32_t i = 0; i < rings; ++i) {
    const double u = tau * i / rings;
    for (int32_t j = 0; j < sides; ++j) {
      const double v = tau * j / sides;
      const double rr = major + minor * std::cos(v);
      pos.push_back({rr * std::cos(u), minor * std::sin(v), rr * std::sin(u)});
      for (const double c : pos.back()) w.push_back(int32_t(c * unit));
    }
  }
  w.push_back(2 * rings * sides);
  auto index = [&](int32_t i, int32_t j) { return (i % rings) * sides + (j % sides); };
  auto push_face = [&](int32_t a, int32_t b, int32_t c) {
    // Orient by the outward direction: from the tube's core circle to the face's centre.
    const auto &pa = pos[a], &pb = pos[b], &pc = pos[c];
    double e1[3], e2[3], centre[3];
    for (int k = 0; k < 3; ++k) {
      e1[k] = pb[k] - pa[k];
      e2[k] = pc[k] - pa[k];
      centre[k] = (pa[k] + pb[k] + pc[k]) / 3.0;
    }
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double ring = std::hypot(centre[0], centre[2]);
    const double out[3] = {centre[0] - major * centre[0] / ring, centre[1],
                           centre[2] - major * centre[2] / ring};
    const bool outward = n[0] * out[0] + n[1] * out[1] + n[2] * out[2] > 0;
    w.insert(w.end(), {a, outward ? b : c, outward ? c : b});
  };
  for (int32_t i = 0; i < rings; ++i) {
    for (int32_t j = 0; j < sides; ++j) {
      push_face(index(i, j), index(i + 1, j), index(i + 1, j + 1));
      push_face(index(i, j), index(i + 1, j + 1), index(i, j + 1));
    }
  }
  return w;
}


// Stands in for the 32-bit picture: opaque, with colour gradients so cells differ.
std::vector<uint32_t> picture_argb32() {
  std::vector<uint32_t> p(W * H);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      p[y * W + x] = 0xFF000000u | uint32_t(x * 255 / W) << 16 | uint32_t(y * 255 / H) << 8 | uint32_t((x ^ y) & 0xFF);
    }
  }
  return p;
}

// The scene's matrix at frame n: placed 20 units away, turning about y, tilted about z.
fx3d::Matrix matrix_at(int64_t n) {
  fx3d::Matrix m = fx3d::MATRIX_IDENTITY;
  fx3d::matrix_translate(m, 1.5f, -0.3f, -20.0f);
  fx3d::matrix_rotate_y(m, float(n) * 0.02f);
  fx3d::matrix_rotate_z(m, 0.6f);
  return m;
}

int32_t gain_at(int64_t n) { return int32_t(std::cos(float(n) * 0.05f) * 130.0f + 130.0f); }

struct Scene {
  std::vector<uint32_t> picture = picture_argb32();
  std::vector<uint32_t> canvas = std::vector<uint32_t>(W * H);
  std::vector<uint16_t> frame = std::vector<uint16_t>(W * H);
  fx3d::HalftoneTables halftone;
  fx3d::MeshScratch mesh_scratch;
  Scene() { fx3d::halftone_init(halftone, W, H); }
};

template <typename Draw>
void run_frames(benchmark::State& state, Draw draw_mesh) {
  Scene s;
  int64_t n = 0;
  for (auto _ : state) {
    std::memcpy(s.canvas.data(), s.picture.data(), s.canvas.size() * sizeof(uint32_t));
    std::memset(s.frame.data(), 0, s.frame.size() * sizeof(uint16_t));
    draw_mesh(matrix_at(n), s.canvas.data(), s.mesh_scratch);
    fx3d::halftone_draw(common::FrameBuffer(s.frame.data(), W * H), s.canvas.data(), gain_at(n), s.halftone);
    benchmark::DoNotOptimize(s.frame.data());
    ++n;
  }
}

void BM_ObjectFrame800(benchmark::State& state) {
  const std::vector<int32_t> words = torus_words(40, 20);  // 800 vertices, 1600 faces
  run_frames(state, [&](const fx3d::Matrix& m, uint32_t* canvas, fx3d::MeshScratch& scratch) {
    fx3d::mesh_draw(words, m, canvas, scratch);
  });
}

void BM_ObjectFrameFileSized(benchmark::State& state) {
  const std::vector<int32_t> words = torus_words(17, 16);  // 272 vertices, 544 faces: 2450 words
  const std::vector<uint8_t> bytes = fx3d::mesh_file_bytes(words);
  fx3d::Mesh mesh;
  if (const common::LoadOutcome loaded = fx3d::mesh_load(bytes.data(), bytes.size(), mesh); !loaded) {
    state.SkipWithError(loaded.why());
    return;
  }
  run_frames(state, [&](const fx3d::Matrix& m, uint32_t* canvas, fx3d::MeshScratch& scratch) {
    fx3d::mesh_draw(mesh, m, canvas, scratch);
  });
}

void BM_MeshDraw800(benchmark::State& state) {
  const std::vector<int32_t> words = torus_words(40, 20);
  Scene s;
  std::memcpy(s.canvas.data(), s.picture.data(), s.canvas.size() * sizeof(uint32_t));
  int64_t n = 0;
  for (auto _ : state) {
    fx3d::mesh_draw(words, matrix_at(n++), s.canvas.data(), s.mesh_scratch);
    benchmark::DoNotOptimize(s.canvas.data());
  }
}

void BM_HalftoneDraw(benchmark::State& state) {
  Scene s;
  std::memcpy(s.canvas.data(), s.picture.data(), s.canvas.size() * sizeof(uint32_t));
  int64_t n = 0;
  for (auto _ : state) {
    fx3d::halftone_draw(common::FrameBuffer(s.frame.data(), W * H), s.canvas.data(), gain_at(n++), s.halftone);
    benchmark::DoNotOptimize(s.frame.data());
  }
}

BENCHMARK(BM_ObjectFrame800);
BENCHMARK(BM_ObjectFrameFileSized);
BENCHMARK(BM_MeshDraw800);
BENCHMARK(BM_HalftoneDraw);

}  // namespace

BENCHMARK_MAIN();
