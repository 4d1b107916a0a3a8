/*
 * Builds whole characters in a lobby scene and checks the merged mesh, the board, the animator and
 * what happens when loads fail, requests overlap or a build is cleared. A request starts work that
 * goes on over engine ticks and reports through a callback; at the end the parts become one
 * skinned mesh and the character is posed. Tests that call Flaky do so before requesting a build,
 * because it counts instantiations per key and can make chosen keys fail. The later tests move a
 * finished character between poses and watch its animator, parents and face joints.
 */
#include <gtest/gtest.h>

#include <set>

#include <SDL_image.h>

#include "engine/anim/animator.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "game/characters/character_ref_trans_holder.hpp"
#include "game/characters/nft_charac_maker.hpp"
#include "tests/game/characters/character_test_support.hpp"

namespace {

using chartest::CharacterLobby;
using chartest::FlakyCharacterAssets;

// A surfer in shirt, board shorts and hair (the body under them removed), with eyes, skin 2 and red
// claws on the hands.
constexpr const char* kSurfer = R"({
  "unit_id": "101", "unit_type": 1, "gender": 1, "top_dress": 1, "bottom_dress": 2, "hair": 1, "eyes": 1,
  "mouth": 1, "skin": 2, "claw": 1, "board": 0,
  "m_neck": true, "m_head": true, "m_face": true, "m_arm_left": true, "m_arm_right": true,
  "m_hand_left": true, "m_hand_right": true, "m_shoulder_left": false, "m_shoulder_right": false,
  "m_thighs": false, "m_leg": true, "m_foot": true, "m_chest": false,
  "m_hand_nail_left": true, "m_hand_nail_right": true, "m_foot_nail": false,
  "animations": {"landing": [1, 3], "profile": [], "result": [], "selected": []}})";

// The animator's getters take the hash of a parameter's name, not the name.
int Hash(const char* name) { return tl::Animator::StringToHash(name); }

/// Pixels of the picture that are not the sky behind the character.
int CharacterPixels(const std::string& png) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  // A picture that cannot be read gives -1, which fails the caller's minimum instead of crashing
  // here.
  if (!loaded) return -1;
  // This format puts the bytes in the order red, green, blue, alpha on any machine, which the
  // indexing below depends on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  int count = 0;
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) {
    for (int x = 0; x < rgba->w; ++x) {
      // A row is stepped by its pitch in bytes, which can be larger than four times the width.
      const std::uint8_t* p = pixels + y * rgba->pitch + x * 4;
      // The three channel differences are added up and compared with 30. A pixel of 200, 240, 250
      // differs by 9 + 8 + 3 = 20 and still counts as sky, which leaves room for slight shading.
      if (std::abs(p[0] - 191) + std::abs(p[1] - 232) + std::abs(p[2] - 247) > 30) ++count;
    }
  }
  SDL_FreeSurface(rgba);
  return count;
}

