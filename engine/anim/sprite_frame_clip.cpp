/*
 * Turns a playback time into one sprite key of a fixed-rate list. FromJson checks a document field
 * by field and builds the clip only once these are valid, then adds its events. On playback,
 * Sample asks FrameAt for an index and offers that frame's key with its weight to the binding,
 * which picks among the offers.
 */
#include "engine/anim/sprite_frame_clip.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/sprite_frame_binding.hpp"

namespace tl {

// A rate that is not positive becomes 1, because length divides by it.
SpriteFrameClip::SpriteFrameClip(std::string name, std::vector<std::string> frames, float fps, bool loop)
    : frames_(std::move(frames)), fps_(fps > 0.f ? fps : 1.f) {
  SetName(std::move(name));
  SetLoop(loop);
}

std::shared_ptr<SpriteFrameClip> SpriteFrameClip::FromJson(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::shared_ptr<SpriteFrameClip>();
  };
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // line turns into a normal failure.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("a sprite clip is not a JSON object");
  auto name = doc.find("name");
  if (name == doc.end() || !name->is_string()) return fail("a sprite clip has no \"name\"");
  auto fps = doc.find("fps");
  // Compared after narrowing to float, so a tiny positive number that rounds to 0 is refused as
  // well.
  if (fps == doc.end() || !fps->is_number() || !(fps->get<float>() > 0.f)) {
    return fail("sprite clip " + name->get<std::string>() + ": \"fps\" must be a positive number");
  }
  std::vector<std::string> frames;
  auto list = doc.find("frames");
  if (list == doc.end() || !list->is_array()) return fail("sprite clip " + name->get<std::string>() + " has no \"frames\"");
  for (const auto& f : *list) {
    if (!f.is_string()) return fail("sprite clip " + name->get<std::string>() + ": a frame is not a sprite key");
    frames.push_back(f.get<std::string>());
  }
  bool loop = false;
  if (auto l = doc.find("loop"); l != doc.end()) {
    if (!l->is_boolean()) return fail("sprite clip " + name->get<std::string>() + ": \"loop\" is not a boolean");
    loop = l->get<bool>();
  }
  auto clip = std::make_shared<SpriteFrameClip>(name->get<std::string>(), std::move(frames), fps->get<float>(), loop);
  if (auto events = doc.find("events"); events != doc.end()) {
    if (!events->is_array()) return fail("sprite clip " + clip->name() + ": \"events\" is not a list");
    for (const auto& e : *events) {
      AnimationEvent event;
      // Returns directly instead of through fail, which would overwrite a reason already written
      // to error.
      if (!AnimationEventFromJson(e, event, error)) return nullptr;
      clip->AddEvent(std::move(event));
    }
  }
  return clip;
}

float SpriteFrameClip::length() const { return static_cast<float>(frames_.size()) / fps_; }

int SpriteFrameClip::FrameAt(float time) const {
  if (frames_.empty()) return -1;
  const int count = static_cast<int>(frames_.size());
  // Negative times count as 0. With 4 frames at 10 fps, 0.55 s gives frame 5: a looping clip wraps
  // to 1, the others hold the last frame, 3.
  const int frame = static_cast<int>(std::floor(std::max(0.f, time) * fps_));
  return loop() ? frame % count : std::min(frame, count - 1);
}

void SpriteFrameClip::Sample(float time, float weight, AnimationBinding& binding) const {
  auto* sprites = dynamic_cast<SpriteFrameBinding*>(&binding);
  const int frame = FrameAt(time);
  // The test on frame keeps the -1 of a clip without frames from being used as an index.
  if (sprites && frame >= 0) sprites->Offer(frames_[static_cast<std::size_t>(frame)], weight);
}

}  // namespace tl
