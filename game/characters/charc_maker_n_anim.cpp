/*
 * Builds a character with its board from a set of details and poses the pair for the lobby,
 * profile, result, screenshot or gameplay. A CreatePlayer call records the wanted pose in
 * playerIn_, then LoadRoutine loads body and board, fills in the body's NftCharacMaker and starts
 * its build, which ends in OnBuilt or OnBuildFailed. Requests wait in waiters_ until that outcome,
 * and ApplyPose then places the character. generation_ ties the steps together: clearData raises
 * it, so a late result of an abandoned build is ignored. The pose methods can also be called
 * directly once a character exists.
 */
#include "game/characters/charc_maker_n_anim.hpp"

#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/resources.hpp"
#include "game/characters/character_anim_pool.hpp"
#include "game/characters/character_asset_keys.hpp"
#include "game/characters/character_ref_trans_holder.hpp"
#include "game/characters/nft_charac_maker.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/main_menu_hooks.hpp"

TL_REGISTER_COMPONENT(CharcMakerNAnim);

namespace {

constexpr int kBoardOnSandLandingId = 2;  // this landing plants the board at once
constexpr int kScreenshotLandingId = 3;
const glm::vec3 kBoardOnSandRotation{-100.f, -36.f, -192.f};   // degrees
const glm::vec3 kBoardInHandRotation{-100.f, -191.f, -192.f};  // degrees

void ResetPlacement(tl::Transform* t) {
  if (!t) return;
  t->SetLocalPosition(glm::vec3(0.f));
  t->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  t->SetLocalScale(glm::vec3(1.f));
}

// An invalid handle counts as done, because a wait on it would otherwise never end; the status
// check after the waits then decides the outcome.
bool Done(const tl::AsyncOperationHandle<>& h) { return h.IsDone() || !h.IsValid(); }

constexpr const char* kLobbyControllerPath = "characters/LobbyController";
constexpr const char* kInGameControllerPath = "characters/InGameController";

}  // namespace

void CharcMakerNAnim::Describe(tl::FieldSet<CharcMakerNAnim>& f) {
  f.Ref("boardHolder", &CharcMakerNAnim::boardHolder)
      .Ref("dummyTransParent", &CharcMakerNAnim::dummyTransParent)
      .Ref("boardShadow", &CharcMakerNAnim::boardShadow)
      .Field("landingAnimIds", &CharcMakerNAnim::landingAnimIds)
      .Field("profileAnimIds", &CharcMakerNAnim::profileAnimIds)
      .Field("resultAnimIds", &CharcMakerNAnim::resultAnimIds)
      .Field("isSelectedCharacter", &CharcMakerNAnim::isSelectedCharacter);
}

// The parameter names are hashed once here, and the pose methods pass the stored values to the
// animator.
CharcMakerNAnim::CharcMakerNAnim() {
  IsIdle = tl::Animator::StringToHash("IsIdle");
  Mirror = tl::Animator::StringToHash("Mirror");
  Gender = tl::Animator::StringToHash("Gender");
  IsResult = tl::Animator::StringToHash("IsResult");
  Result = tl::Animator::StringToHash("Result");
  IsLanding = tl::Animator::StringToHash("IsLanding");
  Landing = tl::Animator::StringToHash("Landing");
  IsProfile = tl::Animator::StringToHash("IsProfile");
  Profile = tl::Animator::StringToHash("Profile");
  Eyes = tl::Animator::StringToHash("Eyes");
  Mouth = tl::Animator::StringToHash("Mouth");
}

namespace {

// Gives null when there is no engine, no resource service or no text at the path. Text that is
// found but cannot be parsed is also logged.
std::shared_ptr<const tl::AnimatorController> LoadController(const char* path) {
  const tl::Engine* engine = tl::Engine::TryCurrent();
  const tl::Resources* resources = engine ? engine->Service<tl::Resources>() : nullptr;
  const std::optional<std::string> text = resources ? resources->Load(path) : std::nullopt;
  if (!text) return nullptr;
  tl::AnimatorController::Load load = tl::AnimatorController::FromJson(*text);
  if (!load) tl::Log::Error("The animator controller ", path, " cannot be read: ", load.message);
  return load.controller;
}

}  // namespace

