// The stunt buttons and their energy bar: the tables by XP level, the bar in tenths, and the shipped
// selector booking stunts on a surfer.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/prefab/prefab_document.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/pointer_events.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/stunt_button.hpp"
#include "game/player/surf_state.hpp"
#include "game/player/stunt_selection.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

using R = StuntSelectionRules;

TEST(StuntSelectionRules, UsableButtonsCostsAndCyclesGrowWithTheXpLevel) {
  struct Row {
    int level, usable;
    int cycles[3];
  };
  // Cycle lengths as the level alone gives them, with lists long enough not to clamp.
  for (const Row& r : {Row{1, 1, {1, 1, 1}}, Row{2, 1, {2, 1, 1}}, Row{5, 3, {3, 1, 1}}, Row{8, 3, {4, 2, 2}},
                       Row{10, 3, {4, 3, 3}}}) {
    SCOPED_TRACE("level " + std::to_string(r.level));
    EXPECT_EQ(R::UsableButtons(r.level), r.usable);
    int usable = 0;
    for (int i = 0; i < 3; ++i) {
      usable += R::IsUsable(i, r.level) ? 1 : 0;
      EXPECT_EQ(R::CycleLength(r.level, i, 10), r.cycles[i]) << "button " << i;
    }
    EXPECT_EQ(usable, r.usable);
  }
  EXPECT_EQ(R::CostTenths(0), 2);
  EXPECT_EQ(R::CostTenths(1), 4);
  EXPECT_EQ(R::CostTenths(2), 6);
  // A cycle never runs past the button's own list, nor below one stunt.
  EXPECT_EQ(R::CycleLength(10, 0, 2), 2);
  EXPECT_EQ(R::CycleLength(10, 0, 0), 1);
  EXPECT_EQ(R::CycleLength(-3, 2, 3), 1);
}

TEST(StuntSelectionRules, TheBarRoundsToTenthsWithHalvesToEven) {
  struct Row {
    float value;
    int tenths;
  };
  for (const Row& r : {Row{0.45f, 4}, Row{0.55f, 6}, Row{0.15f, 2}, Row{0.35f, 4}, Row{0.25f, 2}, Row{0.44f, 4},
                       Row{0.f, 0}, Row{1.f, 10}, Row{1.3f, 10}, Row{-0.2f, 0}}) {
    EXPECT_EQ(R::ToTenths(r.value), r.tenths) << r.value;
  }
}

namespace fs = std::filesystem;

class ShippedStuntSelection : public tl::testing::SurferFixture {
 protected:
  void Make(int level, int direction = 1) {
    data->char_details.xp_level = level;
    MakeSurfer(direction);
    tl::PrefabLibrary::Instance().AddFolder((fs::path(TL_SOURCE_DIR) / "content/resources").string());
    const tl::json* doc = tl::PrefabLibrary::Instance().Find("prefabs/player/stunt_selection");
    ASSERT_NE(doc, nullptr);
    std::vector<std::string> errors;
    tl::GameObject* root = tl::Instantiate(*doc, nullptr, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(root, nullptr);
    selection = root->GetComponent<StuntSelection>();
    Frames(1);
    ASSERT_EQ(hub->stuntSelection.Get(), selection);
    // The surfer rides the wave, free for a stunt.
    Enter(machine->factory().Surf());
  }

  StuntButton* Button(int i) { return selection->tempActiveButton.at(i).Get(); }
  void Click(int i) {
    tl::PointerEventData pointer;
    Button(i)->button->OnPointerClick(pointer);
  }
  std::vector<int> Enabled() {
    std::vector<int> on;
    for (int i = 0; i < static_cast<int>(selection->tempActiveButton.size()); ++i) {
      if (Button(i)->Enabled() && Button(i)->Interactable()) on.push_back(i);
    }
    return on;
  }

  StuntSelection* selection = nullptr;
};

TEST_F(ShippedStuntSelection, ALevelFiveCharacterGetsThreeButtonsCosting246) {
  Make(5);
  ASSERT_EQ(selection->tempActiveButton.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Button(i)->energyIndicatorText->text, std::to_string(2 * i + 2));
    EXPECT_FALSE(Button(i)->Enabled());
    EXPECT_FLOAT_EQ(Button(i)->canvasGroup->alpha, 0.5f);
  }
  // The bar's value decides which buttons light up, once the next frame's update runs.
  for (auto [value, on] : {std::pair{0.45f, std::vector<int>{0, 1}}, {0.55f, {0, 1, 2}}, {0.15f, {0}}, {0.1f, {}}}) {
    selection->SetEnergySliderValue(value);
    Frames(2);
    EXPECT_EQ(Enabled(), on) << value;
  }
}

