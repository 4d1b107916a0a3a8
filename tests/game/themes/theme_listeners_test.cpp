// The theme listeners in a headless game scene: tints, tile clones and wrap-around, ocean props.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/level/level_assets.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/player/spline_shape_controller.hpp"
#include "game/themes/props_movement_handler.hpp"
#include "game/themes/sprite_controller_color_listener.hpp"
#include "game/themes/theme_change_color_listener.hpp"
#include "game/themes/theme_change_prefab_listener.hpp"
#include "game/themes/theme_change_sprite_listener.hpp"
#include "game/themes/theme_sprites.hpp"
#include "tests/engine/render/recording_renderer.hpp"
#include "tests/game/level/level_test_support.hpp"

namespace {

/// A 4 × 2 world-unit sprite.
tl::Sprite TileSprite() {
  // 400 × 200 pixels come out as 4 × 2 units, so 100 pixels make one unit. The tile spacing and
  // edge positions in the tests below build on the width of 4.
  tl::Sprite s;
  s.texture.id = 7;
  s.textureSize = {400, 200};
  s.rect = {0, 0, 400, 200};
  return s;
}

class ThemeListenersTest : public tl::testing::WorldFixture {
 protected:
  ThemeListenersTest() {
    // The sprite is handed over inside the call, so no test has to wait for a load, and both
    // themes' backgrounds get the same 4-unit tile.
    ThemeSprites::InstallLoader([this](const std::string& key, ThemeSprites::Loaded done) {
      loaded.push_back(key);
      done(TileSprite());
    });
    // The routine never suspends, so a prop is ready as soon as it runs. The object takes the
    // asset key as its name, which lets a test tell a turtle from a boat.
    LevelAssets::InstallFactory([this](std::string key, glm::vec3 position, glm::quat, tl::Transform* parent,
                                       LevelAssets::Done done) -> tl::Routine {
      tl::GameObject* go = tl::CreateGameObject(key, parent);
      go->transform()->SetPosition(position);
      auto* handler = go->AddComponent<PropsMovementHandler>();
      handler->spriteRenderers = {go->AddComponent<tl::SpriteRenderer>()};
      // Without this the flip check after a theme change could not see a prop turn to the other
      // side.
      handler->canFlipX = true;
      done(go);
      co_return;
    });
    tl::GameObject* camObject = tl::CreateGameObject("Camera");
    camObject->SetTag("MainCamera");
    camObject->transform()->SetPosition({0.f, 0.f, -10.f});
    cam = camObject->AddComponent<tl::Camera>();
    cam->orthographicSize = 4.5f;  // 1280 × 720 virtual screen: 8 units each side of the middle
    for (const char* name : {"Bright", "Dusk"}) {
      tl::GameObject* t = tl::CreateGameObject(name);
      themes.push_back(t->AddComponent<ThemeData>());
    }
    themes[0]->bgFullSprite = {"bg", {"bright/bg"}, {0.f, 0.f}, {0.f, 0.f}};
    themes[1]->bgFullSprite = {"bg", {"dusk/bg"}, {0.f, 0.f}, {0.f, 0.f}};
    // Both themes know only the key "sea". Any other key finds no colour, which the tint test
    // relies on.
    themes[0]->colorDatas = {{"sea", tl::Color{0.f, 0.f, 1.f, 1.f}}};
    themes[1]->colorDatas = {{"sea", tl::Color{1.f, 0.5f, 0.f, 1.f}}};
    // Each entry gives the asset, how many to make, the y band and the speed range. Bright makes
    // two boats and then one rock, so the rock is the third handler, index 2.
    themes[0]->propsInOceanDatas = {{"ocean", {{"prop/boat", 2, {-1.f, 1.f}, {0.5f, 0.5f}}, {"prop/rock", 1, {0.f, 0.f}, {1.f, 1.f}}}}};
    themes[1]->propsInOceanDatas = {{"ocean", {{"prop/turtle", 1, {-1.f, 1.f}, {1.f, 1.f}}}}};
    tl::GameObject* go = tl::CreateGameObject("LevelDataManager");
    level = go->AddComponent<LevelDataManager>();
    level->themeData = {themes[0], themes[1]};
    spawner = tl::CreateGameObject("Spawner", go->transform())->AddComponent<SpawnObjects>();
    Frames(1);
    hub->playerDirection = 1;
  }
  // These hooks are static and the loader holds `this`, so leaving them installed would let a
  // later test call into a destroyed fixture.
  ~ThemeListenersTest() override {
    ThemeSprites::InstallLoader(nullptr);
    LevelAssets::InstallFactory(nullptr);
    GameManager::OnThemeChangeEvent.RemoveAllListeners();
  }

