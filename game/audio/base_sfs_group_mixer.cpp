/*
 * Plays sound effects on players borrowed from the manager's pool. A play request finds its entry,
 * borrows and places a player, records it in `audiosActive` and gives it a completion callback;
 * that callback leads to OnCompleteSource, which resets the player, returns it to the pool and
 * drops the record. Callers get a handle rather than the player itself, since the same player is
 * lent again later. Pausing, resuming and stopping act on the recorded players.
 */
#include "game/audio/base_sfs_group_mixer.hpp"

#include <algorithm>

#include "engine/core/transform.hpp"
#include "game/audio/audio_manager.hpp"

namespace Quillmere::AudioPooling {

void BaseSFSGroupMixer::Init() {
  BaseGroupMixer::Init();
  audiosActive.clear();
}

// Switching the group off pauses its lent players rather than ending them, so switching it on can
// carry on with the same ones.
void BaseSFSGroupMixer::OnToggleChanged(bool on) {
  if (on) {
    ResumeAllSFX();
  } else {
    PauseAllSFX();
  }
}

SoundEffect* BaseSFSGroupMixer::CreateSoundFx() {
  AudioManager* manager = owner();
  if (!manager) return nullptr;
  SoundEffect* player = manager->TakeFromPool();
  if (!player) player = manager->CreateNewAudioSource();
  if (!player) return nullptr;
  SetSouceToThis(player->audioSource.Get());
  SetParentToThis(player);
  return player;
}

void BaseSFSGroupMixer::SetParentToThis(SoundEffect* player) {
  tl::Transform* t = player ? player->transform() : nullptr;
  if (!t) return;
  // The parent is set first because the local position and scale below are relative to it.
  t->SetParent(PlayerParent(), false);
  t->SetLocalPosition(glm::vec3(0.f));
  t->SetLocalScale(glm::vec3(1.f));
}

SoundEffectHandle BaseSFSGroupMixer::PlaySFX(SoundType type) {
  const std::optional<AudioData> data = GetAudioDataFor(type);
  return PlaySFX(data ? &*data : nullptr, true);
}

SoundEffectHandle BaseSFSGroupMixer::PlaySFX(const AudioData* data, bool autoPlay) {
  SoundEffect* player = CreateSoundFx();
  if (!player) return {};
  if (tl::AudioSource* source = player->audioSource.Get()) source->loop = false;
  audiosActive.emplace_back(player);
  // The manager is checked when the sound ends: a player outliving it is simply let go.
  tl::Ref<AudioManager> manager = owner();
  player->PlaySource(
      data,
      [this, manager](SoundEffect* done) {
        if (manager) OnCompleteSource(done);
      },
      false);
  // The handle is taken before the sound starts, so a sound with nothing to play (which ends at
  // once) still hands out a handle of its own lend.
  SoundEffectHandle handle(player);
  if (autoPlay) player->Play();
  return handle;
}

SoundEffectHandle BaseSFSGroupMixer::GetSoundEffectFor(SoundType type, const glm::vec3& position) {
  const std::optional<AudioData> data = GetAudioDataFor(type);
  // Without an entry no player is borrowed, unlike PlaySFX(type), which passes null on and still
  // lends one.
  return data ? GetSoundEffectFor(&*data, position) : SoundEffectHandle{};
}

SoundEffectHandle BaseSFSGroupMixer::GetSoundEffectFor(const AudioData* data, const glm::vec3& position) {
  // Prepared without starting, so the caller can place it first and then start it through the
  // handle.
  SoundEffectHandle handle = PlaySFX(data, false);
  if (SoundEffect* player = handle.Get()) player->transform()->SetPosition(position);
  return handle;
}

SoundEffectHandle BaseSFSGroupMixer::GetSoundEffectFor(SoundType type, tl::Transform* parent) {
  const std::optional<AudioData> data = GetAudioDataFor(type);
  return data ? GetSoundEffectFor(&*data, parent) : SoundEffectHandle{};
}

SoundEffectHandle BaseSFSGroupMixer::GetSoundEffectFor(const AudioData* data, tl::Transform* parent) {
  SoundEffectHandle handle = PlaySFX(data, false);
  if (SoundEffect* player = handle.Get()) {
    // Overrides the group's parent that CreateSoundFx has just set; OnCompleteSource moves the
    // player back when it is done.
    player->transform()->SetParent(parent, false);
    player->transform()->SetLocalPosition(glm::vec3(0.f));
  }
  return handle;
}

SoundEffectHandle BaseSFSGroupMixer::RepeatSFX(SoundType type) {
  SoundEffectHandle handle = PlaySFX(type);
  // The source starts after the player's short start wait, so it starts looping.
  if (SoundEffect* player = handle.Get()) {
    if (tl::AudioSource* source = player->audioSource.Get()) source->loop = true;
  }
  return handle;
}

void BaseSFSGroupMixer::PlayClipAtPoint(SoundType type, tl::Transform* at) {
  const std::optional<AudioData> data = GetAudioDataFor(type);
  // Works only with a clip held by the entry itself; no download is requested here. A null
  // transform means the world origin.
  if (!data || !data->audioClip || !owner()) return;
  owner()->PlayClipAtPoint(data->audioClip, at ? at->position() : glm::vec3(0.f), Level());
}

void BaseSFSGroupMixer::DropDestroyedPlayers() {
  // A player can be marked for destruction while its reference still resolves, hence both tests.
  std::erase_if(audiosActive, [](const tl::Ref<SoundEffect>& p) { return !p || p->IsDestroying(); });
}

void BaseSFSGroupMixer::PauseAllSFX() {
  DropDestroyedPlayers();
  for (auto& player : std::vector<tl::Ref<SoundEffect>>(audiosActive)) {
    if (player) player->ToggleAudioPause(true);
  }
}

void BaseSFSGroupMixer::ResumeAllSFX() {
  DropDestroyedPlayers();
  for (auto& player : std::vector<tl::Ref<SoundEffect>>(audiosActive)) {
    if (player) player->ToggleAudioPause(false);
  }
}

void BaseSFSGroupMixer::StopAllSFX() {
  DropDestroyedPlayers();
  // Walks a copy, because stopping a player can run OnCompleteSource, which erases from
  // `audiosActive` and would invalidate the iteration. The test inside the loop covers a player
  // that goes away during the walk.
  for (auto& player : std::vector<tl::Ref<SoundEffect>>(audiosActive)) {
    if (player) player->StopSource();
  }
}

void BaseSFSGroupMixer::OnCompleteSource(SoundEffect* player) {
  AudioManager* manager = owner();
  if (!manager || !player) return;
  // Brings the player home before it is pooled: it may sit under a caller's transform, and would
  // otherwise share the fate of that object while waiting in the pool.
  SetParentToThis(player);
  // A player paused by its group during its rest would otherwise come back to the pool paused and
  // play nothing on its next lend.
  if (!player->currentCoroutine) {
    player->musicPaused = false;
    player->audioSourceState = AudioSourceState::Nothing;
  }
  manager->ReturnToPool(player);
  // Also sweeps out references whose player is gone.
  std::erase_if(audiosActive, [player](const tl::Ref<SoundEffect>& p) { return p.Get() == player || !p; });
}

}  // namespace Quillmere::AudioPooling