void CharcMakerNAnim::Awake() {
  // The scene may hand the controllers in; otherwise they are the build's resources.
  if (!LobbyController) LobbyController = LoadController(kLobbyControllerPath);
  if (!InGameController) InGameController = LoadController(kInGameControllerPath);
  char_board_details = CharDetails{};
  landingAnimIdList.clear();
  profileAnimIdList.clear();
  resultAnimIdList.clear();
}

void CharcMakerNAnim::Start() {
  // Only the presenter marked as selected registers itself with the hub and the menu; others in
  // the scene must not replace it.
  if (!isSelectedCharacter || !GameManager::instance) return;
  GameManager::instance->selectedCharcMakerNAnim.Set(this, gameObject());
  // The main menu poses the lobby character whenever it shows.
  tl::Ref<CharcMakerNAnim> self(this);
  // The hook may outlive this component, so it captures a Ref and tests it on each call. The
  // landing set is looked up at call time too, which lets it appear or change after Start.
  MainMenuHooks::setPlayerToLobby = [self] {
    GameManager* hub = GameManager::instance;
    tl::GameObject* set = hub ? hub->landingObjects.Get() : nullptr;
    if (self && set) self->SetPlayerToLobby(set->transform());
  };
}

void CharcMakerNAnim::OnDestroy() { clearData(); }

tl::RandomSource& CharcMakerNAnim::RandomSourceInUse() { return random ? *random : tl::Random::Source(); }

void CharcMakerNAnim::CreatePlayerInLobby(const CharDetails& details, tl::Transform* parentTrans,
                                          StatusCallback status) {
  playerIn_ = PlayerIn::LOBBY;
  CreatePlayer(details, parentTrans, std::move(status));
}

void CharcMakerNAnim::CreatePlayerInProfile(const CharDetails& details, tl::Transform* parentTrans,
                                            StatusCallback status) {
  playerIn_ = PlayerIn::PROFILE;
  CreatePlayer(details, parentTrans, std::move(status));
}

void CharcMakerNAnim::CreatePlayerForSS(const CharDetails& details, tl::Transform* parentTrans, StatusCallback status) {
  playerIn_ = PlayerIn::SCREENSHOT;
  CreatePlayer(details, parentTrans, std::move(status));
}

// Takes one of three routes: join the running build of the same character, pose the finished one
// again, or drop everything and build anew. A request that joins or reuses keeps the loaded
// assets, and its pose is the one its caller has just put in playerIn_.
void CharcMakerNAnim::CreatePlayer(const CharDetails& details, tl::Transform* parentTrans,
                                   std::function<void(bool)> status) {
  // An empty unit_id means that no character is held, so it never matches, not even a request
  // whose own id is empty. OnBuildFailed relies on this.
  const bool sameCharacter = !char_board_details.unit_id.empty() && char_board_details.unit_id == details.unit_id &&
                             char_board_details.unit_type == details.unit_type;
  if (sameCharacter && building_) {
    // The build of this character is under way: this request gets its outcome too.
    waiters_.push_back(Waiter{std::move(status), parentTrans});
    return;
  }
  if (sameCharacter && characterObj_) {
    if (status) status(true);
    ApplyPose(parentTrans);
    return;
  }
  // Must come before the details and pools are stored, because clearData resets them all.
  clearData();
  char_board_details = details;
  // Gender 1 takes the x member of each id pair, any other value takes y.
  const bool male = details.gender == 1;
  landingAnimIdList = CharacterAnimPool::Pool(male ? landingAnimIds.x : landingAnimIds.y);
  profileAnimIdList = CharacterAnimPool::Pool(male ? profileAnimIds.x : profileAnimIds.y);
  resultAnimIdList = CharacterAnimPool::Pool(male ? resultAnimIds.x : resultAnimIds.y);
  waiters_.push_back(Waiter{std::move(status), parentTrans});
  building_ = true;
  // clearData has already raised the number once, so from 4 it goes to 5 there and to 6 here, and
  // 6 is what the routine carries. building_ is set first because the routine may reach its end
  // inside this call.
  loading_ = StartRoutine(LoadRoutine(++generation_));
  // With no routine to report back, the waiters are told of the failure here. The building_ test
  // leaves alone a build that has already ended by itself.
  if (!loading_ && building_) OnBuildFailed(generation_);
}

