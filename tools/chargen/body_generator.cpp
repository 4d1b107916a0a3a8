/*
 * Assembles the bare body of one gender as thirteen separate meshes on a shared skeleton.
 * BodySolids supplies the shapes and their skin weights, and a fresh MeshBuilder collects each
 * mesh before it joins the scene. The face is built apart from the others because it needs its own
 * materials and rides on the eye and mouth joints.
 */
#include "tools/chargen/body_generator.hpp"

#include "tools/chargen/body_solids.hpp"
#include "tools/chargen/palette.hpp"

namespace tl::chargen {

std::vector<std::string> BodyMeshNames(Gender gender) {
  std::vector<std::string> names;
  // MakeBaseBody spells these names again and adds its meshes in this same order, so a change here
  // has to be made there too.
  for (const char* n : {"Neck", "Chest", "Head", "Face", "ArmLeft", "ArmRight", "HandLeft", "HandRight",
                        "ShoulderLeft", "ShoulderRight", "Tights", "Legs", "Foot"}) {
    names.push_back(std::string(GenderLetter(gender)) + "_" + n);
  }
  return names;
}

namespace {

Mesh FaceMesh(const BodySolids& body, const std::string& g, bool female) {
  MeshBuilder b(&body.Rig(), g + "_Face");
  b.Influence({"Head"});
  const glm::vec3 c = body.HeadCentre();
  // Puts a point on the curved front of the head and pushes it `sink` metres inwards. An eye 0.012
  // deep on either side of its centre, sunk by 0.006, stands out by 0.006 at its middle.
  auto onFace = [&](float x, float y, float sink) { return glm::vec3(c.x + x, c.y + y, body.FaceDepth(x, y) - sink); };
  b.Use(Paint(g + "_Face_Dark", 0.16f, 0.1f, 0.07f));
  for (int side = 0; side < 2; ++side) {
    const float x = BodySolids::Sign(side);
    // Small dark eyes under the brows; the eyes part covers them with big cartoon eyes.
    b.Rigid(side == 0 ? "LeftEye" : "RightEye");
    b.Ellipsoid(Place(onFace(x * kEyeSpacing, kEyeHeight, 0.006f)), {0.018f, 0.026f, 0.012f}, 6, 4);
    b.Rigid("Head");
    const float browTilt = x * (female ? -8.0f : -4.0f);
    b.RoundedBox(Place(onFace(x * 0.066f, 0.075f, 0.005f), {0, x * 12.0f, browTilt}),
                 {female ? 0.03f : 0.034f, female ? 0.006f : 0.009f, 0.008f}, 0.004f);
  }
  b.Use(Paint(g + "_Face_Lips", female ? 0.82f : 0.66f, female ? 0.34f : 0.33f, female ? 0.4f : 0.28f));
  // A smile: a short arc of capsules below the nose, on the mouth's joint.
  b.Rigid("Mouth");
  const int pieces = 4;
  glm::vec3 prev;
  for (int i = 0; i <= pieces; ++i) {
    // Five points from t = -1 to 1 give four capsules. The t * t term lifts the corners 0.02 m
    // above the middle, which makes the smile; the first point only sets `prev`.
    const float t = -1.0f + 2.0f * i / pieces;
    const glm::vec3 p = onFace(t * 0.05f, kMouthHeight + 0.02f * t * t, 0.004f);
    if (i > 0) b.Capsule(prev, p, 0.009f, 0.009f, 6, 0);
    prev = p;
  }
  return b.Take();
}

}  // namespace

GltfScene MakeBaseBody(const Skeleton& skeleton, std::vector<Clip> clips) {
  const std::string g = GenderLetter(skeleton.GetGender());
  const bool female = skeleton.GetGender() == Gender::Female;
  const BodySolids body(skeleton);
  const Material skin = TemplateSkin(g);
  GltfScene scene;
  scene.rootName = g + "_Base_Charac";
  // The scene keeps a pointer, so the skeleton must outlive it.
  scene.skeleton = &skeleton;
  scene.withAttachPoints = true;
  scene.clips = std::move(clips);

  // Starts a builder with the skin material chosen, lets `build` add solids, then stores the
  // result. An inflate of 0 below means the skin itself.
  auto mesh = [&](const std::string& name, auto&& build) {
    MeshBuilder b(&skeleton, g + "_" + name);
    b.Use(skin);
    build(b);
    scene.meshes.push_back(b.Take());
  };
  mesh("Neck", [&](MeshBuilder& b) { body.Neck(b, 0.0f); });
  mesh("Chest", [&](MeshBuilder& b) {
    body.Chest(b, 0.0f, female);
    body.Belly(b, 0.0f);
  });
  mesh("Head", [&](MeshBuilder& b) {
    body.Head(b, 0.0f);
    body.Ears(b);
    body.Nose(b);
  });
  scene.meshes.push_back(FaceMesh(body, g, female));
  // The Arm meshes hold just the forearms; the upper arms go into the Shoulder meshes, as the
  // thighs go into Tights.
  mesh("ArmLeft", [&](MeshBuilder& b) { body.Forearm(b, 0, 0.0f); });
  mesh("ArmRight", [&](MeshBuilder& b) { body.Forearm(b, 1, 0.0f); });
  mesh("HandLeft", [&](MeshBuilder& b) { body.Hand(b, 0); });
  mesh("HandRight", [&](MeshBuilder& b) { body.Hand(b, 1); });
  mesh("ShoulderLeft", [&](MeshBuilder& b) { body.UpperArm(b, 0, 0.0f); });
  mesh("ShoulderRight", [&](MeshBuilder& b) { body.UpperArm(b, 1, 0.0f); });
  mesh("Tights", [&](MeshBuilder& b) {
    body.Pelvis(b, 0.0f);
    body.Thigh(b, 0, 0.0f);
    body.Thigh(b, 1, 0.0f);
  });
  mesh("Legs", [&](MeshBuilder& b) {
    body.Shin(b, 0, 0.0f);
    body.Shin(b, 1, 0.0f);
  });
  mesh("Foot", [&](MeshBuilder& b) {
    body.Foot(b, 0, 0.0f);
    body.Foot(b, 1, 0.0f);
  });
  return scene;
}

}  // namespace tl::chargen
