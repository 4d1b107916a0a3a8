/*
 * Turns a base body and a set of part indices into one merged character through a chain of
 * asynchronous steps. SetUpBaseBody comes first, then the index fields and body flags, then
 * InitCharacterCreate, which builds the asset keys and starts BuildRoutine. Finished parts pass
 * through OnPartInstantiated to CopyPartMeshes, and CombineMeshes ends the chain. A failed merge
 * is cleared away and started again until the retries are used up. The attempt number ties a
 * completion to the build that asked for it. After a success the material handles stay held until
 * RemoveCharMaker, since the merged mesh still draws with them.
 */
#include "game/characters/nft_charac_maker.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/mesh/skeleton_binding.hpp"
#include "engine/platform/log.hpp"
#include "game/characters/character_asset_keys.hpp"
#include "game/characters/character_ref_trans_holder.hpp"
#include "game/characters/skinned_mesh_merge.hpp"

TL_REGISTER_COMPONENT(NftCharacMaker);

namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Replaces slot 0 and leaves further slots alone. The number of materials therefore changes only
// for an empty list, which matters because the merge drops a renderer whose material count differs
// from its sub-mesh count.
void SetFirstMaterial(tl::SkinnedMeshRenderer& renderer, const std::shared_ptr<tl::Material>& material) {
  if (renderer.sharedMaterials.empty()) {
    renderer.sharedMaterials.push_back(material);
  } else {
    renderer.sharedMaterials.front() = material;
  }
}

}  // namespace

void NftCharacMaker::Describe(tl::FieldSet<NftCharacMaker>& f) {
  f.Field("legacyAnimationSupport", &NftCharacMaker::legacyAnimationSupport)
      .Field("compatibilityMode", &NftCharacMaker::compatibilityMode)
      .Field("combineInactives", &NftCharacMaker::combineInactives)
      .Field("retryAttempt", &NftCharacMaker::retryAttempt)
      .Field("retryAttemptDelay", &NftCharacMaker::retryAttemptDelay);
}

NftCharacMaker::NftCharacMaker() {
  assetRefKeys.reserve(10);
  dynamicAssetsRenderer.reserve(10);
  bodySkinMeshRenderer.reserve(15);
}

// Can be run again on the same root: the builder and the holder are reused if present, and the
// references are looked up afresh. A mesh that is not found leaves a null reference, which
// ApplyBodyFlag skips.
NftCharacMaker* NftCharacMaker::SetUpBaseBody(tl::GameObject& root, int gender) {
  auto* maker = root.GetComponent<NftCharacMaker>();
  if (!maker) maker = root.AddComponent<NftCharacMaker>();
  tl::Transform* rootTransform = root.transform();
  auto find = [&](BaseBodyMesh mesh) -> tl::SkinnedMeshRenderer* {
    tl::Transform* t = rootTransform->FindDeep(CharacterAssetKeys::BaseBodyMeshName(gender, mesh));
    return t ? t->gameObject()->GetComponent<tl::SkinnedMeshRenderer>() : nullptr;
  };
  using M = BaseBodyMesh;
  maker->genderIndex = gender;
  maker->mNeck = find(M::Neck);
  maker->mChest = find(M::Chest);
  maker->mHead = find(M::Head);
  maker->mFace = find(M::Face);
  maker->mArmLeft = find(M::ArmLeft);
  maker->mArmRight = find(M::ArmRight);
  maker->mHandLeft = find(M::HandLeft);
  maker->mHandRight = find(M::HandRight);
  maker->mShoulderLeft = find(M::ShoulderLeft);
  maker->mShoulderRight = find(M::ShoulderRight);
  maker->mTights = find(M::Tights);
  maker->mLegs = find(M::Legs);
  maker->mFoot = find(M::Foot);
  // The skeleton is the root bone of the first of head, chest and neck that has one; the model's
  // root transform stands in when none does. This has to run before the body flags, which may
  // destroy those meshes.
  tl::Transform* skeleton = rootTransform;
  for (auto* mesh : {maker->mHead.Get(), maker->mChest.Get(), maker->mNeck.Get()}) {
    if (mesh && mesh->rootBone) {
      skeleton = mesh->rootBone.Get();
      break;
    }
  }
  maker->baseSkeleton = skeleton;

  auto* holder = root.GetComponent<CharacterRefTransHolder>();
  if (!holder) holder = root.AddComponent<CharacterRefTransHolder>();
  holder->leftGrabHolder = rootTransform->FindDeep("leftGrabHolder");
  holder->leftRunHolder = rootTransform->FindDeep("leftRunHolder");
  holder->rightGrabHolder = rootTransform->FindDeep("rightGrabHolder");
  holder->rightRunHolder = rootTransform->FindDeep("rightRunHolder");
  holder->skateHolder = rootTransform->FindDeep("skateHolder");
  return maker;
}

