#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

/// Ownership kind of a character.
enum class AssetType : std::uint8_t { NonTradableChar = 1, TradableChar = 2 };

/// One entry of the profile's "owned_char" list; matched to a record by equal `unit_id` and `unit_type`.
struct OwnedChar {
  int unit_type = 0;
  std::string unit_id;
  int batch_id = 0;
  std::string pic_url;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OwnedChar, unit_type, unit_id, batch_id, pic_url)

/// A character's attributes, each 0..100 as the server gives them.
struct Attributes {
  int agility = 0;
  int stamina = 0;
  int energy = 0;      // % left; a run needs more than 0
  int durability = 0;
  int speed = 0;       // raises the run's starting speed
  int damage = 0;      // board damage %; a run needs less than 100
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Attributes, agility, stamina, energy, durability, speed, damage)

/// Animation ids this character must not play in each pose (`selected` is carried only).
struct AnimationListToInclude {
  std::vector<int> landing;
  std::vector<int> profile;
  std::vector<int> result;
  std::vector<int> selected;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AnimationListToInclude, landing, profile, result, selected)

/// The selected character as the server describes it under "char_details"; an absent key keeps the
/// field's default.
struct CharDetails {
  AssetType tradeable_type = AssetType{0};
  std::string pic_url;
  int unit_type = 0;
  std::string unit_id;
  int gender = 0;  // 1 male, anything else female
  int xp_level = 0;
  int c_xp = 0;
  int t_xp = 0;
  int p_p = 0;
  std::string d_xp;
  std::string rarity;
  std::string char_name;
  int board = 25;
  int top_dress = 0;
  int bottom_dress = 0;
  int back = 0;
  int face = 0;
  int glass = 0;
  int head = 0;
  int hair = 0;
  int hand = 0;
  int leg = 0;
  int claw = 0;
  int eyes = 0;
  int mouth = 0;
  int skin = 0;
  int ornament = 0;
  Attributes attr;
  int repair_cost = 0;
  std::string cs_btn;
  std::string e_cs_btn;
  AnimationListToInclude animations;
  bool m_arm_left = false;
  bool m_arm_right = false;
  bool m_neck = false;
  bool m_chest = false;
  bool m_face = false;
  bool m_foot = false;
  bool m_foot_nail = false;
  bool m_hand_left = false;
  bool m_hand_right = false;
  bool m_hand_nail_left = false;
  bool m_hand_nail_right = false;
  bool m_head = false;
  bool m_leg = false;
  bool m_shoulder_left = false;
  bool m_shoulder_right = false;
  bool m_thighs = false;
  int batch_id = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CharDetails, tradeable_type, pic_url, unit_type, unit_id, gender,
                                                xp_level, c_xp, t_xp, p_p, d_xp, rarity, char_name, board, top_dress,
                                                bottom_dress, back, face, glass, head, hair, hand, leg, claw, eyes,
                                                mouth, skin, ornament, attr, repair_cost, cs_btn, e_cs_btn, animations,
                                                m_arm_left, m_arm_right, m_neck, m_chest, m_face, m_foot, m_foot_nail,
                                                m_hand_left, m_hand_right, m_hand_nail_left, m_hand_nail_right, m_head,
                                                m_leg, m_shoulder_left, m_shoulder_right, m_thighs, batch_id)
