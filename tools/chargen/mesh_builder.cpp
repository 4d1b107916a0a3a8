/*
 * Builds triangle meshes from simple solids, with optional skinning. Use picks the primitive that
 * receives geometry and Influence the joints that may move it; the solids then emit vertices
 * through AddVertex, which also computes the weights, and Take hands over the result. Capsule,
 * Ellipsoid and Cylinder only describe a profile that Lathe revolves, while RoundedBox, Torus and
 * Surface lay out their own grids. Use must come before any solid except Surface, which calls it
 * itself, and a skinned mesh also needs Influence first.
 */
#include "tools/chargen/mesh_builder.hpp"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>

namespace tl::chargen {

namespace {

constexpr float kMinWeight = 0.01f;   // smaller influences are dropped
constexpr float kNearDistance = 0.01f;  // m; closer than this counts as on the bone

// Projects p onto the line and clamps to the ends, so beyond an end the distance is to that end
// point. A zero-length segment counts as the point a.
float SegmentDistance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + t * ab));
}

// Sample positions along one axis of a rounded box: the two rounded ends and `steps` spans between.
std::vector<float> BoxSamples(float h, float r, int steps) {
  std::vector<float> s;
  const float inner = h - r;
  s.push_back(-h);
  // With h = 0.5, r = 0.1 and two steps the samples are -0.5, -0.4, 0, 0.4, 0.5. When rounding
  // uses up the whole half size, a single middle sample replaces the span, which would otherwise
  // collapse into coincident points. `steps` must be at least 1, as it is a divisor.
  if (inner > 1e-5f) {
    for (int i = 0; i <= steps; ++i) s.push_back(-inner + 2.0f * inner * static_cast<float>(i) / steps);
  } else {
    s.push_back(0.0f);
  }
  s.push_back(h);
  return s;
}

}  // namespace

size_t Mesh::TriangleCount() const {
  size_t n = 0;
  for (const Primitive& p : primitives) n += p.indices.size() / 3;
  return n;
}

// Rotates first and translates second, so p is where the local origin ends up. The angles apply
// about x, then y, then z.
glm::mat4 Place(glm::vec3 p, glm::vec3 eulerDegrees) {
  return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(glm::quat(glm::radians(eulerDegrees)));
}

// A null skeleton makes a rigid mesh. Otherwise the pointer is kept and read for each vertex, so
// the skeleton must outlive the building.
MeshBuilder::MeshBuilder(const Skeleton* skeleton, std::string name) : skeleton(skeleton) {
  mesh.name = std::move(name);
  mesh.skinned = skeleton != nullptr;
}

// Returning to a material by name continues its existing primitive, which keeps the properties it
// was first given.
void MeshBuilder::Use(const Material& material) {
  for (size_t i = 0; i < mesh.primitives.size(); ++i) {
    if (mesh.primitives[i].material.name == material.name) {
      current = static_cast<int>(i);
      return;
    }
  }
  mesh.primitives.push_back(Primitive{material, {}, {}});
  current = static_cast<int>(mesh.primitives.size()) - 1;
}

// Replaces the joint set for vertices added from now on; earlier ones keep their weights. Without
// a skeleton it does nothing, so the same building code can serve rigid meshes.
void MeshBuilder::Influence(std::vector<std::string> jointNames) {
  influences.clear();
  if (!skeleton) return;
  for (const std::string& n : jointNames) influences.push_back(skeleton->Index(n));
}

// Don't hold the reference across a call to Use, which may add a primitive and move the others.
Primitive& MeshBuilder::Current() {
  assert(current >= 0 && "call Use before adding solids");
  return mesh.primitives[current];
}

