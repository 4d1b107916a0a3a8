/*
 * Owns the sound players' pool, the clip cache and the four sound groups, and steers them through
 * the game's phases. Awake claims the single instance, attaches the groups and applies the scene
 * settings; Start may then fill the pool and initialise the groups. The phase methods stop or
 * start groups, swap the ambient set and blend mixer snapshots. Downloaded clips are cached by
 * sound type, each entry standing for one load that must be given back to the loader, which
 * happens when the ambient set changes, the pool is rebuilt or the instance is destroyed.
 */
#include "game/audio/audio_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/singleton.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "game/audio/audio_mixer_document.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/screens/click_sound.hpp"

TL_REGISTER_COMPONENT(Quillmere::AudioPooling::AudioManager);

namespace Quillmere::AudioPooling {

namespace {

using tl::json;

json WriteGroup(const AudioManager::GroupSettings& s) {
  json j = {{"audioMixerGroup", s.audioMixerGroup},
            {"volumeOfMusicMixer", s.volumeOfMusicMixer},
            {"audioCollection", s.audioCollection},
            {"parentGO", s.parentGO}};
  // Written only when set, so groups without a run set do not carry an empty field.
  if (!s.inGameCollection.empty()) j["inGameCollection"] = s.inGameCollection;
  return j;
}

// Only the keys present are changed, so absent ones keep their current value. A key that matches
// no field leaves target null and is reported by the same check as a value that is not a string.
bool ReadGroup(AudioManager::GroupSettings& s, const json& j, std::string& error) {
  if (!j.is_object()) {
    error = "a group's settings must be an object";
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string* target = nullptr;
    if (it.key() == "audioMixerGroup") target = &s.audioMixerGroup;
    if (it.key() == "volumeOfMusicMixer") target = &s.volumeOfMusicMixer;
    if (it.key() == "audioCollection") target = &s.audioCollection;
    if (it.key() == "inGameCollection") target = &s.inGameCollection;
    if (it.key() == "parentGO") target = &s.parentGO;
    if (!target || !it->is_string()) {
      error = "group field \"" + it.key() + "\" is unknown or not a string";
      return false;
    }
    *target = it->get<std::string>();
  }
  return true;
}

// The member pointer is a template argument, not a captured value, so the two lambdas need no
// captures and one function serves all four groups.
template <AudioManager::GroupSettings AudioManager::*member>
void GroupField(tl::FieldSet<AudioManager>& f, const char* name) {
  f.Custom(
      name, [](AudioManager& m, const json& j, std::string& error) { return ReadGroup(m.*member, j, error); },
      [](const AudioManager& m) { return WriteGroup(m.*member); });
}

}  // namespace

void AudioManager::Describe(tl::FieldSet<AudioManager>& f) {
  f.Field("loadAudiosOnStart", &AudioManager::loadAudiosOnStart)
      .Field("poolSize", &AudioManager::poolSize)
      .Field("filterThreshold", &AudioManager::filterThreshold)
      .Field("mixer", &AudioManager::mixerDocument)
      .Field("MainMenuSnapShot", &AudioManager::mainMenuSnapshotName)
      .Field("InGameSnapShot", &AudioManager::inGameSnapshotName)
      .Field("OnGameIntroSnapShot", &AudioManager::onGameIntroSnapshotName)
      .Field("OngamePauseSnapShot", &AudioManager::onGamePauseSnapshotName)
      .Field("OnGameFinishSnapShot", &AudioManager::onGameFinishSnapshotName);
  GroupField<&AudioManager::masterSettings>(f, "masterGrp");
  GroupField<&AudioManager::bgmSettings>(f, "bgmGrp");
  GroupField<&AudioManager::sfxSettings>(f, "sfxGrp");
  GroupField<&AudioManager::ambientSettings>(f, "ambientGrp");
  f.Custom(
      "musicTransition",
      [](AudioManager& m, const json& j, std::string& error) {
        if (!j.is_object()) {
          error = "expected {\"transitionDelay\": s, \"fadeDuration\": s, \"transitionMode\": 0 or 1}";
          return false;
        }
        // These values go straight into the music group, unlike the group settings above, which
        // wait for ApplySceneSettings. A missing key falls back to the current value.
        m.bgmGrp.transitionDelay = j.value("transitionDelay", m.bgmGrp.transitionDelay);
        m.bgmGrp.fadeDuration = j.value("fadeDuration", m.bgmGrp.fadeDuration);
        const int mode = j.value("transitionMode", static_cast<int>(m.bgmGrp.transitionMode));
        // Anything but 1 selects Swift, so a 2 in the document is read as 0 and not rejected.
        m.bgmGrp.transitionMode = mode == 1 ? TransitionMode::LinearFade : TransitionMode::Swift;
        return true;
      },
      [](const AudioManager& m) {
        return json{{"transitionDelay", m.bgmGrp.transitionDelay},
                    {"fadeDuration", m.bgmGrp.fadeDuration},
                    {"transitionMode", static_cast<int>(m.bgmGrp.transitionMode)}};
      });
}

void AudioManager::Awake() {
  // A component that loses the claim stops here: its groups are never attached and it installs no
  // hooks. Start and OnDestroy repeat the instance check for the same reason.
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  gameObject()->SetName("AudioManager");
  masterGrp.id = "MASTER";
  bgmGrp.id = "BGM";
  sfxGrp.id = "SFX";
  ambientGrp.id = "AMBIENT";
  bgmGrp.playOrder = BgmPlayOrder::InOrder;
  // The groups have different types, so they are cast to their shared base to fit in one list.
  for (BaseGroupMixer* group : {static_cast<BaseGroupMixer*>(&masterGrp), static_cast<BaseGroupMixer*>(&bgmGrp),
                                static_cast<BaseGroupMixer*>(&sfxGrp), static_cast<BaseGroupMixer*>(&ambientGrp)}) {
    group->Attach(this);
  }
  ApplySceneSettings();
  RegisterSoundHooks();
}

void AudioManager::RegisterSoundHooks() {
  // Controls and the main menu play through these; they reach whichever manager is alive.
  ClickSound::play = [] {
    if (AudioManager* manager = Instance()) manager->GetSfx().PlaySFX(SoundType::ButtonClick);
  };
  MainMenuHooks::playEffect = [](SoundType sound) {
    if (AudioManager* manager = Instance()) manager->GetSfx().PlaySFX(sound);
  };
}

void AudioManager::ApplySceneSettings() {
  tl::AudioMixer* mixer = mixerDocument.empty() ? nullptr : AudioMixerDocument::Load(mixerDocument);
  // Without a mixer the snapshot pointers stay as they are, and Blend skips the null ones.
  if (mixer) {
    MainMenuSnapShot = mixer->FindSnapshot(mainMenuSnapshotName);
    InGameSnapShot = mixer->FindSnapshot(inGameSnapshotName);
    OnGameIntroSnapShot = mixer->FindSnapshot(onGameIntroSnapshotName);
    OngamePauseSnapShot = mixer->FindSnapshot(onGamePauseSnapshotName);
    OnGameFinishSnapShot = mixer->FindSnapshot(onGameFinishSnapshotName);
  }
  ApplyGroupSettings(masterGrp, masterSettings, mixer);
  ApplyGroupSettings(bgmGrp, bgmSettings, mixer);
  ApplyGroupSettings(sfxGrp, sfxSettings, mixer);
  ApplyGroupSettings(ambientGrp, ambientSettings, mixer);
  if (!ambientSettings.inGameCollection.empty()) {
    ambientGrp.inGameCollection = AudioCollection::Load(ambientSettings.inGameCollection);
  }
}

void AudioManager::ApplyGroupSettings(BaseGroupMixer& group, const GroupSettings& settings, tl::AudioMixer* mixer) {
  if (mixer) {
    group.mixer = mixer;
    // An empty name clears the mixer group on purpose; only a name that was given but not found is
    // logged as an error.
    group.audioMixerGroup = settings.audioMixerGroup.empty() ? nullptr : mixer->FindGroup(settings.audioMixerGroup);
    if (!settings.audioMixerGroup.empty() && !group.audioMixerGroup) {
      tl::Log::Error("The mixer has no group \"", settings.audioMixerGroup, "\" for the ", group.id, " sounds");
    }
  }
  // Assigned even when empty, whereas an empty collection or parent name below leaves the group's
  // current value in place.
  group.volumeOfMusicMixer = settings.volumeOfMusicMixer;
  if (!settings.audioCollection.empty()) group.audioCollection = AudioCollection::Load(settings.audioCollection);
  if (!settings.parentGO.empty()) {
    tl::Transform* parent = transform()->Find(settings.parentGO);
    if (parent) {
      group.parentGO = parent->gameObject();
    } else {
      tl::Log::Warn("The sound manager has no child \"", settings.parentGO, "\"; ", group.id, " players stay under it");
    }
  }
}

void AudioManager::Start() {
  // With loadAudiosOnStart off, the pool and the groups stay uninitialised until InitAudioData is
  // called.
  if (instance == this && loadAudiosOnStart) InitAudioData();
}

void AudioManager::OnDestroy() {
  // The hooks and the singleton belong to the live instance, so a duplicate being destroyed must
  // not clear them. Clips are given back first, while the loader is still at hand.
  if (instance != this) return;
  ReleaseCachedClips();
  ClickSound::play = nullptr;
  MainMenuHooks::playEffect = nullptr;
  tl::ReleaseSingleton(instance, this);
}

void AudioManager::InitAudioData() {
  // The cache and the pool are emptied before refilling, so a repeated call starts again with
  // exactly poolSize queued players, or none when poolSize is zero or negative.
  ReleaseCachedClips();
  audioPool.clear();
  for (int i = 0; i < poolSize; ++i) audioPool.emplace_back(CreateNewAudioSource());
  bgmGrp.Init();
  sfxGrp.Init();
  ambientGrp.Init();
}

// Builds a player as a child of the manager, with its own audio source that stays silent until
// told to play. The object is not queued here; InitAudioData adds it to the pool.
SoundEffect* AudioManager::CreateNewAudioSource() {
  tl::GameObject* go = tl::CreateGameObject("TempAudio", transform());
  go->SetName("TempAudio" + std::to_string(go->instanceId()));
  go->transform()->SetLocalPosition(glm::vec3(0.f));
  auto* source = go->AddComponent<tl::AudioSource>();
  source->playOnAwake = false;
  auto* player = go->AddComponent<SoundEffect>();
  player->SetAudioSource(source);
  return player;
}

// Takes the oldest queued player. Entries whose player has gone or is being destroyed are dropped
// on the way, so the pool can shrink, and null means that no usable player was left.
SoundEffect* AudioManager::TakeFromPool() {
  while (!audioPool.empty()) {
    tl::Ref<SoundEffect> player = audioPool.front();
    audioPool.pop_front();
    if (player && !player->IsDestroying()) return player.Get();
  }
  return nullptr;
}

void AudioManager::ReturnToPool(SoundEffect* player) {
  if (!player) return;
  // A player queued twice could be handed to two sounds at once, so a second return of the same
  // player is ignored.
  const bool queued = std::any_of(audioPool.begin(), audioPool.end(),
                                  [player](const tl::Ref<SoundEffect>& p) { return p.Get() == player; });
  if (!queued) audioPool.emplace_back(player);
}

BaseGroupMixer& AudioManager::GroupFor(AudioComponentSettingType type) {
  switch (type) {
    case AudioComponentSettingType::Bgm:
      return bgmGrp;
    case AudioComponentSettingType::Sfx:
      return sfxGrp;
    case AudioComponentSettingType::Ambient:
      return ambientGrp;
    // Master also serves as the answer for values not listed above, so the method has a group to
    // return for any input.
    default:
      return masterGrp;
  }
}

tl::AudioClipPtr AudioManager::CurrentMusicClip() const {
  // The music player may not exist or may have lost its source, so each step is checked and a gap
  // gives null.
  const SoundEffectBGM* player = bgmGrp.soundEffect.Get();
  const tl::AudioSource* source = player ? player->audioSource.Get() : nullptr;
  return source ? source->clip : nullptr;
}

bool AudioManager::IsMusicPlaying() const {
  const SoundEffectBGM* player = bgmGrp.soundEffect.Get();
  const tl::AudioSource* source = player ? player->audioSource.Get() : nullptr;
  return source && source->isPlaying();
}

// A snapshot the mixer does not have is null, and then the current mix simply stays.
void AudioManager::Blend(tl::AudioMixerSnapshot* snapshot, float seconds) {
  if (snapshot) snapshot->TransitionTo(seconds);
}

void AudioManager::JustStopSounds() {
  bgmGrp.Stop();
  ambientGrp.StopAllSFX();
}

void AudioManager::PlayOnMainMenuSounds() {
  JustStopSounds();
  ambientGrp.SetMainMenuCollection();
  bgmGrp.PlayBGM(BgmPlayOrder::InOrder, false);
  BlendMainmenuSnapshots(kMainMenuBlendSeconds);
}

void AudioManager::PlayOnInGameSounds() {
  bgmGrp.Stop();
  bgmGrp.PlayBGM(BgmPlayOrder::Random, true);
  BlendInGameSnapshots(kInGameBlendSeconds);
  ambientGrp.SetInGameCollection();
}

void AudioManager::PlayOnGameFinishSounds() {
  // The music group is not stopped here, unlike in JustStopSounds.
  ambientGrp.StopAllSFX();
  BlendGameFinishSnapshots(kFinishBlendSeconds);
}

void AudioManager::PlayOnGamePauseSounds(bool pause) {
  if (pause) {
    ambientGrp.PauseAllSFX();
    BlendOnGamePauseSnapshots(kPauseBlendSeconds);
  } else {
    ambientGrp.ResumeAllSFX();
    BlendInGameSnapshots(kResumeBlendSeconds);
  }
}

void AudioManager::PlayOnGameIntroSounds() {
  BlendOnGameIntroSnapShots(kIntroBlendSeconds);
  StartRoutine(StopForIntro());
}

// The wait runs on real time, so a slowed or paused game clock does not stretch it. The intro
// blend has already begun by then, and the sounds are cut before the ambient set changes.
tl::Routine AudioManager::StopForIntro() {
  co_await tl::WaitForSecondsRealtime(kIntroStopDelaySeconds);
  JustStopSounds();
  ambientGrp.SetInGameCollection();
}

tl::AudioClipPtr AudioManager::CachedClip(SoundType type) const {
  auto it = cacheAudios.find(static_cast<int>(type));
  return it == cacheAudios.end() ? nullptr : it->second;
}

// A type with no recorded failure is not in the map and may be tried at once.
bool AudioManager::IsBackingOff(SoundType type) const {
  auto it = backOff_.find(static_cast<int>(type));
  return it != backOff_.end() && tl::Time::realtimeSinceStartup() < it->second.retryAt;
}

// Doubles the wait with each failure in a row: the first gives kFirstRetrySeconds, the second
// twice that, the fourth eight times, until kMaxRetrySeconds caps it. The exponent stops at 16 so
// the power stays small however long the failures go on. A successful load erases the entry, and
// the count starts over.
void AudioManager::NoteDownloadFailure(int key) {
  BackOff& b = backOff_[key];
  ++b.failures;
  const double wait =
      std::min<double>(kMaxRetrySeconds, kFirstRetrySeconds * std::pow(2.0, std::min(b.failures - 1, 16)));
  b.retryAt = tl::Time::realtimeSinceStartup() + wait;
  tl::Log::Warn("The sound ", SoundTypeName(static_cast<SoundType>(key)), " could not be downloaded; next try in ",
                wait, " s");
}

// Starts a download and returns a request the caller can poll: done turns true at the end, and
// clip stays null if nothing was loaded. A missing loader, a running back-off or an invalid key
// gives a request that is already done. The cache is not consulted first, so each call that passes
// these checks starts a load. The loader may answer before Load returns, so the request can come
// back finished.
std::shared_ptr<AudioManager::ClipRequest> AudioManager::RequestClip(const AudioData& data) {
  auto request = std::make_shared<ClipRequest>();
  if (!clipLoader_ || IsBackingOff(data.soundType) || !data.audioClipAssetRef.RuntimeKeyIsValid()) {
    request->done = true;
    return request;
  }
  const int key = static_cast<int>(data.soundType);
  tl::Ref<AudioManager> self = this;
  // Weak, since a loader may hold the callbacks it has not completed yet.
  std::weak_ptr<AudioClipLoader> weakLoader = clipLoader_;
  clipLoader_->Load(data.audioClipAssetRef, [self, weakLoader, key, request](tl::AudioClipPtr clip) {
    AudioManager* manager = self.Get();
    std::shared_ptr<AudioClipLoader> loader = weakLoader.lock();
    if (!clip) {
      if (manager) manager->NoteDownloadFailure(key);
    } else if (!manager) {
      // The manager went away during the load, so no cache can own the clip and it goes straight
      // back to the loader.
      if (loader) loader->Release(clip);
    } else {
      manager->backOff_.erase(key);
      tl::AudioClipPtr& cached = manager->cacheAudios[key];
      // Two requests for one type can overlap. The first to finish fills the cache; the second
      // gives its own load back and shares the cached clip, so the single Release in
      // ReleaseCachedClips stays balanced.
      if (cached) {
        if (loader) loader->Release(clip);
      } else {
        cached = clip;
      }
      request->clip = cached;
    }
    // Set last, after the clip, so a caller that sees done also sees the result.
    request->done = true;
  });
  return request;
}

void AudioManager::ReleaseCachedClips() {
  for (auto& [type, clip] : cacheAudios) {
    // One Release per entry matches the one load the cache keeps for each type.
    if (clip && clipLoader_) clipLoader_->Release(clip);
  }
  cacheAudios.clear();
}

// Plays a clip on a throwaway object outside the pool, so it neither uses up a pooled player nor
// has to be returned. A null clip creates nothing.
void AudioManager::PlayClipAtPoint(const tl::AudioClipPtr& clip, const glm::vec3& position, float volume) {
  if (!clip) return;
  tl::GameObject* go = tl::CreateGameObject("One shot audio");
  go->transform()->SetPosition(position);
  auto* source = go->AddComponent<tl::AudioSource>();
  source->clip = clip;
  source->volume = volume;
  source->Play();
  StartRoutine(RemoveWhenDone(go, clip->length()));
}

// Holds a Ref and looks it up after the wait, since the object may have been destroyed in the
// meantime.
tl::Routine AudioManager::RemoveWhenDone(tl::Ref<tl::GameObject> object, float seconds) {
  co_await tl::WaitForSecondsRealtime(seconds);
  if (tl::GameObject* go = object.Get()) tl::Destroy(go);
}

// Listeners hear false before the sounds are stopped, but only if the device changed, and true at
// the end in either case. Run music is restarted with a fresh random pick; when isGamePlayBGM is
// off, the music group is left untouched.
void AudioManager::OnAudioConfigurationChanged(bool deviceWasChanged) {
  if (deviceWasChanged) OnAudioConfigChanges.Raise(false);
  sfxGrp.StopAllSFX();
  ambientGrp.StopAllSFX();
  if (bgmGrp.isGamePlayBGM) {
    BlendInGameSnapshots(kInGameBlendSeconds);
    bgmGrp.Stop();
    bgmGrp.PlayBGM(BgmPlayOrder::Random, true);
  }
  OnAudioConfigChanges.Raise(true);
}

}  // namespace Quillmere::AudioPooling
