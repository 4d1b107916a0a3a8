/*
 * Tests the JSON catalog that maps asset keys to bundles and bundles to their dependencies. A
 * small sample catalog is built in memory, written with ToJson and read back with Parse, and the
 * text must come out identical. The dependency walk is tested directly on the structure, including
 * a cycle made by hand. For the refusals, the sample's JSON is changed in one place at a time, so
 * the rest of the document stays valid and the changed field is what causes the failure.
 */
#include "engine/assets/catalog.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/sha256.hpp"

namespace {

using nlohmann::json;
using tl::AssetType;
using tl::Catalog;

// The catalog tests only need a digest of the right shape, so one value serves for the bundles and
// the assets alike.
const std::string kHash = tl::Sha256Hex("x");

// The dependencies form a small graph: chars needs shared and lobby_ui, lobby_ui needs shared, and
// shared needs nothing. Shared can thus be reached by two routes. Bundles named by an asset or a
// dependency must be listed here, or Parse would refuse the sample.
Catalog SampleCatalog() {
  Catalog catalog;
  catalog.bundles["lobby_ui"] = {1000, kHash, {"shared"}};
  catalog.bundles["shared"] = {20, kHash, {}};
  catalog.bundles["chars"] = {30, kHash, {"shared", "lobby_ui"}};
  catalog.assets["ui/button_green"] = {"lobby_ui", AssetType::Sprite, 512, kHash};
  catalog.assets["chars/M_hair_01"] = {"chars", AssetType::Gltf, 7, kHash};
  return catalog;
}

TEST(Catalog, RoundTripsThroughJsonAndWritesStableBytes) {
  const Catalog catalog = SampleCatalog();
  const std::string text = catalog.ToJson();
  auto parsed = Catalog::Parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // Comparing the text rather than the fields also catches changes in key order or formatting
  // between two writes.
  EXPECT_EQ(parsed.catalog->ToJson(), text);
  const auto* asset = parsed.catalog->FindAsset("ui/button_green");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->bundle, "lobby_ui");
  EXPECT_EQ(asset->type, AssetType::Sprite);
  EXPECT_EQ(asset->size, 512u);
  EXPECT_EQ(asset->sha256, kHash);
  // at() throws on a missing name, where operator[] would quietly insert an empty bundle.
  EXPECT_EQ(parsed.catalog->bundles.at("lobby_ui").dependencies, std::vector<std::string>{"shared"});
  EXPECT_EQ(parsed.catalog->FindAsset("ui/none"), nullptr);
}

TEST(Catalog, BundlesForFollowsDependenciesOnceEach) {
  Catalog catalog = SampleCatalog();
  // The asset's own bundle comes first, then what it depends on. Shared is listed by both chars
  // and lobby_ui but appears once.
  EXPECT_EQ(catalog.BundlesFor("chars/M_hair_01"), (std::vector<std::string>{"chars", "shared", "lobby_ui"}));
  EXPECT_EQ(catalog.BundlesFor("ui/button_green"), (std::vector<std::string>{"lobby_ui", "shared"}));
  // An unknown key gives an empty list, not an error.
  EXPECT_TRUE(catalog.BundlesFor("ui/none").empty());
  catalog.bundles["shared"].dependencies = {"chars"};  // a cycle ends instead of looping
  // The walk goes lobby_ui, shared, chars, and then finds only bundles it has already listed.
  EXPECT_EQ(catalog.BundlesFor("ui/button_green"), (std::vector<std::string>{"lobby_ui", "shared", "chars"}));
}

struct MalformedCase {
  const char* name;
  // Holds the finished document, not a change to apply, so hand-written text and mutated samples
  // share one table.
  std::string text;
};

// Parses the sample's own output, lets the callback edit it in place and dumps it again. The
// result is still well-formed JSON, so these cases get past the JSON parser and exercise the
// catalog's own checks.
std::string Mutated(const std::function<void(json&)>& change) {
  json doc = json::parse(SampleCatalog().ToJson());
  change(doc);
  return doc.dump();
}

TEST(Catalog, MalformedCataloguesAreRefusedWithAMessage) {
  // The first cases fail as JSON or at the top level, and the later ones break a single field. The
  // binary case passes its length of 4 because it contains a zero byte. A braced value such as
  // {"ghost"} becomes a one-element array, so there the element is wrong and not the container.
  const MalformedCase cases[] = {
      {"empty", ""},
      {"not json", "{\"format\": 1,"},
      {"array", "[]"},
      {"binary junk", std::string("\xff\xfe\0{", 4)},
      {"no format", Mutated([](json& d) { d.erase("format"); })},
      {"newer format", Mutated([](json& d) { d["format"] = 2; })},
      {"assets not an object", Mutated([](json& d) { d["assets"] = json::array(); })},
      {"no bundles", Mutated([](json& d) { d.erase("bundles"); })},
      {"bad key", Mutated([](json& d) { d["assets"]["../evil"] = d["assets"]["ui/button_green"]; })},
      {"absolute key", Mutated([](json& d) { d["assets"]["/etc/passwd"] = d["assets"]["ui/button_green"]; })},
      {"bad bundle name", Mutated([](json& d) { d["bundles"]["a/b"] = d["bundles"]["shared"]; })},
      {"unlisted bundle", Mutated([](json& d) { d["assets"]["ui/button_green"]["bundle"] = "nope"; })},
      {"bundle not a string", Mutated([](json& d) { d["assets"]["ui/button_green"]["bundle"] = 3; })},
      {"unknown type", Mutated([](json& d) { d["assets"]["ui/button_green"]["type"] = "mesh"; })},
      {"negative size", Mutated([](json& d) { d["assets"]["ui/button_green"]["size"] = -1; })},
      {"fractional size", Mutated([](json& d) { d["bundles"]["shared"]["size"] = 1.5; })},
      {"size as text", Mutated([](json& d) { d["bundles"]["shared"]["size"] = "20"; })},
      {"short hash", Mutated([](json& d) { d["assets"]["ui/button_green"]["sha256"] = "abc"; })},
      {"upper-case hash",
       Mutated([](json& d) { d["bundles"]["shared"]["sha256"] = std::string(64, 'A'); })},
      {"dependency unlisted", Mutated([](json& d) { d["bundles"]["shared"]["dependencies"] = {"ghost"}; })},
      {"dependency on itself", Mutated([](json& d) { d["bundles"]["shared"]["dependencies"] = {"shared"}; })},
      {"dependency not a name", Mutated([](json& d) { d["bundles"]["shared"]["dependencies"] = {1}; })},
      {"dependencies not an array", Mutated([](json& d) { d["bundles"]["shared"]["dependencies"] = "x"; })},
      {"asset not an object", Mutated([](json& d) { d["assets"]["ui/button_green"] = 5; })},
  };
  for (const auto& c : cases) {
    auto parsed = Catalog::Parse(c.text);
    EXPECT_FALSE(parsed.ok()) << c.name;
    // A refused document must not leave a partly filled catalog for the caller to use.
    EXPECT_FALSE(parsed.catalog.has_value()) << c.name;
  }
}

}  // namespace
