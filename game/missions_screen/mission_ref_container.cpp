/*
 * Registers the two mission row components and binds the field names used in documents to their
 * members; they hold references only and have no behaviour of their own.
 */
#include "game/missions_screen/mission_ref_container.hpp"

#include "engine/core/game_object.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/screens/custom_button.hpp"

TL_REGISTER_COMPONENT(MissionRefContainer);
TL_REGISTER_COMPONENT(MissionRowGroup);

void MissionRefContainer::Describe(tl::FieldSet<MissionRefContainer>& f) {
  // The strings are the names looked up, separate from the C++ members, so renaming a member does
  // not require changing its string.
  f.Ref("missionIcon", &MissionRefContainer::missionIcon)
      .Ref("contentTxt", &MissionRefContainer::contentTxt)
      .Ref("missionSlider", &MissionRefContainer::missionSlider)
      .Ref("currentLevelTxt", &MissionRefContainer::currentLevelTxt)
      .Ref("coinvalTxt", &MissionRefContainer::coinvalTxt)
      .Ref("collectBtn", &MissionRefContainer::collectBtn)
      .Ref("collectBtnTxt", &MissionRefContainer::collectBtnTxt)
      .Ref("blocker", &MissionRefContainer::blocker);
}

void MissionRowGroup::Describe(tl::FieldSet<MissionRowGroup>& f) {
  // Refs binds a whole vector of rows, where Ref binds a single one.
  f.Ref("remainingTimeTxt", &MissionRowGroup::remainingTimeTxt).Refs("missionsUI", &MissionRowGroup::missionsUI);
}