TEST_F(CharacterLobby, BuildsMergesAndPosesTheCharacterInTheLobby) {
  ASSERT_EQ(hub->selectedCharcMakerNAnim.Get(), presenter);
  ASSERT_EQ(BuildInLobby(kSurfer), true);
  tl::GameObject* character = presenter->characterObj();
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->name(), "M_Base_Charac");
  EXPECT_EQ(character->transform()->parent(), landing->transform());
  engine.Tick();  // the merged sources go at the end of the frame

  // One skinned mesh: the body meshes and the parts, one sub-mesh per distinct material.
  const auto renderers = CharacterRenderers();
  // The part renderers must be gone by now, leaving the merged one alone.
  ASSERT_EQ(renderers.size(), 1u);
  tl::SkinnedMeshRenderer* merged = renderers.front();
  EXPECT_EQ(merged->gameObject()->name(), "Combined Mesh");
  const tl::Mesh& mesh = *merged->sharedMesh;
  EXPECT_EQ(mesh.Validate(), std::nullopt);
  EXPECT_EQ(mesh.indexFormat, tl::IndexFormat::UInt16);
  // Sub-meshes and materials are matched by position, so their counts have to agree.
  EXPECT_EQ(mesh.subMeshCount(), static_cast<int>(merged->sharedMaterials.size()));
  std::set<const tl::Material*> distinct;
  std::set<std::string> names;
  for (const auto& m : merged->sharedMaterials) {
    // The set compares addresses, and the flag returned by insert is false for a material already
    // seen.
    EXPECT_TRUE(distinct.insert(m.get()).second) << m->name << " appears twice";
    names.insert(m->name);
  }
  EXPECT_EQ(merged->sharedMaterials.front()->name, "M_Skin_Mat_02");  // the kept body meshes come first
  EXPECT_TRUE(names.count("M_Claws_Mat_01"));   // the hand nails took the claw material
  EXPECT_TRUE(names.count("M_Face_Dark"));      // the face keeps its own materials
  EXPECT_FALSE(names.count("M_Skin_Base"));     // every body mesh took the skin material
  EXPECT_EQ(merged->rootBone->gameObject()->name(), "Hips");
  // The merged mesh has to hang on this character's own skeleton. A bone belonging to a temporary
  // part would disappear with that part and leave the mesh without it.
  for (const auto& bone : merged->bones) {
    ASSERT_TRUE(bone);
    EXPECT_TRUE(bone->IsChildOf(character->transform())) << bone->gameObject()->name();
  }
  // The temporary part instances are gone; the board stands on its holder (landing 2, the only one
  // left once 1 and 3 are excluded) with its shadow.
  EXPECT_EQ(presenter->dummyTransParent->childCount(), 0);
  ASSERT_NE(presenter->boardObj(), nullptr);
  EXPECT_EQ(presenter->boardObj()->name(), "SurfBoard_25");
  EXPECT_EQ(presenter->boardObj()->transform()->parent(), presenter->boardHolder.Get());
  EXPECT_TRUE(shadow->activeSelf());

  tl::Animator* animator = presenter->charcAnimator();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->controller(), presenter->GetLobbyController().get());
  EXPECT_EQ(animator->GetInteger(Hash("Landing")), 2);
  // True stands for gender 1 here.
  EXPECT_TRUE(animator->GetBool(Hash("Gender")));
  EXPECT_EQ(animator->GetInteger(Hash("Eyes")), 1);
  EXPECT_EQ(animator->GetInteger(Hash("Mouth")), 1);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(static_cast<int>(AnimLayerEnum::MEyes)), 1.f);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(static_cast<int>(AnimLayerEnum::Hair)), 1.f);

  engine.TickFrames(90);  // into the landing
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).IsName("Landing_02"), true);
  const std::string png = (chartest::OutputDir("lobby") / "lobby_character.png").string();
  ASSERT_EQ(renderer->SaveScreenshotPng(png), std::nullopt);
  // The picture must show at least a twentieth of 480 by 640 pixels, 15360, in colours other than
  // the sky, so an empty scene fails.
  EXPECT_GT(CharacterPixels(png), 480 * 640 / 20);

  // The same character again: no load, re-posed at once.
  const int before = assets->loadedBundleCount();
  bool again = false;
  presenter->CreatePlayer(nlohmann::json::parse(kSurfer).get<CharDetails>(), landing->transform(),
                          [&](bool ok) { again = ok; });
  // No tick has run since the request, so the callback must have been called inside CreatePlayer.
  EXPECT_TRUE(again);
  EXPECT_EQ(presenter->characterObj(), character);
  // An unchanged bundle count shows that the second request loaded nothing new.
  EXPECT_EQ(static_cast<int>(assets->loadedBundleCount()), before);
}

TEST_F(CharacterLobby, AFailedAttemptIsRetriedOnceWithoutDuplicateMeshes) {
  FlakyCharacterAssets& flaky = Flaky();
  // No body meshes; on the first attempt the shirt and the claws do not load and the shorts come
  // without their materials, so nothing can be merged.
  flaky.failFirst = {"M_TopDress_01", "M_ClawsAttachment_01"};
  flaky.withoutMaterialsFirst = {"M_BottomDress_02"};
  const char* record = R"({"unit_id": "7", "unit_type": 1, "gender": 1, "top_dress": 1, "bottom_dress": 2})";

  ASSERT_EQ(BuildInLobby(record), true);
  // The retry repeats the whole set of parts: the shorts did load the first time but are
  // instantiated again. The base body is made once and serves both attempts.
  EXPECT_EQ(flaky.instantiations["M_TopDress_01"], 2);
  EXPECT_EQ(flaky.instantiations["M_BottomDress_02"], 2);
  EXPECT_EQ(flaky.instantiations["M_Base_Charac"], 1);
  auto* maker = presenter->characterObj()->GetComponent<NftCharacMaker>();
  EXPECT_EQ(maker->retryCount, 1);
  engine.Tick();

  const auto renderers = CharacterRenderers();
  ASSERT_EQ(renderers.size(), 1u) << "the copies of the failed attempt were removed";
  // Exactly the second attempt's parts: each sub-mesh brings its mesh's vertices once.
  long long expected = 0;
  // The claws are not in the record but belong to every build list, so their vertices count too.
  for (const char* key : {"M_TopDress_01", "M_BottomDress_02", "M_ClawsAttachment_01"}) {
    // The expected parts come from the wrapped source directly, so the configured failures do not
    // apply to them.
    auto part = flaky.real.InstantiateAsync(key, nullptr);
    // The load finishes during ticks, so the result is read only after it is done.
    ASSERT_TRUE(engine.TickUntil([&] { return part.IsDone(); }, 300));
    for (auto* r : RenderersOf(part.Result().Get())) {
      // A mesh's vertices are copied once per sub-mesh: 100 vertices with two sub-meshes would add
      // 200. Copies left from the failed attempt would make the merged count larger than this sum.
      expected += static_cast<long long>(r->sharedMesh->vertexCount()) * r->sharedMesh->subMeshCount();
    }
    flaky.real.Release(part);
  }
  EXPECT_EQ(renderers.front()->sharedMesh->vertexCount(), expected);
  EXPECT_EQ(presenter->dummyTransParent->childCount(), 0);
}

