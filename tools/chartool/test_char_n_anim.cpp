/*
 * Drives a scene's dropdowns, toggles and buttons to preview a character in two stages. Create
 * loads the base body and claws, after which the part lists swap instances and materials through
 * ChangeAsset. Build drops that preview, gathers the same controls into one `CharDetails` and
 * hands it to `maker_`, after which the animation lists drive `animator_`. The handles in `parts_`
 * and `materials_` have to be released through the asset source, `routine_` holds the create or
 * build under way, and `busy_` tells outsiders that a load is running. Clear returns to the start
 * from either stage.
 */
#include "tools/chartool/test_char_n_anim.hpp"

#include <array>
#include <utility>

#include "engine/anim/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/toggle.hpp"
#include "game/characters/character_asset_keys.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/characters/nft_charac_maker.hpp"
#include "engine/platform/log.hpp"
#include "game/common/char_details.hpp"

TL_REGISTER_COMPONENT(TestCharNAnim);

namespace {

constexpr float kSettleBeforeBuild = 0.5f;  // s, for the cleared character to leave the holder
constexpr const char* kBodyKey = "charac";
constexpr const char* kClawsKey = "claws";
constexpr const char* kSkinKey = "_Skin_Mat_";
constexpr const char* kClawsMatKey = "_Claws_Mat_";
// The values are positions in `mainAnimDropDownList`, so the order of that list and of this enum
// must change together.
enum Main : int { kNone = 0, kLanding = 1, kProfile = 2, kRun = 3, kResult = 4 };

// Option positions equal the numbers they show, so a dropdown's value can be used directly as a
// part index or animation id. A highest of 3 gives "0", "1", "2", "3"; a fraction is cut off.
std::vector<std::string> Numbers(float highest) {
  std::vector<std::string> out;
  for (int i = 0; i <= static_cast<int>(highest); ++i) out.push_back(std::to_string(i));
  return out;
}

// Tolerates null, so a scene may leave out controls it does not need.
void Interactable(tl::Selectable* s, bool on) {
  if (s) s->SetInteractable(on);
}

CharacterAssetSource& Assets() { return CharacterAssetSource::Of(tl::Engine::Current()); }

}  // namespace

// `Ref` takes the links to scene objects and `Field` the plain values. A new part list needs an
// entry here as well as its member and its place in `PartLists`.
void TestCharNAnim::Describe(tl::FieldSet<TestCharNAnim>& f) {
  using T = TestCharNAnim;
  f.Ref("parentHolder", &T::parentHolder).Ref("loading", &T::loading);
  f.Ref("skinList", &T::skinList).Ref("topDressList", &T::topDressList).Ref("bottomDressList", &T::bottomDressList);
  f.Ref("backList", &T::backList).Ref("headList", &T::headList).Ref("handList", &T::handList);
  f.Ref("hairList", &T::hairList).Ref("faceList", &T::faceList).Ref("glassList", &T::glassList);
  f.Ref("legsList", &T::legsList).Ref("ornamentList", &T::ornamentList).Ref("clawsList", &T::clawsList);
  f.Ref("neckToggle", &T::neckToggle).Ref("chestToggle", &T::chestToggle).Ref("headToggle", &T::headToggle);
  f.Ref("faceToggle", &T::faceToggle).Ref("tightsToggle", &T::tightsToggle).Ref("legsToggle", &T::legsToggle);
  f.Ref("footToggle", &T::footToggle).Ref("armLeftToggle", &T::armLeftToggle);
  f.Ref("armRightToggle", &T::armRightToggle).Ref("shoulderLeftToggle", &T::shoulderLeftToggle);
  f.Ref("shoulderRightToggle", &T::shoulderRightToggle).Ref("handLeftToggle", &T::handLeftToggle);
  f.Ref("handRightToggle", &T::handRightToggle).Ref("handNailsLeftToggle", &T::handNailsLeftToggle);
  f.Ref("handNailsRightToggle", &T::handNailsRightToggle).Ref("footNailsToggle", &T::footNailsToggle);
  f.Ref("mainAnimList", &T::mainAnimList).Ref("subAnimList", &T::subAnimList);
  f.Ref("selectedAnimList", &T::selectedAnimList).Ref("genderToggle", &T::genderToggle);
  f.Ref("mirrorToggle", &T::mirrorToggle).Ref("createButton", &T::createButton).Ref("buildButton", &T::buildButton);
  f.Ref("clearButton", &T::clearButton);
  f.Field("skinMaxIndex", &T::skinMaxIndex).Field("topDressMaxIndex", &T::topDressMaxIndex);
  f.Field("bottomDressMaxIndex", &T::bottomDressMaxIndex).Field("backMaxIndex", &T::backMaxIndex);
  f.Field("headMaxIndex", &T::headMaxIndex).Field("handMaxIndex", &T::handMaxIndex);
  f.Field("hairMaxIndex", &T::hairMaxIndex).Field("faceMaxIndex", &T::faceMaxIndex);
  f.Field("glassMaxIndex", &T::glassMaxIndex).Field("legsMaxIndex", &T::legsMaxIndex);
  f.Field("ornamentsMaxIndex", &T::ornamentsMaxIndex).Field("clawsMaxIndex", &T::clawsMaxIndex);
  f.Field("lobbyAnimMaxIndex", &T::lobbyAnimMaxIndex).Field("profileMaxIndex", &T::profileMaxIndex);
  f.Field("selectedMaxIndex", &T::selectedMaxIndex).Field("inGameMaxIndex", &T::inGameMaxIndex);
  f.Field("resultMaxIndex", &T::resultMaxIndex).Field("mainAnimDropDownList", &T::mainAnimDropDownList);
}

