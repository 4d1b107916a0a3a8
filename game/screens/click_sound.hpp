#pragma once
#include <functional>

/// Where screens and controls play the button click (ButtonClick on the effects group). The audio
/// manager sets `play` when it is created; until one exists a click is silent.
struct ClickSound {
  static inline std::function<void()> play;
  static void Play() {
    if (play) play();
  }
};
