/*
 * Drives the lobby's main menu: its entry and exit animations, player panel, tilt effects, buttons
 * and the request that starts a run. Awake wires the buttons and builds the paused crab sequence,
 * Show fills the panel and starts the motion, and Hide sends the panels away and empties the
 * sliders. Update then moves the buttons and the beach ball with the device's tilt. Most buttons
 * end in ShowScreenUnlessCurrent, while Surf checks energy and damage, then goes through
 * GetGameData and OnSurfReply to the game scene. The hub, navigator, data and popup singletons are
 * tested before use, so the menu runs with some of them absent.
 */
#include "game/lobby/ui_controller.hpp"

#include <algorithm>
#include <any>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/get_surf_api.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/lobby/shop_id.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(UIController);

namespace {

constexpr const char* kLandingEvent = "landing_screen";
constexpr const char* kClicked = "clicked";
constexpr const char* kCrabMovement = "CrabMovement";
constexpr int kCoinShopId = static_cast<int>(ShopId::CoinsPack);
constexpr int kEnergyShopId = static_cast<int>(ShopId::EnergyPack);

// Without a hub the event is dropped, so callers need no check of their own.
void LogEvent(const std::string& event, const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(event, param, value);
}

/// Tweens `rect`'s anchored position to `end` (only the axes in `mask`), owned by the rectangle, so
/// Tweens::Kill(rect) stops it.
tl::Tween MoveAnchored(tl::RectTransform* rect, glm::vec2 end, glm::bvec2 mask, float seconds) {
  // The getter and setter test this Ref on each call, so a step that runs after the rectangle is
  // destroyed reads a default and writes nothing.
  tl::Ref<tl::RectTransform> target(rect);
  // An axis outside the mask takes its start value as its end, so a caller's placeholder for it
  // has no effect: MoveY passes x = 0, which becomes the current x here.
  const glm::vec2 start = rect->anchoredPosition();
  if (!mask.x) end.x = start.x;
  if (!mask.y) end.y = start.y;
  return tl::Tweens::To(
             [target] { return target ? target->anchoredPosition() : glm::vec2(0.f); },
             [target, mask](const glm::vec2& v) {
               // The axis not tweened stays free for whatever else moves it meanwhile (the tilt drift).
               if (!target) return;
               glm::vec2 now = target->anchoredPosition();
               target->SetAnchoredPosition({mask.x ? v.x : now.x, mask.y ? v.y : now.y});
             },
             end, seconds)
      .SetTarget(rect)
      .SetLink(rect->LifeToken());
}

tl::Tween MoveY(tl::RectTransform* rect, float y, float seconds) { return MoveAnchored(rect, {0.f, y}, {false, true}, seconds); }
tl::Tween MoveX(tl::RectTransform* rect, float x, float seconds) { return MoveAnchored(rect, {x, 0.f}, {true, false}, seconds); }

// Owned by the image, so Tweens::Kill(image) stops it. It does not stop an earlier fade itself; a
// caller that may overlap fades has to kill first, as FadeSceneChange does.
tl::Tween FadeImage(tl::UiImage* image, float alpha, float seconds) {
  tl::Ref<tl::UiImage> target(image);
  return tl::Tweens::To([target] { return target ? target->color.a : 0.f; },
                        [target](float a) {
                          if (target) target->color.a = a;
                        },
                        alpha, seconds)
      .SetTarget(image)
      .SetLink(image->LifeToken());
}

// Sets no target, unlike the other helpers: it is tied to the rectangle's lifetime, and the shine
// sequence that holds it is what gets killed. The z scale goes to 1 whatever `scale` is.
tl::Tween ScaleRect(tl::RectTransform* rect, float scale, float seconds) {
  tl::Ref<tl::RectTransform> target(rect);
  return tl::Tweens::To([target] { return target ? target->localScale() : glm::vec3(1.f); },
                        [target](const glm::vec3& v) {
                          if (target) target->SetLocalScale(v);
                        },
                        glm::vec3(scale, scale, 1.f), seconds)
      .SetLink(rect->LifeToken());
}

// Kills the slider's running tween first, so two updates close together do not both write the
// value. The new tween starts from wherever the old one left the slider.
void SliderTo(tl::Slider* slider, float value, float seconds) {
  if (!slider) return;
  tl::Ref<tl::Slider> target(slider);
  tl::Tweens::Kill(slider);
  tl::Tweens::To([target] { return target ? target->value() : 0.f; },
                 [target](float v) {
                   if (target) target->SetValue(v);
                 },
                 value, seconds)
      .SetTarget(slider)
      .SetLink(slider->LifeToken());
}

void SetText(const tl::Ref<tl::Text>& label, const std::string& value) {
  if (tl::Text* t = label.Get()) t->text = value;
}

// With no active scene the answer is false, so callers treat that like being outside the lobby.
bool InLobbyScene() {
  const tl::Scene* active = tl::Engine::Current().scenes().GetActiveScene();
  return active && active->buildIndex() == ScreensManager::kLobbySceneBuildIndex;
}

/// The greeting lines are written as sound-type numbers in documents.
template <class T>
void DescribeSoundList(tl::FieldSet<T>& f, const char* name, std::vector<UIController::SoundType> T::*member) {
  f.Custom(
      name,
      [member](T& c, const tl::json& j, std::string& error) {
        if (!j.is_array()) {
          error = "expected a list of sound-type numbers";
          return false;
        }
        // The list is built aside and moved in only after each item has passed, so a document with
        // one bad entry leaves the member as it was.
        std::vector<UIController::SoundType> list;
        for (const auto& item : j) {
          if (!item.is_number_integer()) {
            error = "expected a sound-type number";
            return false;
          }
          list.push_back(static_cast<UIController::SoundType>(item.get<int>()));
        }
        c.*member = std::move(list);
        return true;
      },
      [member](const T& c) {
        tl::json out = tl::json::array();
        for (auto s : c.*member) out.push_back(static_cast<int>(s));
        return out;
      });
}

}  // namespace

