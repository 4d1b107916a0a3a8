/*
 * Imports a glTF or GLB file held in memory into the engine's `Model`. `ImportGltf` lets tinygltf
 * parse the bytes with callbacks that refuse file access and keep images encoded, then
 * `Importer::Run` converts nodes, materials, skins, meshes and clips in that order, since later
 * steps use the results of earlier ones. Geometry, placements and key values are mirrored along z
 * on the way. The first problem ends the import with an error code and a message, and the partly
 * built model is dropped.
 */
#include "engine/mesh/gltf_import.hpp"

#include <cstring>
#include <map>
#include <set>
#include <utility>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <tiny_gltf.h>

#include "engine/mesh/gltf_accessor.hpp"

namespace tl {

// Gives a fixed name per error; a value outside the enum yields "?". The switch has no default, so
// a compiler that warns about incomplete switches can point at a newly added error.
const char* ToString(GltfError error) {
  switch (error) {
    case GltfError::ParseFailed: return "ParseFailed";
    case GltfError::ExternalReference: return "ExternalReference";
    case GltfError::InvalidAccessor: return "InvalidAccessor";
    case GltfError::InvalidModel: return "InvalidModel";
    case GltfError::Unsupported: return "Unsupported";
  }
  return "?";
}

namespace {

// The highest index is one below the vertex count, so 65536 vertices still fit 16-bit indices.
constexpr std::uint32_t kMax16BitVertices = 0x10000;  // indices 0..65535

// glTF is right-handed with the viewer on +z; the engine is left-handed with the camera looking
// down +z. Mirroring z maps one onto the other: p' = S p, R' = S R S, M' = S M S.
glm::vec3 Mirror(const glm::vec3& v) { return {v.x, v.y, -v.z}; }
// Mirroring z reverses turns about x and y but leaves turns about z alone, because x and y
// themselves don't change. Hence x and y flip sign while z and w stay.
glm::vec4 MirrorQuat(const glm::vec4& q) { return {-q.x, -q.y, q.z, q.w}; }  // xyzw
// Mirrors on both sides because a matrix both takes in and gives out positions, and both are now
// in mirrored space.
glm::mat4 Mirror(const glm::mat4& m) {
  const glm::mat4 s = glm::scale(glm::mat4(1.f), glm::vec3(1.f, 1.f, -1.f));
  return s * m * s;
}

// Carries an error from any import step up to `ImportGltf`. An empty optional of this type means
// success throughout `Importer`.
struct Failure {
  GltfError error;
  std::string message;
};

/// Holds what the file-system callbacks saw: any file or address outside the bytes is refused.
struct FsGuard {
  // The first path asked for, empty if none was. Later requests don't overwrite it, so the error
  // names the first one.
  std::string refused;
};

// Denying that the file exists also records its path, because the loader may give up at this point
// and never reach `RefuseRead`.
bool RefuseExists(const std::string& path, void* user) {
  auto* guard = static_cast<FsGuard*>(user);
  if (guard->refused.empty()) guard->refused = path;
  return false;
}
std::string KeepPath(const std::string& path, void*) { return path; }
bool RefuseRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void* user) {
  auto* guard = static_cast<FsGuard*>(user);
  if (guard->refused.empty()) guard->refused = path;
  if (err) *err += "external file refused: " + path + "\n";
  return false;
}
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

// Images stay encoded: the renderer decodes them when a material is first drawn.
bool KeepEncodedImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
  // `image` usually holds decoded pixels, but here it holds the PNG or JPEG bytes as they came;
  // `TextureBytes` later copies them into the material. `as_is` marks the data as not decoded.
  image->image.assign(bytes, bytes + size);
  image->as_is = true;
  return true;
}

// Holds the state of one import. It keeps references to the parsed file and the options, so both
// have to outlive it, and one instance serves one `Run`: `inverseBinds_` grows with each skin and
// is indexed by skin number.
class Importer {
 public:
  Importer(const tinygltf::Model& gltf, const GltfImportOptions& options) : gltf_(gltf), options_(options) {}

