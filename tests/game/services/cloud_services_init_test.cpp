/*
 * Starts the services against a host with a chosen dependency status and checks what follows for
 * analytics, deep links and reminder links. The fixture puts the hub and the services component on
 * one object, then ticks until the status check has either succeeded or logged its error. Links
 * reach the services in two ways: as a launch link stored before the start, or received while the
 * game runs. The outcome is read from the analytics sink, the hub's pending referral or the
 * reminder scheduler. Whatever start-up has to find, such as a launch link or the scheduler, must
 * be in place before Start runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/analytics_sink.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/services/deep_link_service.hpp"
#include "engine/services/notification_scheduler.hpp"
#include "engine/services/services_host.hpp"
#include "game/frame/game_manager.hpp"
#include "game/services/cloud_services_init.hpp"
#include "tests/engine/storage/temp_folder.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

/// Keeps the user id and the events, so a test sees which came first.
struct OrderSink : tl::AnalyticsSink {
  // Registers itself on construction, so as a fixture member it already listens when the test body
  // logs its first event.
  OrderSink() { tl::Analytics::SetSink(this); }
  void LogEvent(const std::string& name, const std::string&, const std::string&) override {
    // The user id is fixed into the line at the moment of the event, so an event that came before
    // SetUserId would end in "by " with no id and fail the comparison.
    lines.push_back("event " + name + " by " + user);
  }
  void SetUserId(const std::string& id) override { user = id; }
  void SetSessionTimeout(double seconds) override { lines.push_back("timeout " + std::to_string(int(seconds))); }
  std::string user;
  std::vector<std::string> lines;
};

class CloudServicesInitTest : public tl::testing::LobbyFixture {
 protected:
  CloudServicesInitTest() { links = &engine.EnsureModule<tl::DeepLinkService>(engine); }
  // Readiness is static state that outlives the fixture; without this reset the next test would
  // start with analytics already on.
  ~CloudServicesInitTest() override { tl::Analytics::SetReady(false); }

  /// The hub and the services, started against a host that answers `status`.
  void Start(tl::DependencyStatus status) {
    host = std::make_unique<tl::LocalServicesHost>(status);
    tl::GameObject* go = tl::CreateGameObject("Managers");
    hub = go->AddComponent<GameManager>();
    // Set before the services start, because this id is the one the first event has to carry.
    hub->Device_Id = "device-7";
    services = go->AddComponent<CloudServicesInit>();
    services->SetHost(host.get());
    // The check answers from a worker thread: give it real time, frame by frame.
    engine.TickUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // A failed check never sets the flag, so the logged error is the second way out; without it
      // the failure test would tick on until the limit of 1000.
      return services->servicesInitialized.load() || checkLogged.Contains("service dependencies", tl::LogLevel::Error);
    }, 1000);
    // Leaves two more frames for work that follows the answer before a test looks at the result.
    engine.TickFrames(2);
  }
  /// What the hub keeps pending for the share screen after `link` came in.
  std::string PendingCode(const std::string& link) {
    // Drops the referral of the previous call, so a rejected link cannot be answered with an older
    // code.
    hub->dynamicReferrals.reset();
    links->Receive(link);
    std::string code;
    // The return value is not needed here: with nothing pending, `code` is expected to stay empty,
    // and the table uses "" for that.
    hub->CheckAndGetDeeplinkCode(ScreenName::ShareScreen, code);
    return code;
  }

  tl::RecordingLogSink checkLogged;
  OrderSink sink;
  tl::DeepLinkService* links = nullptr;
  std::unique_ptr<tl::LocalServicesHost> host;
  GameManager* hub = nullptr;
  CloudServicesInit* services = nullptr;
};

TEST_F(CloudServicesInitTest, AvailableServicesNameThePlayerBeforeTheFirstEventFlows) {
  // Logged before the services are up, so it must leave no line; the list below has room for only
  // two.
  tl::Analytics::LogEvent("too_early", "p", "v");
  Start(tl::DependencyStatus::Available);
  EXPECT_TRUE(services->servicesInitialized.load());
  tl::Analytics::LogEvent("landing_screen", "p", "v");
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"timeout 1800", "event landing_screen by device-7"}));
}

TEST_F(CloudServicesInitTest, AFailedCheckLeavesAnalyticsAndLinksOffWithOneError) {
  // Stored before the start, so only the failed check keeps it from being handled; that it is
  // still there afterwards shows nobody took it.
  links->SetLaunchLink("tidelark:?type=refer&code=AB12CD");
  Start(tl::DependencyStatus::UnavailableMissing);
  EXPECT_FALSE(services->servicesInitialized.load());
  EXPECT_FALSE(tl::Analytics::IsReady());
  EXPECT_FALSE(hub->dynamicReferrals.has_value());
  EXPECT_TRUE(links->hasLaunchLink());
  EXPECT_TRUE(checkLogged.Contains("Could not resolve all service dependencies: UnavailableMissing", tl::LogLevel::Error));
}

TEST_F(CloudServicesInitTest, ALinksTypeAndCodeBecomeAPendingReferral) {
  Start(tl::DependencyStatus::Available);
  // The map runs the links in sorted order, not in the order written; that is harmless because
  // PendingCode clears the hub before each one.
  const std::map<std::string, std::string> cases = {
      {"tidelark:?type=refer&code=AB12", "AB12"},
      {"tidelark://open?code=AB12&type=refer", "AB12"},
      {"tidelark:?type=refer&code=FIRST1&code=SECOND2", "SECOND2"},
      {"tidelark:?type=refer&code=AB12#fragment", "AB12"},
      {"tidelark:?type=refer&novalue&code=XY99", "XY99"},
      {"tidelark:?type=refer", ""},
      {"tidelark:?code=AB12", ""},
      {"tidelark:?type=refer&code=AB%31", ""},  // letters and digits only
      {"tidelark:?type=refer&code=" + std::string(33, 'A'), ""},
      {"tidelark:?type=refer&code=" + std::string(32, 'A'), std::string(32, 'A')},
      {"tidelark:?type=gift&code=AB12", ""},  // the hub keeps only referrals
      {"tidelark:open", ""},
  };
  for (const auto& [link, code] : cases) EXPECT_EQ(PendingCode(link), code) << link;
}

TEST_F(CloudServicesInitTest, TheLaunchLinkIsHandledOnceAtStartUp) {
  links->SetLaunchLink("tidelark:?type=refer&code=LAUNCH1");
  Start(tl::DependencyStatus::Available);
  std::string code;
  EXPECT_TRUE(hub->CheckAndGetDeeplinkCode(ScreenName::ShareScreen, code));
  EXPECT_EQ(code, "LAUNCH1");
  engine.TickFrames(5);
  // The first read took the referral away, and five more frames did not handle the launch link a
  // second time.
  EXPECT_FALSE(hub->CheckAndGetDeeplinkCode(ScreenName::ShareScreen, code));
}

TEST_F(CloudServicesInitTest, AReminderLinkThatStartedTheGameNamesTheReminderOnce) {
  tl::testing::TempFolder temp;
  tl::NotificationScheduler reminders(temp.path + "/reminders.json", nullptr);
  tl::LocalNotification comeback;
  comeback.title = "Comeback!";
  comeback.fireTime = 100;
  const int id = reminders.SendNotification(comeback, "channel_id");
  // The launch link is handled during Start, so the scheduler has to be registered by then.
  engine.SetService<tl::NotificationScheduler>(&reminders);
  links->SetLaunchLink("tidelark:?notification=" + std::to_string(id));
  Start(tl::DependencyStatus::Available);
  // Reading the intent also clears it, which is why it is copied here and the same call below
  // finds nothing.
  const auto opened = reminders.GetLastNotificationIntent();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->title, "Comeback!");
  engine.TickFrames(5);
  EXPECT_FALSE(reminders.GetLastNotificationIntent());
  // Only a kept reminder's number counts; the link carries nothing else.
  for (const std::string bad : {"99", "1x", "-1", "", "1234567890"}) {
    // "99" is a number no reminder has. Ids in a new store begin at 1, so "1x" would name a real
    // reminder if reading stopped at the first character that is not a digit.
    links->Receive("tidelark:?notification=" + bad);
    EXPECT_FALSE(reminders.GetLastNotificationIntent()) << bad;
  }
  EXPECT_FALSE(hub->dynamicReferrals.has_value());
  // The scheduler is local to this test while the engine belongs to the fixture, so the engine
  // must let go of the pointer before the scheduler leaves scope.
  engine.SetService<tl::NotificationScheduler>(nullptr);
}

}  // namespace