tl::Routine CharcMakerNAnim::LoadRoutine(std::uint64_t generation) {
  CharacterAssetSource& assets = CharacterAssetSource::Of(tl::Engine::Current());
  // Copied because clearData can reset the member while the routine is suspended. The two handles
  // are copied below for the same reason.
  const CharDetails details = char_board_details;
  baseBodyHandle_ = assets.InstantiateAsync(CharacterAssetKeys::BaseBody(details.gender), dummyTransParent.Get());
  // Both loads are started before the first wait, so they overlap and the total wait is that of
  // the slower one.
  boardHandle_ = assets.InstantiateAsync(CharacterAssetKeys::SurfBoard(details.board), dummyTransParent.Get());
  auto body = baseBodyHandle_;
  auto board = boardHandle_;
  auto bodyDone = [body] { return Done(body); };
  co_await tl::WaitUntil(bodyDone);
  auto boardDone = [board] { return Done(board); };
  co_await tl::WaitUntil(boardDone);
  // Checked before anything is stored: after a clearData the members belong to a newer build or to
  // none.
  if (generation != generation_) co_return;
  tl::GameObject* bodyObject = body.Result().Get();
  tl::GameObject* boardObject = board.Result().Get();
  if (body.Status() != tl::AsyncOperationStatus::Succeeded || board.Status() != tl::AsyncOperationStatus::Succeeded ||
      !bodyObject || !boardObject) {
    OnBuildFailed(generation);
    co_return;
  }
  boardObj_ = boardObject;
  NftCharacMaker* maker = bodyObject->GetComponent<NftCharacMaker>();
  if (!maker) {
    tl::Log::Error("The base body ", CharacterAssetKeys::BaseBody(details.gender), " has no character builder");
    OnBuildFailed(generation);
    co_return;
  }
  charMaker_ = maker;
  // All choices have to be on the maker before InitCharacterCreate, which starts building from
  // them.
  maker->genderIndex = details.gender;
  maker->topDressIndex = details.top_dress;
  maker->bottomDressIndex = details.bottom_dress;
  maker->backIndex = details.back;
  maker->headIndex = details.head;
  maker->hairIndex = details.hair;
  maker->handIndex = details.hand;
  maker->faceIndex = details.face;
  maker->glassIndex = details.glass;
  maker->legIndex = details.leg;
  maker->ornamnetIndex = details.ornament;
  // The claw mesh index is fixed at 1; the claw detail selects the material only.
  maker->clawIndex = 1;
  maker->clawMatIndex = details.claw;
  maker->eyesIndex = details.eyes;
  maker->mouthIndex = details.mouth;
  maker->bodyMatIndex = details.skin;
  for (const BaseBodyFlag& flag : CharacterAssetKeys::BaseBodyFlags(details)) {
    switch (flag.mesh) {
      case BaseBodyMesh::Neck:
        maker->removeNeck(flag.keep);
        break;
      case BaseBodyMesh::Chest:
        maker->removeChest(flag.keep);
        break;
      case BaseBodyMesh::Head:
        maker->removeHead(flag.keep);
        break;
      case BaseBodyMesh::Face:
        maker->removeFace(flag.keep);
        break;
      case BaseBodyMesh::ArmLeft:
        maker->removeArmLeft(flag.keep);
        break;
      case BaseBodyMesh::ArmRight:
        maker->removeArmRight(flag.keep);
        break;
      case BaseBodyMesh::HandLeft:
        maker->removeHandLeft(flag.keep);
        break;
      case BaseBodyMesh::HandRight:
        maker->removeHandRight(flag.keep);
        break;
      case BaseBodyMesh::ShoulderLeft:
        maker->removeShoulderLeft(flag.keep);
        break;
      case BaseBodyMesh::ShoulderRight:
        maker->removeShoulderRight(flag.keep);
        break;
      case BaseBodyMesh::Tights:
        maker->removeTights(flag.keep);
        break;
      case BaseBodyMesh::Legs:
        maker->removeLegs(flag.keep);
        break;
      case BaseBodyMesh::Foot:
        maker->removeFoot(flag.keep);
        break;
    }
  }
  maker->includeHNailsLeft = details.m_hand_nail_left;
  maker->includeHNailsRight = details.m_hand_nail_right;
  maker->includeFootNails = details.m_foot_nail;
  // The build may finish after this component is gone or has moved on. The Ref covers the first
  // case and the captured generation the second.
  tl::Ref<CharcMakerNAnim> self(this);
  maker->InitCharacterCreate(
      dummyTransParent.Get(),
      [self, generation](tl::GameObject* character) {
        if (CharcMakerNAnim* presenter = self.Get()) presenter->OnBuilt(character, generation);
      },
      [self, generation](const std::string&) {
        if (CharcMakerNAnim* presenter = self.Get()) presenter->OnBuildFailed(generation);
      });
}

