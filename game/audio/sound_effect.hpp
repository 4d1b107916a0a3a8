#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/audio/audio_source.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "game/audio/audio_data.hpp"
#include "game/audio/audio_types.hpp"

namespace Quillmere::AudioPooling {

class SoundEffect;

/// A caller's hold on a lent player. The pool hands the same player to many callers over time, so a
/// handle only acts while the player is still on the lend it was given for: once the player has
/// finished (or was stopped) and gone back to the pool, the handle reads as empty and does nothing.
class SoundEffectHandle {
 public:
  SoundEffectHandle() = default;
  SoundEffectHandle(SoundEffect* player);  // NOLINT: a handle for the player's current lend

  /// The player while this lend lasts, else null.
  SoundEffect* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
  SoundEffect* operator->() const { return Get(); }

  /// Starts a prepared player; `onComplete` runs when it has finished.
  void Play(std::function<void()> onComplete = nullptr) const;
  /// Stops the sound and returns the player at once.
  void StopSource() const;
  bool IsPlaying() const;

 private:
  tl::Ref<SoundEffect> player_;
  std::uint64_t lend_ = 0;
};

/// One reusable player around one audio source, with its own play routine: it finds the clip (the
/// entry's own, the manager's cache, or a download), plays it, and when it has ended and a short
/// rest has passed runs its completion actions (the lender's first, which returns it to the pool).
class SoundEffect : public tl::Component {
 public:
  using LocalAction = std::function<void(SoundEffect*)>;
  using GlobalAction = std::function<void()>;

  static constexpr float kStartDelaySeconds = 0.1f;          // s of real time between the clip and play
  static constexpr float kMinTransitionDelaySeconds = 0.1f;  // s; shorter delays are not waited
  static constexpr float kReleaseDelaySeconds = 1.f;         // s of real time before the completion actions
  static constexpr float kDefaultMinDistance = 20.f;         // world units, for an entry that gives 0
  static constexpr float kDefaultMaxDistance = 50.f;         // world units, for an entry that gives 0

  tl::Ref<tl::AudioSource> audioSource;
  AudioSourceState audioSourceState = AudioSourceState::Nothing;
  bool musicPaused = false;
  std::optional<AudioData> currentData;
  tl::RoutineHandle currentCoroutine;
  LocalAction mOnLocalAction;
  GlobalAction mOnGlobalAction;
  tl::AudioClipPtr newAudioClip;
  float currentDataMaxVolume = 1.f;
  tl::Transform* thisTransform = nullptr;

  void Awake() override;

  virtual void SetAudioSource(tl::AudioSource* source);
  /// Takes `data` (none plays nothing) and, when given, the lender's action; with `autoPlay` it plays.
  virtual void PlaySource(const AudioData* data, LocalAction onLocal, bool autoPlay);
  /// Starts the play routine; `onGlobal` runs after the lender's action when it has finished.
  virtual void Play(GlobalAction onGlobal);
  virtual void Play();
  /// Pauses or resumes this player (not while it is held by the low-quality stop).
  virtual void ToggleAudioPause(bool pause);
  /// Silences the player without completing it (it stays lent).
  virtual void StopSourceForLowQuality();
  /// Stops at once, runs the completion actions and resets; a lent player goes back to the pool.
  virtual void StopSource();

  bool IsPlaying() const { return audioSourceState == AudioSourceState::Playing; }
  /// Counts the completions of this player; a handle holds the count of its lend.
  std::uint64_t lendCount() const { return lendCount_; }

 protected:
  virtual tl::Routine StartPlaying();
  /// The rest between the end of a sound and its completion actions.
  virtual tl::Routine OnBetweenPlaying();
  /// Starts the play routine, ending any routine of this player that still runs.
  void StartPlayRoutine();
  /// Back to idle: nothing loaded, nothing paused, the source disabled.
  void ResetPlayer();
  /// Runs and clears the lender's and the caller's actions (the lender's first).
  void RunCompletionActions();

 private:
  void ApplyEntry(const AudioData& data);
  std::uint64_t lendCount_ = 0;
};

}  // namespace Quillmere::AudioPooling
