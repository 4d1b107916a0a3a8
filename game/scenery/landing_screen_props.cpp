/*
 * Animates the landing props from two sources: Update moves the drifting props and the jet ski
 * each frame, while looping tweens started once in Start sway the plants. Awake draws the random
 * start positions that Start then applies, so Awake has to run first. Movement goes through Where
 * and Place, which convert between world space and this object's space, so steps and distances are
 * measured in the same units. The plant sequences are kept in fields so that OnDestroy can kill
 * them.
 */
#include "game/scenery/landing_screen_props.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/random.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"

TL_REGISTER_COMPONENT(LandingScreenProps);

namespace {

/// One plant's endless sway: to `first` degrees, to `second`, back to 0, in the given seconds.
struct Sway {
  float first, firstSeconds, second, secondSeconds, backSeconds;
};
// Timings keep each plant at a constant speed: the first turns 12 degrees in 2 s, 24 in 4 s and 12
// in 2 s, so 6 degrees per second over an 8 s loop. The row index is the plant's index in the
// scene list.
constexpr std::array<Sway, LandingScreenProps::kSwayingPlants> kSways = {{
    {12, 2, -12, 4, 2},
    {10, 1, -10, 2, 1},
    {-10, 1.5f, 10, 3, 1.5f},
    {-10, 1.5f, 10, 3, 1.5f},
    {-10, 2.5f, 10, 5, 2.5f},
}};

// Returns `to` itself on arrival, not a computed neighbour, so callers may test for arrival with
// ==. From (0,0,0) to (3,4,0) with a step of 1 the result is (0.6,0.8,0). The zero-distance test
// keeps a negative step from dividing by zero.
glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
  const glm::vec3 gap = to - from;
  const float distance = glm::length(gap);
  if (distance <= maxStep || distance == 0.f) return to;
  return from + gap / distance * maxStep;
}

float MoveTowards(float from, float to, float maxStep) {
  if (std::abs(to - from) <= maxStep) return to;
  return from + (to > from ? maxStep : -maxStep);
}

// Clamping stops a long frame from overshooting: a rate of 10 over 0.2 s gives 2, which is treated
// as 1 and lands on `b`.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

/// Turns a plant about z to `degrees` (signed, so −12 is reached from +12 the short way).
tl::Tween SwayTo(tl::RectTransform* plant, float degrees, float seconds) {
  // Recovers the angle from the quaternion's half-angle parts, which holds because the plant turns
  // about z alone. At -12 degrees, z is -sin(6°) and w is cos(6°), giving -12 and not 348.
  auto angle = [plant] {
    const glm::quat q = plant->localRotation();
    return glm::degrees(2.f * std::atan2(q.z, q.w));
  };
  auto set = [plant](float a) { plant->SetLocalRotation(glm::angleAxis(glm::radians(a), glm::vec3(0, 0, 1))); };
  return tl::Tweens::To(angle, set, degrees, seconds).SetEase(tl::Ease::Linear).SetLink(plant->LifeToken());
}

}  // namespace

