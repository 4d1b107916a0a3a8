#pragma once
#include <deque>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_mixer.hpp"
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/audio/ambient_group_mixer.hpp"
#include "game/audio/audio_clip_loader.hpp"
#include "game/audio/base_group_mixer.hpp"
#include "game/audio/bgm_group_mixer.hpp"
#include "game/audio/sfx_group_mixer.hpp"

namespace Quillmere::AudioPooling {

/// The game's one sound manager: four groups (master, music, effects, ambience), a pool of effect
/// players, a cache of downloaded clips by sound type, the mixer snapshots, and the sound sets the
/// game switches between for the lobby, a run, its end and a pause. A persistent single instance
/// of the lobby scene: the first one created registers itself and survives scene loads; a later copy
/// destroys its own object.
///
/// Scene settings: the mixer document ("mixer", a resource path; see AudioMixerDocument), the names of
/// its snapshots, and per group its mixer group, exposed volume parameter, collection resource and
/// parent object (a child path of the manager's object). Main thread only.
class AudioManager : public tl::Component {
 public:
  /// A clip asked for by a player: filled, or left empty when it could not be had, once `done`.
  struct ClipRequest {
    bool done = false;
    tl::AudioClipPtr clip;
  };
  /// The scene settings of one group.
  struct GroupSettings {
    std::string audioMixerGroup;     ///< name of the mixer group the players play into
    std::string volumeOfMusicMixer;  ///< exposed parameter of the group volume
    std::string audioCollection;     ///< resource path of the group's collection
    std::string inGameCollection;    ///< the ambience group's run set
    std::string parentGO;            ///< child path under the manager; empty: the manager itself
  };

  static constexpr float kFirstRetrySeconds = 2.f;  // s of real time after a failed download
  static constexpr float kMaxRetrySeconds = 60.f;   // s; the wait doubles per failure up to this
  // Snapshot blends of the sound sets, s of real time.
  static constexpr float kMainMenuBlendSeconds = 3.f;
  static constexpr float kInGameBlendSeconds = 1.5f;
  static constexpr float kFinishBlendSeconds = 1.5f;
  static constexpr float kPauseBlendSeconds = 0.5f;
  static constexpr float kResumeBlendSeconds = 0.25f;
  static constexpr float kIntroBlendSeconds = 0.5f;
  static constexpr float kIntroStopDelaySeconds = 0.5f;  // s of real time

  static inline AudioManager* instance = nullptr;
  /// The manager while it is alive, else null.
  static AudioManager* Instance() { return instance; }

  tl::AudioMixerSnapshot* MainMenuSnapShot = nullptr;
  tl::AudioMixerSnapshot* InGameSnapShot = nullptr;
  tl::AudioMixerSnapshot* OnGameIntroSnapShot = nullptr;
  tl::AudioMixerSnapshot* OngamePauseSnapShot = nullptr;
  tl::AudioMixerSnapshot* OnGameFinishSnapShot = nullptr;
  float filterThreshold = 50.f;
  BaseGroupMixer masterGrp;
  BGMGroupMixer bgmGrp;
  SFXGroupMixer sfxGrp;
  AmbientGroupMixer ambientGrp;
  bool loadAudiosOnStart = true;
  int poolSize = 3;
  std::deque<tl::Ref<SoundEffect>> audioPool;
  std::map<int, tl::AudioClipPtr> cacheAudios;
  /// Raised with false before and true after the handling of an audio device change.
  tl::Event<bool> OnAudioConfigChanges;

  // Scene settings, applied when the manager wakes.
  std::string mixerDocument = "audio/AudioMixer";
  std::string mainMenuSnapshotName = "MainMenu";
  std::string inGameSnapshotName = "InGame";
  std::string onGameIntroSnapshotName = "OnGameIntro";
  std::string onGamePauseSnapshotName = "OnGamePause";
  std::string onGameFinishSnapshotName = "OnGameFinish";
  GroupSettings masterSettings, bgmSettings, sfxSettings, ambientSettings;

  static void Describe(tl::FieldSet<AudioManager>& f);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  BGMGroupMixer& GetBGM() { return bgmGrp; }
  SFXGroupMixer& GetSfx() { return sfxGrp; }
  AmbientGroupMixer& GetAmbient() { return ambientGrp; }

