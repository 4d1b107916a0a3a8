#include "game/run_screens/in_game_ui_manager.hpp"

#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(InGameUIManager);

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundType;

void InGameUIManager::Describe(tl::FieldSet<InGameUIManager>& f) {
  f.Refs("powerUpIcons", &InGameUIManager::powerUpIcons).Refs("powerUpFills", &InGameUIManager::powerUpFills);
}

void InGameUIManager::Start() {
  powerUps.Park();
  StartRoutine(StartAmbience());
}

tl::Routine InGameUIManager::StartAmbience() {
  // The surfer switches the ambience to the run's set when it starts; the scene's other starts run
  // in no fixed order, so the ambience begins on the first frame after them all.
  co_await tl::NextFrame{};
  AudioManager* audio = AudioManager::Instance();
  if (!audio) co_return;
  audio->GetAmbient().RepeatSFX(SoundType::SurfingOnWaterAmbiance);
  audio->GetAmbient().PlaySFX(SoundType::IntroJetSki);
}

void InGameUIManager::OnEnable() {
  subscriptions_.push_back(GameManager::OnPowerUpCollectEvent.Subscribe([this](PowerUpType type) {
    const int index = PowerUpIconSet::IndexOf(type);
    if (index >= 0) StartRoutine(ShowIconAfter(index, kPowerUpShowDelay));
  }));
}

void InGameUIManager::OnDisable() { subscriptions_.clear(); }

void InGameUIManager::OnDestroy() { powerUps.Kill(); }

tl::Routine InGameUIManager::ShowIconAfter(int index, float seconds) {
  co_await tl::WaitForSeconds(seconds);
  powerUps.Show(index);
}
