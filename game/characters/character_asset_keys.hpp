#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/common/char_details.hpp"

/// The thirteen separate meshes of a bare base body, in the order their flags are applied.
enum class BaseBodyMesh : std::uint8_t {
  Neck,
  Chest,
  Head,
  Face,
  ArmLeft,
  ArmRight,
  HandLeft,
  HandRight,
  ShoulderLeft,
  ShoulderRight,
  Tights,
  Legs,
  Foot,
};

/// One base-body flag of a record: true keeps the mesh, false removes it.
struct BaseBodyFlag {
  BaseBodyMesh mesh;
  bool keep = false;
  friend bool operator==(const BaseBodyFlag&, const BaseBodyFlag&) = default;
};

/// The part indices the build list is made from.
struct CharacterPartIndices {
  int topDress = 0;
  int bottomDress = 0;
  int back = 0;
  int head = 0;
  int hair = 0;
  int hand = 0;
  int face = 0;
  int glass = 0;
  int leg = 0;
  int ornament = 0;
  int claw = 1;  // the claws part index is fixed
  int eyes = 0;  // only 1 adds the eyes part
};

/// The rules that turn a character's looks into downloadable-asset keys.
class CharacterAssetKeys {
 public:
  /// The board a record without one (or with 0 or below) stands on.
  static constexpr int kDefaultBoard = 25;

  /// "M" for gender 1, "F" for anything else.
  static std::string GenderLetter(int gender);
  /// At least two decimal digits: 3 -> "03", 12 -> "12", 123 -> "123".
  static std::string IndexText(int index);

  /// "M_Base_Charac" or "F_Base_Charac".
  static std::string BaseBody(int gender);
  /// "SurfBoard_" + the board index; an index of 0 or below means the default board.
  static std::string SurfBoard(int board);
  /// G + "_Skin_Mat_" + index, or empty when `skin` is 0 or below.
  static std::string SkinMaterial(int gender, int skin);
  /// G + "_Claws_Mat_" + index, or empty when `claw` is 0 or below.
  static std::string ClawMaterial(int gender, int claw);

  /// The part keys in build order: top dress, bottom dress, back, head, hair, hand, face, glasses,
  /// leg, chest, claws, eyes; each only when its index is above 0 (eyes only when exactly 1).
  static std::vector<std::string> BuildList(int gender, const CharacterPartIndices& indices);
  /// The record's part indices, with the claws part fixed at 1.
  static CharacterPartIndices PartIndicesOf(const CharDetails& details);
  static std::vector<std::string> BuildList(const CharDetails& details) {
    return BuildList(details.gender, PartIndicesOf(details));
  }

  /// The record's base-body flags in the order they are applied: neck, chest, head, face, left arm,
  /// right arm, left hand, right hand, left shoulder, right shoulder, tights, legs, foot.
  static std::array<BaseBodyFlag, 13> BaseBodyFlags(const CharDetails& details);
  /// The object name of a base-body mesh in the template: G + "_Neck", "_Chest", ... "_Foot".
  static std::string BaseBodyMeshName(int gender, BaseBodyMesh mesh);

  /// Markers in the object names of the claws part's nail meshes.
  static constexpr std::string_view kFootNailMarker = "_Foot_Nail";
  static constexpr std::string_view kHandNailLeftMarker = "_Hand_Nail_L";
  static constexpr std::string_view kHandNailRightMarker = "_Hand_Nail_R";
  static constexpr std::string_view kClawsPartMarker = "_ClawsAttachment_";
};