// Ties the names used in documents to the members. A name here has to match the document's
// spelling exactly, odd ones included, or the reference stays unset.
void UIController::Describe(tl::FieldSet<UIController>& f) {
  DescribeScreen(f);
  f.Ref("profilePic", &UIController::profilePic)
      .Ref("upperPanel", &UIController::upperPanel)
      .Ref("lowerPanel", &UIController::lowerPanel)
      .Refs("_rightButtonGroup", &UIController::_rightButtonGroup)
      .Refs("_leftButtonGroup", &UIController::_leftButtonGroup)
      .Ref("surfBtnRect", &UIController::surfBtnRect)
      .Ref("surfBtnShineRect", &UIController::surfBtnShineRect)
      .Ref("surfBtnShineGlowRect", &UIController::surfBtnShineGlowRect)
      .Ref("sceneChangeFadeOut", &UIController::sceneChangeFadeOut)
      .Ref("userNameText", &UIController::userNameText)
      .Ref("totalCoinsInLobby", &UIController::totalCoinsInLobby)
      .Ref("totalCansInLobby", &UIController::totalCansInLobby)
      .Ref("xp_txt", &UIController::xp_txt)
      .Ref("level_txt", &UIController::level_txt)
      .Ref("xp_slider", &UIController::xp_slider)
      .Ref("playerEnergySlider", &UIController::playerEnergySlider)
      .Ref("surferGenderIcon", &UIController::surferGenderIcon)
      .Asset("surferIconSprites", &UIController::surferIconSprites)
      .Ref("crab", &UIController::crab)
      .Ref("boardShadow", &UIController::boardShadow)
      .Field("vfx_LandingDustPath", &UIController::vfx_LandingDustPath)
      .Field("vfx_WindFlowPath", &UIController::vfx_WindFlowPath)
      .Ref("beachBall", &UIController::beachBall)
      .Ref("surfButton", &UIController::surfButton)
      .Ref("profileButton", &UIController::profileButton)
      .Ref("rankingButton", &UIController::rankingButton)
      .Ref("upgradeButton", &UIController::upgradeButton)
      .Ref("settingsButton", &UIController::settingsButton)
      .Ref("missionsButton", &UIController::missionsButton)
      .Ref("shareButton", &UIController::shareButton)
      .Ref("shopButton", &UIController::shopButton)
      .Ref("coinShopButton", &UIController::coinShopButton)
      .Ref("energyShopButton", &UIController::energyShopButton)
      .Ref("nameEditButton", &UIController::nameEditButton);
  // The greeting lists hold enum values, so they go through the custom reader and writer above
  // instead of a plain field.
  DescribeSoundList(f, "CharacterIntro", &UIController::CharacterIntro);
  DescribeSoundList(f, "f_CharacterIntro", &UIController::f_CharacterIntro);
}

// --- Lifecycle.

void UIController::Listen(const tl::Ref<CustomButton>& button, std::function<void()> handler) {
  // An unset button is skipped, so a layout may leave some out. The stored subscriptions are
  // cleared in OnDestroy, which is what lets the handlers capture a bare `this`.
  if (CustomButton* b = button.Get()) buttonSubscriptions_.push_back(b->onClick.Subscribe(std::move(handler)));
}

