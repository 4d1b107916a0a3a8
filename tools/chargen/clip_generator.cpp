#include "tools/chargen/clip_generator.hpp"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace tl::chargen {

namespace {

glm::quat Euler(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.z, glm::vec3(0, 0, 1)) * glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
         glm::angleAxis(r.x, glm::vec3(1, 0, 0));
}

float Sign(int side) { return side == 0 ? 1.0f : -1.0f; }
std::string Side(int side) { return side == 0 ? "Left" : "Right"; }

// One key pose: rotations as Euler degrees on top of the bind pose, in each joint's own space,
// a hips offset in metres, and optionally ankles planted at targets (the legs then follow by IK).
struct Pose {
  glm::vec3 hips{0.0f};
  std::map<std::string, glm::vec3> euler;
  std::array<std::optional<glm::vec3>, 2> ankle;  // offset from the bind ankle, m
  float kneeSplay = 0.0f;                         // knees turned outwards, 0..1
  std::array<std::optional<glm::vec3>, 2> wrist;  // where the wrist reaches, m from the root
  std::array<glm::vec3, 2> elbowPole{};           // the way the elbow points while reaching

  Pose& Set(const std::string& joint, glm::vec3 degrees) {
    euler[joint] += degrees;
    return *this;
  }
  Pose& Hips(glm::vec3 offset, glm::vec3 degrees = glm::vec3(0.0f)) {
    hips = offset;
    return Set("Hips", degrees);
  }
  Pose& Torso(float lean, float twist = 0.0f, float bend = 0.0f) {
    Set("Spine", {lean * 0.5f, twist * 0.5f, bend * 0.5f});
    return Set("Chest", {lean * 0.5f, twist * 0.5f, bend * 0.5f});
  }
  Pose& Look(float nod, float turn = 0.0f, float tilt = 0.0f) { return Set("Head", {nod, turn, tilt}); }
  // Raise the arm out to the side (`out`, from the bind spread) and forward; bend the elbow.
  Pose& Arm(int side, float out, float forward, float elbow, float twist = 0.0f) {
    const float s = Sign(side);
    Set(Side(side) + "UpperArm", {-forward, s * twist, s * out});
    return Set(Side(side) + "LowerArm", {-elbow, 0, 0});
  }
  Pose& Wrist(int side, glm::vec3 degrees) {
    return Set(Side(side) + "Hand", {degrees.x, Sign(side) * degrees.y, Sign(side) * degrees.z});
  }
  Pose& Shrug(float degrees) {
    Set("LeftShoulder", {0, 0, degrees});
    return Set("RightShoulder", {0, 0, -degrees});
  }
  Pose& Leg(int side, float forward, float out, float knee) {
    Set(Side(side) + "UpperLeg", {-forward, 0, Sign(side) * out});
    return Set(Side(side) + "LowerLeg", {knee, 0, 0});
  }
  Pose& Plant(glm::vec3 left, glm::vec3 right, float splay = 0.0f) {
    ankle[0] = left;
    ankle[1] = right;
    kneeSplay = splay;
    return *this;
  }
  // The arm reaches with the wrist to a point (the arm then follows by IK, the elbow towards `pole`).
  Pose& Reach(int side, glm::vec3 target, glm::vec3 pole) {
    wrist[side] = target;
    elbowPole[side] = pole;
    return *this;
  }
};

struct Key {
  float time;
  Pose pose;
};

class ClipMaker {
 public:
  explicit ClipMaker(const Skeleton& k) : k(k) {}

  Clip Make(const std::string& name, bool loop, const std::vector<Key>& keys, std::vector<ClipEvent> events = {}) const {
    Clip clip;
    clip.name = name;
    clip.loop = loop;
    clip.events = std::move(events);
    const auto& joints = k.Joints();
    std::vector<ClipChannel> rotations(joints.size());
    ClipChannel hips;
    hips.joint = 0;
    hips.path = ClipPath::Translation;
    for (size_t j = 0; j < joints.size(); ++j) {
      rotations[j].joint = static_cast<int>(j);
      rotations[j].path = ClipPath::Rotation;
    }
    for (const Key& key : keys) {
      const std::vector<glm::quat> local = Solve(key.pose);
      for (size_t j = 0; j < joints.size(); ++j) {
        rotations[j].times.push_back(key.time);
        const glm::quat q = local[j];
        rotations[j].values.emplace_back(q.x, q.y, q.z, q.w);
      }
      hips.times.push_back(key.time);
      hips.values.emplace_back(joints[0].translation + key.pose.hips, 0.0f);
    }
    clip.channels.push_back(hips);
    for (auto& r : rotations) clip.channels.push_back(std::move(r));
    return clip;
  }

