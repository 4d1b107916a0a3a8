/*
 * Shows one entry of the hub's upgrade list as a row and animates its changes. Init ties the row
 * to an index, requests the icon and passes taps with that index to UpgradeScreen, which does the
 * buying. After a successful purchase the screen calls Refresh with the changed entry, and
 * ShowCompleted once its cs_btn is "N".
 */
#include "game/upgrades/upgrade_reference_container.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/upgrades/upgrade_screen.hpp"

TL_REGISTER_COMPONENT(UpgradeReferenceContainer);

void UpgradeReferenceContainer::Describe(tl::FieldSet<UpgradeReferenceContainer>& f) {
  f.Ref("powerupIcon", &UpgradeReferenceContainer::powerupIcon)
      .Ref("powerupTitleTxt", &UpgradeReferenceContainer::powerupTitleTxt)
      .Ref("powerupContentTxt", &UpgradeReferenceContainer::powerupContentTxt)
      .Ref("upgradeLevelTxt", &UpgradeReferenceContainer::upgradeLevelTxt)
      .Ref("powerupupgradeSlider", &UpgradeReferenceContainer::powerupupgradeSlider)
      .Ref("powerupUpgradeCoinValTxt", &UpgradeReferenceContainer::powerupUpgradeCoinValTxt)
      .Ref("upgradeButton", &UpgradeReferenceContainer::upgradeButton)
      .Ref("upgradeButtonText", &UpgradeReferenceContainer::upgradeButtonText)
      .Ref("coinBg", &UpgradeReferenceContainer::coinBg)
      .Ref("maxOutTxt", &UpgradeReferenceContainer::maxOutTxt)
      .Ref("upgradeParticle", &UpgradeReferenceContainer::upgradeParticle)
      .Ref("secondsText", &UpgradeReferenceContainer::secondsText);
}

void UpgradeReferenceContainer::OnDestroy() {
  // The tweens drive the slider and icon, so they are stopped before the row goes away.
  slider_.Kill();
  iconPunch_.Kill();
}

void UpgradeReferenceContainer::Init(int index) {
  GameManager* hub = GameManager::instance;
  // An index outside the list leaves the row as it was, with no tap handler.
  if (!hub || index < 0 || index >= static_cast<int>(hub->upgrade_Powerup_Data.size())) return;
  const Upgrade& u = hub->upgrade_Powerup_Data[static_cast<std::size_t>(index)];
  // A finished upgrade opens in its completed state; the texts below are still filled in.
  if (u.cs_btn == "N") ShowCompleted();
  // The id's number in decimal, such as "3" for id 3, doubles as the asset key of the icon.
  upgrade_key = std::to_string(static_cast<int>(u.id));
  // Noted here so that UpgradeScreen::DeviceBack can release the icon later.
  if (GameDataManager* data = GameDataManager::instance) data->upgrade_icon_key.push_back(upgrade_key);
  if (AddressableManager* gateway = AddressableManager::Instance()) {
    // The sprite may arrive after the row is gone, so the callback holds just this reference and
    // tests it. A failed load leaves the icon's current sprite.
    tl::Ref<tl::UiImage> icon = powerupIcon;
    gateway->GetSpriteActionForKey(upgrade_key, [icon](const AddressableManager::SpriteHandle& handle) {
      if (icon && handle.Status() == tl::AsyncOperationStatus::Succeeded && handle.Result()) icon->sprite = *handle.Result();
    });
  }
  if (powerupTitleTxt) powerupTitleTxt->text = u.title;
  if (powerupContentTxt) powerupContentTxt->text = u.desc;
  if (upgradeButton) {
    // The screen is looked up at the tap, so the handler keeps no pointer to it.
    click_ = upgradeButton->onClick.Subscribe([index] {
      ScreensManager* nav = ScreensManager::instance;
      if (auto* screen = nav ? nav->CheckAndGetScreen<UpgradeScreen>(ScreenName::UpgradeScreen) : nullptr) {
        screen->UpgradeRow(index);
      }
    });
  }
  Refresh(u);
}

void UpgradeReferenceContainer::Refresh(const Upgrade& u) {
  // Level 2 of 5 reads "2/5".
  if (upgradeLevelTxt) upgradeLevelTxt->text = std::to_string(u.c_level) + "/" + std::to_string(u.t_level);
  if (powerupUpgradeCoinValTxt) powerupUpgradeCoinValTxt->text = std::to_string(u.upgr_cost);
  if (secondsText) secondsText->text = std::to_string(u.p_dur) + "s";
  SliderUpdate(u.c_level);
}

void UpgradeReferenceContainer::SliderUpdate(int level) {
  if (tl::Slider* slider = powerupupgradeSlider.Get()) {
    slider_.Kill();
    // The target is the level itself, not a fraction, so the slider's range has to be in levels.
    // The old tween is stopped first, or two would drive the same value.
    slider_ = tl::DOValue(slider, static_cast<float>(level), kSliderSeconds);
  }
  if (tl::UiImage* icon = powerupIcon.Get()) {
    iconPunch_.Kill();
    iconPunch_ = tl::Tweens::NewSequence();
    // Grows to 1.3 and returns to 1, half a second each way. The end scale is fixed, so a punch
    // cut short by a new one leaves no lasting change in size.
    iconPunch_.Append(tl::DOScale(icon->transform(), kIconPunchScale, kSliderSeconds))
        .Append(tl::DOScale(icon->transform(), 1.f, kSliderSeconds));
  }
}

// Nothing in this class undoes this state, and Refresh does not touch it.
void UpgradeReferenceContainer::ShowCompleted() {
  if (upgradeButtonText) upgradeButtonText->text = "COMPLETED";
  if (upgradeButton) upgradeButton->SetInteractable(false);
  if (coinBg) coinBg->gameObject()->SetActive(false);
  if (maxOutTxt) maxOutTxt->SetActive(true);
}

void UpgradeReferenceContainer::PlayParticle() {
  if (tl::ParticleSystem* particles = upgradeParticle.Get()) particles->Play();
}