// Weights joints by the inverse fourth power of the distance to their bone segment, which keeps
// the blend between bones narrow. At distances 0.1 and 0.2 the scores are 10000 and 625, giving
// weights of about 0.94 and 0.06.
void MeshBuilder::Weigh(Vertex& v) const {
  if (!skeleton) return;
  assert(!influences.empty() && "call Influence before adding solids to a skinned mesh");
  std::vector<std::pair<float, int>> scored;
  for (int j : influences) {
    glm::vec3 a, b;
    skeleton->Segment(j, a, b);
    // The floor keeps the score finite for a vertex lying exactly on the bone.
    const float d = std::max(SegmentDistance(v.position, a, b), kNearDistance);
    scored.emplace_back(1.0f / (d * d * d * d), j);
  }
  // Strongest first; equal scores keep the influence order, so the result never depends on sorting.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  // A vertex has four joint slots.
  scored.resize(std::min<size_t>(scored.size(), 4));
  float total = 0.0f;
  for (const auto& s : scored) total += s.first;
  std::vector<std::pair<float, int>> kept;
  for (const auto& s : scored) {
    // The threshold is a share of the total. At distances 0.1 and 0.4 the second joint has about
    // 0.4 percent and is dropped, leaving the first with full weight.
    if (s.first / total >= kMinWeight || kept.empty()) kept.emplace_back(s.first, s.second);
  }
  float keptTotal = 0.0f;
  for (const auto& k : kept) keptTotal += k.first;
  v.joints = {0, 0, 0, 0};
  v.weights = {0, 0, 0, 0};
  float sum = 0.0f;
  for (size_t i = 0; i < kept.size(); ++i) {
    v.joints[i] = static_cast<uint16_t>(kept[i].second);
    // The last weight takes the remainder instead of its own quotient, so rounding can't pull the
    // sum away from 1.
    v.weights[i] = i + 1 < kept.size() ? kept[i].first / keptTotal : 1.0f - sum;
    sum += v.weights[i];
  }
}

// The returned index counts within the current primitive, so it is meaningless after switching to
// another material. A zero normal becomes straight up instead of dividing by zero.
uint32_t MeshBuilder::AddVertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
  Vertex v;
  v.position = position;
  const float len = glm::length(normal);
  v.normal = len > 0.0f ? normal / len : glm::vec3(0, 1, 0);
  v.uv = uv;
  Weigh(v);
  Primitive& p = Current();
  p.vertices.push_back(v);
  return static_cast<uint32_t>(p.vertices.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  Primitive& p = Current();
  p.indices.insert(p.indices.end(), {a, b, c});
}

// Lays a grid on each of the six faces and pulls its border onto the rounding. A sample is clamped
// to the inner box and its offset from there is cut to `radius`: with half sizes of 0.5 and radius
// 0.1, the corner sample is 0.173 from (0.4, 0.4, 0.4) and moves in to about 0.458 per axis.
// Samples over the flat part are already exactly one radius away and stay put.
void MeshBuilder::RoundedBox(const glm::mat4& frame, glm::vec3 half, float radius, glm::ivec3 steps) {
  // The inverse transpose keeps normals perpendicular to the surface when the frame scales
  // unevenly; AddVertex restores their length.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(frame)));
  const glm::vec3 inner = glm::max(half - glm::vec3(radius), glm::vec3(0.0f));
  std::array<std::vector<float>, 3> samples;
  for (int a = 0; a < 3; ++a) samples[a] = BoxSamples(half[a], std::min(radius, half[a]), steps[a]);
  for (int a = 0; a < 3; ++a) {
    // Taking the axes in cyclic order makes u cross w point along +a. The negative face therefore
    // needs the opposite winding below to face outwards.
    const int u = (a + 1) % 3, w = (a + 2) % 3;
    for (float sign : {1.0f, -1.0f}) {
      const auto& su = samples[u];
      const auto& sw = samples[w];
      // The primitive may already hold other solids, so grid indices start from its current size.
      const uint32_t base = static_cast<uint32_t>(Current().vertices.size());
      for (size_t i = 0; i < su.size(); ++i) {
        for (size_t j = 0; j < sw.size(); ++j) {
          glm::vec3 q;
          q[a] = sign * half[a];
          q[u] = su[i];
          q[w] = sw[j];
          const glm::vec3 c = glm::clamp(q, -inner, inner);
          glm::vec3 n = q - c;
          glm::vec3 pos = q;
          if (glm::length(n) > 1e-6f && radius > 0.0f) {
            n = glm::normalize(n);
            pos = c + n * std::min(radius, glm::length(q - c));
          } else {
            n = glm::vec3(0.0f);
            n[a] = sign;
          }
          AddVertex(glm::vec3(frame * glm::vec4(pos, 1.0f)), normalMatrix * n,
                    {static_cast<float>(i) / (su.size() - 1), static_cast<float>(j) / (sw.size() - 1)});
        }
      }
      const uint32_t cols = static_cast<uint32_t>(sw.size());
      for (uint32_t i = 0; i + 1 < su.size(); ++i) {
        for (uint32_t j = 0; j + 1 < cols; ++j) {
          const uint32_t p00 = base + i * cols + j, p10 = base + (i + 1) * cols + j;
          const uint32_t p01 = p00 + 1, p11 = p10 + 1;
          if (sign > 0) {
            AddTriangle(p00, p10, p11);
            AddTriangle(p00, p11, p01);
          } else {
            AddTriangle(p00, p11, p10);
            AddTriangle(p00, p01, p11);
          }
        }
      }
    }
  }
}

