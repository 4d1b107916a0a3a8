#pragma once
#include <functional>

#include "game/frame/missing_hook.hpp"

/// Where screens and controls play the button click (ButtonClick on the effects group). The audio
/// manager sets `play` when it is created; until one exists a click is silent (and warns once).
struct ClickSound {
  static inline std::function<void()> play;
  static void Play() { CallHook(play, "ClickSound::play"); }
};