// Hashes the parameter names once, so the later animator calls pass integers. The first entry
// spells out `std::pair` so that the list's element type can be deduced from it. `maker_` is
// looked for on the same object and may stay null, which its users check for.
void TestCharNAnim::Awake() {
  maker_ = gameObject()->GetComponent<CharcMakerNAnim>();
  for (auto [id, name] : {std::pair{&IsIdle, "IsIdle"}, {&IsResult, "IsResult"}, {&Result, "Result"},
                          {&IsLanding, "IsLanding"}, {&Landing, "Landing"}, {&IsProfile, "IsProfile"},
                          {&Profile, "Profile"}, {&Selected, "Selected"}, {&Gender, "Gender"}, {&Mirror, "Mirror"}}) {
    *id = tl::Animator::StringToHash(name);
  }
}

// Entries are null where the scene lacks a list, so callers test each one.
std::vector<tl::Dropdown*> TestCharNAnim::PartLists() const {
  return {skinList.Get(), topDressList.Get(), bottomDressList.Get(), backList.Get(),     headList.Get(),
          handList.Get(), hairList.Get(),     faceList.Get(),        glassList.Get(),    legsList.Get(),
          ornamentList.Get(), clawsList.Get()};
}

// Start and CreateRoutine index their mesh arrays by the position in this list, so the three
// orders must stay equal: position 10 is `tightsToggle` here and `GetTights()` there. The nail
// toggles are absent because they switch no base-body mesh.
std::vector<tl::Toggle*> TestCharNAnim::BodyToggles() const {
  // In the order of `BaseBodyMesh`.
  return {neckToggle.Get(),     chestToggle.Get(),     headToggle.Get(),        faceToggle.Get(),
          armLeftToggle.Get(),  armRightToggle.Get(),  handLeftToggle.Get(),    handRightToggle.Get(),
          shoulderLeftToggle.Get(), shoulderRightToggle.Get(), tightsToggle.Get(), legsToggle.Get(),
          footToggle.Get()};
}

// A key is listed from the moment its load is requested, so its presence does not prove that the
// load has finished or succeeded. Parts come before materials, each group in key order.
std::vector<std::string> TestCharNAnim::loadedKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, handle] : parts_) keys.push_back(key);
  for (const auto& [key, handle] : materials_) keys.push_back(key);
  return keys;
}

// Without a gender toggle the answer is female, which the callers turn into gender 2.
bool TestCharNAnim::male() const { return genderToggle && genderToggle->isOn(); }

