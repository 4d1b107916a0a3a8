/*
 * Runs the character generator once into a temporary folder and checks what it wrote: the
 * manifest, the skinned parts, the animation clips, the materials and the textures. The suite's
 * fixture holds the folder, the generator's result and the parsed manifest, and its tests first
 * assert that the result is ok before they follow the manifest to the files. The free helpers
 * decode accessors and rest transforms straight from the loaded glTF data, while the stunt test
 * samples clips through the generator's own pose code. The last test stands outside the fixture
 * and gives the generator a folder it cannot create.
 */
#include "tools/chargen/character_generator.hpp"

#include "engine/anim/animator_controller.hpp"
#include "engine/assets/material_info.hpp"
#include "tools/chargen/preview_renderer.hpp"
#include "tools/chargen/skeleton.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>
#include <tiny_gltf.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using tl::chargen::GenerateCharacters;

// A file that cannot be opened comes back as an empty string rather than an error, so a missing
// JSON file shows up later as a discarded parse.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Accessor decoding of our own, so a writer fault cannot hide behind a shared reader.
std::vector<float> Floats(const tinygltf::Model& m, int index) {
  // The result is one flat list, element after element: three VEC3 entries give nine floats. The
  // at() lookups throw on a bad index, including the -1 that tinygltf uses for an absent
  // reference.
  const tinygltf::Accessor& a = m.accessors.at(index);
  const tinygltf::BufferView& v = m.bufferViews.at(a.bufferView);
  const int n = tinygltf::GetNumComponentsInType(a.type);
  const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
  // A byteStride of 0 means the elements are tightly packed, so the step is the element's own
  // size: a VEC3 of floats takes 3 * 4 = 12 bytes.
  const size_t stride = v.byteStride ? v.byteStride : static_cast<size_t>(n * size);
  const unsigned char* base = m.buffers.at(v.buffer).data.data() + v.byteOffset + a.byteOffset;
  // The last element needs only its own bytes and not a full stride, so an interleaved view may
  // end right after it.
  EXPECT_LE(v.byteOffset + a.byteOffset + (a.count - 1) * stride + n * size, m.buffers.at(v.buffer).data.size());
  std::vector<float> out;
  for (size_t i = 0; i < a.count; ++i) {
    for (int c = 0; c < n; ++c) {
      const unsigned char* p = base + i * stride + c * size;
      if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        float f;
        // The value is copied out because a byte buffer does not promise the alignment a float
        // pointer needs.
        std::memcpy(&f, p, 4);
        out.push_back(f);
      } else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
        uint16_t u;
        std::memcpy(&u, p, 2);
        // Integers keep their value and are not normalised to 0..1, so a joint index of 7 comes
        // out as 7.0 and can be compared with a count.
        out.push_back(u);
      } else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        uint32_t u;
        std::memcpy(&u, p, 4);
        // A float holds whole numbers exactly up to 16,777,216, far above the vertex indices of
        // parts this small.
        out.push_back(static_cast<float>(u));
      } else {
        // Other component types are read as one unsigned byte for each component, which suits
        // joint indices stored as bytes.
        out.push_back(*p);
      }
    }
  }
  return out;
}

