/*
 * Draws glTF models into an image on the CPU, without a graphics device. ReadAccessor turns buffer
 * data into floats, PoseOf computes world matrices by node name for a moment of a clip, and Draw
 * combines these with the skins and passes triangles to a depth-tested rasteriser. Set the view
 * before drawing, since vertices are projected with the current one; Fill prepares an area, and
 * WritePng saves the result. Because poses are keyed by name, the pose of one model can also move
 * another that uses the same joint names.
 */
#include "tools/chargen/preview_renderer.hpp"

#include <stb/stb_image_write.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tl::chargen {

namespace {

// Reads one animated value with linear blending between keys. Times before the first key or after
// the last get that key's value. The sampler needs at least one key, with times in rising order.
glm::vec4 Sample(const tinygltf::Model& model, const tinygltf::AnimationSampler& sampler, float time,
                 int components, bool rotation) {
  const std::vector<float> in = ReadAccessor(model, sampler.input);
  const std::vector<float> out = ReadAccessor(model, sampler.output);
  auto value = [&](size_t i) {
    glm::vec4 v(0.0f);
    for (int c = 0; c < components; ++c) v[c] = out[i * components + c];
    return v;
  };
  // These two exits also guarantee that a next key exists for the blend below.
  if (time <= in.front()) return value(0);
  if (time >= in.back()) return value(in.size() - 1);
  // Stops at the key pair around the time: with keys at 0, 0.5 and 1, time 0.6 gives i = 1 and t =
  // 0.2.
  size_t i = 0;
  while (i + 1 < in.size() && in[i + 1] < time) ++i;
  const float t = (time - in[i]) / (in[i + 1] - in[i]);
  const glm::vec4 a = value(i), b = value(i + 1);
  if (!rotation) return a + (b - a) * t;
  // glTF stores x, y, z, w while this glm constructor takes w first, hence the reordering here and
  // on the way back.
  const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), t);
  return {q.x, q.y, q.z, q.w};
}

}  // namespace

// Flattens an accessor into floats, element by element, so a VEC3 with 10 entries yields 30
// values. Integer components keep their raw value.
std::vector<float> ReadAccessor(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& a = model.accessors[index];
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  const unsigned char* data = model.buffers[view.buffer].data.data() + view.byteOffset + a.byteOffset;
  const int components = tinygltf::GetNumComponentsInType(a.type);
  const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
  // A stride of 0 means tightly packed data, so the element size is used: 12 bytes for three
  // floats.
  const size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(components * size);
  std::vector<float> out;
  out.reserve(a.count * components);
  for (size_t i = 0; i < a.count; ++i) {
    for (int c = 0; c < components; ++c) {
      const unsigned char* p = data + i * stride + c * size;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
          float f;
          // Copied bytewise because the data need not be aligned for direct access.
          std::memcpy(&f, p, 4);
          out.push_back(f);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t u;
          std::memcpy(&u, p, 2);
          out.push_back(u);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          uint32_t u;
          std::memcpy(&u, p, 4);
          // A float holds whole numbers exactly up to 16,777,216, which bounds the indices that
          // come through unchanged.
          out.push_back(static_cast<float>(u));
          break;
        }
        default:
          out.push_back(*p);
      }
    }
  }
  return out;
}

