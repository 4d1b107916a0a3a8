/*
 * Builds a canvas from a JSON document against a temporary content folder, and checks that a known
 * sprite key loads while an unknown one leaves the image without a sprite.
 */
#include <gtest/gtest.h>

#include "engine/prefab/prefab_document.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/ui_image.hpp"
#include "tests/engine/assets/asset_test_support.hpp"

namespace {

using namespace tl;
using namespace tl::assettest;

TEST(UiImageAssets, ADocumentImageLoadsItsSpriteByKeyAndAMissingKeyLeavesTheColour) {
  fs::path dir = TempFolder("ui-image-sprite");
  ContentFolder content(dir / "content");
  WriteLobbyContent(content);
  Start start(dir / "data");
  AssetSystemConfig config;
  config.localContentFolder = (dir / "content").string();
  config.builtinCatalogPath = (dir / "content" / "catalog.json").string();
  ASSERT_TRUE(start.Done(start.assets->InitializeAsync(config)));

  json doc = json::parse(R"({"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
      {"name": "Button", "rect": {}, "components": [{"type": "Image", "sprite": "ui/button_green", "imageType": 1}]},
      {"name": "Broken", "rect": {}, "components": [{"type": "Image", "sprite": "ui/not_there"}]}]})");
  std::vector<std::string> errors;
  GameObject* canvas = Instantiate(doc, nullptr, &errors);
  // An unknown sprite key is not a document error, so the list must be empty. The message is
  // evaluated only on failure, when front() has an element to return.
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* button = canvas->transform()->Find("Button")->gameObject()->GetComponent<UiImage>();
  auto* broken = canvas->transform()->Find("Broken")->gameObject()->GetComponent<UiImage>();
  // The sprite arrives some time after the object is built, so its rect can be read only once this
  // wait succeeds.
  ASSERT_TRUE(start.Until([&] { return static_cast<bool>(button->sprite); }));
  EXPECT_EQ(button->sprite.rect.w, 64);
  EXPECT_EQ(button->type, ImageType::Sliced);
  EXPECT_EQ(button->spriteKey(), "ui/button_green");
  // The condition never holds, so this uses up its whole wait and gives the unknown key time to
  // produce a sprite if it were going to.
  start.Until([] { return false; }, 10);
  EXPECT_FALSE(broken->sprite);
  Destroy(canvas);
  start.engine.Tick();
}

}  // namespace
