// Builds the ray-gun from a few closed parts: a lathed body and barrel, extruded grip,
// trigger, sights and fins, and a swept trigger guard. Parts may pass through each other:
// the show draws a filled silhouette, so only each part's own closure and winding matter.
#include "gun_mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace tools {
namespace {

struct Point2 {
  double x, y;
};

struct Point3 {
  double x, y, z;
};

// A part under construction, in model units; faces index its own vertices.
struct Part {
  std::vector<Point3> vertices;
  std::vector<MeshFace> faces;
};

double signed_volume6(const Part& part) {
  double sum = 0.0;
  for (const MeshFace& f : part.faces) {
    const Point3& a = part.vertices[f.a];
    const Point3& b = part.vertices[f.b];
    const Point3& c = part.vertices[f.c];
    sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  }
  return sum;
}

// The builders below keep every part consistently wound but do not track which way round;
// a closed part wound inward has negative volume, so turning it over here makes it outward.
void wind_outward(Part& part) {
  if (signed_volume6(part) < 0.0) {
    for (MeshFace& f : part.faces) std::swap(f.b, f.c);
  }
}

double polygon_area2(const std::vector<Point2>& p) {
  double sum = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point2& a = p[i];
    const Point2& b = p[(i + 1) % p.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

double cross(Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Ear clipping of a simple counter-clockwise polygon; triangles come out counter-clockwise.
std::vector<MeshFace> triangulate(const std::vector<Point2>& p) {
  std::vector<int32_t> left(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) left[i] = int32_t(i);
  std::vector<MeshFace> out;
  while (left.size() > 3) {
    const std::size_t n = left.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n && !clipped; ++i) {
      const int32_t a = left[(i + n - 1) % n];
      const int32_t b = left[i];
      const int32_t c = left[(i + 1) % n];
      if (cross(p[a], p[b], p[c]) <= 0.0) continue;  // reflex corner: not an ear
      bool empty = true;
      for (int32_t k : left) {
        if (k == a || k == b || k == c) continue;
        if (cross(p[a], p[b], p[k]) >= 0.0 && cross(p[b], p[c], p[k]) >= 0.0 && cross(p[c], p[a], p[k]) >= 0.0) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.push_back({a, b, c});
      left.erase(left.begin() + std::ptrdiff_t(i));
      clipped = true;
    }
    assert(clipped && "outline is not a simple polygon");
    if (!clipped) break;
  }
  out.push_back({left[0], left[1], left[2]});
  return out;
}

// A solid of revolution about the x axis. The profile runs from a pole (radius 0) through
// rings to another pole; every ring has `segments` points, the first on top (+y).
Part lathe(const std::vector<Point2>& profile, int segments) {
  assert(profile.size() >= 3 && profile.front().y == 0.0 && profile.back().y == 0.0);
  Part part;
  const int rings = int(profile.size()) - 2;
  part.vertices.push_back({profile.front().x, 0.0, 0.0});
  for (int r = 0; r < rings; ++r) {
    const Point2 q = profile[std::size_t(r) + 1];
    for (int s = 0; s < segments; ++s) {
      const double angle = 2.0 * std::numbers::pi * s / segments;
      part.vertices.push_back({q.x, q.y * std::cos(angle), q.y * std::sin(angle)});
    }
  }
  const int32_t last_pole = int32_t(part.vertices.size());
  part.vertices.push_back({profile.back().x, 0.0, 0.0});

  auto at = [segments](int r, int s) { return int32_t(1 + r * segments + (s % segments)); };
  for (int s = 0; s < segments; ++s) part.faces.push_back({0, at(0, s + 1), at(0, s)});
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      part.faces.push_back({at(r, s), at(r, s + 1), at(r + 1, s + 1)});
      part.faces.push_back({at(r, s), at(r + 1, s + 1), at(r + 1, s)});
    }
  }
  for (int s = 0; s < segments; ++s) part.faces.push_back({last_pole, at(rings - 1, s), at(rings - 1, s + 1)});
  wind_outward(part);
  return part;
}

// A flat piece: the outline (in x, y; any simple polygon) extruded from z0 to z1.
Part prism(std::vector<Point2> outline, double z0, double z1) {
  if (polygon_area2(outline) < 0.0) std::reverse(outline.begin(), outline.end());
  Part part;
  const int32_t n = int32_t(outline.size());
  for (double z : {z0, z1}) {
    for (const Point2& q : outline) part.vertices.push_back({q.x, q.y, z});
  }
  for (const MeshFace& t : triangulate(outline)) {
    part.faces.push_back({n + t.a, n + t.b, n + t.c});
    part.faces.push_back({t.a, t.c, t.b});
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    part.faces.push_back({i, j, n + j});
    part.faces.push_back({i, n + j, n + i});
  }
  wind_outward(part);
  return part;
}

// A closed loop of square-ish section: the path (in x, y) widened by `half_width` to each
// side in its plane and by `half_depth` in z. Mitred corners keep the width even.
Part tube_loop(const std::vector<Point2>& path, double half_width, double half_depth) {
  Part part;
  const std::size_t n = path.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Point2 prev = path[(k + n - 1) % n];
    const Point2 here = path[k];
    const Point2 next = path[(k + 1) % n];
    auto normal = [](Point2 a, Point2 b) {
      const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      return Point2{dy / len, -dx / len};
    };
    const Point2 n0 = normal(prev, here), n1 = normal(here, next);
    Point2 m{n0.x + n1.x, n0.y + n1.y};
    const double m_len = std::hypot(m.x, m.y);
    const double reach = half_width / (m_len / 2.0);  // mitre: 1 / cos(half the turn)
    m = {m.x / m_len * reach, m.y / m_len * reach};
    part.vertices.push_back({here.x + m.x, here.y + m.y, -half_depth});
    part.vertices.push_back({here.x + m.x, here.y + m.y, half_depth});
    part.vertices.push_back({here.x - m.x, here.y - m.y, half_depth});
    part.vertices.push_back({here.x - m.x, here.y - m.y, -half_depth});
  }
  for (std::size_t k = 0; k < n; ++k) {
    const int32_t r0 = int32_t(4 * k), r1 = int32_t(4 * ((k + 1) % n));
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t c1 = (c + 1) % 4;
      part.faces.push_back({r0 + c, r0 + c1, r1 + c1});
      part.faces.push_back({r0 + c, r1 + c1, r1 + c});
    }
  }
  wind_outward(part);
  return part;
}