void UIController::Awake() {
  Screen_Base::Awake();
  BuildCrabSequence();
  Listen(surfButton, [this] { OnClickSurfBtn(); });
  Listen(profileButton, [this] { OnClickProfileBtn(); });
  Listen(rankingButton, [this] { OnClickRankingBtn(); });
  Listen(upgradeButton, [this] { OnClickUpgradeBtn(); });
  Listen(settingsButton, [this] { onClickSettingsBtn(); });
  Listen(missionsButton, [this] { OnClickMissionsBtn(); });
  Listen(shareButton, [this] { OnClickShareBtn(); });
  // 0 stands for no particular pack: it is logged as "shop", and StoreCategoryOf gives -1 for it.
  Listen(shopButton, [this] { OnClickShopBtn(0); });
  // The counters' plus buttons open the store on their own packs.
  Listen(coinShopButton, [this] { OnClickShopBtn(kCoinShopId); });
  Listen(energyShopButton, [this] { OnClickShopBtn(kEnergyShopId); });
  Listen(nameEditButton, [this] { OnClickNameEditScreen(); });
  if (ScreensManager* nav = ScreensManager::instance) {
    // The navigator keeps this callback, so it holds a Ref and not `this`; OnDestroy also clears
    // it.
    tl::Ref<UIController> self(this);
    nav->openRankingFromMenu = [self] {
      if (self) self->OnClickRankingBtn();
    };
  }
  // Rewards fly to the lobby's coin counter; the hub's document cannot name it across documents.
  GameManager* hub = GameManager::instance;
  // A target the hub already has is kept; the counter only fills an empty one.
  if (hub && !hub->coinTrans && totalCoinsInLobby) hub->coinTrans = totalCoinsInLobby->transform();
}

void UIController::OnEnable() {
  if (!GameManager::instance) return;
  // The event is static and may outlive the menu, so the subscription lasts only while the
  // component is enabled: OnDisable and OnDestroy both drop it, which keeps the captured `this`
  // valid.
  toggle3DSubscription_ = GameManager::Toggel3DObjectsEvent.Subscribe([this](bool show) { OnToggle3DContent(show); });
}

void UIController::OnDisable() { toggle3DSubscription_.Reset(); }

// Subscriptions go first, then the sequences and the navigator's callback, so nothing can call
// back into the menu while the base class tears down.
void UIController::OnDestroy() {
  toggle3DSubscription_.Reset();
  buttonSubscriptions_.clear();
  surfBtnShineSq.Kill();
  sequenceCrab.Kill();
  if (ScreensManager* nav = ScreensManager::instance) nav->openRankingFromMenu = nullptr;
  Screen_Base::OnDestroy();
}

// --- The crab.

void UIController::SetCrabMovement(int value) {
  tl::RectTransform* rect = crab.Get();
  if (tl::Animator* anim = rect ? rect->gameObject()->GetComponent<tl::Animator>() : nullptr) {
    anim->SetInteger(kCrabMovement, value);
  }
}

// Slides the crab back to its right-hand place and sets its animator to 0. It runs whenever the
// sequence is paused or completes, so an interrupted walk also ends at the start position.
void UIController::ResetCrab() {
  tl::RectTransform* rect = crab.Get();
  if (!rect) return;
  MoveX(rect, kCrabRightX, kCrabResetSeconds);
  SetCrabMovement(0);
}

void UIController::BuildCrabSequence() {
  tl::RectTransform* rect = crab.Get();
  if (!rect) return;
  tl::Ref<UIController> self(this);
  sequenceCrab = tl::Tweens::NewSequence();
  // The crab walks left, and the callback at the end of that walk switches the animator to 1. The
  // way back is inserted at the absolute time kCrabReturnAt, not after the callback, so changing
  // kCrabWalkSeconds means checking kCrabReturnAt too.
  sequenceCrab.Append(MoveX(rect, kCrabLeftX, kCrabWalkSeconds).SetEase(tl::Ease::Linear))
      .AppendCallback([self] {
        if (self) self->SetCrabMovement(1);
      })
      .Insert(kCrabReturnAt, MoveX(rect, kCrabRightX, kCrabWalkSeconds).SetEase(tl::Ease::Linear));
  // Without this a finished sequence would be discarded, and the Restart calls in Show and
  // OnToggle3DContent would have nothing to replay.
  sequenceCrab.SetAutoKill(false).SetLink(LifeToken());
  // Paused before the callbacks are attached, so this first pause does not trigger the reset.
  sequenceCrab.Pause();
  auto reset = [self] {
    if (self) self->ResetCrab();
  };
  sequenceCrab.OnPause(reset).OnComplete(reset);
}

