#pragma once
#include <functional>

#include <nlohmann/json.hpp>

#include "game/audio/sound_type.hpp"
#include "game/frame/missing_hook.hpp"

/// Where the main menu reaches the subsystems that join the lobby after it: the ad service, the
/// run's mission tracker, the lobby character's pose and the effects sound group. Each subsystem
/// sets its entry when it is created; until then the call does nothing (and warns once), so the menu
/// works without it.
struct MainMenuHooks {
  /// Asks the ad service for an interstitial ad; it decides whether one is due.
  static inline std::function<void()> showInterstitialAd;
  /// Creates the run's new mission tracker as its instance, then hands it the run's missions
  /// (CacheCurrentRaceMissionsList) or, when null, clears its cached missions.
  static inline std::function<void(const nlohmann::json* missions)> startRunMissions;
  /// Puts the lobby character in its lobby pose under the hub's landing objects.
  static inline std::function<void()> setPlayerToLobby;
  /// Plays a sound on the effects group.
  static inline std::function<void(Quillmere::AudioPooling::SoundType)> playEffect;

  static void ShowInterstitialAd() { CallHook(showInterstitialAd, "MainMenuHooks::showInterstitialAd"); }
  static void StartRunMissions(const nlohmann::json* missions) {
    CallHook(startRunMissions, "MainMenuHooks::startRunMissions", missions);
  }
  static void SetPlayerToLobby() { CallHook(setPlayerToLobby, "MainMenuHooks::setPlayerToLobby"); }
  static void PlayEffect(Quillmere::AudioPooling::SoundType sound) {
    CallHook(playEffect, "MainMenuHooks::playEffect", sound);
  }
  /// Clears every entry (tests, and a lobby being torn down).
  static void Reset() {
    showInterstitialAd = nullptr;
    startRunMissions = nullptr;
    setPlayerToLobby = nullptr;
    playEffect = nullptr;
  }
};
