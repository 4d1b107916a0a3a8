#include "game/run_screens/run_start.hpp"

#include <memory>

#include "game/frame/game_manager.hpp"
#include "game/lobby/get_surf_api.hpp"
#include "game/missions/missions_tracking.hpp"

void RunStart::StartRunMissions(const nlohmann::json* missions) {
  auto tracker = std::make_unique<MissionsTracking>();
  MissionsTracking* live = tracker.get();
  MissionsTracking::SetInstance(std::move(tracker));
  if (missions) {
    live->CacheCurrentRaceMissionsList(ReadMissionLists(nlohmann::ordered_json::parse(missions->dump(), nullptr, false)));
  } else {
    live->ClearCachedMissionsData();
  }
}

void RunStart::ApplyGrantedReply(const nlohmann::json& reply) {
  const GetSurfReply parsed = GetSurfApi::ParseReply(reply);
  if (GameManager* hub = GameManager::instance) GetSurfApi::Apply(parsed, *hub);
  StartRunMissions(parsed.missions ? &*parsed.missions : nullptr);
}

void RunStart::EndRunMissions() {
  if (MissionsTracking::instance) MissionsTracking::instance->Destroy();
}