  /// A background listener with `tiles` tiles side by side from x = 0.
  ThemeChangeSpriteListener* Backdrop(int tiles, bool clone = false, BoundToCameraType bind = BoundToCameraType::DontBind) {
    tl::GameObject* go = tl::CreateGameObject("Backdrop");
    // Kept inactive while the fields and tiles are set, so that the listener starts up only on
    // SetActive(true) below, with everything in place.
    go->SetActive(false);
    auto* listener = go->AddComponent<ThemeChangeSpriteListener>();
    listener->enableCloneObject = clone;
    listener->BoundToCamera = bind;
    listener->WrapOverlap = 0.1f;
    for (int i = 0; i < tiles; ++i) {
      tl::GameObject* tile = tl::CreateGameObject("Tile" + std::to_string(i), go->transform());
      // The position is the tile's middle: tile i covers x from 4i to 4i + 4, so tile 0 begins at
      // 0.
      tile->transform()->SetPosition({2.f + 4.f * static_cast<float>(i), 0.f, 5.f});
      auto* r = tile->AddComponent<tl::SpriteRenderer>();
      // When cloning, the listener's list is left empty, and its own setup fills it with the first
      // tile and the copies.
      if (!clone) listener->spriteRenderers.emplace_back(r);
    }
    go->SetActive(true);
    Frames(2);
    return listener;
  }

  // A tile moves by speed / 60 units a frame, so speed 6 gives 0.1 units. The event is raised
  // before the frame runs, once for each frame.
  void Scroll(float speed, int frames) {
    for (int i = 0; i < frames; ++i) {
      GameManager::OnUpdateEvent.Raise(speed);
      Frames(1);
    }
  }

  // Reads by child index, which keeps meaning the same tile. The `spriteRenderers` list is
  // reordered when a tile wraps.
  static float TileX(ThemeChangeSpriteListener* l, int i) { return l->transform()->GetChild(i)->position().x; }