 private:
  std::vector<glm::quat> Solve(const Pose& pose) const {
    const auto& joints = k.Joints();
    std::vector<glm::quat> local(joints.size());
    for (size_t j = 0; j < joints.size(); ++j) {
      const auto it = pose.euler.find(joints[j].name);
      local[j] = glm::normalize(joints[j].rotation * (it == pose.euler.end() ? glm::quat(1, 0, 0, 0) : Euler(it->second)));
    }
    for (int side = 0; side < 2; ++side) {
      if (pose.ankle[side]) PlantLeg(pose, side, local);
    }
    for (int side = 0; side < 2; ++side) {
      if (pose.wrist[side]) ReachArm(pose, side, local);
    }
    return local;
  }

  // The rotations of a two-bone chain whose root is `t` away from the target (in the root's parent
  // space): the first bone's own rotation and the bend of the second about its X, with the middle
  // joint turned towards `pole` and the chain stretched as far as it reaches.
  struct TwoBone {
    glm::quat first;
    float bend;
  };
  static TwoBone SolveTwoBone(float l1, float l2, glm::vec3 t, glm::vec3 pole, glm::vec3 fallbackPole) {
    const float d = glm::clamp(glm::length(t), 0.05f, l1 + l2 - 1e-3f);
    const glm::vec3 dir = glm::normalize(t);
    glm::vec3 side = pole - glm::dot(pole, dir) * dir;
    side = glm::length(side) > 1e-4f ? glm::normalize(side) : fallbackPole;
    const float alpha = std::acos(glm::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f));
    const float beta = glm::pi<float>() - std::acos(glm::clamp((l1 * l1 + l2 * l2 - d * d) / (2 * l1 * l2), -1.0f, 1.0f));
    const glm::vec3 bone = dir * std::cos(alpha) + side * std::sin(alpha);
    // The bone's frame: -Y along it, +Z towards the pole (the second bone bends away from it).
    const glm::vec3 y = -bone;
    const glm::vec3 z = glm::normalize(side - glm::dot(side, bone) * bone);
    return {glm::normalize(glm::quat_cast(glm::mat3(glm::cross(y, z), y, z))), beta};
  }

  // The thigh and shin reach the ankle target with the knee in front (turned out by the splay), and
  // the foot stays flat and facing the hips' way.
  void PlantLeg(const Pose& pose, int side, std::vector<glm::quat>& local) const {
    const int hipsJoint = 0;
    const int upper = k.Index(Side(side) + "UpperLeg"), lower = k.Index(Side(side) + "LowerLeg"),
              foot = k.Index(Side(side) + "Foot");
    const glm::quat hipsRot = local[hipsJoint];
    const glm::vec3 hipsPos = k.Joints()[hipsJoint].translation + pose.hips;
    const glm::vec3 hipJoint = hipsPos + hipsRot * k.Joints()[upper].translation;
    const glm::vec3 target = k.Position(Side(side) + "Foot") + *pose.ankle[side];
    const float l1 = glm::length(k.Joints()[lower].translation), l2 = glm::length(k.Joints()[foot].translation);
    const glm::vec3 t = glm::inverse(hipsRot) * (target - hipJoint);  // in the hips' space
    const glm::vec3 kneeWanted = glm::normalize(glm::vec3(Sign(side) * pose.kneeSplay, 0.0f, 1.0f));
    const TwoBone leg = SolveTwoBone(l1, l2, t, kneeWanted, glm::vec3(0, 0, 1));
    local[upper] = leg.first;
    local[lower] = glm::angleAxis(leg.bend, glm::vec3(1, 0, 0));
    // The hips' heading from their forward axis: it holds all the way round, so a body turned half
    // round keeps its toes in front.
    const glm::vec3 forward = hipsRot * glm::vec3(0, 0, 1);
    const glm::quat yaw = glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0, 1, 0));
    local[foot] = glm::normalize(glm::inverse(hipsRot * local[upper] * local[lower]) * yaw);
  }

  // World matrix of a joint under the pose's local rotations (parents come first in the list).
  glm::mat4 PosedWorld(const Pose& pose, const std::vector<glm::quat>& local, int joint) const {
    const auto& joints = k.Joints();
    glm::mat4 m(1.0f);
    for (int j = joint; j >= 0; j = joints[j].parent) {
      const glm::vec3 t = joints[j].translation + (j == 0 ? pose.hips : glm::vec3(0.0f));
      m = glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(local[j]) * m;
    }
    return m;
  }

  // The upper and lower arm bring the wrist to the target, once the torso is posed, with the elbow
  // towards the pole.
  void ReachArm(const Pose& pose, int side, std::vector<glm::quat>& local) const {
    const std::string n = Side(side);
    const int shoulder = k.Index(n + "Shoulder"), upper = k.Index(n + "UpperArm"), lower = k.Index(n + "LowerArm"),
              hand = k.Index(n + "Hand");
    const glm::mat4 shoulderWorld = PosedWorld(pose, local, shoulder);
    const glm::quat shoulderRot = glm::normalize(glm::quat_cast(glm::mat3(shoulderWorld)));
    const glm::vec3 root = glm::vec3(shoulderWorld * glm::vec4(k.Joints()[upper].translation, 1.0f));
    const float l1 = glm::length(k.Joints()[lower].translation), l2 = glm::length(k.Joints()[hand].translation);
    const glm::quat toShoulder = glm::inverse(shoulderRot);
    const TwoBone arm = SolveTwoBone(l1, l2, toShoulder * (*pose.wrist[side] - root), toShoulder * pose.elbowPole[side],
                                     glm::vec3(0, 0, -1));
    local[upper] = arm.first;
    local[lower] = glm::angleAxis(arm.bend, glm::vec3(1, 0, 0));
  }

  const Skeleton& k;
};