TEST_F(ShippedStuntSelection, ALevelOneCharacterHasOneButtonThatAlwaysOffersItsFirstStunt) {
  Make(1);
  ASSERT_EQ(selection->tempActiveButton.size(), 1u);
  const int first = Button(0)->CurrentStuntId();
  EXPECT_EQ(first, static_cast<int>(Stunt::CARVE));
  // The two locked buttons show the lock, not an empty frame; the usable one its stunt.
  std::vector<std::string> pictures;
  for (tl::Transform* b : selection->stuntButtonParent->children()) {
    const tl::UiImage* picture = b->gameObject()->GetComponent<StuntButton>()->spriteImage.Get();
    pictures.push_back(picture->gameObject()->activeSelf() ? picture->spriteKey() : "hidden");
  }
  EXPECT_EQ(pictures, (std::vector<std::string>{"ui/stunt_carve", "ui/stunt_locked", "ui/stunt_locked"}));
  for (int round = 0; round < 2; ++round) {
    selection->SetEnergySliderValue(1.f);
    Frames(2);
    Click(0);
    Frames(2);
    EXPECT_EQ(machine->savedStunt, Stunt::CARVE);
    EXPECT_EQ(Button(0)->CurrentStuntId(), first);
    selection->OnStuntCompleted();
  }
}

TEST_F(ShippedStuntSelection, AClickBooksOncePaysAndCountsDown) {
  Make(8);
  selection->SetEnergySliderValue(0.55f);
  Frames(2);
  ASSERT_EQ(Enabled(), (std::vector<int>{0, 1, 2}));

  // Airborne: the click waits; meanwhile a new bar value does not light the buttons again, and a
  // second click cannot book a second stunt.
  machine->SetInWater(false);
  Click(1);
  Frames(3);
  EXPECT_TRUE(selection->ClickWaiting());
  EXPECT_EQ(machine->savedStunt, Stunt::NONE);
  selection->SetEnergySliderValue(0.8f);
  Frames(2);
  EXPECT_EQ(Enabled(), std::vector<int>{});
  Click(0);
  Click(1);

  machine->SetInWater(true);
  Frames(2);
  EXPECT_EQ(machine->savedStunt, Stunt::TUBERIDE);
  EXPECT_TRUE(machine->isInWaveStuntCollected);
  EXPECT_TRUE(Logged("world stunt paid"));
  // The latest value (0.8) less the cost of button 1 (0.4).
  EXPECT_EQ(selection->EnergyTenths(), 4);
  EXPECT_NEAR(Button(1)->timerSlider->fillAmount(), 1.f, 0.01f);
  EXPECT_EQ(Button(1)->CurrentStuntId(), static_cast<int>(Stunt::KICKFLIP));
  Seconds(5.f);
  EXPECT_NEAR(Button(1)->timerSlider->fillAmount(), 0.5f, 0.02f);
  EXPECT_EQ(Enabled(), std::vector<int>{});  // booked: the buttons wait for the stunt

  selection->OnStuntCompleted();
  Frames(2);
  EXPECT_EQ(Enabled(), (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(Button(1)->timerSlider->fillAmount(), 0.f);
}

TEST_F(ShippedStuntSelection, TheBarNeverGoesBelowZeroAndStopsUpdatingAfterAFall) {
  Make(5);
  selection->SetEnergySliderValue(0.6f);
  Frames(2);
  Click(2);
  selection->SetEnergySliderValue(0.2f);  // arrives while the click waits: the latest value wins
  Frames(2);
  EXPECT_EQ(selection->EnergyTenths(), 0);
  selection->OnStuntCompleted();
  Frames(2);

  run.lastState = PlayerState::FALL;
  selection->SetEnergySliderValue(1.f);
  Frames(2);
  EXPECT_EQ(Enabled(), std::vector<int>{});
}

TEST_F(ShippedStuntSelection, AnAnnouncedBossHoldsTheButtonsOffUntilForcedBack) {
  Make(5);
  GameManager::ToggleStuntEvent.Raise(true, false);
  selection->SetEnergySliderValue(0.6f);
  Frames(3);
  EXPECT_EQ(Enabled(), std::vector<int>{});
  GameManager::ToggleStuntEvent.Raise(false, true);
  EXPECT_EQ(Enabled(), std::vector<int>{});  // forced back by the bar's old value, 0
  Frames(2);
  EXPECT_EQ(Enabled(), (std::vector<int>{0, 1, 2}));  // the waiting update then applies 0.6
}

}  // namespace