void CharcMakerNAnim::OnBuilt(tl::GameObject* character, std::uint64_t generation) {
  if (generation != generation_) return;
  // Cleared before the callbacks run, so that a callback asking for this same character takes the
  // ready route instead of queueing in a list that nobody will serve.
  building_ = false;
  characterObj_ = character;
  characterRefPoints_ = character->GetComponent<CharacterRefTransHolder>();
  charcAnimator_ = character->GetComponent<tl::Animator>();
  if (CharacterRefTransHolder* holder = characterRefPoints_.Get()) {
    if (tl::GameObject* board = boardObj_.Get()) holder->SetMyBoardTrans(board->transform());
  }
  // The list is moved out first, since a callback may call CreatePlayer, which changes waiters_
  // and would disturb a loop running over it.
  std::vector<Waiter> waiters = std::exchange(waiters_, {});
  tl::Transform* parent = nullptr;
  for (Waiter& waiter : waiters) {
    if (waiter.status) waiter.status(true);
    if (generation != generation_) return;  // a callback started another character
    // The last request wins: if A and then B were passed as parents, the character goes under B.
    // This agrees with playerIn_, which also holds the latest request's pose.
    parent = waiter.parent.Get();
  }
  ApplyPose(parent);
}

// Ends the build and tells the waiters, but does not release the loaded body and board. Their
// handles stay until the next clearData, which a new CreatePlayer reaches because the emptied
// unit_id matches nothing.
void CharcMakerNAnim::OnBuildFailed(std::uint64_t generation) {
  if (generation != generation_) return;
  building_ = false;
  // Forgotten so the next request for this character builds again rather than reporting success.
  char_board_details.unit_id.clear();
  std::vector<Waiter> waiters = std::exchange(waiters_, {});
  for (Waiter& waiter : waiters) {
    if (waiter.status) waiter.status(false);
    // A callback has started or cleared a character, so this build's outcome no longer applies.
    if (generation != generation_) return;
  }
}