// The listeners hold a `Ref` to this component and test it first, since a control may outlive the
// workbench. The part and animation controls start off because there is no body to act on until
// Create has loaded one.
void TestCharNAnim::Start() {
  Interactable(genderToggle.Get(), true);
  Interactable(createButton.Get(), true);
  SetAnimationControls(false);
  SetPartControls(false);
  tl::Ref<TestCharNAnim> self(this);
  // These ten load instances; the skin and claws lists below load materials and so pass `true`.
  // The text is the middle of the asset key and also the entry's key in `parts_`.
  const std::array<std::pair<tl::Dropdown*, const char*>, 10> parts = {{{topDressList.Get(), "_TopDress_"},
                                                                        {bottomDressList.Get(), "_BottomDress_"},
                                                                        {backList.Get(), "_BackAttachment_"},
                                                                        {headList.Get(), "_HeadAttachment_"},
                                                                        {handList.Get(), "_HandAttachment_"},
                                                                        {hairList.Get(), "_Hair_"},
                                                                        {faceList.Get(), "_FaceAttachment_"},
                                                                        {glassList.Get(), "_Glass_"},
                                                                        {legsList.Get(), "_LegAttachment_"},
                                                                        {ornamentList.Get(), "_ChestAttachment_"}}};
  for (const auto& [list, key] : parts) {
    if (!list) continue;
    list->onValueChanged.AddListener([self, key = std::string(key)](int v) {
      if (self) self->ChangeAsset(key, v, false);
    });
  }
  if (skinList) skinList->onValueChanged.AddListener([self](int v) {
    if (self) self->ChangeAsset(kSkinKey, v, true);
  });
  if (clawsList) clawsList->onValueChanged.AddListener([self](int v) {
    if (self) self->ChangeAsset(kClawsMatKey, v, true);
  });
  const std::vector<tl::Toggle*> toggles = BodyToggles();
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    if (!toggles[i]) continue;
    // The meshes are asked for at each change, because `builder_` differs after every Create and
    // is null once Build or Clear has run. The captured `i` picks the mesh that matches the
    // toggle.
    toggles[i]->onValueChanged.AddListener([self, i](bool on) {
      if (!self || !self->builder_) return;
      NftCharacMaker& b = *self->builder_;
      tl::SkinnedMeshRenderer* const meshes[] = {b.GetNeck(),         b.GetChest(),        b.GetHead(),
                                                 b.GetFace(),         b.GetArmLeft(),      b.GetArmRight(),
                                                 b.GetHandLeft(),     b.GetHandRight(),    b.GetShoulderLeft(),
                                                 b.GetShoulderRight(), b.GetTights(),       b.GetLegs(),
                                                 b.GetFoot()};
      if (meshes[i]) meshes[i]->gameObject()->SetActive(on);
    });
  }
  if (mainAnimList) {
    mainAnimList->SetOptions(mainAnimDropDownList);
    mainAnimList->onValueChanged.AddListener([self](int v) {
      if (self) self->MainAnimChosen(v);
    });
  }
  if (subAnimList) subAnimList->onValueChanged.AddListener([self](int v) {
    if (self) self->SubAnimChosen(v);
  });
  if (selectedAnimList) selectedAnimList->onValueChanged.AddListener([self](int) {
    if (self && self->animator_) self->animator_->SetTrigger(self->Selected);
  });
  if (createButton) createButton->onClick.AddListener([self] {
    if (self) self->Create();
  });
  if (buildButton) buildButton->onClick.AddListener([self] {
    if (self) self->Build();
  });
  if (clearButton) clearButton->onClick.AddListener([self] {
    if (self) self->Clear();
  });
}

// The state is remembered so that MainAnimChosen can apply it again for a new choice. With Run
// chosen and `enabled` true, the main, sub and mirror controls are on and the selected list is
// off. Build works the other way round: it is on only while the animation controls are off and an
// animator exists, so `animator_` has to be set or cleared before this call.
void TestCharNAnim::SetAnimationControls(bool enabled) {
  animationControls_ = enabled;
  const int main = mainAnimList ? mainAnimList->value() : 0;
  Interactable(mainAnimList.Get(), enabled);
  Interactable(subAnimList.Get(), enabled && main > kNone);
  Interactable(selectedAnimList.Get(), enabled && main == kProfile);
  Interactable(mirrorToggle.Get(), enabled && main == kRun);
  Interactable(buildButton.Get(), !enabled && animator_);
}