// Rest pose of each node in model space. glTF lists only children, so a parent table is built
// first, with -1 marking a root; each node then climbs to its root. Scale and a node's matrix are
// not read, so the result holds only for nodes placed by translation and rotation.
std::vector<glm::mat4> NodeWorlds(const tinygltf::Model& m) {
  std::vector<int> parent(m.nodes.size(), -1);
  for (size_t i = 0; i < m.nodes.size(); ++i) {
    for (int c : m.nodes[i].children) parent[c] = static_cast<int>(i);
  }
  std::vector<glm::mat4> world(m.nodes.size());
  for (size_t i = 0; i < m.nodes.size(); ++i) {
    glm::mat4 w(1.0f);
    for (int n = static_cast<int>(i); n >= 0; n = parent[n]) {
      const tinygltf::Node& node = m.nodes[n];
      glm::mat4 local(1.0f);
      if (node.translation.size() == 3) {
        local = glm::translate(local, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
      }
      if (node.rotation.size() == 4) {
        // glTF stores a quaternion as x, y, z, w, but this glm constructor takes w first, hence
        // index 3 in front.
        local *= glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                          static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
      }
      // The parent goes on the left: for a hand under an arm under the root, the product ends as
      // root * arm * hand.
      w = local * w;
    }
    world[i] = w;
  }
  return world;
}

// A failed load records a test failure but does not stop the caller, which goes on with whatever
// the model holds.
tinygltf::Model LoadGlb(const fs::path& path) {
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  std::string err, warn;
  EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &err, &warn, path.string())) << path << ": " << err;
  return model;
}

// The order is the skin's own and has to be kept, because the values in JOINTS_0 are positions in
// this list and not node numbers.
std::vector<std::string> SkinJointNames(const tinygltf::Model& m) {
  std::vector<std::string> names;
  for (int j : m.skins.at(0).joints) names.push_back(m.nodes.at(j).name);
  return names;
}

// The pointer points into the model and is valid only while that model lives unchanged. The first
// node of that name wins, and null means there is none.
const tinygltf::Node* FindNode(const tinygltf::Model& m, const std::string& name) {
  for (const auto& n : m.nodes) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

// The shared data is static, so the generator runs once for the suite and not once for each test.
// Tests must therefore leave the generated files as they found them.
class CharacterContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two test processes running at the same time out of each other's folder.
    // Deleting leftovers first means an old file cannot stand in for one the generator failed to
    // write.
    dir = new fs::path(fs::temp_directory_path() / ("tl_chargen_" + std::to_string(::getpid())));
    fs::remove_all(*dir);
    result = new tl::chargen::GenerateResult(GenerateCharacters(*dir));
    // With exceptions turned off, broken or missing JSON gives a discarded value, which the
    // manifest test checks for, instead of throwing during the suite's set-up.
    manifest = new nlohmann::json(nlohmann::json::parse(ReadFile(*dir / "manifest.json"), nullptr, false));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir);
    delete dir;
    delete result;
    delete manifest;
  }
  // Returns copies in manifest order, so callers may keep them while they load the files.
  static std::vector<nlohmann::json> Assets(const std::string& type) {
    std::vector<nlohmann::json> out;
    for (const auto& a : (*manifest)["assets"]) {
      if (a["type"] == type) out.push_back(a);
    }
    return out;
  }
  static inline fs::path* dir = nullptr;
  static inline tl::chargen::GenerateResult* result = nullptr;
  static inline nlohmann::json* manifest = nullptr;
};