  // The order matters. Skins and clips take node names and counts from `ReadNodes`, and meshes
  // need the finished materials, the joint lists and `inverseBinds_`.
  std::optional<Failure> Run(Model& out) {
    if (auto f = ReadNodes(out)) return f;
    if (auto f = ReadMaterials(out)) return f;
    if (auto f = ReadSkins(out)) return f;
    if (auto f = ReadMeshes(out)) return f;
    if (auto f = ReadClips(out)) return f;
    return std::nullopt;
  }

 private:
  static Failure Invalid(std::string message) { return {GltfError::InvalidModel, std::move(message)}; }
  static Failure BadAccessor(std::string message) { return {GltfError::InvalidAccessor, std::move(message)}; }

  // Unnamed nodes get a name from their index, such as "Node_3", because bones and animation
  // channels refer to nodes by name.
  std::string NodeName(std::size_t i) const {
    const std::string& name = gltf_.nodes[i].name;
    return name.empty() ? "Node_" + std::to_string(i) : name;
  }

  // Converts placements, links parents with children, and settles the roots and the model's name.
  // Node indices stay those of the file, so later steps can use glTF indices directly.
  std::optional<Failure> ReadNodes(Model& out) {
    const std::size_t n = gltf_.nodes.size();
    // All nodes exist before the loop, because a node may list a child that comes later in the
    // file and sets that child's parent early.
    out.nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const tinygltf::Node& g = gltf_.nodes[i];
      ModelNode& node = out.nodes[i];
      node.name = NodeName(i);
      if (g.matrix.size() == 16) {
        glm::mat4 m;
        // Both sides store matrices column by column, so the 16 values copy straight across.
        for (int k = 0; k < 16; ++k) glm::value_ptr(m)[k] = static_cast<float>(g.matrix[static_cast<std::size_t>(k)]);
        glm::vec3 skew;
        glm::vec4 perspective;
        glm::quat q;
        // The node stores translation, rotation and scale only, so a matrix is mirrored first and
        // then taken apart; skew and perspective are read but not kept. It fails for a matrix that
        // can't be decomposed, such as one with a zero bottom-right element.
        if (!glm::decompose(Mirror(m), node.scale, q, node.translation, skew, perspective)) {
          return Invalid("node \"" + node.name + "\" has a matrix that is not a placement");
        }
        node.rotation = glm::normalize(q);
      } else {
        // Parts that are absent keep the defaults of `ModelNode`.
        if (g.translation.size() == 3) {
          node.translation = Mirror(glm::vec3(g.translation[0], g.translation[1], g.translation[2]));
        }
        if (g.rotation.size() == 4) {
          const glm::vec4 q = MirrorQuat(glm::vec4(g.rotation[0], g.rotation[1], g.rotation[2], g.rotation[3]));
          // glTF lists a quaternion as x, y, z, w, while this glm constructor takes w first.
          // Normalizing removes rounding errors in the file.
          node.rotation = glm::normalize(glm::quat(q.w, q.x, q.y, q.z));
        }
        // Scale isn't mirrored: negating z on both sides of a diagonal matrix cancels out.
        if (g.scale.size() == 3) node.scale = glm::vec3(g.scale[0], g.scale[1], g.scale[2]);
      }
      for (int c : g.children) {
        if (c < 0 || static_cast<std::size_t>(c) >= n || static_cast<std::size_t>(c) == i) {
          return Invalid("node \"" + node.name + "\" has a child " + std::to_string(c) + " that does not exist");
        }
        // A tree allows one parent per node. This also refuses a child that is listed twice by the
        // same node.
        if (out.nodes[static_cast<std::size_t>(c)].parent >= 0) {
          return Invalid("node " + std::to_string(c) + " has two parents");
        }
        out.nodes[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
        node.children.push_back(c);
      }
      // Only the upper bound is tested, as a negative index means the node has no mesh; the skin
      // below works alike. Later steps index with these values unchecked.
      if (g.mesh >= static_cast<int>(gltf_.meshes.size())) return Invalid("node \"" + node.name + "\" names a missing mesh");
      if (g.skin >= static_cast<int>(gltf_.skins.size())) return Invalid("node \"" + node.name + "\" names a missing skin");
    }
    // A cycle has no way up to a root.
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t steps = 0;
      for (int p = out.nodes[i].parent; p >= 0; p = out.nodes[static_cast<std::size_t>(p)].parent) {
        // In a tree of n nodes the way up takes at most n − 1 steps. With 3 nodes a fourth step
        // can only mean a node was visited again.
        if (++steps > n) return Invalid("the node tree has a cycle");
      }
    }
    // Falls back to the first scene if no default is given. A file without scenes uses every
    // parentless node as a root.
    const int sceneIndex = gltf_.defaultScene >= 0 ? gltf_.defaultScene : (gltf_.scenes.empty() ? -1 : 0);
    if (sceneIndex >= static_cast<int>(gltf_.scenes.size())) return Invalid("the default scene does not exist");
    if (sceneIndex >= 0) {
      const tinygltf::Scene& scene = gltf_.scenes[static_cast<std::size_t>(sceneIndex)];
      for (int r : scene.nodes) {
        // A node that hangs below another can't also be a scene root, or it would be reached
        // twice.
        if (r < 0 || static_cast<std::size_t>(r) >= n || out.nodes[static_cast<std::size_t>(r)].parent >= 0) {
          return Invalid("scene root " + std::to_string(r) + " is not a root node");
        }
        out.roots.push_back(r);
      }
      out.name = scene.name;
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (out.nodes[i].parent < 0) out.roots.push_back(static_cast<int>(i));
      }
    }
    if (out.name.empty() && !out.roots.empty()) out.name = out.nodes[static_cast<std::size_t>(out.roots[0])].name;
    return std::nullopt;
  }

  // Follows texture, then source image, then bytes. Each missing link gives null, so a material
  // without a texture, whose index is −1, is no error. Every call makes a new copy, which lets the
  // material outlive the parsed file.
  std::shared_ptr<const std::vector<std::uint8_t>> TextureBytes(int textureIndex) const {
    if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= gltf_.textures.size()) return nullptr;
    const int source = gltf_.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= gltf_.images.size()) return nullptr;
    const tinygltf::Image& image = gltf_.images[static_cast<std::size_t>(source)];
    if (image.image.empty()) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(image.image.begin(), image.image.end());
  }

  // Takes over only the base colour factor and base colour texture. A factor that doesn't have
  // four values leaves the default colour of `Material`.
  std::shared_ptr<Material> Make(const tinygltf::Material& g, const std::string& name) const {
    auto m = std::make_shared<Material>(name);
    const auto& f = g.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4) {
      m->baseColor = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                      static_cast<float>(f[3])};
    }
    m->embeddedTexture = TextureBytes(g.pbrMetallicRoughness.baseColorTexture.index);
    return m;
  }

  // Adds exactly one entry per glTF material, in file order, so `ReadMesh` can use a primitive's
  // material index as it is.
  std::optional<Failure> ReadMaterials(Model& out) {
    for (std::size_t i = 0; i < gltf_.materials.size(); ++i) {
      const tinygltf::Material& g = gltf_.materials[i];
      const std::string name = g.name.empty() ? "Material_" + std::to_string(i) : g.name;
      // Unnamed materials have no identity to share.
      if (options_.materials && !g.name.empty()) {
        out.materials.push_back(options_.materials->GetOrCreate(name, [&] { return Make(g, name); }));
      } else {
        out.materials.push_back(Make(g, name));
      }
    }
    return std::nullopt;
  }

  std::optional<Failure> ReadSkins(Model& out) {
    for (std::size_t s = 0; s < gltf_.skins.size(); ++s) {
      const tinygltf::Skin& g = gltf_.skins[s];
      ModelSkin skin;
      skin.name = g.name;
      for (int j : g.joints) {
        if (j < 0 || static_cast<std::size_t>(j) >= out.nodes.size()) {
          return Invalid("skin " + std::to_string(s) + " names a joint node " + std::to_string(j) + " that does not exist");
        }
        skin.joints.push_back(j);
      }
      if (g.skeleton >= static_cast<int>(out.nodes.size())) return Invalid("skin " + std::to_string(s) + " names a missing skeleton node");
      skin.skeleton = g.skeleton;
      // Identity matrices stand when the skin names no accessor, which is also the glTF default.
      std::vector<glm::mat4> inverseBinds(skin.joints.size(), glm::mat4(1.f));
      if (g.inverseBindMatrices >= 0) {
        const AccessorValues v = ReadAccessor(gltf_, g.inverseBindMatrices);
        if (!v.ok()) return BadAccessor("inverse bind matrices of skin " + std::to_string(s) + ": " + v.error);
        // One mat4 per joint is required; the copy loop below relies on 16 floats for each.
        if (v.components != 16 || v.count() != skin.joints.size()) {
          return BadAccessor("skin " + std::to_string(s) + " has " + std::to_string(v.count()) +
                             " inverse bind matrices for " + std::to_string(skin.joints.size()) + " joints");
        }
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
          glm::mat4 m;
          // `ReadAccessor` yields matrices column by column without padding, which is glm's own
          // memory order.
          std::memcpy(glm::value_ptr(m), v.values.data() + j * 16, sizeof(float) * 16);
          inverseBinds[j] = Mirror(m);
        }
      }
      // Pushed for every skin, with or without matrices, so that the position equals the skin's
      // index.
      inverseBinds_.push_back(std::move(inverseBinds));
      out.skins.push_back(std::move(skin));
    }
    return std::nullopt;
  }

  // Created on first need and then reused, so all primitives without a material share one
  // "Default". With a material library in the options it is taken from there by that name.
  std::shared_ptr<Material> DefaultMaterial() {
    if (!defaultMaterial_) {
      defaultMaterial_ = options_.materials ? options_.materials->GetOrCreate("Default")
                                            : std::make_shared<Material>("Default");
    }
    return defaultMaterial_;
  }

  // Builds a mesh for each distinct pair of mesh and skin that a node uses; a mesh no node refers
  // to isn't imported. The skin is part of the key because bind poses and bone names are stored
  // inside the `Mesh`. Two nodes with mesh 0 and skins 0 and 1 thus get two meshes, while two
  // nodes with the same pair share one.
  std::optional<Failure> ReadMeshes(Model& out) {
    std::map<std::pair<int, int>, int> made;  // (glTF mesh, skin) -> ModelMesh
    for (std::size_t i = 0; i < gltf_.nodes.size(); ++i) {
      const tinygltf::Node& g = gltf_.nodes[i];
      if (g.mesh < 0) continue;
      const auto key = std::make_pair(g.mesh, g.skin);
      auto it = made.find(key);
      if (it == made.end()) {
        ModelMesh mesh;
        if (auto f = ReadMesh(out, g.mesh, g.skin, mesh)) return f;
        out.meshes.push_back(std::move(mesh));
        it = made.emplace(key, static_cast<int>(out.meshes.size()) - 1).first;
      }
      out.nodes[i].mesh = it->second;
      out.nodes[i].skin = g.skin;
    }
    return std::nullopt;
  }

  // Merges all primitives into one vertex array, with one submesh and one material each. Positions
  // and indices are added in the first loop. The optional attributes wait in `parts` until it is
  // known whether all primitives have them.
  std::optional<Failure> ReadMesh(const Model& model, int meshIndex, int skinIndex, ModelMesh& out) {
    const tinygltf::Mesh& g = gltf_.meshes[static_cast<std::size_t>(meshIndex)];
    auto mesh = std::make_shared<Mesh>();
    mesh->name = g.name.empty() ? "Mesh_" + std::to_string(meshIndex) : g.name;
    const std::string where = "mesh \"" + mesh->name + "\"";
    const std::size_t jointCount =
        skinIndex >= 0 ? model.skins[static_cast<std::size_t>(skinIndex)].joints.size() : 0;
    // Each flag starts true and is cleared by the first primitive that lacks the attribute.
    // Without a skin, weights are off from the start.
    bool allNormals = true, allTangents = true, allUv = true, allWeights = skinIndex >= 0;
    struct Part {
      AccessorValues normals, tangents, uv, weights;
      AccessorIndices joints;
    };
    std::vector<Part> parts;
    for (std::size_t p = 0; p < g.primitives.size(); ++p) {
      const tinygltf::Primitive& prim = g.primitives[p];
      const std::string at = where + " primitive " + std::to_string(p);
      // A mode of −1 means the file gave none, and glTF's default is a triangle list.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
        return Failure{GltfError::Unsupported, at + " is not a triangle list (mode " + std::to_string(prim.mode) + ")"};
      }
      auto attribute = [&prim](const char* name) {
        auto a = prim.attributes.find(name);
        return a == prim.attributes.end() ? -1 : a->second;
      };
      const int positionAccessor = attribute("POSITION");
      if (positionAccessor < 0) return Failure{GltfError::Unsupported, at + " has no POSITION attribute"};
      const AccessorValues positions = ReadAccessor(gltf_, positionAccessor);
      if (!positions.ok()) return BadAccessor(at + " POSITION: " + positions.error);
      if (positions.components != 3) return BadAccessor(at + " POSITION is not a vec3");
      const std::size_t n = positions.count();
      // Vertices that earlier primitives have added; it shifts this primitive's indices. If the
      // first primitive has 4 vertices, index 2 of the second becomes 6.
      const std::size_t base = mesh->positions.size();
      for (std::size_t v = 0; v < n; ++v) {
        mesh->positions.push_back(Mirror(glm::make_vec3(positions.values.data() + v * 3)));
      }
      Part part;
      // Reads an attribute that may be absent. Absence only clears `all`, but data that is present
      // and malformed fails the import, even if the attribute would be dropped in the end.
      auto optional = [&](const char* name, int components, AccessorValues& into, bool& all) -> std::optional<Failure> {
        const int index = attribute(name);
        if (index < 0) {
          all = false;
          return std::nullopt;
        }
        into = ReadAccessor(gltf_, index);
        if (!into.ok()) return BadAccessor(at + " " + name + ": " + into.error);
        if (into.components != components || into.count() != n) {
          return BadAccessor(at + " " + name + " does not have one vec" + std::to_string(components) + " per vertex");
        }
        return std::nullopt;
      };
      if (auto f = optional("NORMAL", 3, part.normals, allNormals)) return f;
      if (auto f = optional("TANGENT", 4, part.tangents, allTangents)) return f;
      if (auto f = optional("TEXCOORD_0", 2, part.uv, allUv)) return f;
      if (skinIndex >= 0) {
        const int jointsAccessor = attribute("JOINTS_0");
        if (auto f = optional("WEIGHTS_0", 4, part.weights, allWeights)) return f;
        // Weights mean nothing without joints, so either one missing turns skinning data off for
        // the whole mesh. If `allWeights` survives, every part has four joints and four weights
        // per vertex, and the loop below relies on that.
        if (jointsAccessor < 0) {
          allWeights = false;
        } else {
          part.joints = ReadAccessorIndices(gltf_, jointsAccessor);
          if (!part.joints.ok()) return BadAccessor(at + " JOINTS_0: " + part.joints.error);
          if (part.joints.components != 4 || part.joints.values.size() != n * 4) {
            return BadAccessor(at + " JOINTS_0 does not have four joints per vertex");
          }
        }
      }
      SubMesh sub;
      if (prim.indices >= 0) {
        const AccessorIndices indices = ReadAccessorIndices(gltf_, prim.indices);
        if (!indices.ok()) return BadAccessor(at + " indices: " + indices.error);
        if (indices.components != 1) return BadAccessor(at + " indices are not scalars");
        for (std::uint32_t index : indices.values) {
          // Tested against this primitive's own vertex count, before the shift; otherwise a bad
          // index could silently reach another primitive's vertices.
          if (index >= n) return BadAccessor(at + " uses vertex " + std::to_string(index) + " of " + std::to_string(n));
          sub.indices.push_back(static_cast<std::uint32_t>(base + index));
        }
      } else {
        // Without an index list the vertices are taken in order, three to a triangle.
        for (std::size_t v = 0; v < n; ++v) sub.indices.push_back(static_cast<std::uint32_t>(base + v));
      }
      if (sub.indices.size() % 3 != 0) return BadAccessor(at + " has an index count that is not a multiple of 3");
      mesh->subMeshes.push_back(std::move(sub));
      if (prim.material >= static_cast<int>(model.materials.size())) return Invalid(at + " names a missing material");
      // Pushed once per submesh, so `out.materials` and `subMeshes` run in parallel.
      out.materials.push_back(prim.material >= 0 ? model.materials[static_cast<std::size_t>(prim.material)]
                                                 : DefaultMaterial());
      parts.push_back(std::move(part));
    }
    // An attribute only some primitives have is dropped: the arrays must cover every vertex.
    for (const Part& part : parts) {
      if (allNormals) {
        for (std::size_t v = 0; v < part.normals.count(); ++v) {
          mesh->normals.push_back(Mirror(glm::make_vec3(part.normals.values.data() + v * 3)));
        }
      }
      if (allTangents) {
        for (std::size_t v = 0; v < part.tangents.count(); ++v) {
          // The bitangent is cross(n, t) × w. For n = (0, 0, 1), t = (1, 0, 0), w = 1 it is (0, 1,
          // 0). With n mirrored to (0, 0, −1) the cross product turns to (0, −1, 0), and w = −1
          // restores it.
          const float* t = part.tangents.values.data() + v * 4;
          mesh->tangents.emplace_back(t[0], t[1], -t[2], -t[3]);  // mirroring flips the bitangent too
        }
      }
      if (allUv) {
        for (std::size_t v = 0; v < part.uv.count(); ++v) {
          mesh->uv.push_back(glm::make_vec2(part.uv.values.data() + v * 2));
        }
      }
      if (allWeights) {
        for (std::size_t v = 0; v < part.weights.count(); ++v) {
          BoneWeight w;
          for (int k = 0; k < 4; ++k) {
            const std::uint32_t joint = part.joints.values[v * 4 + static_cast<std::size_t>(k)];
            const float weight = part.weights.values[v * 4 + static_cast<std::size_t>(k)];
            // Joint numbers index the skin's joint list, not the nodes. An out-of-range joint
            // matters only if it has weight; in an unused slot it is replaced by 0 so that no
            // stored index points outside the bones.
            if (weight != 0.f && joint >= jointCount) {
              return Invalid(where + " weights joint " + std::to_string(joint) + " of " + std::to_string(jointCount));
            }
            w.boneIndex[static_cast<std::size_t>(k)] = joint < jointCount ? static_cast<int>(joint) : 0;
            w.weight[static_cast<std::size_t>(k)] = weight;
          }
          mesh->boneWeights.push_back(w);
        }
      }
    }
    if (skinIndex >= 0) {
      // Bind poses and bone names both follow the order of the skin's joints, which is what
      // `boneIndex` counts in.
      const ModelSkin& skin = model.skins[static_cast<std::size_t>(skinIndex)];
      mesh->bindposes = inverseBinds_[static_cast<std::size_t>(skinIndex)];
      for (int j : skin.joints) mesh->boneNames.push_back(model.nodes[static_cast<std::size_t>(j)].name);
    }
    // Chosen from the merged vertex count, since the submesh indices refer to the merged array.
    mesh->indexFormat = mesh->positions.size() > kMax16BitVertices ? IndexFormat::UInt32 : IndexFormat::UInt16;
    mesh->RecalculateBounds();
    out.mesh = std::move(mesh);
    return std::nullopt;
  }

  // Reads the optional clip settings from the animation's extras, for example {"loop": true,
  // "events": [{"name": "Step", "time": 0.4}]}. Absent keys leave `loop` and `events` untouched,
  // while keys of the wrong type fail the import.
  std::optional<Failure> ReadEvents(const tinygltf::Value& extras, const std::string& clip,
                                    std::vector<AnimationEvent>& events, bool& loop) const {
    if (!extras.IsObject()) return std::nullopt;
    if (extras.Has("loop")) {
      const tinygltf::Value& l = extras.Get("loop");
      if (!l.IsBool()) return Invalid("clip \"" + clip + "\": extras \"loop\" is not a bool");
      loop = l.Get<bool>();
    }
    if (!extras.Has("events")) return std::nullopt;
    const tinygltf::Value& list = extras.Get("events");
    if (!list.IsArray()) return Invalid("clip \"" + clip + "\": extras \"events\" is not a list");
    for (std::size_t i = 0; i < list.ArrayLen(); ++i) {
      const tinygltf::Value& e = list.Get(static_cast<int>(i));
      if (!e.IsObject() || !e.Has("name") || !e.Get("name").IsString() || !e.Has("time") || !e.Get("time").IsNumber()) {
        return Invalid("clip \"" + clip + "\": event " + std::to_string(i) + " needs a \"name\" and a \"time\"");
      }
      AnimationEvent event;
      event.functionName = e.Get("name").Get<std::string>();
      // Accepts whole numbers as well as fractions, as `IsNumber` covers both.
      event.time = static_cast<float>(e.Get("time").GetNumberAsDouble());
      events.push_back(std::move(event));
    }
    return std::nullopt;
  }

  // Makes one `SkeletalClip` per animation. A channel names its joint by node name rather than by
  // index, and its key values are mirrored like the node placements they replace.
  std::optional<Failure> ReadClips(Model& out) {
    for (std::size_t a = 0; a < gltf_.animations.size(); ++a) {
      const tinygltf::Animation& g = gltf_.animations[a];
      const std::string name = g.name.empty() ? "Clip_" + std::to_string(a) : g.name;
      std::vector<JointChannel> channels;
      for (const tinygltf::AnimationChannel& c : g.channels) {
        ChannelPath path;
        if (c.target_path == "translation") {
          path = ChannelPath::Translation;
        } else if (c.target_path == "rotation") {
          path = ChannelPath::Rotation;
        } else if (c.target_path == "scale") {
          path = ChannelPath::Scale;
        } else {
          continue;  // morph weights: the meshes have no morph targets
        }
        if (c.target_node < 0 || static_cast<std::size_t>(c.target_node) >= out.nodes.size() || c.sampler < 0 ||
            static_cast<std::size_t>(c.sampler) >= g.samplers.size()) {
          return Invalid("clip \"" + name + "\" has a channel with a missing node or sampler");
        }
        const tinygltf::AnimationSampler& s = g.samplers[static_cast<std::size_t>(c.sampler)];
        JointChannel channel;
        channel.joint = out.nodes[static_cast<std::size_t>(c.target_node)].name;
        channel.path = path;
        // Cubic keys are reduced to their middle values and played as linear ones. Only STEP gets
        // its own interpolation.
        const bool cubic = s.interpolation == "CUBICSPLINE";
        channel.interpolation = s.interpolation == "STEP" ? ChannelInterpolation::Step : ChannelInterpolation::Linear;
        const AccessorValues times = ReadAccessor(gltf_, s.input);
        const AccessorValues values = ReadAccessor(gltf_, s.output);
        if (!times.ok()) return BadAccessor("clip \"" + name + "\" key times: " + times.error);
        if (!values.ok()) return BadAccessor("clip \"" + name + "\" key values: " + values.error);
        const int components = path == ChannelPath::Rotation ? 4 : 3;
        const std::size_t keys = times.count();
        // A cubic spline holds (in-tangent, value, out-tangent) per key; the values alone are kept.
        const std::size_t perKey = cubic ? 3 : 1;
        // Guarantees that the loop below finds a value for each key: 5 cubic keys need 15
        // elements, and 5 others need 5.
        if (times.components != 1 || values.components != components || values.count() != keys * perKey) {
          return BadAccessor("clip \"" + name + "\" has keys that do not match their values");
        }
        for (std::size_t k = 0; k < keys; ++k) {
          // Equal neighbouring times are allowed; only a step backwards is refused.
          if (k > 0 && times.values[k] < times.values[k - 1]) {
            return Invalid("clip \"" + name + "\" has key times out of order");
          }
          channel.times.push_back(times.values[k]);
          // For cubic key 2 of a rotation this is float (2 × 3 + 1) × 4 = 28, which skips the
          // in-tangent.
          const float* v = values.values.data() + (k * perKey + (cubic ? 1 : 0)) * static_cast<std::size_t>(components);
          if (path == ChannelPath::Rotation) {
            channel.values.push_back(MirrorQuat(glm::make_vec4(v)));
          } else if (path == ChannelPath::Translation) {
            channel.values.push_back(glm::vec4(Mirror(glm::make_vec3(v)), 0.f));
          } else {
            // Like translations, scales use only the first three components; w is filled with 0.
            channel.values.push_back(glm::vec4(glm::make_vec3(v), 0.f));
          }
        }
        channels.push_back(std::move(channel));
      }
      bool loop = false;
      std::vector<AnimationEvent> events;
      if (auto f = ReadEvents(g.extras, name, events, loop)) return f;
      auto clip = std::make_shared<SkeletalClip>(name, std::move(channels), loop);
      for (AnimationEvent& e : events) clip->AddEvent(std::move(e));
      out.clips.push_back(std::move(clip));
    }
    return std::nullopt;
  }

  const tinygltf::Model& gltf_;
  const GltfImportOptions& options_;
  std::vector<std::vector<glm::mat4>> inverseBinds_;  // per skin
  std::shared_ptr<Material> defaultMaterial_;
};

}  // namespace