void TestCharNAnim::SetPartControls(bool enabled) {
  for (tl::Dropdown* list : PartLists()) Interactable(list, enabled);
  for (tl::Toggle* t : BodyToggles()) Interactable(t, enabled);
  // The nail toggles are handled one by one because `BodyToggles` leaves them out.
  Interactable(handNailsLeftToggle.Get(), enabled);
  Interactable(handNailsRightToggle.Get(), enabled);
  Interactable(footNailsToggle.Get(), enabled);
}

// `busy_` follows even when the scene has no loading object, since `busy()` is what outside checks
// read.
void TestCharNAnim::ShowLoading(bool on) {
  busy_ = on;
  if (loading) loading->SetActive(on);
}

void TestCharNAnim::ReleaseAll() {
  // Taken out first: releasing an instance destroys objects, whose teardown may come back here.
  auto parts = std::exchange(parts_, {});
  // With both maps emptied, a nested call finds nothing left and no handle is released twice.
  auto materials = std::exchange(materials_, {});
  CharacterAssetSource& assets = Assets();
  for (const auto& [key, handle] : parts) assets.Release(handle);
  for (const auto& [key, handle] : materials) assets.Release(handle);
}

// Stops the routine first, so that a create or build under way cannot resume on handles and
// objects that are gone. The references are nulled before SetAnimationControls, which would
// otherwise leave the Build button on.
void TestCharNAnim::Clear() {
  StopRoutine(routine_);
  ReleaseAll();
  if (maker_) maker_->clearData();
  bodyMeshes_.clear();
  clawMeshes_.clear();
  builder_ = nullptr;
  animator_ = nullptr;
  // Set without notifying, so that the reset does not run MainAnimChosen or SubAnimChosen or fire
  // the Selected trigger.
  for (tl::Dropdown* list : {mainAnimList.Get(), subAnimList.Get(), selectedAnimList.Get()}) {
    if (list) list->SetValueWithoutNotify(0);
  }
  Interactable(genderToggle.Get(), true);
  Interactable(createButton.Get(), true);
  SetAnimationControls(false);
  for (tl::Dropdown* list : PartLists()) {
    if (list) list->ClearOptions();
  }
  if (subAnimList) subAnimList->ClearOptions();
  if (selectedAnimList) selectedAnimList->ClearOptions();
  // Everything shown is the starting state: the next Create reads these toggles when it sets up
  // the new body's meshes.
  for (tl::Toggle* t : BodyToggles()) {
    if (t) t->SetIsOnWithoutNotify(true);
  }
  for (tl::Toggle* t : {handNailsLeftToggle.Get(), handNailsRightToggle.Get(), footNailsToggle.Get()}) {
    if (t) t->SetIsOnWithoutNotify(true);
  }
  ShowLoading(false);
}

// Clear switches the gender and create controls on, so it has to come before they are switched
// off. Gender stays locked until the next Clear because the list lengths and asset keys depend on
// it.
void TestCharNAnim::Create() {
  Clear();
  Interactable(genderToggle.Get(), false);
  Interactable(createButton.Get(), false);
  const bool m = male();
  // x is the male limit and y the female one: with the default {3, 3} either gender gets options 0
  // to 3. The selected list is filled here too, while the sub list waits for a main animation to
  // be chosen.
  const std::pair<tl::Dropdown*, glm::vec2> lists[] = {
      {skinList.Get(), skinMaxIndex},       {topDressList.Get(), topDressMaxIndex}, {bottomDressList.Get(), bottomDressMaxIndex},
      {backList.Get(), backMaxIndex},       {headList.Get(), headMaxIndex},         {handList.Get(), handMaxIndex},
      {hairList.Get(), hairMaxIndex},       {faceList.Get(), faceMaxIndex},         {glassList.Get(), glassMaxIndex},
      {legsList.Get(), legsMaxIndex},       {ornamentList.Get(), ornamentsMaxIndex}, {clawsList.Get(), clawsMaxIndex},
      {selectedAnimList.Get(), selectedMaxIndex}};
  for (const auto& [list, highest] : lists) {
    if (!list) continue;
    list->SetOptions(Numbers(m ? highest.x : highest.y));
    // No notification, or the part lists would each call ChangeAsset for index 0.
    list->SetValueWithoutNotify(0);
  }
  if (subAnimList) subAnimList->ClearOptions();
  ShowLoading(true);
  routine_ = StartRoutine(CreateRoutine());
}

