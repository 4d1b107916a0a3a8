/*
 * Builds the wearable parts and the eyes of a character as skinned meshes, sized from the
 * measurements of one gender's rig. MakePart wraps the skeleton in body solids, bundles them with
 * gender, index and key into a Part, finds the maker for the word and hands it a fresh
 * MeshBuilder, whose finished mesh goes into the scene. A maker picks its style from the index,
 * then sets material and joints on the builder before adding solids, since both settings stay in
 * force until changed. Nails are built in MakePart itself, because they need several meshes.
 */
#include "tools/chargen/part_generator.hpp"

#include "tools/chargen/body_solids.hpp"
#include "tools/chargen/palette.hpp"

#include <glm/gtc/constants.hpp>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace tl::chargen {

namespace {

// The back and chest attachments add this offset too, so changing it moves the things worn over
// the clothes along with the cloth.
constexpr float kCloth = 0.013f;  // m: how far clothes sit outside the skin

struct Colours {
  glm::vec3 main, accent;
};

// Colour pairs by index (1-based); male and female outfits use different sets.
Colours Pick(const std::vector<Colours>& set, int index) { return set[(index - 1) % set.size()]; }

// Paint fixes alpha at 1, so colours made here are opaque.
Material Mat(const std::string& name, glm::vec3 c, float roughness = 0.8f) { return Paint(name, c.r, c.g, c.b, roughness); }

// What a maker needs for its job. body refers to a local of MakePart, so a Part must not be kept
// beyond that call. key starts the names of the part's materials, which keeps them apart from
// those of other parts and indices.
struct Part {
  const BodySolids& body;
  Gender gender;
  int index;
  std::string key;
  bool female() const { return gender == Gender::Female; }
  const Skeleton& rig() const { return body.Rig(); }
  const BodyShape& shape() const { return body.Shape(); }
};

using Maker = std::function<void(const Part&, MeshBuilder&)>;

// Colour pair and style both follow from the index in steps of three: index 1 gives pair 0 and
// style 0, and index 4 would give the same again. The garment itself comes from the body solids
// pushed out by kCloth; the stripe is a box added on top.
void TopDress(const Part& p, MeshBuilder& b) {
  static const std::vector<Colours> male{{{0.95f, 0.42f, 0.33f}, {0.98f, 0.96f, 0.9f}},
                                         {{0.1f, 0.6f, 0.65f}, {1.0f, 0.83f, 0.2f}},
                                         {{0.16f, 0.22f, 0.45f}, {1.0f, 0.55f, 0.15f}}};
  static const std::vector<Colours> female{{{0.98f, 0.45f, 0.62f}, {1.0f, 0.95f, 0.75f}},
                                           {{0.2f, 0.75f, 0.78f}, {0.98f, 0.98f, 0.98f}},
                                           {{1.0f, 0.85f, 0.25f}, {0.95f, 0.35f, 0.3f}}};
  const Colours c = Pick(p.female() ? female : male, p.index);
  const int style = (p.index - 1) % 3;  // 0 tee or crop top, 1 tank top, 2 long-sleeved rash guard
  b.Use(Mat(p.key + "_Main", c.main));
  p.body.Chest(b, kCloth, p.female());
  // The crop top is the one combination that leaves the belly bare; the other five cover it.
  if (!(p.female() && style == 0)) p.body.Belly(b, kCloth);
  for (int side = 0; side < 2; ++side) {
    if (style == 0) p.body.UpperArm(b, side, kCloth, 0.0f, 0.45f);
    if (style == 2) {
      p.body.UpperArm(b, side, kCloth);
      p.body.Forearm(b, side, kCloth, 0.0f, 0.85f);
    }
  }
  // A band across the chest in the accent colour.
  b.Use(Mat(p.key + "_Stripe", c.accent));
  // Naming both joints lets the band bend with the torso instead of following one of them stiffly.
  b.Influence({"Spine", "Chest"});
  const glm::vec3 chest = p.rig().Position("Chest") + glm::vec3(0, p.shape().chestToNeck * 0.3f, 0);
  // The 6 mm on top of the cloth offset keep the band outside the shirt, so the two surfaces do
  // not compete for the same depth.
  const float w = p.shape().chestHalfWidth + kCloth + 0.006f, d = p.shape().chestHalfDepth + kCloth + 0.006f;
  // Female tops get 35 mm more half depth here, so the band still comes out in front of the bust.
  b.RoundedBox(Place(chest), {w, 0.028f, d + (p.female() ? 0.035f : 0.0f)}, 0.09f);
}

// The covered share of the upper leg decides the cut. Zero doubles as the switch for the bikini
// bottom, which gets no thigh pieces and has ties at the hips in place of leg stripes. The main
// cloth is finished first, as Use applies to whatever solids follow it.
void BottomDress(const Part& p, MeshBuilder& b) {
  static const std::vector<Colours> male{{{0.15f, 0.4f, 0.85f}, {0.98f, 0.98f, 0.98f}},
                                         {{0.93f, 0.3f, 0.22f}, {1.0f, 0.85f, 0.2f}},
                                         {{0.2f, 0.62f, 0.35f}, {0.1f, 0.1f, 0.12f}}};
  static const std::vector<Colours> female{{{0.95f, 0.3f, 0.45f}, {1.0f, 0.9f, 0.9f}},
                                           {{0.25f, 0.5f, 0.9f}, {1.0f, 0.8f, 0.3f}},
                                           {{0.55f, 0.35f, 0.75f}, {0.4f, 0.95f, 0.85f}}};
  const Colours c = Pick(p.female() ? female : male, p.index);
  const int style = (p.index - 1) % 3;
  // Board shorts reach down to the knee; the female set starts with a bikini bottom.
  const float length = p.female() ? (style == 0 ? 0.0f : style == 1 ? 0.45f : 0.8f) : (style == 2 ? 0.9f : 0.75f);
  b.Use(Mat(p.key + "_Main", c.main));
  p.body.Pelvis(b, kCloth);
  for (int side = 0; side < 2; ++side) {
    if (length > 0.0f) p.body.Thigh(b, side, kCloth, 0.0f, length);
  }
  b.Use(Mat(p.key + "_Stripe", c.accent));
  for (int side = 0; side < 2; ++side) {
    const std::string n = BodySolids::Side(side);
    const float x = BodySolids::Sign(side);
    const glm::vec3 hip = p.rig().Position(n + "UpperLeg");
    if (length > 0.0f) {
      // A stripe down the outer side of each leg.
      b.Influence({"Hips", n + "UpperLeg"});
      const float r = p.shape().legRadius * 1.2f + kCloth;
      const float drop = p.shape().upperLegLength * length;
      // Centre and half height both use half the drop, so the stripe runs from the hip joint to
      // the hem: a drop of 0.3 m puts the centre 0.15 m down and reaches 0.15 m either way.
      // Sideways it is sunk in, with 8 mm of its 24 mm thickness outside r.
      b.RoundedBox(Place(hip + glm::vec3(x * (r - 0.004f), -drop * 0.5f, 0)), {0.012f, drop * 0.5f, 0.02f}, 0.008f);
    } else {
      // Bikini ties at the hips.
      b.Influence({"Hips"});
      b.Ellipsoid(Place(hip + glm::vec3(x * (p.shape().legRadius + 0.02f), -0.0f, 0.0f)), {0.02f, 0.018f, 0.02f}, 6, 4);
    }
  }
  // The waistband takes Hips alone, so it stays stiff with the pelvis while the thighs swing. The
  // call is needed because the leg loop may have left an upper leg among the influences.
  b.Influence({"Hips"});
  b.RoundedBox(Place(p.rig().Position("Hips") + glm::vec3(0, -0.0f, 0)),
               {p.shape().hipHalfWidth + p.shape().legRadius * 0.95f + kCloth + 0.004f, 0.018f,
                p.shape().chestHalfDepth * 0.9f + kCloth + 0.004f}, 0.06f);
}

void BackAttachment(const Part& p, MeshBuilder& b) {
  const glm::vec3 chest = p.rig().Position("Chest");
  // The character looks along +Z, so this is the cloth surface behind the chest joint, and -back
  // is the one in front.
  const float back = -(p.shape().chestHalfDepth + kCloth);
  b.Influence({"Spine", "Chest"});
  switch ((p.index - 1) % 3) {
    case 0: {  // a small backpack with straps
      b.Use(Mat(p.key + "_Bag", {0.85f, 0.25f, 0.2f}));
      // The centre lies one half depth (0.06) behind the cloth, so the bag's inner face just
      // touches the back and its outer face ends at back - 0.12.
      b.RoundedBox(Place(chest + glm::vec3(0, 0.08f, back - 0.06f)), {0.12f, 0.15f, 0.06f}, 0.04f);
      b.Use(Mat(p.key + "_Strap", {0.2f, 0.2f, 0.22f}));
      // The pocket spans back - 0.105 to back - 0.145, so it is sunk 15 mm into the bag and stands
      // out by 25 mm.
      b.RoundedBox(Place(chest + glm::vec3(0, 0.03f, back - 0.125f)), {0.08f, 0.06f, 0.02f}, 0.015f);
      for (int side = 0; side < 2; ++side) {
        const float x = BodySolids::Sign(side) * 0.085f;
        const float top = p.shape().chestToNeck + 0.02f;
        // The first capsule lies level over the shoulder from back to front. The second drops from
        // its front end to the height of the chest joint and spreads outward, from 0.085 to about
        // 0.11 m off the middle.
        b.Capsule(chest + glm::vec3(x, top, back + 0.02f), chest + glm::vec3(x, top, -back - 0.02f), 0.013f, 0.013f, 6, 0);
        b.Capsule(chest + glm::vec3(x, top, -back - 0.01f), chest + glm::vec3(x * 1.3f, 0.0f, -back + 0.005f), 0.012f, 0.012f, 6, 0);
      }
      break;
    }
    case 1: {  // a rolled beach towel across the back
      b.Use(Mat(p.key + "_Towel", {0.98f, 0.8f, 0.25f}));
      // Cylinders run along the frame's Y axis; the quarter turn about Z lays that axis sideways,
      // so the towel spans 0.4 m from one shoulder blade to the other.
      const glm::mat4 across = Place(chest + glm::vec3(0, 0.12f, back - 0.06f), {0, 0, 90});
      b.Cylinder(across, -0.2f, 0.2f, 0.06f, 0.02f, 10);
      b.Use(Mat(p.key + "_Band", {0.2f, 0.5f, 0.85f}));
      // The offset is applied after the turn, so y here runs along the towel. The rings are 2 mm
      // wider than the roll and their tube is 8 mm thick in radius, which leaves them half sunk
      // but visible.
      for (float y : {-0.12f, 0.12f}) b.Torus(across * Place({0, y, 0}), 0.062f, 0.008f, 10, 4);
      break;
    }
    default: {  // a shark fin
      b.Use(Mat(p.key + "_Fin", {0.45f, 0.52f, 0.6f}));
      const glm::vec3 base = chest + glm::vec3(0, 0.05f, back - 0.02f);
      // The blade tapers from 55 mm to 8 mm while it rises 0.2 m and leans back 0.16 m. The
      // second, blunter capsule fills out its root along the spine.
      b.Capsule(base, base + glm::vec3(0, 0.2f, -0.16f), 0.055f, 0.008f, 8, 2);
      b.Capsule(base + glm::vec3(0, -0.06f, 0.0f), base + glm::vec3(0, 0.07f, -0.05f), 0.05f, 0.04f, 8, 1);
      break;
    }
  }
}

// The pieces are weighted to Head alone, so they follow it without bending. Heights are given as
// shares of the head's half height, which lets hats fit either rig.
void HeadAttachment(const Part& p, MeshBuilder& b) {
  static const std::vector<Colours> colours{{{0.9f, 0.2f, 0.2f}, {0.98f, 0.98f, 0.95f}},
                                            {{0.95f, 0.85f, 0.6f}, {0.3f, 0.55f, 0.3f}},
                                            {{0.1f, 0.7f, 0.75f}, {1.0f, 0.4f, 0.5f}}};
  const Colours c = Pick(colours, p.index);
  const glm::vec3 head = p.body.HeadCentre();
  const glm::vec3 half = p.body.HeadHalf();
  b.Influence({"Head"});
  switch ((p.index - 1) % 3) {
    case 0: {  // a cap with its peak to the front
      const Material crown = Mat(p.key + "_Crown", c.main);
      b.Use(crown);
      p.body.HeadShell(b, crown, 0.045f, 22.0f, 0.0f);
      b.Use(Mat(p.key + "_Peak", c.accent));
      const glm::vec3 front = p.body.OnHead({0, 0.4f, 1}, 0.04f);
      // The box is 0.09 deep either way but moved only 0.08 forward, so its rear 10 mm reach back
      // past the front point and join the crown. Turning by +10 degrees about X dips the front
      // edge.
      b.RoundedBox(Place(front + glm::vec3(0, -0.015f, 0.08f), {10, 0, 0}), {0.13f, 0.008f, 0.09f}, 0.007f);
      break;
    }
    case 1: {  // a bucket hat
      const Material crown = Mat(p.key + "_Crown", c.main);
      b.Use(crown);
      p.body.HeadShell(b, crown, 0.05f, 18.0f, 10.0f);
      b.Use(Mat(p.key + "_Brim", c.main * 0.9f));
      // The brim is a flat disc 16 mm thick. Its tilt of -4 degrees lifts the front slightly; the
      // band below uses the same tilt and must keep it, or the two would no longer be parallel.
      b.Cylinder(Place(head + glm::vec3(0, half.y * 0.35f, -0.01f), {-4, 0, 0}), -0.008f, 0.008f, half.x + 0.11f, 0.006f, 16);
      b.Use(Mat(p.key + "_Band", c.accent));
      // Half a width plus 0.052 against 0.11 for the brim leaves about 58 mm of brim showing
      // outside the band.
      b.Cylinder(Place(head + glm::vec3(0, half.y * 0.47f, -0.01f), {-4, 0, 0}), -0.02f, 0.02f, half.x + 0.052f, 0.004f, 16);
      break;
    }
    default: {  // a headband round the forehead
      b.Use(Mat(p.key + "_Band", c.main));
      b.Torus(Place(head + glm::vec3(0, half.y * 0.42f, -0.005f), {-6, 0, 0}), half.x + 0.01f, 0.022f, 16, 4);
      b.Use(Mat(p.key + "_Knot", c.accent));
      // The knot sits behind the head, 30 mm beyond its half depth, where the headband would be
      // tied.
      b.Ellipsoid(Place(head + glm::vec3(0, half.y * 0.4f, -half.z - 0.03f)), {0.03f, 0.025f, 0.02f}, 6, 4);
      break;
    }
  }
}

// Male and female styles share the colour choice by index but no shapes: the male branch returns
// early and the rest builds the female ones. The index must be at least 1, because it goes
// straight into a subscript after the subtraction. Styles that hang below the head add Neck, or
// Neck and Chest, to the influences so that the lower ends follow the body.
void Hair(const Part& p, MeshBuilder& b) {
  static const std::vector<glm::vec3> male{{0.3f, 0.18f, 0.1f}, {0.95f, 0.8f, 0.45f}, {0.12f, 0.1f, 0.12f}};
  static const std::vector<glm::vec3> female{{0.72f, 0.3f, 0.15f}, {0.98f, 0.85f, 0.5f}, {0.18f, 0.12f, 0.1f}};
  const glm::vec3 colour = (p.female() ? female : male)[(p.index - 1) % 3];
  const Material hair = Mat(p.key + "_Hair", colour, 0.6f);
  b.Use(hair);
  const glm::vec3 head = p.body.HeadCentre();
  const glm::vec3 half = p.body.HeadHalf();
  const int style = (p.index - 1) % 3;
  b.Influence({"Head"});
  if (!p.female()) {
    p.body.HeadShell(b, hair, 0.018f, 38.0f, -30.0f);
    if (style == 0) {
      // Short spikes all over the crown.
      for (int i = 0; i < 9; ++i) {
        // Nine spikes stand 40 degrees apart on a ring; the added 0.1 in Z shifts the whole ring a
        // little to the front.
        const float a = glm::two_pi<float>() * i / 9.0f;
        const glm::vec3 d(std::sin(a) * 0.55f, 0.8f, std::cos(a) * 0.55f + 0.1f);
        const glm::vec3 root = p.body.OnHead(d, 0.0f);
        // The direction is normalised because its length differs round the ring (about 1.03 for
        // the first spike); without that the spikes would differ in length instead of measuring 8
        // cm.
        b.Capsule(root, root + glm::normalize(d) * 0.08f, 0.03f, 0.004f, 6, 0);
      }
      // A tenth spike fills the gap that the ring leaves in the middle of the crown.
      const glm::vec3 top = p.body.OnHead({0, 1, 0}, 0.0f);
      b.Capsule(top, top + glm::vec3(0, 0.09f, 0.01f), 0.032f, 0.004f, 6, 0);
    } else if (style == 1) {
      // A bleached quiff swept up at the front.
      const glm::vec3 front = p.body.OnHead({0, 0.75f, 0.7f}, 0.0f);
      // Negative turns about X raise the front end. The smaller second blob lies further forward
      // and is turned more steeply, which makes the quiff curl upward.
      b.Ellipsoid(Place(front + glm::vec3(0, 0.025f, 0.0f), {-30, 0, 0}), {0.13f, 0.06f, 0.1f}, 10, 6);
      b.Ellipsoid(Place(front + glm::vec3(0, 0.04f, 0.05f), {-50, 0, 0}), {0.09f, 0.05f, 0.06f}, 8, 5);
    } else {
      // Long surfer hair down to the shoulders.
      b.Influence({"Head", "Neck"});
      // Before the slight tilt the box reaches from 0.2 half heights above the head centre to 1.3
      // below it, and in depth it stays behind the centre, so the face is left free.
      b.RoundedBox(Place(head + glm::vec3(0, -half.y * 0.55f, -half.z * 0.55f), {-8, 0, 0}),
                   {half.x + 0.025f, half.y * 0.75f, half.z * 0.5f}, 0.07f);
      for (int side = 0; side < 2; ++side) {
        const float x = BodySolids::Sign(side) * (half.x + 0.012f);
        b.Capsule(head + glm::vec3(x, half.y * 0.4f, half.z * 0.2f), head + glm::vec3(x, -half.y * 0.6f, half.z * 0.1f),
                  0.03f, 0.02f, 6, 1);
      }
    }
    return;
  }
  p.body.HeadShell(b, hair, 0.02f, 42.0f, -35.0f);
  // A fringe over the forehead.
  b.Ellipsoid(Place(p.body.OnHead({0.25f, 0.62f, 0.75f}, 0.0f), {-35, 0, -15}), {0.1f, 0.035f, 0.05f}, 8, 4);
  if (style == 0) {
    // A high ponytail.
    b.Influence({"Head", "Neck"});
    const glm::vec3 root = p.body.OnHead({0, 0.55f, -1}, 0.01f);
    b.Ellipsoid(Place(root), {0.04f, 0.04f, 0.03f}, 6, 4);
    // The tail is two capsules that meet in one point with the same radius of 0.025. Keep both
    // equal when reshaping it, or a step shows at the joint.
    b.Capsule(root + glm::vec3(0, 0, -0.02f), root + glm::vec3(0, -0.2f, -0.09f), 0.055f, 0.025f, 8, 2);
    b.Capsule(root + glm::vec3(0, -0.2f, -0.09f), root + glm::vec3(0, -0.33f, -0.05f), 0.025f, 0.005f, 6, 1);
  } else if (style == 1) {
    // A bob: full round the sides and back to the jaw.
    b.Influence({"Head"});
    // In depth the box runs from 1.08 half depths behind the centre to 0.48 in front of it: the
    // sides are covered, while the face stands out of it. Its lower edge is at 0.95 half heights,
    // close to the jaw.
    b.RoundedBox(Place(head + glm::vec3(0, -half.y * 0.25f, -half.z * 0.3f)),
                 {half.x + 0.035f, half.y * 0.7f, half.z * 0.78f}, 0.11f);
  } else {
    // Long hair down the back.
    b.Influence({"Head", "Neck", "Chest"});
    // The block hangs from the head centre down to 2.2 half heights below it, which is why Chest
    // is among the joints.
    b.RoundedBox(Place(head + glm::vec3(0, -half.y * 1.1f, -half.z * 0.6f), {-6, 0, 0}),
                 {half.x + 0.03f, half.y * 1.1f, half.z * 0.42f}, 0.08f);
    for (int side = 0; side < 2; ++side) {
      const float x = BodySolids::Sign(side) * (half.x + 0.015f);
      b.Capsule(head + glm::vec3(x, half.y * 0.3f, half.z * 0.25f), head + glm::vec3(x * 1.05f, -half.y * 1.5f, half.z * 0.15f),
                0.035f, 0.028f, 6, 2);
    }
  }
}

void HandAttachment(const Part& p, MeshBuilder& b) {
  const int style = (p.index - 1) % 3;
  // Returns the frame of a band at the wrist and, as a side effect, points the builder's
  // influences at that side's lower arm and hand. Used as an argument it runs before the solid is
  // added, so the solid gets the right joints. A larger t moves the band down the hand's local Y
  // axis: 0.028 leaves 0.012 of the 0.04.
  auto wrist = [&](int side, float t) {
    const std::string n = BodySolids::Side(side);
    b.Influence({n + "LowerArm", n + "Hand"});
    const glm::mat4 hand = p.rig().World(n + "Hand");
    return hand * Place({0, 0.04f - t, 0});
  };
  const float r = p.shape().armRadius * 0.8f;
  if (style == 0) {  // a sweatband on the left wrist
    b.Use(Mat(p.key + "_Band", {0.98f, 0.6f, 0.15f}));
    b.Cylinder(wrist(0, 0.0f), -0.025f, 0.025f, r + 0.01f, 0.006f, 10);
  } else if (style == 1) {  // a dive watch
    b.Use(Mat(p.key + "_Strap", {0.12f, 0.12f, 0.14f}));
    b.Torus(wrist(0, 0.0f), r + 0.002f, 0.008f, 10, 4);
    b.Use(Mat(p.key + "_Dial", {0.95f, 0.8f, 0.2f}, 0.3f));
    // Moving out along X and turning about Z points the disc's axis away from the arm, so the dial
    // faces outward. It fills the space from r + 0.001 to r + 0.015 and thus sits on the strap.
    b.Cylinder(wrist(0, 0.0f) * Place({r + 0.008f, 0, 0}, {0, 0, 90}), -0.007f, 0.007f, 0.019f, 0.003f, 10);
  } else {  // bead bracelets on both wrists
    b.Use(Mat(p.key + "_Beads", {0.3f, 0.75f, 0.8f}));
    // The two bracelets lie 23 mm apart, and their tube radii of 9 and 7 mm leave a gap of 7 mm
    // between them.
    for (int side = 0; side < 2; ++side) b.Torus(wrist(side, 0.005f), r + 0.004f, 0.009f, 12, 4);
    b.Use(Mat(p.key + "_Bead", {0.95f, 0.95f, 0.9f}));
    for (int side = 0; side < 2; ++side) b.Torus(wrist(side, 0.028f), r - 0.002f, 0.007f, 10, 4);
  }
}

void FaceAttachment(const Part& p, MeshBuilder& b) {
  const glm::vec3 c = p.body.HeadCentre();
  // x and y are offsets from the head centre, but the result of FaceDepth is used as a finished Z,
  // so c.z must not be added to it. out moves the point off the skin; negative values sink it in.
  auto onFace = [&](float x, float y, float out) { return glm::vec3(c.x + x, c.y + y, p.body.FaceDepth(x, y) + out); };
  b.Influence({"Head"});
  const int style = (p.index - 1) % 3;
  if (style == 0) {  // zinc sunscreen across the nose and cheeks
    b.Use(Mat(p.key + "_Zinc", {0.97f, 0.97f, 1.0f}));
    // Five dabs 30 mm apart, each 20 mm wide either way, overlap into one streak. The middle one
    // is lifted 20 mm to clear the nose; the others are sunk 4 mm, so 6 mm of their 10 mm half
    // depth show.
    for (int i = -2; i <= 2; ++i) {
      const float x = i * 0.03f;
      b.Ellipsoid(Place(onFace(x, -0.03f, i == 0 ? 0.02f : -0.004f)), {0.02f, 0.014f, 0.01f}, 6, 3);
    }
  } else if (style == 1) {  // two painted stripes on each cheek
    b.Use(Mat(p.key + "_Paint", {0.15f, 0.45f, 0.95f}));
    for (int side = 0; side < 2; ++side) {
      const float x = BodySolids::Sign(side);
      for (int k = 0; k < 2; ++k) {
        // The turn of 25 degrees has the sign of the side, so each stripe faces outward along the
        // curve of its cheek. The rows are 22 mm apart and 12 mm high, leaving 10 mm of skin
        // between them.
        b.RoundedBox(Place(onFace(x * 0.1f, -0.035f - k * 0.022f, -0.003f), {0, x * 25.0f, 0}), {0.028f, 0.006f, 0.006f}, 0.004f);
      }
    }
  } else if (!p.female()) {  // a moustache
    b.Use(Mat(p.key + "_Moustache", {0.28f, 0.16f, 0.09f}));
    for (int side = 0; side < 2; ++side) {
      const float x = BodySolids::Sign(side);
      // The halves start 5 mm either side of the middle with a radius of 13 mm, so they run into
      // each other under the nose before drooping outward.
      b.Capsule(onFace(x * 0.005f, -0.06f, 0.004f), onFace(x * 0.06f, -0.075f, 0.0f), 0.013f, 0.007f, 6, 1);
    }
  } else {  // hearts of face paint
    b.Use(Mat(p.key + "_Heart", {0.95f, 0.3f, 0.5f}));
    for (int side = 0; side < 2; ++side) {
      const float x = BodySolids::Sign(side) * 0.105f;
      // Two ovals leaning apart at the top and crossing at the bottom make the outline of a heart.
      b.Ellipsoid(Place(onFace(x - 0.008f, -0.04f, -0.002f), {0, 0, 35}), {0.011f, 0.016f, 0.006f}, 6, 3);
      b.Ellipsoid(Place(onFace(x + 0.008f, -0.04f, -0.002f), {0, 0, -35}), {0.011f, 0.016f, 0.006f}, 6, 3);
    }
  }
}

// The lenses or rims depend on the style; the bridge and the two side arms are shared by the three
// of them. Solids are placed by their offset from the face surface, so the glasses follow the
// shape of the head.
void Glass(const Part& p, MeshBuilder& b) {
  const glm::vec3 c = p.body.HeadCentre();
  const glm::vec3 half = p.body.HeadHalf();
  auto onFace = [&](float x, float y, float out) { return glm::vec3(c.x + x, c.y + y, p.body.FaceDepth(x, y) + out); };
  b.Influence({"Head"});
  const int style = (p.index - 1) % 3;
  const float y = 0.022f;
  const Material frame = Mat(p.key + "_Frame", style == 1 ? glm::vec3{0.75f, 0.55f, 0.2f} : glm::vec3{0.1f, 0.1f, 0.12f}, 0.4f);
  const Material lens = Mat(p.key + "_Lens", style == 2 ? glm::vec3{0.95f, 0.45f, 0.15f} : glm::vec3{0.12f, 0.2f, 0.3f}, 0.15f);
  if (style == 2) {
    // Wrap-around shades: one wide lens.
    b.Use(lens);
    b.RoundedBox(Place(onFace(0, y, 0.02f)), {0.125f, 0.03f, 0.012f}, 0.01f);
  } else {
    for (int side = 0; side < 2; ++side) {
      const float x = BodySolids::Sign(side) * 0.066f;
      if (style == 0) {
        b.Use(lens);
        // The sign mirrors the tilt, so the outer edge drops on both sides.
        b.RoundedBox(Place(onFace(x, y, 0.022f), {0, 0, BodySolids::Sign(side) * -6.0f}), {0.05f, 0.034f, 0.008f}, 0.02f);
      } else {
        b.Use(frame);
        // A torus lies round the Y axis; the quarter turn about X makes the ring face forward.
        b.Torus(Place(onFace(x, y, 0.024f), {90, 0, 0}), 0.038f, 0.006f, 12, 4);
      }
    }
  }
  // Needed again here, since the sunglasses and the wrap-around shades leave the lens material
  // selected.
  b.Use(frame);
  // With its rounded ends the bridge reaches 26 mm from the middle, past the inner edge of the
  // round rims at 66 - 44 = 22 mm, so it meets them.
  b.Capsule(onFace(-0.02f, y + 0.01f, 0.03f), onFace(0.02f, y + 0.01f, 0.03f), 0.006f, 0.006f, 6, 0);
  for (int side = 0; side < 2; ++side) {
    const float x = BodySolids::Sign(side) * 0.12f;
    const glm::vec3 hinge = onFace(x, y, 0.016f);
    // The arm goes straight from the hinge to a point beside the head, 10 mm outside its half
    // width and just behind its centre.
    b.Capsule(hinge, glm::vec3(c.x + BodySolids::Sign(side) * (half.x + 0.01f), c.y + y - 0.005f, c.z - 0.01f), 0.006f, 0.006f, 6, 0);
  }
}

void LegAttachment(const Part& p, MeshBuilder& b) {
  const int style = (p.index - 1) % 3;
  // The counterpart of wrist for the foot: it returns a frame raised by up and also switches the
  // influences to that side's lower leg and foot.
  auto ankle = [&](int side, float up) {
    const std::string n = BodySolids::Side(side);
    b.Influence({n + "LowerLeg", n + "Foot"});
    return p.rig().World(n + "Foot") * Place({0, up, 0});
  };
  const float r = p.shape().legRadius * 0.66f;
  if (style == 0) {  // a surf leash cuff on the right ankle with its coiled cord
    b.Use(Mat(p.key + "_Cuff", {0.1f, 0.1f, 0.12f}));
    b.Cylinder(ankle(1, 0.07f), -0.025f, 0.025f, r + 0.012f, 0.008f, 10);
    b.Use(Mat(p.key + "_Cord", {1.0f, 0.85f, 0.1f}, 0.4f));
    const glm::mat4 a = ankle(1, 0.07f);
    // Points are given in the ankle frame and turned into world space with w = 1, so that the
    // frame's translation counts.
    glm::vec3 prev = glm::vec3(a * glm::vec4(-(r + 0.015f), 0, 0, 1));
    for (int i = 1; i <= 10; ++i) {
      const float t = i / 10.0f;
      // Two and a half turns over ten pieces make 90 degrees per piece. Fewer pieces would flatten
      // the coil into a zigzag.
      const float turn = t * glm::two_pi<float>() * 2.5f;
      // The coil has a radius of 20 mm, and the terms in t carry it down by 50 mm and back by 60
      // mm on its way.
      const glm::vec3 q = glm::vec3(a * glm::vec4(-(r + 0.03f) - 0.02f * std::cos(turn), -0.01f - 0.05f * t,
                                                  -0.02f * std::sin(turn) - 0.06f * t, 1));
      b.Capsule(prev, q, 0.006f, 0.006f, 5, 0);
      prev = q;
    }
  } else if (style == 1) {  // anklets on both ankles
    b.Use(Mat(p.key + "_Anklet", {0.95f, 0.75f, 0.25f}, 0.3f));
    for (int side = 0; side < 2; ++side) b.Torus(ankle(side, 0.06f), r + 0.006f, 0.007f, 12, 4);
  } else {  // neoprene booties
    b.Use(Mat(p.key + "_Bootie", {0.12f, 0.14f, 0.18f}));
    for (int side = 0; side < 2; ++side) {
      p.body.Foot(b, side, 0.01f);
      p.body.Shin(b, side, 0.01f, 0.75f, 1.0f);
    }
    b.Use(Mat(p.key + "_Trim", {0.2f, 0.75f, 0.9f}));
    // The trim takes its own radius with the booties' offset of 0.01 instead of r, and ankle()
    // resets the joints after the body solids were added.
    for (int side = 0; side < 2; ++side) b.Torus(ankle(side, 0.11f), p.shape().legRadius * 0.7f + 0.01f, 0.008f, 12, 4);
  }
}

void ChestAttachment(const Part& p, MeshBuilder& b) {
  const int style = (p.index - 1) % 3;
  const glm::vec3 neck = p.rig().Position("Neck");
  const float depth = p.shape().chestHalfDepth + kCloth + 0.012f;
  b.Influence({"Chest", "Neck"});
  // The cord lies round the base of the neck and dips to the front.
  const Material cord = Mat(p.key + "_Cord", style == 1 ? glm::vec3{0.2f, 0.35f, 0.85f} : glm::vec3{0.35f, 0.22f, 0.12f});
  b.Use(cord);
  const int pieces = 10;
  glm::vec3 prev;
  for (int i = 0; i <= pieces; ++i) {
    // The angle goes from 18 to 162 degrees, so the sine stays positive and the cord covers the
    // front only. Halfway, at 90 degrees, it is lowest (0.10 m under the neck joint) and furthest
    // forward. The product is formed before the division to stay in floating point; i / pieces
    // alone would be cut to 0.
    const float a = glm::pi<float>() * (0.1f + 0.8f * i / pieces);
    const glm::vec3 q = neck + glm::vec3(std::cos(a) * (p.shape().chestHalfWidth * 0.55f), -0.01f - std::sin(a) * 0.09f,
                                         std::sin(a) * depth * 0.98f);
    // Eleven points give ten pieces. The first pass only sets prev, which has no usable value
    // before that.
    if (i > 0) b.Capsule(prev, q, 0.006f, 0.006f, 5, 0);
    prev = q;
  }
  // The pendant hangs 20 mm below the lowest point of the cord and slightly in front of it.
  const glm::vec3 front = neck + glm::vec3(0, -0.12f, depth + 0.005f);
  if (style == 0) {  // a shell pendant
    b.Use(Mat(p.key + "_Shell", {0.98f, 0.88f, 0.78f}, 0.4f));
    b.Ellipsoid(Place(front, {-10, 0, 0}), {0.03f, 0.028f, 0.012f}, 8, 4);
    b.Use(Mat(p.key + "_Ridge", {0.95f, 0.6f, 0.5f}, 0.4f));
    for (int k = -1; k <= 1; ++k) {
      b.Capsule(front + glm::vec3(0, 0.02f, 0.012f), front + glm::vec3(k * 0.018f, -0.02f, 0.012f), 0.004f, 0.004f, 5, 0);
    }
  } else if (style == 1) {  // a gold medal
    b.Use(Mat(p.key + "_Medal", {0.98f, 0.78f, 0.2f}, 0.25f));
    // Turned about X, the disc shows its flat face to the front.
    b.Cylinder(Place(front + glm::vec3(0, -0.01f, 0), {90, 0, 0}), -0.006f, 0.006f, 0.04f, 0.004f, 12);
  } else {  // a shark tooth
    b.Use(Mat(p.key + "_Tooth", {0.98f, 0.98f, 0.95f}, 0.3f));
    b.Capsule(front + glm::vec3(0, 0.015f, 0), front + glm::vec3(0, -0.05f, 0.004f), 0.018f, 0.002f, 6, 1);
  }
}

void Eyes(const Part& p, MeshBuilder& b) {
  const glm::vec3 c = p.body.HeadCentre();
  const glm::vec3 iris = p.female() ? glm::vec3{0.2f, 0.5f, 0.75f} : glm::vec3{0.35f, 0.22f, 0.12f};
  for (int side = 0; side < 2; ++side) {
    // Each eye on its own joint, so the face clips can close it.
    b.Rigid(side == 0 ? "LeftEye" : "RightEye");
    const float x = BodySolids::Sign(side) * kEyeSpacing;
    const float y = kEyeHeight;
    const float z = p.body.FaceDepth(x, y);
    b.Use(Mat(p.key + "_White", {0.98f, 0.98f, 0.98f}, 0.3f));
    // The four layers must end one in front of the other to be seen. Their front ends lie at z +
    // 0.012 for the white, 0.014 for the iris, 0.016 for the pupil and 0.017 for the glint.
    b.Ellipsoid(Place({c.x + x, c.y + y, z - 0.004f}), {0.036f, 0.044f, 0.016f}, 10, 6);
    b.Use(Mat(p.key + "_Iris", iris, 0.3f));
    // The factor 0.97 draws iris and pupil slightly towards the nose on both sides.
    b.Ellipsoid(Place({c.x + x * 0.97f, c.y + y - 0.004f, z + 0.008f}), {0.022f, 0.026f, 0.006f}, 10, 4);
    b.Use(Mat(p.key + "_Pupil", {0.05f, 0.05f, 0.06f}, 0.2f));
    b.Ellipsoid(Place({c.x + x * 0.97f, c.y + y - 0.004f, z + 0.012f}), {0.011f, 0.013f, 0.004f}, 8, 4);
    b.Use(Mat(p.key + "_Glint", {1.0f, 1.0f, 1.0f}, 0.1f));
    // The shift in X is not mirrored: both glints sit on the same side of their pupils, as if lit
    // by one lamp.
    b.Ellipsoid(Place({c.x + x * 0.97f + 0.007f, c.y + y + 0.006f, z + 0.015f}), {0.005f, 0.005f, 0.002f}, 6, 3);
  }
}

// Makes one mesh with an ellipsoid for each nail frame, all bound to a single joint. It serves the
// hands; the feet share one mesh with two joints and so cannot use it.
Mesh NailMesh(const Part& p, const std::string& name, const std::vector<glm::mat4>& nails, const std::string& joint,
              glm::vec3 radii) {
  MeshBuilder b(&p.rig(), std::string(GenderLetter(p.gender)) + name);
  // Without a claw material the nails keep this natural colour.
  b.Use(Mat(std::string(GenderLetter(p.gender)) + "_Nail_Natural", {0.98f, 0.78f, 0.74f}, 0.3f));
  b.Rigid(joint);
  for (const glm::mat4& n : nails) b.Ellipsoid(n, radii, 6, 4);
  return b.Take();
}

// The table is built on the first call and then reused. ClawsAttachment has no entry, since
// MakePart deals with it before the lookup.
const std::map<std::string, Maker>& Makers() {
  static const std::map<std::string, Maker> makers{
      {"TopDress", TopDress},         {"BottomDress", BottomDress}, {"BackAttachment", BackAttachment},
      {"HeadAttachment", HeadAttachment}, {"Hair", Hair},           {"HandAttachment", HandAttachment},
      {"FaceAttachment", FaceAttachment}, {"Glass", Glass},         {"LegAttachment", LegAttachment},
      {"ChestAttachment", ChestAttachment}, {"Eyes", Eyes}};
  return makers;
}

}  // namespace