void UIController::OnToggle3DContent(bool show) {
  // The toggle is a global event, so it can arrive while another scene is active; the crab and the
  // effects are then left alone.
  if (!InLobbyScene()) return;
  if (show) {
    sequenceCrab.Restart();
  } else {
    sequenceCrab.Pause();
  }
  StopLobbyEffects();
}

// --- The wind and the dust.

tl::ParticleSystem* UIController::LobbyEffect(tl::Ref<tl::ParticleSystem>& effect, const std::string& path,
                                              bool& warned) {
  GameManager* hub = GameManager::instance;
  tl::GameObject* set = hub ? hub->landingObjects.Get() : nullptr;
  // The lookup is lazy and its result is kept in the caller's Ref. It runs again as long as the
  // Ref is empty, so landing objects that appear later are still found, while `warned` limits the
  // log to one line per effect.
  if (!effect && set && !path.empty()) {
    if (tl::Transform* found = set->transform()->Find(path)) effect = found->gameObject()->GetComponent<tl::ParticleSystem>();
  }
  if (!effect && !warned) {
    warned = true;
    tl::Log::Warn("main menu: no particle system at \"", path, "\" under the hub's landingObjects; the lobby effect does not play");
  }
  return effect.Get();
}

void UIController::StopLobbyEffects() {
  // Looking the effects up here also means that a stop can be the first call to find them, or to
  // warn about them.
  for (tl::ParticleSystem* effect : {LobbyEffect(vfx_WindFlow, vfx_WindFlowPath, windWarned_),
                                     LobbyEffect(vfx_LandingDust, vfx_LandingDustPath, dustWarned_)}) {
    if (effect) effect->Stop(true, tl::ParticleStopBehavior::StopEmittingAndClear);
  }
}

// --- Show and hide.

void UIController::PlayGreeting() {
  const GameDataManager* data = GameDataManager::instance;
  // Gender 1 picks CharacterIntro; any other value, or no data at all, picks f_CharacterIntro.
  // Each list has its own counter, so switching character does not disturb the other's turn.
  const bool male = data && data->char_details.gender == 1;
  const std::vector<SoundType>& lines = male ? CharacterIntro : f_CharacterIntro;
  int& round = male ? tempRound : f_tempRound;
  // Must come before the modulo below, which would divide by zero on an empty list.
  if (lines.empty()) return;
  round = (round + 1) % static_cast<int>(lines.size());
  MainMenuHooks::PlayEffect(lines[static_cast<std::size_t>(round)]);
}

void UIController::StartShineSequence() {
  tl::RectTransform* button = surfBtnRect.Get();
  tl::RectTransform* shine = surfBtnShineRect.Get();
  tl::UiImage* glow = surfBtnShineGlowRect.Get();
  // The old loop may have been stopped halfway, so it is killed and the glow, scale and shine
  // position are put back before the new sequence is built.
  surfBtnShineSq.Kill();
  if (!button || !shine || !glow) return;
  glow->color.a = 0.f;
  button->SetLocalScale({1.f, 1.f, 1.f});
  shine->SetAnchoredPosition(kShineFrom);
  surfBtnShineSq = tl::Tweens::NewSequence();
  // One pass takes 0.95 s: the button grows during 0 to 0.25 while the shine crosses during 0 to
  // 0.5, the glow rises until 0.6 and holds until 0.7, then fades by 0.8 while the button shrinks
  // until 0.95.
  surfBtnShineSq.Append(ScaleRect(button, 1.1f, 0.25f))
      .Join(MoveAnchored(shine, kShineTo, {true, true}, 0.5f))
      .Append(FadeImage(glow, 0.7f, 0.1f))
      .AppendInterval(0.1f)
      .Append(FadeImage(glow, 0.f, 0.1f))
      .Join(ScaleRect(button, 1.f, 0.25f));
  surfBtnShineSq.SetLoops(-1).SetDelay(kShineStartDelay).SetLink(LifeToken());
}

void UIController::MoveButtons(float y, float seconds, bool killRunning) {
  for (auto* group : {&_rightButtonGroup, &_leftButtonGroup}) {
    for (std::size_t i = 0; i < group->size(); ++i) {
      tl::RectTransform* rect = (*group)[i].Get();
      if (!rect) continue;
      // Show asks for this so that exit tweens still waiting or running from Hide do not pull the
      // buttons away again.
      if (killRunning) tl::Tweens::Kill(rect);
      MoveY(rect, y, seconds)
          .SetDelay(static_cast<float>(i) * kButtonDelayStep + kButtonDelayBase)
          .SetEase(tl::Ease::OutBack);
    }
  }
}