// Starts both loads before waiting, so they run side by side. Missing claws are tolerated, but
// without a body the routine ends before it turns the part controls on.
tl::Routine TestCharNAnim::CreateRoutine() {
  const int gender = male() ? 1 : 2;
  CharacterAssetSource& assets = Assets();
  tl::Transform* holder = parentHolder ? parentHolder.Get() : transform();
  auto body = assets.InstantiateAsync(CharacterAssetKeys::BaseBody(gender), holder);
  auto claws = assets.InstantiateAsync(CharacterAssetKeys::GenderLetter(gender) + std::string(CharacterAssetKeys::kClawsPartMarker) +
                                           CharacterAssetKeys::IndexText(1),
                                       holder);
  // Recorded before the wait, so that a Clear in the meantime can release loads that are still
  // running.
  parts_[kBodyKey] = body;
  parts_[kClawsKey] = claws;
  // A loop rather than a condition holding copies of the handles: GCC destroys the captures of a
  // temporary awaited in a coroutine twice.
  while (!body.IsDone() || !claws.IsDone()) co_await tl::NextFrame();
  ShowLoading(false);
  if (body.Status() != tl::AsyncOperationStatus::Succeeded || !body.Result()) {
    tl::Log::Warn("the workbench cannot load the base body: ", body.OperationException());
    co_return;
  }
  if (claws.Status() == tl::AsyncOperationStatus::Succeeded && claws.Result()) {
    for (tl::SkinnedMeshRenderer* r : claws.Result()->GetComponentsInChildren<tl::SkinnedMeshRenderer>(true)) {
      clawMeshes_.emplace_back(r);
    }
  }
  tl::GameObject* root = body.Result().Get();
  animator_ = root->GetComponentInChildren<tl::Animator>();
  builder_ = root->GetComponent<NftCharacMaker>();
  if (builder_) {
    NftCharacMaker& b = *builder_;
    tl::SkinnedMeshRenderer* const meshes[] = {b.GetNeck(),         b.GetChest(),  b.GetHead(),     b.GetFace(),
                                               b.GetArmLeft(),      b.GetArmRight(), b.GetHandLeft(), b.GetHandRight(),
                                               b.GetShoulderLeft(), b.GetShoulderRight(), b.GetTights(), b.GetLegs(),
                                               b.GetFoot()};
    const std::vector<tl::Toggle*> toggles = BodyToggles();
    for (std::size_t i = 0; i < toggles.size(); ++i) {
      if (!meshes[i]) continue;
      // A toggle the scene lacks counts as on, as it does in BuildRoutine.
      meshes[i]->gameObject()->SetActive(!toggles[i] || toggles[i]->isOn());
      // The face is kept out of `bodyMeshes_`, so a skin material applied later leaves its
      // materials alone.
      if (meshes[i] != b.GetFace()) bodyMeshes_.emplace_back(meshes[i]);
    }
  }
  // Called again although the controls are already off: `animator_` may be set now, and that turns
  // the Build button on.
  SetAnimationControls(false);
  SetPartControls(true);
}

// Every material slot of a mesh gets the same material. Meshes destroyed since the body was loaded
// come back null from their `Ref` and are skipped.
void TestCharNAnim::ApplyMaterial(const std::shared_ptr<tl::Material>& material, bool claws) {
  for (const auto& mesh : claws ? clawMeshes_ : bodyMeshes_) {
    if (tl::SkinnedMeshRenderer* r = mesh.Get()) {
      for (auto& slot : r->sharedMaterials) slot = material;
    }
  }
}