TEST_F(CharacterLobby, ABuildThatFailsTwiceIsBuiltAgainOnTheNextRequest) {
  FlakyCharacterAssets& flaky = Flaky();
  flaky.failAlways = {"M_ClawsAttachment_01"};
  const char* bare = R"({"unit_id": "9", "unit_type": 2, "gender": 1})";  // no body meshes, claws only

  int failures = 0;
  presenter->CreatePlayerInLobby(nlohmann::json::parse(bare).get<CharDetails>(), landing->transform(),
                                 [&](bool ok) { failures += ok ? 0 : 1; });
  // A fixed number of frames is run, rather than waiting for the callback, so that a second report
  // would also be counted.
  engine.TickFrames(60 * 4);
  EXPECT_EQ(failures, 1);
  // The first attempt and one retry make two. The caller hears of a single failure for both.
  EXPECT_EQ(flaky.instantiations["M_ClawsAttachment_01"], 2);
  EXPECT_EQ(presenter->characterObj(), nullptr);

  flaky.failAlways.clear();
  EXPECT_EQ(BuildInLobby(bare), true);
  // The body of the failed build was not kept, so the new request instantiates another one.
  EXPECT_EQ(flaky.instantiations["M_Base_Charac"], 2);
  EXPECT_NE(presenter->characterObj(), nullptr);
}

TEST_F(CharacterLobby, RequestsForACharacterBeingBuiltShareItsBuild) {
  FlakyCharacterAssets& flaky = Flaky();
  const char* record = R"({"unit_id": "5", "unit_type": 1, "gender": 2, "m_head": true})";
  std::vector<bool> statuses;
  auto remember = [&](bool ok) { statuses.push_back(ok); };
  presenter->CreatePlayerInLobby(nlohmann::json::parse(record).get<CharDetails>(), landing->transform(), remember);
  // The second request comes before any tick, while the first build is still under way.
  presenter->CreatePlayerInLobby(nlohmann::json::parse(record).get<CharDetails>(), landing->transform(), remember);
  EXPECT_TRUE(statuses.empty()) << "nothing is ready yet";
  ASSERT_TRUE(engine.TickUntil([&] { return statuses.size() == 2; }, 1200));
  EXPECT_EQ(statuses, (std::vector<bool>{true, true}));
  // Two callbacks but one base body: the second request joined the running build.
  EXPECT_EQ(flaky.instantiations["F_Base_Charac"], 1);

  // The same id of another unit type is another character.
  bool other = false;
  presenter->CreatePlayerInLobby(
      nlohmann::json::parse(R"({"unit_id": "5", "unit_type": 2, "gender": 2, "m_head": true})").get<CharDetails>(),
      landing->transform(), [&](bool ok) { other = ok; });
  ASSERT_TRUE(engine.TickUntil([&] { return other; }, 1200));
  // Unit type and unit id identify a character together, so the same id with type 2 gets a build
  // and a base body of its own.
  EXPECT_EQ(flaky.instantiations["F_Base_Charac"], 2);
}