void UIController::FadeSceneChange(float alpha) {
  if (tl::UiImage* fade = sceneChangeFadeOut.Get()) {
    // Two fades towards different alphas would both write the image each frame, so the newest one
    // replaces the other.
    tl::Tweens::Kill(fade);
    FadeImage(fade, alpha, kFadeSeconds);
  }
}

void UIController::Show() {
  Screen_Base::Show();
  // Null when the ball has no RectTransform, in which case Update leaves the ball alone.
  beachBallRect = beachBall ? dynamic_cast<tl::RectTransform*>(beachBall->transform()) : nullptr;
  PlayerDataUpdate();
  if (tl::GameObject* shadow = boardShadow.Get()) shadow->SetActive(false);

  bool fromPopup = false;
  if (ScreensManager* nav = ScreensManager::instance) {
    // Coming back from a screen shown as a popup skips the greeting, the panel and button entry,
    // the lobby pose and the landing dust. The data, wind, icon, fade and crab are refreshed
    // either way.
    const Screen_Base* previous = nav->CheckAndGetScreen(nav->GetPreviousScreen());
    fromPopup = previous && previous->showAsPopup;
  }
  if (!fromPopup) {
    PlayGreeting();
    // The panels mirror each other: the upper one rests at -kPanelShownY and the lower one at
    // +kPanelShownY, and Hide swaps the signs.
    if (tl::RectTransform* upper = upperPanel.Get()) MoveY(upper, -kPanelShownY, kPanelSeconds);
    if (tl::RectTransform* lower = lowerPanel.Get()) MoveY(lower, kPanelShownY, kPanelSeconds);
    StartShineSequence();
    MoveButtons(0.f, kButtonInSeconds, true);
    MainMenuHooks::SetPlayerToLobby();
    if (tl::ParticleSystem* dust = LobbyEffect(vfx_LandingDust, vfx_LandingDustPath, dustWarned_)) dust->Play();
  }
  if (tl::ParticleSystem* wind = LobbyEffect(vfx_WindFlow, vfx_WindFlowPath, windWarned_)) wind->Play();

  const GameDataManager* data = GameDataManager::instance;
  // Sprite 0 is for gender 1 and sprite 1 for anything else, missing data included. The size check
  // below covers a shorter sprite list.
  const std::size_t icon = data && data->char_details.gender == 1 ? 0 : 1;
  AddressableManager* gateway = AddressableManager::Instance();
  if (icon < surferIconSprites.size() && gateway && surferGenderIcon) {
    // The load may finish after the icon is gone, so the callback holds a Ref and tests it. A
    // failed load leaves the present sprite.
    tl::Ref<tl::UiImage> target = surferGenderIcon;
    gateway->GetSpriteActionForKey(surferIconSprites[icon], [target](const AddressableManager::SpriteHandle& h) {
      if (target && h.Status() == tl::AsyncOperationStatus::Succeeded && h.Result()) target->sprite = *h.Result();
    });
  }

  if (tl::UiImage* fade = sceneChangeFadeOut.Get()) {
    // OpenFromMenu switches this object off, so it has to be switched on again before the cover
    // fades out.
    fade->gameObject()->SetActive(true);
    FadeSceneChange(0.f);
  }
  sequenceCrab.Restart();

  if (GameManager* hub = GameManager::instance) {
    hub->ShowReviewPopUpForAppLaunch();
    hub->ShowReviewPopUp();
  }
}

void UIController::ShowAgain(ScreenName prevScreen) {
  Screen_Base::ShowAgain(prevScreen);
  if (const GameDataManager* data = GameDataManager::instance) SetText(userNameText, data->player_data().nickname);
  // Only the profile screen triggers a full refresh here; after other screens the nickname alone
  // is rewritten.
  if (prevScreen == ScreenName::ProfileScreen) PlayerDataUpdate();
  surfBtnShineSq.Restart();
}

void UIController::Hide(std::function<void()> OnAnimComplete) {
  surfBtnShineSq.Kill();
  if (tl::RectTransform* upper = upperPanel.Get()) MoveY(upper, kPanelShownY, kPanelSeconds);
  if (tl::RectTransform* lower = lowerPanel.Get()) MoveY(lower, -kPanelShownY, kPanelSeconds);
  MoveButtons(kButtonHiddenY, kButtonOutSeconds, false);
  for (const auto& slider : {xp_slider, playerEnergySlider}) {
    if (tl::Slider* s = slider.Get()) {
      // A running tween would overwrite the zero on its next step, so it is killed first. Starting
      // from zero makes the bars fill up again at the next PlayerDataUpdate.
      tl::Tweens::Kill(s);
      s->SetValue(0.f);
    }
  }
  Screen_Base::Hide(std::move(OnAnimComplete));
}