// Keeps at most one handle per key text by releasing the old one before asking for the new. Index
// 0 and below stop after the release. For a male, "_Hair_" and index 2, the asset key is
// GenderLetter(1), then "_Hair_", then IndexText(2). The map is keyed by "_Hair_" alone, so the
// next choice finds this one whatever its index was.
void TestCharNAnim::ChangeAsset(const std::string& keyText, int index, bool material) {
  SetAnimationControls(false);
  ShowLoading(true);
  CharacterAssetSource& assets = Assets();
  if (auto it = parts_.find(keyText); it != parts_.end()) {
    assets.Release(it->second);
    parts_.erase(it);
  }
  if (auto it = materials_.find(keyText); it != materials_.end()) {
    assets.Release(it->second);
    materials_.erase(it);
  }
  if (index <= 0) {
    ShowLoading(false);
    return;
  }
  const std::string key =
      CharacterAssetKeys::GenderLetter(male() ? 1 : 2) + keyText + CharacterAssetKeys::IndexText(index);
  tl::Ref<TestCharNAnim> self(this);
  if (material) {
    auto handle = assets.LoadMaterialAsync(key);
    materials_[keyText] = handle;
    const bool claws = keyText == kClawsMatKey;
    // The typed handle is captured because the callback's own argument names no material type. A
    // failed load leaves the meshes as they were but still ends the loading state.
    handle.AddCompleted([self, handle, claws](const tl::AsyncOperationHandle<>&) {
      if (!self) return;
      if (handle.Status() == tl::AsyncOperationStatus::Succeeded) self->ApplyMaterial(handle.Result(), claws);
      self->ShowLoading(false);
    });
  } else {
    auto handle = assets.InstantiateAsync(key, parentHolder ? parentHolder.Get() : transform());
    parts_[keyText] = handle;
    // The load itself is given the holder to put the instance under, so only the loading state is
    // left to end.
    handle.AddCompleted([self](const tl::AsyncOperationHandle<>&) {
      if (self) self->ShowLoading(false);
    });
  }
}

void TestCharNAnim::Build() {
  ShowLoading(true);
  StopRoutine(routine_);
  routine_ = StartRoutine(BuildRoutine());
}

// Removes the live preview, then builds from the controls, which, unlike in Clear, keep their
// values because they are the input. The record is filled before the pause, so changes made during
// it do not reach this build.
tl::Routine TestCharNAnim::BuildRoutine() {
  if (!maker_) co_return;
  maker_->clearData();
  bodyMeshes_.clear();
  clawMeshes_.clear();
  ReleaseAll();
  builder_ = nullptr;
  animator_ = nullptr;
  // Missing controls fall back to part 0 and to a mesh that is shown.
  auto pick = [](const tl::Ref<tl::Dropdown>& list) { return list ? list->value() : 0; };
  auto on = [](const tl::Ref<tl::Toggle>& t) { return !t || t->isOn(); };
  CharDetails d;
  d.gender = male() ? 1 : 2;
  d.board = 1;
  d.skin = pick(skinList);
  d.top_dress = pick(topDressList);
  d.bottom_dress = pick(bottomDressList);
  d.back = pick(backList);
  d.head = pick(headList);
  d.hand = pick(handList);
  d.hair = pick(hairList);
  d.face = pick(faceList);
  d.glass = pick(glassList);
  d.leg = pick(legsList);
  d.ornament = pick(ornamentList);
  d.claw = pick(clawsList);
  d.m_neck = on(neckToggle);
  d.m_chest = on(chestToggle);
  d.m_head = on(headToggle);
  d.m_face = on(faceToggle);
  d.m_thighs = on(tightsToggle);
  d.m_leg = on(legsToggle);
  d.m_foot = on(footToggle);
  d.m_arm_left = on(armLeftToggle);
  d.m_arm_right = on(armRightToggle);
  d.m_shoulder_left = on(shoulderLeftToggle);
  d.m_shoulder_right = on(shoulderRightToggle);
  d.m_hand_left = on(handLeftToggle);
  d.m_hand_right = on(handRightToggle);
  d.m_hand_nail_left = on(handNailsLeftToggle);
  d.m_hand_nail_right = on(handNailsRightToggle);
  d.m_foot_nail = on(footNailsToggle);
  co_await tl::WaitForSeconds(kSettleBeforeBuild);
  // Empty means no answer yet, which a plain bool could not tell from failure. The loop below
  // therefore works whether the callback runs inside the call or some frames later.
  std::optional<bool> built;
  tl::Ref<TestCharNAnim> self(this);
  maker_->CreatePlayerForSS(d, parentHolder ? parentHolder.Get() : transform(), [self, &built](bool ok) {
    if (self) built = ok;
  });
  while (!built.has_value()) co_await tl::NextFrame();
  if (*built) {
    animator_ = maker_->charcAnimator();
    if (tl::GameObject* board = maker_->boardObj()) board->SetActive(true);
  } else {
    tl::Log::Warn("the workbench's character could not be built");
  }
  ShowLoading(false);
  SetAnimationControls(true);
  // `builder_` and the mesh lists are empty now, so the body toggles and material lists would have
  // nothing to act on.
  SetPartControls(false);
  // Set with notification, so that MainAnimChosen fills the sub list and picks the controller. It
  // reads `animationControls_`, which is why the controls are enabled first.
  if (*built && mainAnimList) mainAnimList->SetValue(kLanding);
}

