/*
 * Checks how BakeManifest turns the text of a bundle list into assets and bundles, and how it
 * refuses bad input. The first two tests cover the string helpers alone: the key derived from a
 * source path and the matching of keys against star patterns. The other two go through Parse, once
 * with a good manifest whose fields are compared and then with a table of broken ones, each paired
 * with a piece of the message it must produce.
 */
#include "tools/bake/bake_manifest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tl::bake::BakeManifest;

TEST(BakeManifest, DefaultKeyDropsEveryExtension) {
  // The cut falls at the first dot of the file name, not of the path: "click.sound.json" loses
  // both endings, while the dot in the folder "v1.2" stays.
  const std::pair<const char*, const char*> cases[] = {
      {"ui/button_green.svg", "ui/button_green"},
      {"audio/click.sound.json", "audio/click"},
      {"v1.2/box.svg", "v1.2/box"},
      {"plain", "plain"},
  };
  for (const auto& [source, key] : cases) {
    EXPECT_EQ(BakeManifest::DefaultKey(source), key) << source;
  }
}

TEST(BakeManifest, KeyPatternsMatchWholeKeysWithStarsForAnyRun) {
  // A pattern has to cover the key from end to end, and a star may stand for nothing. "a*b*c"
  // takes "abxbc" with an empty first star and "xb" for the second, but the trailing x of "abxbcx"
  // is left over. "*_Mat_*" needs the second underscore, so "M_Skin_Mat" fails.
  const struct {
    const char* pattern;
    const char* key;
    bool matches;
  } cases[] = {
      {"SurfBoard_*", "SurfBoard_25", true},   {"SurfBoard_*", "M_SurfBoard_25", false},
      {"*_Base_Charac", "F_Base_Charac", true}, {"*_Base_Charac", "F_Base_Charac_2", false},
      {"*_Mat_*", "M_Skin_Mat_02", true},       {"*_Mat_*", "M_Skin_Mat", false},
      {"a*b*c", "abxbc", true},                 {"a*b*c", "abxbcx", false},
      {"*", "", true},                          {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BakeManifest::KeyMatches(c.pattern, c.key), c.matches) << c.pattern << " / " << c.key;
  }
}

TEST(BakeManifest, ReadsBundlesAssetsAndSpriteSettings) {
  std::vector<std::string> errors;
  const auto manifest = BakeManifest::Parse(R"({"bundles": {
      "lobby_ui": {"assets": [
        {"source": "ui/panel.svg", "type": "sprite", "size": [200, 100], "border": [20, 20, 20, 20]},
        {"key": "ui/bg", "source": "ui/backdrop.svg", "type": "texture", "size": [64, 32]}]},
      "lobby_audio": {"dependencies": ["lobby_ui"], "assets": [{"source": "audio/click.sound.json", "type": "audio"}]}}})",
                                            errors);
  // Fatal, because the lines below dereference the manifest; the size check that follows guards
  // the indexing in the same way.
  ASSERT_TRUE(manifest) << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(manifest->assets.size(), 3u);
  // The indexes rely on assets keeping the order of the text: ui/panel comes before ui/bg, so they
  // are not sorted by key.
  const auto& panel = manifest->assets[0];
  // This entry gives no key, so it gets the one derived from its source; the second entry's
  // explicit "ui/bg" wins over "ui/backdrop".
  EXPECT_EQ(panel.key, "ui/panel");
  EXPECT_EQ(panel.bundle, "lobby_ui");
  EXPECT_EQ(panel.width, 200);
  EXPECT_EQ(panel.sprite.width, 200);
  EXPECT_EQ(panel.sprite.borderLeft, 20);
  EXPECT_EQ(manifest->assets[1].key, "ui/bg");
  EXPECT_EQ(manifest->bundles.at("lobby_audio").dependencies, std::vector<std::string>{"lobby_ui"});
}

TEST(BakeManifest, RefusesEveryMalformedEntryWithItsSource) {
  // Most cases break a single rule, so the expected text shows which check fired. With the border
  // [3, 0, 3, 0], the first and third sides need 3 + 3 = 6 of the 4 available. In the last case
  // x.json gets the default key "x" in one bundle and x.txt claims it in another, so keys must be
  // unique across bundles.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "must be a JSON object"},
      {R"({"bundles": {"a/b": {"assets": []}}})", "invalid bundle name"},
      {R"({"bundles": {"b": {}}})", "needs an array \"assets\""},
      {R"({"bundles": {"b": {"assets": [], "extra": 1}}})", "unknown field \"extra\""},
      {R"({"bundles": {"b": {"assets": [], "dependencies": ["ghost"]}}})", "depends on \"ghost\""},
      {R"({"bundles": {"b": {"assets": [], "dependencies": ["b"]}}})", "invalid dependency"},
      {R"({"bundles": {"b": {"assets": [{"source": "../x.svg", "type": "sprite", "size": [1, 1]}]}}})",
       "relative path inside the content folder"},
      {R"({"bundles": {"b": {"assets": [{"source": "/abs.json", "type": "json"}]}}})",
       "relative path inside the content folder"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.svg", "type": "sprite"}]}}})", "x.svg: an SVG needs"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.svg", "type": "sprite", "size": [0, 5]}]}}})", "\"size\""},
      {R"({"bundles": {"b": {"assets": [{"source": "x.svg", "type": "sprite", "size": [4, 4], "border": [3, 0, 3, 0]}]}}})",
       "border is larger"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.json", "type": "json", "pivot": [0, 0]}]}}})", "for sprites only"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.json", "type": "mesh"}]}}})", "\"type\" must be"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.wav", "type": "audio"}]}}})", "cannot be made from this kind"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.json", "type": "json", "key": "a b"}]}}})", "invalid asset key"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.json", "type": "json", "colour": 1}]}}})", "unknown field"},
      {R"({"bundles": {"b": {"assets": [{"manifest": "gen/list.json", "match": []}]}}})", "non-empty array"},
      {R"({"bundles": {"b": {"assets": [{"manifest": "gen/list.txt"}]}}})", "a .json asset list"},
      {R"({"bundles": {"b": {"assets": [{"manifest": "gen/list.json", "size": [1, 1]}]}}})", "unknown field \"size\""},
      {R"({"bundles": {"b": {"assets": [{"manifest": "gen/list.json"}]}}})", "gen/list.json: the asset list cannot be read"},
      {R"({"bundles": {"b": {"assets": [{"source": "x.json", "type": "json"}]},
                       "c": {"assets": [{"source": "x.txt", "key": "x", "type": "text"}]}}})",
       "asset key \"x\" is used twice"},
  };
  for (const auto& [text, expected] : cases) {
    // A fresh list for each case keeps an earlier message from satisfying a later one.
    std::vector<std::string> errors;
    EXPECT_FALSE(BakeManifest::Parse(text, errors)) << text;
    ASSERT_FALSE(errors.empty()) << text;
    bool found = false;
    for (const auto& error : errors) {
      // Both conditions must hold for the same error: it contains the expected text and starts
      // with the manifest's name, which rfind at position 0 tests. Other errors may stand beside
      // it.
      found = found || (error.find(expected) != std::string::npos && error.rfind("bundles.json: ", 0) == 0);
    }
    EXPECT_TRUE(found) << text << "\n got: " << errors[0];
  }
}

}  // namespace