void UIController::DeviceBack() {
  if (!InLobbyScene()) return;
  PopupManager* popup = PopupManager::instance;
  // While a popup is open the back key is left to it, so the quit question never stacks on top of
  // another.
  if (!popup || popup->isActive()) return;
  popup->ShowPopup(
      "Are you sure you want to quit the game?", "QUIT GAME", "YES", "NO", false,
      [] {
        GameManager* hub = GameManager::instance;
        if (AddressableManager* gateway = AddressableManager::Instance(); gateway && hub) {
          gateway->ReleaseKey(hub->profilePicKey);
        }
        if (hub) hub->QuitApplication();
      },
      nullptr, nullptr, true);
}

// --- The player panel and the per-frame work.

void UIController::PlayerDataUpdate() {
  const GameDataManager* data = GameDataManager::instance;
  if (!data) return;
  const CharDetails& character = data->char_details;
  SetText(userNameText, data->player_data().nickname);
  SetText(totalCoinsInLobby, std::to_string(data->player_data().coin_balance));
  SetText(level_txt, "LEVEL " + std::to_string(character.xp_level));
  SetText(xp_txt, character.d_xp);
  // The bars glide from their present value to the new one, so after Hide they fill from empty and
  // otherwise move only by the difference.
  SliderTo(xp_slider.Get(), static_cast<float>(character.p_p), kSliderSeconds);
  SliderTo(playerEnergySlider.Get(), static_cast<float>(character.attr.energy), kSliderSeconds);
  if (GameManager* hub = GameManager::instance) {
    tl::Ref<UIController> self(this);
    hub->GetSpriteFromServer(
        character.pic_url,
        [self](bool ok, std::shared_ptr<tl::Sprite> sprite) {
          // The download can end after the menu or its picture is destroyed; both are checked, and
          // a failed download keeps the picture already shown.
          UIController* menu = self.Get();
          tl::UiImage* picture = menu ? menu->profilePic.Get() : nullptr;
          if (!ok || !sprite || !picture) return;
          // The downloaded texture lives as long as its sprite: the menu keeps it while it shows it.
          menu->profilePicSprite_ = std::move(sprite);
          picture->sprite = *menu->profilePicSprite_;
          picture->color = tl::Color::White();
        },
        true);
  }
}

glm::vec2 UIController::DeviceAccelerometerX() {
  const tl::Input* input = tl::Engine::Current().Service<tl::Input>();
  const glm::vec3 raw = input ? input->acceleration() : glm::vec3(0.f);
  const float length = glm::length(raw);
  // A zero reading, as when there is no input service, gives zero tilt and avoids a division by
  // zero.
  const glm::vec3 tilt = length > 0.f ? raw / length : glm::vec3(0.f);
  deviceAccelerometerX = tilt.x;
  deviceAccelerometerY = tilt.y;
  // Blends the new tilt with the last result. From rest, a steady x tilt of 1 gives 0.5, 0.75,
  // 0.875 and so on towards 1, while y settles at 3/7 of its tilt. Each call advances the blend,
  // so how quickly it settles depends on how often it is called per frame.
  accelCurrent = {0.5f * tilt.x + 0.5f * accelCurrent.x, 0.3f * tilt.y + 0.3f * accelCurrent.y};
  return accelCurrent;
}