// RESULT and GAMEPLAY fall to the default: they are set by SetPlayerToResult and
// SetPlayerToInGame, which do their own placing.
void CharcMakerNAnim::ApplyPose(tl::Transform* parentTrans) {
  switch (playerIn_) {
    case PlayerIn::LOBBY:
      SetPlayerToLobby(parentTrans);
      break;
    case PlayerIn::PROFILE:
      SetPlayerToProfile(parentTrans);
      break;
    case PlayerIn::SCREENSHOT:
      SetPlayerToSS(parentTrans);
      break;
    default:
      break;
  }
}

// Shared first step of the lobby, profile, result and screenshot poses: hangs the character under
// the new parent and the board in its right hand, then selects the lobby controller. Without
// attach points it changes nothing, not even the controller.
void CharcMakerNAnim::CommonStart(tl::Transform* parentTrans, bool showBoard, bool resetPlacement) {
  CharacterRefTransHolder* points = characterRefPoints_.Get();
  if (!points) return;
  tl::Transform* character = points->GetMyTrans();
  character->SetParent(parentTrans, false);
  tl::GameObject* board = boardObj_.Get();
  if (board) {
    board->transform()->SetParent(points->GetRightGrabHolder(), false);
    board->SetActive(showBoard);
  }
  // Done after both SetParent calls, because the values are local and have to be relative to the
  // new parents.
  if (resetPlacement) {
    ResetPlacement(character);
    if (board) ResetPlacement(board->transform());
  }
  if (tl::Animator* animator = charcAnimator_.Get()) {
    animator->SetController(LobbyController);
    animator->keepAnimatorStateOnDisable = true;
  }
}

void CharcMakerNAnim::EyesAndMouth() {
  tl::Animator* animator = charcAnimator_.Get();
  NftCharacMaker* maker = charMaker_.Get();
  if (!animator || !maker) return;
  const AnimLayerEnum eyesLayer = maker->genderIndex == 1 ? AnimLayerEnum::MEyes : AnimLayerEnum::FEyes;
  animator->SetLayerWeight(static_cast<int>(eyesLayer), 1.f);
  // Glasses over eyes index 0 force expression 2. With eyesIndex 0 and glassIndex 3 the value is
  // 2; with glassIndex 0, or any other eyes index, it is the eyes value from the details.
  animator->SetInteger(Eyes, maker->eyesIndex == 0 && maker->glassIndex >= 1 ? 2 : char_board_details.eyes);
  animator->SetLayerWeight(static_cast<int>(AnimLayerEnum::Mouth), 1.f);
  animator->SetInteger(Mouth, char_board_details.mouth);
}

void CharcMakerNAnim::SetPlayerToLobby(tl::Transform* parentTrans) {
  // Hidden before the landing is chosen, because PlantBoard below may show it again.
  if (tl::GameObject* shadow = boardShadow.Get()) shadow->SetActive(false);
  CommonStart(parentTrans, true, true);
  tl::Animator* animator = charcAnimator_.Get();
  if (!animator) return;
  // Triggers left over from the other poses are cleared so that they cannot compete with the
  // landing.
  animator->ResetTrigger(IsProfile);
  animator->ResetTrigger(IsResult);
  animator->SetBool(Gender, char_board_details.gender == 1);
  // The details' landing value goes into the draw together with the pool that CreatePlayer chose
  // by gender.
  const int id = CharacterAnimPool::Draw(landingAnimIdList, char_board_details.animations.landing, RandomSourceInUse());
  // Landing 2 has the board in the sand from the start. For other ids it stays in the right hand,
  // where CommonStart put it, until a "BoardPlaced" event leads to PlantBoard.
  if (id == kBoardOnSandLandingId) {
    PlantBoard();
  } else if (tl::Transform* holder = boardHolder.Get()) {
    holder->SetLocalEulerAngles(kBoardInHandRotation);
  }
  animator->SetTrigger(IsLanding);
  animator->SetInteger(Landing, id);
  EyesAndMouth();
  animator->SetLayerWeight(static_cast<int>(AnimLayerEnum::Hair), 1.f);
  animator->SetTrigger(IsIdle);
}

