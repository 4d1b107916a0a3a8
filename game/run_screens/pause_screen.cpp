/*
 * Connects the pause menu's buttons and fills its mission rows from the tracker's data on each
 * Show. Resume closes the popup and does not touch the time scale. Restart and home set it back to
 * 1 themselves, and only in the callback that goes on to leave the run, so a press alone does not
 * set the run moving again. Those callbacks may arrive much later, so they look the navigator up
 * again instead of keeping a pointer.
 */
#include "game/run_screens/pause_screen.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_manager.hpp"
#include "game/missions/missions_tracking.hpp"
#include "game/run_screens/run_screen_services.hpp"
#include "game/run_screens/run_start.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(PauseScreen);

namespace {

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundType;

void LogPause(const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent("gameplay", "pause", value);
}

// Finds a row's part by child name. A null row or an unknown name gives null, and the callers test
// the result, so a row laid out without one of its parts still gets the others filled.
template <class T>
T* Child(tl::GameObject* row, const char* name) {
  tl::Transform* t = row ? row->transform()->Find(name) : nullptr;
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

}  // namespace

void PauseScreen::Describe(tl::FieldSet<PauseScreen>& f) {
  DescribeScreen(f);
  // The member is inherited, so its plain address has the type of the class that declares it. The
  // cast turns it into a member pointer of PauseScreen, the type this field set describes.
  f.Field("show3DObjects", static_cast<bool PauseScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Refs("missionRows", &PauseScreen::missionRows)
      .Ref("noMissionsTxt", &PauseScreen::noMissionsTxt)
      .Ref("resumeBtn", &PauseScreen::resumeBtn)
      .Ref("restartBtn", &PauseScreen::restartBtn)
      .Ref("homeBtn", &PauseScreen::homeBtn);
}

void PauseScreen::Awake() {
  Screen_Base::Awake();
  const auto listen = [this](const tl::Ref<CustomButton>& button, std::function<void()> handler) {
    if (CustomButton* b = button.Get()) buttonSubscriptions_.push_back(b->onClick.Subscribe(std::move(handler)));
  };
  // The handlers hold a Ref and test it on each click, so a click that arrives after the screen is
  // gone does nothing.
  tl::Ref<PauseScreen> self(this);
  listen(resumeBtn, [self] { if (self) self->OnResumeBtnClick(); });
  listen(restartBtn, [self] { if (self) self->OnRestartBtnClick(); });
  listen(homeBtn, [self] { if (self) self->OnExitBtnClick(); });
}

void PauseScreen::Show() {
  Screen_Base_Anim::Show();
  FillMissionRows();
}

// Joins the tracker's lists in their order and gives mission i to row i. With two missions and
// three rows the third row is hidden; missions beyond the last row are not shown. Without a
// tracker the list is empty, so the rows are hidden and the "no missions" text appears.
void PauseScreen::FillMissionRows() {
  std::vector<MissionRowView> rows;
  if (MissionsTracking* tracker = MissionsTracking::instance) {
    for (auto& list : tracker->GetMissionData()) rows.insert(rows.end(), list.begin(), list.end());
  }
  for (std::size_t i = 0; i < missionRows.size(); ++i) {
    tl::GameObject* row = missionRows[i].Get();
    if (!row) continue;
    row->SetActive(i < rows.size());
    if (i >= rows.size()) continue;
    const MissionRowView& view = rows[i];
    if (auto* text = Child<tl::Text>(row, "Text")) text->text = view.contentTxt;
    if (auto* level = Child<tl::Text>(row, "Level")) level->text = view.currentLevelTxt;
    // The view's value is a share of the bar, so it is scaled by the bar's own maximum: 0.4 on a
    // bar that ends at 5 sets 2.
    if (auto* bar = Child<tl::Slider>(row, "Progress")) bar->SetValue(view.sliderValue * bar->maxValue());
    if (auto* icon = Child<tl::UiImage>(row, "Icon"); icon && !view.iconKey.empty()) icon->SetSpriteKey(view.iconKey);
  }
  if (noMissionsTxt) noMissionsTxt->gameObject()->SetActive(rows.empty());
}

// Names the base class's DeviceBack on purpose: this class overrides it with an empty body, so a
// plain call would leave the menu open.
void PauseScreen::OnResumeBtnClick() {
  if (AudioManager* audio = AudioManager::Instance()) audio->GetSfx().PlaySFX(SoundType::ResumeCountDown);
  // The HUD, shown again while paused, offers the interstitial and counts down once it has closed.
  Screen_Base::DeviceBack();
  LogPause("resume");
}

void PauseScreen::OnRestartBtnClick() {
  RunScreenServices::Ads().ShowInterstitialAd(nullptr);
  tl::Ref<PauseScreen> self(this);
  // The first callback starts the whole press again, the second only takes the loading cover away,
  // and the third carries out the restart.
  RunStart::RequestRun([self] { if (self) self->OnRestartBtnClick(); },
                       [] {
                         if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
                       },
                       [](const nlohmann::json&) {
                         // Only a granted restart leaves the run, so a refused one keeps the surfer in it.
                         RunStart::CharacterToLobby();
                         tl::Time::SetTimeScale(1.f);
                         LogPause("restart");
                         if (ScreensManager* n = ScreensManager::instance) n->RestartGamePlay();
                       });
}

void PauseScreen::OnExitBtnClick() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayOnMainMenuSounds();
  RunScreenServices::Ads().ShowInterstitialAd(nullptr);
  RunStart::CharacterToLobby();
  RunStart::EndRunMissions();
  ScreensManager* nav = ScreensManager::instance;
  if (!nav) return;
  // Time scale, exit and analytics wait for the dashboard data; without a navigator none of them
  // happens.
  nav->GetDashBoardAPIDataAndProceed([] {
    tl::Time::SetTimeScale(1.f);
    if (ScreensManager* n = ScreensManager::instance) n->ExitGamePlay(ScreenLoadEnum::MainMenu);
    LogPause("home");
  });
}
