/*
 * Carries a run request from the loading screen to the granted reply, and holds the steps that
 * start or end a run's state. RequestRun checks the reply, then ends the old tracker, applies the
 * new data and calls `granted`, in that order.
 */
#include "game/run_screens/run_start.hpp"

#include "engine/core/game_object.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/get_surf_api.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/missions/missions_tracking.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/response_data.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

void RunStart::ApplyGrantedReply(const nlohmann::json& reply) {
  const GetSurfReply parsed = GetSurfApi::ParseReply(reply);
  if (GameManager* hub = GameManager::instance) GetSurfApi::Apply(parsed, *hub);
  // The pointer refers into the local `parsed`, so it is valid only during this call; a reply
  // without missions passes null.
  MissionsTracking::StartRun(parsed.missions ? &*parsed.missions : nullptr);
}

void RunStart::CharacterToLobby() {
  GameManager* hub = GameManager::instance;
  // The cast gives null for a presenter of another type, and the pose is then left alone.
  auto* presenter = hub ? dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get()) : nullptr;
  if (presenter && hub->landingObjects) presenter->SetPlayerToLobby(hub->landingObjects->transform());
}

void RunStart::EndRunMissions() {
  if (MissionsTracking::instance) MissionsTracking::instance->Destroy();
}

void RunStart::RequestRun(std::function<void()> retry, std::function<void()> cancel,
                          std::function<void(const nlohmann::json& reply)> granted) {
  NetworkManager* network = NetworkManager::instance;
  const GameDataManager* data = GameDataManager::instance;
  ScreensManager* nav = ScreensManager::instance;
  // Returns with no request made and neither callback run.
  if (!network || !data || !nav) return;
  nav->ShowLoading(false, "");
  network->RegisterTimeOutErrorCallbacks(std::move(retry), std::move(cancel));
  network->GetApiData(
      GetSurfApi::kEndpoint, GetSurfApi::RequestFields(data->char_details),
      [granted](const ResponseData& response) {
        if (!GetSurfApi::IsAccepted(response.jObject)) {
          if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
          if (PopupManager* popup = PopupManager::instance) {
            popup->ShowToast(GetSurfApi::RefusalMessage(response.jObject), "INFO", "GOT IT", "GOT IT", false, nullptr,
                             nullptr, true);
          }
          // Leaves before EndRunMissions, so a refused request keeps the old tracker and never
          // runs `granted`.
          return;
        }
        // Must come before ApplyGrantedReply, which starts the new tracker; the other way round,
        // this call could destroy the new one.
        EndRunMissions();
        ApplyGrantedReply(response.jObject);
        if (GameManager* hub = GameManager::instance) hub->setDirectionForMovement();
        // Unlike the refusal branch, this one makes no HideLoading call before handing over.
        if (granted) granted(response.jObject);
      },
      false, 0.f, false, GetSurfApi::kTimeOut, false);
}
