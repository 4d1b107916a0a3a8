/*
 * Checks that a hair part modelled with its own joints can be moved onto the skeleton of a base
 * body. The fixture imports both models into one scene and finds the part's renderer, which each
 * test passes to BindToSkeleton with the base's root transform. The call returns nullopt on
 * success and an error text on refusal.
 */
#include "engine/mesh/skeleton_binding.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/gltf_import.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "tests/engine/mesh/mesh_test_util.hpp"

namespace tl {
namespace {

// Both models are loaded afresh for each test, so a test may destroy the part or swap its mesh.
// The scene is loaded before the models are instantiated into it.
class PartBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    base = Load("M_Base_Charac.glb");
    part = Load("M_Hair_01.glb");
    ASSERT_TRUE(base && part);
    hair = part->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_NE(hair, nullptr);
  }
  void TearDown() override { engine.Shutdown(); }
  GameObject* Load(const std::string& file) {
    const GltfImportResult r = ImportGltf(test::ReadBytes(test::CharacterFile(file)));
    EXPECT_TRUE(r.ok()) << file << ": " << r.message;
    return r.ok() ? InstantiateModel(*r.model) : nullptr;
  }

  Engine engine;
  GameObject* base = nullptr;
  GameObject* part = nullptr;
  SkinnedMeshRenderer* hair = nullptr;
};

TEST_F(PartBinding, APartTakesTheBaseSkeletonsJointsByName) {
  ASSERT_FALSE(hair->bones.empty());
  // Before binding, the joints belong to the part's own hierarchy; without this check the later
  // ones could pass on a model that never needed binding.
  EXPECT_TRUE(hair->bones.front()->IsChildOf(part->transform()));
  ASSERT_EQ(BindToSkeleton(*hair, *base->transform()), std::nullopt);
  ASSERT_EQ(hair->bones.size(), hair->sharedMesh->boneNames.size());
  for (std::size_t j = 0; j < hair->bones.size(); ++j) {
    ASSERT_TRUE(hair->bones[j]);
    EXPECT_TRUE(hair->bones[j]->IsChildOf(base->transform()));
    EXPECT_EQ(hair->bones[j]->gameObject()->name(), hair->sharedMesh->boneNames[j]);
  }
  EXPECT_EQ(hair->rootBone.Get(), base->transform()->FindDeep("Hips"));

}

TEST_F(PartBinding, ACopyBoundToTheBaseOutlivesThePartInstance) {
  auto* copy = CreateGameObject("M_Hair_01", base->transform())->AddComponent<SkinnedMeshRenderer>();
  copy->sharedMesh = hair->sharedMesh;
  copy->sharedMaterials = hair->sharedMaterials;
  // The copy starts out with joints owned by the part. Binding has to replace them with the
  // base's, or they would go away with the part below.
  copy->bones = hair->bones;
  copy->rootBone = hair->rootBone;
  ASSERT_EQ(BindToSkeleton(*copy, *base->transform()), std::nullopt);
  Destroy(part);
  engine.Tick();
  for (const Ref<Transform>& bone : copy->bones) EXPECT_TRUE(bone);
  EXPECT_TRUE(copy->rootBone);
  EXPECT_TRUE(copy->WorldBounds().has_value());
}

TEST_F(PartBinding, APartWithAJointTheSkeletonLacksIsRefusedByName) {
  // The mesh is duplicated so that the rename stays out of the imported one. The renderer then
  // shares `odd`, so later edits through this pointer reach it too.
  auto odd = std::make_shared<Mesh>(*hair->sharedMesh);
  odd->boneNames[3] = "Tail";
  hair->sharedMesh = odd;
  const auto before = hair->bones;
  const std::optional<std::string> error = BindToSkeleton(*hair, *base->transform());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "part \"" + hair->gameObject()->name() +
                        "\" does not fit the skeleton \"M_Base_Charac\": joint \"Tail\" is missing");
  EXPECT_EQ(hair->bones, before);  // left as it was

  // Dropping one name leaves fewer names than bind poses, which is refused as well.
  odd->boneNames.pop_back();
  EXPECT_NE(BindToSkeleton(*hair, *base->transform()), std::nullopt);  // names no longer match the bind poses
}

}  // namespace
}  // namespace tl