// Revolves the profile around the frame's Y axis. It needs at least two points, listed from low to
// high y, for the triangles to face outwards. A full ring has sides + 1 vertices: the first and
// last coincide but carry u = 0 and u = 1, so the texture doesn't run backwards across the seam.
void MeshBuilder::Lathe(const glm::mat4& frame, const std::vector<ProfilePoint>& profile, int sides) {
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(frame)));
  const int rows = static_cast<int>(profile.size());
  std::vector<std::vector<uint32_t>> ring(rows);
  for (int k = 0; k < rows; ++k) {
    const ProfilePoint& p = profile[k];
    // An end point on the axis becomes a single vertex. Testing for r <= 0 also catches a cosine
    // at a quarter turn that rounds to just below zero.
    const bool pole = p.r <= 0.0f && (k == 0 || k == rows - 1);
    const int count = pole ? 1 : sides + 1;
    for (int i = 0; i < count; ++i) {
      const float theta = glm::two_pi<float>() * static_cast<float>(pole ? 0 : i) / sides;
      const glm::vec3 radial(std::cos(theta), 0.0f, -std::sin(theta));
      const glm::vec3 pos = radial * p.r + glm::vec3(0, p.y, 0);
      const glm::vec3 n = radial * p.normal.x + glm::vec3(0, p.normal.y, 0);
      const float u = pole ? 0.5f : static_cast<float>(i) / sides;
      ring[k].push_back(AddVertex(glm::vec3(frame * glm::vec4(pos, 1.0f)), normalMatrix * n,
                                  {u, static_cast<float>(k) / (rows - 1)}));
    }
  }
  for (int k = 0; k + 1 < rows; ++k) {
    const auto& lo = ring[k];
    const auto& hi = ring[k + 1];
    for (int i = 0; i < sides; ++i) {
      // Next to a pole each side needs one triangle, not two, because the quad's edge on the axis
      // has no length.
      if (lo.size() == 1) {
        AddTriangle(lo[0], hi[i + 1], hi[i]);
      } else if (hi.size() == 1) {
        AddTriangle(lo[i], lo[i + 1], hi[0]);
      } else {
        AddTriangle(lo[i], lo[i + 1], hi[i + 1]);
        AddTriangle(lo[i], hi[i + 1], hi[i]);
      }
    }
  }
}

