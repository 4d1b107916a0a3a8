/*
 * Turns a GltfScene into the bytes of a binary glTF file. WriteGlb fills a single tinygltf model:
 * the root node, joints, attach points and skin, then meshes, clips and the scene, and has
 * tinygltf serialise it to a memory stream. The helpers append vertices, indices, matrices and key
 * times to one shared buffer and refer to them by accessor index. Node order carries meaning: the
 * root is node 0 and joint j is node 1 + j, and the hierarchy, the skin and the clip channels all
 * compute node numbers from that.
 */
#include "tools/chargen/gltf_writer.hpp"

#include <tiny_gltf.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>

namespace tl::chargen {

namespace {

// Packs accessor data into the one binary buffer, each view 4-byte aligned.
class BufferPacker {
 public:
  // Adds the buffer that View addresses as buffer 0, so the model must hold no buffers yet. The
  // packer keeps a reference, so the model has to outlive it.
  explicit BufferPacker(tinygltf::Model& model) : model(model) {
    model.buffers.emplace_back();
  }

  // Copies the bytes to the end of the buffer and returns the index of the new view. Padding goes
  // in before the offset is taken: after three 16-bit indices the buffer ends at 6, so the next
  // view starts at 8. glTF wants data aligned to its component size, and 4 covers floats and
  // 32-bit indices.
  int View(const void* data, size_t bytes, int target) {
    auto& buffer = model.buffers[0].data;
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), p, p + bytes);
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size()) - 1;
  }

  // Stores `count` elements in a view of their own and returns the accessor index. `elementBytes`
  // has to agree with the component type and type (a float VEC3 is 12), because count *
  // elementBytes bytes are read straight from `data`.
  int Accessor(const void* data, size_t count, int componentType, int type, size_t elementBytes,
               int target, std::vector<double> min = {}, std::vector<double> max = {}) {
    tinygltf::Accessor a;
    a.bufferView = View(data, count * elementBytes, target);
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    a.minValues = std::move(min);
    a.maxValues = std::move(max);
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size()) - 1;
  }

 private:
  tinygltf::Model& model;
};

// Finds or adds a material by name, so primitives that share a name share one glTF material. The
// first one seen sets the colour and roughness for that name.
int MaterialIndex(tinygltf::Model& model, const Material& material) {
  for (size_t i = 0; i < model.materials.size(); ++i) {
    if (model.materials[i].name == material.name) return static_cast<int>(i);
  }
  tinygltf::Material m;
  m.name = material.name;
  m.pbrMetallicRoughness.baseColorFactor = {material.color.r, material.color.g, material.color.b,
                                            material.color.a};
  // glTF defaults this factor to 1, fully metallic, so zero has to be written explicitly.
  m.pbrMetallicRoughness.metallicFactor = 0.0;
  m.pbrMetallicRoughness.roughnessFactor = material.roughness;
  model.materials.push_back(m);
  return static_cast<int>(model.materials.size()) - 1;
}

