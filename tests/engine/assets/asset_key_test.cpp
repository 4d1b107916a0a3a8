/*
 * Pins down which strings may serve as asset keys and as bundle names, using tables that pair an
 * input with the expected verdict. A failing row is reported without stopping the rows after it.
 */
#include "engine/assets/asset_key.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
  std::string key;
  bool valid;
};

TEST(AssetKey, AcceptsOnlyPlainRelativeKeys) {
  // Lengths are tested on both sides of the limit: 200 passes, 201 does not. The row with a zero
  // byte passes its length explicitly, since a plain literal would end at "nul" and be a valid
  // key.
  const KeyCase cases[] = {
      {"ui/button_green", true},
      {"audio/music_lobby_01", true},
      {"M_hair_03", true},
      {"chars/F-top.v2", true},
      {"a", true},
      {std::string(200, 'k'), true},
      {"", false},
      {std::string(201, 'k'), false},
      {"../x", false},
      {"a/../b", false},
      {"a/..", false},
      {"..", false},
      {"a..b", false},
      {"/abs", false},
      {"trailing/", false},
      {"a//b", false},
      {"./x", false},
      {"a/./b", false},
      {"back\\slash", false},
      {"sp ace", false},
      {"colon:x", false},
      {"per%2e", false},
      {std::string("nul\0x", 5), false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::IsValidAssetKey(c.key), c.valid) << '"' << c.key << '"';
  }
}

TEST(AssetKey, BundleNamesHaveNoSlashesOrLeadingDot) {
  const KeyCase cases[] = {
      {"lobby_ui", true}, {"chars-01.v2", true}, {"", false},           {".hidden", false},
      {"a/b", false},     {"a..b", false},      {std::string(65, 'b'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::IsValidBundleName(c.key), c.valid) << '"' << c.key << '"';
  }
}

}  // namespace
