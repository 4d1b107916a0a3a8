/*
 * Imports a generated character and a small hand-made triangle, and checks the resulting model,
 * the objects made from it and the errors for bad input. The character tests share a fixture that
 * imports the file once per test and compares it with the rig from the character tools. The
 * triangle tests build a tinygltf model, change it where needed, write it to bytes with Glb and
 * pass those to ImportGltf. glTF is right-handed and the engine mirrors z, so expected positions
 * and rotations are converted before comparing.
 */
#include "engine/mesh/gltf_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include <tiny_gltf.h>

#include "engine/anim/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "tests/engine/mesh/mesh_test_util.hpp"
#include "tools/chargen/skeleton.hpp"

namespace tl {
namespace {

// Converts between glTF's space and the engine's. Applying it twice gives the original vector, so
// it serves both directions.
glm::vec3 Mirror(glm::vec3 v) { return {v.x, v.y, -v.z}; }

class BaseBodyImport : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    const std::string bytes = test::ReadBytes(test::CharacterFile("M_Base_Charac.glb"));
    // ReadBytes gives an empty string when the file cannot be opened, so this catches characters
    // that were not built. A fatal failure in SetUp also keeps the test body from running on a
    // null model.
    ASSERT_FALSE(bytes.empty()) << "build the characters target first";
    result = ImportGltf(bytes);
    ASSERT_TRUE(result.ok()) << result.message;
  }
  void TearDown() override { engine.Shutdown(); }

  Engine engine;
  GltfImportResult result;
  const chargen::Skeleton rig = chargen::Skeleton::Make(chargen::Gender::Male);
};

TEST_F(BaseBodyImport, HasTheRigAndTheThirteenBodyMeshes) {
  const Model& model = *result.model;
  EXPECT_EQ(model.name, "M_Base_Charac");
  ASSERT_EQ(model.skins.size(), 1u);
  // Asserted, because the rig's joint count and order are used below to index the bone names.
  ASSERT_EQ(model.skins[0].joints.size(), rig.Joints().size());
  std::vector<std::string> meshNodes;
  for (const ModelNode& node : model.nodes) {
    // A negative mesh index marks a node that only places a joint or a group.
    if (node.mesh >= 0) meshNodes.push_back(node.name);
  }
  std::vector<std::string> expected;
  for (const char* n : {"Neck", "Chest", "Head", "Face", "ArmLeft", "ArmRight", "HandLeft", "HandRight",
                        "ShoulderLeft", "ShoulderRight", "Tights", "Legs", "Foot"}) {
    expected.push_back(std::string("M_") + n);
  }
  // Both lists are sorted so that the order of nodes in the file does not matter, while a missing,
  // extra or repeated mesh still fails.
  std::sort(meshNodes.begin(), meshNodes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(meshNodes, expected);
  for (const ModelMesh& m : model.meshes) {
    SCOPED_TRACE(m.mesh->name);
    EXPECT_EQ(m.mesh->Validate(), std::nullopt);
    EXPECT_EQ(m.mesh->bindposes.size(), rig.Joints().size());
    // Weights and normals run parallel to the positions, one entry per vertex, and the materials
    // run parallel to the submeshes.
    EXPECT_EQ(m.mesh->boneWeights.size(), m.mesh->positions.size());
    EXPECT_EQ(m.mesh->normals.size(), m.mesh->positions.size());
    EXPECT_EQ(m.materials.size(), m.mesh->subMeshes.size());
    // The order counts, not just the set of names: vertex weights refer to bones by index.
    for (std::size_t j = 0; j < rig.Joints().size(); ++j) EXPECT_EQ(m.mesh->boneNames[j], rig.Joints()[j].name);
  }
}

TEST_F(BaseBodyImport, InstantiatedJointsSitWhereTheRigPutsThemAndInvertTheBindPoses) {
  GameObject* root = InstantiateModel(*result.model);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "M_Base_Charac");
  auto renderers = root->GetComponentsInChildren<SkinnedMeshRenderer>();
  ASSERT_EQ(renderers.size(), 13u);
  // Only the first renderer's bones are compared with the rig.
  const SkinnedMeshRenderer& r = *renderers.front();
  ASSERT_EQ(r.bones.size(), rig.Joints().size());
  EXPECT_EQ(r.rootBone.Get(), root->transform()->FindDeep("Hips"));
  for (std::size_t j = 0; j < r.bones.size(); ++j) {
    const std::string& name = rig.Joints()[j].name;
    SCOPED_TRACE(name);
    ASSERT_TRUE(r.bones[j]);
    EXPECT_EQ(r.bones[j]->gameObject()->name(), name);
    // The engine's space mirrors glTF's z; the rest of the placement is the rig's.
    const glm::vec3 expected = Mirror(rig.Position(name));
    EXPECT_LT(glm::length(r.bones[j]->position() - expected), 1e-4f);
    // A bind pose takes a vertex from mesh space into its joint's space. Multiplied by the joint's
    // world matrix in the rest placement, it must give the identity, or the body would be deformed
    // before any clip plays.
    EXPECT_LT(test::MaxDifference(r.bones[j]->localToWorldMatrix() * r.sharedMesh->bindposes[j], glm::mat4(1.f)),
              1e-4f);
  }
  // The character faces the camera: its left hand is on the viewer's right (+x), its toes toward -z.
  EXPECT_GT(root->transform()->FindDeep("LeftHand")->position().x, 0.2f);
  Transform* foot = root->transform()->FindDeep("LeftFoot");
  // The point is given in the foot's own space, so this also tests the joint's rotation, which a
  // check of positions alone would miss.
  EXPECT_LT(foot->TransformPoint({0, -0.05f, -0.15f}).z, foot->position().z);
  EXPECT_NE(root->transform()->FindDeep("leftGrabHolder"), nullptr);
}