// Starts from the nodes' own transforms and lets the clip replace rotations and translations;
// scale keeps the node's value. If no animation has the name, the nodes' own transforms remain.
NodePose PoseOf(const tinygltf::Model& model, const std::string& clip, float time) {
  const size_t n = model.nodes.size();
  std::vector<glm::vec3> t(n, glm::vec3(0.0f)), s(n, glm::vec3(1.0f));
  std::vector<glm::quat> r(n, glm::quat(1, 0, 0, 0));
  for (size_t i = 0; i < n; ++i) {
    const tinygltf::Node& node = model.nodes[i];
    if (node.translation.size() == 3) t[i] = {node.translation[0], node.translation[1], node.translation[2]};
    if (node.rotation.size() == 4) {
      r[i] = glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                       static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
    }
    if (node.scale.size() == 3) s[i] = {node.scale[0], node.scale[1], node.scale[2]};
  }
  for (const tinygltf::Animation& anim : model.animations) {
    if (anim.name != clip) continue;
    for (const tinygltf::AnimationChannel& c : anim.channels) {
      const auto& sampler = anim.samplers[c.sampler];
      if (c.target_path == "rotation") {
        const glm::vec4 q = Sample(model, sampler, time, 4, true);
        r[c.target_node] = glm::normalize(glm::quat(q.w, q.x, q.y, q.z));
      } else if (c.target_path == "translation") {
        t[c.target_node] = glm::vec3(Sample(model, sampler, time, 3, false));
      }
    }
  }
  NodePose pose;
  std::vector<int> parent(n, -1);
  for (size_t i = 0; i < n; ++i) {
    // glTF lists children only, so the links are turned round here; -1 marks a root.
    for (int child : model.nodes[i].children) parent[child] = static_cast<int>(i);
  }
  std::vector<glm::mat4> world(n);
  std::vector<bool> done(n, false);
  // Solves the parent first and remembers results, so nodes may be stored in any order and are
  // computed once. The lambda receives itself as self because it cannot refer to its own name.
  auto solve = [&](auto&& self, int i) -> glm::mat4 {
    if (done[i]) return world[i];
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), t[i]) * glm::mat4_cast(r[i]) *
                            glm::scale(glm::mat4(1.0f), s[i]);
    world[i] = parent[i] < 0 ? local : self(self, parent[i]) * local;
    done[i] = true;
    return world[i];
  };
  // Names are the keys: of two nodes with the same name, the later one wins.
  for (size_t i = 0; i < n; ++i) pose[model.nodes[i].name] = solve(solve, static_cast<int>(i));
  return pose;
}

PreviewRenderer::PreviewRenderer(int width, int height)
    : width(width), height(height), colour(width * height, glm::vec3(1.0f)),
      depth(width * height, std::numeric_limits<float>::lowest()) {}

void PreviewRenderer::SetView(const glm::mat4& cam, float pixelsPerMetre, float centreX, float centreY) {
  camera = cam;
  scale = pixelsPerMetre;
  cx = centreX;
  cy = centreY;
}

// Paints a vertical gradient over x0..x1 and y0..y1, with the end values excluded, and clears the
// depth there so a new picture can be drawn on top. For five rows the blend goes 0, 0.25, 0.5,
// 0.75, 1; the max avoids dividing by zero for a single row.
void PreviewRenderer::Fill(int x0, int y0, int x1, int y1, glm::vec3 top, glm::vec3 bottom) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
    const float t = static_cast<float>(y - y0) / std::max(1, y1 - y0 - 1);
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      colour[y * width + x] = top + (bottom - top) * t;
      depth[y * width + x] = std::numeric_limits<float>::lowest();
    }
  }
}

void PreviewRenderer::Draw(const tinygltf::Model& model, const NodePose& pose, const glm::mat4& world) {
  const NodePose own = PoseOf(model, "", 0.0f);
  for (const tinygltf::Node& node : model.nodes) {
    if (node.mesh < 0) continue;
    std::vector<glm::mat4> joints;
    // Meshes without a skin follow their own model's node, not the given pose.
    glm::mat4 rigid = world * own.at(node.name);
    if (node.skin >= 0) {
      const tinygltf::Skin& skin = model.skins[node.skin];
      const std::vector<float> ibm = ReadAccessor(model, skin.inverseBindMatrices);
      for (size_t j = 0; j < skin.joints.size(); ++j) {
        const auto it = pose.find(model.nodes[skin.joints[j]].name);
        // Joints that the pose does not know fall back to this model's own transform.
        const glm::mat4 jw = it != pose.end() ? it->second : own.at(model.nodes[skin.joints[j]].name);
        // The list must keep the order of skin.joints, because the vertices refer to joints by
        // their position in it.
        joints.push_back(world * jw * glm::make_mat4(ibm.data() + 16 * j));
      }
    }
    for (const tinygltf::Primitive& p : model.meshes[node.mesh].primitives) DrawPrimitive(model, p, joints, rigid);
  }
}

