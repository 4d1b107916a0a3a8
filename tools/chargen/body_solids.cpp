/*
 * Turns joint positions and a gender's body proportions into the solids of a character, each added
 * to a caller's MeshBuilder. A method first sets which joints influence its solid, then places a
 * box, capsule or ellipsoid that overlaps its neighbours so that no gap shows at the joints.
 * Growing the same formulas by `inflate` gives clothing that follows the skin. The head also has
 * surface queries, which place facial features and wrap the hair shell around it.
 */
#include "tools/chargen/body_solids.hpp"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace tl::chargen {

namespace {

glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * t; }

// Four fingers across the hand (index finger at the front, +Z) and how far each reaches, in hand
// lengths along the bone.
constexpr float kFingerZ[4] = {0.032f, 0.011f, -0.01f, -0.031f};
// Negative because the fingers run down the hand's local Y axis. The reaches are 0.848, 0.908,
// 0.872 and 0.812 hand lengths, longest at the second finger.
float FingerTip(int f) { return -(0.92f - 0.06f * std::abs(f - 1.2f)); }

std::string Named(int side, const char* joint) { return std::string(BodySolids::Side(side)) + joint; }

}  // namespace

// Holds a reference to the skeleton, which must outlive this object.
BodySolids::BodySolids(const Skeleton& skeleton) : k(skeleton), s(ShapeOf(skeleton.GetGender())) {}

glm::vec3 BodySolids::P(int side, const char* joint) const { return k.Position(Named(side, joint)); }

glm::vec3 BodySolids::HeadCentre() const { return P("Head") + glm::vec3(0, s.headSize * 0.5f, 0.005f); }

// Each half size must stay above HeadRadius, 0.36 of the head size, or the rounding would not fit.
// The depth, at 0.47, leaves the least room.
glm::vec3 BodySolids::HeadHalf() const {
  return {s.headSize * 0.5f, s.headSize * 0.53f, s.headSize * 0.47f};
}

float BodySolids::FaceDepth(float x, float y) const {
  const glm::vec3 h = HeadHalf();
  const float r = HeadRadius();
  // How far the point lies beyond the flat part of the face, per axis. Both are 0 near the centre,
  // where the result equals FaceZ; further out the depth falls away along the rounded edge.
  // Clamping the root at 0 avoids NaN for points off the head.
  const float dx = std::max(std::abs(x) - (h.x - r), 0.0f), dy = std::max(std::abs(y) - (h.y - r), 0.0f);
  return HeadCentre().z + h.z - r + std::sqrt(std::max(r * r - dx * dx - dy * dy, 0.0f));
}

float BodySolids::HeadDistance(glm::vec3 direction, float inflate) const {
  // Bisect along the ray for the rounded box's surface grown by `inflate`.
  const glm::vec3 d = glm::normalize(direction);
  // The box spanned by the centres of the rounded corners; the surface lies HeadRadius plus
  // `inflate` away from it.
  const glm::vec3 inner = HeadHalf() - glm::vec3(HeadRadius());
  auto outside = [&](float t) {
    const glm::vec3 q = glm::abs(d * t) - inner;
    return glm::length(glm::max(q, glm::vec3(0.0f))) - HeadRadius() > inflate;
  };
  // `lo` stays inside and `hi` outside, which requires the surface to be less than 1 m from the
  // centre. The ray starts inside a convex shape, so it crosses the surface once. `direction` must
  // not be zero, since it is normalized.
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    (outside(mid) ? hi : lo) = mid;
  }
  return 0.5f * (lo + hi);
}

glm::vec3 BodySolids::OnHead(glm::vec3 direction, float inflate) const {
  return HeadCentre() + glm::normalize(direction) * HeadDistance(direction, inflate);
}

void BodySolids::HeadShell(MeshBuilder& b, const Material& material, float inflate, float frontDegrees,
                           float backDegrees) const {
  b.Influence({"Head"});
  const int rows = 7, cols = 16;
  std::vector<glm::vec3> grid;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Columns run clockwise seen from above so the rows-by-columns winding faces outwards.
      const float theta = -glm::two_pi<float>() * c / cols;
      // Blends the hairline around the head by cosine: with 30 degrees in front and -20 at the
      // back, the sides sit at 5. Rows then climb from this edge to 90 degrees, so the whole last
      // row meets at the crown.
      const float edge = frontDegrees + (backDegrees - frontDegrees) * 0.5f * (1.0f - std::cos(theta));
      const float phi = glm::radians(edge + (90.0f - edge) * r / (rows - 1));
      const glm::vec3 d(std::sin(theta) * std::cos(phi), std::sin(phi), std::cos(theta) * std::cos(phi));
      grid.push_back(OnHead(d, inflate));
    }
  }
  b.Surface(grid, rows, cols, true, [&](int, int) -> const Material& { return material; });
}

void BodySolids::Head(MeshBuilder& b, float inflate) const {
  b.Influence({"Head"});
  // Box and corner radius grow by the same amount, which keeps this surface identical to the one
  // OnHead finds for that `inflate`.
  b.RoundedBox(Place(HeadCentre()), HeadHalf() + glm::vec3(inflate), HeadRadius() + inflate, {2, 2, 2});
}

