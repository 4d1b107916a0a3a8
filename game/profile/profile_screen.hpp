#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/assets/async_operation_handle.hpp"
#include "engine/assets/loaded_asset.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/sequence.hpp"
#include "game/audio/sound_type.hpp"
#include "game/common/char_details.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class GameObject;
class ParticleSystem;
class RawImage;
class RectTransform;
class ScrollRect;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
class Transform;
class UiImage;
}  // namespace tl
class CharcMakerNAnim;
class CustomButton;
class Player_PrefabContainer;
struct ResponseData;

/// The player's characters (`ScreenName::ProfileScreen`) in two tabs, non-tradable and tradable:
/// one character at a time built in 3D with its attributes, energy and board damage, made the
/// current character, repaired with coins or energized with a can. A short balance opens the mini
/// store. Leaving rebuilds the lobby character from the current record.
///
/// Every list build and character request carries the generation it was made in: an answer from
/// before the player moved on (another tab, another row) is dropped.
class ProfileScreen : public Screen_Base_Anim {
 public:
  using SoundType = Quillmere::AudioPooling::SoundType;

  static constexpr float kRequestDelay = 0.1f;     // s, the REST client's delay argument
  static constexpr int kRequestTimeOut = 10;       // s
  static constexpr float kMarkerSeconds = 0.3f;    // s, the tab marker's move
  static constexpr float kBackKeyDelay = 1.2f;     // s after a character build
  static constexpr float kAttrInsertAt = 0.3f;     // s into the attribute sequence
  static constexpr float kAttrSeconds = 0.3f;
  static constexpr float kRepairFillSeconds = 0.2f;
  static constexpr float kEnergyFillSeconds = 0.3f;
  static constexpr float kFocusSpeed = 5.f;        // 1/s, the list's ease towards the viewed row
  static constexpr float kBoardTurnSpeed = -20.f;  // degrees/s about z
  static constexpr int kTopLevel = 10;             // xp_level with the second shield and fill sprites
  static constexpr float kProfileIntroNone = -1.f;

  // Scene-wired members.
  tl::Ref<CharcMakerNAnim> presenter;
  std::string assetReferenceToInstantiate;  ///< the row template's asset key
  tl::Ref<tl::RectTransform> parentCanvas;
  tl::Ref<tl::ToggleGroup> parentGrp;
  tl::Ref<tl::ScrollRect> charScrollRect;
  tl::Ref<CustomButton> leftArrow, rightArrow, upArrow, downArrow;
  std::vector<tl::Ref<CustomButton>> tradableButtongroup;  ///< 0 non-tradable, 1 tradable
  tl::Ref<tl::RectTransform> movingSelectionImage;
  tl::Ref<tl::Text> charName, charTagName, charXp, charLevel, selectedText, repairCostText, fill_energy_text,
      fill_damage_text, totalCoinsInProfile, totalEnergyCansInProfile;
  tl::Ref<tl::Slider> agilitySlider, staminaSlider, durabilitySlider, speedSlider, playerSlider;
  tl::Ref<tl::UiImage> fill_energy, fill_damage, genderImage, genderFillImage, shieldImage, sliderFillImage;
  tl::Ref<CustomButton> selectedBtn, repairBtn, rechargeBtn, backBtn, coinShopBtn, energyShopBtn;
  tl::Ref<tl::GameObject> bgCoinSet;
  /// Sprite keys: index 0 for gender 1, index 1 otherwise; index 1 at the top level.
  std::vector<std::string> genderSprites, genderFillSprites, shieldSprite, sliderFillSprite, batchIcon, frameIcon;
  std::vector<SoundType> profileIntro, f_profileIntro, selectBtnClick, f_selectBtnClick, repairBtnClick,
      f_repairBtnClick;
  tl::Ref<tl::ParticleSystem> charChangePar;
  tl::Ref<tl::GameObject> playerStandSet;
  tl::Ref<tl::RectTransform> profileBoardHolder;
  /// Unset in the shipped screen: the viewed character then stands on the lobby set.
  tl::Ref<tl::Transform> characterParentsTrans;
  tl::Ref<tl::RectTransform> profileTopPanel, profileSliderPanel, profileBtnGroup, attributePanel, scrollPanel;
  tl::Ref<tl::RectTransform> coinTrans;
  tl::Ref<tl::Text> mySurf_Text, tradable_Text, nontradable_Text;
  tl::Ref<tl::RectTransform> mySurfText_Rect, can_rect, coin_rect;
  tl::Ref<tl::RawImage> bg_img;
  float _x = -0.01f, _y = -0.01f;  // texture units per second

  static void Describe(tl::FieldSet<ProfileScreen>& f);

