#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/get_surf_api.hpp"

namespace {

using nlohmann::json;

TEST(GetSurfApi, SendsTheSelectedCharactersIdAndType) {
  CharDetails character;
  character.unit_id = "nt-007";
  character.unit_type = 2;
  const auto fields = GetSurfApi::RequestFields(character);
  EXPECT_EQ(fields, (NetworkManager::FormFields{{"unit_id", "nt-007"}, {"unit_type", "2"}}));
}

struct AcceptCase {
  const char* reply;
  bool accepted;
};

TEST(GetSurfApi, GrantsTheRunOnlyForResponseCodeOne) {
  const AcceptCase cases[] = {
      {R"({"response_code": 1})", true},      {R"({"response_code": 1.0})", true},
      {R"({"response_code": 0})", false},     {R"({"response_code": 2})", false},
      {R"({"response_code": "1"})", false},   {R"({"status": "S"})", false},
      {R"([1])", false},                      {R"(null)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSurfApi::IsAccepted(json::parse(c.reply)), c.accepted) << c.reply;
}

struct ParseCase {
  const char* name;
  const char* reply;
  const char* token;
  int ded, high, longest, eligible;
  bool energy;
  bool hasMissions;
};

TEST(GetSurfApi, ReadsEveryKeyAndKeepsDefaultsForMissingOrMalformedOnes) {
  const ParseCase cases[] = {
      {"a full reply",
       R"({"response_code":1,"game_token":"g-1","ded_value":3,"h_score":1200,"l_dist":450,"e_t":90,"c_energy":1,
           "missions":[{"id":1}],"coin_balance":50})",
       "g-1", 3, 1200, 450, 90, true, true},
      {"no optional keys", R"({"game_token":"g-2","ded_value":1,"h_score":5,"l_dist":6,"e_t":7})", "g-2", 1, 5, 6, 7,
       false, false},
      {"c_energy other than 1 is off", R"({"c_energy":0})", "", 0, 0, 0, 0, false, false},
      {"c_energy as text is off", R"({"c_energy":"1"})", "", 0, 0, 0, 0, false, false},
      {"numbers as text keep defaults", R"({"ded_value":"3","h_score":"x","e_t":null})", "", 0, 0, 0, 0, false, false},
      {"a token that is not text keeps the default", R"({"game_token":42})", "", 0, 0, 0, 0, false, false},
      {"out of range keeps the default", R"({"h_score":99999999999,"l_dist":-99999999999,"e_t":1e300})", "", 0, 0,
       0, 0, false, false},
      {"whole floats are read", R"({"ded_value":2.0,"e_t":30.9})", "", 2, 0, 0, 30, false, false},
      {"missions that are not a list are absent", R"({"missions":{"daily":[]}})", "", 0, 0, 0, 0, false, false},
      {"an empty list is present", R"({"missions":[]})", "", 0, 0, 0, 0, false, true},
      {"not an object", R"("surf")", "", 0, 0, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    const GetSurfReply r = GetSurfApi::ParseReply(json::parse(c.reply));
    EXPECT_EQ(r.game_token, c.token) << c.name;
    EXPECT_EQ(r.ded_value, c.ded) << c.name;
    EXPECT_EQ(r.h_score, c.high) << c.name;
    EXPECT_EQ(r.l_dist, c.longest) << c.name;
    EXPECT_EQ(r.e_t, c.eligible) << c.name;
    EXPECT_EQ(r.c_energy, c.energy) << c.name;
    EXPECT_EQ(r.missions.has_value(), c.hasMissions) << c.name;
  }
}

TEST(GetSurfApi, RefusalTextIsTheMessageOrEmpty) {
  EXPECT_EQ(GetSurfApi::RefusalMessage(json::parse(R"({"response_code":0,"msg":"No surfing now"})")), "No surfing now");
  EXPECT_EQ(GetSurfApi::RefusalMessage(json::parse(R"({"response_code":0,"msg":7})")), "");
  EXPECT_EQ(GetSurfApi::RefusalMessage(json::parse(R"([])")), "");
}

TEST(GetSurfApi, ApplyStoresTheRunDataOnTheHubAndClearsAStaleEnergyFlag) {
  tl::Engine engine;
  engine.scenes().RegisterScene("lobby", 0, nullptr);
  engine.scenes().LoadScene("lobby");
  auto* hub = tl::CreateGameObject("Hub")->AddComponent<GameManager>();
  hub->canSpawnEnergy = true;
  hub->game_token = "old";
  GetSurfApi::Apply(GetSurfApi::ParseReply(json::parse(
                        R"({"game_token":"new","ded_value":4,"h_score":10,"l_dist":20,"e_t":30})")),
                    *hub);
  EXPECT_EQ(hub->game_token, "new");
  EXPECT_EQ(hub->respawn_energyCan_count, 4);
  EXPECT_EQ(hub->highScore, 10);
  EXPECT_EQ(hub->longestSurf, 20);
  EXPECT_EQ(hub->eligileSurfTime, 30);
  EXPECT_FALSE(hub->canSpawnEnergy);
  engine.Shutdown();
}

}  // namespace