void NftCharacMaker::ApplyBodyFlag(const tl::Ref<tl::SkinnedMeshRenderer>& mesh, bool keep, bool takesSkin) {
  tl::SkinnedMeshRenderer* renderer = mesh.Get();
  if (!renderer) return;
  if (!keep) {
    tl::Destroy(renderer->gameObject());
  } else if (takesSkin) {
    // The list is read when the build loads the skin material, so flags must be set before then.
    // It outlives a failed attempt, because the kept body meshes need the skin again on the retry.
    bodySkinMeshRenderer.push_back(mesh);
  }
}

void NftCharacMaker::InitCharacterCreate(tl::Transform* parent, std::function<void(tl::GameObject*)> onCompleted,
                                         std::function<void(const std::string&)> onError) {
  assets = &CharacterAssetSource::Of(tl::Engine::Current());
  OnCompletedAction = std::move(onCompleted);
  OnErrorAction = std::move(onError);
  parentTrans = parent;
  assetRefKeys.clear();
  dynamicAssetsRenderer.clear();

  CharacterPartIndices indices;
  indices.topDress = topDressIndex;
  indices.bottomDress = bottomDressIndex;
  indices.back = backIndex;
  indices.head = headIndex;
  indices.hair = hairIndex;
  indices.hand = handIndex;
  indices.face = faceIndex;
  indices.glass = glassIndex;
  indices.leg = legIndex;
  indices.ornament = ornamnetIndex;
  indices.claw = clawIndex;
  indices.eyes = eyesIndex;
  // The keys are fixed here and a retry loads the same list, so index changes made after this call
  // do not alter which parts are loaded.
  assetRefKeys = CharacterAssetKeys::BuildList(genderIndex, indices);
  StartBuild(false);
}

void NftCharacMaker::StartBuild(bool retry) {
  // An inactive builder borrows the asset source's host to run the routine. The host is remembered
  // in `routineHost` because stopping has to go to the same component that started it.
  tl::Component* host = gameObject()->activeInHierarchy() ? static_cast<tl::Component*>(this) : assets->RoutineHost();
  // Raised before the routine is created, so the routine carries the new number and completions of
  // the attempt before it no longer match.
  ++attemptId;
  routineHost = host;
  buildRoutine = host ? host->StartRoutine(BuildRoutine(retry, attemptId)) : tl::RoutineHandle{};
  if (!buildRoutine) {
    tl::Log::Error("The character build has nothing to run on: its object is inactive and there is no asset gateway");
  }
}

tl::Routine NftCharacMaker::BuildRoutine(bool retry, std::uint64_t attempt) {
  co_await tl::WaitForSeconds(retry ? retryAttemptDelay : kStepDelay);
  // Counted when the retry really begins, after its delay, and not when the failure is handled.
  if (retry) ++retryCount;
  pendingHandles.clear();

  if (bodyMatIndex > 0) {
    bodyMatOp = assets->LoadMaterialAsync(CharacterAssetKeys::SkinMaterial(genderIndex, bodyMatIndex));
    auto skin = bodyMatOp;
    // An invalid handle counts as finished too; otherwise a released one would hold the routine
    // here for good.
    auto skinDone = [skin] { return skin.IsDone() || !skin.IsValid(); };
    co_await tl::WaitUntil(skinDone);
    // A skin that fails to load is no build error: the body meshes keep the materials they have
    // and the build goes on.
    if (skin.Status() == tl::AsyncOperationStatus::Succeeded && skin.Result()) {
      for (const auto& mesh : bodySkinMeshRenderer) {
        if (tl::SkinnedMeshRenderer* r = mesh.Get()) SetFirstMaterial(*r, skin.Result());
      }
    }
  }

  // Kept apart from `pendingHandles`, which may also gain the claw material. Releasing through
  // this list gives back the part instances and leaves that material loaded for the merged mesh.
  std::vector<CharacterAssetSource::InstanceHandle> parts;
  tl::Ref<NftCharacMaker> self(this);
  for (const std::string& key : assetRefKeys) {
    CharacterAssetSource::InstanceHandle part = assets->InstantiateAsync(key, parentTrans.Get());
    parts.push_back(part);
    pendingHandles.push_back(part);
    // The callback holds a reference that can turn null instead of a bare `this`, as a part may
    // finish loading after the builder is destroyed.
    part.AddCompleted([self, key, attempt](const CharacterAssetSource::InstanceHandle& done) {
      if (NftCharacMaker* maker = self.Get()) maker->OnPartInstantiated(key, done, attempt);
    });
  }
  // The claw material joins the pending list from a part's completion, so the test reads it anew.
  auto allDone = [this] {
    return std::all_of(pendingHandles.begin(), pendingHandles.end(),
                       [](const auto& h) { return h.IsDone() || !h.IsValid(); });
  };
  co_await tl::WaitUntil(allDone);

  // By now the meshes to keep have been copied under the builder and bound to the base skeleton,
  // so the instances can go. Releasing them before the wait above ended would leave nothing to
  // copy.
  for (auto& part : parts) {
    tl::AsyncOperationHandle<> untyped = part;
    ReleaseHandle(untyped);
  }
  pendingHandles.clear();
  co_await tl::WaitForSeconds(kStepDelay);
  CombineMeshes();
}

