#pragma once
#include <array>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/ref.hpp"
#include "engine/tween/tween.hpp"
#include "game/common/pickup_types.hpp"

namespace tl {
class RectTransform;
class UiImage;
}  // namespace tl

/// One set of the four power-up timer icons (magnet, shield, multiplier, fly board): each waits at
/// its holding spot until its power-up is collected, then slides in with a full ring that empties
/// over the power-up's time and goes back when it is empty. The HUD and the run's UI manager each
/// carry one; which set has icons is a scene setting, so every operation accepts missing views.
class PowerUpIconSet {
 public:
  static constexpr float kSlideSeconds = 0.2f;
  static constexpr glm::vec2 kHiddenPosition{-300.f, 0.f};  // anchored, in its slot: off the panel
  static constexpr float kDefaultSeconds = 10.f;            // s, when no hub gives the timers

  using Icons = std::vector<tl::Ref<tl::RectTransform>>;
  using Fills = std::vector<tl::Ref<tl::UiImage>>;

  /// Works on the owner's scene-wired `icons` and their ring `fills`, which must outlive the set.
  PowerUpIconSet(const Icons& icons, const Fills& fills) : icons_(icons), fills_(fills) {}
  PowerUpIconSet(const PowerUpIconSet&) = delete;
  PowerUpIconSet& operator=(const PowerUpIconSet&) = delete;

  /// The icon index of a power-up (MAGNET 0 .. FLY_BOARD 3), or -1 for NONE and unknown types.
  static int IndexOf(PowerUpType type);

  /// Every icon to its holding spot with an empty ring.
  void Park();
  /// Shows icon `index` in front of the others and (re)starts its timer from full.
  void Show(int index);
  /// Ends the timer of `index` at once (a shield used up by a hit).
  void End(int index);
  /// Stops every timer without completing it (the owner is going away).
  void Kill();

 private:
  static void Hide(tl::RectTransform* icon, tl::UiImage* fill);
  tl::RectTransform* Icon(int index) const;
  tl::UiImage* Fill(int index) const;

  const Icons& icons_;
  const Fills& fills_;
  std::array<tl::Tween, 4> tweens_;
};