void LandingScreenProps::Describe(tl::FieldSet<LandingScreenProps>& f) {
  f.Refs("clouds", &LandingScreenProps::clouds)
      .Field("cloudsSpeed", &LandingScreenProps::cloudsSpeed)
      .Ref("cloudsTargetPoint", &LandingScreenProps::cloudsTargetPoint)
      .Ref("cloudsRestartPoint", &LandingScreenProps::cloudsRestartPoint)
      .Refs("_plant", &LandingScreenProps::_plant)
      .Ref("blimp", &LandingScreenProps::blimp)
      .Field("blimp_speed", &LandingScreenProps::blimp_speed)
      .Field("shipSpeed", &LandingScreenProps::shipSpeed)
      .Refs("ship", &LandingScreenProps::ship)
      .Refs("seagul", &LandingScreenProps::seagul)
      .Field("seagulSpeed", &LandingScreenProps::seagulSpeed)
      .Ref("segulTargetPoint", &LandingScreenProps::segulTargetPoint)
      .Ref("seagulrestartPoint", &LandingScreenProps::seagulrestartPoint)
      .Ref("parachute", &LandingScreenProps::parachute)
      .Ref("jetski", &LandingScreenProps::jetski)
      .Ref("jetskitargetPoint", &LandingScreenProps::jetskitargetPoint)
      .Ref("jetskiRestartPoint", &LandingScreenProps::jetskiRestartPoint)
      .Field("jetskiSpeed", &LandingScreenProps::jetskiSpeed)
      .Field("rotationSinValue", &LandingScreenProps::rotationSinValue)
      .Field("rotationSinMultiplier", &LandingScreenProps::rotationSinMultiplier)
      .Field("parachuteXMoveSpeed", &LandingScreenProps::parachuteXMoveSpeed)
      .Field("parachuteYMoveSpeed", &LandingScreenProps::parachuteYMoveSpeed)
      .Field("parachuteOffsetSpeed", &LandingScreenProps::parachuteOffsetSpeed)
      .Ref("parachuteTarget", &LandingScreenProps::parachuteTarget)
      .Ref("targetPoint", &LandingScreenProps::targetPoint)
      .Ref("restartPoint", &LandingScreenProps::restartPoint);
}

void LandingScreenProps::Awake() {
  // The integer range leaves out its upper end, so 1 is added to make kBlimpSpawnMax reachable.
  blimpRandom_spawnPoint = tl::Random::Range(kBlimpSpawnMin, kBlimpSpawnMax + 1);
  // One start point per ship, however many the scene listed.
  sailBoatRandom_spawnPoint.resize(ship.size());
  for (int& x : sailBoatRandom_spawnPoint) x = tl::Random::Range(kSailBoatSpawnMin, kSailBoatSpawnMax + 1);
}

void LandingScreenProps::Start() {
  // The anchored y is set to 0 as well, so a height given in the scene is not kept.
  if (tl::RectTransform* b = blimp.Get()) b->SetAnchoredPosition({static_cast<float>(blimpRandom_spawnPoint), 0.f});
  for (std::size_t i = 0; i < ship.size() && i < sailBoatRandom_spawnPoint.size(); ++i) {
    if (tl::RectTransform* s = ship[i].Get()) s->SetAnchoredPosition({static_cast<float>(sailBoatRandom_spawnPoint[i]), 0.f});
  }
  StartPlantSway();
}

void LandingScreenProps::Update() {
  const float dt = tl::Time::deltaTime();
  for (auto& cloud : clouds) DriftTowards(cloud.Get(), cloudsTargetPoint.Get(), cloudsRestartPoint.Get(), cloudsSpeed * dt);
  // The blimp swaps the boats' two points, so it crosses the view the opposite way.
  DriftTowards(blimp.Get(), restartPoint.Get(), targetPoint.Get(), blimp_speed * dt);
  // A ship without a speed of its own stays where it was placed.
  for (std::size_t i = 0; i < ship.size() && i < shipSpeed.size(); ++i) {
    DriftTowards(ship[i].Get(), targetPoint.Get(), restartPoint.Get(), shipSpeed[i] * dt);
  }
  for (std::size_t i = 0; i < seagul.size() && i < seagulSpeed.size(); ++i) {
    DriftTowards(seagul[i].Get(), segulTargetPoint.Get(), seagulrestartPoint.Get(), static_cast<float>(seagulSpeed[i]) * dt);
  }
  MoveJetSki(dt);
}

void LandingScreenProps::OnDestroy() {
  for (tl::Sequence* s : {&plantSequence1, &plantSequence2, &plantSequence3, &plantSequence4, &plantSequence5}) s->Kill();
}

glm::vec3 LandingScreenProps::Where(const tl::Transform* t) const {
  return transform()->InverseTransformPoint(t->position());
}

// The inverse of Where: takes a position in this object's space and writes it as a world position.
void LandingScreenProps::Place(tl::Transform* t, const glm::vec3& setPosition) const {
  t->SetPosition(transform()->TransformPoint(setPosition));
}

