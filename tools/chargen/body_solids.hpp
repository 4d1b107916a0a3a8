#pragma once

#include "tools/chargen/mesh_builder.hpp"
#include "tools/chargen/skeleton.hpp"

#include <glm/glm.hpp>

#include <vector>

namespace tl::chargen {

/// The solids that make up the bare body, shared by the base body and the clothes that cover it:
/// every method adds its solid grown by `inflate` metres (clothes sit a little outside the skin),
/// with the skin weights that suit it. Side 0 is the character's left (+X), side 1 the right.
class BodySolids {
 public:
  explicit BodySolids(const Skeleton& skeleton);

  void Head(MeshBuilder& b, float inflate) const;
  void Ears(MeshBuilder& b) const;
  void Nose(MeshBuilder& b) const;
  void Neck(MeshBuilder& b, float inflate) const;
  void Chest(MeshBuilder& b, float inflate, bool bust) const;
  /// The belly from the hips up to the chest; `fromT` cuts it higher (0 hips, 1 chest).
  void Belly(MeshBuilder& b, float inflate, float fromT = 0.0f) const;
  void Pelvis(MeshBuilder& b, float inflate) const;
  /// Limb pieces between t0 and t1 along the bone (0 at the upper joint, 1 at the lower).
  void Thigh(MeshBuilder& b, int side, float inflate, float t0 = 0.0f, float t1 = 1.0f) const;
  void Shin(MeshBuilder& b, int side, float inflate, float t0 = 0.0f, float t1 = 1.0f) const;
  void Foot(MeshBuilder& b, int side, float inflate) const;
  void UpperArm(MeshBuilder& b, int side, float inflate, float t0 = 0.0f, float t1 = 1.0f) const;
  void Forearm(MeshBuilder& b, int side, float inflate, float t0 = 0.0f, float t1 = 1.0f) const;
  void Hand(MeshBuilder& b, int side) const;

  /// A shell over the top of the head, `inflate` out from the skin, down to a hairline at
  /// `frontDegrees` of latitude at the forehead and `backDegrees` at the nape.
  void HeadShell(MeshBuilder& b, const Material& material, float inflate, float frontDegrees, float backDegrees) const;

  /// Nail positions: the back of each finger tip, and the top of each toe, with a frame per nail
  /// whose Y axis is the nail's normal.
  std::vector<glm::mat4> FingerNails(int side) const;
  std::vector<glm::mat4> ToeNails(int side) const;

  /// Where things sit on the head: its centre, half size, and the face plane's depth (z).
  glm::vec3 HeadCentre() const;
  glm::vec3 HeadHalf() const;
  float FaceZ() const { return HeadCentre().z + HeadHalf().z; }
  /// World z of the front of the head at offset (x, y) from the head's centre.
  float FaceDepth(float x, float y) const;
  /// The point on the head's surface towards the given direction from its centre.
  glm::vec3 OnHead(glm::vec3 direction, float inflate = 0.0f) const;

  const Skeleton& Rig() const { return k; }
  const BodyShape& Shape() const { return s; }
  static const char* Side(int side) { return side == 0 ? "Left" : "Right"; }
  static float Sign(int side) { return side == 0 ? 1.0f : -1.0f; }

 private:
  glm::vec3 P(const char* joint) const { return k.Position(joint); }
  glm::vec3 P(int side, const char* joint) const;
  float HeadDistance(glm::vec3 direction, float inflate) const;
  float HeadRadius() const { return s.headSize * 0.36f; }
  glm::vec3 FootCentre(int side) const;
  glm::vec3 FootHalf() const;

  const Skeleton& k;
  const BodyShape& s;
};

}  // namespace tl::chargen
