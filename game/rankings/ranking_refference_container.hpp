#pragma once
#include <string>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/rankings/ranking_records.hpp"

namespace tl {
class Text;
class UiImage;
}  // namespace tl

/// One row of the rankings: position, nickname, score, the tournament reward and the badge; the
/// player's own rows in yellow.
class RankingRefferenceContainer : public tl::Component {
 public:
  static constexpr tl::Color kYouColor{1.f, 0.83f, 0.f, 1.f};  // yellow

  tl::Ref<tl::Text> rankTxt, nameTxt, scoreTxt, rewardsTxt;
  tl::Ref<tl::UiImage> premiumIcon;

  static void Describe(tl::FieldSet<RankingRefferenceContainer>& f);

  /// Fills the row; `badges` are the badge sprites' keys, indexed by the entry's badge.
  void Init(const Lb_Winner& winner, LeaderBoardType type, const std::vector<std::string>& badges);

  /// Shows badge `index` of `badges` on `icon`; an index outside the list hides the icon.
  static void ShowBadge(tl::UiImage* icon, int index, const std::vector<std::string>& badges);
};