TEST_F(CharacterLobby, ClearingDuringABuildAbandonsItQuietly) {
  FlakyCharacterAssets& flaky = Flaky();
  int statuses = 0;
  presenter->CreatePlayerInLobby(
      nlohmann::json::parse(R"({"unit_id": "8", "unit_type": 1, "gender": 2, "hair": 2})").get<CharDetails>(),
      landing->transform(), [&](bool) { ++statuses; });
  // Waiting for the claws request makes sure that the clear lands in the middle of loading parts
  // and not before the build has begun.
  ASSERT_TRUE(engine.TickUntil([&] { return flaky.instantiations.count("F_ClawsAttachment_01") > 0; }, 600));
  presenter->clearData();
  // These frames give loads that were already started time to finish, so a late part would show up
  // under the temporary parent.
  engine.TickFrames(240);
  // The callback counts any status, so zero means that an abandoned build reports neither success
  // nor failure.
  EXPECT_EQ(statuses, 0);
  EXPECT_EQ(presenter->characterObj(), nullptr);
  EXPECT_EQ(presenter->dummyTransParent->childCount(), 0) << "no part turns up after the build was abandoned";
}

TEST_F(CharacterLobby, PosesDrawTheirAnimationsFromTheirPools) {
  tl::RecordingLogSink log;
  // A female record with four profile animations of six for the male set, and exclusions.
  presenter->profileAnimIds = {6.f, 4.f};
  const char* record = R"({"unit_id": "12", "unit_type": 1, "gender": 2, "m_head": true, "eyes": 0, "glass": 3,
    "animations": {"profile": [2], "result": [5, 6]}})";
  ASSERT_EQ(BuildInLobby(record), true);
  tl::Animator* animator = presenter->charcAnimator();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->GetInteger(Hash("Eyes")), 2) << "no eyes part but glasses: the eyes behind the glasses";

  std::set<int> profiles;
  // The female pool holds 1 to 4 and the record excludes 2, leaving three ids. Sixty draws make it
  // very unlikely that one of them is missed.
  for (int i = 0; i < 60; ++i) {
    presenter->SetPlayerToProfile(landing->transform());
    profiles.insert(animator->GetInteger(Hash("Profile")));
  }
  EXPECT_EQ(profiles, (std::set<int>{1, 3, 4}));
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(static_cast<int>(AnimLayerEnum::FEyes)), 1.f);

  const struct {
    float score;
    std::set<int> drawn;
  } bands[] = {{500.f, {1, 2, 3, 4}}, {500.5f, {4, 7, 8}}, {2000.f, {4, 7, 8}}, {2001.f, {9, 10, 11}}};
  // The record excludes 5 and 6, so the middle band of 4 to 8 shrinks to 4, 7 and 8. The outer
  // bands contain neither id and stay whole.
  for (const auto& band : bands) {
    SCOPED_TRACE(band.score);
    // The result pose takes its score from the hub, so the score is set before the pose is asked
    // for.
    hub->SetInGameScore(band.score);
    std::set<int> drawn;
    for (int i = 0; i < 80; ++i) {
      presenter->SetPlayerToResult(landing->transform());
      drawn.insert(animator->GetInteger(Hash("Result")));
    }
    EXPECT_EQ(drawn, band.drawn);
    EXPECT_TRUE(log.Contains("Result Anim " + std::to_string(animator->GetInteger(Hash("Result")))));
    // The result pose hides the board and turns off the hair layer, which had full weight in the
    // lobby.
    EXPECT_FALSE(presenter->boardObj()->activeSelf());
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(static_cast<int>(AnimLayerEnum::Hair)), 0.f);
    EXPECT_EQ(presenter->playerIn(), CharcMakerNAnim::PlayerIn::RESULT);
  }

  tl::GameObject* surfer = tl::CreateGameObject("Surfer");
  tl::GameObject* boardParent = tl::CreateGameObject("SurfBoardParent", surfer->transform());
  // The direction is set before the switch to the game because the pose reads it then; -1 sets
  // Mirror.
  hub->playerDirection = -1;
  presenter->SetPlayerToInGame(surfer->transform(), boardParent->transform());
  // Playing uses another controller, so the parameter below is read from the new one.
  EXPECT_EQ(animator->controller(), presenter->GetInGameController().get());
  EXPECT_TRUE(animator->GetBool(Hash("Mirror")));
  EXPECT_EQ(presenter->characterObj()->transform()->parent(), surfer->transform());
  EXPECT_EQ(presenter->boardObj()->transform()->parent(), boardParent->transform());
  // The board was hidden by the result pose and has to be shown again.
  EXPECT_TRUE(presenter->boardObj()->activeSelf());
  EXPECT_EQ(presenter->playerIn(), CharcMakerNAnim::PlayerIn::GAMEPLAY);
}

