/*
 * Runs the character profile: it requests the owned characters of one tab, builds a row for each,
 * and shows the viewed one with its attributes and its select, repair and recharge buttons. Show
 * and a tab switch lead through RequestProfileDetails, OnProfileDetails and BuildRows to
 * PlayerDetailsData; a click on a row fetches that character and ends there too. `generation_`
 * rises with each such request and on Hide, which makes older replies stale.
 * `toggleViewChareDetails` is the viewed record, while CurrentRecord points to the shared record
 * of the character in use. Requests started by the buttons close the back key through
 * `allowBackBtn` until they are answered.
 */
#include "game/profile/profile_screen.hpp"

#include <algorithm>
#include <any>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/toggle_group.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/account/account_ui.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/missing_hook.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/lobby/shop_id.hpp"
#include "game/net/network_manager.hpp"
#include "game/profile/player_prefab_container.hpp"
#include "game/profile/profile_hooks.hpp"
#include "game/reward/reward_fly_in.hpp"

TL_REGISTER_COMPONENT(ProfileScreen);

using namespace account_ui;

namespace {

constexpr const char* kAnalyticsEvent = "profile";
constexpr const char* kGuestTradableMsg = "Tradable are available only for Registered users.\nSign In to Continue.";
constexpr glm::vec3 kPresenterPosition{90.f, -200.f, -300.f};
constexpr glm::vec3 kPresenterRotation{0.f, 180.f, 0.f};
constexpr glm::vec3 kBoardRotation{-90.f, 0.f, 0.f};

// Where the panels rest when shown and when slid out (anchored positions).
constexpr float kTopShownY = -60.f, kTopHiddenY = 100.f;
constexpr float kSliderShownY = 0.f, kSliderHiddenY = 400.f;
constexpr float kButtonsShownY = 0.f, kButtonsHiddenY = -200.f;
constexpr float kAttributesShownX = 0.f, kAttributesHiddenX = 1000.f;
constexpr float kScrollShownX = 0.f, kScrollHiddenX = -300.f;
constexpr float kTopSeconds = 0.3f, kMiddleSeconds = 0.5f, kSideSeconds = 1.f;

// The tablet layout.
constexpr int kTabletTitleSize = 60, kTabletTabSize = 30;
constexpr float kTabletTitleX = 290.f;
constexpr glm::vec2 kTabletCanPosition{-340.f, -82.f}, kTabletCoinPosition{-103.f, -82.f};

// Returns false when the reply is no object, lacks `key`, fails NumbersFitInt or does not convert
// to `T`. Catching the JSON exception lets callers treat a malformed record like a refused
// request. A failed conversion throws before the assignment, so `out` keeps its old value.
template <class T>
bool ReadRecord(const nlohmann::json& reply, const char* key, T& out) {
  const auto it = reply.is_object() ? reply.find(key) : reply.end();
  if (it == reply.end() || !NumbersFitInt(*it)) return false;
  try {
    out = it->get<T>();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// An index past the end of `keys` leaves the image as it is, so a short sprite list in the prefab
// does no harm.
void SetSprite(const tl::Ref<tl::UiImage>& image, const std::vector<std::string>& keys, std::size_t index) {
  if (tl::UiImage* i = image.Get(); i && index < keys.size()) i->SetSpriteKey(keys[index]);
}

void SetSlider(const tl::Ref<tl::Slider>& slider, float value) {
  if (tl::Slider* s = slider.Get()) s->SetValueWithoutNotify(value);
}

void SetFill(const tl::Ref<tl::UiImage>& image, float amount) {
  if (tl::UiImage* i = image.Get()) i->SetFillAmount(amount);
}

std::string Percent(int value) { return std::to_string(value) + "%"; }

GameDataManager* Data() { return GameDataManager::instance; }

}  // namespace

void ProfileScreen::Describe(tl::FieldSet<ProfileScreen>& f) {
  DescribeScreen(f);
  // `show3DObjects` is inherited, so its address has the base class's member pointer type; the
  // cast gives the ProfileScreen type that the other fields have.
  f.Field("show3DObjects", static_cast<bool ProfileScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Field("assetReferenceToInstantiate", &ProfileScreen::assetReferenceToInstantiate)
      .Ref("parentCanvas", &ProfileScreen::parentCanvas)
      .Ref("parentGrp", &ProfileScreen::parentGrp)
      .Ref("charScrollRect", &ProfileScreen::charScrollRect)
      .Ref("leftArrow", &ProfileScreen::leftArrow)
      .Ref("rightArrow", &ProfileScreen::rightArrow)
      .Ref("upArrow", &ProfileScreen::upArrow)
      .Ref("downArrow", &ProfileScreen::downArrow)
      .Refs("tradableButtongroup", &ProfileScreen::tradableButtongroup)
      .Ref("movingSelectionImage", &ProfileScreen::movingSelectionImage)
      .Ref("charName", &ProfileScreen::charName)
      .Ref("charTagName", &ProfileScreen::charTagName)
      .Ref("charXp", &ProfileScreen::charXp)
      .Ref("charLevel", &ProfileScreen::charLevel)
      .Ref("selectedText", &ProfileScreen::selectedText)
      .Ref("repairCostText", &ProfileScreen::repairCostText)
      .Ref("fill_energy_text", &ProfileScreen::fill_energy_text)
      .Ref("fill_damage_text", &ProfileScreen::fill_damage_text)
      .Ref("totalCoinsInProfile", &ProfileScreen::totalCoinsInProfile)
      .Ref("totalEnergyCansInProfile", &ProfileScreen::totalEnergyCansInProfile)
      .Ref("agilitySlider", &ProfileScreen::agilitySlider)
      .Ref("staminaSlider", &ProfileScreen::staminaSlider)
      .Ref("durabilitySlider", &ProfileScreen::durabilitySlider)
      .Ref("speedSlider", &ProfileScreen::speedSlider)
      .Ref("playerSlider", &ProfileScreen::playerSlider)
      .Ref("fill_energy", &ProfileScreen::fill_energy)
      .Ref("fill_damage", &ProfileScreen::fill_damage)
      .Ref("genderImage", &ProfileScreen::genderImage)
      .Ref("genderFillImage", &ProfileScreen::genderFillImage)
      .Ref("shieldImage", &ProfileScreen::shieldImage)
      .Ref("sliderFillImage", &ProfileScreen::sliderFillImage)
      .Ref("selectedBtn", &ProfileScreen::selectedBtn)
      .Ref("repairBtn", &ProfileScreen::repairBtn)
      .Ref("rechargeBtn", &ProfileScreen::rechargeBtn)
      .Ref("backBtn", &ProfileScreen::backBtn)
      .Ref("coinShopBtn", &ProfileScreen::coinShopBtn)
      .Ref("energyShopBtn", &ProfileScreen::energyShopBtn)
      .Ref("bgCoinSet", &ProfileScreen::bgCoinSet)
      .Field("genderSprites", &ProfileScreen::genderSprites)
      .Field("genderFillSprites", &ProfileScreen::genderFillSprites)
      .Field("shieldSprite", &ProfileScreen::shieldSprite)
      .Field("sliderFillSprite", &ProfileScreen::sliderFillSprite)
      .Field("batchIcon", &ProfileScreen::batchIcon)
      .Field("frameIcon", &ProfileScreen::frameIcon)
      .Field("profileIntro", &ProfileScreen::profileIntro)
      .Field("f_profileIntro", &ProfileScreen::f_profileIntro)
      .Field("selectBtnClick", &ProfileScreen::selectBtnClick)
      .Field("f_selectBtnClick", &ProfileScreen::f_selectBtnClick)
      .Field("repairBtnClick", &ProfileScreen::repairBtnClick)
      .Field("f_repairBtnClick", &ProfileScreen::f_repairBtnClick)
      .Ref("charChangePar", &ProfileScreen::charChangePar)
      .Ref("playerStandSet", &ProfileScreen::playerStandSet)
      .Ref("profileBoardHolder", &ProfileScreen::profileBoardHolder)
      .Ref("characterParentsTrans", &ProfileScreen::characterParentsTrans)
      .Ref("profileTopPanel", &ProfileScreen::profileTopPanel)
      .Ref("profileSliderPanel", &ProfileScreen::profileSliderPanel)
      .Ref("profileBtnGroup", &ProfileScreen::profileBtnGroup)
      .Ref("attributePanel", &ProfileScreen::attributePanel)
      .Ref("scrollPanel", &ProfileScreen::scrollPanel)
      .Ref("coinTrans", &ProfileScreen::coinTrans)
      .Ref("mySurf_Text", &ProfileScreen::mySurf_Text)
      .Ref("tradable_Text", &ProfileScreen::tradable_Text)
      .Ref("nontradable_Text", &ProfileScreen::nontradable_Text)
      .Ref("mySurfText_Rect", &ProfileScreen::mySurfText_Rect)
      .Ref("can_rect", &ProfileScreen::can_rect)
      .Ref("coin_rect", &ProfileScreen::coin_rect)
      .Ref("bg_img", &ProfileScreen::bg_img)
      .Field("_x", &ProfileScreen::_x)
      .Field("_y", &ProfileScreen::_y);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle.

void ProfileScreen::Awake() {
  // A presenter that is already set wins; otherwise the one on this same object is used.
  if (!presenter) presenter = tl::Ref<CharcMakerNAnim>(gameObject()->GetComponent<CharcMakerNAnim>());
  SetActive(playerStandSet, false);
  if (const GameManager* hub = GameManager::instance; hub && hub->Device_IsTab) {
    if (tl::Text* t = mySurf_Text.Get()) t->fontSize = kTabletTitleSize;
    for (const auto* tab : {&tradable_Text, &nontradable_Text}) {
      if (tl::Text* t = tab->Get()) t->fontSize = kTabletTabSize;
    }
    // Only x moves for the tablet; y keeps the value from the prefab.
    if (tl::RectTransform* r = mySurfText_Rect.Get()) r->SetAnchoredPosition({kTabletTitleX, r->anchoredPosition().y});
    if (tl::RectTransform* r = can_rect.Get()) r->SetAnchoredPosition(kTabletCanPosition);
    if (tl::RectTransform* r = coin_rect.Get()) r->SetAnchoredPosition(kTabletCoinPosition);
  }
  // A button the prefab leaves out is skipped. The handlers capture `this`, so their subscriptions
  // are kept in `clickSubs_`, a member of the screen.
  auto listen = [this](const tl::Ref<CustomButton>& button, std::function<void()> handler) {
    if (CustomButton* b = button.Get()) clickSubs_.push_back(b->onClick.Subscribe(std::move(handler)));
  };
  // Button 0 is the non-tradable tab and button 1 the tradable one; MoveMarkerTo and SetTabButtons
  // count on the same order.
  if (tradableButtongroup.size() > 0) listen(tradableButtongroup[0], [this] { Onclick_NonTradable(); });
  if (tradableButtongroup.size() > 1) listen(tradableButtongroup[1], [this] { Onclick_Tradable(); });
  listen(upArrow, [this] { OnClickScrollUp(); });
  listen(leftArrow, [this] { OnClickScrollUp(); });
  listen(downArrow, [this] { OnClickScrollDown(); });
  listen(rightArrow, [this] { OnClickScrollDown(); });
  listen(selectedBtn, [this] { OnClickCharacterSelectBtn(); });
  listen(repairBtn, [this] { OnClickRepairBtn(); });
  listen(rechargeBtn, [this] { OnClickRechargeBtn(); });
  listen(backBtn, [this] { DeviceBack(); });
  listen(coinShopBtn, [this] { OnClickShopBtn(static_cast<int>(ShopId::CoinsPack)); });
  listen(energyShopBtn, [this] { OnClickShopBtn(static_cast<int>(ShopId::EnergyPack)); });
  // The screen first opens on the tab of the character in use. No record, or a type other than
  // tradable, gives the non-tradable tab.
  const CharDetails* current = CurrentRecord();
  lastTab = current && current->tradeable_type == AssetType::TradableChar ? AssetType::TradableChar
                                                                           : AssetType::NonTradableChar;
  Screen_Base_Anim::Awake();
}

void ProfileScreen::Show() {
  Screen_Base_Anim::Show();
  // The back key stays closed until the profile has loaded or its request has failed.
  allowBackBtn = false;
  leaving_ = false;
  ShowLoading(false);
  MainMenuHooks::ShowInterstitialAd();
  ShowLobbyCharacter(false);
  charecterType = lastTab;
  MoveMarkerTo(charecterType);
  SetTabButtons(charecterType);
  selectedIndexInScroll = 0;
  charcSelectedIndex = 0;
  // While this list is empty, Update leaves the arrows alone. The old row objects themselves are
  // destroyed in OnProfileDetails, once a valid reply is there to replace them.
  charactersScroll.clear();
  RequestProfileDetails();
}

void ProfileScreen::Hide(std::function<void()> OnAnimComplete) {
  StopEffects();
  ++generation_;  // nothing still under way may touch the screen once it is gone
  Screen_Base_Anim::Hide(std::move(OnAnimComplete));
  // Emptied here so that the bars do not show the old values when the screen opens again.
  ResetSliders();
}

void ProfileScreen::Update() {
  const float dt = tl::Engine::Current().clock().deltaTime();
  if (tl::RawImage* bg = bg_img.Get()) {
    tl::RectF uv = bg->uvRect;
    // The texture offset grows by `_x` and `_y` per second; multiplying by the frame time keeps
    // the speed independent of the frame rate.
    uv.x += _x * dt;
    uv.y += _y * dt;
    bg->uvRect = uv;
  }
  // Read again each frame, so a balance changed elsewhere shows up here without an event.
  ShowBalances();
  if (tl::RectTransform* board = profileBoardHolder.Get()) {
    glm::vec3 angles = board->localEulerAngles();
    angles.z += kBoardTurnSpeed * dt;
    board->SetLocalEulerAngles(angles);
  }
  if (!charactersScroll.empty()) UpdateArrows();
}

// ---------------------------------------------------------------------------------------------
// Tabs and the list.

void ProfileScreen::Onclick_NonTradable() { SwitchTab(AssetType::NonTradableChar); }

void ProfileScreen::Onclick_Tradable() {
  const GameDataManager* data = Data();
  // A guest gets the sign-up prompt and the method returns before SwitchTab, so the shown tab and
  // its list stay as they were.
  if (data && data->player_data().guestUser) {
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowToast(
          kGuestTradableMsg, "ALERT ", "SIGN UP", "GOT IT", true,
          [] {
            if (ScreensManager* n = ScreensManager::instance) n->ShowScreen(ScreenName::VerifyAccount);
          },
          nullptr, true);
    }
    return;
  }
  SwitchTab(AssetType::TradableChar);
}

// Sets only the wanted type. The marker and the tab buttons follow in OnProfileDetails, which also
// puts the type back when the request is refused.
void ProfileScreen::SwitchTab(AssetType tab) {
  charecterType = tab;
  ShowLoading(false);
  RequestProfileDetails();
}

// Sends one request for the viewed or clicked character. Callers have already closed the back key
// and put up the loading screen, so each way out that brings no reply, a missing client or giving
// up after a timeout, has to undo both. `retry` repeats the whole action from its start.
void ProfileScreen::Post(const std::string& endpoint, std::map<std::string, std::string> fields,
                         std::function<void(const ResponseData&)> handler, std::function<void()> retry) {
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("ProfileScreen: no REST client for ", endpoint);
    HideLoading();
    allowBackBtn = true;
    return;
  }
  tl::Ref<ProfileScreen> self(this);
  network->RegisterTimeOutErrorCallbacks(std::move(retry), [self] {
    // Hidden even when the profile is gone by now, since the loading screen would otherwise stay
    // up over whatever is showing.
    HideLoading();
    if (self) self->allowBackBtn = true;
  });
  network->GetApiData(endpoint, std::move(fields), std::move(handler), false, kRequestDelay, false, kRequestTimeOut,
                      false);
}

// Requests the list for `charecterType`. Raising the generation first makes earlier list replies,
// character replies and row builds stale. It does not go through Post because giving up means
// something else here: the screen is left, not just unlocked.
void ProfileScreen::RequestProfileDetails() {
  const std::uint64_t generation = ++generation_;
  tl::Ref<ProfileScreen> self(this);
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("ProfileScreen: no REST client for profile_details");
    HideLoading();
    allowBackBtn = true;
    return;
  }
  network->RegisterTimeOutErrorCallbacks(
      [self] {
        // A retry runs the whole method again and so takes a new generation.
        if (self) self->RequestProfileDetails();
      },
      [self] {
        // Giving up on the list leaves the screen: there is nothing to show without it.
        if (!self) return;
        // DeviceBack returns at once while the back key is closed, so it has to be opened first.
        self->allowBackBtn = true;
        self->DeviceBack();
      });
  network->GetApiData(
      "profile_details", {{"assert_type", std::to_string(static_cast<int>(charecterType))}},
      [self, generation](const ResponseData& response) {
        if (self) self->OnProfileDetails(response, generation);
      },
      false, kRequestDelay, false, kRequestTimeOut, false);
}

void ProfileScreen::OnProfileDetails(const ResponseData& response, std::uint64_t generation) {
  // A reply overtaken by a newer request or by Hide ends here without touching the loading screen
  // or the back key, which now belong to the newer state.
  if (generation != generation_) return;
  const nlohmann::json& reply = response.jObject;
  // Both records are read into locals first, so a reply with only one good half leaves the shown
  // data whole. An empty list of owned characters counts as a failure, because the screen needs at
  // least one to view.
  CharDetails viewed;
  std::vector<OwnedChar> owned;
  if (!Succeeded(response) || !ReadRecord(reply, "char_details", viewed) || !ReadRecord(reply, "owned_char", owned) ||
      owned.empty()) {
    HideLoading();
    allowBackBtn = true;
    tl::Ref<ProfileScreen> self(this);
    // The record still holds the last character shown, so its type names the tab to go back to.
    const AssetType tab = toggleViewChareDetails.tradeable_type;
    ShowRefusal(response, [self, tab] {
      if (self) self->MoveMarkerTo(tab);
    });
    charecterType = tab == AssetType::TradableChar ? tab : AssetType::NonTradableChar;
    SetTabButtons(charecterType);
    return;
  }
  toggleViewChareDetails = std::move(viewed);
  ownedChar = std::move(owned);
  if (GameDataManager* data = Data()) {
    // The present balance is passed as the fallback for a reply without the field.
    data->UpdatePlayerCoins(ReplyInt(reply, "coin_balance", data->player_data().coin_balance));
    data->UpdatePlayerEnergyCan(ReplyInt(reply, "energy_balance", data->player_data().energy));
  }
  // The tab follows the character the server returned, not the tab that was asked for. If the
  // non-tradable tab was requested and a tradable character comes back, the tradable tab is shown.
  const AssetType tab = toggleViewChareDetails.tradeable_type == AssetType::TradableChar ? AssetType::TradableChar
                                                                                        : AssetType::NonTradableChar;
  lastTab = tab;
  charecterType = tab;
  selectedIndexInScroll = 0;
  charcSelectedIndex = 0;
  charactersScroll.clear();
  ReleaseRows();
  MoveMarkerTo(tab);
  SetTabButtons(tab);
  // A build still waiting for the template must stop, or two routines could add rows to the same
  // lists.
  StopRoutine(buildRoutine_);
  buildRoutine_ = StartRoutine(BuildRows(generation));
}

// Slides the marker to the x of the tab's button. The old tween is ended first, so that two quick
// switches do not pull the marker both ways.
void ProfileScreen::MoveMarkerTo(AssetType tab) {
  const std::size_t index = tab == AssetType::TradableChar ? 1 : 0;
  tl::RectTransform* marker = movingSelectionImage.Get();
  if (!marker || index >= tradableButtongroup.size() || !tradableButtongroup[index]) return;
  tl::DOKill(marker);
  const float x = tradableButtongroup[index]->gameObject()->GetComponent<tl::RectTransform>()->anchoredPosition().x;
  tl::DOAnchorPosX(marker, x, kMarkerSeconds);
}

// The button of the shown tab is disabled and the other enabled, so the open tab cannot be
// requested again by tapping it.
void ProfileScreen::SetTabButtons(AssetType shown) {
  const std::size_t index = shown == AssetType::TradableChar ? 1 : 0;
  for (std::size_t i = 0; i < tradableButtongroup.size() && i < 2; ++i) {
    SetInteractable(tradableButtongroup[i], i != index);
  }
}

// Destroys the row objects and forgets them. `charactersScroll`, the list of their toggles, is not
// cleared here; OnProfileDetails does that itself just before.
void ProfileScreen::ReleaseRows() {
  for (const auto& row : profile_container) {
    if (tl::GameObject* go = row.Get()) tl::Destroy(go);
  }
  profile_container.clear();
  rows_.clear();
}

// Waits for the row template, makes a row for each owned character, then opens the row of the
// viewed one. An early exit caused by a failure hides the loading screen and opens the back key;
// an exit because the build is stale leaves both alone.
tl::Routine ProfileScreen::BuildRows(std::uint64_t generation) {
  tl::ToggleGroup* group = parentGrp.Get();
  // From here until a row is switched on at the end, the group has to accept having no toggle on.
  if (group) group->allowSwitchOff = true;
  AddressableManager* assets = AddressableManager::Instance();
  if (!assets) {
    WarnMissingHook("AddressableManager (the profile's rows)");
    HideLoading();
    allowBackBtn = true;
    co_return;
  }
  // The row template is downloaded once and stays loaded with the lobby; rows are copies of it.
  if (!rowTemplate_.IsValid()) rowTemplate_ = assets->LoadAssetHandler<tl::PrefabAsset>(assetReferenceToInstantiate);
  // The wait tests its own copy of the handle, so it does not depend on the member. An invalid
  // handle also ends the wait, which would otherwise never finish.
  const auto handle = rowTemplate_;
  co_await tl::WaitUntil([handle] { return !handle.IsValid() || handle.IsDone(); });
  // Hide or another request may have come during the wait; the lists then no longer belong to this
  // build.
  if (generation != generation_) co_return;
  const tl::PrefabAsset* rowTemplate = handle.Result().get();
  if (!rowTemplate) {
    tl::Log::Error("ProfileScreen: the row template \"", assetReferenceToInstantiate, "\" did not load");
    // Forgetting the failed handle makes the next build load the template again instead of meeting
    // the same failure.
    rowTemplate_ = {};
    HideLoading();
    allowBackBtn = true;
    co_return;
  }
  tl::Ref<ProfileScreen> self(this);
  for (std::size_t i = 0; i < ownedChar.size(); ++i) {
    tl::GameObject* go = tl::Instantiate(rowTemplate->document, parentCanvas ? parentCanvas->transform() : nullptr);
    Player_PrefabContainer* row = go ? go->GetComponent<Player_PrefabContainer>() : nullptr;
    if (!row) {
      tl::Log::Error("ProfileScreen: the row template \"", assetReferenceToInstantiate, "\" has no row");
      if (go) tl::Destroy(go);
      continue;
    }
    charactersScroll.push_back(row->playerTog);
    // The badge is set from here because its sprite lists belong to the screen, not to the row.
    SetBadge(*row, ownedChar[i].batch_id);
    // The index into `ownedChar` goes to the row and comes back as the argument of
    // OnClickProfileBtn.
    row->Init(static_cast<int>(i), ownedChar[i].pic_url, group,
              [self](int index) {
                if (self) self->OnClickProfileBtn(index);
              },
              ownedChar[i].unit_type);
    profile_container.emplace_back(go);
    rows_.emplace_back(row);
  }
  if (rows_.empty()) {
    HideLoading();
    allowBackBtn = true;
    co_return;
  }
  // A record that matches no row (the list changed meanwhile) shows the first one.
  int viewed = 0;
  for (std::size_t i = 0; i < ownedChar.size() && i < rows_.size(); ++i) {
    if (ownedChar[i].unit_id == toggleViewChareDetails.unit_id &&
        ownedChar[i].unit_type == toggleViewChareDetails.unit_type) {
      viewed = static_cast<int>(i);
      break;
    }
  }
  // Must come before PlayerDetailsData, which compares its index with this one to decide between
  // SELECT and SELECTED.
  charcSelectedIndex = RowOfCurrent();
  PlayerDetailsData(viewed);
  // Lights the row without raising the toggle's event; the event would call OnClickProfileBtn and
  // request details that have just arrived.
  if (Player_PrefabContainer* row = rows_[static_cast<std::size_t>(viewed)].Get()) row->SetIsOnWithoutNotify();
  if (group) group->allowSwitchOff = false;
}

// Finds the character in use in the loaded list; id and type must both match. The result is -1
// without a record or when that character is on the other tab, and since -1 equals no row index,
// every row then reads SELECT.
int ProfileScreen::RowOfCurrent() const {
  const CharDetails* current = CurrentRecord();
  if (!current) return -1;
  for (std::size_t i = 0; i < ownedChar.size(); ++i) {
    if (ownedChar[i].unit_id == current->unit_id && ownedChar[i].unit_type == current->unit_type) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Badges run from 1 to 3, and another number keeps the template's look. Badge 1 takes
// `batchIcon[0]` and hides the frame; badge 3 takes `batchIcon[2]` and `frameIcon[1]`, as the
// frame list starts with badge 2.
void ProfileScreen::SetBadge(Player_PrefabContainer& row, int batchId) {
  if (batchId < 1 || batchId > 3) return;
  SetSprite(row.batchIconImg, batchIcon, static_cast<std::size_t>(batchId - 1));
  if (tl::UiImage* frame = row.frameImage.Get()) {
    frame->gameObject()->SetActive(batchId != 1);
    if (batchId != 1) SetSprite(row.frameImage, frameIcon, static_cast<std::size_t>(batchId - 2));
  }
}

// ---------------------------------------------------------------------------------------------
// A row.

void ProfileScreen::OnClickProfileBtn(int index) {
  // Fetches the clicked character and shows it when the reply comes. An index outside the list is
  // ignored before the loading screen goes up.
  if (index < 0 || static_cast<std::size_t>(index) >= ownedChar.size()) return;
  allowBackBtn = false;
  MainMenuHooks::PlayEffect(SoundType::ButtonClick);
  ResetSliders();
  ShowLoading(true);
  // When two rows are clicked quickly, the first reply now carries an old number and is dropped,
  // so the last click wins.
  const std::uint64_t generation = ++generation_;
  // Copied, because `ownedChar` may be replaced by a new list before the reply arrives.
  const OwnedChar row = ownedChar[static_cast<std::size_t>(index)];
  tl::Ref<ProfileScreen> self(this);
  Post(
      "get_char_details", {{"unit_type", std::to_string(row.unit_type)}, {"unit_id", row.unit_id}},
      [self, index, row, generation](const ResponseData& response) {
        if (!self || generation != self->generation_) return;
        CharDetails details;
        if (!Succeeded(response) || !ReadRecord(response.jObject, "char_details", details)) {
          self->Refused(response);
          return;
        }
        self->allowBackBtn = true;
        // The model on show is cleared before its record is replaced; PlayerDetailsData then
        // builds the new one.
        if (CharcMakerNAnim* p = self->presenter.Get()) p->clearData();
        self->toggleViewChareDetails = std::move(details);
        self->Log("character", "character_type_" + std::to_string(row.unit_type) + "_id_" + row.unit_id + "_clicked");
        self->PlayerDetailsData(index);
      },
      [self, index] {
        if (self) self->OnClickProfileBtn(index);
      });
}

// Shows the record in `toggleViewChareDetails` as row `index`. The caller must have stored the
// record first, and `charcSelectedIndex` must be up to date. The buttons and the intro sound
// change at once, while the texts and bars wait for OnCharacterBuilt, which runs when the model is
// ready.
void ProfileScreen::PlayerDetailsData(int index) {
  selectedIndexInScroll = index;
  if (tl::RectTransform* board = profileBoardHolder.Get()) board->SetLocalEulerAngles(kBoardRotation);
  for (std::size_t i = 0; i < charactersScroll.size(); ++i) {
    // The viewed row cannot be clicked again, which would only fetch the same character once more.
    if (tl::Toggle* t = charactersScroll[i].Get()) t->SetInteractable(static_cast<int>(i) != index);
  }
  tl::Transform* parent = CharacterParent();
  // Only the screen's own parent is placed and turned. CharacterParent may return the lobby's
  // object instead, and that one must keep its position.
  if (parent && parent == characterParentsTrans.Get()) parent->SetLocalPosition(kPresenterPosition);
  // An earlier scroll is stopped first, or two routines would pull the list toward different rows.
  StopRoutine(focusRoutine_);
  focusRoutine_ = StartRoutine(FocusRow(index));
  const bool male = toggleViewChareDetails.gender == 1;
  SetSprite(genderImage, genderSprites, male ? 0 : 1);
  SetSprite(genderFillImage, genderFillSprites, male ? 0 : 1);
  male ? PlayNext(profileIntro, tempRound) : PlayNext(f_profileIntro, f_tempRound);
  if (parent && parent == characterParentsTrans.Get()) parent->SetLocalEulerAngles(kPresenterRotation);
  // DeviceBack relies on this flag to decide whether the viewed record replaces the shared one.
  isSelected = index == charcSelectedIndex;
  SetText(selectedText, isSelected ? "SELECTED" : "SELECT");
  SetInteractable(selectedBtn, !isSelected);
  const bool canRepair = toggleViewChareDetails.cs_btn == "Y";
  // Without a repair on offer the old cost stays in the text, and `bgCoinSet` is hidden below.
  if (canRepair) SetText(repairCostText, std::to_string(toggleViewChareDetails.repair_cost));
  SetInteractable(repairBtn, canRepair);
  SetActive(bgCoinSet, canRepair);
  SetInteractable(rechargeBtn, toggleViewChareDetails.e_cs_btn == "Y");
  // The stand stays hidden until OnCharacterBuilt reports success.
  SetActive(playerStandSet, false);
  CharcMakerNAnim* p = presenter.Get();
  if (!p) {
    // Without a presenter the usual ending still runs, so the loading screen goes and the back key
    // returns.
    OnCharacterBuilt(false, generation_);
    return;
  }
  // Read but not raised: the build belongs to the request that led here and turns stale with the
  // next one.
  const std::uint64_t generation = generation_;
  tl::Ref<ProfileScreen> self(this);
  p->CreatePlayerInProfile(toggleViewChareDetails, parent, [self, generation](bool ok) {
    if (self) self->OnCharacterBuilt(ok, generation);
  });
}

// Ends what PlayerDetailsData began. On success the texts, badges and bars change together with
// the new model; on failure only the loading screen goes and the old texts stay. Either way the
// back key is opened after a delay.
void ProfileScreen::OnCharacterBuilt(bool ok, std::uint64_t generation) {
  if (generation != generation_) return;
  if (ok) {
    if (tl::ParticleSystem* burst = charChangePar.Get()) burst->Play();
    SetActive(playerStandSet, true);
    const CharDetails& c = toggleViewChareDetails;
    SetText(charName, c.char_name);
    SetText(charTagName, c.rarity);
    SetText(charLevel, std::to_string(c.xp_level));
    SetText(charXp, c.d_xp);
    SetText(fill_energy_text, Percent(c.attr.energy));
    SetText(fill_damage_text, Percent(c.attr.damage));
    ShowBalances();
    // Index 1 is the look for exactly `kTopLevel`; other levels use index 0.
    const std::size_t look = c.xp_level == kTopLevel ? 1 : 0;
    SetSprite(shieldImage, shieldSprite, look);
    SetSprite(sliderFillImage, sliderFillSprite, look);
    HideLoading();
    AnimateAttributes();
  } else {
    HideLoading();
  }
  StopRoutine(backKeyRoutine_);
  backKeyRoutine_ = StartRoutine(ReenableBackLater(generation));
}

tl::Routine ProfileScreen::ReenableBackLater(std::uint64_t generation) {
  co_await tl::WaitForSeconds(kBackKeyDelay);
  // A click or a new list during the delay has closed the back key for its own request, and this
  // older timer must not open it.
  if (generation == generation_) allowBackBtn = true;
}

// Runs the bars up to the viewed character's values and slides the panels in. The previous
// sequence is ended first so that it cannot go on writing the old targets, and as all parts are
// inserted at the same time, they run side by side.
void ProfileScreen::AnimateAttributes() {
  attributeSq_.Kill();
  const Attributes& a = toggleViewChareDetails.attr;
  attributeSq_ = tl::Tweens::NewSequence();
  const std::pair<const tl::Ref<tl::Slider>*, float> sliders[] = {
      {&agilitySlider, static_cast<float>(a.agility)},   {&staminaSlider, static_cast<float>(a.stamina)},
      {&durabilitySlider, static_cast<float>(a.durability)}, {&speedSlider, static_cast<float>(a.speed)},
      {&playerSlider, static_cast<float>(toggleViewChareDetails.p_p)}};
  for (const auto& [slider, value] : sliders) {
    if (tl::Slider* s = slider->Get()) attributeSq_.Insert(kAttrInsertAt, tl::DOValue(s, value, kAttrSeconds));
  }
  if (tl::UiImage* fill = fill_energy.Get()) {
    // Energy and damage are percentages while a fill runs from 0 to 1, so 75 becomes 0.75. The
    // sliders above take their values unscaled.
    attributeSq_.Insert(kAttrInsertAt, tl::DOFillAmount(fill, a.energy / 100.f, kAttrSeconds));
  }
  if (tl::UiImage* fill = fill_damage.Get()) {
    attributeSq_.Insert(kAttrInsertAt, tl::DOFillAmount(fill, a.damage / 100.f, kAttrSeconds));
  }
  SlidePanels(true);
}

// Moves the five panels in or out, each along one axis. With `in` set, the top panel goes to y -60
// in 0.3 s; otherwise it goes to y 100. Tweens still running on a panel are ended first, so a
// slide out can interrupt a slide in.
void ProfileScreen::SlidePanels(bool in) {
  struct Slide {
    const tl::Ref<tl::RectTransform>* panel;
    bool vertical;
    float shown, hidden, seconds;
  };
  const Slide slides[] = {{&profileTopPanel, true, kTopShownY, kTopHiddenY, kTopSeconds},
                          {&profileSliderPanel, true, kSliderShownY, kSliderHiddenY, kMiddleSeconds},
                          {&profileBtnGroup, true, kButtonsShownY, kButtonsHiddenY, kMiddleSeconds},
                          {&attributePanel, false, kAttributesShownX, kAttributesHiddenX, kSideSeconds},
                          {&scrollPanel, false, kScrollShownX, kScrollHiddenX, kSideSeconds}};
  for (const Slide& s : slides) {
    tl::RectTransform* rect = s.panel->Get();
    if (!rect) continue;
    tl::DOKill(rect);
    const float to = in ? s.shown : s.hidden;
    tl::Tween tween = s.vertical ? tl::DOAnchorPosY(rect, to, s.seconds) : tl::DOAnchorPosX(rect, to, s.seconds);
    // The overshoot belongs to the arrival; on the way out the tween keeps its default ease.
    if (in) tween.SetEase(tl::Ease::OutBack);
  }
}

// Sets the bars to zero directly, without a tween, so that the next AnimateAttributes starts from
// empty.
void ProfileScreen::ResetSliders() {
  for (const auto* s : {&agilitySlider, &staminaSlider, &durabilitySlider, &speedSlider, &playerSlider}) SetSlider(*s, 0.f);
  SetFill(fill_energy, 0.f);
  SetFill(fill_damage, 0.f);
}

tl::Routine ProfileScreen::FocusRow(int index) {
  tl::ScrollRect* scroll = charScrollRect.Get();
  // Fewer than two rows need no scrolling, and a single one would make the division below 0 / 0.
  if (!scroll || charactersScroll.size() < 2) co_return;
  // The scroll position is 1 at the top and 0 at the bottom: row 2 of 5 gives 1 - 2 / 4 = 0.5.
  const float target = 1.f - static_cast<float>(index) / static_cast<float>(charactersScroll.size() - 1);
  while (scroll && std::abs(scroll->verticalNormalizedPosition() - target) > 0.001f) {
    const float now = scroll->verticalNormalizedPosition();
    // Each frame covers a share of the remaining distance, so the list slows as it nears the row.
    // The cap at 1 keeps a long frame from overshooting; the loop ends within 0.001 of the target.
    scroll->SetVerticalNormalizedPosition(now + (target - now) * std::min(1.f, kFocusSpeed * tl::Engine::Current().clock().deltaTime()));
    co_await tl::NextFrame();
  }
}

void ProfileScreen::UpdateArrows() {
  const bool notFirst = selectedIndexInScroll > 0;
  // Adding 1 on the left avoids taking 1 from the unsigned size. With 3 rows, index 2 gives 3 < 3,
  // so the forward arrows are off.
  const bool notLast = selectedIndexInScroll + 1 < static_cast<int>(charactersScroll.size());
  SetInteractable(leftArrow, notFirst);
  SetInteractable(upArrow, notFirst);
  SetInteractable(rightArrow, notLast);
  SetInteractable(downArrow, notLast);
}

// Switches the next toggle on, which raises its event and so takes the same path as a tap on that
// row. `selectedIndexInScroll` moves only when the reply reaches PlayerDetailsData.
void ProfileScreen::OnClickScrollDown() {
  const std::size_t next = static_cast<std::size_t>(selectedIndexInScroll + 1);
  if (next < charactersScroll.size() && charactersScroll[next]) charactersScroll[next]->SetIsOn(true);
}

void ProfileScreen::OnClickScrollUp() {
  // Tested before the cast, since a negative index would become a huge unsigned number.
  if (selectedIndexInScroll <= 0) return;
  const std::size_t previous = static_cast<std::size_t>(selectedIndexInScroll - 1);
  if (previous < charactersScroll.size() && charactersScroll[previous]) charactersScroll[previous]->SetIsOn(true);
}

void ProfileScreen::ShowBalances() {
  const GameDataManager* data = Data();
  if (!data) return;
  SetText(totalCoinsInProfile, std::to_string(data->player_data().coin_balance));
  SetText(totalEnergyCansInProfile, std::to_string(data->player_data().energy));
}

// ---------------------------------------------------------------------------------------------
// Select, repair, energize.

tl::Transform* ProfileScreen::CharacterParent() const {
  // The screen's own parent comes first and the lobby's landing object is the fallback. Without
  // either the result is null, so callers have to test it before use.
  if (tl::Transform* own = characterParentsTrans.Get()) return own;
  const GameManager* hub = GameManager::instance;
  return hub && hub->landingObjects ? hub->landingObjects->transform() : nullptr;
}

// The lobby's character is hidden while the profile shows its own, and comes back when DeviceBack
// has rebuilt it. Without one this does nothing.
void ProfileScreen::ShowLobbyCharacter(bool show) {
  const GameManager* hub = GameManager::instance;
  if (ICharacterPresenter* lobby = hub ? hub->selectedCharcMakerNAnim.Get() : nullptr) lobby->ToggleCharacterOnPause(show);
}

// Returns a pointer into the GameDataManager, not a copy, so writing through it changes the
// character for the rest of the game. Null when there is no manager.
CharDetails* ProfileScreen::CurrentRecord() const {
  GameDataManager* data = Data();
  return data ? &data->char_details : nullptr;
}

// Compares the records themselves by id and type. `isSelected` compares row indexes instead, and
// is not used for updating records.
bool ProfileScreen::ViewedIsCurrent() const {
  const CharDetails* current = CurrentRecord();
  return current && current->unit_id == toggleViewChareDetails.unit_id &&
         current->unit_type == toggleViewChareDetails.unit_type;
}

// Type 2, id "17" and suffix "_selected" give "character_type_2_id_17_selected".
std::string ProfileScreen::UnitLine(const char* suffix) const {
  return "character_type_" + std::to_string(toggleViewChareDetails.unit_type) + "_id_" +
         toggleViewChareDetails.unit_id + suffix;
}

void ProfileScreen::Refused(const ResponseData& response) {
  HideLoading();
  allowBackBtn = true;
  ShowRefusal(response);
}

// The shared path of select, repair and recharge: it locks the screen, sends the viewed
// character's type and id, and hands the answer to `reply`. `again` is the click handler itself,
// so a retry after a timeout repeats its balance check too.
void ProfileScreen::PostForViewed(const char* endpoint, void (ProfileScreen::*reply)(const ResponseData&),
                                  void (ProfileScreen::*again)()) {
  allowBackBtn = false;
  ShowLoading(true);
  tl::Ref<ProfileScreen> self(this);
  const CharDetails& c = toggleViewChareDetails;
  Post(
      endpoint, {{"unit_type", std::to_string(c.unit_type)}, {"unit_id", c.unit_id}},
      [self, reply](const ResponseData& response) {
        if (self) (self.Get()->*reply)(response);
      },
      [self, again] {
        if (self) (self.Get()->*again)();
      });
}

void ProfileScreen::OnClickCharacterSelectBtn() {
  PostForViewed("set_character", &ProfileScreen::OnSelectReply, &ProfileScreen::OnClickCharacterSelectBtn);
}

void ProfileScreen::OnSelectReply(const ResponseData& response) {
  if (!Succeeded(response)) {
    Refused(response);
    return;
  }
  HideLoading();
  // The shared record changes only after the server has accepted the choice, so a refused one
  // leaves the old character in use.
  if (CharDetails* current = CurrentRecord()) *current = toggleViewChareDetails;
  allowBackBtn = true;
  // Running effects, such as the intro line, are stopped so that the selection line is not spoken
  // over them.
  StopEffects();
  toggleViewChareDetails.gender == 1 ? PlayNext(selectBtnClick, tempRoundSelectBtn)
                                     : PlayNext(f_selectBtnClick, f_tempRoundSelectBtn);
  if (CharcMakerNAnim* p = presenter.Get(); p && p->charcAnimator()) p->charcAnimator()->SetTrigger("Selected");
  SetText(selectedText, "SELECTED");
  SetInteractable(selectedBtn, false);
  // Remembers the row, so that coming back to it after viewing others shows SELECTED again.
  charcSelectedIndex = selectedIndexInScroll;
  isSelected = true;
  Log("character", UnitLine("_selected"));
}

// Reached before a repair or recharge request is sent. The call goes through ProfileHooks, so the
// profile does not depend on the store directly.
void ProfileScreen::OpenMiniStore(int category, const char* analyticsValue) {
  Log("insufficient_fund", analyticsValue);
  HideLoading();
  allowBackBtn = true;
  ProfileHooks::GetMiniStoreDetailsFromServer(category);
}

void ProfileScreen::OnClickRepairBtn() {
  const GameManager* hub = GameManager::instance;
  // The local balance is checked first to spare a request that would be refused. A missing
  // GameManager counts as too few coins.
  if (!hub || !hub->HasEnoughCoins(toggleViewChareDetails.repair_cost)) {
    OpenMiniStore(ProfileHooks::kCoinsCategory, "insufficient_fund_to_repair_shown");
    return;
  }
  PostForViewed("repair_board", &ProfileScreen::OnRepairReply, &ProfileScreen::OnClickRepairBtn);
}

void ProfileScreen::OnRepairReply(const ResponseData& response) {
  HideLoading();
  if (!Succeeded(response)) {
    Refused(response);
    return;
  }
  const nlohmann::json& reply = response.jObject;
  allowBackBtn = true;
  Log("character", "repair_clicked");
  if (GameDataManager* data = Data()) data->UpdatePlayerCoins(ReplyInt(reply, "coin_balance", data->player_data().coin_balance));
  // The viewed record always takes the answer, and so does the current one when it is the same
  // character, so leaving the screen cannot copy the old damage back.
  const bool current = ViewedIsCurrent();
  // The second entry is null when another character is in use, and the loop skips it; that
  // character's record must not take this one's damage.
  for (CharDetails* target : {&toggleViewChareDetails, current ? CurrentRecord() : nullptr}) {
    if (!target) continue;
    target->repair_cost = ReplyInt(reply, "repair_cost", target->repair_cost);
    target->cs_btn = ReplyText(reply, "cs_btn");
    target->attr.damage = ReplyInt(reply, "damage", target->attr.damage);
  }
  const int damage = toggleViewChareDetails.attr.damage;
  // Dividing by 100.f keeps the fraction: damage 40 gives 0.4, where whole-number division would
  // give 0.
  if (tl::UiImage* fill = fill_damage.Get()) tl::DOFillAmount(fill, damage / 100.f, kRepairFillSeconds);
  SetText(fill_damage_text, Percent(damage));
  // The server's answer decides whether a further repair is offered, not the damage shown.
  const bool canRepair = toggleViewChareDetails.cs_btn == "Y";
  SetInteractable(repairBtn, canRepair);
  SetActive(bgCoinSet, canRepair);
  StopEffects();
  MainMenuHooks::PlayEffect(SoundType::CoinCollection);
  toggleViewChareDetails.gender == 1 ? PlayNext(repairBtnClick, tempRoundRepair)
                                     : PlayNext(f_repairBtnClick, f_tempRoundRepair);
  ShowBalances();
  const tl::RectTransform* from = coinTrans.Get();
  const tl::RectTransform* to = repairBtn ? repairBtn->gameObject()->GetComponent<tl::RectTransform>() : nullptr;
  // The reward flies from `coinTrans` to the repair button; if either is missing, the origin
  // stands in for it.
  PlayRewardFlyIn(from ? from->position() : glm::vec3(0.f), to ? to->position() : glm::vec3(0.f), false);
  HideLoading();
  allowBackBtn = true;
}

void ProfileScreen::OnClickRechargeBtn() {
  const GameManager* hub = GameManager::instance;
  // One recharge needs one energy can. As with repair, a missing GameManager counts as too few.
  if (!hub || !hub->HasEnoughEnergy(1)) {
    OpenMiniStore(ProfileHooks::kEnergyCategory, "insufficient_fund_to_energize_shown");
    return;
  }
  PostForViewed("use_energy", &ProfileScreen::OnEnergyReply, &ProfileScreen::OnClickRechargeBtn);
}

void ProfileScreen::OnEnergyReply(const ResponseData& response) {
  if (!Succeeded(response)) {
    Refused(response);
    return;
  }
  const nlohmann::json& reply = response.jObject;
  Log("character", "energize_clicked");
  if (GameDataManager* data = Data()) data->UpdatePlayerEnergyCan(ReplyInt(reply, "energy_balance", data->player_data().energy));
  const bool current = ViewedIsCurrent();
  // The shared record is updated too when it is the same character; otherwise it would keep the
  // old energy.
  for (CharDetails* target : {&toggleViewChareDetails, current ? CurrentRecord() : nullptr}) {
    if (!target) continue;
    target->attr.energy = ReplyInt(reply, "char_energy", target->attr.energy);
    target->e_cs_btn = ReplyText(reply, "e_cs_btn");
  }
  const int energy = toggleViewChareDetails.attr.energy;
  if (tl::UiImage* fill = fill_energy.Get()) tl::DOFillAmount(fill, energy / 100.f, kEnergyFillSeconds);
  SetText(fill_energy_text, Percent(energy));
  // The button stays usable for as long as the server answers "Y", so several cans can be used in
  // a row.
  SetInteractable(rechargeBtn, toggleViewChareDetails.e_cs_btn == "Y");
  ShowBalances();
  HideLoading();
  allowBackBtn = true;
}

void ProfileScreen::OnClickShopBtn(int id) {
  ScreensManager* navigator = ScreensManager::instance;
  // With the shop already in front, a second press must not open it again.
  if (!navigator || navigator->currentScreen() == ScreenName::ShopScreen) return;
  // The message goes out before the shop is shown, so the wanted section is known when it opens.
  // It holds a ShopId, not an int, and `std::any` gives it back only as that exact type.
  navigator->SendMessageToScreen(ScreenName::ShopScreen, {std::any(static_cast<ShopId>(id))});
  navigator->ShowScreen(ScreenName::ShopScreen);
}

// ---------------------------------------------------------------------------------------------
// Leaving.

void ProfileScreen::DeviceBack() {
  // Leaves the profile once the lobby character has been rebuilt. `allowBackBtn` blocks the key
  // during requests and `leaving_` during the rebuild, so a second press cannot start another one.
  if (!allowBackBtn || leaving_) return;
  ShowLoading(false);
  SetActive(playerStandSet, false);
  if (CharcMakerNAnim* p = presenter.Get()) p->clearData();
  // Carries the viewed record over when its row is the selected one. A character that was only
  // looked at does not replace the one in use. This must happen before the lobby character is
  // built from the shared record.
  if (isSelected && CurrentRecord()) *CurrentRecord() = toggleViewChareDetails;
  allowBackBtn = false;
  GameManager* hub = GameManager::instance;
  ICharacterPresenter* lobby = hub ? hub->selectedCharcMakerNAnim.Get() : nullptr;
  const CharDetails* current = CurrentRecord();
  // With no lobby character to rebuild there is nothing to wait for, so the screen closes at once.
  if (!lobby || !current) {
    WarnMissingHook("GameManager::selectedCharcMakerNAnim (the lobby character)");
    allowBackBtn = true;
    HideLoading();
    Screen_Base_Anim::DeviceBack();
    return;
  }
  leaving_ = true;
  tl::Ref<ProfileScreen> self(this);
  // The panels, the screen change and the release of the rows wait for this callback, so the lobby
  // does not appear without its character. It may run after the profile is gone, hence the Ref.
  lobby->CreatePlayer(*current, hub->landingObjects ? hub->landingObjects->transform() : nullptr, [self](bool ok) {
    if (!self) return;
    self->allowBackBtn = true;
    self->leaving_ = false;
    // A lobby character that cannot be built leaves the loading screen up; back tries again.
    if (!ok) return;
    ShowLobbyCharacter(true);
    self->SlidePanels(false);
    ScreensManager* navigator = ScreensManager::instance;
    // With a previous screen this is an ordinary step back; otherwise the open screens are closed
    // and the main menu is shown, so the player does not end up on an empty stack.
    if (navigator && navigator->GetPreviousScreen() != ScreenName::None) {
      self->Screen_Base_Anim::DeviceBack();
    } else if (navigator) {
      navigator->CloseScreensTill(ScreenName::None, true);
      navigator->ShowScreen(ScreenName::MainMenu);
    }
    self->ReleaseRows();
    HideLoading();
  });
}

// ---------------------------------------------------------------------------------------------
// Sounds and logging.

void ProfileScreen::PlayNext(const std::vector<SoundType>& lines, int& round) {
  if (lines.empty()) return;
  round = (round + 1) % static_cast<int>(lines.size());
  MainMenuHooks::PlayEffect(lines[static_cast<std::size_t>(round)]);
}

void ProfileScreen::StopEffects() {
  using Quillmere::AudioPooling::AudioManager;
  // Stops all sound effects, not just the profile's, so callers do this before they start their
  // own sound.
  if (AudioManager* audio = AudioManager::Instance()) audio->GetSfx().StopAllSFX();
}

void ProfileScreen::Log(const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(kAnalyticsEvent, param, value);
}