void UIController::Update() {
  const float dt = tl::Engine::Current().clock().deltaTime();
  acclInputTimer += dt;
  // Up to this time the buttons are left to their entry tweens; afterwards the drift sets both
  // axes of their position each frame.
  if (acclInputTimer > kDriftStartSeconds) {
    for (auto* group : {&_leftButtonGroup, &_rightButtonGroup}) {
      for (const auto& button : *group) {
        tl::RectTransform* rect = button.Get();
        if (!rect) continue;
        const glm::vec2 tilt = DeviceAccelerometerX();
        // The drift is centred on the anchored origin, which is also the height that Show's
        // MoveButtons(0) brings the buttons to.
        const glm::vec2 target = kDriftRange * tilt;
        const glm::vec2 now = rect->anchoredPosition();
        const glm::vec2 step = target - now;
        const float distance = glm::length(step);
        const float maxStep = kDriftSpeed * dt;
        // Moves at most maxStep and never overshoots: with a maxStep of 4, a button 10 units away
        // moves 4 along the line, and one 3 units away lands on the target. The zero test keeps
        // the division from running on no distance.
        rect->SetAnchoredPosition(distance <= maxStep || distance == 0.f ? target : now + step / distance * maxStep);
      }
    }
  }

  if (const GameDataManager* data = GameDataManager::instance) {
    // Both counters are read afresh each frame, so a changed balance appears without anyone
    // notifying the menu.
    SetText(totalCoinsInLobby, std::to_string(data->player_data().coin_balance));
    SetText(totalCansInLobby, std::to_string(data->player_data().energy));
  }

  tl::Rigidbody2D* ball = beachBall.Get();
  tl::RectTransform* ballRect = beachBallRect.Get();
  if (ball && ballRect) {
    const float tiltX = DeviceAccelerometerX().x;
    // Inside the range the tilt pushes the ball and spins it in proportion; beyond it the ball is
    // stopped, so the tilt cannot keep driving it outwards.
    if (std::abs(ballRect->anchoredPosition().x) <= kBallForceRange) {
      const float force = tiltX * kBallForcePerTilt;
      ball->AddForce({force, 0.f});
      ball->AddTorque(force * kBallTorquePerForce);
    } else {
      ball->SetVelocity({0.f, 0.f});
    }
    const glm::vec2 v = ball->velocity();
    // Only the sideways speed is limited; the vertical speed stays with the physics.
    ball->SetVelocity({std::clamp(v.x, -kBallMaxSpeedX, kBallMaxSpeedX), v.y});
    const glm::vec2 p = ballRect->anchoredPosition();
    // A fast ball can pass the edge within one step, so its position is also pulled back to the
    // limit.
    if (std::abs(p.x) > kBallRangeX) ballRect->SetAnchoredPosition({std::clamp(p.x, -kBallRangeX, kBallRangeX), p.y});
  }
}

// --- Buttons.

void UIController::ShowScreenUnlessCurrent(ScreenName screen) {
  ScreensManager* nav = ScreensManager::instance;
  if (!nav || nav->currentScreen() == screen) return;
  // When the navigator does not have the screen yet, the cover that the button began to fade in is
  // turned back to transparent before ShowScreen is called.
  if (!nav->CheckAndGetScreen(screen)) FadeSceneChange(0.f);
  nav->ShowScreen(screen);
}

void UIController::OnClickProfileBtn() {
  LogEvent(kLandingEvent, "profile", kClicked);
  FadeSceneChange(1.f);
  ShowScreenUnlessCurrent(ScreenName::ProfileScreen);
  StopLobbyEffects();
}

void UIController::OpenFromMenu(const char* analyticsParam, ScreenName screen) {
  LogEvent(kLandingEvent, analyticsParam, kClicked);
  // With its object off the cover is not drawn, though its alpha still heads for 1. Show switches
  // it on again and fades it out from there.
  if (tl::UiImage* fade = sceneChangeFadeOut.Get()) fade->gameObject()->SetActive(false);
  FadeSceneChange(1.f);
  ShowScreenUnlessCurrent(screen);
}

// Also reached from outside the menu, through the navigator's openRankingFromMenu set in Awake.
void UIController::OnClickRankingBtn() { OpenFromMenu("ranking", ScreenName::RankingScreen); }
void UIController::OnClickUpgradeBtn() { OpenFromMenu("upgrades", ScreenName::UpgradeScreen); }
void UIController::onClickSettingsBtn() { OpenFromMenu("settings", ScreenName::SettingScreen); }
void UIController::OnClickMissionsBtn() { OpenFromMenu("missions", ScreenName::MissionsScreen); }
void UIController::OnClickShareBtn() { OpenFromMenu("share", ScreenName::ShareScreen); }

void UIController::OnClickShopBtn(int id) {
  switch (id) {
    case kCoinShopId: LogEvent(kLandingEvent, "coin_button", kClicked); break;
    case kEnergyShopId: LogEvent(kLandingEvent, "energy_button", kClicked); break;
    case 0: LogEvent(kLandingEvent, "shop", kClicked); break;
    default: break;
  }
  FadeSceneChange(1.f);
  ScreensManager* nav = ScreensManager::instance;
  if (!nav || nav->currentScreen() == ScreenName::ShopScreen) return;
  // Sent before the screen is shown, so the store can know its category as it opens. The std::any
  // holds a ShopId and not an int, so the receiver has to cast to exactly that type.
  nav->SendMessageToScreen(ScreenName::ShopScreen, {std::any(static_cast<ShopId>(id))});
  ShowScreenUnlessCurrent(ScreenName::ShopScreen);
}

void UIController::OnClickNameEditScreen() {
  LogEvent(kLandingEvent, "nickname_edit", kClicked);
  ShowScreenUnlessCurrent(ScreenName::NameEditScreen);
}

// --- The Surf button and the run request.

