/*
 * Answers each session getter by reading a singleton at the moment of the call. Nothing is cached
 * here, so a token or e-mail that changes between two requests shows up in the next one, and
 * callers need no refresh step.
 */
#include "game/screens/player_data_session.hpp"

#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/screens/session_flow_hooks.hpp"

std::string PlayerDataSession::Device_Id() const {
  return GameManager::instance ? GameManager::instance->Device_Id : std::string();
}

int PlayerDataSession::PlatFormCode() const {
  const GameManager* hub = GameManager::instance;
  // A number has no empty value, so without a hub the platform falls back to Android.
  return static_cast<int>(hub ? hub->PlatFormCode : PlatformTypeEnum::PLATFORM_ANDROID);
}

std::string PlayerDataSession::EmailId() const {
  return GameDataManager::instance ? GameDataManager::instance->EmailId() : std::string();
}

std::string PlayerDataSession::Gid() const {
  return GameDataManager::instance ? GameDataManager::instance->Gid() : std::string();
}

std::string PlayerDataSession::Token() const {
  return GameDataManager::instance ? GameDataManager::instance->Token() : std::string();
}

void PlayerDataSession::SetCanShowAdsToThisUser(bool canShow) { SessionFlowHooks::SetCanShowAdsToThisUser(canShow); }