TEST_F(CharacterLobby, TheLandingPlantsTheBoardWhenItSaysSo) {
  const char* record = R"({"unit_id": "3", "unit_type": 1, "gender": 1, "m_head": true, "m_chest": true,
    "animations": {"landing": [2, 3]}})";
  ASSERT_EQ(BuildInLobby(record), true);
  // Excluding 2 and 3 leaves landing 1, the one that starts with the board in the hand.
  EXPECT_EQ(presenter->charcAnimator()->GetInteger(Hash("Landing")), 1);
  // The pointer stays valid through the landing because the board is moved to another parent, not
  // replaced.
  tl::Transform* board = presenter->boardObj()->transform();
  EXPECT_EQ(board->parent(), presenter->characterRefPoints()->GetRightGrabHolder()) << "the board is in the hand";
  EXPECT_FALSE(shadow->activeSelf());
  // Landing_01 raises BoardPlaced on its way.
  ASSERT_TRUE(engine.TickUntil([&] { return board->parent() == presenter->boardHolder.Get(); }, 240));
  EXPECT_TRUE(shadow->activeSelf());
  // The board sits exactly on its holder, with no offset left over from the hand.
  EXPECT_EQ(board->localPosition(), glm::vec3(0.f));
}

}  // namespace

namespace {

/// How far the face's joints move over a few seconds of the lobby pose.
struct FaceMotion {
  // The lows start high and the highs start low, so sampled values can replace them from the first
  // frame on.
  float eyeOpenMin = 1.f, eyeOpenMax = 0.f;  // the left eye's height scale
  float mouthMin = 10.f, mouthMax = 0.f;     // the mouth's height scale
};

}  // namespace

TEST_F(CharacterLobby, TheEyesBlinkAndTheMouthMovesInTheLobbyPose) {
  const struct {
    const char* record;
    AnimLayerEnum eyesLayer;
    const char* eyesState;
    const char* mouthState;
  } cases[] = {
      {R"({"unit_id": "31", "unit_type": 1, "gender": 1, "eyes": 1, "mouth": 1, "m_head": true, "m_face": true})",
       AnimLayerEnum::MEyes, "MEyesBlink", "MouthTalk"},
      // Glasses and no eyes of its own: the slow blink behind the lenses.
      {R"({"unit_id": "32", "unit_type": 1, "gender": 2, "eyes": 0, "glass": 1, "mouth": 2, "m_head": true,
           "m_face": true})",
       AnimLayerEnum::FEyes, "FEyesBlinkSlow", "MouthGrin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    ASSERT_EQ(BuildInLobby(c.record), true);
    tl::Animator* animator = presenter->charcAnimator();
    ASSERT_NE(animator, nullptr);
    // The joints are looked up anew for each case because each record builds a different
    // character.
    tl::Transform* eye = presenter->characterObj()->transform()->FindDeep("LeftEye");
    tl::Transform* mouth = presenter->characterObj()->transform()->FindDeep("Mouth");
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(mouth, nullptr);
    FaceMotion motion;
    // The range is gathered over 360 ticks, long enough to catch a whole blink, including the slow
    // one behind glasses.
    for (int frame = 0; frame < 60 * 6; ++frame) {
      // The tick comes before the reading, so the first sample already shows an animated pose.
      engine.Tick();
      motion.eyeOpenMin = std::min(motion.eyeOpenMin, eye->localScale().y);
      motion.eyeOpenMax = std::max(motion.eyeOpenMax, eye->localScale().y);
      motion.mouthMin = std::min(motion.mouthMin, mouth->localScale().y);
      motion.mouthMax = std::max(motion.mouthMax, mouth->localScale().y);
    }
    const int eyesLayer = static_cast<int>(c.eyesLayer);
    // Eyes and mouth run on layers of their own. The eyes layer depends on the gender, while both
    // characters share the mouth layer.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(eyesLayer).IsName(c.eyesState));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(static_cast<int>(AnimLayerEnum::Mouth)).IsName(c.mouthState));
    EXPECT_LT(motion.eyeOpenMin, 0.2f) << "the eyes closed";
    EXPECT_NEAR(motion.eyeOpenMax, 1.f, 0.01f) << "and opened again";
    // The mouth rests at a height scale of about 1 and stretches above it when it opens, so the
    // low is checked near 1 and the high above 1.5.
    EXPECT_NEAR(motion.mouthMin, 1.f, 0.05f);
    EXPECT_GT(motion.mouthMax, 1.5f) << "the mouth opened";
  }
}
