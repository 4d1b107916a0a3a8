/*
 * Checks the small value formats that describe assets: type names and codes, SHA-256 digests as
 * text, and the JSON descriptions of sprites and materials. Accepted input is compared with
 * expected values or with its own output after a round trip, and malformed input must yield an
 * empty result. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_type.hpp"
#include "engine/assets/material_info.hpp"
#include "engine/assets/sha256.hpp"
#include "engine/assets/sprite_info.hpp"

namespace {

TEST(AssetType, NamesAndCodesRoundTrip) {
  // Goes through every value a byte can hold. Codes without a type come back empty and are
  // skipped, so a newly added type is covered without changing this loop.
  for (int code = 0; code < 256; ++code) {
    const auto type = tl::AssetTypeFromCode(static_cast<std::uint8_t>(code));
    if (type) {
      EXPECT_EQ(tl::ParseAssetType(tl::AssetTypeName(*type)), type);
    }
  }
  EXPECT_EQ(tl::ParseAssetType("gltf"), tl::AssetType::Gltf);
  EXPECT_FALSE(tl::ParseAssetType("Sprite"));
  EXPECT_FALSE(tl::AssetTypeFromCode(0));
}

TEST(Sha256, MatchesTheKnownDigest) {
  EXPECT_EQ(tl::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(tl::IsSha256Hex(tl::Sha256Hex("")));
}

TEST(SpriteInfo, RoundTripsWithBorder) {
  tl::SpriteInfo info;
  info.width = 256;
  info.height = 96;
  info.pixelsPerUnit = 50;
  // The two pivot values differ, so swapping the axes on the way through JSON would show.
  info.pivotX = 0.25f;
  info.pivotY = 0;
  info.borderLeft = info.borderRight = 30;
  info.borderBottom = info.borderTop = 20;
  std::string error;
  const auto parsed = tl::SpriteInfo::Parse(info.ToJson(), error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->ToJson(), info.ToJson());
  EXPECT_TRUE(parsed->HasBorder());
}

TEST(SpriteInfo, RefusesOutOfRangeValues) {
  // In the row with border [6,0,6,0] each border fits a side of 10 pixels alone, but the opposite
  // pair adds up to 12 and would overlap.
  const char* cases[] = {
      "",
      "[]",
      R"({"height":10})",
      R"({"width":0,"height":10})",
      R"({"width":10,"height":99999})",
      R"({"width":10.5,"height":10})",
      R"({"width":10,"height":10,"pixelsPerUnit":0})",
      R"({"width":10,"height":10,"pivot":[0.5]})",
      R"({"width":10,"height":10,"pivot":["a",1]})",
      R"({"width":10,"height":10,"border":[6,0,6,0]})",
      R"({"width":10,"height":10,"border":[-1,0,0,0]})",
      R"({"width":10,"height":10,"border":[1,1,1]})",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(tl::SpriteInfo::Parse(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(MaterialInfo, ParsesColourAndTextureAndRefusesTheRest) {
  std::string error;
  const auto material = tl::MaterialInfo::Parse(R"({"baseColor":[1,0.5,0],"texture":"chars/skin_01"})", error);
  ASSERT_TRUE(material) << error;
  EXPECT_FLOAT_EQ(material->baseColor[1], 0.5f);
  // The document gives three colour components; the fourth is filled in as 1.
  EXPECT_FLOAT_EQ(material->baseColor[3], 1.0f);
  EXPECT_EQ(material->texture, "chars/skin_01");

  // An unknown field is an error too: "basecolor" differs from the real name by one letter's case
  // and is refused rather than ignored.
  const char* refused[] = {
      "nope",
      R"({"baseColor":[1,1]})",
      R"({"baseColor":[1,1,2]})",
      R"({"baseColor":[1,1,"x"]})",
      R"({"texture":"../skin"})",
      R"({"texture":5})",
      R"({"basecolor":[1,1,1]})",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(tl::MaterialInfo::Parse(text, error)) << text;
  }
}

}  // namespace