// Poses shared by several clips.
Pose Stand() { return Pose{}.Plant({0, 0, 0}, {0, 0, 0}).Arm(0, -8, 0, 8).Arm(1, -8, 0, 8); }

Pose Crouch(float depth) {
  return Pose{}.Hips({0, -depth, -0.02f}).Torso(depth * 120.0f).Look(-depth * 60.0f).Plant({0.03f, 0, 0.03f}, {-0.03f, 0, 0.03f}, 0.3f);
}

Pose HandsOnHips(Pose p) {
  for (int side = 0; side < 2; ++side) p.Arm(side, 20, -25, 95, -60).Wrist(side, {0, 0, -20});
  return p;
}

Pose Shaka(Pose p, int side) { return p.Arm(side, 40, 55, 70, -30).Wrist(side, {0, -30, 30}); }

// A surfer's stance across the board: feet wide along X, knees bent and turned out.
Pose Stance(float low, float sway) {
  return Pose{}
      .Hips({sway * 0.04f, -low, 0}, {0, 0, sway * 4.0f})
      .Plant({0.22f, 0, 0}, {-0.22f, 0, 0}, 0.7f)
      .Torso(8.0f + low * 40.0f, 0, -sway * 8.0f)
      .Look(-6.0f, 0, sway * 4.0f)
      .Arm(0, 45 + sway * 10.0f, 10, 30)
      .Arm(1, 45 - sway * 10.0f, 10, 30);
}

// The stunts stand on the board, which the run holds level under the soles (deck at y 0, nose at +X,
// toe-side rail 0.26 m in front). Reaching hands stop just outside that rail and lifted feet clear the
// deck, so no limb goes through the board.
constexpr float kRailGrab = 0.31f;  // m: a wrist at the toe-side rail, fingers over its edge
constexpr float kBindAnkleX = 0.1f; // m: the bind ankles stand about this far from the middle

// The stance turned by `yaw` degrees about the vertical, feet set `lift` above the deck: the hop of a
// switch of stance, the feet trading places as the body turns.
Pose Turned(float yaw, float low, float lift) {
  const glm::quat r = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
  const glm::vec3 left = r * glm::vec3(kBindAnkleX + 0.22f, 0, 0), right = r * glm::vec3(-kBindAnkleX - 0.22f, 0, 0);
  return Stance(low, 0.0f)
      .Set("Hips", {0, yaw, 0})
      .Plant(left - glm::vec3(kBindAnkleX, -lift, 0), right - glm::vec3(-kBindAnkleX, -lift, 0), 0.7f)
      .Arm(0, 35, 10, 25)
      .Arm(1, 35, 10, 25);
}

