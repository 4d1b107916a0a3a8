/*
 * Runs SkinnedMeshMerge::Merge on small skinned meshes built in code and checks what comes out:
 * material order, bone offsets, root bone, index format, skinned positions and which source
 * renderers remain. The fixture loads a scene, then builds a root with a two-bone skeleton that
 * the tests hang renderers on. A typical test adds renderers, merges, inspects the result and then
 * counts what is left under the root. Order matters in the setup, because each mesh takes its bind
 * poses from the transforms as they stand when it is made. Posing a bone must therefore come after
 * the meshes are built.
 */
#include "game/characters/skinned_mesh_merge.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"

namespace {

using tl::GameObject;
using tl::SkinnedMeshRenderer;
using Materials = std::vector<std::shared_ptr<tl::Material>>;

/// A character root with a two-bone skeleton (Hips, Spine) and renderers made in code.
class SkinnedMeshMergeTest : public ::testing::Test {
 protected:
  SkinnedMeshMergeTest() {
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");
    root = tl::CreateGameObject("Character");
    // Standing at x = 2, the root has local and world coordinates that differ, so the two spaces
    // cannot pass for one another.
    root->transform()->SetPosition({2.f, 0.f, 0.f});
    hips = MakeSkeleton(root->transform(), spine);
  }

  /// Hips at the root's origin, Spine one unit above it.
  tl::Transform* MakeSkeleton(tl::Transform* parent, tl::Transform*& spineOut) {
    tl::Transform* h = tl::CreateGameObject("Hips", parent)->transform();
    spineOut = tl::CreateGameObject("Spine", h)->transform();
    spineOut->SetLocalPosition({0.f, 1.f, 0.f});
    return h;
  }

  /// A mesh of `vertices` vertices (alternately on Hips and Spine) in `subMeshes` sub-meshes, bound
  /// to the skeleton under `hipsBone` as it stands now, seen from `holder`.
  static std::shared_ptr<tl::Mesh> MakeMesh(int vertices, int subMeshes, tl::Transform* holder, tl::Transform* hipsBone,
                                            tl::Transform* spineBone, int bindPoses = 2) {
    auto mesh = std::make_shared<tl::Mesh>();
    mesh->name = "synthetic";
    for (int i = 0; i < vertices; ++i) {
      // The moduli 97 and 89 share no factor, so a position repeats only after 8633 vertices.
      // Vertex 100, for example, lies at (0.03, 0.22).
      mesh->positions.push_back({0.01f * static_cast<float>(i % 97), 0.02f * static_cast<float>(i % 89), 0.f});
      mesh->normals.push_back({0.f, 0.f, -1.f});
      mesh->uv.push_back({0.f, 0.f});
      tl::BoneWeight w;
      w.boneIndex = {i % 2, 0, 0, 0};
      // All the weight sits in the first slot, so the zero indices in the other three add nothing
      // and a test need only look at boneIndex[0].
      w.weight = {1.f, 0.f, 0.f, 0.f};
      mesh->boneWeights.push_back(w);
    }
    // The division drops a remainder: 20000 vertices give 6666 triangles, and the last two
    // vertices stay unindexed but still count towards the vertex total.
    const int triangles = vertices / 3;
    for (int s = 0; s < subMeshes; ++s) {
      tl::SubMesh sub;
      // Triangles are dealt out in turn. With 6 vertices and 2 sub-meshes, the first gets indices
      // 0 to 2 and the second 3 to 5.
      for (int t = s; t < triangles; t += subMeshes) {
        for (int k = 0; k < 3; ++k) sub.indices.push_back(static_cast<std::uint32_t>(3 * t + k));
      }
      mesh->subMeshes.push_back(std::move(sub));
    }
    const glm::mat4 meshToWorld = holder->localToWorldMatrix();
    const tl::Transform* bones[] = {hipsBone, spineBone};
    // At most 2, the size of the array above. Passing 1 yields a mesh with fewer bind poses than
    // its renderer has bones.
    for (int j = 0; j < bindPoses; ++j) {
      // Takes a vertex from mesh space to the world and then into the bone's space. For a holder
      // 0.5 above the root, the offset is +0.5 in y for Hips and -0.5 for Spine.
      mesh->bindposes.push_back(bones[j]->worldToLocalMatrix() * meshToWorld);
      mesh->boneNames.push_back(bones[j]->gameObject()->name());
    }
    // This limit belongs to the sources alone; the merged mesh is expected to switch above 50000,
    // so its format can differ from that of its sources.
    mesh->indexFormat = vertices > 65535 ? tl::IndexFormat::UInt32 : tl::IndexFormat::UInt16;
    return mesh;
  }