// The words must match the keys of Makers, apart from the claws. A count of 3 fits the makers'
// cycle of three styles; a higher index would only repeat a look.
const std::vector<PartKind>& PartKinds() {
  static const std::vector<PartKind> kinds{
      {"TopDress", 3, "top: tee or crop top, tank top, long-sleeved rash guard"},
      {"BottomDress", 3, "bottom: board shorts (bikini bottom and shorts for the female set)"},
      {"BackAttachment", 3, "back: backpack, rolled towel, shark fin"},
      {"HeadAttachment", 3, "head: cap, bucket hat, headband"},
      {"Hair", 3, "hair: spiky, quiff, long (ponytail, bob, long for the female set)"},
      {"HandAttachment", 3, "wrist: sweatband, dive watch, bead bracelets"},
      {"FaceAttachment", 3, "face: zinc sunscreen, cheek paint, moustache (hearts for the female set)"},
      {"Glass", 3, "glasses: sunglasses, round specs, wrap-around shades"},
      {"LegAttachment", 3, "ankle: surf leash, anklets, booties"},
      {"ChestAttachment", 3, "necklace: shell, medal, shark tooth"},
      {"ClawsAttachment", 1, "nails of both hands and both feet, one mesh per nail flag"},
      {"Eyes", 1, "big cartoon eyes over the face's own small ones"},
  };
  return kinds;
}

