/*
 * Builds the bind-pose joint tree and the board holders of a male or female character from a table
 * of body measurements. Make adds joints parent first, because Add looks the parent up by name
 * among those already stored. It adds the holders last, because AddAttach turns a wanted world
 * placement into one local to a joint that must already stand in place. World composes local
 * placements up the parent chain, and Segment uses it to find both ends of a bone.
 */
#include "tools/chargen/skeleton.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cassert>

namespace tl::chargen {

namespace {

// Cartoon proportions: a head of about a fifth of the height, long legs, slim arms.
constexpr BodyShape kMale{
    .hipsHeight = 0.78f, .hipsToSpine = 0.12f, .spineToChest = 0.14f, .chestToNeck = 0.20f,
    .neckLength = 0.05f, .headSize = 0.36f, .shoulderHalfWidth = 0.19f, .hipHalfWidth = 0.095f,
    .upperArmLength = 0.26f, .lowerArmLength = 0.24f, .handLength = 0.15f,
    .upperLegLength = 0.34f, .lowerLegLength = 0.34f,
    .chestHalfWidth = 0.17f, .chestHalfDepth = 0.11f, .waistHalfWidth = 0.145f,
    .armRadius = 0.052f, .legRadius = 0.068f, .armSpreadDegrees = 22.0f};

constexpr BodyShape kFemale{
    .hipsHeight = 0.75f, .hipsToSpine = 0.11f, .spineToChest = 0.13f, .chestToNeck = 0.19f,
    .neckLength = 0.05f, .headSize = 0.35f, .shoulderHalfWidth = 0.165f, .hipHalfWidth = 0.10f,
    .upperArmLength = 0.24f, .lowerArmLength = 0.22f, .handLength = 0.14f,
    .upperLegLength = 0.33f, .lowerLegLength = 0.33f,
    .chestHalfWidth = 0.145f, .chestHalfDepth = 0.10f, .waistHalfWidth = 0.12f,
    .armRadius = 0.045f, .legRadius = 0.064f, .armSpreadDegrees = 20.0f};

// Board axes: X is the length (nose at +X), Y the deck normal, Z the width. A holder's rotation maps
// these onto the character's axes.
glm::mat4 Frame(glm::vec3 boardX, glm::vec3 boardY, glm::vec3 position) {
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(boardX, 0.0f);
  m[1] = glm::vec4(boardY, 0.0f);
  // The cross product keeps the axes right-handed, provided boardX and boardY are perpendicular
  // unit vectors; AddAttach needs that to read a rotation from the matrix. With X = (0, 1, 0) and
  // Y = (0, 0, 1), the width falls on (1, 0, 0).
  m[2] = glm::vec4(glm::cross(boardX, boardY), 0.0f);
  m[3] = glm::vec4(position, 1.0f);
  return m;
}

}  // namespace

const char* GenderLetter(Gender gender) { return gender == Gender::Male ? "M" : "F"; }

const BodyShape& ShapeOf(Gender gender) { return gender == Gender::Male ? kMale : kFemale; }

int Skeleton::Add(const std::string& name, const std::string& parent, glm::vec3 translation,
                  glm::vec3 tip, glm::quat rotation) {
  Joint joint;
  joint.name = name;
  // An empty name makes a root; a named parent must have been added before, or Index asserts.
  joint.parent = parent.empty() ? -1 : Index(parent);
  joint.translation = translation;
  joint.rotation = rotation;
  joint.tip = tip;
  joints.push_back(joint);
  return static_cast<int>(joints.size()) - 1;
}

void Skeleton::AddAttach(const std::string& name, const std::string& parent, const glm::mat4& world) {
  AttachPoint point;
  point.name = name;
  point.parent = parent.empty() ? -1 : Index(parent);
  // Undoing the parent's bind pose leaves the holder where `world` puts it, even under a tilted
  // hand. Without a parent, `world` is already the local placement.
  const glm::mat4 local = (point.parent < 0 ? glm::mat4(1.0f) : glm::inverse(World(point.parent))) * world;
  point.translation = glm::vec3(local[3]);
  point.rotation = glm::normalize(glm::quat_cast(glm::mat3(local)));
  attachPoints.push_back(point);
}

Skeleton Skeleton::Make(Gender gender) {
  const BodyShape& s = ShapeOf(gender);
  Skeleton k;
  k.gender = gender;
  const float spread = glm::radians(s.armSpreadDegrees);
  // Each tip along the spine repeats the next joint's translation, so the bones meet end to end;
  // change both together.
  k.Add("Hips", "", {0, s.hipsHeight, 0}, {0, s.hipsToSpine, 0});
  k.Add("Spine", "Hips", {0, s.hipsToSpine, 0}, {0, s.spineToChest, 0});
  k.Add("Chest", "Spine", {0, s.spineToChest, 0}, {0, s.chestToNeck, 0});
  k.Add("Neck", "Chest", {0, s.chestToNeck, 0}, {0, s.neckLength, 0});
  k.Add("Head", "Neck", {0, s.neckLength, 0}, {0, s.headSize, 0});
  for (int side = 0; side < 2; ++side) {
    const std::string n = side == 0 ? "Left" : "Right";
    const float x = side == 0 ? 1.0f : -1.0f;
    const float clavicle = 0.06f;
    k.Add(n + "Shoulder", "Chest", {x * clavicle, s.chestToNeck - 0.045f, 0},
          {x * (s.shoulderHalfWidth - clavicle), 0, 0});
    // The sign of x turns each arm outward. For the male left arm, 22 degrees about Z carries the
    // tip (0, -0.26, 0) to about (0.097, -0.241, 0). The lower arm and hand inherit the tilt, so
    // their own offsets run straight down.
    k.Add(n + "UpperArm", n + "Shoulder", {x * (s.shoulderHalfWidth - clavicle), 0, 0},
          {0, -s.upperArmLength, 0}, glm::angleAxis(x * spread, glm::vec3(0, 0, 1)));
    k.Add(n + "LowerArm", n + "UpperArm", {0, -s.upperArmLength, 0}, {0, -s.lowerArmLength, 0});
    k.Add(n + "Hand", n + "LowerArm", {0, -s.lowerArmLength, 0}, {0, -s.handLength, 0});
  }
  for (int side = 0; side < 2; ++side) {
    const std::string n = side == 0 ? "Left" : "Right";
    const float x = side == 0 ? 1.0f : -1.0f;
    k.Add(n + "UpperLeg", "Hips", {x * s.hipHalfWidth, -0.05f, 0}, {0, -s.upperLegLength, 0});
    k.Add(n + "LowerLeg", n + "UpperLeg", {0, -s.upperLegLength, 0}, {0, -s.lowerLegLength, 0});
    // With the male table the ankle lies at 0.78 - 0.05 - 0.34 - 0.34 = 0.05 m, and the tip's
    // -0.05 brings it down to y = 0. Leg lengths and hipsHeight must therefore change together.
    k.Add(n + "Foot", n + "LowerLeg", {0, -s.lowerLegLength, 0}, {0, -0.05f, 0.15f});
  }
  // The face's own joints, last so the body's joints keep their places: the eyes blink by squashing
  // about their centres and the mouth opens and widens about its middle. Only the face is bound to them.
  const float faceFront = s.headSize * 0.47f;
  for (int side = 0; side < 2; ++side) {
    const std::string n = side == 0 ? "Left" : "Right";
    const float x = side == 0 ? 1.0f : -1.0f;
    // Half of headSize lifts the origin from the head joint to the head's centre: for the male,
    // the eyes sit 0.18 + 0.02 = 0.20 m above the joint.
    k.Add(n + "Eye", "Head", {x * kEyeSpacing, s.headSize * 0.5f + kEyeHeight, faceFront}, {0, 0.02f, 0});
  }
  k.Add("Mouth", "Head", {0, s.headSize * 0.5f + kMouthHeight, faceFront}, {0, 0.02f, 0});

  // Holders: the grab holders stand the board upright beside the hand, deck to the camera; the run
  // holders carry it under the arm, nose forward; the skate holder lays it flat under the soles.
  const float halfWidth = 0.27f;
  for (int side = 0; side < 2; ++side) {
    const std::string n = side == 0 ? "Left" : "Right";
    const std::string lower = side == 0 ? "left" : "right";
    const float x = side == 0 ? 1.0f : -1.0f;
    const glm::mat4 hand = k.World(n + "Hand");
    // The point 60% of the way down the hand, in world space. The holder offsets below are added
    // there too, so they follow the character's axes and not the tilted arm.
    const glm::vec3 palm = glm::vec3(hand * glm::vec4(0, -0.6f * s.handLength, 0, 1));
    k.AddAttach(lower + "GrabHolder", n + "Hand",
                Frame({0, 1, 0}, {0, 0, 1}, palm + glm::vec3(x * halfWidth, 0.2f, 0)));
    k.AddAttach(lower + "RunHolder", n + "Hand",
                Frame({0, 0, 1}, {x, 0, 0}, palm + glm::vec3(x * 0.06f, 0.2f, 0)));
  }
  k.AddAttach("skateHolder", "", Frame({1, 0, 0}, {0, 1, 0}, {0, -0.035f, 0}));
  return k;
}

int Skeleton::Index(const std::string& name) const {
  for (size_t i = 0; i < joints.size(); ++i) {
    if (joints[i].name == name) return static_cast<int>(i);
  }
  assert(false && "unknown joint");
  return -1;
}

glm::mat4 Skeleton::World(int joint) const {
  glm::mat4 m(1.0f);
  // Walks from the joint to the root, multiplying each parent in from the left, so the joint's own
  // placement applies first. The male Spine comes out at 0.12 + 0.78 = 0.90 m. A negative index
  // gives the identity.
  for (int j = joint; j >= 0; j = joints[j].parent) {
    m = glm::translate(glm::mat4(1.0f), joints[j].translation) * glm::mat4_cast(joints[j].rotation) * m;
  }
  return m;
}

void Skeleton::Segment(int joint, glm::vec3& from, glm::vec3& to) const {
  const glm::mat4 w = World(joint);
  from = glm::vec3(w[3]);
  to = glm::vec3(w * glm::vec4(joints[joint].tip, 1.0f));
}

}  // namespace tl::chargen