TEST_F(CharacterContent, ManifestKeysFollowTheAssetKeyRulesAndCoverEveryPattern) {
  ASSERT_TRUE(result->ok) << result->error;
  ASSERT_FALSE(manifest->is_discarded());
  struct Rule {
    // The pattern has to match the whole key. For a gendered rule the first capture group must be
    // the letter M or F, since that group is what gets recorded.
    const char* pattern;
    const char* type;
    bool gendered;
  };
  const std::vector<Rule> rules{
      {"([MF])_Base_Charac", "gltf", true},
      {"SurfBoard_(\\d{2,})", "gltf", false},
      {"([MF])_TopDress_(\\d{2,})", "gltf", true},
      {"([MF])_BottomDress_(\\d{2,})", "gltf", true},
      {"([MF])_BackAttachment_(\\d{2,})", "gltf", true},
      {"([MF])_HeadAttachment_(\\d{2,})", "gltf", true},
      {"([MF])_Hair_(\\d{2,})", "gltf", true},
      {"([MF])_HandAttachment_(\\d{2,})", "gltf", true},
      {"([MF])_FaceAttachment_(\\d{2,})", "gltf", true},
      {"([MF])_Glass_(\\d{2,})", "gltf", true},
      {"([MF])_LegAttachment_(\\d{2,})", "gltf", true},
      {"([MF])_ChestAttachment_(\\d{2,})", "gltf", true},
      {"([MF])_ClawsAttachment_01", "gltf", true},
      {"([MF])_Eyes_01", "gltf", true},
      {"([MF])_Skin_Mat_(\\d{2,})", "material", true},
      {"([MF])_Claws_Mat_(\\d{2,})", "material", true},
      {"([MF])_Claws_Tex_(\\d{2,})", "texture", true},
  };
  std::vector<std::regex> patterns;
  // Compiled once, in the same order as the rules, so patterns[r] always belongs to rules[r].
  for (const Rule& rule : rules) patterns.emplace_back(rule.pattern);
  std::map<std::string, std::set<std::string>> genders;  // rule -> genders seen
  std::set<std::string> keys;
  for (const auto& asset : (*manifest)["assets"]) {
    const std::string key = asset["key"];
    // insert reports false when the key is already in the set, which is how a duplicate is caught.
    EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
    EXPECT_TRUE(fs::exists(*dir / asset["file"].get<std::string>())) << key;
    EXPECT_FALSE(asset["description"].get<std::string>().empty()) << key;
    int matches = 0;
    for (size_t r = 0; r < rules.size(); ++r) {
      const Rule& rule = rules[r];
      std::smatch m;
      if (!std::regex_match(key, m, patterns[r])) continue;
      ++matches;
      EXPECT_EQ(asset["type"], rule.type) << key;
      // An ungendered rule records a fixed "-" because its first group is the number: SurfBoard_25
      // would otherwise record "25", and the set would grow with each board.
      genders[rule.pattern].insert(rule.gendered ? m[1].str() : "-");
    }
    // Zero matches means the key follows no rule, and two would mean that its kind is ambiguous.
    EXPECT_EQ(matches, 1) << key;
  }
  for (const Rule& rule : rules) {
    // A gendered rule must have seen both M and F, and any other rule at least one asset. A rule
    // that matched nothing gets an empty set from the lookup, so its size of 0 fails here.
    EXPECT_EQ(genders[rule.pattern].size(), rule.gendered ? 2u : 1u) << rule.pattern;
  }
  // Ten kinds, two genders and three numbers make 60 keys that must exist. The rules above only
  // ask for one asset of each kind and gender, so they would not notice a missing number.
  for (const char* word : {"TopDress", "BottomDress", "BackAttachment", "HeadAttachment", "Hair", "HandAttachment",
                           "FaceAttachment", "Glass", "LegAttachment", "ChestAttachment"}) {
    for (const char* g : {"M", "F"}) {
      for (const char* index : {"01", "02", "03"}) {
        EXPECT_TRUE(keys.count(std::string(g) + "_" + word + "_" + index)) << g << word << index;
      }
    }
  }
  for (const char* key : {"SurfBoard_25", "M_Skin_Mat_01", "F_Claws_Mat_03", "M_ClawsAttachment_01", "F_Eyes_01"}) {
    EXPECT_TRUE(keys.count(key)) << key;
  }
}