TEST_F(BaseBodyImport, ClipsCarryTheirLoopFlagAndEvents) {
  const Model& model = *result.model;
  // Gives null for an unknown name. The checks after the loop use the result directly and rely on
  // the loop having asserted those clips.
  auto find = [&](const std::string& name) -> const SkeletalClip* {
    for (const auto& c : model.clips) {
      if (c->name() == name) return c.get();
    }
    return nullptr;
  };
  for (const char* name : {"Idle", "Landing_01", "Landing_02", "Landing_03", "Profile_01", "Profile_04", "Result_01",
                           "Result_12", "Selected", "Surf", "Grab", "Jump", "Fall", "Run", "Skid"}) {
    SCOPED_TRACE(name);
    const SkeletalClip* clip = find(name);
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->length(), 0.f);
    EXPECT_FALSE(clip->channels().empty());
  }
  EXPECT_TRUE(find("Idle")->loop());
  EXPECT_FALSE(find("Landing_01")->loop());
  ASSERT_EQ(find("Landing_01")->events().size(), 1u);
  EXPECT_EQ(find("Landing_01")->events()[0].functionName, "BoardPlaced");
  // The landing clip's event time is also what the animator test in skeletal_clip_test.cpp counts
  // its frames against.
  EXPECT_FLOAT_EQ(find("Landing_01")->events()[0].time, 1.4f);
  EXPECT_TRUE(find("Landing_02")->events().empty());

  GameObject* root = InstantiateModel(model);
  // Looked up on the root itself, not among its children.
  Animator* animator = root->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
}

TEST_F(BaseBodyImport, ARegistryGivesTheSameMaterialObjectForTheSameName) {
  const std::string bytes = test::ReadBytes(test::CharacterFile("M_Base_Charac.glb"));
  MaterialRegistry registry;
  const GltfImportResult a = ImportGltf(bytes, {&registry});
  const GltfImportResult b = ImportGltf(bytes, {&registry});
  ASSERT_TRUE(a.ok() && b.ok());
  // Without any materials the loop would compare nothing and the test would pass.
  ASSERT_FALSE(a.model->materials.empty());
  for (std::size_t i = 0; i < a.model->materials.size(); ++i) {
    // Compares pointers, so both imports must share one object, not two equal ones. Without the
    // registry the import has its own object under the same name.
    EXPECT_EQ(a.model->materials[i], b.model->materials[i]);
    EXPECT_NE(a.model->materials[i], result.model->materials[i]);  // imported without the registry
    EXPECT_EQ(a.model->materials[i]->name, result.model->materials[i]->name);
  }
}

// A one-triangle model, to break in one way per case.
tinygltf::Model Triangle() {
  tinygltf::Model m;
  m.asset.version = "2.0";
  const float positions[] = {0, 0, 1, 1, 0, 1, 0, 1, 1};
  // The fourth entry is padding that brings the index data to 8 bytes and the buffer to 44, a
  // multiple of four. The view and the accessor cover only the first three.
  const std::uint16_t indices[] = {0, 1, 2, 0};
  m.buffers.emplace_back();
  auto& data = m.buffers[0].data;
  data.resize(sizeof positions + sizeof indices);
  std::memcpy(data.data(), positions, sizeof positions);
  std::memcpy(data.data() + sizeof positions, indices, sizeof indices);
  tinygltf::BufferView pv;
  pv.buffer = 0;
  pv.byteLength = sizeof positions;
  tinygltf::BufferView iv;
  iv.buffer = 0;
  iv.byteOffset = sizeof positions;
  iv.byteLength = 6;
  m.bufferViews = {pv, iv};
  tinygltf::Accessor pa;
  pa.bufferView = 0;
  pa.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
  pa.type = TINYGLTF_TYPE_VEC3;
  pa.count = 3;
  // glTF requires minimum and maximum values on position accessors. They are given in glTF's
  // space, before z is mirrored.
  pa.minValues = {0, 0, 1};
  pa.maxValues = {1, 1, 1};
  tinygltf::Accessor ia;
  ia.bufferView = 1;
  ia.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  ia.type = TINYGLTF_TYPE_SCALAR;
  ia.count = 3;
  m.accessors = {pa, ia};
  tinygltf::Primitive prim;
  prim.attributes["POSITION"] = 0;
  prim.indices = 1;
  prim.mode = TINYGLTF_MODE_TRIANGLES;
  tinygltf::Mesh mesh;
  mesh.name = "Tri";
  mesh.primitives = {prim};
  m.meshes = {mesh};
  tinygltf::Node node;
  node.name = "Tri";
  node.mesh = 0;
  node.translation = {1, 2, 3};
  node.rotation = {0, std::sin(0.5), 0, std::cos(0.5)};  // 1 rad about y
  m.nodes = {node};
  tinygltf::Scene scene;
  scene.nodes = {0};
  m.scenes = {scene};
  m.defaultScene = 0;
  return m;
}

