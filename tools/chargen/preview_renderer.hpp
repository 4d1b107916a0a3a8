#pragma once

#include <tiny_gltf.h>

#include <glm/glm.hpp>

#include <map>
#include <string>
#include <vector>

namespace tl::chargen {

/// World matrices of every node of a character file, by node name, at one moment of one clip
/// (an empty clip name gives the bind pose).
using NodePose = std::map<std::string, glm::mat4>;
NodePose PoseOf(const tinygltf::Model& model, const std::string& clip, float time);

/// A small software rasteriser for looking at the generated content: orthographic, z-buffered,
/// back faces culled, lit from the upper left. Only for previews, never for the game.
class PreviewRenderer {
 public:
  PreviewRenderer(int width, int height);

  /// Places the next drawings: view space is x right, y up, z towards the viewer; `camera` maps
  /// world space into it, then (x, y) is scaled by `pixelsPerMetre` and centred on (cx, cy).
  void SetView(const glm::mat4& camera, float pixelsPerMetre, float cx, float cy);

  /// Draws the skinned meshes of `model` posed by `pose` (joints found by name), and its rigid
  /// meshes placed by `world` times their own node matrices.
  void Draw(const tinygltf::Model& model, const NodePose& pose, const glm::mat4& world = glm::mat4(1.0f));

  /// Fills a rectangle (a cell background).
  void Fill(int x0, int y0, int x1, int y1, glm::vec3 top, glm::vec3 bottom);

  bool WritePng(const std::string& path) const;

 private:
  struct ScreenVertex {
    glm::vec3 p;  // pixels, depth
    glm::vec3 colour;
  };
  void Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
  void DrawPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                     const std::vector<glm::mat4>& jointMatrices, const glm::mat4& rigid);

  int width, height;
  std::vector<glm::vec3> colour;
  std::vector<float> depth;
  glm::mat4 camera{1.0f};
  float scale = 100.0f, cx = 0.0f, cy = 0.0f;
};

/// Decodes an accessor into floats (normalized integers are not scaled: indices and joint numbers
/// come out as whole numbers).
std::vector<float> ReadAccessor(const tinygltf::Model& model, int accessor);

}  // namespace tl::chargen
