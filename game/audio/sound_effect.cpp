/*
 * Takes one reusable player through a sound: PlaySource stores the entry and the lender's action,
 * Play starts the routine, and the routine finds a clip, plays it, resets the player, rests and
 * then runs the completion actions. StopSource goes straight to the reset and the actions, without
 * the rest. Each completion raises lendCount_, and handles compare against that count. The state,
 * the pause flag and the current entry are shared between the routine and the calls that interrupt
 * it, so the order of reset and completion matters throughout.
 */
#include "game/audio/sound_effect.hpp"

#include <utility>

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/audio/audio_manager.hpp"

TL_REGISTER_COMPONENT(Quillmere::AudioPooling::SoundEffect);

namespace Quillmere::AudioPooling {

SoundEffectHandle::SoundEffectHandle(SoundEffect* player) : player_(player), lend_(player ? player->lendCount() : 0) {}

SoundEffect* SoundEffectHandle::Get() const {
  SoundEffect* player = player_.Get();
  // The object outlives its lends, so a live reference alone proves nothing: a handle made at
  // count 4 reads as empty once a completion has moved the count to 5.
  return player && player->lendCount() == lend_ ? player : nullptr;
}

void SoundEffectHandle::Play(std::function<void()> onComplete) const {
  if (SoundEffect* player = Get()) player->Play(std::move(onComplete));
}

void SoundEffectHandle::StopSource() const {
  if (SoundEffect* player = Get()) player->StopSource();
}

bool SoundEffectHandle::IsPlaying() const {
  SoundEffect* player = Get();
  return player && player->IsPlaying();
}

void SoundEffect::Awake() {
  thisTransform = transform();
  audioSource = GetComponent<tl::AudioSource>();
  musicPaused = false;
  currentDataMaxVolume = 1.f;
}

void SoundEffect::SetAudioSource(tl::AudioSource* source) {
  // The manager hands over the object's own source, which Awake already found.
  if (!audioSource) audioSource = source;
}

void SoundEffect::PlaySource(const AudioData* data, LocalAction onLocal, bool autoPlay) {
  if (data) {
    currentData = *data;
  } else {
    currentData.reset();
  }
  // A null action leaves the stored one in place, so a restart without an action still runs the
  // earlier one on completion.
  if (onLocal) mOnLocalAction = std::move(onLocal);
  audioSourceState = AudioSourceState::Waiting;
  if (autoPlay) Play();
}

void SoundEffect::Play(GlobalAction onGlobal) {
  // This overload replaces the stored action even with an empty one, while Play() without
  // arguments keeps whatever was set before.
  mOnGlobalAction = std::move(onGlobal);
  audioSourceState = AudioSourceState::Waiting;
  StartPlayRoutine();
}

void SoundEffect::Play() { StartPlayRoutine(); }

void SoundEffect::StartPlayRoutine() {
  // One routine at a time, including the rest of a finished sound: its completion now waits for
  // this play instead of firing in the middle of it.
  StopAllRoutines();
  currentCoroutine = StartRoutine(StartPlaying());
}

void SoundEffect::ApplyEntry(const AudioData& data) {
  tl::AudioSource* source = audioSource.Get();
  source->loop = data.loop;
  source->volume = data.volumeScale;
  currentDataMaxVolume = data.volumeScale;
  source->pitch = data.pitch;
  source->spatialBlend = data.spatialBlend;
  // Distances and doppler are set only for a sound that stays spatial. With a blend of 1 and
  // distances (0, 80), the source gets the default minimum of 20 and a maximum of 80.
  if (data.spatialBlend > 0.f) {
    if (data.playInLowSettings) {
      source->spatialBlend = 0.f;
    } else {
      source->dopplerLevel = data.dopplerLevel;
      source->spread = data.spread;
      source->minDistance = data.minMaxDistance.x != 0.f ? data.minMaxDistance.x : kDefaultMinDistance;
      source->maxDistance = data.minMaxDistance.y != 0.f ? data.minMaxDistance.y : kDefaultMaxDistance;
    }
  }
}

tl::Routine SoundEffect::StartPlaying() {
  if (tl::AudioSource* source = audioSource.Get()) source->SetEnabled(true);
  // With no entry, no source or a pause in force, only the loading and playing are skipped; the
  // reset, the rest and the completion below still run, so the lender hears back either way.
  if (currentData && !musicPaused && audioSource) {
    ApplyEntry(*currentData);
    tl::AudioClipPtr clip = currentData->audioClip;
    AudioManager* manager = AudioManager::Instance();
    if (!clip && manager) clip = manager->CachedClip(currentData->soundType);
    if (!clip && manager) {
      audioSourceState = AudioSourceState::Downloading;
      std::shared_ptr<AudioManager::ClipRequest> request = manager->RequestClip(*currentData);
      // The lambda keeps its own share of the request, so the flag can be read for as long as the
      // wait lasts.
      auto arrived = [request] { return request->done; };
      co_await tl::WaitUntil(arrived);
      clip = request->clip;
    }
    // A clip that could not be had is skipped: the player ends as if the sound had played.
    if (clip && audioSource) {
      newAudioClip = clip;
      audioSource->clip = clip;
      audioSource->UnPause();
      co_await tl::WaitForSecondsRealtime(kStartDelaySeconds);
      audioSourceState = AudioSourceState::Playing;
      if (audioSource) audioSource->Play();
      // A paused source also reports that it is not playing, so without the musicPaused test a
      // pause would be taken for the end of the sound.
      auto ended = [this] { return !musicPaused && !(audioSource && audioSource->isPlaying()); };
      co_await tl::WaitUntil(ended);
      audioSourceState = AudioSourceState::Stopped;
      if (tl::AudioSource* source = audioSource.Get()) {
        source->Stop();
        source->clip = nullptr;
      }
      newAudioClip = nullptr;
      // Read before ResetPlayer clears the entry. A delay of 0.1 is not waited, one of 2 adds two
      // seconds before the reset.
      const float delay = currentData ? currentData->transitionDelay : 0.f;
      if (delay > kMinTransitionDelaySeconds) co_await tl::WaitForSecondsRealtime(delay);
    }
  }
  // From here currentCoroutine is empty although the routine goes on through its rest, so an empty
  // handle does not mean that no completion is pending.
  ResetPlayer();
  co_await OnBetweenPlaying();
  RunCompletionActions();
}

tl::Routine SoundEffect::OnBetweenPlaying() {
  // Real time, so players finishing under a paused game still go back to the pool.
  co_await tl::WaitForSecondsRealtime(kReleaseDelaySeconds);
}

void SoundEffect::ResetPlayer() {
  audioSourceState = AudioSourceState::Nothing;
  currentCoroutine = {};
  musicPaused = false;
  currentData.reset();
  newAudioClip = nullptr;
  currentDataMaxVolume = 1.f;
  if (tl::AudioSource* source = audioSource.Get()) {
    source->clip = nullptr;
    source->spatialBlend = 0.f;
    source->SetEnabled(false);
  }
}

void SoundEffect::RunCompletionActions() {
  // Taken out first: the lender's action may hand this player a new sound with new actions.
  LocalAction local = std::exchange(mOnLocalAction, nullptr);
  GlobalAction global = std::exchange(mOnGlobalAction, nullptr);
  // Raised before either action runs: an action may lend the player again, and the new handle must
  // take the new count while those of the ending lend already read as empty.
  ++lendCount_;
  if (local) local(this);
  if (global) global();
}

void SoundEffect::ToggleAudioPause(bool pause) {
  // A player held by the low-quality stop has no routine left to carry on, so a normal resume must
  // not mark it as playing.
  if (audioSourceState == AudioSourceState::PausedByLowSettings) return;
  musicPaused = pause;
  if (tl::AudioSource* source = audioSource.Get()) {
    if (pause) {
      source->Pause();
    } else {
      source->UnPause();
    }
  }
  audioSourceState = pause ? AudioSourceState::Paused : AudioSourceState::Playing;
}

void SoundEffect::StopSourceForLowQuality() {
  // An idle player, or one in the rest after its sound, has an empty handle here and is left
  // alone, so a pending completion still runs.
  if (!currentCoroutine) return;
  audioSourceState = AudioSourceState::PausedByLowSettings;
  musicPaused = true;
  if (tl::AudioSource* source = audioSource.Get()) source->Stop();
  // Ending the routine drops its completion too: both actions stay stored and lendCount_ does not
  // move, so the caller's handle remains valid.
  StopAllRoutines();
  currentCoroutine = {};
  if (tl::AudioSource* source = audioSource.Get()) source->clip = nullptr;
  newAudioClip = nullptr;
}

void SoundEffect::StopSource() {
  if (currentCoroutine) {
    audioSourceState = AudioSourceState::Stopped;
    if (tl::AudioSource* source = audioSource.Get()) {
      source->Pause();
      source->clip = nullptr;
    }
    newAudioClip = nullptr;
  }
  // Also ends the rest after a finished sound, which would otherwise complete this player a second
  // time, on whatever lend it is on by then.
  StopAllRoutines();
  // The reset has to come before the actions, because an action may start a new sound on this
  // player and a later reset would wipe it.
  ResetPlayer();
  RunCompletionActions();
}

}  // namespace Quillmere::AudioPooling
