/*
 * Fills one leaderboard row from a winner record. Init writes the texts, hands the badge number to
 * ShowBadge, and finally recolours the row if it belongs to the current player. Each widget
 * reference is checked before use, so a row with some left unset still fills the rest.
 */
#include "game/rankings/ranking_refference_container.hpp"

#include "engine/core/game_object.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"

TL_REGISTER_COMPONENT(RankingRefferenceContainer);

void RankingRefferenceContainer::Describe(tl::FieldSet<RankingRefferenceContainer>& f) {
  f.Ref("rankTxt", &RankingRefferenceContainer::rankTxt)
      .Ref("nameTxt", &RankingRefferenceContainer::nameTxt)
      .Ref("scoreTxt", &RankingRefferenceContainer::scoreTxt)
      .Ref("rewardsTxt", &RankingRefferenceContainer::rewardsTxt)
      .Ref("premiumIcon", &RankingRefferenceContainer::premiumIcon);
}

void RankingRefferenceContainer::ShowBadge(tl::UiImage* icon, int index, const std::vector<std::string>& badges) {
  if (!icon) return;
  // The server names badges by number; one this build has no art for shows none rather than another.
  const bool known = index >= 0 && static_cast<std::size_t>(index) < badges.size() && !badges[index].empty();
  // With three badges, index 2 shows the icon if its key is not empty, while 3 or the reader's -1
  // hides the whole icon object.
  icon->gameObject()->SetActive(known);
  if (known) icon->SetSpriteKey(badges[static_cast<std::size_t>(index)]);
}

void RankingRefferenceContainer::Init(const Lb_Winner& winner, LeaderBoardType type,
                                      const std::vector<std::string>& badges) {
  const bool tournament = type == LeaderBoardType::Tournament;
  tl::Text* const texts[] = {rankTxt.Get(), nameTxt.Get(), scoreTxt.Get(), rewardsTxt.Get()};
  // Clearing first matters for the reward text, which is written only for a tournament and would
  // otherwise keep its earlier content on a top-score board.
  for (tl::Text* text : texts) {
    if (text) text->text.clear();
  }
  if (tl::Text* t = rankTxt.Get()) t->text = std::to_string(winner.p);
  if (tl::Text* t = nameTxt.Get()) {
    // A nickname is the player's own text: markup in it is shown, never applied.
    t->richText = false;
    t->text = winner.n;
  }
  if (tl::Text* t = scoreTxt.Get()) t->text = winner.s;
  if (tl::Text* t = rewardsTxt.Get(); t && tournament) t->text = std::to_string(winner.r);
  ShowBadge(premiumIcon.Get(), winner.batch_id, badges);
  // Past this point only colours change, so other players' rows are complete here.
  if (!winner.isYou()) return;
  for (tl::Text* text : {rankTxt.Get(), nameTxt.Get(), scoreTxt.Get()}) {
    if (text) text->color = kYouColor;
  }
  if (tl::Text* t = rewardsTxt.Get(); t && tournament) t->color = kYouColor;
}