void NftCharacMaker::OnPartInstantiated(const std::string& key, const CharacterAssetSource::InstanceHandle& handle,
                                        std::uint64_t attempt) {
  // A part that failed or belongs to an older attempt is passed over without an error; the
  // character is then built without it. For example, a completion carrying attempt 1 does nothing
  // once `attemptId` is 2.
  if (attempt != attemptId || handle.Status() != tl::AsyncOperationStatus::Succeeded) return;
  tl::GameObject* instance = handle.Result().Get();
  if (!instance) return;
  std::vector<tl::SkinnedMeshRenderer*> renderers = instance->GetComponentsInChildren<tl::SkinnedMeshRenderer>(false);
  const std::string instanceName = instance->name();

  // Without a claw material, even a claw part is copied whole and the three include flags are not
  // consulted. With one, just the nails whose flag is set are copied, and that waits for the
  // material.
  if (!Contains(key, CharacterAssetKeys::kClawsPartMarker) || clawMatIndex <= 0) {
    CopyPartMeshes(renderers, instanceName);
    return;
  }
  nailMeshes.clear();
  for (tl::SkinnedMeshRenderer* r : renderers) {
    const std::string& name = r->gameObject()->name();
    if ((Contains(name, CharacterAssetKeys::kFootNailMarker) && includeFootNails) ||
        (Contains(name, CharacterAssetKeys::kHandNailLeftMarker) && includeHNailsLeft) ||
        (Contains(name, CharacterAssetKeys::kHandNailRightMarker) && includeHNailsRight)) {
      nailMeshes.push_back(r);
    }
  }
  tl::AsyncOperationHandle<> previous = clawsMatOp;
  ReleaseHandle(previous);
  clawsMatOp = assets->LoadMaterialAsync(CharacterAssetKeys::ClawMaterial(genderIndex, clawMatIndex));
  // Joining the pending list makes BuildRoutine wait for the material, so the part instance that
  // owns the nail meshes is still there when they are copied.
  pendingHandles.push_back(clawsMatOp);
  tl::Ref<NftCharacMaker> self(this);
  clawsMatOp.AddCompleted([self, attempt, instanceName](const CharacterAssetSource::MaterialHandle& material) {
    NftCharacMaker* maker = self.Get();
    if (!maker || attempt != maker->attemptId) return;
    std::vector<tl::SkinnedMeshRenderer*> nails;
    for (const auto& nail : maker->nailMeshes) {
      if (tl::SkinnedMeshRenderer* r = nail.Get()) nails.push_back(r);
    }
    // If the material fails, the nails are still copied, with the materials they came with.
    if (material.Status() == tl::AsyncOperationStatus::Succeeded && material.Result()) {
      for (tl::SkinnedMeshRenderer* r : nails) SetFirstMaterial(*r, material.Result());
    }
    maker->CopyPartMeshes(nails, instanceName);
  });
}