  // A negative `subMeshes` means one sub-mesh per material; an explicit count lets a test make the
  // two disagree.
  SkinnedMeshRenderer* AddRenderer(const std::string& name, int vertices, const Materials& materials,
                                   int subMeshes = -1, glm::vec3 offset = {0.f, 0.f, 0.f}) {
    GameObject* go = tl::CreateGameObject(name, root->transform());
    // Must precede MakeMesh, which reads this transform for the bind poses; a later move would not
    // be reflected in them.
    go->transform()->SetLocalPosition(offset);
    auto* r = go->AddComponent<SkinnedMeshRenderer>();
    r->sharedMesh = MakeMesh(vertices, subMeshes < 0 ? static_cast<int>(materials.size()) : subMeshes, go->transform(),
                             hips, spine);
    r->bones = {hips, spine};
    r->rootBone = hips;
    r->sharedMaterials = materials;
    return r;
  }

  // Each call makes a separate object, so two materials of the same name still differ by pointer.
  static std::shared_ptr<tl::Material> NewMaterial(const std::string& name) {
    return std::make_shared<tl::Material>(name);
  }

  SkinnedMeshMerge::Result Merge(const std::vector<tl::Ref<SkinnedMeshRenderer>>& parts = {},
                                 const std::vector<tl::Ref<GameObject>>& ignored = {}) {
    return SkinnedMeshMerge::Merge(*root, parts, ignored, hips, SkinnedMeshMerge::Settings{});
  }

  // The merged renderer is itself under the root and is counted, so a merge that consumed every
  // source leaves 1.
  int RenderersUnderRoot() {
    engine.Tick();  // the merged sources go at the end of the frame
    return static_cast<int>(root->GetComponentsInChildren<SkinnedMeshRenderer>(true).size());
  }

