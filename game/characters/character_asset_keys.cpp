/*
 * Composes asset and mesh names from a gender letter, a fixed word and, for numbered parts, a
 * padded index. A character record is first reduced to plain part indices, and the build list then
 * turns the ones in use into keys. The base-body methods work beside this, pairing the record's
 * flags with meshes and naming those meshes. The results serve as lookup keys, so a changed letter
 * or digit names a different asset.
 */
#include "game/characters/character_asset_keys.hpp"

#include <cstdio>

std::string CharacterAssetKeys::GenderLetter(int gender) { return gender == 1 ? "M" : "F"; }

std::string CharacterAssetKeys::IndexText(int index) {
  // Room for the longest int, "-2147483648", which needs 12 characters with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%02d", index);
  return text;
}

std::string CharacterAssetKeys::BaseBody(int gender) { return GenderLetter(gender) + "_Base_Charac"; }

std::string CharacterAssetKeys::SurfBoard(int board) {
  return "SurfBoard_" + IndexText(board > 0 ? board : kDefaultBoard);
}

std::string CharacterAssetKeys::SkinMaterial(int gender, int skin) {
  return skin > 0 ? GenderLetter(gender) + "_Skin_Mat_" + IndexText(skin) : std::string();
}

std::string CharacterAssetKeys::ClawMaterial(int gender, int claw) {
  return claw > 0 ? GenderLetter(gender) + "_Claws_Mat_" + IndexText(claw) : std::string();
}

std::vector<std::string> CharacterAssetKeys::BuildList(int gender, const CharacterPartIndices& indices) {
  const std::string g = GenderLetter(gender);
  // The order of these rows is the order of the keys in the result. The ornament index feeds the
  // chest attachment.
  const std::pair<const char*, int> parts[] = {
      {"_TopDress_", indices.topDress},
      {"_BottomDress_", indices.bottomDress},
      {"_BackAttachment_", indices.back},
      {"_HeadAttachment_", indices.head},
      {"_Hair_", indices.hair},
      {"_HandAttachment_", indices.hand},
      {"_FaceAttachment_", indices.face},
      {"_Glass_", indices.glass},
      {"_LegAttachment_", indices.leg},
      {"_ChestAttachment_", indices.ornament},
      {"_ClawsAttachment_", indices.claw},
  };
  std::vector<std::string> keys;
  // Only a starting size: with all eleven parts and the eyes the list reaches twelve keys and
  // grows by itself.
  keys.reserve(10);
  for (const auto& [word, index] : parts) {
    // For gender 1, a hair index of 3 adds "M_Hair_03", while a glass index of 0 adds nothing.
    if (index > 0) keys.push_back(g + word + IndexText(index));
  }
  // The eyes value works as a switch and is not put into the key, so 2 adds no part instead of
  // asking for "_Eyes_02".
  if (indices.eyes == 1) keys.push_back(g + "_Eyes_01");
  return keys;
}

CharacterPartIndices CharacterAssetKeys::PartIndicesOf(const CharDetails& d) {
  CharacterPartIndices indices;
  indices.topDress = d.top_dress;
  indices.bottomDress = d.bottom_dress;
  indices.back = d.back;
  indices.head = d.head;
  indices.hair = d.hair;
  indices.hand = d.hand;
  indices.face = d.face;
  indices.glass = d.glass;
  indices.leg = d.leg;
  indices.ornament = d.ornament;
  // Set here and not read from the record, so a list built from a record contains the key ending
  // in "_ClawsAttachment_01".
  indices.claw = 1;
  indices.eyes = d.eyes;
  return indices;
}

std::array<BaseBodyFlag, 13> CharacterAssetKeys::BaseBodyFlags(const CharDetails& d) {
  using M = BaseBodyMesh;
  // Each flag is tied to its mesh by name, since the two differ in places: m_thighs controls the
  // Tights mesh.
  return {{{M::Neck, d.m_neck},
           {M::Chest, d.m_chest},
           {M::Head, d.m_head},
           {M::Face, d.m_face},
           {M::ArmLeft, d.m_arm_left},
           {M::ArmRight, d.m_arm_right},
           {M::HandLeft, d.m_hand_left},
           {M::HandRight, d.m_hand_right},
           {M::ShoulderLeft, d.m_shoulder_left},
           {M::ShoulderRight, d.m_shoulder_right},
           {M::Tights, d.m_thighs},
           {M::Legs, d.m_leg},
           {M::Foot, d.m_foot}}};
}

std::string CharacterAssetKeys::BaseBodyMeshName(int gender, BaseBodyMesh mesh) {
  // Indexed by the enum's value without a range check, so the names must keep the order of
  // BaseBodyMesh, and a new mesh needs its name at the same position.
  static constexpr const char* kNames[] = {"_Neck",     "_Chest",    "_Head",      "_Face",         "_ArmLeft",
                                           "_ArmRight", "_HandLeft", "_HandRight", "_ShoulderLeft", "_ShoulderRight",
                                           "_Tights",   "_Legs",     "_Foot"};
  return GenderLetter(gender) + kNames[static_cast<int>(mesh)];
}