// Prepares one kind of animation: the sub list is refilled and the character is sent to idle, and
// SubAnimChosen starts a landing, profile or result once an id is picked. The default result limit
// of 12 gives thirteen options, 0 to 12.
void TestCharNAnim::MainAnimChosen(int choice) {
  const bool m = male();
  glm::vec2 highest{0, 0};
  switch (choice) {
    case kLanding: highest = lobbyAnimMaxIndex; break;
    case kProfile: highest = profileMaxIndex; break;
    case kRun: highest = inGameMaxIndex; break;
    case kResult: highest = resultMaxIndex; break;
    // None, or a value outside the enum, empties the sub list. The controls are applied again
    // because they depend on the main choice.
    default:
      if (subAnimList) subAnimList->ClearOptions();
      SetAnimationControls(animationControls_);
      return;
  }
  if (subAnimList) subAnimList->SetOptions(Numbers(m ? highest.x : highest.y));
  if (animator_ && maker_) {
    // Run has a controller of its own and the other kinds share the lobby one. It is set before
    // the parameters and layer weights, so that they land on the controller that will play. The
    // mirror toggle is read only here, when Run is chosen.
    animator_->SetController(choice == kRun ? maker_->GetInGameController() : maker_->GetLobbyController());
    if (choice == kRun) animator_->SetBool(Mirror, mirrorToggle && mirrorToggle->isOn());
  }
  SetAnimationControls(animationControls_);
  if (subAnimList) {
    Interactable(subAnimList.Get(), animationControls_);
    // Back to 0 without notifying, so no sub animation starts by itself.
    subAnimList->SetValueWithoutNotify(0);
  }
  if (animator_) {
    animator_->SetTrigger(IsIdle);
    animator_->SetBool(Gender, m);
    for (int layer : {3, 2, 1}) animator_->SetLayerWeight(layer, 1.f);
  }
}

// The id goes in before its trigger, so the transition that the trigger sets off reads the new
// number. For Profile and id 2 the calls are IsIdle, `Profile` = 2, IsProfile. With no main kind
// chosen the list just goes back to 0.
void TestCharNAnim::SubAnimChosen(int id) {
  const int main = mainAnimList ? mainAnimList->value() : kNone;
  if (main == kNone) {
    if (subAnimList) subAnimList->SetValueWithoutNotify(0);
    return;
  }
  if (!animator_) return;
  switch (main) {
    case kLanding:
      animator_->SetTrigger(IsIdle);
      animator_->SetInteger(Landing, id);
      animator_->SetTrigger(IsLanding);
      break;
    case kProfile:
      animator_->SetTrigger(IsIdle);
      animator_->SetInteger(Profile, id);
      animator_->SetTrigger(IsProfile);
      break;
    case kResult:
      animator_->SetInteger(Result, id);
      animator_->SetTrigger(IsResult);
      break;
    default:
      break;  // the run plays its one clip
  }
}