void PreviewRenderer::DrawPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                                    const std::vector<glm::mat4>& jointMatrices, const glm::mat4& rigid) {
  const std::vector<float> pos = ReadAccessor(model, primitive.attributes.at("POSITION"));
  const std::vector<float> nrm = ReadAccessor(model, primitive.attributes.at("NORMAL"));
  std::vector<float> joints, weights;
  const bool skinned = !jointMatrices.empty() && primitive.attributes.count("JOINTS_0");
  if (skinned) {
    joints = ReadAccessor(model, primitive.attributes.at("JOINTS_0"));
    weights = ReadAccessor(model, primitive.attributes.at("WEIGHTS_0"));
  }
  const std::vector<float> idx = ReadAccessor(model, primitive.indices);
  glm::vec3 base(0.8f);
  if (primitive.material >= 0) {
    const auto& f = model.materials[primitive.material].pbrMetallicRoughness.baseColorFactor;
    base = {f[0], f[1], f[2]};
  }
  // Normals are brought into camera space below, so this light from the upper left front stays
  // fixed to the viewer.
  const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, 0.65f, 0.6f));
  const size_t n = pos.size() / 3;
  std::vector<glm::vec3> viewPos(n);
  std::vector<ScreenVertex> sv(n);
  for (size_t i = 0; i < n; ++i) {
    glm::mat4 m = rigid;
    if (skinned) {
      m = glm::mat4(0.0f);
      // Blends the four joint matrices by weight; the weights should sum to 1, or the vertex is
      // scaled.
      for (int k = 0; k < 4; ++k) m += jointMatrices[static_cast<size_t>(joints[i * 4 + k])] * weights[i * 4 + k];
    }
    const glm::vec3 p = glm::vec3(camera * m * glm::vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1.0f));
    const glm::vec3 nv = glm::normalize(glm::mat3(camera) * glm::mat3(m) * glm::vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]));
    viewPos[i] = p;
    const float diffuse = std::max(0.0f, glm::dot(nv, light));
    // Brightens the outline: nothing where the normal faces the viewer, up to 0.15 where it is
    // side-on.
    const float rim = std::pow(1.0f - std::max(0.0f, nv.z), 3.0f) * 0.15f;
    // Parallel projection: depth does not affect the position. Y is subtracted because image rows
    // count downward.
    sv[i] = {{cx + p.x * scale, cy - p.y * scale, p.z}, glm::min(base * (0.5f + 0.6f * diffuse) + rim, glm::vec3(1.0f))};
  }
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const auto a = static_cast<size_t>(idx[t]), b = static_cast<size_t>(idx[t + 1]), c = static_cast<size_t>(idx[t + 2]);
    // Facing is tested in camera space, before Y is flipped, so counter-clockwise triangles give a
    // positive Z.
    const glm::vec3 e = glm::cross(viewPos[b] - viewPos[a], viewPos[c] - viewPos[a]);
    if (e.z <= 0.0f) continue;  // facing away
    Triangle(sv[a], sv[b], sv[c]);
  }
}

void PreviewRenderer::Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.p.x, b.p.x, c.p.x}))));
  const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.p.x, b.p.x, c.p.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.p.y, b.p.y, c.p.y}))));
  const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.p.y, b.p.y, c.p.y}))));
  auto edge = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  // Dividing the edge values by the signed area makes the three weights positive inside for either
  // winding, and they add up to 1.
  const float area = edge(a.p, b.p, c.p);
  if (std::abs(area) < 1e-8f) return;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const glm::vec2 p(x + 0.5f, y + 0.5f);
      const float w0 = edge(b.p, c.p, p) / area, w1 = edge(c.p, a.p, p) / area, w2 = edge(a.p, b.p, p) / area;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float z = w0 * a.p.z + w1 * b.p.z + w2 * c.p.z;
      float& d = depth[y * width + x];
      // Larger Z is nearer; on a tie the pixel drawn first stays.
      if (z <= d) continue;
      d = z;
      colour[y * width + x] = w0 * a.colour + w1 * b.colour + w2 * c.colour;
    }
  }
}

// Clamps, then rounds to the nearest byte, so 0.5 becomes 128. Returns false if the file could not
// be written.
bool PreviewRenderer::WritePng(const std::string& path) const {
  std::vector<unsigned char> rgb(width * height * 3);
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<unsigned char>(std::clamp(colour[i][c], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace tl::chargen
