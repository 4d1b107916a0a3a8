#pragma once

#include "tools/chargen/skeleton.hpp"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tl::chargen {

/// A flat-coloured surface. Meshes of one file that name the same material share it.
struct Material {
  std::string name;
  glm::vec4 color{1.0f};  // linear RGBA, 0..1
  float roughness = 0.8f;
};

struct Vertex {
  glm::vec3 position{0.0f};  // m, bind pose
  glm::vec3 normal{0, 1, 0};
  glm::vec2 uv{0.0f};
  std::array<uint16_t, 4> joints{0, 0, 0, 0};
  std::array<float, 4> weights{1, 0, 0, 0};  // sum to 1; unused slots 0
};

/// One sub-mesh: the triangles of one material.
struct Primitive {
  Material material;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // counter-clockwise seen from outside
};

/// One named mesh node of a file: skinned to the character rig, or rigid (boards).
struct Mesh {
  std::string name;
  bool skinned = false;
  std::vector<Primitive> primitives;

  size_t TriangleCount() const;
};

/// One point of a lathe profile: a ring at height y of radius r around the local Y axis, with the
/// surface normal given in (radial, axial) terms.
struct ProfilePoint {
  float y = 0.0f;
  float r = 0.0f;
  glm::vec2 normal{1, 0};
};

/// Builds one mesh out of simple solids. Positions are given in bind-pose world space; every vertex
/// takes automatic skin weights from the joints named by Influence (the closest bone segments win).
class MeshBuilder {
 public:
  /// skeleton may be null for a rigid mesh; it must outlive the builder.
  MeshBuilder(const Skeleton* skeleton, std::string name);

  /// Later solids go to the sub-mesh of this material (made on first use).
  void Use(const Material& material);
  /// Later solids are weighted among these joints.
  void Influence(std::vector<std::string> jointNames);
  void Rigid(const std::string& jointName) { Influence({jointName}); }

  /// A box of half extents `half` with edges rounded by `radius`, in `frame`; `steps` adds rings
  /// across the flat part of each axis (so long boxes bend smoothly).
  void RoundedBox(const glm::mat4& frame, glm::vec3 half, float radius, glm::ivec3 steps = {1, 1, 1});
  /// A tapered capsule from a (radius ra) to b (radius rb).
  void Capsule(glm::vec3 a, glm::vec3 b, float ra, float rb, int sides = 8, int bodyRings = 2);
  /// An ellipsoid of the given radii in `frame`.
  void Ellipsoid(const glm::mat4& frame, glm::vec3 radii, int sides = 8, int rings = 6);
  /// A ring round the frame's Y axis.
  void Torus(const glm::mat4& frame, float major, float minor, int sides = 12, int tubeSides = 4);
  /// A closed solid of revolution round the frame's Y axis.
  void Lathe(const glm::mat4& frame, const std::vector<ProfilePoint>& profile, int sides);
  /// A bevelled disc or tube piece from y0 to y1 on the frame's Y axis.
  void Cylinder(const glm::mat4& frame, float y0, float y1, float radius, float bevel, int sides = 10);
  /// A surface over a grid of rows × cols points (row-major); with wrap the last column joins the
  /// first. Normals come from the surrounding faces; each quad goes to the material `pick` names.
  void Surface(const std::vector<glm::vec3>& grid, int rows, int cols, bool wrap,
               const std::function<const Material&(int row, int col)>& pick);

  Mesh Take();

 private:
  uint32_t AddVertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  void Weigh(Vertex& vertex) const;
  Primitive& Current();

  const Skeleton* skeleton;
  Mesh mesh;
  int current = -1;
  std::vector<int> influences;
};

/// Translation then rotation by Euler angles in degrees (X, then Y, then Z, applied to the solid).
glm::mat4 Place(glm::vec3 p, glm::vec3 eulerDegrees = glm::vec3(0.0f));

}  // namespace tl::chargen