TEST_F(CharacterContent, EveryPartIsSkinnedToTheBaseSkeletonOfItsGender) {
  ASSERT_TRUE(result->ok) << result->error;
  std::map<std::string, std::vector<std::string>> baseJoints;
  // The base bodies' joint lists are the reference for the parts, so both are loaded before the
  // loop. The bodies are gltf assets too and pass through the same checks below.
  for (const char* g : {"M", "F"}) baseJoints[g] = SkinJointNames(LoadGlb(*dir / (std::string(g) + "_Base_Charac.glb")));
  ASSERT_GE(baseJoints["M"].size(), 19u);
  for (const auto& asset : Assets("gltf")) {
    const std::string key = asset["key"];
    SCOPED_TRACE(key);
    const tinygltf::Model m = LoadGlb(*dir / asset["file"].get<std::string>());
    ASSERT_FALSE(m.scenes.empty());
    // The first root node of the scene has to carry the asset's key as its name.
    EXPECT_EQ(m.nodes.at(m.scenes[0].nodes.at(0)).name, key);
    size_t triangles = 0;
    for (const auto& mesh : m.meshes) {
      // Three indices make one triangle, so each primitive has to be indexed; without indices the
      // at() lookup throws. The lower bound of 12 is the triangle count of a plain box.
      for (const auto& p : mesh.primitives) triangles += m.accessors.at(p.indices).count / 3;
    }
    EXPECT_GE(triangles, 12u);
    EXPECT_LE(triangles, 6000u);
    // Boards are rigid: they have no skin, and their mesh sits on node 0. The skeleton checks
    // below do not apply to them.
    if (key.rfind("SurfBoard_", 0) == 0) {
      EXPECT_TRUE(m.skins.empty());
      EXPECT_GE(m.nodes.at(0).mesh, 0);
      continue;
    }
    ASSERT_EQ(m.skins.size(), 1u);
    const std::vector<std::string> joints = SkinJointNames(m);
    const std::vector<std::string>& base = baseJoints[key.substr(0, 1)];
    // This names a joint the body lacks; the comparison after it also demands the same count and
    // order. A part listing the same joints in another order would have its vertex indices point
    // at the wrong bones of the body.
    for (const std::string& j : joints) EXPECT_NE(std::find(base.begin(), base.end(), j), base.end()) << j;
    EXPECT_EQ(joints, base) << "parts list the base body's joints in its order";

    const std::vector<glm::mat4> world = NodeWorlds(m);
    const std::vector<float> ibm = Floats(m, m.skins[0].inverseBindMatrices);
    ASSERT_EQ(ibm.size(), 16 * joints.size());
    for (size_t j = 0; j < joints.size(); ++j) {
      // At rest, a joint's inverse bind matrix must cancel its world transform. For a joint 1 m
      // up, the first moves a vertex down by 1 and the second moves it up again, so the mesh
      // appears undeformed. Both glTF and glm store matrices by column, so the 16 floats need no
      // transposing.
      const glm::mat4 product = glm::make_mat4(ibm.data() + 16 * j) * world[m.skins[0].joints[j]];
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-4f) << joints[j];
      }
    }
    int skinnedNodes = 0;
    for (const auto& node : m.nodes) {
      if (node.mesh < 0) continue;
      EXPECT_EQ(node.skin, 0) << node.name;
      ++skinnedNodes;
      for (const auto& p : m.meshes[node.mesh].primitives) {
        ASSERT_TRUE(p.attributes.count("JOINTS_0") && p.attributes.count("WEIGHTS_0") && p.attributes.count("NORMAL"));
        const std::vector<float> jw = Floats(m, p.attributes.at("JOINTS_0"));
        const std::vector<float> ww = Floats(m, p.attributes.at("WEIGHTS_0"));
        ASSERT_EQ(jw.size(), ww.size());
        // Joints and weights are VEC4 attributes, so vertex v owns the four entries starting at v
        // * 4.
        for (size_t v = 0; v < ww.size() / 4; ++v) {
          float sum = 0.0f;
          for (int k = 0; k < 4; ++k) {
            EXPECT_GE(ww[v * 4 + k], 0.0f);
            EXPECT_LT(jw[v * 4 + k], joints.size());
            sum += ww[v * 4 + k];
          }
          // Weights summing to less or more than 1 would scale the vertex towards or away from the
          // origin as it is skinned. The assertion ends the test at the first bad vertex instead
          // of reporting each of them.
          ASSERT_NEAR(sum, 1.0f, 1e-5f) << node.name << " vertex " << v;
        }
        const std::vector<float> indices = Floats(m, p.indices);
        const size_t vertices = m.accessors.at(p.attributes.at("POSITION")).count;
        // An index equal to the vertex count is already one past the end, hence strictly less.
        for (float i : indices) ASSERT_LT(i, vertices);
      }
    }
    EXPECT_GE(skinnedNodes, 1);
  }
}