  std::vector<std::string> loaded;
  tl::Camera* cam = nullptr;
  std::vector<ThemeData*> themes;
  LevelDataManager* level = nullptr;
  SpawnObjects* spawner = nullptr;
};

TEST_F(ThemeListenersTest, AColourListenerTintsWithItsKeyAndKeepsTheDefaultWithoutOne) {
  struct Case {
    std::string key;
    tl::Color first, afterChange;
  };
  const tl::Color white = tl::Color::White();
  // An empty key and a key neither theme has both leave the sprite white; only "sea" follows the
  // theme from blue to orange.
  for (const Case& c : {Case{"", white, white}, Case{"sea", {0.f, 0.f, 1.f, 1.f}, {1.f, 0.5f, 0.f, 1.f}},
                        Case{"sky", white, white}}) {
    tl::GameObject* go = tl::CreateGameObject("Sea");
    auto* listener = go->AddComponent<ThemeChangeColorListener>();
    listener->colorKey = c.key;
    listener->currentRenderer = go->AddComponent<tl::SpriteRenderer>();
    Frames(1);
    EXPECT_EQ(listener->currentRenderer->color, white) << "no tint before the first theme change";
    listener->OnThemeChanged();
    EXPECT_EQ(listener->currentRenderer->color, c.first) << c.key;
    level->ChangeTheme();
    EXPECT_EQ(listener->currentRenderer->color, c.afterChange) << c.key;
    // ChangeTheme moved on to Dusk. Going back to Bright gives the next case the same starting
    // theme, and destroying the object takes its listener out of later changes.
    level->_currentThemeIndex = 0;
    tl::Destroy(go);
  }
}

TEST_F(ThemeListenersTest, AShapeListenerTintsTheSplineShapeAndTheSpriteOnItsObject) {
  tl::GameObject* go = tl::CreateGameObject("Wave");
  auto* sprite = go->AddComponent<tl::SpriteRenderer>();
  auto* shape = go->AddComponent<SplineShapeController>();
  shape->points = {{0, 0}, {2, 1}, {4, 0}, {2, -3}};
  shape->fillColor = {1.f, 1.f, 1.f, 0.5f};
  shape->edgeColor = {0.5f, 0.5f, 0.5f, 1.f};
  shape->edgeWidth = 0.1f;
  auto* listener = go->AddComponent<SpriteControllerColorListener>();
  // One key serves both targets: the sprite and the spline shape on the same object receive the
  // same tint.
  listener->colorKey = "sea";
  Frames(1);
  level->ChangeTheme();  // dusk: (1, 0.5, 0)
  const tl::Color dusk{1.f, 0.5f, 0.f, 1.f};
  EXPECT_EQ(sprite->color, dusk);
  EXPECT_EQ(shape->color, dusk);

  tl::test::RecordingRenderer renderer;
  shape->Draw({renderer, *cam, glm::mat4(1.f)});
  ASSERT_EQ(renderer.draws.size(), 2u) << "the fill and the edge";
  // The tint multiplies each channel: fill (1, 1, 1, 0.5) times dusk (1, 0.5, 0, 1) gives (1, 0.5,
  // 0, 0.5), so the shape's own transparency survives. The edge's 0.5 grey becomes (0.5, 0.25, 0).
  // The fill is drawn first, with the edge over it.
  EXPECT_EQ(renderer.draws[0].color, (tl::Color{1.f, 0.5f, 0.f, 0.5f})) << "the fill, tinted";
  EXPECT_EQ(renderer.draws[1].color, (tl::Color{0.5f, 0.25f, 0.f, 1.f})) << "the edge, tinted";
  level->_currentThemeIndex = 0;
}

TEST_F(ThemeListenersTest, ClonesMakeAChainOfThreeOnlyWhenBoundWrappedAndWide) {
  struct Case {
    float ortho;  // horzExtent = ortho × 16 / 9
    BoundToCameraType bind;
    int copies;
  };
  // Half widths are 0.3375 × 16 / 9 = 0.6 and 0.28125 × 16 / 9 = 0.5, so the bound cases lie on
  // either side of the limit. The last is far wider, at 8, but unbound, and still gets two copies.
  for (const Case& c : {Case{0.3375f, BoundToCameraType::BindToScreen, 3}, Case{0.28125f, BoundToCameraType::BindToScreen, 2},
                        Case{4.5f, BoundToCameraType::DontBind, 2}}) {
    // Must come before Backdrop, since the number of copies is settled while the listener starts
    // up.
    cam->orthographicSize = c.ortho;
    ThemeChangeSpriteListener* l = Backdrop(1, true, c.bind);
    ASSERT_TRUE(l->isInitDone);
    // The original tile stands in the list beside its copies, hence the added one.
    EXPECT_EQ(l->spriteRenderers.size(), static_cast<std::size_t>(1 + c.copies)) << c.ortho;
    for (std::size_t i = 1; i < l->spriteRenderers.size(); ++i) {
      EXPECT_NEAR(l->spriteRenderers[i]->transform()->position().x - l->spriteRenderers[i - 1]->transform()->position().x,
                  4.f, 1e-4f) << "copies sit one tile width apart, left to right";
      EXPECT_TRUE(l->spriteRenderers[i]->sprite) << "copies show the theme's sprite";
    }
    tl::Destroy(l->gameObject());
    Frames(1);
  }
}

TEST_F(ThemeListenersTest, TheLeftmostTileJumpsToTheRightEndOverlapping) {
  ThemeChangeSpriteListener* l = Backdrop(5);
  // The middles are −6, −2, 2, 6 and 10, so Tile0's left edge lies exactly on the view's left side
  // at −8.
  for (int i = 0; i < 5; ++i) l->transform()->GetChild(i)->SetPosition({-6.f + 4.f * i, 0.f, 5.f});  // −8..12
  Scroll(6.f, 1);  // 0.1 units left: its right edge −4.1 is still in view
  EXPECT_EQ(l->spriteRenderers.front()->gameObject()->name(), "Tile0");
  Scroll(6.f, 45);  // 4.5 more units: the right edge has passed x −8
  // After 46 frames Tile0's right edge would be at −4 − 4.6 = −8.6, out of view. Tile1's is at
  // −4.6, still in view, so exactly one tile has moved and Tile0 is last.
  EXPECT_EQ(l->spriteRenderers.back()->gameObject()->name(), "Tile0");
  const auto moved = l->spriteRenderers.back()->WorldBounds();
  const auto before = l->spriteRenderers[l->spriteRenderers.size() - 2]->WorldBounds();
  ASSERT_TRUE(moved && before);
  // The tolerance is just over one frame's step of 0.1 unit.
  EXPECT_NEAR(moved->min.x, before->max.x - 0.1f, 0.11f) << "placed at the right end, overlapping by WrapOverlap";
}

TEST_F(ThemeListenersTest, ScrollingFollowsTheSurfSideAndTheBidirectionalSwitch) {
  struct Case {
    int direction;
    bool bidirectional;
    float step;  // x change of a tile after one frame at speed 6
  };
  // Side 1 scrolls left and side −1 right, but with the switch off side −1 scrolls left as well.
  // Side 0 stands still.
  for (const Case& c : {Case{1, true, -0.1f}, Case{-1, true, 0.1f}, Case{-1, false, -0.1f}, Case{0, true, 0.f}}) {
    hub->playerDirection = c.direction;
    ThemeChangeSpriteListener* l = Backdrop(1);
    // Set after the listener has started, so the switch has to be read while scrolling, not just
    // once at setup.
    l->IsBidirectionalMovement = c.bidirectional;
    const float x = TileX(l, 0);
    Scroll(6.f, 1);
    EXPECT_NEAR(TileX(l, 0) - x, c.step, 1e-4f) << c.direction << " " << c.bidirectional;
    tl::Destroy(l->gameObject());
    Frames(1);
  }
}

TEST_F(ThemeListenersTest, DuringTheVolcanoListenersThatGiveWayRunAtDoubleSpeedAndNeverWrap) {
  ThemeChangeSpriteListener* givesWay = Backdrop(2);
  givesWay->stopForBossMove = true;
  ThemeChangeSpriteListener* other = Backdrop(2);
  // Set once both backdrops stand. They receive the same update events, so only `stopForBossMove`
  // separates their results.
  spawner->CurrentBossType = BossType::VOLCANO;
  const float a = TileX(givesWay, 0), b = TileX(other, 0);
  Scroll(6.f, 300);  // 30 units: every tile is far out of view on the left
  // 300 frames at 0.1 make 30 units, doubled to 60. The exact distance can be checked only because
  // no wrap adds a jump to the right.
  EXPECT_NEAR(TileX(givesWay, 0) - a, -60.f, 1e-2f);
  // Without a wrap the tile would end at exactly b − 30, so anything greater shows that it was
  // moved to the right end.
  EXPECT_GT(TileX(other, 0), b - 30.f) << "the other listener wrapped its tiles";
  EXPECT_EQ(givesWay->spriteRenderers.front()->gameObject()->name(), "Tile0") << "nothing wrapped";
}

TEST_F(ThemeListenersTest, OceanPropsStartInTheirBandAndAThemeChangeReplacesThemAll) {
  // The order of the values matters, as each draw takes the next one. The second and third of each
  // group show up below as a boat's x and y, such as −5 and 0.5; the rock has no values here.
  random.values = {20.f, -5.f, 0.5f, 30.f, 12.f, -0.5f};  // r, x, y for each banded boat
  tl::GameObject* go = tl::CreateGameObject("Ocean");
  go->transform()->SetPosition({0.f, 0.f, 3.f});
  auto* listener = go->AddComponent<ThemeChangePrefabListener>();
  listener->themeDataType = ThemeDataType::IN_OCEAN_PROPS;
  listener->itemKey = "ocean";
  listener->colorKey = "sea";
  Frames(5);
  ASSERT_TRUE(listener->isInitDone);
  ASSERT_EQ(listener->moveHandlerList.size(), 3u);
  // x and y come from the draws and z from the listener's own object at 3. The rock, by contrast,
  // is at z 0 too.
  EXPECT_EQ(listener->moveHandlerList[0]->transform()->position(), glm::vec3(-5.f, 0.5f, 3.f));
  EXPECT_EQ(listener->moveHandlerList[1]->transform()->position(), glm::vec3(12.f, -0.5f, 3.f));
  EXPECT_EQ(listener->moveHandlerList[2]->transform()->position(), glm::vec3(0.f)) << "a (0, 0) band starts at the origin";
  EXPECT_EQ(listener->moveHandlerList[0]->itemName, "ocean");
  EXPECT_EQ(listener->moveHandlerList[0]->spriteRenderers[0]->color, (tl::Color{0.f, 0.f, 1.f, 1.f}));
  // Kept as Refs, since these turn empty once their object is destroyed, which a raw pointer could
  // not show.
  std::vector<tl::Ref<PropsMovementHandler>> old = listener->moveHandlerList;

  // Changed before the theme, so that the replacement props are created while the surfer faces the
  // −X side.
  hub->playerDirection = -1;
  level->ChangeTheme();
  Frames(5);
  ASSERT_EQ(listener->moveHandlerList.size(), 1u);
  EXPECT_EQ(listener->moveHandlerList[0]->gameObject()->name(), "prop/turtle");
  EXPECT_TRUE(listener->moveHandlerList[0]->spriteRenderers[0]->flipX) << "a flippable prop faces the −X side";
  EXPECT_TRUE(std::none_of(old.begin(), old.end(), [](const auto& p) { return static_cast<bool>(p); }))
      << "the old props are gone";
}

TEST_F(ThemeListenersTest, APropOutOfViewComesBackAheadAndNotDuringTheVolcano) {
  tl::GameObject* go = tl::CreateGameObject("Ocean");
  auto* listener = go->AddComponent<ThemeChangePrefabListener>();
  listener->themeDataType = ThemeDataType::IN_OCEAN_PROPS;
  listener->itemKey = "ocean";
  Frames(5);
  // Bright lists two boats before the rock, so index 2 is the rock.
  PropsMovementHandler* rock = listener->moveHandlerList[2].Get();
  rock->transform()->SetPosition({-20.f, 0.f, 0.f});  // more than a screen width left of the middle
  // Every draw gives the low end of its range: the speed factors are fixed, the rock comes back at 15.
  spawner->CurrentBossType = BossType::VOLCANO;
  listener->stopForBossMove = true;
  Scroll(6.f, 1);
  // It is not frozen: it drifts further left with the scroll and is just not brought back while
  // the boss is up.
  EXPECT_LT(rock->transform()->position().x, -20.f) << "held off screen while the volcano is up";
  spawner->CurrentBossType = BossType::NONE;
  Scroll(6.f, 1);
  EXPECT_NEAR(rock->transform()->position().x, 15.f, 1e-4f) << "ahead, past the right side";
}

}  // namespace

