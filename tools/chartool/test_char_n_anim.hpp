#pragma once
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/characters/character_asset_source.hpp"

namespace tl {
class Animator;
class Button;
class Dropdown;
class GameObject;
class SkinnedMeshRenderer;
class Toggle;
class Transform;
}  // namespace tl
class CharcMakerNAnim;
class NftCharacMaker;

/// The character workbench: pick a gender, load the bare base body and its claws, swap parts and
/// materials live from the part lists, switch base-body meshes on and off, then build the merged
/// character with the real builder (the presenter on the same object) and play every landing,
/// profile, run and result animation by id. Its controls are the scene's; it wires them itself.
class TestCharNAnim : public tl::Component {
 public:
  static void Describe(tl::FieldSet<TestCharNAnim>& f);

  tl::Ref<tl::Transform> parentHolder;
  tl::Ref<tl::GameObject> loading;
  // The part lists.
  tl::Ref<tl::Dropdown> skinList, topDressList, bottomDressList, backList, headList, handList, hairList, faceList,
      glassList, legsList, ornamentList, clawsList;
  // The base-body meshes; the three nail toggles only feed the build.
  tl::Ref<tl::Toggle> neckToggle, chestToggle, headToggle, faceToggle, tightsToggle, legsToggle, footToggle,
      armLeftToggle, armRightToggle, shoulderLeftToggle, shoulderRightToggle, handLeftToggle, handRightToggle,
      handNailsLeftToggle, handNailsRightToggle, footNailsToggle;
  tl::Ref<tl::Dropdown> mainAnimList, subAnimList, selectedAnimList;
  tl::Ref<tl::Toggle> genderToggle, mirrorToggle;  // gender on: male
  tl::Ref<tl::Button> createButton, buildButton, clearButton;
  /// Highest index of each part kind: x for male, y for female.
  glm::vec2 skinMaxIndex{3, 3}, topDressMaxIndex{3, 3}, bottomDressMaxIndex{3, 3}, backMaxIndex{3, 3},
      headMaxIndex{3, 3}, handMaxIndex{3, 3}, hairMaxIndex{3, 3}, faceMaxIndex{3, 3}, glassMaxIndex{3, 3},
      legsMaxIndex{3, 3}, ornamentsMaxIndex{3, 3}, clawsMaxIndex{3, 3};
  /// Highest animation id of each kind: x for male, y for female.
  glm::vec2 lobbyAnimMaxIndex{3, 3}, profileMaxIndex{4, 4}, selectedMaxIndex{3, 3}, inGameMaxIndex{1, 1},
      resultMaxIndex{12, 12};
  std::vector<std::string> mainAnimDropDownList{"None", "Landing", "Profile", "Run", "Result"};

  void Awake() override;
  void Start() override;

  void Create();
  void Build();
  void Clear();
  /// Loads part or material `index` of a kind (key text "_Hair_", "_Skin_Mat_" ...) in place of the
  /// one loaded before; 0 or below only removes it.
  void ChangeAsset(const std::string& keyText, int index, bool material);
  void MainAnimChosen(int choice);
  void SubAnimChosen(int id);

  bool busy() const { return busy_; }
  tl::Animator* animator() const { return animator_.Get(); }
  /// The key texts of the parts and materials held ("charac", "claws", "_Hair_", "_Skin_Mat_" ...).
  std::vector<std::string> loadedKeys() const;

 private:
  tl::Routine CreateRoutine();
  tl::Routine BuildRoutine();
  void SetAnimationControls(bool enabled);
  void SetPartControls(bool enabled);
  std::vector<tl::Dropdown*> PartLists() const;
  std::vector<tl::Toggle*> BodyToggles() const;  // the thirteen that show base-body meshes
  bool male() const;
  void ApplyMaterial(const std::shared_ptr<tl::Material>& material, bool claws);
  void ReleaseAll();
  void ShowLoading(bool on);

  tl::Ref<CharcMakerNAnim> maker_;
  tl::Ref<NftCharacMaker> builder_;
  tl::Ref<tl::Animator> animator_;
  std::map<std::string, CharacterAssetSource::InstanceHandle> parts_;
  std::map<std::string, CharacterAssetSource::MaterialHandle> materials_;
  std::vector<tl::Ref<tl::SkinnedMeshRenderer>> bodyMeshes_;
  std::vector<tl::Ref<tl::SkinnedMeshRenderer>> clawMeshes_;
  tl::RoutineHandle routine_;
  bool busy_ = false;
  bool animationControls_ = false;
  int IsIdle = 0, IsResult = 0, Result = 0, IsLanding = 0, Landing = 0, IsProfile = 0, Profile = 0, Selected = 0,
      Gender = 0, Mirror = 0;
};