  tl::Engine engine;
  GameObject* root = nullptr;
  tl::Transform* hips = nullptr;
  tl::Transform* spine = nullptr;
};

// Sources are baked before the merge and the result after it, and the two are compared as sets of
// points: vertices may be reordered but not moved.
TEST_F(SkinnedMeshMergeTest, OneSubMeshPerMaterialInTheOrderFirstMet) {
  auto skin = NewMaterial("skin"), cloth = NewMaterial("cloth"), clothLookalike = NewMaterial("cloth");
  AddRenderer("Body", 6, {skin, cloth}, -1, {0.f, 0.5f, 0.f});
  AddRenderer("Shirt", 9, {cloth});
  AddRenderer("Pants", 3, {clothLookalike});
  // A part still bound to a skeleton of its own, with the same joint names.
  tl::Transform* partSpine = nullptr;
  tl::Transform* partHips = MakeSkeleton(tl::CreateGameObject("PartInstance")->transform(), partSpine);
  GameObject* hatObject = tl::CreateGameObject("Hat", root->transform());
  auto* hat = hatObject->AddComponent<SkinnedMeshRenderer>();
  hat->sharedMesh = MakeMesh(3, 1, hatObject->transform(), partHips, partSpine);
  hat->bones = {partHips, partSpine};
  hat->rootBone = partHips;
  hat->sharedMaterials = {skin};

  // Set after the meshes exist, so the bind poses hold the unrotated Spine. Odd vertices swing
  // with it while even ones stay on Hips.
  spine->SetLocalRotation(glm::angleAxis(0.6f, glm::vec3(0.f, 0.f, 1.f)));  // a pose, so skinning shows
  std::vector<glm::vec3> before;
  for (auto* r : root->GetComponentsInChildren<SkinnedMeshRenderer>()) {
    if (r == hat) continue;  // drawn on its own skeleton until it is rebound
    for (int s = 0; s < r->sharedMesh->subMeshCount(); ++s) {
      auto baked = r->BakeMesh();
      for (std::uint32_t i : r->sharedMesh->subMeshes[static_cast<std::size_t>(s)].indices) {
        // Collected per index: Body 6, Shirt 9 and Pants 3 make 18 points. The hat's 3 are the
        // extra ones allowed for after the merge.
        before.push_back(baked.positions[i]);
      }
    }
  }

  const SkinnedMeshMerge::Result result = Merge({hat});
  ASSERT_TRUE(result.ok()) << result.error;
  SkinnedMeshRenderer* merged = result.merged;
  EXPECT_EQ(merged->gameObject()->name(), "Combined Mesh");
  EXPECT_EQ(merged->gameObject()->layer(), 7);
  EXPECT_EQ(merged->transform()->parent(), root->transform());
  EXPECT_EQ(merged->sharedMesh->name, "Combined Meshes (One Mesh Per Material)");
  EXPECT_FALSE(merged->castShadows);
  EXPECT_FALSE(merged->receiveShadows);
  // Compared by pointer, so the lookalike keeps a group of its own despite the equal name, while
  // Shirt joins the group Body opened.
  EXPECT_EQ(merged->sharedMaterials, (Materials{skin, cloth, clothLookalike}));
  ASSERT_EQ(merged->sharedMesh->subMeshCount(), 3);
  EXPECT_EQ(merged->sharedMesh->Validate(), std::nullopt);

  // skin: Body, Hat; cloth: Body, Shirt; lookalike: Pants; two bones per entry.
  ASSERT_EQ(merged->bones.size(), 10u);
  // Bones are repeated per entry, not shared: Body 0-1, Hat 2-3, Body again 4-5, Shirt 6-7, Pants
  // 8-9.
  ASSERT_EQ(merged->sharedMesh->bindposes.size(), 10u);
  for (std::size_t j = 0; j < merged->bones.size(); ++j) {
    EXPECT_EQ(merged->bones[j].Get(), j % 2 == 0 ? hips : spine) << "bone " << j << " is on the base skeleton";
  }
  EXPECT_EQ(merged->rootBone.Get(), hips);

  // Each vertex's bones moved with its entry: Shirt's first vertex (entry 2 of the cloth group, whose
  // bones start at 6) uses bone 6; its second uses 7.
  const auto& mesh = *merged->sharedMesh;
  const int shirtFirstVertex = 6 /*Body*/ + 3 /*Hat*/ + 6 /*Body again*/;
  EXPECT_EQ(mesh.boneWeights[shirtFirstVertex].boneIndex[0], 6);
  EXPECT_EQ(mesh.boneWeights[shirtFirstVertex + 1].boneIndex[0], 7);
  EXPECT_EQ(mesh.vertexCount(), 6 + 3 + 6 + 9 + 3);  // Body brings all its vertices to each group

  // The merged character skins to where the sources stood (the hat now follows the base skeleton).
  auto baked = merged->BakeMesh();
  std::vector<glm::vec3> after;
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    for (std::uint32_t i : mesh.subMeshes[static_cast<std::size_t>(s)].indices) after.push_back(baked.positions[i]);
  }
  ASSERT_EQ(after.size(), before.size() + 3u);
  auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-4f; };
  std::size_t matched = 0;
  for (const glm::vec3& p : before) {
    for (const glm::vec3& q : after) {
      if (near(p, q)) {
        ++matched;
        // Stops at the first hit so that a source point counts once, even where several merged
        // points coincide with it.
        break;
      }
    }
  }
  EXPECT_EQ(matched, before.size());
  EXPECT_EQ(RenderersUnderRoot(), 1);
}

