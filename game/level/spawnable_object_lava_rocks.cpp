/*
 * Runs the lava rock fight and its camera effects. The first Spawn frame starts a camera shake, a
 * zoom and two routines side by side: RocksAtPlayer aims marked rocks at the surfer and
 * RandomRocks scatters unmarked ones. Both launch through Throw, but RandomRocks alone ends the
 * fight. The camera is shared with the rest of the game, so RestoreCamera undoes the shake and
 * zoom on both disable and release.
 */
#include "game/level/spawnable_object_lava_rocks.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/random.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/camera.hpp"
#include "engine/tween/tweens.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/lava_rock_movement.hpp"
#include "game/level/level_random.hpp"
#include "game/level/obstacle_foward_move.hpp"
#include "game/level/world_hooks.hpp"

using Quillmere::AudioPooling::SoundType;

void SpawnableObjectLavaRocks::Describe(tl::FieldSet<SpawnableObjectLavaRocks>& f) {
  DescribeBoss(f);
  f.Ref("lavaRockGO", &SpawnableObjectLavaRocks::lavaRockGO)
      .Ref("blinkIndicator", &SpawnableObjectLavaRocks::blinkIndicator)
      .Ref("rockShadow", &SpawnableObjectLavaRocks::rockShadow)
      .Ref("lavaMountainGO", &SpawnableObjectLavaRocks::lavaMountainGO)
      .Field("camShakeTimer", &SpawnableObjectLavaRocks::camShakeTimer)
      .Field("shakeFrequency", &SpawnableObjectLavaRocks::shakeFrequency);
}
TL_REGISTER_COMPONENT(SpawnableObjectLavaRocks);

void SpawnableObjectLavaRocks::Start() {
  GameManager* hub = GameManager::instance;
  tl::GameObject* camera = hub ? hub->gamePlayCamera.Get() : nullptr;
  // Without a camera cam stays empty, and the shake and zoom are skipped while the fight goes on.
  if (camera) {
    originalPos = camera->transform()->localPosition();
    cam = camera->GetComponent<tl::Camera>();
  }
  SetDifficulty();
  rockTimer = ByLevel(difficultyLevel, kRockTimer);
  rockCount = ByLevel(difficultyLevel, kRockCount);
  randomRockCount = ByLevel(difficultyLevel, kRandomRockCount);
  alertTimerMultiplier = 1.f;
  alertTime = 0.f;
}

void SpawnableObjectLavaRocks::OnSpawnFrame() {
  if (!isBossReachedPosition) {
    isBossReachedPosition = true;
    shake = true;
    WorldHooks::PlaySound(SoundType::LavaEntering);
    if (tl::Camera* c = cam.Get()) {
      // The size is saved before the tween changes it; both the zoom back and RestoreCamera return
      // to this value.
      startSize_ = c->orthographicSize;
      zoomed_ = true;
      // The tween callbacks capture a checked handle instead of the raw pointer, since the camera
      // may go away while they run.
      tl::Ref<tl::Camera> ref(c);
      zoom_ = tl::Tweens::To([ref] { return ref ? ref->orthographicSize : 0.f; },
                             [ref](float v) {
                               if (ref) ref->orthographicSize = v;
                             },
                             startSize_ - kZoom, kZoomInSeconds)
                  .SetLink(c->LifeToken());
    }
    Report(kMissionKey, 1);
    StartRoutine(RocksAtPlayer());
    StartRoutine(RandomRocks());
  }
  if (shake && shakeTime < camShakeTimer) {
    shakeTime += tl::Time::deltaTime();
    // The offset stays within a radius of shakeFrequency × shakeScale_, so fading the scale to 0
    // calms the shake smoothly.
    const glm::vec2 r = tl::Random::insideUnitCircle() * shakeFrequency * shakeScale_;
    SetShakeOffset({r.x, r.y, 0.f});
  } else if (shake) {
    shake = false;
    SetShakeOffset(glm::vec3(0.f));
  }
}

void SpawnableObjectLavaRocks::SetShakeOffset(glm::vec3 offset) {
  tl::Camera* c = cam.Get();
  if (!c) return;
  tl::Transform* t = c->transform();
  // Swaps the old offset for the new one instead of writing a fixed position, so other camera
  // movement is kept. At X 5.2 with an old offset of 0.2, a new one of −0.1 gives 4.9.
  t->SetLocalPosition(t->localPosition() - shakeOffset_ + offset);
  shakeOffset_ = offset;
}

