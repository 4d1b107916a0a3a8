/*
 * Checks the analytics log that is written as one JSON object per line: how events are grouped
 * into numbered visits, how a new sink carries on from the file, and how the global facade passes
 * events to a sink. A hand-moved clock replaces real time, and the tests read the file back to see
 * what was logged.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/analytics.hpp"
#include "engine/services/json_lines_analytics_sink.hpp"

#include "tests/engine/storage/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class JsonLinesAnalyticsSinkTest : public ::testing::Test {
 protected:
  JsonLinesAnalyticsSinkTest() { path = (folder / "analytics.jsonl").string(); }

  // The callable reads now through this on each call, so moving now also shifts the time of a sink
  // that already exists.
  tl::JsonLinesAnalyticsSink::Now Clock() {
    return [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'000)) + now; };
  }
  // A line that is not valid JSON makes parse throw, so call this only on a whole file. The
  // ordered type keeps the keys as written, which lets a test compare the exact text.
  std::vector<nlohmann::ordered_json> Lines() const {
    std::vector<nlohmann::ordered_json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
  }

  tl::testing::TempFolder temp;
  fs::path folder{temp.path};
  std::string path;
  std::chrono::milliseconds now{0};
};

TEST_F(JsonLinesAnalyticsSinkTest, HalfAnHourWithoutEventsStartsANewVisit) {
  tl::JsonLinesAnalyticsSink sink(path, Clock());
  sink.SetUserId("device-1");
  sink.LogEvent("landing_screen", "surf", "clicked");
  now += 30min;
  sink.LogEvent("landing_screen", "shop", "clicked");  // exactly the time-out: the same visit
  now += 30min + 1ms;
  sink.LogEvent("rad_ads", "on_interstitial_ad", "displayed");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].dump(), R"({"time":1700000000000,"session":1,"user":"device-1","event":"landing_screen","param":"surf","value":"clicked"})");
  EXPECT_EQ(lines[1]["session"], 1);
  EXPECT_EQ(lines[2]["session"], 2);
}

TEST_F(JsonLinesAnalyticsSinkTest, ANewRunCarriesOnTheVisitPastATornLastLine) {
  {
    tl::JsonLinesAnalyticsSink sink(path, Clock());
    sink.LogEvent("a", "b", "c");
    now += 31min;
    sink.LogEvent("a", "b", "c");
  }
  // The fragment has no session number, so the new sink has to find it in an earlier line.
  std::ofstream(path, std::ios::app) << R"({"time":17000)";  // a crash mid-line
  now += 5min;
  tl::JsonLinesAnalyticsSink resumed(path, Clock());
  // Only five minutes have passed since the last event, so session 2 goes on. The byte 0xff is
  // invalid UTF-8, which the JSON library refuses to write by default; logging it must not throw.
  resumed.LogEvent("a", "b", "\xff not utf-8");
  EXPECT_EQ(resumed.session(), 2);
  now += 31min;
  resumed.LogEvent("a", "b", "c");
  EXPECT_EQ(resumed.session(), 3);
}

TEST_F(JsonLinesAnalyticsSinkTest, TheFacadeDropsEventsUntilTheServicesAreReady) {
  tl::JsonLinesAnalyticsSink sink(path, Clock());
  tl::Analytics::SetSink(&sink);
  tl::Analytics::SetReady(false);
  tl::Analytics::LogEvent("early", "p", "v");
  tl::Analytics::SetUserId("device-2");
  tl::Analytics::SetReady(true);
  tl::Analytics::LogEvent("late", "p", "v");
  tl::Analytics::SetReady(false);
  // The facade holds a pointer to the local sink, so it is detached before the sink goes away.
  tl::Analytics::SetSink(nullptr);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "late");
  // Unlike the early event, a user id set before the services are ready is kept.
  EXPECT_EQ(lines[0]["user"], "device-2");
}

}  // namespace
