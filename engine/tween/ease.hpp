#pragma once
#include <optional>
#include <string_view>

namespace tl {

/// The shape of a tween's progress over its duration.
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  InElastic, OutElastic, InOutElastic,
};

/// Eased progress for linear progress `t` in [0, 1]: exactly 0 at 0 and 1 at 1; back and elastic
/// eases leave [0, 1] in between.
float EvaluateEase(Ease ease, float t);

/// The ease named like the enumerator ("OutBack"), for content that names eases.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace tl