// Clips "Stunt_01".."Stunt_08", one for each value of the run animator's "Stunt": 1 the air grab
// (aerial, vorta spin, rodeo, medium jump), 2 the kick flip's tuck, 3 the superman, 4 the carve and
// bottom turn, 5 the nose ride, 6 the switch of stance, 7 the tube ride's crouch (held, so it loops),
// 8 the 360 spin. The curve tricks (4, 8) last as long as their trick's clock; the lean tricks (5,
// 6) end when their clip is 95% through, so they last longer than the state's lean and are back in
// the stance by then.
void AddStuntClips(const ClipMaker& make, std::vector<Clip>& clips) {
  const glm::vec3 elbowOut{-1.0f, 0.4f, 0.0f};  // the right elbow out to the tail's side
  const glm::vec3 elbowDown{0.0f, -1.0f, -0.3f};
  // Deep, folded at the hips, the back hand on the toe-side rail between the feet.
  auto grab = [&](float low, float x) {
    return Stance(low, 0.0f).Set("Hips", {18, 0, 0}).Torso(48).Look(-34).Reach(1, {x, 0.16f, kRailGrab}, elbowOut);
  };
  clips.push_back(make.Make(ClipName("Stunt", 1), false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.18f, grab(0.34f, -0.02f).Reach(0, {0.75f, 0.75f, 0.1f}, elbowDown)},
                             {0.5f, grab(0.4f, 0.0f).Reach(0, {0.75f, 1.25f, -0.1f}, elbowDown)},
                             {1.1f, grab(0.4f, 0.02f).Reach(0, {0.7f, 1.3f, -0.15f}, elbowDown).Look(-36, 8)},
                             {1.4f, Stance(0.26f, 0.0f).Torso(20).Arm(0, 25, 0, 0).Arm(1, 15, 0, 0)}}));

  auto tuck = [](float lift, float arms) {
    return Stance(0.12f, 0.0f).Torso(14).Look(-12).Plant({0.22f, lift, 0}, {-0.22f, lift, 0}, 0.8f).Arm(0, arms, 10, -15).Arm(1, arms, 10, -15);
  };
  clips.push_back(make.Make(ClipName("Stunt", 2), false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.15f, Stance(0.3f, 0.0f).Arm(0, 25, -25, 20).Arm(1, 25, -25, 20)},
                             {0.35f, tuck(0.3f, 35)},
                             {0.75f, tuck(0.28f, 45)},
                             {1.05f, Stance(0.26f, 0.0f).Plant({0.22f, 0.06f, 0}, {-0.22f, 0.06f, 0}, 0.7f)}}));

  // Superman: the body stretched out towards the nose, both arms forward, the back foot kicked off.
  auto superman = [](float kick, float reach) {
    return Pose{}
        .Hips({0.12f, -0.06f, 0}, {0, 0, -22})
        .Plant({0.22f, 0, 0}, {-0.4f, kick, -0.05f}, 0.4f)
        .Torso(6, 0, -28)
        .Look(-4, 0, -10)
        .Reach(0, {1.35f + reach, 1.2f, 0.15f}, {0, 1, 0})
        .Reach(1, {1.3f + reach, 1.32f, 0.0f}, {0, 1, 0});
  };
  clips.push_back(make.Make(ClipName("Stunt", 3), false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.2f, Stance(0.32f, 0.0f).Torso(25).Arm(0, 20, -30, 20).Arm(1, 20, -30, 20)},
                             {0.5f, superman(0.38f, 0.0f)},
                             {1.0f, superman(0.42f, 0.1f)},
                             {1.4f, Stance(0.26f, 0.0f).Torso(15).Arm(0, 60, 15, 30).Arm(1, 60, 15, 30)}}));

  // Carve and bottom turn: low and twisted into the turn, the leading arm out towards the nose, the
  // trailing hand down by the tail where it would touch the water.
  auto carve = [&](float low, float twist, float drag) {
    return Stance(low, -0.6f)
        .Set("Hips", {8, twist * 0.4f, 10})
        .Torso(34, twist * 0.6f, 16)
        .Look(-22, -twist * 0.5f, -12)
        .Reach(0, {1.0f, 1.05f, 0.2f}, elbowDown)
        .Reach(1, {-0.5f - drag, 0.12f, 0.36f}, {-0.2f, 1.0f, -0.6f});
  };
  clips.push_back(make.Make(ClipName("Stunt", 4), false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.35f, carve(0.34f, 25, 0.0f)},
                             {0.9f, carve(0.4f, 35, 0.08f)},
                             {1.4f, Stance(0.16f, 0.0f)}}));

  // Nose ride: cross-steps up to the nose, rides it with both arms spread, steps back. The nose rises
  // ahead of the feet, so the front foot stops short of it and is set a little higher.
  auto nose = [](float hips, glm::vec3 front, glm::vec3 back, float arms) {
    return Pose{}
        .Hips({hips, -0.06f, 0}, {0, 0, -3})
        .Plant(front, back, 0.3f)
        .Torso(4, 0, -4)
        .Look(-6)
        .Arm(0, arms, 10, 15)
        .Arm(1, arms + 8, 5, 15);
  };
  clips.push_back(make.Make(ClipName("Stunt", 5), false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.5f, nose(0.12f, {0.3f, 0, 0}, {0.02f, 0.1f, 0.05f}, 70)},
                             {1.0f, nose(0.26f, {0.36f, 0.01f, 0}, {0.2f, 0, 0}, 75)},
                             {1.5f, nose(0.34f, {0.45f, 0.1f, -0.03f}, {0.25f, 0, 0}, 80)},
                             {2.0f, nose(0.38f, {0.47f, 0.025f, 0}, {0.27f, 0, 0}, 85)},
                             {3.0f, nose(0.4f, {0.47f, 0.025f, 0}, {0.27f, 0, 0}, 95).Look(-8, 10)},
                             {3.7f, nose(0.38f, {0.47f, 0.025f, 0}, {0.27f, 0, 0}, 85)},
                             {4.1f, nose(0.2f, {0.3f, 0, 0}, {0.0f, 0.1f, 0.05f}, 70)},
                             {4.5f, Stance(0.14f, 0.0f)},
                             {5.0f, Stance(0.14f, 0.0f)}}));

  // Switch of stance: a hop turns the body half round so the feet trade places, a ride facing the
  // wave, and the hop back the same way round.
  clips.push_back(make.Make(ClipName("Stunt", 6), false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.3f, Turned(0, 0.3f, 0)},
                             {0.55f, Turned(90, 0.1f, 0.14f)},
                             {0.8f, Turned(180, 0.3f, 0)},
                             {1.1f, Turned(180, 0.18f, 0).Arm(0, -5, 0, -20).Arm(1, -5, 0, -20)},
                             {2.2f, Turned(180, 0.2f, 0).Arm(0, 5, 0, -20).Arm(1, -10, 0, -20)},
                             {2.6f, Turned(180, 0.3f, 0)},
                             {2.85f, Turned(270, 0.1f, 0.14f)},
                             {3.1f, Turned(360, 0.3f, 0)},
                             {3.5f, Stance(0.14f, 0.0f)},
                             {4.0f, Stance(0.14f, 0.0f)}}));

  // Tube ride: a deep crouch under the lip, the back hand on the rail, the front arm pointing out of
  // the tube. It loops so the crouch holds for as long as the ride.
  auto tube = [&](float low, float point) {
    return Stance(low, 0.0f)
        .Set("Hips", {16, 0, 0})
        .Torso(44)
        .Look(-32)
        .Reach(0, {1.1f, 0.75f + point, 0.35f}, elbowDown)
        .Reach(1, {-0.12f, 0.16f, kRailGrab}, elbowOut);
  };
  clips.push_back(make.Make(ClipName("Stunt", 7), true, {{0.0f, tube(0.36f, 0)}, {1.0f, tube(0.4f, 0.06f)}, {2.0f, tube(0.36f, 0)}}));

  // 360 spin: wound up, then both arms flung wide as the body turns, then back into the stance.
  clips.push_back(make.Make(ClipName("Stunt", 8), false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.2f, Stance(0.3f, 0.0f).Torso(22, -30).Arm(0, 40, -40, 40).Arm(1, 70, 50, 40)},
                             {0.5f, Stance(0.22f, 0.0f).Torso(10, 10).Look(-10).Arm(0, 42, 10, -25).Arm(1, 42, 10, -25)},
                             {0.9f, Stance(0.24f, 0.0f).Torso(12, 5).Look(-10).Arm(0, 38, 15, -22).Arm(1, 38, 15, -22)},
                             {1.25f, Stance(0.15f, 0.0f)}}));
}