TEST_F(SkinnedMeshMergeTest, InvalidRenderersAreLeftOutAndStay) {
  auto skin = NewMaterial("skin");
  AddRenderer("Missing material", 3, {nullptr});
  // Two materials against a single sub-mesh.
  AddRenderer("Too many materials", 3, {skin, skin}, 1);
  AddRenderer("Disabled", 3, {skin})->SetEnabled(false);
  SkinnedMeshRenderer* shortOfPoses = AddRenderer("Short of bind poses", 3, {skin});
  // Replaces the mesh with one that has a single bind pose for the renderer's two bones.
  shortOfPoses->sharedMesh = MakeMesh(3, 1, shortOfPoses->transform(), hips, spine, 1);
  GameObject* ignored = AddRenderer("Ignored", 3, {skin})->gameObject();
  AddRenderer("No mesh", 3, {skin})->sharedMesh = nullptr;

  const SkinnedMeshMerge::Result failed = Merge({}, {ignored});
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error,
            "The merge has been canceled. There may not be enough meshes to be combined. At least 1 valid mesh is "
            "required for the merge process to be possible. Also, there is the possibility that all the meshes found, "
            "are invalid or have been ignored during the merge process.");
  // A failed merge removes nothing: the five invalid renderers and the ignored one are all still
  // there.
  EXPECT_EQ(RenderersUnderRoot(), 6);

  // One valid source is enough. The 3 vertices of the result show that nothing else slipped in.
  AddRenderer("Good", 3, {skin});
  const SkinnedMeshMerge::Result merged = Merge({}, {ignored});
  ASSERT_TRUE(merged.ok()) << merged.error;
  EXPECT_EQ(merged.merged->sharedMesh->vertexCount(), 3);
  EXPECT_EQ(RenderersUnderRoot(), 6 + 1);  // the invalid and ignored ones stay beside the merged one
}

TEST_F(SkinnedMeshMergeTest, RenderersOnDifferentRootBonesDoNotMerge) {
  auto skin = NewMaterial("skin");
  AddRenderer("A", 3, {skin});
  AddRenderer("B", 3, {skin});
  // Its bones are the same as those of A and B; the differing root bone alone makes the merge
  // fail, and all three sources survive.
  AddRenderer("C", 3, {skin})->rootBone = spine;
  const SkinnedMeshMerge::Result result = Merge();
  EXPECT_EQ(result.error, "An error occurred while performing this merge");
  EXPECT_EQ(RenderersUnderRoot(), 3);
}

// A null root bone shared by all sources counts as agreement, and the result keeps it null instead
// of falling back to the Hips given to Merge.
TEST_F(SkinnedMeshMergeTest, TheMergedRootBoneIsTheOneTheSourcesShare) {
  auto skin = NewMaterial("skin");
  AddRenderer("A", 3, {skin})->rootBone = nullptr;
  AddRenderer("B", 3, {skin})->rootBone = nullptr;
  const SkinnedMeshMerge::Result unrooted = Merge();
  ASSERT_TRUE(unrooted.ok());
  EXPECT_EQ(unrooted.merged->rootBone.Get(), nullptr);
}

// What counts is the output: 30000 vertices under two materials are copied to 60000 and need
// 32-bit indices, while 25000 copied twice lands exactly on 50000 and stays at 16.
TEST_F(SkinnedMeshMergeTest, IndexFormatFollowsTheVerticesTheMergeProduces) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> renderers;  // vertices, sub-meshes (each of its own material)
    tl::IndexFormat format;
  } cases[] = {
      {"exactly 50000", {{30000, 1}, {20000, 1}}, tl::IndexFormat::UInt16},
      {"50001", {{30000, 1}, {20001, 1}}, tl::IndexFormat::UInt32},
      {"30000 source vertices copied for two sub-meshes", {{30000, 2}}, tl::IndexFormat::UInt32},
      {"25000 copied twice", {{25000, 2}}, tl::IndexFormat::UInt16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int n = 0;
    for (auto [vertices, subMeshes] : c.renderers) {
      Materials materials;
      // Fresh materials for every renderer keep the groups apart, although names such as m0 recur.
      for (int s = 0; s < subMeshes; ++s) materials.push_back(NewMaterial("m" + std::to_string(s)));
      AddRenderer("R" + std::to_string(n++), vertices, materials);
    }
    const SkinnedMeshMerge::Result result = Merge();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.merged->sharedMesh->indexFormat, c.format);
    EXPECT_EQ(result.merged->sharedMesh->Validate(), std::nullopt);
    // The cases share one root, so the merged object has to go or it would become a source in the
    // next case. The count that follows runs the tick that completes the removal.
    tl::Destroy(result.merged->gameObject());
    EXPECT_EQ(RenderersUnderRoot(), 0);
  }
}

}  // namespace