void NftCharacMaker::CopyPartMeshes(const std::vector<tl::SkinnedMeshRenderer*>& sources,
                                    const std::string& instanceName) {
  for (const tl::SkinnedMeshRenderer* source : sources) {
    // The copy is made a child of the builder because the merge finds its sources by searching
    // below that object.
    tl::GameObject* copy = tl::CreateGameObject(instanceName, transform());
    auto* renderer = copy->AddComponent<tl::SkinnedMeshRenderer>();
    renderer->sharedMesh = source->sharedMesh;
    renderer->bones = source->bones;
    renderer->rootBone = source->rootBone;
    renderer->sharedMaterials = source->sharedMaterials;
    renderer->updateWhenOffscreen = true;
    renderer->castShadows = false;
    // Bound to the base skeleton now: the part's own skeleton goes with its instance.
    if (tl::Transform* skeleton = baseSkeleton.Get()) {
      // A mesh that cannot be bound costs the character that one mesh: its copy is destroyed and
      // the loop goes on with the next.
      if (auto refused = tl::BindToSkeleton(*renderer, *skeleton)) {
        tl::Log::Error(*refused);
        tl::Destroy(copy);
        continue;
      }
    }
    dynamicAssetsRenderer.push_back(renderer);
  }
}

void NftCharacMaker::CombineMeshes() {
  SkinnedMeshMerge::Settings settings;
  settings.combineInactives = combineInactives;
  settings.compatibilityMode = compatibilityMode;
  settings.maxVerticesFor16Bits = MAX_VERTICES_FOR_16BITS_MESH;
  const SkinnedMeshMerge::Result result =
      SkinnedMeshMerge::Merge(*gameObject(), dynamicAssetsRenderer, gameObjectsToIgnore, baseSkeleton.Get(), settings);
  if (!result.ok()) {
    OnErrorOccurred(result.error);
    return;
  }
  if (OnCompletedAction) OnCompletedAction(gameObject());
}

// With `retryAttempt` at 1, the first failure finds `retryCount` 0 and starts again, which raises
// it to 1; the second finds 1 >= 1 and reports the error.
void NftCharacMaker::OnErrorOccurred(const std::string& message) {
  if (tl::Component* host = routineHost.Get()) host->StopRoutine(buildRoutine);
  buildRoutine = {};
  if (retryCount >= retryAttempt) {
    // The local copy keeps the function alive while it runs, even if the callback replaces the
    // member.
    auto onError = OnErrorAction;
    if (onError) onError(message);
    RemoveCharMaker();
    return;
  }
  // Must come before the new build: copies left from the failed attempt would be merged along with
  // the new ones.
  ClearAttempt();
  StartBuild(true);
}

void NftCharacMaker::ClearAttempt() {
  for (const auto& copy : dynamicAssetsRenderer) {
    if (tl::SkinnedMeshRenderer* r = copy.Get()) tl::Destroy(r->gameObject());
  }
  dynamicAssetsRenderer.clear();
  nailMeshes.clear();
  for (auto& handle : pendingHandles) ReleaseHandle(handle);
  pendingHandles.clear();
  // ReleaseHandle takes an untyped handle by reference, so it clears these local copies; the typed
  // members have to be reset separately below.
  tl::AsyncOperationHandle<> skin = bodyMatOp, claws = clawsMatOp;
  ReleaseHandle(skin);
  ReleaseHandle(claws);
  bodyMatOp = {};
  clawsMatOp = {};
}

// Clearing the handle makes a second call on the same variable do nothing, but other copies of it
// are not touched. `assets` is null until InitCharacterCreate has run.
void NftCharacMaker::ReleaseHandle(tl::AsyncOperationHandle<>& handle) {
  if (assets && handle.IsValid()) assets->Release(handle);
  handle = {};
}

void NftCharacMaker::RemoveCharMaker() {
  if (tl::Component* host = routineHost.Get()) host->StopRoutine(buildRoutine);
  buildRoutine = {};
  // From here on no completion matches the current attempt, so a part or claw material that
  // arrives late is ignored.
  ++attemptId;
  // Parts still loading are given back too, so none turns up after the build was abandoned.
  for (auto& handle : pendingHandles) {
    // The two materials are released once below; giving them back here as well would release the
    // claw material twice.
    if (handle != bodyMatOp && handle != clawsMatOp) ReleaseHandle(handle);
  }
  pendingHandles.clear();
  tl::AsyncOperationHandle<> skin = bodyMatOp, claws = clawsMatOp;
  ReleaseHandle(skin);
  ReleaseHandle(claws);
  bodyMatOp = {};
  clawsMatOp = {};
  dynamicAssetsRenderer.clear();
  nailMeshes.clear();
}

void NftCharacMaker::OnDestroy() { RemoveCharMaker(); }