void BodySolids::Ears(MeshBuilder& b) const {
  b.Influence({"Head"});
  for (int side = 0; side < 2; ++side) {
    const glm::vec3 c = HeadCentre() + glm::vec3(Sign(side) * HeadHalf().x, -0.01f, -0.01f);
    b.Ellipsoid(Place(c), {0.018f, 0.04f, 0.03f}, 6, 4);
  }
}

void BodySolids::Nose(MeshBuilder& b) const {
  b.Influence({"Head"});
  b.Ellipsoid(Place(glm::vec3(HeadCentre().x, HeadCentre().y - 0.03f, FaceZ() - 0.006f), {15, 0, 0}),
              {0.024f, 0.032f, 0.026f}, 6, 4);
}

void BodySolids::Neck(MeshBuilder& b, float inflate) const {
  b.Influence({"Chest", "Neck", "Head"});
  // Starts 3 cm below the neck joint and ends 5 cm above the head joint, so both ends are buried
  // in the chest and head.
  b.Capsule(P("Neck") - glm::vec3(0, 0.03f, 0), P("Head") + glm::vec3(0, 0.05f, -0.01f),
            s.chestHalfDepth * 0.5f + inflate, s.chestHalfDepth * 0.45f + inflate, 8, 1);
}

void BodySolids::Chest(MeshBuilder& b, float inflate, bool bust) const {
  b.Influence({"Spine", "Chest", "Neck"});
  const glm::vec3 c = P("Chest") + glm::vec3(0, s.chestToNeck * 0.42f, 0);
  // With the centre at 0.42 and a half height of 0.58 plus 1 cm, the top lies one chestToNeck plus
  // 1 cm above the chest joint.
  const glm::vec3 half(s.chestHalfWidth, s.chestToNeck * 0.58f + 0.01f, s.chestHalfDepth);
  b.RoundedBox(Place(c), half + glm::vec3(inflate), 0.09f + inflate * 0.5f, {1, 2, 1});
  if (bust) {
    for (int side = 0; side < 2; ++side) {
      const glm::vec3 p = c + glm::vec3(Sign(side) * 0.062f, 0.0f, s.chestHalfDepth - 0.02f);
      b.Ellipsoid(Place(p), glm::vec3(0.055f, 0.05f, 0.04f) + glm::vec3(inflate), 8, 5);
    }
  }
}

void BodySolids::Belly(MeshBuilder& b, float inflate, float fromT) const {
  b.Influence({"Hips", "Spine", "Chest"});
  // `fromT` moves the bottom edge alone; the top stays 5 cm above the chest joint. At 1 a slab 7
  // cm high remains.
  const float y0 = P("Hips").y - 0.02f + (P("Chest").y - P("Hips").y) * fromT;
  const float y1 = P("Chest").y + 0.05f;
  const glm::vec3 c(0, (y0 + y1) * 0.5f, 0);
  const glm::vec3 half(s.waistHalfWidth, (y1 - y0) * 0.5f, s.chestHalfDepth * 0.88f);
  b.RoundedBox(Place(c), half + glm::vec3(inflate), 0.08f + inflate * 0.5f, {1, 2, 1});
}

void BodySolids::Pelvis(MeshBuilder& b, float inflate) const {
  b.Influence({"Hips", "Spine", "LeftUpperLeg", "RightUpperLeg"});
  const glm::vec3 c = P("Hips") + glm::vec3(0, -0.055f, 0);
  const glm::vec3 half(s.hipHalfWidth + s.legRadius * 0.95f, 0.085f, s.chestHalfDepth * 0.9f);
  b.RoundedBox(Place(c), half + glm::vec3(inflate), 0.06f + inflate * 0.5f, {2, 1, 1});
}

void BodySolids::Thigh(MeshBuilder& b, int side, float inflate, float t0, float t1) const {
  b.Influence({"Hips", Named(side, "UpperLeg"), Named(side, "LowerLeg")});
  const glm::vec3 a = P(side, "UpperLeg") + glm::vec3(0, 0.03f, 0), e = P(side, "LowerLeg");
  const float ra = s.legRadius * 1.25f, rb = s.legRadius * 0.92f;
  // The radius is interpolated with the same t as the position, so a cut piece keeps the taper of
  // the full limb: at t = 0.5 it is 1.085 leg radii. The thigh ends at 0.92, where the shin
  // begins, so the knee has no step.
  b.Capsule(Lerp(a, e, t0), Lerp(a, e, t1), ra + (rb - ra) * t0 + inflate, ra + (rb - ra) * t1 + inflate, 8, 2);
}

void BodySolids::Shin(MeshBuilder& b, int side, float inflate, float t0, float t1) const {
  b.Influence({Named(side, "UpperLeg"), Named(side, "LowerLeg"), Named(side, "Foot")});
  const glm::vec3 a = P(side, "LowerLeg"), e = P(side, "Foot");
  const float ra = s.legRadius * 0.92f, rb = s.legRadius * 0.62f;
  b.Capsule(Lerp(a, e, t0), Lerp(a, e, t1), ra + (rb - ra) * t0 + inflate, ra + (rb - ra) * t1 + inflate, 8, 2);
}

