/*
 * Animates a transform's z angle and its x and y scale from timed keys. TransformClip::Sample
 * interpolates a key and offers it to the binding, which sums the weighted offers. BeginSample
 * must clear those sums before a round of offers, and EndSample divides by the total weight and
 * writes the result relative to a stored rest pose.
 */
#include "engine/anim/transform_clip.hpp"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/transform.hpp"

namespace tl {

TransformBinding::TransformBinding(Transform& target) : target_(&target) {}

void TransformBinding::BeginSample() {
  angle_ = 0.f;
  weight_ = 0.f;
  scale_ = glm::vec2(0.f);
}

void TransformBinding::Offer(float angle, glm::vec2 scale, float weight) {
  if (weight <= 0.f) return;
  angle_ += angle * weight;
  scale_ += scale * weight;
  weight_ += weight;
}

void TransformBinding::EndSample() {
  Transform* t = target_.Get();
  // Without any weight the transform keeps its last written pose, and the division below never
  // sees 0.
  if (!t || weight_ <= 0.f) return;
  // The rest pose is read once, before the first write. Reading it every frame would take in the
  // previous frame's motion and make the offsets pile up.
  if (!rested_) {
    rested_ = true;
    restAngle_ = t->localEulerAngles().z;
    restScale_ = glm::vec2(t->localScale());
  }
  // Offers of 10 degrees at weight 0.75 and 30 at 0.25 sum to 15, so a rest angle of 5 becomes 20.
  // Because of the division, a lone offer applies in full whatever its weight.
  const float angle = restAngle_ + angle_ / weight_;
  const glm::vec2 scale = restScale_ * (scale_ / weight_);
  const glm::vec3 euler = t->localEulerAngles();
  t->SetLocalEulerAngles({euler.x, euler.y, angle});
  t->SetLocalScale({scale.x, scale.y, t->localScale().z});
}

// Keys must come in strictly ascending time, as At searches by time and divides by the gap between
// neighbours.
TransformClip::TransformClip(std::string name, std::vector<Key> keys, bool loop) : keys_(std::move(keys)) {
  SetName(std::move(name));
  SetLoop(loop);
}

std::shared_ptr<TransformClip> TransformClip::FromJson(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<TransformClip> {
    if (error) *error = why;
    return nullptr;
  };
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  // A syntax error also ends here, since a discarded parse result is not an object.
  if (!doc.is_object()) return fail("a transform clip is a JSON object");
  if (!doc.contains("name") || !doc["name"].is_string()) return fail("\"name\" is missing or not a text");
  const auto keys = doc.find("keys");
  if (keys == doc.end() || !keys->is_array() || keys->empty()) return fail("\"keys\" is missing or empty");
  std::vector<Key> out;
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const nlohmann::json& k = (*keys)[i];
    const std::string at = "keys[" + std::to_string(i) + "]";
    if (!k.is_object() || !k.contains("time") || !k["time"].is_number()) return fail(at + ": \"time\" is missing");
    Key key;
    key.time = k["time"].get<float>();
    // Equal times are refused too; they would leave a gap of 0 to divide by in At.
    if (!out.empty() && key.time <= out.back().time) return fail(at + ": times must ascend");
    if (k.contains("angle")) {
      if (!k["angle"].is_number()) return fail(at + ": \"angle\" is not a number");
      key.angle = k["angle"].get<float>();
    }
    if (k.contains("scale")) {
      const nlohmann::json& s = k["scale"];
      if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) {
        return fail(at + ": \"scale\" is not [x, y]");
      }
      key.scale = {s[0].get<float>(), s[1].get<float>()};
    }
    out.push_back(key);
  }
  auto clip = std::make_shared<TransformClip>(doc["name"].get<std::string>(), std::move(out), doc.value("loop", false));
  for (const nlohmann::json& e : doc.value("events", nlohmann::json::array())) {
    AnimationEvent event;
    if (!AnimationEventFromJson(e, event, error)) return nullptr;
    clip->AddEvent(std::move(event));
  }
  return clip;
}

float TransformClip::length() const { return keys_.empty() ? 0.f : keys_.back().time; }

TransformClip::Key TransformClip::At(float time) const {
  // The default key, angle 0 and scale 1, leaves the rest pose as it is.
  if (keys_.empty()) return {};
  if (time <= keys_.front().time) return keys_.front();
  if (time >= keys_.back().time) return keys_.back();
  // Finds the first key later than time. The two returns above ensure that it exists and has a key
  // before it, so hi - 1 is valid.
  const auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Key& k) { return t < k.time; });
  const Key& b = *hi;
  const Key& a = *(hi - 1);
  // Between keys at 0 s with angle 0 and at 2 s with angle 20, a time of 0.5 gives f = 0.25 and
  // angle 5.
  const float f = (time - a.time) / (b.time - a.time);
  return {time, a.angle + (b.angle - a.angle) * f, a.scale + (b.scale - a.scale) * f};
}

void TransformClip::Sample(float time, float weight, AnimationBinding& binding) const {
  auto* target = dynamic_cast<TransformBinding*>(&binding);
  if (!target) return;
  const Key key = At(time);
  target->Offer(key.angle, key.scale, weight);
}

}  // namespace tl