// One key of a face clip: the scale of the keyed joints at a time (s).
struct ScaleKey {
  float time;
  glm::vec3 scale;
};

// A face clip keys only the scale of the face's joints, so on its own layer it leaves the body to the
// base layer's clip.
Clip FaceClip(const Skeleton& k, const std::string& name, const std::vector<std::string>& joints,
              const std::vector<ScaleKey>& keys) {
  Clip clip;
  clip.name = name;
  clip.loop = true;
  for (const std::string& joint : joints) {
    ClipChannel channel;
    channel.joint = k.Index(joint);
    channel.path = ClipPath::Scale;
    for (const ScaleKey& key : keys) {
      channel.times.push_back(key.time);
      channel.values.emplace_back(key.scale, 0.0f);
    }
    clip.channels.push_back(std::move(channel));
  }
  return clip;
}

constexpr glm::vec3 kOpen{1.0f, 1.0f, 1.0f};
constexpr glm::vec3 kShut{1.0f, 0.08f, 1.0f};  // an eye squashed to a line reads as closed

// The eyes' and the mouth's clips. The eyes stay open for most of a loop, and the mouth rests after
// its chatter, so a still picture taken 1.5 s into a loop shows an open-eyed, smiling face.
void AddFaceClips(const Skeleton& k, std::vector<Clip>& clips) {
  const std::vector<std::string> eyes = {"LeftEye", "RightEye"};
  clips.push_back(FaceClip(k, "Blink", eyes,
                           {{0.0f, kOpen}, {2.8f, kOpen}, {2.88f, kShut}, {2.98f, kShut}, {3.08f, kOpen}, {3.6f, kOpen}}));
  // Behind glasses: a slower blink, twice in a row.
  clips.push_back(FaceClip(k, "BlinkSlow", eyes,
                           {{0.0f, kOpen}, {3.4f, kOpen}, {3.52f, kShut}, {3.64f, kOpen}, {3.8f, kOpen},
                            {3.92f, kShut}, {4.04f, kOpen}, {4.8f, kOpen}}));
  // Chatter: the lips open, round to an "o" and widen, then rest in a smile.
  clips.push_back(FaceClip(k, "Talk", {"Mouth"},
                           {{0.0f, kOpen}, {0.15f, {1.05f, 1.9f, 1.2f}}, {0.3f, {0.95f, 1.1f, 1.0f}},
                            {0.45f, {0.8f, 2.2f, 1.2f}}, {0.6f, {1.05f, 1.2f, 1.0f}}, {0.75f, {1.1f, 1.8f, 1.2f}},
                            {0.95f, kOpen}, {3.2f, kOpen}}));
  // A broad grin that comes and goes.
  clips.push_back(FaceClip(k, "Grin", {"Mouth"},
                           {{0.0f, kOpen}, {0.8f, kOpen}, {1.6f, {1.3f, 1.7f, 1.1f}}, {2.8f, {1.3f, 1.7f, 1.1f}},
                            {3.6f, kOpen}}));
}

}  // namespace