glm::vec3 BodySolids::FootHalf() const { return {s.legRadius * 0.78f, 0.036f, 0.115f}; }

glm::vec3 BodySolids::FootCentre(int side) const {
  const glm::vec3 ankle = P(side, "Foot");
  // Ignores the ankle's height and uses the foot's own half height, which puts the bare sole at y
  // = 0. The box reaches 0.165 m ahead of the ankle and 0.065 m behind it.
  return {ankle.x, FootHalf().y, ankle.z + 0.05f};
}

void BodySolids::Foot(MeshBuilder& b, int side, float inflate) const {
  b.Influence({Named(side, "LowerLeg"), Named(side, "Foot")});
  b.RoundedBox(Place(FootCentre(side)), FootHalf() + glm::vec3(inflate), 0.03f, {1, 1, 2});
}

void BodySolids::UpperArm(MeshBuilder& b, int side, float inflate, float t0, float t1) const {
  b.Influence({"Chest", Named(side, "Shoulder"), Named(side, "UpperArm"), Named(side, "LowerArm")});
  const glm::vec3 a = P(side, "UpperArm"), e = P(side, "LowerArm");
  const float ra = s.armRadius * 1.2f, rb = s.armRadius;
  // The shoulder ball belongs to the top of the arm, so pieces that start further down leave it
  // out.
  if (t0 <= 0.0f) {
    b.Ellipsoid(Place(a + glm::vec3(-Sign(side) * 0.01f, -0.005f, 0)), glm::vec3(s.armRadius * 1.45f) + glm::vec3(inflate), 8, 5);
  }
  b.Capsule(Lerp(a, e, t0), Lerp(a, e, t1), ra + (rb - ra) * t0 + inflate, ra + (rb - ra) * t1 + inflate, 8, 2);
}

void BodySolids::Forearm(MeshBuilder& b, int side, float inflate, float t0, float t1) const {
  b.Influence({Named(side, "UpperArm"), Named(side, "LowerArm"), Named(side, "Hand")});
  const glm::vec3 a = P(side, "LowerArm"), e = P(side, "Hand");
  const float ra = s.armRadius, rb = s.armRadius * 0.75f;
  b.Capsule(Lerp(a, e, t0), Lerp(a, e, t1), ra + (rb - ra) * t0 + inflate, ra + (rb - ra) * t1 + inflate, 8, 2);
}

void BodySolids::Hand(MeshBuilder& b, int side) const {
  const std::string hand = Named(side, "Hand");
  const glm::mat4 w = k.World(hand);
  const float hl = s.handLength;
  auto at = [&](glm::vec3 local) { return glm::vec3(w * glm::vec4(local, 1.0f)); };
  // Influence and Rigid apply to the solids added after them: the palm blends across the wrist,
  // while the fingers and thumb follow the hand joint alone.
  b.Influence({Named(side, "LowerArm"), hand});
  b.RoundedBox(w * Place({0, -0.3f * hl, 0}), {0.026f, 0.3f * hl, 0.043f}, 0.02f);
  b.Rigid(hand);
  for (int f = 0; f < 4; ++f) {
    const float z = kFingerZ[f];
    // Fingers start at half a hand length, inside the palm, which reaches down to 0.6.
    b.Capsule(at({0, -0.5f * hl, z}), at({0, FingerTip(f) * hl, z}), 0.0135f, 0.0125f, 6, 0);
  }
  b.Capsule(at({0, -0.18f * hl, 0.035f}), at({0, -0.45f * hl, 0.066f}), 0.015f, 0.0135f, 6, 0);
}

std::vector<glm::mat4> BodySolids::FingerNails(int side) const {
  const glm::mat4 w = k.World(Named(side, "Hand"));
  const float hl = s.handLength;
  std::vector<glm::mat4> nails;
  // Uses the same FingerTip and kFingerZ as Hand, so the nails follow when those change. The
  // thumb's nail comes last and repeats the thumb's end point by hand.
  for (int f = 0; f < 4; ++f) {
    // The nail's normal (local Y of its frame) points out of the back of the hand.
    nails.push_back(w * Place({Sign(side) * 0.011f, FingerTip(f) * hl + 0.002f, kFingerZ[f]}, {0, 0, Sign(side) * -90.0f}));
  }
  nails.push_back(w * Place({Sign(side) * 0.006f, -0.45f * hl - 0.006f, 0.078f}, {90, 0, 0}));
  return nails;
}

std::vector<glm::mat4> BodySolids::ToeNails(int side) const {
  const glm::vec3 c = FootCentre(side);
  const glm::vec3 h = FootHalf();
  std::vector<glm::mat4> nails;
  for (int t = 0; t < 5; ++t) {
    // The big toe sits on the inner side of the foot.
    const float x = c.x + Sign(side) * (-h.x * 0.62f + t * h.x * 0.3f);
    nails.push_back(Place({x, c.y + h.y - 0.004f, c.z + h.z - 0.016f}, {8, 0, 0}));
  }
  return nails;
}

}  // namespace tl::chargen