void UIController::OnClickSurfBtn() {
  ScreensManager* nav = ScreensManager::instance;
  // A pending relaunch uses up the click: the flag is cleared and the session restarts, with no
  // run requested.
  if (nav && nav->isRelaunch) {
    nav->isRelaunch = false;
    nav->RelaunchAPI(false);
    tl::Log::Info("relaunch api :::::::::::::: on home button click");
    return;
  }
  const GameDataManager* data = GameDataManager::instance;
  if (!data) return;
  const Attributes& attr = data->char_details.attr;
  PopupManager* popup = PopupManager::instance;
  tl::Ref<UIController> self(this);
  // Builds the PROFILE button's handler for either toast. `logged` is kept as a bare pointer, so
  // pass string literals, which outlive the popup.
  auto toProfile = [self](const char* logged) {
    return [self, logged] {
      LogEvent(kLandingEvent, "insufficient_fund", logged);
      if (self) self->ShowScreenUnlessCurrent(ScreenName::ProfileScreen);
    };
  };
  // Energy is checked before damage, so a surfer with 0 energy and 100 damage sees only the energy
  // toast. With energy 1 and damage 99 the run is requested.
  if (attr.energy <= 0) {
    LogEvent(kLandingEvent, "insufficient_fund", "energize_to_surf_shown");
    if (popup) {
      popup->ShowToast("ENERGIZE your Surfer/select different Surfer", "ENERGY INFO", "PROFILE", "GOT IT", true,
                       toProfile("energize_to_surf_clicked"), nullptr, true);
    }
  } else if (attr.damage >= 100) {
    LogEvent(kLandingEvent, "insufficient_fund", "repair_to_surf_shown");
    if (popup) {
      popup->ShowToast("Kindly REPAIR your Surf Board to Surf", "BOARD INFO", "PROFILE", "GOT IT", true,
                       toProfile("repair_to_surf_clicked"), nullptr, true);
    }
  } else {
    GetGameData();
  }
}

void UIController::GetGameData() {
  NetworkManager* network = NetworkManager::instance;
  const GameDataManager* data = GameDataManager::instance;
  if (!network || !data) return;
  // The retry below calls the whole method again, so each retry also asks for an ad and registers
  // the callbacks anew.
  MainMenuHooks::ShowInterstitialAd();
  tl::Ref<UIController> self(this);
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(false, "");
  // Registered ahead of the request, so they are in place if it times out: one callback repeats
  // the request, the other gives up and removes the loading cover.
  network->RegisterTimeOutErrorCallbacks(
      [self] {
        if (self) self->GetGameData();
      },
      [] {
        if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
      });
  network->GetApiData(
      GetSurfApi::kEndpoint, GetSurfApi::RequestFields(data->char_details),
      [self](const ResponseData& response) {
        if (self) self->OnSurfReply(response);
      },
      false, 0.f, false, GetSurfApi::kTimeOut, false);
}

void UIController::OnSurfReply(const ResponseData& response) {
  ScreensManager* nav = ScreensManager::instance;
  // A refused reply changes no run data: the loading cover is removed, the reason is shown and the
  // method ends here.
  if (!GetSurfApi::IsAccepted(response.jObject)) {
    if (nav) nav->HideLoading();
    // Both buttons read GOT IT, so both restart the session; the back key only closes the toast.
    auto restart = [] {
      if (ScreensManager* n = ScreensManager::instance) n->RelaunchAPI(false);
    };
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowToast(GetSurfApi::RefusalMessage(response.jObject), "INFO", "GOT IT", "GOT IT", true, restart,
                       restart, true);
    }
    return;
  }
  // The replace handler matters: by default dump throws on invalid UTF-8, and a bad byte in the
  // reply would then stop the run from starting just for a log line.
  tl::Log::Info("get_surf reply: ", response.jObject.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  const GetSurfReply reply = GetSurfApi::ParseReply(response.jObject);
  GameManager* hub = GameManager::instance;
  if (hub) GetSurfApi::Apply(reply, *hub);
  // The pointer refers to the local `reply`, so it is valid only during this call; a hook that
  // needs the missions later must copy them.
  MainMenuHooks::StartRunMissions(reply.missions ? &*reply.missions : nullptr);
  LogEvent(kLandingEvent, "surf", kClicked);
  if (hub) hub->setDirectionForMovement();
  if (const GameDataManager* data = GameDataManager::instance) {
    const CharDetails& c = data->char_details;
    // For example, unit_type 2 with unit_id "17" is logged as "selected_character_type_2_id_17".
    LogEvent("gameplay", "character",
             "selected_character_type_" + std::to_string(c.unit_type) + "_id_" + c.unit_id);
  }
  // Comes last, after the reply has been applied and the missions handed over, so the game scene
  // starts loading with the run's data in place.
  if (nav) StartRoutine(nav->LoadGameScene(true));
}