void MeshBuilder::Capsule(glm::vec3 a, glm::vec3 b, float ra, float rb, int sides, int bodyRings) {
  const glm::vec3 axis = b - a;
  const float length = glm::length(axis);
  const glm::vec3 w = length > 0.0f ? axis / length : glm::vec3(0, 1, 0);
  // Switches the helper axis when the capsule is nearly vertical, since the cross product of
  // parallel vectors is zero and can't be normalised.
  const glm::vec3 helper = std::abs(w.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 u = glm::normalize(glm::cross(helper, w));
  glm::mat4 frame(1.0f);
  frame[0] = glm::vec4(u, 0);
  frame[1] = glm::vec4(w, 0);
  frame[2] = glm::vec4(glm::cross(u, w), 0);
  frame[3] = glm::vec4(a, 1);
  std::vector<ProfilePoint> profile;
  const int capRings = 3;
  for (int k = 0; k <= capRings; ++k) {
    const float phi = -glm::half_pi<float>() + glm::half_pi<float>() * k / capRings;
    profile.push_back({ra * std::sin(phi), ra * std::cos(phi), {std::cos(phi), std::sin(phi)}});
  }
  // Body rings lie strictly between the caps, which already supply t = 0 and t = 1. One ring sits
  // halfway, at the mean of the two radii.
  for (int k = 1; k <= bodyRings; ++k) {
    const float t = static_cast<float>(k) / (bodyRings + 1);
    profile.push_back({t * length, ra + (rb - ra) * t, {1, 0}});
  }
  for (int k = 0; k <= capRings; ++k) {
    const float phi = glm::half_pi<float>() * k / capRings;
    profile.push_back({length + rb * std::sin(phi), rb * std::cos(phi), {std::cos(phi), std::sin(phi)}});
  }
  Lathe(frame, profile, sides);
}

// Revolves a unit sphere and leaves the stretching to the frame, so Lathe's normal matrix corrects
// the normals too. That matrix is an inverse, so no radius may be zero.
void MeshBuilder::Ellipsoid(const glm::mat4& frame, glm::vec3 radii, int sides, int rings) {
  std::vector<ProfilePoint> profile;
  for (int k = 0; k <= rings; ++k) {
    const float phi = -glm::half_pi<float>() + glm::pi<float>() * k / rings;
    profile.push_back({std::sin(phi), std::cos(phi), {std::cos(phi), std::sin(phi)}});
  }
  Lathe(frame * glm::scale(glm::mat4(1.0f), radii), profile, sides);
}

// Sweeps a circle of radius `minor` around the frame's Y axis at distance `major`. The first row
// and column are repeated at the end so that the texture coordinates reach 1 in both directions.
void MeshBuilder::Torus(const glm::mat4& frame, float major, float minor, int sides, int tubeSides) {
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(frame)));
  const uint32_t base = static_cast<uint32_t>(Current().vertices.size());
  const int cols = tubeSides + 1;
  for (int i = 0; i <= sides; ++i) {
    const float theta = glm::two_pi<float>() * i / sides;
    const glm::vec3 radial(std::cos(theta), 0.0f, -std::sin(theta));
    for (int k = 0; k <= tubeSides; ++k) {
      const float phi = glm::two_pi<float>() * k / tubeSides;
      const glm::vec3 n = radial * std::cos(phi) + glm::vec3(0, std::sin(phi), 0);
      const glm::vec3 pos = radial * major + n * minor;
      AddVertex(glm::vec3(frame * glm::vec4(pos, 1.0f)), normalMatrix * n,
                {static_cast<float>(i) / sides, static_cast<float>(k) / tubeSides});
    }
  }
  for (int i = 0; i < sides; ++i) {
    for (int k = 0; k < tubeSides; ++k) {
      const uint32_t p00 = base + i * cols + k, p10 = base + (i + 1) * cols + k;
      AddTriangle(p00, p10, p10 + 1);
      AddTriangle(p00, p10 + 1, p00 + 1);
    }
  }
}