TEST_F(CharacterContent, BaseBodiesCarryTheThirteenMeshesTheHoldersAndTheClips) {
  ASSERT_TRUE(result->ok) << result->error;
  const std::vector<std::string> meshes{"Neck", "Chest", "Head", "Face", "ArmLeft", "ArmRight", "HandLeft",
                                        "HandRight", "ShoulderLeft", "ShoulderRight", "Tights", "Legs", "Foot"};
  // With the face, landing, profile, result and stunt clips added below, the list comes to 8 + 4 +
  // 3 + 4 + 12 + 8 = 39 names.
  std::vector<std::string> clips{"Idle", "Selected", "Surf", "Grab", "Jump", "Fall", "Run", "Skid"};
  // The face's layers play these; they may move nothing but the eyes and the mouth.
  const std::set<std::string> faceClips{"Blink", "BlinkSlow", "Talk", "Grin"};
  const std::set<std::string> faceJoints{"LeftEye", "RightEye", "Mouth"};
  clips.insert(clips.end(), faceClips.begin(), faceClips.end());
  for (int i = 1; i <= 3; ++i) clips.push_back("Landing_0" + std::to_string(i));
  for (int i = 1; i <= 4; ++i) clips.push_back("Profile_0" + std::to_string(i));
  // Numbers are padded to two digits, so Result_09 is followed by Result_10.
  for (int i = 1; i <= 12; ++i) clips.push_back((i < 10 ? "Result_0" : "Result_") + std::to_string(i));
  for (int i = 1; i <= 8; ++i) clips.push_back("Stunt_0" + std::to_string(i));
  for (const char* g : {"M", "F"}) {
    SCOPED_TRACE(g);
    const tinygltf::Model m = LoadGlb(*dir / (std::string(g) + "_Base_Charac.glb"));
    std::vector<std::string> meshNodes;
    for (const auto& n : m.nodes) {
      if (n.mesh >= 0) meshNodes.push_back(n.name);
    }
    std::vector<std::string> expected;
    for (const auto& name : meshes) expected.push_back(std::string(g) + "_" + name);
    // Both sides are vectors, so the mesh nodes must come in this order as well as carry these
    // names, with no others among them.
    EXPECT_EQ(meshNodes, expected);
    for (const char* holder : {"leftGrabHolder", "leftRunHolder", "rightGrabHolder", "rightRunHolder", "skateHolder"}) {
      EXPECT_NE(FindNode(m, holder), nullptr) << holder;
    }
    std::set<int> jointNodes(m.skins.at(0).joints.begin(), m.skins.at(0).joints.end());
    std::set<std::string> names;
    for (const auto& anim : m.animations) {
      names.insert(anim.name);
      float duration = 0.0f;
      for (const auto& c : anim.channels) {
        // A channel aimed at a node outside the skin would not move a joint, so each target is
        // looked up among the skin's joint nodes.
        EXPECT_TRUE(jointNodes.count(c.target_node)) << anim.name;
        if (faceClips.count(anim.name)) {
          EXPECT_EQ(c.target_path, "scale") << anim.name;
          EXPECT_TRUE(faceJoints.count(m.nodes.at(c.target_node).name)) << anim.name << " moves " << m.nodes.at(c.target_node).name;
        }
        const std::vector<float> times = Floats(m, anim.samplers.at(c.sampler).input);
        ASSERT_GE(times.size(), 2u) << anim.name;
        // Key times must strictly increase: two equal times would leave an interval of zero length
        // to interpolate across.
        for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << anim.name;
        duration = std::max(duration, times.back());
        const std::vector<float> values = Floats(m, anim.samplers.at(c.sampler).output);
        // A rotation key holds four floats, a translation or scale key three: two rotation keys
        // need 8 values. The exact count also rules out cubic spline sampling, which stores three
        // values for each key.
        EXPECT_EQ(values.size(), times.size() * (c.target_path == "rotation" ? 4 : 3)) << anim.name;
        if (c.target_path == "rotation") {
          for (size_t i = 0; i < times.size(); ++i) {
            const glm::vec4 q = glm::make_vec4(values.data() + 4 * i);
            // Only a unit quaternion is a pure rotation, so each stored key must already have
            // length 1.
            EXPECT_NEAR(glm::length(q), 1.0f, 1e-4f) << anim.name;
          }
        }
      }
      // Events live in the clip's extras. The duration is complete only once all channels have
      // been read, which is why this loop comes after them.
      for (const auto& event : anim.extras.Get("events").Get<tinygltf::Value::Array>()) {
        const double time = event.Get("time").GetNumberAsDouble();
        EXPECT_GE(time, 0.0);
        EXPECT_LE(time, duration);
      }
    }
    // Compared as sets, so a clip nobody expects fails just as a missing one does.
    EXPECT_EQ(names, std::set<std::string>(clips.begin(), clips.end()));
    // The lobby's first landing puts the board down during the clip.
    bool placed = false;
    for (const auto& anim : m.animations) {
      if (anim.name != "Landing_01") continue;
      for (const auto& event : anim.extras.Get("events").Get<tinygltf::Value::Array>()) {
        placed |= event.Get("name").Get<std::string>() == "BoardPlaced";
      }
    }
    EXPECT_TRUE(placed);
  }
}