void LandingScreenProps::DriftTowards(tl::Transform* t, const tl::Transform* target, const tl::Transform* restart,
                                      float step) const {
  if (!t || !target) return;
  const glm::vec3 goal = Where(target);
  const glm::vec3 next = MoveTowards(Where(t), goal, step);
  // Arrival replaces the final step with the jump, so the prop isn't placed on the goal itself.
  // Without a restart point it settles on the goal and stays there. The goal is a full 3D point,
  // so y and z are drawn towards it along with x.
  if (next == goal && restart) {
    Place(t, Where(restart));
  } else {
    Place(t, next);
  }
}

// Moves and tilts the ski before the parachute, because the chute's lift depends on this frame's
// tilt. Without a target point the ski stays in place but still tilts, and the chute still follows
// its own target.
void LandingScreenProps::MoveJetSki(float dt) {
  tl::Transform* ski = jetski.Get();
  if (!ski) return;
  const tl::Transform* target = jetskitargetPoint.Get();
  if (target) Place(ski, MoveTowards(Where(ski), Where(target), jetskiSpeed * dt));

  rotationLerpSpeed = dt * kTiltLerpRate;
  // With the default values the tilt swings between -5 and 5 degrees about every 4.2 s (2π / 1.5).
  const float tilt = rotationSinMultiplier * std::sin(tl::Time::time() * rotationSinValue);
  const glm::quat goal = glm::angleAxis(glm::radians(tilt), glm::vec3(0, 0, 1));
  // The blend is a share of the remaining turn: about 0.17 at 60 frames per second, and the whole
  // turn once a frame lasts 0.1 s.
  ski->SetRotation(glm::slerp(ski->rotation(), goal, std::clamp(rotationLerpSpeed, 0.f, 1.f)));

  tl::Transform* chute = parachute.Get();
  const tl::Transform* chuteTarget = parachuteTarget.Get();
  if (chute && chuteTarget) {
    // A jet ski tilted nose-up (or level) pulls the parachute up; nose-down lets it sink.
    yOffset = MoveTowards(yOffset, ski->rotation().z >= 0.f ? kParachuteLift : 0.f, parachuteOffsetSpeed * dt);
    // The chute eases towards a point yOffset above its target. With aim.y 10, yOffset 20, p.y 0
    // and a 0.02 s frame, the share is 5 × 0.02 = 0.1, so p.y becomes 3. Depth is copied without
    // easing.
    const glm::vec3 aim = Where(chuteTarget);
    glm::vec3 p = Where(chute);
    p.x = Lerp(p.x, aim.x, parachuteXMoveSpeed * dt);
    p.y = Lerp(p.y, aim.y + yOffset, parachuteYMoveSpeed * dt);
    p.z = aim.z;
    Place(chute, p);
  }

  if (target && Where(ski) == Where(target)) {
    if (const tl::Transform* restart = jetskiRestartPoint.Get()) Place(ski, Where(restart));
    // The target is read after the ski has jumped, and the chute is put straight on it instead of
    // easing across the view. yOffset is kept, so the lift eases back in on later frames.
    if (chute && chuteTarget) Place(chute, Where(chuteTarget));
  }
}

void LandingScreenProps::StartPlantSway() {
  std::array<tl::Sequence*, kSwayingPlants> sequences = {&plantSequence1, &plantSequence2, &plantSequence3,
                                                         &plantSequence4, &plantSequence5};
  // The scene lists the plants; one missing (or a shorter list) just has no sway.
  for (std::size_t i = 0; i < sequences.size() && i < _plant.size(); ++i) {
    tl::RectTransform* plant = _plant[i].Get();
    if (!plant) continue;
    const Sway& s = kSways[i];
    tl::Sequence sequence = tl::Tweens::NewSequence();
    sequence.Append(SwayTo(plant, s.first, s.firstSeconds))
        .Append(SwayTo(plant, s.second, s.secondSeconds))
        .Append(SwayTo(plant, 0.f, s.backSeconds));
    // Each pass ends at 0 degrees, so from the second pass on the endless loop restarts without a
    // jump.
    sequence.SetLoops(-1).SetLink(plant->LifeToken());
    *sequences[i] = sequence;
  }
}