// The two flags turn pretty printing off and binary output on, so the buffer travels inside the
// returned bytes and no second file is needed.
std::string Glb(tinygltf::Model m) {
  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  writer.WriteGltfSceneToStream(&m, out, false, true);
  return out.str();
}

TEST(GltfImport, MirrorsZSoRightHandedContentKeepsItsShape) {
  const GltfImportResult r = ImportGltf(Glb(Triangle()));
  ASSERT_TRUE(r.ok()) << r.message;
  const ModelNode& node = r.model->nodes[0];
  EXPECT_EQ(node.translation, glm::vec3(1, 2, -3));
  // Rotating then mirroring equals mirroring then rotating with the converted rotation.
  const glm::vec3 p(0.3f, -0.2f, 0.9f);
  // The same rotation as in Triangle, before conversion. Mirroring z turns 1 rad about y into -1
  // rad about y.
  const glm::quat original = glm::angleAxis(1.f, glm::vec3(0, 1, 0));
  EXPECT_LT(glm::length(node.rotation * Mirror(p) - Mirror(original * p)), 1e-5f);
  const Mesh& mesh = *r.model->meshes[0].mesh;
  EXPECT_EQ(mesh.positions, (std::vector<glm::vec3>{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}}));
  ASSERT_EQ(mesh.subMeshes.size(), 1u);
  // The index order stays as it was in the file, although mirroring the positions reverses the
  // triangle's winding in space.
  EXPECT_EQ(mesh.subMeshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(mesh.indexFormat, IndexFormat::UInt16);
  // The bounds must come from the mirrored positions; the accessor's own minimum has z = 1.
  EXPECT_EQ(mesh.bounds.min, glm::vec3(0, 0, -1));
  ASSERT_EQ(r.model->meshes[0].materials.size(), 1u);
  EXPECT_NE(r.model->meshes[0].materials[0], nullptr);  // the default material
}

TEST(GltfImport, RefusesMalformedOrUnsafeInputWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
    GltfError error;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"not glTF", "hello", GltfError::ParseFailed, ""});
  // This case and the next pass JSON text directly, not a binary file. A uri that points to
  // another file is refused, and the message must repeat it so that the user can find it.
  cases.push_back({"an external buffer",
                   R"({"asset":{"version":"2.0"},"buffers":[{"uri":"../../secret.bin","byteLength":4}]})",
                   GltfError::ExternalReference, "../../secret.bin"});
  cases.push_back({"an external image",
                   R"({"asset":{"version":"2.0"},"images":[{"uri":"/etc/passwd.png"}]})",
                   GltfError::ExternalReference, "/etc/passwd.png"});
  {
    tinygltf::Model m = Triangle();
    m.accessors[0].count = 4;  // one position more than the view holds
    cases.push_back({"an accessor past its view", Glb(m), GltfError::InvalidAccessor, "POSITION"});
  }
  {
    tinygltf::Model m = Triangle();
    // Nine floats take 36 bytes, so this is the low byte of the first index.
    m.buffers[0].data[sizeof(float) * 9] = 7;  // index 7 of 3 vertices
    cases.push_back({"an index past the vertices", Glb(m), GltfError::InvalidAccessor, "uses vertex 7"});
  }
  {
    tinygltf::Model m = Triangle();
    m.meshes[0].primitives[0].mode = TINYGLTF_MODE_LINE;
    cases.push_back({"lines", Glb(m), GltfError::Unsupported, "not a triangle list"});
  }
  {
    tinygltf::Model m = Triangle();
    // Node 0 is now its own descendant, and a walk down the children would never end.
    m.nodes[0].children = {0};
    cases.push_back({"a node its own child", Glb(m), GltfError::InvalidModel, "child"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GltfImportResult r = ImportGltf(c.bytes);
    // Asserted, because the next check dereferences the optional error.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error, c.error) << ToString(*r.error) << ": " << r.message;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(r.model, nullptr);
  }
}

}  // namespace
}  // namespace tl
