#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tl {

/// A named moment in a clip that calls the function of that name on the animated object's
/// receivers (see `AnimationEventReceiver`).
struct AnimationEvent {
  std::string functionName;
  float time = 0.f;         // s from the clip's start, or a fraction of its length when `normalized`
  bool normalized = false;
  std::string stringParameter;
  int intParameter = 0;
};

/// Reads {"function", "time" (s) or "normalizedTime", "string", "int"}; false on malformed input,
/// with the reason in `error`.
bool AnimationEventFromJson(const nlohmann::json& in, AnimationEvent& out, std::string* error);

/// What clips write into. Each kind of clip casts it to the binding it understands (a sprite
/// setter, a skeleton's pose); a sampling pass is framed by BeginSample and EndSample so a binding
/// can blend or pick among the weighted samples of one frame.
class AnimationBinding {
 public:
  virtual ~AnimationBinding() = default;
  virtual void BeginSample() {}
  virtual void EndSample() {}
};

/// An animation as the animator sees it: a length, whether it loops, its events and a way to write
/// its state at a time into a binding.
class AnimationClip {
 public:
  virtual ~AnimationClip() = default;

  const std::string& name() const { return name_; }
  /// Seconds of one play.
  virtual float length() const = 0;
  bool loop() const { return loop_; }
  const std::vector<AnimationEvent>& events() const { return events_; }

  void SetName(std::string name) { name_ = std::move(name); }
  void SetLoop(bool loop) { loop_ = loop; }
  void AddEvent(AnimationEvent event) { events_.push_back(std::move(event)); }

  /// Writes the clip's state at `time` (s, within [0, length]) with blend `weight` (0..1).
  virtual void Sample(float time, float weight, AnimationBinding& binding) const = 0;

 private:
  std::string name_;
  bool loop_ = false;
  std::vector<AnimationEvent> events_;
};

}  // namespace tl