TEST_F(CharacterContent, TheClawsPartNamesEachNailMeshByItsFlagMark) {
  ASSERT_TRUE(result->ok) << result->error;
  for (const char* g : {"M", "F"}) {
    const tinygltf::Model m = LoadGlb(*dir / (std::string(g) + "_ClawsAttachment_01.glb"));
    std::map<std::string, int> marks{{"_Hand_Nail_L", 0}, {"_Hand_Nail_R", 0}, {"_Foot_Nail", 0}};
    int meshNodes = 0;
    for (const auto& n : m.nodes) {
      if (n.mesh < 0) continue;
      ++meshNodes;
      // The comparison adds 1 when the mark occurs in the node's name and 0 otherwise, so each
      // counter ends as the number of nails carrying that mark.
      for (auto& [mark, count] : marks) count += n.name.find(mark) != std::string::npos;
    }
    EXPECT_EQ(meshNodes, 3) << g;
    for (const auto& [mark, count] : marks) EXPECT_EQ(count, 1) << g << mark;
  }
}

TEST_F(CharacterContent, MaterialsNameTheirColourAndAnExistingTexture) {
  ASSERT_TRUE(result->ok) << result->error;
  std::map<std::string, std::string> textures;
  // Maps a texture's key to its file, because materials refer to textures by key and not by path.
  for (const auto& t : Assets("texture")) textures[t["key"]] = t["file"];
  for (const auto& asset : Assets("material")) {
    const std::string key = asset["key"];
    const nlohmann::json m = nlohmann::json::parse(ReadFile(*dir / asset["file"].get<std::string>()), nullptr, false);
    ASSERT_FALSE(m.is_discarded()) << key;
    std::string error;
    EXPECT_TRUE(tl::MaterialInfo::Parse(m.dump(), error)) << key << ": " << error;  // as the game reads it
    ASSERT_TRUE(m["baseColor"].is_array() && m["baseColor"].size() == 4) << key;
    for (const auto& c : m["baseColor"]) {
      EXPECT_GE(c.get<double>(), 0.0);
      EXPECT_LE(c.get<double>(), 1.0);
    }
    // A texture is optional; a material without one is complete with its colour.
    if (!m.contains("texture")) continue;
    // This has to come before the lookup below, since operator[] would add an empty file name for
    // an unknown key.
    ASSERT_TRUE(textures.count(m["texture"])) << key;
    const std::string png = ReadFile(*dir / textures[m["texture"]]);
    int w = 0, h = 0, channels = 0;
    // Asks for four channels whatever the file holds; channels receives the file's own count. stb
    // owns the pixel format and allocation, so the buffer goes back through stbi_image_free.
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                  static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << key;
    stbi_image_free(pixels);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
  }
  EXPECT_EQ(Assets("material").size(), 12u);
}

