#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.hpp"

namespace tl {

/// A flip-book clip: sprite keys shown one after another at a fixed rate. Samples go to a
/// `SpriteFrameBinding`; other bindings ignore them.
class SpriteFrameClip : public AnimationClip {
 public:
  SpriteFrameClip(std::string name, std::vector<std::string> frames, float fps, bool loop);

  /// Reads {"name", "fps", "loop", "frames": [keys], "events": [...]}; null on malformed input,
  /// with the reason in `error`.
  static std::shared_ptr<SpriteFrameClip> FromJson(std::string_view text, std::string* error = nullptr);

  float length() const override;
  float fps() const { return fps_; }
  const std::vector<std::string>& frames() const { return frames_; }
  /// The frame shown at `time` (s); -1 for a clip without frames.
  int FrameAt(float time) const;

  void Sample(float time, float weight, AnimationBinding& binding) const override;

 private:
  std::vector<std::string> frames_;
  float fps_;
};

}  // namespace tl
