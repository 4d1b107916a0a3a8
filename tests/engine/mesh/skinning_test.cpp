/*
 * Checks the two steps of skinning on the CPU. ComputeSkinMatrices turns bones and bind matrices
 * into one matrix per bone, and SkinVertices blends those matrices by weight to place positions
 * and normals. Both take a fallback matrix, used for a bone that is gone or a vertex without
 * weights. Most inputs are small enough to work out by hand, and float results are compared within
 * 1e-5.
 */
#include "engine/mesh/skinning.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"

namespace tl {
namespace {

constexpr float kHalfPi = 1.5707964f;

TEST(Skinning, BlendsTwoBonesLinearly) {
  // Bone 0 stays; bone 1 turns a quarter about z around the point (1, 0, 0) where it was bound.
  const glm::mat4 bind1 = glm::translate(glm::mat4(1.f), {1, 0, 0});
  const glm::mat4 world1 = bind1 * glm::rotate(glm::mat4(1.f), kHalfPi, {0, 0, 1});
  // The inverse bind takes a vertex into the bone's space and world1 brings it back out turned:
  // (2, 0, 0) becomes (1, 0, 0), turns to (0, 1, 0) and lands on (1, 1, 0).
  const std::vector<glm::mat4> skin = {glm::mat4(1.f), world1 * glm::inverse(bind1)};

  Mesh mesh;
  mesh.positions = {{2, 0, 0}, {2, 0, 0}, {5, 5, 5}};
  mesh.normals = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Each entry holds four bone indices, then their four weights. Vertex 0 is 0.25 on bone 0 and
  // 0.75 on bone 1; unused slots have weight 0, so their index does not matter.
  mesh.boneWeights = {{{0, 1, 0, 0}, {0.25f, 0.75f, 0, 0}},
                      {{1, 0, 0, 0}, {1.f, 0, 0, 0}},
                      {{0, 0, 0, 0}, {0, 0, 0, 0}}};  // no weights: placed by the fallback
  const glm::mat4 fallback = glm::translate(glm::mat4(1.f), {0, 0, 10});
  std::vector<glm::vec3> p, n;
  SkinVertices(mesh, skin, fallback, p, n);

  // Bone 1 alone takes (2, 0, 0) to (1, 1, 0); the blend is 0.25 of the rest plus 0.75 of that.
  const glm::vec3 expected = 0.25f * glm::vec3(2, 0, 0) + 0.75f * glm::vec3(1, 1, 0);
  EXPECT_LT(glm::length(p[0] - expected), 1e-5f);
  // The blended normal (0.25, 0.75, 0) is only about 0.79 long, so it has to be brought back to
  // unit length.
  EXPECT_LT(glm::length(n[0] - glm::normalize(glm::vec3(0.25f, 0.75f, 0))), 1e-5f);
  EXPECT_LT(glm::length(p[1] - glm::vec3(1, 1, 0)), 1e-5f);
  EXPECT_LT(glm::length(n[1] - glm::vec3(0, 1, 0)), 1e-5f);
  EXPECT_LT(glm::length(p[2] - glm::vec3(5, 5, 15)), 1e-5f);
}

TEST(Skinning, WeightsThatMissTheSumOfOneAreRenormalised) {
  Mesh mesh;
  mesh.positions = {{1, 0, 0}};
  // The weights sum to 0.5. Used as they are, they would pull the vertex halfway to the origin, to
  // (0.5, 1.5, 0) instead of (1, 3, 0).
  mesh.boneWeights = {{{0, 0, 0, 0}, {0.5f, 0, 0, 0}}};
  const std::vector<glm::mat4> skin = {glm::translate(glm::mat4(1.f), {0, 3, 0})};
  std::vector<glm::vec3> p, n;
  SkinVertices(mesh, skin, glm::mat4(1.f), p, n);
  EXPECT_LT(glm::length(p[0] - glm::vec3(1, 3, 0)), 1e-5f);
  // A mesh without normals gets none back.
  EXPECT_TRUE(n.empty());
}

TEST(Skinning, AGoneBoneLeavesItsVerticesWithTheFallback) {
  Engine engine;
  engine.scenes().RegisterScene("Lobby", 0, nullptr);
  engine.scenes().LoadScene("Lobby");
  GameObject* a = CreateGameObject("A");
  GameObject* b = CreateGameObject("B");
  a->transform()->SetPosition({0, 1, 0});
  b->transform()->SetPosition({0, 2, 0});
  std::vector<Ref<Transform>> bones = {a->transform(), b->transform()};
  const std::vector<glm::mat4> bind = {glm::mat4(1.f), glm::mat4(1.f)};
  Destroy(b);
  engine.Tick();
  const glm::mat4 fallback = glm::translate(glm::mat4(1.f), {7, 0, 0});
  const std::vector<glm::mat4> skin = ComputeSkinMatrices(bones, bind, fallback);
  // With an identity bind matrix the skin matrix is simply the bone's world matrix.
  EXPECT_EQ(skin[0], a->transform()->localToWorldMatrix());
  EXPECT_EQ(skin[1], fallback);
  engine.Shutdown();
}

}  // namespace
}  // namespace tl