// Pads to two digits without cutting longer numbers: 3 becomes 03, 12 stays 12 and 100 stays 100.
std::string AssetKey(Gender gender, const std::string& word, int index) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", index);
  return std::string(GenderLetter(gender)) + "_" + word + "_" + digits;
}

// The scene keeps a pointer to the skeleton, so the skeleton must outlive the returned scene. The
// word has to be one listed by PartKinds.
GltfScene MakePart(const Skeleton& skeleton, const std::string& word, int index) {
  const BodySolids body(skeleton);
  const Part part{body, skeleton.GetGender(), index, AssetKey(skeleton.GetGender(), word, index)};
  GltfScene scene;
  scene.rootName = part.key;
  scene.skeleton = &skeleton;
  if (word == "ClawsAttachment") {
    scene.meshes.push_back(NailMesh(part, kHandNailLeft, body.FingerNails(0), "LeftHand", {0.009f, 0.0035f, 0.008f}));
    scene.meshes.push_back(NailMesh(part, kHandNailRight, body.FingerNails(1), "RightHand", {0.009f, 0.0035f, 0.008f}));
    std::vector<glm::mat4> toes = body.ToeNails(0);
    // Both feet go into one mesh, so the joint is switched for each side while the builder stays
    // the same.
    MeshBuilder b(&skeleton, std::string(GenderLetter(part.gender)) + kFootNail);
    b.Use(Mat(std::string(GenderLetter(part.gender)) + "_Nail_Natural", {0.98f, 0.78f, 0.74f}, 0.3f));
    for (int side = 0; side < 2; ++side) {
      b.Rigid(std::string(BodySolids::Side(side)) + "Foot");
      int t = 0;
      for (const glm::mat4& n : body.ToeNails(side)) {
        // The first frame of a foot is taken as the big toe: its nail is 11.7 mm in half width,
        // the others about 7.7 mm.
        const float size = t++ == 0 ? 1.3f : 0.85f;
        b.Ellipsoid(n, glm::vec3(0.009f, 0.003f, 0.008f) * size, 6, 4);
      }
    }
    scene.meshes.push_back(b.Take());
    return scene;
  }
  const auto it = Makers().find(word);
  assert(it != Makers().end() && "unknown part word");
  MeshBuilder b(&skeleton, part.key);
  it->second(part, b);
  scene.meshes.push_back(b.Take());
  return scene;
}

}  // namespace tl::chargen