std::vector<Part> gun_parts() {
  std::vector<Part> parts;
  // Body and barrel in one turned piece: a rounded chamber, a taper into the barrel, two
  // cooling rings and a flared muzzle. Ten segments keep the end-on view round enough.
  parts.push_back(lathe({{-2.45, 0.0}, {-2.40, 0.30}, {-2.20, 0.58}, {-1.85, 0.74}, {-1.20, 0.78},
                         {-0.50, 0.72}, {0.00, 0.55}, {0.25, 0.36}, {0.85, 0.34}, {0.90, 0.54},
                         {1.10, 0.54}, {1.15, 0.34}, {1.60, 0.34}, {1.65, 0.48}, {1.85, 0.48},
                         {1.90, 0.32}, {2.40, 0.32}, {2.75, 0.52}, {2.85, 0.52}, {2.85, 0.0}},
                        10));
  // Grip, raked back under the chamber, with a flared butt.
  parts.push_back(prism({{-0.55, -0.30}, {-0.80, -1.05}, {-1.05, -1.80}, {-1.00, -2.05},
                         {-1.85, -2.05}, {-1.95, -1.85}, {-1.75, -1.05}, {-1.65, -0.30}},
                        -0.34, 0.34));
  // Trigger guard: a loop from the grip's front down and forward, up into the barrel's
  // underside and back through the chamber, where it is hidden.
  parts.push_back(tube_loop({{-0.95, -1.30}, {-0.55, -1.42}, {-0.05, -1.38}, {0.30, -1.15}, {0.42, -0.80},
                             {0.40, -0.30}, {0.05, -0.20}, {-0.60, -0.25}, {-0.80, -0.60}},
                            0.08, 0.12));
  // Trigger, curved toward the grip.
  parts.push_back(prism({{-0.15, -0.50}, {0.05, -0.55}, {0.00, -0.80}, {-0.12, -1.02}, {-0.28, -1.10},
                         {-0.20, -0.85}},
                        -0.07, 0.07));
  // Dorsal fin (the sight) on the chamber, swept back.
  parts.push_back(prism({{-1.90, 0.55}, {-0.50, 0.55}, {-1.05, 1.10}, {-1.55, 1.15}}, -0.06, 0.06));
  // Hammer at the back of the chamber.
  parts.push_back(prism({{-2.25, 0.30}, {-2.05, 0.50}, {-2.55, 0.85}, {-2.70, 0.75}}, -0.10, 0.10));
  // Foresight on the muzzle.
  parts.push_back(prism({{2.45, 0.25}, {2.75, 0.40}, {2.70, 0.62}, {2.55, 0.62}}, -0.05, 0.05));
  return parts;
}

}  // namespace

Mesh gun_mesh() {
  const std::vector<Part> parts = gun_parts();
  Point3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  for (const Part& part : parts) {
    for (const Point3& v : part.vertices) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
  }
  // Centre on the bounding box, snapped to 1/16 unit, so the gun turns about its middle.
  // The scale keeps the muzzle inside the frame at the scene's first distance (20 units,
  // 36 pixels per unit, the object 54 pixels right of centre).
  constexpr double scale = 0.9;
  auto snap = [](double v) { return std::round(v * 16.0) / 16.0; };
  const Point3 centre{snap((lo.x + hi.x) / 2), snap((lo.y + hi.y) / 2), snap((lo.z + hi.z) / 2)};

  Mesh mesh;
  for (const Part& part : parts) {
    const int32_t base = int32_t(mesh.vertices.size());
    for (const Point3& v : part.vertices) {
      mesh.vertices.push_back({int32_t(std::lround((v.x - centre.x) * scale * MESH_UNIT)),
                               int32_t(std::lround((v.y - centre.y) * scale * MESH_UNIT)),
                               int32_t(std::lround((v.z - centre.z) * scale * MESH_UNIT))});
    }
    for (const MeshFace& f : part.faces) mesh.faces.push_back({base + f.a, base + f.b, base + f.c});
  }
  return mesh;
}

std::vector<int32_t> mesh_words(const Mesh& mesh) {
  std::vector<int32_t> words;
  words.reserve(2 + 3 * (mesh.vertices.size() + mesh.faces.size()));
  words.push_back(int32_t(mesh.vertices.size()));
  for (const MeshVertex& v : mesh.vertices) words.insert(words.end(), {v.x, v.y, v.z});
  words.push_back(int32_t(mesh.faces.size()));
  for (const MeshFace& f : mesh.faces) words.insert(words.end(), {f.a, f.b, f.c});
  return words;
}

fx3d::Matrix mesh_pose_matrix(const MeshPose& pose) {
  fx3d::Matrix m;
  fx3d::matrix_reset(m);
  fx3d::matrix_translate(m, pose.x, pose.y, pose.z);
  fx3d::matrix_rotate_y(m, pose.turn_y_rad);
  if (pose.turn_z_rad != 0.0f) fx3d::matrix_rotate_z(m, pose.turn_z_rad);
  return m;
}

}  // namespace tools