  // Read-outs.
  tl::AudioClipPtr CurrentMusicClip() const;
  bool IsMusicPlaying() const;
  float MusicVolume() { return bgmGrp.Level(); }
  float SoundVolume() { return sfxGrp.Level(); }
  bool IsMusicOn() { return bgmGrp.IsOn(); }
  bool IsSoundOn() { return sfxGrp.IsOn(); }
  bool IsMasterMute() { return !masterGrp.IsOn(); }

  // Settings by group type (Bgm, Sfx, Ambient; anything else is the master group).
  void SetVolumeIsOn(AudioComponentSettingType type, bool on) { GroupFor(type).SetIsOn(on); }
  bool GetVolumeIsOn(AudioComponentSettingType type) { return GroupFor(type).IsOn(); }
  /// `level` is linear, 0.0001..1 (clamped).
  void SetVolumeLevelSetting(AudioComponentSettingType type, float level) { GroupFor(type).SetLevel(level); }
  float GetVolumeLevelSetting(AudioComponentSettingType type) { return GroupFor(type).Level(); }
  BaseGroupMixer& GroupFor(AudioComponentSettingType type);

  // Sound sets.
  void JustStopSounds();
  void PlayOnMainMenuSounds();
  void PlayOnInGameSounds();
  void PlayOnGameFinishSounds();
  void PlayOnGamePauseSounds(bool pause);
  void PlayOnGameIntroSounds();

  // Snapshot blends over `seconds` of real time; nothing when the snapshot is missing.
  void BlendMainmenuSnapshots(float seconds) { Blend(MainMenuSnapShot, seconds); }
  void BlendInGameSnapshots(float seconds) { Blend(InGameSnapShot, seconds); }
  void BlendOnGameIntroSnapShots(float seconds) { Blend(OnGameIntroSnapShot, seconds); }
  void BlendGameFinishSnapshots(float seconds) { Blend(OnGameFinishSnapShot, seconds); }
  void BlendOnGamePauseSnapshots(float seconds) { Blend(OngamePauseSnapShot, seconds); }

  /// Makes the pool (`poolSize` players) and sets up the music, effects and ambience groups.
  void InitAudioData();
  /// A new effect player under the manager ("TempAudio<instance id>"), not in the pool.
  SoundEffect* CreateNewAudioSource();
  /// The oldest idle player, or null when the pool is empty.
  SoundEffect* TakeFromPool();
  /// Queues an idle player (once, however often it is handed back).
  void ReturnToPool(SoundEffect* player);

  /// The cached clip of a sound type, or null.
  tl::AudioClipPtr CachedClip(SoundType type) const;
  /// Loads the clip of `data` through the clip loader and caches it under its sound type; a clip
  /// that arrives when the type is already cached is released and the cached one handed over. A
  /// type whose download failed is not tried again until its back-off has passed (the request is
  /// then done and empty at once).
  std::shared_ptr<ClipRequest> RequestClip(const AudioData& data);
  /// Releases every cached clip through the clip loader and empties the cache.
  void ReleaseCachedClips();
  /// Whether downloads of `type` wait out a back-off now.
  bool IsBackingOff(SoundType type) const;

  /// Where clips are downloaded from (the asset gateway unless a test sets another).
  void SetClipLoader(std::shared_ptr<AudioClipLoader> loader) { clipLoader_ = std::move(loader); }

  /// Plays `clip` once at `position` on a temporary source that is removed when it has ended.
  void PlayClipAtPoint(const tl::AudioClipPtr& clip, const glm::vec3& position, float volume);

  /// Handles a change of the audio configuration: stops every effect and ambience sound and starts
  /// run music again when it was playing; `OnAudioConfigChanges` brackets it.
  void OnAudioConfigurationChanged(bool deviceWasChanged);

 private:
  struct BackOff {
    int failures = 0;
    double retryAt = 0;  // s since start-up, real time
  };
  void ApplySceneSettings();
  /// Points the button click and the main menu's effects at this package.
  void RegisterSoundHooks();
  void ApplyGroupSettings(BaseGroupMixer& group, const GroupSettings& settings, tl::AudioMixer* mixer);
  void Blend(tl::AudioMixerSnapshot* snapshot, float seconds);
  void NoteDownloadFailure(int key);
  tl::Routine StopForIntro();
  tl::Routine RemoveWhenDone(tl::Ref<tl::GameObject> object, float seconds);

  std::shared_ptr<AudioClipLoader> clipLoader_ = std::make_shared<AddressableAudioClipLoader>();
  std::map<int, BackOff> backOff_;
};

}  // namespace Quillmere::AudioPooling