  void Awake() override;
  void Update() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  // Handlers bound in the scene.
  void Onclick_NonTradable();
  void Onclick_Tradable();
  void OnClickShopBtn(int id);
  void OnClickScrollUp();
  void OnClickScrollDown();
  void OnClickCharacterSelectBtn();
  void OnClickRepairBtn();
  void OnClickRechargeBtn();
  /// A row's selection callback.
  void OnClickProfileBtn(int index);

  // What the screen holds, for its tests.
  AssetType CharecterType() const { return charecterType; }
  const CharDetails& ViewedCharacter() const { return toggleViewChareDetails; }
  const std::vector<OwnedChar>& OwnedCharacters() const { return ownedChar; }
  int SelectedIndexInScroll() const { return selectedIndexInScroll; }
  int CharcSelectedIndex() const { return charcSelectedIndex; }
  bool AllowBackBtn() const { return allowBackBtn; }
  std::size_t RowCount() const { return profile_container.size(); }

 private:
  void SwitchTab(AssetType tab);
  void RequestProfileDetails();
  void OnProfileDetails(const ResponseData& response, std::uint64_t generation);
  void MoveMarkerTo(AssetType tab);
  void SetTabButtons(AssetType shown);
  void ReleaseRows();
  tl::Routine BuildRows(std::uint64_t generation);
  void SetBadge(Player_PrefabContainer& row, int batchId);
  void PlayerDetailsData(int index);
  void OnCharacterBuilt(bool ok, std::uint64_t generation);
  tl::Routine ReenableBackLater(std::uint64_t generation);
  void AnimateAttributes();
  void ResetSliders();
  tl::Routine FocusRow(int index);
  void UpdateArrows();
  void ShowBalances();
  /// Where the viewed character stands: the screen's own spot, or the lobby set when the screen
  /// names none (the set is in the world the camera sees, which a screen-space canvas is not).
  tl::Transform* CharacterParent() const;
  /// Shows or hides the lobby's own character, which stands where the viewed one does.
  static void ShowLobbyCharacter(bool show);
  /// The current record, or null without player data.
  CharDetails* CurrentRecord() const;
  bool ViewedIsCurrent() const;
  /// The row of the player's current character in this tab; -1 when it is in the other tab.
  int RowOfCurrent() const;
  void OnSelectReply(const ResponseData& response);
  void OnRepairReply(const ResponseData& response);
  void OnEnergyReply(const ResponseData& response);
  /// A refusal: the toast, the overlay hidden, the back key given back.
  void Refused(const ResponseData& response);
  /// Posts a profile request whose cancel hides the overlay and gives the back key back.
  void Post(const std::string& endpoint, std::map<std::string, std::string> fields,
            std::function<void(const ResponseData&)> handler, std::function<void()> retry);
  /// Posts `endpoint` for the viewed character; `again` is the time-out's retry.
  void PostForViewed(const char* endpoint, void (ProfileScreen::*reply)(const ResponseData&),
                     void (ProfileScreen::*again)());
  void PlayNext(const std::vector<SoundType>& lines, int& round);
  void StopEffects();
  void SlidePanels(bool in);
  void OpenMiniStore(int category, const char* analyticsValue);
  void Log(const std::string& param, const std::string& value);
  std::string UnitLine(const char* suffix) const;

  // State.
  std::vector<tl::Ref<tl::GameObject>> profile_container;
  tl::AsyncOperationHandle<tl::AssetPtr<tl::PrefabAsset>> rowTemplate_;
  std::vector<tl::Ref<Player_PrefabContainer>> rows_;
  std::vector<tl::Ref<tl::Toggle>> charactersScroll;
  int charcSelectedIndex = 0;
  int selectedIndexInScroll = 0;
  std::vector<OwnedChar> ownedChar;
  CharDetails toggleViewChareDetails;
  int tempRound = 0, f_tempRound = 0, tempRoundSelectBtn = 0, f_tempRoundSelectBtn = 0, tempRoundRepair = 0,
      f_tempRoundRepair = 0;
  bool allowBackBtn = true;
  AssetType charecterType = AssetType::NonTradableChar;
  /// The tab the screen reopens on: the kind of the character last viewed.
  AssetType lastTab = AssetType::NonTradableChar;
  bool isSelected = false;
  bool leaving_ = false;
  /// Moves on with every list request and every tapped row; older answers are dropped.
  std::uint64_t generation_ = 0;
  tl::RoutineHandle buildRoutine_, focusRoutine_, backKeyRoutine_;
  tl::Sequence attributeSq_;
  std::vector<tl::Subscription> clickSubs_;
  std::vector<std::shared_ptr<void>> keepAlive_;
};
