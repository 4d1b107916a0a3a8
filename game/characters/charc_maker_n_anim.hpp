#pragma once
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/anim/animator_controller.hpp"
#include "engine/core/component.hpp"
#include "engine/core/random.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/characters/character_asset_source.hpp"
#include "game/common/char_details.hpp"
#include "game/frame/hub_interfaces.hpp"

class CharacterRefTransHolder;
class NftCharacMaker;

/// Animator layers of the character controllers.
enum class AnimLayerEnum : int { Base = 0, Hair = 1, Mouth = 2, MEyes = 3, FEyes = 4 };

/// Owns one displayed character: loads the base body and the surfboard, drives the builder from a
/// `CharDetails` record, then places and animates the finished character for the lobby, the
/// profile, the run, the result screen or the screenshot rig. Main thread only.
class CharcMakerNAnim : public tl::Component, public ICharacterPresenter {
 public:
  enum class PlayerIn : int { NONE = 0, LOBBY = 1, PROFILE = 2, GAMEPLAY = 3, RESULT = 4, SCREENSHOT = 5 };
  using StatusCallback = std::function<void(bool)>;

  static void Describe(tl::FieldSet<CharcMakerNAnim>& f);

  /// The record of the character built or being built.
  CharDetails char_board_details;
  std::shared_ptr<const tl::AnimatorController> LobbyController;
  std::shared_ptr<const tl::AnimatorController> InGameController;
  tl::Ref<tl::Transform> boardHolder;
  tl::Ref<tl::Transform> dummyTransParent;
  tl::Ref<tl::GameObject> boardShadow;
  /// How many animations of each kind the content has: x for male, y for female.
  glm::vec2 landingAnimIds{3.f, 3.f};
  glm::vec2 profileAnimIds{4.f, 4.f};
  glm::vec2 resultAnimIds{12.f, 12.f};
  std::vector<int> landingAnimIdList;
  std::vector<int> profileAnimIdList;
  std::vector<int> resultAnimIdList;
  /// The lobby's presenter (the one of the run and the result screen too) hands itself to the run
  /// hub as its selected character when it starts; the profile screen's does not.
  bool isSelectedCharacter = false;
  /// Draws the animation ids; the engine's seeded source unless a test sets another.
  tl::RandomSource* random = nullptr;

  CharcMakerNAnim();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // ICharacterPresenter
  void CreatePlayer(const CharDetails& details, tl::Transform* parentTrans, std::function<void(bool)> status) override;
  tl::GameObject* characterObj() const override { return characterObj_.Get(); }
  void ToggleCharacterOnPause(bool setActive) override;

  void CreatePlayerInLobby(const CharDetails& details, tl::Transform* parentTrans, StatusCallback status);
  void CreatePlayerInProfile(const CharDetails& details, tl::Transform* parentTrans, StatusCallback status);
  void CreatePlayerForSS(const CharDetails& details, tl::Transform* parentTrans, StatusCallback status);

  void SetPlayerToLobby(tl::Transform* parentTrans);
  void SetPlayerToProfile(tl::Transform* parentTrans);
  void SetPlayerToResult(tl::Transform* parentTrans);
  void SetPlayerToSS(tl::Transform* parentTrans);
  void SetPlayerToInGame(tl::Transform* parentTrans, tl::Transform* parentBoardTrans);
  /// Stands the board on `boardHolder`.
  void SetBoardOnHolderPos();
  /// Plants the board in the lobby: the holder turned to the on-sand angle, the board on it and its
  /// shadow shown (a landing that plants it, or its board event).
  void PlantBoard();

  /// Forgets the character: releases the base body (and the merged character with it) and the
  /// board; a build in progress is abandoned without a status callback.
  void clearData();
  void CloneData(CharcMakerNAnim& other);
  void SetAnimLayerWeight(AnimLayerEnum layer, float weight);

  CharacterRefTransHolder* characterRefPoints() const { return characterRefPoints_.Get(); }
  tl::GameObject* boardObj() const { return boardObj_.Get(); }
  tl::Animator* charcAnimator() const { return charcAnimator_.Get(); }
  PlayerIn playerIn() const { return playerIn_; }
  const std::shared_ptr<const tl::AnimatorController>& GetLobbyController() const { return LobbyController; }
  const std::shared_ptr<const tl::AnimatorController>& GetInGameController() const { return InGameController; }
  /// True from the start of a build until its status is known.
  bool isBuilding() const { return building_; }

 private:
  struct Waiter {
    StatusCallback status;
    tl::Ref<tl::Transform> parent;
  };
  tl::Routine LoadRoutine(std::uint64_t generation);
  void OnBuilt(tl::GameObject* character, std::uint64_t generation);
  void OnBuildFailed(std::uint64_t generation);
  void ApplyPose(tl::Transform* parentTrans);
  void CommonStart(tl::Transform* parentTrans, bool showBoard, bool resetPlacement);
  void EyesAndMouth();
  tl::RandomSource& RandomSourceInUse();

  tl::Ref<tl::GameObject> characterObj_;
  tl::Ref<CharacterRefTransHolder> characterRefPoints_;
  tl::Ref<tl::GameObject> boardObj_;
  tl::Ref<tl::Animator> charcAnimator_;
  tl::Ref<NftCharacMaker> charMaker_;
  PlayerIn playerIn_ = PlayerIn::NONE;
  CharacterAssetSource::InstanceHandle baseBodyHandle_;
  CharacterAssetSource::InstanceHandle boardHandle_;
  tl::RoutineHandle loading_;
  std::uint64_t generation_ = 0;
  bool building_ = false;
  std::vector<Waiter> waiters_;

  int IsIdle = 0, Mirror = 0, Gender = 0, IsResult = 0, Result = 0, IsLanding = 0, Landing = 0, IsProfile = 0,
      Profile = 0, Eyes = 0, Mouth = 0;
};