// Splits the interleaved vertices into one tightly packed array per attribute, each with its own
// accessor, and adds the material on first use.
tinygltf::Primitive WritePrimitive(tinygltf::Model& model, BufferPacker& packer, const Primitive& p,
                                   bool skinned) {
  const size_t n = p.vertices.size();
  std::vector<float> positions, normals, uvs, weights;
  std::vector<uint16_t> joints;
  // The bounds start inverted so that the first vertex sets both. glTF requires min and max on the
  // POSITION accessor.
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const Vertex& v : p.vertices) {
    positions.insert(positions.end(), {v.position.x, v.position.y, v.position.z});
    normals.insert(normals.end(), {v.normal.x, v.normal.y, v.normal.z});
    uvs.insert(uvs.end(), {v.uv.x, v.uv.y});
    joints.insert(joints.end(), v.joints.begin(), v.joints.end());
    weights.insert(weights.end(), v.weights.begin(), v.weights.end());
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  tinygltf::Primitive out;
  out.mode = TINYGLTF_MODE_TRIANGLES;
  out.material = MaterialIndex(model, p.material);
  out.attributes["POSITION"] =
      packer.Accessor(positions.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 12,
                      TINYGLTF_TARGET_ARRAY_BUFFER, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
  out.attributes["NORMAL"] = packer.Accessor(normals.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                             TINYGLTF_TYPE_VEC3, 12, TINYGLTF_TARGET_ARRAY_BUFFER);
  out.attributes["TEXCOORD_0"] = packer.Accessor(uvs.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                 TINYGLTF_TYPE_VEC2, 8, TINYGLTF_TARGET_ARRAY_BUFFER);
  // A rigid mesh gets no joint or weight attributes, since its node refers to no skin.
  if (skinned) {
    out.attributes["JOINTS_0"] =
        packer.Accessor(joints.data(), n, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, 8,
                        TINYGLTF_TARGET_ARRAY_BUFFER);
    out.attributes["WEIGHTS_0"] = packer.Accessor(weights.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                  TINYGLTF_TYPE_VEC4, 16, TINYGLTF_TARGET_ARRAY_BUFFER);
  }
  // The highest index is n - 1, so at n = 65535 it is 65534 and still fits 16 bits. One vertex
  // more would need index 65535, which glTF reserves as the primitive restart value.
  if (n <= 0xFFFF) {
    std::vector<uint16_t> idx(p.indices.begin(), p.indices.end());
    out.indices = packer.Accessor(idx.data(), idx.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                  TINYGLTF_TYPE_SCALAR, 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  } else {
    out.indices = packer.Accessor(p.indices.data(), p.indices.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                  TINYGLTF_TYPE_SCALAR, 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  }
  return out;
}

// Writes one sampler and one channel per clip channel, with key times stored again for each of
// them. A channel needs at least one key, because the smallest and largest times are dereferenced,
// and as many values as times.
void WriteClip(tinygltf::Model& model, BufferPacker& packer, const Clip& clip, int firstJointNode) {
  tinygltf::Animation anim;
  anim.name = clip.name;
  for (const ClipChannel& c : clip.channels) {
    tinygltf::AnimationSampler sampler;
    const auto [tmin, tmax] = std::minmax_element(c.times.begin(), c.times.end());
    sampler.input = packer.Accessor(c.times.data(), c.times.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                    TINYGLTF_TYPE_SCALAR, 4, 0, {*tmin}, {*tmax});
    std::vector<float> values;
    // Rotations keep all four components, already in glTF's xyzw order; translations and scales
    // drop the unused w.
    for (const glm::vec4& v : c.values) {
      if (c.path == ClipPath::Rotation) {
        values.insert(values.end(), {v.x, v.y, v.z, v.w});
      } else {
        values.insert(values.end(), {v.x, v.y, v.z});
      }
    }
    // The count is in keys, not floats: three rotation keys put 12 floats in `values` but give a
    // count of 3 at 16 bytes each.
    sampler.output = packer.Accessor(values.data(), c.values.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                     c.path == ClipPath::Rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
                                     c.path == ClipPath::Rotation ? 16 : 12, 0);
    sampler.interpolation = "LINEAR";
    anim.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = static_cast<int>(anim.samplers.size()) - 1;
    channel.target_node = firstJointNode + c.joint;
    channel.target_path = c.path == ClipPath::Rotation ? "rotation" : c.path == ClipPath::Scale ? "scale" : "translation";
    anim.channels.push_back(channel);
  }
  // glTF animations have no field for looping or events, so both travel in the extras. The
  // "events" entry is left out when the clip has none.
  tinygltf::Value::Object extras;
  extras["loop"] = tinygltf::Value(clip.loop);
  if (!clip.events.empty()) {
    tinygltf::Value::Array events;
    for (const ClipEvent& e : clip.events) {
      tinygltf::Value::Object event;
      event["time"] = tinygltf::Value(static_cast<double>(e.time));
      event["name"] = tinygltf::Value(e.name);
      events.emplace_back(event);
    }
    extras["events"] = tinygltf::Value(events);
  }
  anim.extras = tinygltf::Value(extras);
  model.animations.push_back(anim);
}

std::vector<double> ToDoubles(const float* p, int n) { return std::vector<double>(p, p + n); }

}  // namespace

std::vector<unsigned char> WriteGlb(const GltfScene& scene, std::string* error) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "tidelark-chargen";
  BufferPacker packer(model);

  // The root has to be pushed first: parentless joints, mesh nodes and the scene all refer to it
  // as node 0.
  tinygltf::Node root;
  root.name = scene.rootName;
  model.nodes.push_back(root);

  const int firstJointNode = 1;
  int skin = -1;
  if (scene.skeleton) {
    const auto& joints = scene.skeleton->Joints();
    for (const Joint& j : joints) {
      tinygltf::Node node;
      node.name = j.name;
      node.translation = ToDoubles(glm::value_ptr(j.translation), 3);
      const glm::quat q = j.rotation;
      // An identity rotation is left out, which glTF reads as identity anyway.
      if (q != glm::quat(1, 0, 0, 0)) node.rotation = {q.x, q.y, q.z, q.w};
      model.nodes.push_back(node);
    }
    // Children are linked in a second pass, when all joint nodes exist, so a parent may come later
    // in the list than its child. Joint 4 with parent 2 makes node 5 a child of node 3; a negative
    // parent means the root.
    for (size_t i = 0; i < joints.size(); ++i) {
      const int node = firstJointNode + static_cast<int>(i);
      const int parent = joints[i].parent < 0 ? 0 : firstJointNode + joints[i].parent;
      model.nodes[parent].children.push_back(node);
    }
    // Attach points follow the joints so that they don't shift the joint numbering, and they stay
    // out of the skin's joint list.
    if (scene.withAttachPoints) {
      for (const AttachPoint& a : scene.skeleton->AttachPoints()) {
        tinygltf::Node node;
        node.name = a.name;
        node.translation = ToDoubles(glm::value_ptr(a.translation), 3);
        node.rotation = {a.rotation.x, a.rotation.y, a.rotation.z, a.rotation.w};
        model.nodes.push_back(node);
        const int parent = a.parent < 0 ? 0 : firstJointNode + a.parent;
        model.nodes[parent].children.push_back(static_cast<int>(model.nodes.size()) - 1);
      }
    }
    std::vector<float> inverseBinds;
    tinygltf::Skin s;
    s.name = scene.rootName + "_Skin";
    // The inverse of a joint's world matrix takes a vertex from model space into that joint's
    // space. Matrices and `s.joints` follow skeleton order, because the JOINTS_0 values index this
    // list.
    for (size_t i = 0; i < joints.size(); ++i) {
      const glm::mat4 ibm = glm::inverse(scene.skeleton->World(static_cast<int>(i)));
      inverseBinds.insert(inverseBinds.end(), glm::value_ptr(ibm), glm::value_ptr(ibm) + 16);
      s.joints.push_back(firstJointNode + static_cast<int>(i));
    }
    s.skeleton = firstJointNode;
    s.inverseBindMatrices = packer.Accessor(inverseBinds.data(), joints.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                            TINYGLTF_TYPE_MAT4, 64, 0);
    model.skins.push_back(s);
    skin = 0;
  }

  for (const Mesh& mesh : scene.meshes) {
    tinygltf::Mesh m;
    m.name = mesh.name;
    for (const Primitive& p : mesh.primitives) {
      // A primitive without indices is skipped, as glTF accessors must hold at least one element.
      if (!p.indices.empty()) m.primitives.push_back(WritePrimitive(model, packer, p, mesh.skinned));
    }
    model.meshes.push_back(m);
    const int meshIndex = static_cast<int>(model.meshes.size()) - 1;
    if (!scene.skeleton && scene.meshes.size() == 1) {
      model.nodes[0].mesh = meshIndex;  // a rigid single mesh sits on the root itself
      continue;
    }
    tinygltf::Node node;
    node.name = mesh.name;
    node.mesh = meshIndex;
    // A rigid mesh in a rigged scene gets a plain node under the root, so joint movement doesn't
    // affect it.
    if (mesh.skinned) node.skin = skin;
    model.nodes.push_back(node);
    model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()) - 1);
  }

  for (const Clip& clip : scene.clips) WriteClip(model, packer, clip, firstJointNode);

  tinygltf::Scene s;
  s.name = scene.rootName;
  s.nodes = {0};
  model.scenes.push_back(s);
  model.defaultScene = 0;

  tinygltf::TinyGLTF gltf;
  std::ostringstream out;
  // The two flags turn pretty printing off and binary output on. `error` may be null, in which
  // case a failure shows only as the empty result.
  if (!gltf.WriteGltfSceneToStream(&model, out, false, true)) {
    if (error) *error = "tinygltf could not write " + scene.rootName;
    return {};
  }
  const std::string bytes = out.str();
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

}  // namespace tl::chargen
