/*
 * Mixes by decibels: each group holds a snapshot volume and an optional override, and its gain is
 * multiplied with those of its ancestors. A transition records every group's present snapshot
 * volume, then Update moves those values towards the target as time is fed in. SetFloat lays an
 * override over that value without stopping the blend underneath, and ClearFloat uncovers it
 * again.
 */
#include "engine/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace tl {

float LinearToDb(float level) { return level > 0 ? 20.f * std::log10(level) : AudioMixer::kSilenceDb; }
float DbToLinear(float db) { return db <= AudioMixer::kSilenceDb ? 0.f : std::pow(10.f, db / 20.f); }

float AudioMixerGroup::EffectiveGain() const {
  float gain = 1.f;
  // Two groups at −20 dB, one under the other, give 0.1 × 0.1 = 0.01; one ancestor at −80 dB or
  // lower makes the product 0.
  for (const AudioMixerGroup* g = this; g; g = g->parent_) gain *= DbToLinear(g->volumeDb());
  return gain;
}

void AudioMixerSnapshot::TransitionTo(float seconds) const {
  if (mixer) mixer->TransitionTo(*this, seconds);
}

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
  groups_.push_back(std::make_unique<AudioMixerGroup>("Master", nullptr));
}

AudioMixerGroup* AudioMixer::AddGroup(const std::string& name, AudioMixerGroup* parent) {
  // Names are unique: for a known name the existing group comes back with its old parent, and
  // `parent` is ignored.
  if (AudioMixerGroup* existing = FindGroup(name)) return existing;
  groups_.push_back(std::make_unique<AudioMixerGroup>(name, parent ? parent : master()));
  return groups_.back().get();
}

AudioMixerGroup* AudioMixer::FindGroup(const std::string& name) const {
  for (auto& g : groups_) {
    if (g->name() == name) return g.get();
  }
  return nullptr;
}

void AudioMixer::ExposeVolume(const std::string& parameter, AudioMixerGroup* group) {
  if (group) exposed_[parameter] = group;
}

bool AudioMixer::SetFloat(const std::string& parameter, float db) {
  auto it = exposed_.find(parameter);
  if (it == exposed_.end() || !std::isfinite(db)) return false;
  // The floor is the level that DbToLinear turns into exactly 0, so −200 is stored as −80.
  it->second->override_ = std::max(db, kSilenceDb);
  return true;
}

bool AudioMixer::GetFloat(const std::string& parameter, float& db) const {
  auto it = exposed_.find(parameter);
  if (it == exposed_.end()) return false;
  db = it->second->volumeDb();
  return true;
}

bool AudioMixer::ClearFloat(const std::string& parameter) {
  auto it = exposed_.find(parameter);
  if (it == exposed_.end()) return false;
  it->second->override_.reset();
  return true;
}

AudioMixerSnapshot* AudioMixer::AddSnapshot(const std::string& name, std::map<std::string, float> groupDb) {
  auto snap = std::make_unique<AudioMixerSnapshot>();
  snap->name = name;
  snap->groupDb = std::move(groupDb);
  snap->mixer = this;
  snapshots_.push_back(std::move(snap));
  return snapshots_.back().get();
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(const std::string& name) const {
  for (auto& s : snapshots_) {
    if (s->name == name) return s.get();
  }
  return nullptr;
}

void AudioMixer::TransitionTo(const AudioMixerSnapshot& snapshot, float seconds) {
  // Only the address is kept, and Update reads it on later frames, so the snapshot must outlive
  // its use as target.
  target_ = &snapshot;
  from_.clear();
  // Starting from the blended value rather than the old target avoids a jump when a transition
  // interrupts another.
  for (auto& g : groups_) from_[g->name()] = g->snapshotDb_;
  blendDuration_ = std::max(seconds, 0.f);
  blendElapsed_ = 0;
  Update(0);
}

void AudioMixer::Update(float realSeconds) {
  if (!target_) return;
  blendElapsed_ += realSeconds;
  float t = blendDuration_ > 0 ? std::min(blendElapsed_ / blendDuration_, 1.f) : 1.f;
  for (auto& g : groups_) {
    auto to = target_->groupDb.find(g->name());
    float end = to == target_->groupDb.end() ? 0.f : to->second;
    float start = from_.count(g->name()) ? from_[g->name()] : 0.f;
    // Going from 0 to −20 dB over 2 s, t is 0.25 after 0.5 s and the group stands at −5 dB.
    g->snapshotDb_ = start + (end - start) * t;
  }
}

}  // namespace tl