tl::Routine SpawnableObjectLavaRocks::RocksAtPlayer() {
  co_await tl::WaitForSeconds{kAimedStart};
  // The shake fades out and the zoom goes back to where it started.
  shakeFade_ = tl::Tweens::To([this] { return shakeScale_; }, [this](float v) { shakeScale_ = v; }, 0.f, kZoomOutSeconds)
                   .SetLink(gameObject()->LifeToken());
  if (tl::Camera* c = cam.Get()) {
    // The zoom in must be stopped first, or two tweens would write the size at once. The new one
    // is linked to this part, not the camera, because its completion callback uses this.
    zoom_.Kill();
    tl::Ref<tl::Camera> ref(c);
    zoom_ = tl::Tweens::To([ref] { return ref ? ref->orthographicSize : 0.f; },
                           [ref](float v) {
                             if (ref) ref->orthographicSize = v;
                           },
                           startSize_, kZoomOutSeconds)
                .OnComplete([this] { zoomed_ = false; })
                .SetLink(gameObject()->LifeToken());
  }
  for (int i = 0; i < rockCount; ++i) {
    WorldHooks::PlaySound(SoundType::LavaBoom);
    if (const tl::Transform* player = Player()) {
      const glm::vec3 p = player->position();
      // A surfer outside the height window gets no rock, but the sound, the wait and the count go
      // on.
      if (p.y >= kLowestAim && p.y < kHighestAim) Throw(p, true);
    }
    co_await tl::WaitForSeconds{rockTimer};
    if (Respawning()) break;
  }
}

tl::Routine SpawnableObjectLavaRocks::RandomRocks() {
  co_await tl::WaitForSeconds{kRandomStart};
  // Mirrors the random X for the surf side: a draw of 4 becomes −4 when riding toward −X.
  const float d = static_cast<float>(Direction());
  LevelRandom& random = LevelRandom::Get();
  for (int i = 0; i < randomRockCount; ++i) {
    const float x = random.Range(kRandomNearX, kRandomFarX) * d;
    const float y = random.Range(kRandomLowY, kRandomHighY);
    Throw({x, y, 0.f}, false);
    ++curRockCount;
    co_await tl::WaitForSeconds{kRandomGap};
    if (Respawning()) break;
  }
  if (Respawning()) {
    // A respawn cuts the loop short, so the count is filled up here; otherwise the check below
    // would return and the world would stay stopped.
    curRockCount = randomRockCount;
    tl::Routine back = WaitOutRespawn();
    co_await back;
  }
  if (curRockCount < randomRockCount) co_return;
  co_await tl::WaitForSeconds{kEndSeconds};
  Report(kMissionKey, 0);
  // The mountain is set going before the world is released.
  if (ObstacleFowardMove* mountain = lavaMountainGO.Get()) mountain->canMoveForward = true;
  SetBossStatus(false);
}

void SpawnableObjectLavaRocks::Throw(glm::vec3 target, bool marked) {
  tl::GameObject* rockTemplate = lavaRockGO.Get();
  if (!rockTemplate) return;
  // From the boss body: the part is already laid out for the surf side, so its own place serves.
  const tl::Transform* body = GetBossParentTrans();
  // The copies are children of the part but are placed in world coordinates, so the target can be
  // used as given.
  tl::GameObject* rock = tl::Instantiate(rockTemplate, transform());
  rock->transform()->SetPosition(body ? body->position() : transform()->position());
  // glm takes w first, so this is the identity rotation.
  rock->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  rock->SetActive(true);
  tl::GameObject* shadow = nullptr;
  if (tl::GameObject* shadowTemplate = rockShadow.Get()) {
    shadow = tl::Instantiate(shadowTemplate, transform());
    shadow->transform()->SetPosition({target.x, target.y, 0.f});
    shadow->SetActive(true);
  }
  auto* flight = rock->GetComponent<LavaRockMovement>();
  if (!flight) return;
  tl::GameObject* indicator = nullptr;
  // Random rocks come with marked false and get a shadow but no warning.
  if (tl::GameObject* indicatorTemplate = blinkIndicator.Get(); indicatorTemplate && marked) {
    indicator = tl::Instantiate(indicatorTemplate, transform());
    indicator->transform()->SetPosition({target.x - offsetVal, target.y, target.z});
    indicator->SetActive(true);
  }
  if (indicator) {
    tl::GameObject* mark = indicator->transform()->childCount() > 0 ? indicator->transform()->GetChild(0)->gameObject() : nullptr;
    // The flight gets the indicator and its first child, the mark, along with the shadow; the mark
    // is null if the indicator has no child.
    flight->SetTargetPos({target.x, target.y}, indicator, mark, shadow);
  } else {
    flight->SetTargetPos({target.x, target.y}, shadow);
  }
}

void SpawnableObjectLavaRocks::RestoreCamera() {
  // The tweens are stopped before the values are put back, or they would overwrite them. Calling
  // this twice does no harm: the offset is then zero and zoomed_ is false.
  shakeFade_.Kill();
  zoom_.Kill();
  SetShakeOffset(glm::vec3(0.f));
  shake = false;
  // zoomed_ is cleared once the zoom back completes, so a size set by other code after that isn't
  // overwritten.
  if (tl::Camera* c = cam.Get(); c && zoomed_) c->orthographicSize = startSize_;
  zoomed_ = false;
}

void SpawnableObjectLavaRocks::OnDisable() {
  RestoreCamera();
  SpawnableObjectBoss::OnDisable();
}

void SpawnableObjectLavaRocks::Finish() {
  if (finished_) return;
  // The camera is put back while the part is still active, before the base deactivates and
  // releases it.
  RestoreCamera();
  SpawnableObjectBoss::Finish();
}
