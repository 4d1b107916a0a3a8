#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {
class GameObject;
class Text;
}  // namespace tl

/// The header of a store panel: its title, its countdown and the backgrounds its cards take.
class ShopItemsParent : public tl::Component {
 public:
  tl::Ref<tl::Text> title_Text;
  /// The countdown writes into it.
  tl::Ref<tl::Text> timer_Text;
  tl::Ref<tl::GameObject> timerText_GO;
  /// Sprite keys of the card buttons' backgrounds.
  std::string blueBg, yellowBg, blockerBg;
  int bgColorIdx = 0;

  static void Describe(tl::FieldSet<ShopItemsParent>& f);

  void Init(const std::string& title, bool showTimer, int colorIdx);
  /// Blue for colour 1, yellow for any other.
  const std::string& GetDefaultBg() const { return bgColorIdx == 1 ? blueBg : yellowBg; }
  const std::string& GetBlockerBg() const { return blockerBg.empty() ? GetDefaultBg() : blockerBg; }
  /// Hides the header row (the object that holds the title).
  void DisableHeader();
};