TEST_F(CharacterContent, ASecondRunWritesTheSameBytes) {
  ASSERT_TRUE(result->ok) << result->error;
  // The second set goes into a subfolder so that it cannot overwrite the first, and it disappears
  // with the suite's folder.
  const fs::path again = *dir / "again";
  const tl::chargen::GenerateResult second = GenerateCharacters(again);
  ASSERT_TRUE(second.ok) << second.error;
  std::vector<std::string> files{"manifest.json"};
  for (const auto& a : (*manifest)["assets"]) files.push_back(a["file"]);
  // File names in the manifest are relative to the output folder, so the same name finds both
  // copies. Equal bytes mean that nothing run-dependent, such as a time or the output path,
  // reached a file.
  for (const std::string& f : files) EXPECT_EQ(ReadFile(*dir / f), ReadFile(again / f)) << f;
}

// Like FindNode, this returns a pointer into the model, or null when no clip has that name.
const tinygltf::Animation* FindClip(const tinygltf::Model& m, const std::string& name) {
  for (const auto& a : m.animations) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// The longest sampler decides the length. Taking the last key is enough because key times
// increase, but each sampler must have at least one key.
float ClipLength(const tinygltf::Model& m, const tinygltf::Animation& clip) {
  float length = 0.0f;
  for (const auto& sampler : clip.samplers) length = std::max(length, Floats(m, sampler.input).back());
  return length;
}

TEST_F(CharacterContent, StuntClipsMoveEveryJointLoopOnlyInTheTubeAndStandOnTheBoard) {
  ASSERT_TRUE(result->ok) << result->error;
  // The run holds the board level under the soles: its outline reaches 0.9 m to either end and
  // 0.26 m to either rail, its deck rises 2 cm where a foot may step towards the nose, and the ankles
  // stand 4 cm above the soles. A joint or fingertip over the board lower than that is in it.
  constexpr float kDeckTop = 0.02f, kHalfLength = 0.9f, kHalfWidth = 0.26f;
  for (const auto gender : {tl::chargen::Gender::Male, tl::chargen::Gender::Female}) {
    const std::string g = tl::chargen::GenderLetter(gender);
    const tinygltf::Model m = LoadGlb(*dir / (g + "_Base_Charac.glb"));
    const std::vector<std::string> joints = SkinJointNames(m);
    // The hand's length differs by body shape, and without it the fingertips below could not be
    // placed.
    const float hand = tl::chargen::ShapeOf(gender).handLength;
    for (int n = 1; n <= 8; ++n) {
      const std::string name = "Stunt_0" + std::to_string(n);
      SCOPED_TRACE(g + " " + name);
      const tinygltf::Animation* clip = FindClip(m, name);
      ASSERT_NE(clip, nullptr);
      EXPECT_EQ(clip->extras.Get("loop").Get<bool>(), n == 7);  // the tube's crouch holds; the rest end
      std::set<std::string> rotated;
      for (const auto& c : clip->channels) {
        if (c.target_path == "rotation") rotated.insert(m.nodes.at(c.target_node).name);
      }
      // The set must equal the full joint list, so a single joint without a rotation channel fails
      // the clip.
      EXPECT_EQ(rotated, std::set<std::string>(joints.begin(), joints.end()));

      const float length = ClipLength(m, *clip);
      // Samples 20 poses a second. Adding 0.05 again and again drifts a little, so the small
      // allowance lets the last step still reach the clip's end.
      for (float t = 0.0f; t <= length + 1e-4f; t += 0.05f) {
        const tl::chargen::NodePose pose = tl::chargen::PoseOf(m, name, t);
        std::vector<std::pair<std::string, glm::vec3>> points;
        for (const std::string& joint : joints) points.emplace_back(joint, glm::vec3(pose.at(joint)[3]));
        for (const char* side : {"LeftHand", "RightHand"}) {
          // The fingertip lies a hand's length down the hand joint's own y axis. The w of 1 makes
          // it a point, so the joint's position is included; the directions below use 0 and are
          // only turned.
          points.emplace_back(std::string(side) + " tip", glm::vec3(pose.at(side) * glm::vec4(0, -hand, 0, 1)));
        }
        for (const auto& [what, p] : points) {
          // The board runs along x with its width along z. A point at x 0.5, z 0.1 and y 0.01 is
          // inside it and fails, while the same point at z 0.3 hangs beside the rail and passes.
          const bool overBoard = std::abs(p.x) < kHalfLength && std::abs(p.z) < kHalfWidth;
          EXPECT_FALSE(overBoard && p.y < kDeckTop) << what << " at " << t << " s is in the board: y " << p.y;
        }
        // The feet stand on the board the way the hips face, also with the body turned half round.
        const glm::vec3 facing = glm::vec3(pose.at("Hips") * glm::vec4(0, 0, 1, 0));
        for (const char* foot : {"LeftFoot", "RightFoot"}) {
          const glm::vec3 toes = glm::vec3(pose.at(foot) * glm::vec4(0, 0, 1, 0));
          // This is the dot product on the ground plane. For level directions, more than 0.5 means
          // less than 60 degrees apart; any tilt shortens the vectors and makes the test stricter.
          EXPECT_GT(toes.x * facing.x + toes.z * facing.z, 0.5f) << foot << " at " << t << " s points away from the hips";
        }
      }
    }
  }
}

TEST_F(CharacterContent, EveryStuntStateOfTheRunsControllerPlaysAClipOfBothBodies) {
  ASSERT_TRUE(result->ok) << result->error;
  const auto load = tl::AnimatorController::FromJson(
      ReadFile(fs::path(TL_SOURCE_DIR) / "content/resources/characters/InGameController.json"));
  ASSERT_TRUE(load) << load.message;
  const tinygltf::Model bodies[] = {LoadGlb(*dir / "M_Base_Charac.glb"), LoadGlb(*dir / "F_Base_Charac.glb")};
  const tl::AnimatorLayer& base = load.controller->layers.at(0);
  std::set<int> values;
  for (const tl::AnimatorStateDef& state : base.states) {
    std::smatch number;
    // The whole name has to match, so Stunt3 yields 3 while a state with anything after the digits
    // is passed over.
    if (!std::regex_match(state.name, number, std::regex("Stunt([0-9]+)"))) continue;
    SCOPED_TRACE(state.name);
    const int n = std::stoi(number[1]);
    values.insert(n);
    for (const tinygltf::Model& body : bodies) {
      const tinygltf::Animation* clip = FindClip(body, state.clip);
      // A loop setting on the state overrides the one stored with the clip; only when the state
      // has none does the clip's own flag count.
      ASSERT_NE(clip, nullptr) << "no clip " << state.clip;
      // The lean tricks end on their animation's own end, so only the tube ride may loop.
      EXPECT_EQ(state.loop.value_or(clip->extras.Get("loop").Get<bool>()), n == 7);
    }
  }
  // The run's animator int "Stunt": 1 to 3 in the air, 4 to 8 in the wave.
  EXPECT_EQ(values, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The output path lies beneath a regular file, so creating the folder fails whatever rights the
// user has, which a read-only folder would not ensure for root.
TEST(CharacterGenerator, AnUnwritableFolderIsReportedNotCrashed) {
  const fs::path file = fs::temp_directory_path() / ("tl_chargen_file_" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // generator runs.
  std::ofstream(file) << "x";
  const tl::chargen::GenerateResult r = GenerateCharacters(file / "inside");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  fs::remove(file);
}

}  // namespace
