/*
 * Bobs a wave's outline and carries its crest along. Update moves the mapped outline nodes by
 * their curves, then places each mapped crest node at its outline node plus an offset, while a
 * routine advances one shared frame counter and ShowFrames turns it into sprite indexes. Awake has
 * to run first: it shows frame 0, mirrors the outline for the ride's direction and takes the start
 * time from which the curves are read.
 */
#include "game/player/wave_nodes_attach_move_anim.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/prefab/json_types.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/spline_shape_controller.hpp"

// A missing number gets its default, while a missing `xyOffset`, `AnimCurve` or `animIndexs`
// leaves what `m` already holds.
void from_json(const nlohmann::json& j, WaveNodeBehaviourStruct& m) {
  m.childIndex = j.value("childIndex", -1);
  m.parentIndex = j.value("parentIndex", 0);
  if (j.contains("xyOffset")) m.xyOffset = j.at("xyOffset").get<glm::vec2>();
  m.movementStrength = j.value("movementStrength", 0.f);
  if (j.contains("AnimCurve")) m.AnimCurve = j.at("AnimCurve").get<StuntCurve>();
  if (j.contains("animIndexs")) m.animIndexs = j.at("animIndexs").get<std::vector<int>>();
}

void to_json(nlohmann::json& j, const WaveNodeBehaviourStruct& m) {
  j = {{"childIndex", m.childIndex},   {"parentIndex", m.parentIndex},
       {"xyOffset", m.xyOffset},       {"movementStrength", m.movementStrength},
       {"AnimCurve", m.AnimCurve},     {"animIndexs", m.animIndexs}};
}

void WaveNodesAttachMoveAnim::Describe(tl::FieldSet<WaveNodesAttachMoveAnim>& f) {
  f.Ref("parentSSController", &WaveNodesAttachMoveAnim::parentSSController)
      .Ref("childSSController", &WaveNodesAttachMoveAnim::childSSController)
      .Field("nodeToNodeMaps", &WaveNodesAttachMoveAnim::nodeToNodeMaps)
      .Field("animSpeed", &WaveNodesAttachMoveAnim::animSpeed)
      .Field("movementStrength", &WaveNodesAttachMoveAnim::movementStrength);
}
TL_REGISTER_COMPONENT(WaveNodesAttachMoveAnim);
TL_REGISTER_COMPONENT(InWaveZoneListener);

void WaveNodesAttachMoveAnim::Awake() {
  animIndexTemp = 0;
  ShowFrames();
  GameManager* hub = GameManager::instance;
  const float d = hub && hub->playerDirection < 0 ? -1.f : 1.f;
  const float aspect = hub ? hub->aspectScaleable : 1.f;
  if (SplineShapeController* parent = parentSSController.Get()) {
    tl::Transform* t = parent->transform();
    t->SetLocalScale({d, 1.f, 1.f});
    // With direction -1 and aspect 0.75 the outline sits at x = 1.7 × -1 = -1.7; from aspect 1
    // upward it sits at 0.
    t->SetPosition({aspect >= 1.f ? 0.f : kNarrowScreenX * d, 0.f, 0.f});
  }
  startTime_ = tl::Time::time();
}

void WaveNodesAttachMoveAnim::OnEnable() { StartRoutine(AnimateFrames()); }

void WaveNodesAttachMoveAnim::ShowFrames() {
  SplineShapeController* child = childSSController.Get();
  if (!child) return;
  for (const WaveNodeBehaviourStruct& map : nodeToNodeMaps) {
    // An empty frame list would make the modulo below divide by zero.
    if (map.animIndexs.empty() || map.childIndex < 0) continue;
    const int frames = static_cast<int>(map.animIndexs.size());
    // The double modulo keeps the index in range for a negative counter too: with 4 frames, -1 % 4
    // is -1, plus 4 is 3.
    child->SetSpriteIndex(map.childIndex, map.animIndexs[((animIndexTemp % frames) + frames) % frames]);
  }
}

tl::Routine WaveNodesAttachMoveAnim::AnimateFrames() {
  // The counter runs on; each map takes it modulo its own frame count, so maps of different lengths
  // each show every frame. It wraps long before an int would.
  constexpr int kWrap = 1 << 20;
  while (true) {
    co_await tl::WaitForSeconds{animSpeed > 0.f ? animSpeed : 0.1f};
    animIndexTemp = (animIndexTemp + 1) % kWrap;
    ShowFrames();
  }
}

void WaveNodesAttachMoveAnim::Update() {
  SplineShapeController* parent = parentSSController.Get();
  SplineShapeController* child = childSSController.Get();
  if (!parent) return;
  const float t = tl::Time::time() - startTime_;
  const float dt = tl::Time::deltaTime();
  for (const WaveNodeBehaviourStruct& map : nodeToNodeMaps) {
    auto p = parent->GetPosition(map.parentIndex);
    if (!p) continue;
    // The curve gives a speed, not a height, so steps add up on the node's current y: curve 2 ×
    // strength 0.1 × 0.02 s moves it 0.004.
    p->y += map.AnimCurve.EvaluateLooped(t) * movementStrength * dt;
    parent->SetPosition(map.parentIndex, *p);
    if (child && map.childIndex >= 0) child->SetPosition(map.childIndex, {p->x + map.xyOffset.x, p->y + map.xyOffset.y, p->z});
  }
}
