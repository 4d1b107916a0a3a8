// The HUD's word strip and the result screen's letters over the run's word: a 3-letter word, the
// shipped letter item made through an installed factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/prefab/prefab_document.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/theme_data.hpp"
#include "game/run_screens/word_hunt_container.hpp"
#include "game/run_screens/word_hunt_ui_item.hpp"
#include "tests/game/level/level_test_support.hpp"

namespace {

// Drives a WordHuntContainer through a run on the word SUN and reads back which letters are lit.
// The fixture gives the level manager a theme with that word and installs a factory that makes
// each letter from the shipped prefab and notes its key. The test then raises collect events on
// GameManager's static event and steps the clock, so the strip's building, its letters' colours
// and its group's fade are seen together.
nlohmann::json ShippedItem() {
  std::ifstream in(std::filesystem::path(TL_SOURCE_DIR) / "content/ui/word_hunt_item.prefab.json");
  return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

class WordHuntStripTest : public tl::testing::WorldFixture {
 protected:
  WordHuntStripTest() {
    theme = tl::CreateGameObject("Theme")->AddComponent<ThemeData>();
    theme->collectableWords = {{"SUN", {{"l/s", "r/s"}, {"l/u", "r/u"}, {"l/n", "r/n"}}}};
    tl::GameObject* go = tl::CreateGameObject("LevelDataManager");
    // The object stays inactive until the theme is wired, so the manager doesn't start with an
    // empty theme list.
    go->SetActive(false);
    level = go->AddComponent<LevelDataManager>();
    level->themeData = {theme};
    go->SetActive(true);
    Frames(1);
    random.values = {0.f};
    level->OnGameSceneEvent(ScreenLoadEnum::Game);
    const nlohmann::json item = ShippedItem();
    // The prefab is captured by value because the local is gone once the constructor returns.
    // Handing the item to `done` before the routine ends means no extra frames pass for loading.
    LevelAssets::InstallFactory([item, this](std::string key, glm::vec3, glm::quat, tl::Transform* parent,
                                             LevelAssets::Done done) -> tl::Routine {
      made.push_back(key);
      done(tl::Instantiate(item, parent));
      co_return;
    });
    tl::GameObject* panel = tl::CreateGameObject("WordHuntPanel");
    panel->ReplaceTransform(std::make_unique<tl::RectTransform>());
    group = panel->AddComponent<tl::CanvasGroup>();
    strip = panel->AddComponent<WordHuntContainer>();
    strip->canvasGroup = group;
    strip->wordHuntPrefab = "ui/word_hunt_item";
  }
  // The installed factory holds `this`, so it has to go before the fixture does.
  ~WordHuntStripTest() override { LevelAssets::InstallFactory(nullptr); }

  /// "lit" or "dim" per letter of the strip.
  std::vector<std::string> Letters() const {
    std::vector<std::string> out;
    for (const auto& item : strip->Items()) {
      // Only an alpha of exactly 1 counts as lit; a letter caught partway would read as dim.
      out.push_back(!item ? "missing" : item->wordImg->color.a == 1.f ? "lit" : "dim");
    }
    return out;
  }

  ThemeData* theme = nullptr;
  LevelDataManager* level = nullptr;
  tl::CanvasGroup* group = nullptr;
  WordHuntContainer* strip = nullptr;
  std::vector<std::string> made;
};

TEST_F(WordHuntStripTest, TheStripIsBuiltOnceDimmedAndLightsEachLetterTakenEvenBeforeItExists) {
  strip->StartWordHuntUIData();
  EXPECT_EQ(group->alpha, 0.f);
  // The first letter is taken before the strip has been built.
  GameManager::OnCollectableCollectEvent.Raise(CollectableType::PUZZLE, 0);
  Seconds(1.2f);
  strip->StartWordHuntUIData();
  Frames(2);
  // Two start calls, three letters made: the second call reuses the strip. The letter taken early
  // is still lit.
  EXPECT_EQ(made.size(), 3u);
  EXPECT_EQ(Letters(), (std::vector<std::string>{"lit", "dim", "dim"}));
  ASSERT_EQ(strip->Items().size(), 3u);
  // The strip uses the first sprite key of the letter's pair, "l/u" and not "r/u".
  EXPECT_EQ(strip->Items()[1]->wordImg->spriteKey(), "l/u");

  // An XP pickup with index 1 must not light the second letter: the index counts only for PUZZLE.
  GameManager::OnCollectableCollectEvent.Raise(CollectableType::XP, 1);
  GameManager::OnCollectableCollectEvent.Raise(CollectableType::PUZZLE, 2);
  EXPECT_EQ(Letters(), (std::vector<std::string>{"lit", "dim", "lit"}));
  Seconds(1.f);
  EXPECT_FLOAT_EQ(group->alpha, 1.f);
  Seconds(4.5f);  // the lit strip stays 2.5 s, then fades out over 1 s
  EXPECT_FLOAT_EQ(group->alpha, 0.f);
}

}  // namespace
