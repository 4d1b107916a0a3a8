// The run result as it is stored and sent, and the result screen's rules.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/frame/game_manager.hpp"
#include "game/run_screens/run_result.hpp"

namespace {

using nlohmann::json;

// Follows the result data from the run's counters to the server's answer, with fixed figures. The
// counters become a SurfData, whose JSON text BuildResult puts in its `result`; a reply is read
// into an optional ResultScore, and ResultRules judges the high score and formats the ride time.
// The counter test starts an engine because its hub is a component on a game object.
TEST(SurfData, IsWrittenAsCompactJsonInItsFieldOrder) {
  const SurfData d{840, 14, 95, 612, 1, 20};
  EXPECT_EQ(d.ToJson(), R"({"score":840,"coins":14,"ride_time":95,"distance":612,"damage":1,"xp":20})");
  EXPECT_EQ(ResultRules::BuildResult("g-1", d, "").result, d.ToJson());
}

TEST(SurfData, TakesTheRunCountersRoundedUpAndTheContinueAsDamage) {
  tl::Engine engine;
  GameManager* hub = tl::CreateGameObject("Hub")->AddComponent<GameManager>();
  hub->SetInGameScore(839.2f);
  hub->SetInGameCoinsCollected(14);  // adds 1 to the score: 840.2
  hub->inGameRideTime = 125.2f;
  hub->inGameRideDistance = 611.01f;
  hub->InGameXPGained = 20;
  // 839.2 plus 1 for the coins is 840.2, stored as 841; rounding to nearest would give 840. A run
  // with no continue already counts as damage 1.
  EXPECT_EQ(SurfData::FromRun(*hub, 0), (SurfData{841, 14, 126, 612, 1, 20}));
  EXPECT_EQ(SurfData::FromRun(*hub, 1).damage, 2);
  engine.Shutdown();
}

TEST(ResultScore, ReadsTheReplysFiguresAndRefusesAReplyWithoutThem) {
  const json reply = {{"status", "S"},
                      {"response_code", 1},
                      {"r_scr",
                       {{"xp_level", 3}, {"c_xp", 40}, {"t_xp", 200}, {"p_p", 20}, {"d_xp", "40/200"},
                        {"energy", 77}, {"damage", 12}, {"xp_add", 15}}}};
  const auto score = ResultScore::FromReply(reply);
  ASSERT_TRUE(score);
  EXPECT_EQ(score->xp_level, 3);
  EXPECT_EQ(score->c_xp, 40);
  EXPECT_EQ(score->d_xp, "40/200");
  EXPECT_EQ(score->energy, 77);
  EXPECT_EQ(score->damage, 12);
  EXPECT_EQ(score->xp_add, 15);

  // A missing `r_scr`, one that isn't an object and a root that isn't an object each give an empty
  // optional.
  EXPECT_FALSE(ResultScore::FromReply(json{{"status", "S"}, {"response_code", 1}}));
  EXPECT_FALSE(ResultScore::FromReply(json{{"r_scr", "oops"}}));
  EXPECT_FALSE(ResultScore::FromReply(json::array()));
  // A damaged field keeps its default instead of failing the whole reply.
  EXPECT_EQ(ResultScore::FromReply(json{{"r_scr", {{"energy", "lots"}, {"damage", 1e30}}}})->energy, 0);
}

TEST(ResultRules, HighScoreAndRideTime) {
  struct Case {
    int server;
    float run;
    bool high;
  };
  // The comparison is strict and keeps the fraction: 500 against 500 loses, 500.5 wins. With 0 on
  // the server even a run of 0 is a high score.
  for (const Case& c : {Case{0, 0.f, true}, Case{0, 5.f, true}, Case{500, 500.f, false}, Case{500, 500.5f, true},
                        Case{500, 20.f, false}}) {
    EXPECT_EQ(ResultRules::IsNewHighScore(c.server, c.run), c.high) << c.server << " vs " << c.run;
  }
  EXPECT_EQ(ResultRules::RideTimeText(126), "02m : 06s");
  EXPECT_EQ(ResultRules::RideTimeText(0), "00m : 00s");
  // Minutes don't roll over into hours: 6000 / 60 = 100 widens the field.
  EXPECT_EQ(ResultRules::RideTimeText(6000), "100m : 00s");
}

}  // namespace
