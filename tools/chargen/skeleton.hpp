#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace tl::chargen {

/// One joint of the character rig in its bind pose: local placement relative to its parent, and the
/// end of its bone (local offset) that the automatic skin weights measure distances to.
struct Joint {
  std::string name;
  int parent = -1;                  // index into the joint list; -1 for the root joint
  glm::vec3 translation{0.0f};      // m, in the parent's space
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 tip{0.0f};              // m, end of the bone in the joint's own space
};

/// A named child node of a joint that the game hangs things on (the board holders).
struct AttachPoint {
  std::string name;
  int parent = -1;                  // joint index; -1 hangs it on the character's root node
  glm::vec3 translation{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};

enum class Gender { Male, Female };

/// Where the face's features sit on the head, from the head's centre (m): the eyes at ±spacing and
/// height, the mouth's middle at its height. The rig's face joints and the face meshes share them.
constexpr float kEyeSpacing = 0.064f;
constexpr float kEyeHeight = 0.02f;
constexpr float kMouthHeight = -0.088f;

/// "M" or "F": the letter that starts every gendered asset key.
const char* GenderLetter(Gender gender);

/// The character rig: Y up, metres, facing +Z, the character's left at +X. Joints are ordered so
/// that every parent comes before its children; parts list the same joints in the same order.
class Skeleton {
 public:
  static Skeleton Make(Gender gender);

  const std::vector<Joint>& Joints() const { return joints; }
  const std::vector<AttachPoint>& AttachPoints() const { return attachPoints; }
  Gender GetGender() const { return gender; }

  /// Index of the joint with this name; asserts that it exists.
  int Index(const std::string& name) const;
  /// Bind-pose world matrix of a joint (the character's root at the origin).
  glm::mat4 World(int joint) const;
  glm::mat4 World(const std::string& name) const { return World(Index(name)); }
  glm::vec3 Position(const std::string& name) const { return glm::vec3(World(name)[3]); }

  /// Bone segment of a joint in bind world space: from the joint to its tip.
  void Segment(int joint, glm::vec3& from, glm::vec3& to) const;

 private:
  int Add(const std::string& name, const std::string& parent, glm::vec3 translation, glm::vec3 tip,
          glm::quat rotation = glm::quat(1, 0, 0, 0));
  void AddAttach(const std::string& name, const std::string& parent, const glm::mat4& world);

  Gender gender = Gender::Male;
  std::vector<Joint> joints;
  std::vector<AttachPoint> attachPoints;
};

/// Body measurements of one gender, in metres; the rig, the body and the parts all read them.
struct BodyShape {
  float hipsHeight;
  float hipsToSpine, spineToChest, chestToNeck;
  float neckLength;
  float headSize;          // the head's width; its height is a little more
  float shoulderHalfWidth; // centre to the shoulder joint
  float hipHalfWidth;      // centre to the hip joint
  float upperArmLength, lowerArmLength, handLength;
  float upperLegLength, lowerLegLength;
  float chestHalfWidth, chestHalfDepth, waistHalfWidth;
  float armRadius, legRadius;
  float armSpreadDegrees;  // bind pose: the arms hang out from the body by this angle
};

const BodyShape& ShapeOf(Gender gender);

}  // namespace tl::chargen