void MeshBuilder::Cylinder(const glm::mat4& frame, float y0, float y1, float radius, float bevel, int sides) {
  // Limits the bevel so the two rims can't cross: a radius of 0.1, a height of 0.02 and a bevel of
  // 0.05 give 0.01. The 0.3 in the profile places the middle rim point close to a quarter circle's
  // 45 degree point, at 1 - 0.7071 of the bevel from each face.
  const float b = std::min({bevel, radius * 0.5f, (y1 - y0) * 0.5f});
  const float d = 0.7071f;
  std::vector<ProfilePoint> profile{
      {y0, 0.0f, {0, -1}},
      {y0, radius - b, {0, -1}},
      {y0 + b * 0.3f, radius - b * 0.3f, {d, -d}},
      {y0 + b, radius, {1, 0}},
      {y1 - b, radius, {1, 0}},
      {y1 - b * 0.3f, radius - b * 0.3f, {d, d}},
      {y1, radius - b, {0, 1}},
      {y1, 0.0f, {0, 1}},
  };
  Lathe(frame, profile, sides);
}

// Skins a row-major grid of rows * cols points, with `pick` choosing the material of each quad.
// Normals are summed over the whole grid before it is split by material, so shading stays smooth
// where two materials meet. `wrap` joins the last column to the first.
void MeshBuilder::Surface(const std::vector<glm::vec3>& grid, int rows, int cols, bool wrap,
                          const std::function<const Material&(int row, int col)>& pick) {
  auto at = [&](int r, int c) { return grid[r * cols + ((c % cols) + cols) % cols]; };
  const int quadCols = wrap ? cols : cols - 1;
  std::vector<glm::vec3> normals(grid.size(), glm::vec3(0.0f));
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c < quadCols; ++c) {
      const glm::vec3 p00 = at(r, c), p10 = at(r + 1, c), p11 = at(r + 1, c + 1), p01 = at(r, c + 1);
      // The cross products are left unnormalised: their length is twice the triangle's area, so
      // larger triangles count for more in the shared normal.
      const glm::vec3 n = glm::cross(p10 - p00, p11 - p00) + glm::cross(p11 - p00, p01 - p00);
      for (auto [rr, cc] : {std::pair{r, c}, {r + 1, c}, {r + 1, c + 1}, {r, c + 1}}) {
        normals[rr * cols + cc % cols] += n;
      }
    }
  }
  // Each material gets its own copy of the corner vertices it touches.
  std::map<std::pair<std::string, int>, uint32_t> made;
  auto vertex = [&](int r, int c) {
    const int cc = c % cols;
    // The key uses the unwrapped column. With 8 wrapped columns, column 8 gets its own vertex with
    // u = 1 but reuses the position and normal of column 0; the stride of cols + 1 keeps it
    // distinct from the next row's first column.
    const std::pair<std::string, int> key{mesh.primitives[current].material.name, r * (cols + 1) + c};
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    const uint32_t v = AddVertex(grid[r * cols + cc], normals[r * cols + cc],
                                 {static_cast<float>(c) / quadCols, static_cast<float>(r) / (rows - 1)});
    made.emplace(key, v);
    return v;
  };
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c < quadCols; ++c) {
      // Must precede the vertex lookups, which read the current material for their key and add to
      // the current primitive.
      Use(pick(r, c));
      const uint32_t p00 = vertex(r, c), p10 = vertex(r + 1, c), p11 = vertex(r + 1, c + 1),
                     p01 = vertex(r, c + 1);
      AddTriangle(p00, p10, p11);
      AddTriangle(p00, p11, p01);
    }
  }
}

// Leaves an empty mesh with the same name and skinning, so the builder can be used again. Use has
// to be called anew, but the influences carry over.
Mesh MeshBuilder::Take() {
  Mesh out = std::move(mesh);
  mesh = Mesh{};
  mesh.name = out.name;
  mesh.skinned = out.skinned;
  current = -1;
  return out;
}

}  // namespace tl::chargen