void CharcMakerNAnim::SetPlayerToProfile(tl::Transform* parentTrans) {
  CommonStart(parentTrans, true, true);
  tl::Animator* animator = charcAnimator_.Get();
  if (!animator) return;
  animator->ResetTrigger(IsLanding);
  animator->ResetTrigger(IsResult);
  const int id = CharacterAnimPool::Draw(profileAnimIdList, char_board_details.animations.profile, RandomSourceInUse());
  animator->SetBool(Gender, char_board_details.gender == 1);
  animator->SetInteger(Profile, id);
  animator->SetTrigger(IsProfile);
  // Moves the board from the hand, where CommonStart hung it, to boardHolder. PlantBoard is not
  // used, so the holder's angle and the shadow stay as they were.
  SetBoardOnHolderPos();
  EyesAndMouth();
  animator->SetLayerWeight(static_cast<int>(AnimLayerEnum::Hair), 1.f);
  animator->SetTrigger(IsIdle);
}

void CharcMakerNAnim::SetPlayerToResult(tl::Transform* parentTrans) {
  // The board is still parented to the hand but switched off, so a later pose has to show it
  // again.
  CommonStart(parentTrans, false, true);
  tl::Animator* animator = charcAnimator_.Get();
  if (!animator) return;
  animator->ResetTrigger(IsLanding);
  animator->SetBool(Gender, char_board_details.gender == 1);
  // Without a hub the score counts as 0, and the band for 0 is used.
  const float score = GameManager::instance ? GameManager::instance->InGameScore() : 0.f;
  const std::vector<int> band = CharacterAnimPool::ResultBand(resultAnimIdList, score);
  animator->SetTrigger(IsResult);
  animator->SetInteger(Result,
                       CharacterAnimPool::Draw(band, char_board_details.animations.result, RandomSourceInUse()));
  EyesAndMouth();
  tl::Log::Info("Result Anim ", animator->GetInteger(Result));
  // The hair layer is switched off for results, while the lobby and profile poses set it to 1. The
  // animator keeps such weights between poses, so each of these sets its own.
  animator->SetLayerWeight(static_cast<int>(AnimLayerEnum::Hair), 0.f);
  playerIn_ = PlayerIn::RESULT;
}

void CharcMakerNAnim::SetPlayerToSS(tl::Transform* parentTrans) {
  // Placement is not reset here but at the end of the method, after the animator has been set up,
  // and it happens even if there is no animator.
  CommonStart(parentTrans, true, false);
  tl::Animator* animator = charcAnimator_.Get();
  if (animator) {
    const NftCharacMaker* maker = charMaker_.Get();
    animator->SetBool(Gender, maker && maker->genderIndex == 1);
    animator->SetTrigger(IsLanding);
    // The landing is fixed rather than drawn, so screenshots of a character share one pose.
    animator->SetInteger(Landing, kScreenshotLandingId);
    EyesAndMouth();
    animator->SetTrigger(IsIdle);
  }
  if (CharacterRefTransHolder* points = characterRefPoints_.Get()) ResetPlacement(points->GetMyTrans());
  if (tl::GameObject* board = boardObj_.Get()) ResetPlacement(board->transform());
}

// Does not go through CommonStart, as play needs the other controller and gives the board a parent
// of its own instead of the hand. Each part is handled separately, so a missing animator or board
// does not stop the rest.
void CharcMakerNAnim::SetPlayerToInGame(tl::Transform* parentTrans, tl::Transform* parentBoardTrans) {
  tl::Animator* animator = charcAnimator_.Get();
  if (animator) {
    animator->SetController(InGameController);
    animator->keepAnimatorStateOnDisable = true;
  }
  if (CharacterRefTransHolder* points = characterRefPoints_.Get()) {
    points->GetMyTrans()->SetParent(parentTrans, false);
    ResetPlacement(points->GetMyTrans());
  }
  if (tl::GameObject* board = boardObj_.Get()) {
    board->transform()->SetParent(parentBoardTrans, false);
    board->SetActive(true);
    ResetPlacement(board->transform());
  }
  // Without a hub the direction is 1, which is not mirrored; 0 and negative values are.
  const int direction = GameManager::instance ? GameManager::instance->playerDirection : 1;
  if (animator) animator->SetBool(Mirror, direction <= 0);
  playerIn_ = PlayerIn::GAMEPLAY;
}

