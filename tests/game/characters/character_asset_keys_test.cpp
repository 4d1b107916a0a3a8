/*
 * Parses character records from JSON and checks the asset names made from them. The gender picks
 * the prefix M or F, and an index is written with at least two digits. Parts form the build list
 * in a fixed order, while the board, the skin and claw materials and the base body each have a
 * name function of their own. The other tests cover the order of the body mesh flags and the
 * defaults for keys a record lacks.
 */
#include "game/characters/character_asset_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Records go through the real conversion, so a missing key gets the same default here as in any
// other parsed record. Malformed text throws and fails the test.
CharDetails FromJson(const char* text) { return nlohmann::json::parse(text).get<CharDetails>(); }

using Keys = std::vector<std::string>;

// The board and the two materials are kept apart from the build list because they are looked up by
// separate calls.
struct BuildListCase {
  const char* record;
  Keys buildList;
  const char* board;
  const char* skin;  // "" when none
  const char* claws;
};

TEST(CharacterAssetKeys, RecordsTurnIntoKeys) {
  const BuildListCase cases[] = {
      // the example of a male record: D2 indices, claws always, eyes 1 adds the eyes part
      {R"({"gender":1,"top_dress":3,"hair":12,"ornament":0,"eyes":1,"skin":2,"board":0})",
       {"M_TopDress_03", "M_Hair_12", "M_ClawsAttachment_01", "M_Eyes_01"}, "SurfBoard_25", "M_Skin_Mat_02", ""},
      // no key "board": the default board; no indices: the claws part alone
      {R"({"gender":1})", {"M_ClawsAttachment_01"}, "SurfBoard_25", "", ""},
      // gender 2, 0 and absent are all female
      {R"({"gender":2,"hair":1})", {"F_Hair_01", "F_ClawsAttachment_01"}, "SurfBoard_25", "", ""},
      {R"({"gender":0,"claw":3})", {"F_ClawsAttachment_01"}, "SurfBoard_25", "", "F_Claws_Mat_03"},
      {R"({"skin":7,"board":3})", {"F_ClawsAttachment_01"}, "SurfBoard_03", "F_Skin_Mat_07", ""},
      // 100 or more keeps all its digits; 0 or below adds nothing (a negative board means the default)
      {R"({"gender":1,"leg":123,"back":-4,"head":0,"board":-2,"skin":-1,"claw":0})",
       {"M_LegAttachment_123", "M_ClawsAttachment_01"}, "SurfBoard_25", "", ""},
      // eyes 2 adds no eyes part
      {R"({"gender":1,"eyes":2,"glass":3})", {"M_Glass_03", "M_ClawsAttachment_01"}, "SurfBoard_25", "", ""},
      // every part: the fixed build order
      {R"({"gender":1,"top_dress":1,"bottom_dress":2,"back":3,"head":4,"hair":5,"hand":6,"face":7,"glass":8,
           "leg":9,"ornament":10,"eyes":1,"board":125})",
       {"M_TopDress_01", "M_BottomDress_02", "M_BackAttachment_03", "M_HeadAttachment_04", "M_Hair_05",
        "M_HandAttachment_06", "M_FaceAttachment_07", "M_Glass_08", "M_LegAttachment_09", "M_ChestAttachment_10",
        "M_ClawsAttachment_01", "M_Eyes_01"},
       "SurfBoard_125", "", ""},
  };
  for (const BuildListCase& c : cases) {
    SCOPED_TRACE(c.record);
    const CharDetails d = FromJson(c.record);
    EXPECT_EQ(CharacterAssetKeys::BuildList(d), c.buildList);
    // Boards have no gender prefix. Numbers of 0 or below turn into 25, and 125 keeps its three
    // digits.
    EXPECT_EQ(CharacterAssetKeys::SurfBoard(d.board), c.board);
    EXPECT_EQ(CharacterAssetKeys::SkinMaterial(d.gender, d.skin), c.skin);
    // The claw number picks a material and not a part: claw 3 gives F_Claws_Mat_03, while the
    // build list still holds F_ClawsAttachment_01.
    EXPECT_EQ(CharacterAssetKeys::ClawMaterial(d.gender, d.claw), c.claws);
    // Gender 1 alone is male; the test checks every other value against the female body.
    EXPECT_EQ(CharacterAssetKeys::BaseBody(d.gender), d.gender == 1 ? "M_Base_Charac" : "F_Base_Charac");
  }
}

TEST(CharacterAssetKeys, BaseBodyFlagsFollowTheFixedOrder) {
  CharDetails d = FromJson(R"({"m_neck":true,"m_face":true,"m_arm_right":true,"m_thighs":true,"m_foot":true})");
  using M = BaseBodyMesh;
  // The array comparison checks the order as well as the values. Keys missing from the record read
  // as false, and the key m_thighs sets the mesh called Tights.
  const std::array<BaseBodyFlag, 13> expected{{{M::Neck, true},
                                               {M::Chest, false},
                                               {M::Head, false},
                                               {M::Face, true},
                                               {M::ArmLeft, false},
                                               {M::ArmRight, true},
                                               {M::HandLeft, false},
                                               {M::HandRight, false},
                                               {M::ShoulderLeft, false},
                                               {M::ShoulderRight, false},
                                               {M::Tights, true},
                                               {M::Legs, false},
                                               {M::Foot, true}}};
  EXPECT_EQ(CharacterAssetKeys::BaseBodyFlags(d), expected);
  EXPECT_EQ(CharacterAssetKeys::BaseBodyMeshName(1, M::ShoulderLeft), "M_ShoulderLeft");
  EXPECT_EQ(CharacterAssetKeys::BaseBodyMeshName(2, M::Tights), "F_Tights");
}

TEST(CharacterAssetKeys, FreshAndPartialRecordsKeepTheirDefaults) {
  const CharDetails fresh;
  // The default board number is set in the type itself, so a record built without JSON has it too.
  EXPECT_EQ(fresh.board, 25);
  const CharDetails d = FromJson(R"({"unit_id":"7","tradeable_type":2,"animations":{"landing":[2]}})");
  EXPECT_EQ(d.board, 25);
  EXPECT_EQ(d.tradeable_type, AssetType::TradableChar);
  // A list given inside "animations" is filled while its missing neighbours stay empty; a record
  // without "animations" parses just as well.
  EXPECT_EQ(d.animations.landing, std::vector<int>{2});
  EXPECT_TRUE(d.animations.profile.empty());
  EXPECT_TRUE(FromJson("{}").animations.result.empty());
  const OwnedChar owned = nlohmann::json::parse(R"({"unit_type":1,"unit_id":"9","batch_id":4})").get<OwnedChar>();
  EXPECT_EQ(owned.unit_id, "9");
  EXPECT_EQ(owned.batch_id, 4);
  // A missing picture address becomes an empty string and does not make the parse throw.
  EXPECT_TRUE(owned.pic_url.empty());
}

}  // namespace