std::string ClipName(const std::string& kind, int id) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", id);
  return kind + "_" + digits;
}

std::vector<Clip> MakeClips(const Skeleton& skeleton) {
  const ClipMaker make(skeleton);
  std::vector<Clip> clips;

  clips.push_back(make.Make("Idle", true,
                            {{0.0f, Stand().Torso(0).Look(0)},
                             {1.2f, Stand().Hips({0, -0.01f, 0}).Torso(-2).Look(-3, 6).Arm(0, -6, 3, 12).Arm(1, -6, 3, 12)},
                             {2.4f, Stand().Torso(0).Look(0)}}));

  // Lobby landings: the surfer drops in from a jump. The first carries the board in the right hand
  // and plants it, raising the board event; the second finds it already planted; the third keeps
  // it in hand for portraits.
  clips.push_back(make.Make(ClipName("Landing", 1), false,
                            {{0.0f, Crouch(0.2f).Arm(0, 40, 30, 40).Arm(1, 10, 10, 20)},
                             {0.5f, Stand().Arm(0, 10, 10, 20)},
                             {1.0f, Stand().Arm(1, 15, 35, 20).Look(0, -20)},
                             {1.4f, Stand().Arm(1, 5, 10, 10).Look(5, -15)},
                             {2.0f, HandsOnHips(Stand()).Look(-4)},
                             {2.6f, HandsOnHips(Stand()).Look(-4, 5)}},
                            {{1.4f, "BoardPlaced"}}));
  clips.push_back(make.Make(ClipName("Landing", 2), false,
                            {{0.0f, Crouch(0.22f).Arm(0, 50, 20, 30).Arm(1, 50, 20, 30)},
                             {0.5f, Stand().Arm(0, 20, 0, 20).Arm(1, 20, 0, 20)},
                             {1.1f, Shaka(Stand(), 1).Arm(0, 20, -25, 95, -60).Look(-5, -8, 6)},
                             {2.4f, Shaka(Stand(), 1).Arm(0, 20, -25, 95, -60).Look(-5, -4, 4)}}));
  clips.push_back(make.Make(ClipName("Landing", 3), false,
                            {{0.0f, Crouch(0.18f).Arm(0, 40, 20, 30)},
                             {0.5f, Stand()},
                             {1.0f, Stand().Arm(0, 110, 20, 40).Look(-4, 8)},
                             {1.4f, Stand().Arm(0, 115, 20, 60).Look(-4, 8)},
                             {2.0f, Stand().Look(-3, 5)}}));

  // Profile poses, looping.
  const std::vector<std::pair<Pose, Pose>> profile{
      {Shaka(Stand(), 1).Look(-5, -10, 5), Shaka(Stand(), 1).Look(-5, -4, 8).Torso(-2)},
      {Stand().Arm(0, -5, 60, 110, -70).Arm(1, -5, 60, 110, -70).Look(-8), Stand().Arm(0, -5, 60, 115, -70).Arm(1, -5, 60, 115, -70).Look(-8, 8)},
      {Stand().Arm(0, 70, 0, 120, 80).Arm(1, 70, 0, 120, 80).Torso(-4), Stand().Arm(0, 72, 0, 130, 80).Arm(1, 72, 0, 130, 80).Torso(-6)},
      {Stand().Arm(0, 120, 10, 40).Look(-4, 10, -6), Stand().Arm(0, 120, 10, 70).Look(-4, 10, -2)},
  };
  for (size_t i = 0; i < profile.size(); ++i) {
    const auto& [a, b] = profile[i];
    clips.push_back(make.Make(ClipName("Profile", static_cast<int>(i) + 1), true, {{0.0f, a}, {1.0f, b}, {2.0f, a}}));
  }

  // Result poses by how the run went: 1-4 disappointed, 5-8 pleased, 9-12 thrilled.
  const std::vector<std::pair<Pose, Pose>> result{
      {Stand().Look(25).Torso(10).Shrug(-5), Stand().Look(30, 5).Torso(14).Shrug(-6)},
      {Stand().Arm(0, 40, 20, 90, 60).Arm(1, 40, 20, 90, 60).Shrug(10).Look(5, 0, 10), Stand().Arm(0, 35, 20, 80, 60).Arm(1, 35, 20, 80, 60).Shrug(4).Look(5, 0, -6)},
      {Stand().Arm(1, 10, 100, 140).Look(20).Torso(8), Stand().Arm(1, 10, 100, 140).Look(24, 10).Torso(10)},
      {Crouch(0.12f).Torso(30).Arm(0, 0, 40, 20).Arm(1, 0, 40, 20), Crouch(0.14f).Torso(34).Arm(0, 0, 45, 20).Arm(1, 0, 45, 20)},
      {Stand().Arm(0, -10, 70, 90, -60).Arm(1, -10, 70, 90, -60), Stand().Arm(0, 10, 70, 90, -60).Arm(1, 10, 70, 90, -60).Look(-5)},
      {Stand().Arm(1, 20, 70, 90).Look(-8), Stand().Arm(1, 20, 75, 90).Look(6)},
      {Stand().Arm(1, 20, 40, 120), Stand().Arm(1, 30, 140, 30).Look(-10)},
      {HandsOnHips(Stand()).Look(6), HandsOnHips(Stand()).Look(-6, 8)},
      {Crouch(0.15f).Arm(0, 30, 0, 10).Arm(1, 30, 0, 10), Stand().Hips({0, 0.25f, 0}).Plant({0, 0.22f, 0}, {0, 0.22f, 0}).Arm(0, 140, 0, 10).Arm(1, 140, 0, 10).Look(-15)},
      {Stand().Hips({0.05f, -0.04f, 0}, {0, 0, 6}).Arm(0, 60, 20, 60).Arm(1, 20, 20, 60), Stand().Hips({-0.05f, -0.04f, 0}, {0, 0, -6}).Arm(0, 20, 20, 60).Arm(1, 60, 20, 60)},
      {Stand().Arm(0, 40, 30, 130).Arm(1, 40, 30, 130), Stand().Arm(0, 130, 10, 30).Arm(1, 130, 10, 30).Look(-15)},
      {Stand().Arm(0, 120, -10, 5).Arm(1, 120, -10, 5).Look(-12), Stand().Arm(0, 130, -10, 5).Arm(1, 130, -10, 5).Look(-16, 6)},
  };
  for (size_t i = 0; i < result.size(); ++i) {
    const auto& [a, b] = result[i];
    clips.push_back(make.Make(ClipName("Result", static_cast<int>(i) + 1), true, {{0.0f, a}, {0.8f, b}, {1.6f, a}}));
  }

  clips.push_back(make.Make("Selected", false,
                            {{0.0f, Stand()},
                             {0.25f, Crouch(0.12f).Arm(0, 20, 0, 20).Arm(1, 20, 0, 20)},
                             {0.5f, Stand().Hips({0, 0.12f, 0}).Plant({0, 0.1f, 0}, {0, 0.1f, 0}).Arm(0, 130, 0, 10).Arm(1, 130, 0, 10)},
                             {1.0f, Stand()}}));

  // The run.
  clips.push_back(make.Make("Surf", true, {{0.0f, Stance(0.14f, 0.0f)}, {0.7f, Stance(0.17f, 1.0f)}, {1.4f, Stance(0.13f, -1.0f)}, {2.0f, Stance(0.14f, 0.0f)}}));
  clips.push_back(make.Make("Grab", false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.3f, Stance(0.3f, 0.0f).Torso(30).Arm(1, 10, 60, 10)},
                             {0.9f, Stance(0.32f, 0.0f).Torso(34).Arm(1, 5, 70, 10).Look(-10)}}));
  clips.push_back(make.Make("Jump", false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.15f, Stance(0.3f, 0.0f).Arm(0, 20, -20, 20).Arm(1, 20, -20, 20)},
                             {0.35f, Stance(0.02f, 0.0f).Arm(0, 110, 10, 20).Arm(1, 110, 10, 20)},
                             {0.7f, Stance(0.38f, 0.0f).Torso(20).Arm(0, 40, 30, 60).Arm(1, 40, 30, 60)}}));
  clips.push_back(make.Make("Fall", false,
                            {{0.0f, Stance(0.14f, 0.0f)},
                             {0.3f, Pose{}.Hips({0, -0.1f, -0.1f}, {-30, 0, 10}).Torso(-20).Look(-20).Arm(0, 110, 20, 40).Arm(1, 100, 30, 20).Leg(0, 40, 20, 30).Leg(1, 10, 15, 60)},
                             {0.7f, Pose{}.Hips({0, -0.3f, -0.25f}, {-70, 10, 20}).Torso(-25).Look(-25, 20).Arm(0, 140, 40, 20).Arm(1, 120, 50, 50).Leg(0, 70, 25, 20).Leg(1, 30, 20, 80)},
                             {1.2f, Pose{}.Hips({0, -0.45f, -0.35f}, {-85, 15, 25}).Torso(-10).Look(-10, 25).Arm(0, 120, 30, 40).Arm(1, 110, 40, 60).Leg(0, 60, 25, 40).Leg(1, 40, 20, 60)}}));
  auto runFrame = [](float phase) {
    const float s = std::sin(phase), c = std::cos(phase);
    return Pose{}
        .Hips({0, -0.03f + 0.03f * std::abs(c), 0}, {0, s * 6.0f, 0})
        .Torso(10, -s * 8.0f)
        .Look(-4, s * 4.0f)
        .Leg(0, 35 * s, 0, 20 + 45 * std::max(0.0f, -s) + 15)
        .Leg(1, -35 * s, 0, 20 + 45 * std::max(0.0f, s) + 15)
        .Arm(0, 5, -30 * s, 70)
        .Arm(1, 5, 30 * s, 70);
  };
  std::vector<Key> run;
  for (int i = 0; i <= 4; ++i) run.push_back({0.7f * i / 4.0f, runFrame(glm::two_pi<float>() * i / 4.0f)});
  clips.push_back(make.Make("Run", true, run));
  clips.push_back(make.Make("Skid", true,
                            {{0.0f, Stance(0.22f, 0.0f).Torso(15).Arm(0, 60, -10, 20).Arm(1, 55, 30, 30)},
                             {0.5f, Stance(0.26f, 0.6f).Torso(18).Arm(0, 65, -10, 20).Arm(1, 60, 30, 30)},
                             {1.0f, Stance(0.22f, 0.0f).Torso(15).Arm(0, 60, -10, 20).Arm(1, 55, 30, 30)}}));
  AddStuntClips(make, clips);
  AddFaceClips(skeleton, clips);
  return clips;
}

}  // namespace tl::chargen