void CharcMakerNAnim::PlantBoard() {
  // Whichever landing plants it, the board stands on the sand upright with its deck to the camera;
  // the in-hand holder angle would stand it on its nose, bottom and fins facing the player.
  if (tl::Transform* holder = boardHolder.Get()) holder->SetLocalEulerAngles(kBoardOnSandRotation);
  SetBoardOnHolderPos();
  if (tl::GameObject* shadow = boardShadow.Get()) shadow->SetActive(true);
}

void CharcMakerNAnim::SetBoardOnHolderPos() {
  tl::GameObject* board = boardObj_.Get();
  tl::Transform* holder = boardHolder.Get();
  if (!board || !holder) return;
  // Position and rotation are zeroed after the move, so the board takes its stance entirely from
  // the holder. Its scale is not reset here.
  board->transform()->SetParent(holder, true);
  board->transform()->SetLocalPosition(glm::vec3(0.f));
  board->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

void CharcMakerNAnim::ToggleCharacterOnPause(bool setActive) {
  if (tl::GameObject* character = characterObj_.Get()) character->SetActive(setActive);
  // The board is switched separately because it may hang under boardHolder or its in-game parent,
  // where the character's own state does not reach it.
  if (tl::GameObject* board = boardObj_.Get()) board->SetActive(setActive);
}

// Returns the presenter to its empty state and can be called at any time, also during a build or
// with nothing loaded. Waiting requests are dropped without their callbacks being called.
void CharcMakerNAnim::clearData() {
  // Raised first, so that whatever the steps below set off already counts as belonging to an old
  // build.
  ++generation_;
  building_ = false;
  waiters_.clear();
  StopRoutine(loading_);
  charcAnimator_ = nullptr;
  characterRefPoints_ = nullptr;
  // OnDestroy also comes through here, possibly when no engine is current any more; the handles
  // are then only reset.
  if (tl::Engine* engine = tl::Engine::TryCurrent()) {
    CharacterAssetSource& assets = CharacterAssetSource::Of(*engine);
    assets.Release(baseBodyHandle_);
    assets.Release(boardHandle_);
  }
  baseBodyHandle_ = {};
  boardHandle_ = {};
  if (NftCharacMaker* maker = charMaker_.Get()) maker->RemoveCharMaker();
  charMaker_ = nullptr;
  characterObj_ = nullptr;
  boardObj_ = nullptr;
  char_board_details = CharDetails{};
  landingAnimIdList.clear();
  profileAnimIdList.clear();
  resultAnimIdList.clear();
}

// Borrows the other presenter's character without its load handles, so the other stays the owner
// and a clearData here does not release its assets. The maker and the id pools are not copied:
// EyesAndMouth does nothing on a clone, and draws work with empty pools.
void CharcMakerNAnim::CloneData(CharcMakerNAnim& other) {
  clearData();
  charcAnimator_ = other.charcAnimator_;
  characterRefPoints_ = other.characterRefPoints_;
  char_board_details = other.char_board_details;
  characterObj_ = other.characterObj_;
  boardObj_ = other.boardObj_;
}

void CharcMakerNAnim::SetAnimLayerWeight(AnimLayerEnum layer, float weight) {
  if (tl::Animator* animator = charcAnimator_.Get()) animator->SetLayerWeight(static_cast<int>(layer), weight);
}
