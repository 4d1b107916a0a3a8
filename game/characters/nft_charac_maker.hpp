#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/characters/character_asset_source.hpp"

namespace tl {
class GameObject;
class Transform;
}  // namespace tl

/// The builder on the root of a base body: loads the skin material, instantiates every part of the
/// build list, copies the parts' skinned meshes onto the base skeleton, releases the part instances
/// and merges everything into one skinned mesh, with one retry. The outcome arrives through
/// `OnCompletedAction` (with the builder's object) or `OnErrorAction` (with the message).
///
/// Main thread only. The base body's owner (the presenter) destroys the builder with it.
class NftCharacMaker : public tl::Component {
 public:
  static void Describe(tl::FieldSet<NftCharacMaker>& f);

  static constexpr int MAX_VERTICES_FOR_16BITS_MESH = 50000;
  static constexpr float kStepDelay = 0.1f;  // s, before loading and before merging

  std::function<void(tl::GameObject*)> OnCompletedAction;
  std::function<void(const std::string&)> OnErrorAction;

  bool legacyAnimationSupport = false;
  bool compatibilityMode = true;
  bool combineInactives = false;

  tl::Ref<tl::SkinnedMeshRenderer> mHead, mNeck, mChest, mFace, mHandLeft, mHandRight, mShoulderLeft, mShoulderRight,
      mArmLeft, mArmRight, mLegs, mFoot, mTights;
  /// Where the copied parts are bound by joint name: the base body's skeleton root.
  tl::Ref<tl::Transform> baseSkeleton;
  std::vector<tl::Ref<tl::GameObject>> gameObjectsToIgnore;

  std::vector<std::string> assetRefKeys;
  std::vector<tl::Ref<tl::SkinnedMeshRenderer>> dynamicAssetsRenderer;
  std::vector<tl::Ref<tl::SkinnedMeshRenderer>> bodySkinMeshRenderer;

  int genderIndex = 1;
  int topDressIndex = 0;
  int bottomDressIndex = 0;
  int backIndex = 0;
  int faceIndex = 0;
  int glassIndex = 0;
  int headIndex = 0;
  int hairIndex = 0;
  int handIndex = 0;
  int legIndex = 0;
  int bodyMatIndex = -1;
  int eyesIndex = 0;
  int mouthIndex = 0;
  int clawIndex = -1;
  int clawMatIndex = -1;
  int ornamnetIndex = 0;
  bool includeHNailsLeft = false;
  bool includeHNailsRight = false;
  bool includeFootNails = false;

  int retryCount = 0;
  int retryAttempt = 1;
  float retryAttemptDelay = 2.0f;  // s

  CharacterAssetSource::MaterialHandle bodyMatOp;
  CharacterAssetSource::MaterialHandle clawsMatOp;

  NftCharacMaker();

  /// Makes an instantiated base-body model the template the builder expects: the builder with its
  /// thirteen meshes (found by name, G + "_Neck" ...) and skeleton, and the attach points.
  static NftCharacMaker* SetUpBaseBody(tl::GameObject& root, int gender);

  // Base-body flags, acting at once: true keeps the mesh (and lists it for the skin material, except
  // the face), false removes its object.
  void removeNeck(bool keep) { ApplyBodyFlag(mNeck, keep, true); }
  void removeChest(bool keep) { ApplyBodyFlag(mChest, keep, true); }
  void removeHead(bool keep) { ApplyBodyFlag(mHead, keep, true); }
  void removeFace(bool keep) { ApplyBodyFlag(mFace, keep, false); }
  void removeShoulderLeft(bool keep) { ApplyBodyFlag(mShoulderLeft, keep, true); }
  void removeShoulderRight(bool keep) { ApplyBodyFlag(mShoulderRight, keep, true); }
  void removeArmLeft(bool keep) { ApplyBodyFlag(mArmLeft, keep, true); }
  void removeArmRight(bool keep) { ApplyBodyFlag(mArmRight, keep, true); }
  void removeHandLeft(bool keep) { ApplyBodyFlag(mHandLeft, keep, true); }
  void removeHandRight(bool keep) { ApplyBodyFlag(mHandRight, keep, true); }
  void removeTights(bool keep) { ApplyBodyFlag(mTights, keep, true); }
  void removeFoot(bool keep) { ApplyBodyFlag(mFoot, keep, true); }
  void removeLegs(bool keep) { ApplyBodyFlag(mLegs, keep, true); }

  tl::SkinnedMeshRenderer* GetHead() const { return mHead.Get(); }
  tl::SkinnedMeshRenderer* GetNeck() const { return mNeck.Get(); }
  tl::SkinnedMeshRenderer* GetChest() const { return mChest.Get(); }
  tl::SkinnedMeshRenderer* GetFace() const { return mFace.Get(); }
  tl::SkinnedMeshRenderer* GetHandLeft() const { return mHandLeft.Get(); }
  tl::SkinnedMeshRenderer* GetHandRight() const { return mHandRight.Get(); }
  tl::SkinnedMeshRenderer* GetShoulderLeft() const { return mShoulderLeft.Get(); }
  tl::SkinnedMeshRenderer* GetShoulderRight() const { return mShoulderRight.Get(); }
  tl::SkinnedMeshRenderer* GetArmLeft() const { return mArmLeft.Get(); }
  tl::SkinnedMeshRenderer* GetArmRight() const { return mArmRight.Get(); }
  tl::SkinnedMeshRenderer* GetLegs() const { return mLegs.Get(); }
  tl::SkinnedMeshRenderer* GetFoot() const { return mFoot.Get(); }
  tl::SkinnedMeshRenderer* GetTights() const { return mTights.Get(); }
  const std::vector<tl::Ref<tl::GameObject>>& GetGameObjectsToIgnore() const { return gameObjectsToIgnore; }

  /// Starts a build; the outcome arrives through one of the two callbacks.
  void InitCharacterCreate(tl::Transform* parentTrans, std::function<void(tl::GameObject*)> onCompleted,
                           std::function<void(const std::string&)> onError);
  /// Ends the builder's work: no callback arrives afterwards, and the material handles go back.
  void RemoveCharMaker();

  /// Merges the kept body meshes and the copies into one skinned mesh under this object; ends in
  /// the completion callback or the error handling.
  void CombineMeshes();

  void OnDestroy() override;

 private:
  void ApplyBodyFlag(const tl::Ref<tl::SkinnedMeshRenderer>& mesh, bool keep, bool takesSkin);
  void StartBuild(bool retry);
  tl::Routine BuildRoutine(bool retry, std::uint64_t attempt);
  void OnPartInstantiated(const std::string& key, const CharacterAssetSource::InstanceHandle& handle,
                          std::uint64_t attempt);
  void CopyPartMeshes(const std::vector<tl::SkinnedMeshRenderer*>& sources, const std::string& instanceName);
  void OnErrorOccurred(const std::string& message);
  /// Removes what a failed attempt left: its copies, its part instances and its material handles.
  void ClearAttempt();
  void ReleaseHandle(tl::AsyncOperationHandle<>& handle);

  tl::Ref<tl::Transform> parentTrans;
  CharacterAssetSource* assets = nullptr;
  tl::Ref<tl::Component> routineHost;
  tl::RoutineHandle buildRoutine;
  /// Names the current attempt; completions of an earlier attempt (or after removal) change nothing.
  std::uint64_t attemptId = 0;
  std::vector<tl::AsyncOperationHandle<>> pendingHandles;
  std::vector<tl::Ref<tl::SkinnedMeshRenderer>> nailMeshes;
};