// Tells binary from text by the first bytes, parses, checks that nothing outside was needed, and
// only then converts. `model` is set only on success; otherwise `error` and `message` say why.
GltfImportResult ImportGltf(std::span<const std::uint8_t> bytes, const GltfImportOptions& options) {
  GltfImportResult result;
  auto fail = [&result](GltfError error, std::string message) {
    result.error = error;
    result.message = std::move(message);
    return result;
  };
  // tinygltf takes the length as an unsigned int, so a larger size would be cut off by the casts
  // below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<unsigned int>::max())) {
    return fail(GltfError::ParseFailed, "the file is too large");
  }
  // Declared before the loader, which keeps a pointer to it for the callbacks.
  FsGuard guard;
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&RefuseExists, &KeepPath, &RefuseRead, &RefuseWrite, &guard});
  loader.SetImageLoader(&KeepEncodedImage, nullptr);
  tinygltf::Model gltf;
  std::string err, warn;
  // A GLB file starts with the four characters "glTF"; anything else is tried as JSON text.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  bool loaded = false;
  if (binary) {
    loaded = loader.LoadBinaryFromMemory(&gltf, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()), "");
  } else {
    const std::string text(bytes.begin(), bytes.end());
    loaded = loader.LoadASCIIFromString(&gltf, &err, &warn, text.data(), static_cast<unsigned int>(text.size()), "");
  }
  // Comes before the `loaded` test, so that a refused file is reported as such, whether or not the
  // loader itself treated it as a failure.
  if (!guard.refused.empty()) {
    return fail(GltfError::ExternalReference, "the model refers to \"" + guard.refused +
                                                  "\" outside its own bytes; only embedded data is read");
  }
  if (!loaded) return fail(GltfError::ParseFailed, err.empty() ? "not a glTF 2.0 file" : err);
  for (const tinygltf::Image& image : gltf.images) {
    // An image address tinygltf could not resolve (an http URI, say) is left empty.
    if (!image.uri.empty() && image.uri.rfind("data:", 0) != 0) {
      return fail(GltfError::ExternalReference,
                  "the model refers to \"" + image.uri + "\" outside its own bytes; only embedded data is read");
    }
  }
  auto model = std::make_shared<Model>();
  Importer importer(gltf, options);
  if (auto failure = importer.Run(*model)) return fail(failure->error, std::move(failure->message));
  result.model = std::move(model);
  return result;
}

GltfImportResult ImportGltf(std::string_view bytes, const GltfImportOptions& options) {
  // Only views the same bytes under another type, without copying; `char` data may be read as
  // unsigned bytes.
  return ImportGltf(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                    options);
}

}  // namespace tl