namespace {

TEST_F(ThemeListenersTest, AClonedScreenWideChainKeepsTheViewCoveredOnBothSurfSides) {
  // Replaces the fixture's loader before any backdrop exists, so the listener and its copies take
  // their tile width from the wide sprite.
  ThemeSprites::InstallLoader([](const std::string&, ThemeSprites::Loaded done) {
    tl::Sprite s = TileSprite();
    s.rect = {0, 0, 1600, 200};  // 16 units: wider than the 16-unit view
    s.textureSize = {1600, 200};
    done(s);
  });
  for (int direction : {1, -1}) {
    hub->playerDirection = direction;
    // The half width is 1.5 × 16 / 9, about 2.7 units, during setup and grows to 8 afterwards. The
    // chain has to cover the wide view although it was laid out for the narrow one.
    cam->orthographicSize = 1.5f;  // zoomed in while the tiles are placed, as in the run's intro
    ThemeChangeSpriteListener* l = Backdrop(1, true, BoundToCameraType::BindToScreen);
    l->SpeedRatioTemp = 0.5f;
    Scroll(12.f, 2);
    cam->orthographicSize = 4.5f;
    // 900 frames are 15 s of scrolling, checked after each one, so a gap at either side that lasts
    // a single frame still fails.
    for (int frame = 0; frame < 900; ++frame) {
      Scroll(12.f, 1);
      // Both start beyond any tile, so the first tile replaces them. The extremes are taken over
      // all tiles, which does not depend on the order wrapping leaves them in.
      float left = 1e9f, right = -1e9f;
      for (auto& r : l->spriteRenderers) {
        left = std::min(left, r->WorldBounds()->min.x);
        right = std::max(right, r->WorldBounds()->max.x);
      }
      // The view reaches from −8 to 8; the 0.01 leaves room for rounding in positions added up
      // over many frames.
      ASSERT_LE(left, -7.99f) << "direction " << direction << ", frame " << frame;
      ASSERT_GE(right, 7.99f) << "direction " << direction << ", frame " << frame;
    }
    // The old chain has to be gone before the other direction is tried, and the extra frame
    // carries out the destruction.
    tl::Destroy(l->gameObject());
    Frames(1);
  }
}

}  // namespace
