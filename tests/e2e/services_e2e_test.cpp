// The platform services end to end: the real game against the real server, ads on screen.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::kScreens;

// The trailing slash lets scripts append a child path directly, so kAd + "CloseButton" names the
// button inside the panel.
const std::string kAd = "AdCanvas/SimulatedAd/Panel/";

/// The JSON lines of `path`.
std::vector<nlohmann::json> Lines(const fs::path& path) {
  // A missing file gives an empty vector. Parsing runs with exceptions off, so a blank or broken
  // line stays in the result as a discarded value, and callers have to allow for entries that are
  // not objects.
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
  return lines;
}

/// The values logged for `event` / `param`, in order.
std::vector<std::string> Values(const std::vector<nlohmann::json>& events, const std::string& event,
                                const std::string& param) {
  // Discarded lines are skipped by the is_object() test. The entries are const, so a lookup cannot
  // insert a missing key: each object must carry "event" and "param", and a matching one must hold
  // a string in "value", or the conversion throws.
  std::vector<std::string> values;
  for (const auto& e : events)
    if (e.is_object() && e["event"] == event && e["param"] == param) values.push_back(e["value"]);
  return values;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

/// Interstitials due 5 s apart, one a run.
class InterstitialEndToEnd : public e2e::ServerFixture {
 protected:
  InterstitialEndToEnd()
      : ServerFixture({}, {{"remote_config",
                            {{"ADS_SETTINGS",
                              {{"enable_ads", true}, {"ads_duration", 5}, {"max_ads", 1}, {"max_rewarded_ads", 1},
                               {"mediation", 1}}}}}}) {}
};

// The tap on SurfButton has to lead to the ad first and to the run only after the ad is closed.
// The script checks that order on screen, and the analytics file then checks it again from the
// game's own log.
TEST_F(InterstitialEndToEnd, TheSurfButtonShowsOneInterstitialThatClosesAfterItsCountdown) {
  // The close button is tapped only after the countdown text has changed to say that the ad can be
  // closed. The trailing "10s" on that line is the time limit of the wait, not part of the text.
  const std::string script = e2e::GuestToMainMenu("Ayla") +
                             "wait 200\n"
                             "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
                             "wait 30\n"
                             "expect text " + kAd + "Ad/Kind AD\n"
                             "screenshot " + (dir / "interstitial.png").string() + "\n"
                             "wait_until text " + kAd + "Ad/Countdown You can close the ad 10s\n"
                             "tap " + kAd + "CloseButton\n"
                             "wait_until screen InGameUIScreen 60s\n"
                             "quit\n";
  const e2e::GameRun run = e2e::RunGame(dir, "interstitial", script, server.baseUrl(), dir / "game");
  // A failed run stops the test here, before its incomplete log is read and adds misleading
  // failures.
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(dir / "interstitial.png"));
  const std::vector<nlohmann::json> events = Lines(dir / "game/analytics.jsonl");
  std::vector<std::string> interstitial = Values(events, "rad_ads", "on_interstitial_ad");
  // Taking the smaller size matters because resize() would pad a short list with empty strings.
  // Six events are cut to five, while three stay three and the mismatch below prints what was
  // really logged.
  interstitial.resize(std::min<std::size_t>(interstitial.size(), 5));  // the next one may still be loading
  // The closing load_request shows that dismissing one ad asks for the next.
  EXPECT_EQ(interstitial, (std::vector<std::string>{"load_request", "loaded", "displayed", "ad dismissed", "load_request"}));
  // Every event names the device and belongs to the run's one visit.
  for (const auto& e : events) {
    // Unlike Values, this loop does not skip lines that failed to parse. Looking up a key in such
    // an entry throws, so a broken line in the log fails the test.
    EXPECT_EQ(e["session"], 1) << e.dump();
    EXPECT_FALSE(e["user"].get<std::string>().empty()) << e.dump();
  }
  EXPECT_EQ(Count(run.output, "API == update_fcm == HTTP 200 status S"), 1) << run.output;
}

// Both starts use the same data folder, so the second finds the session and the reminders that the
// first one stored. That is why its script waits for the main menu without logging in.
TEST_F(InterstitialEndToEnd, AStartSchedulesThreeRemindersAt1900TwoFourAndSixDaysAheadAndAStartThroughOneReportsIt) {
  const std::string script = e2e::GuestToMainMenu("Ayla") + "wait 30\nquit\n";
  ASSERT_EQ(e2e::RunGame(dir, "first", script, server.baseUrl(), dir / "game").code, 0);
  // The file is read again on each call, so the call after the second start sees what that start
  // wrote. An object without "notifications" yields null, whose size is 0, and the size checks
  // then fail.
  const auto reminders = [&] {
    std::ifstream in(dir / "game/reminders.json");
    return nlohmann::json::parse(in, nullptr, false)["notifications"];
  };
  const nlohmann::json first = reminders();
  // The loop below indexes entries 0 to 2, so the size has to be certain first.
  ASSERT_EQ(first.size(), 3u) << first.dump();
  const std::time_t now = std::time(nullptr);
  for (int k = 0; k < 3; ++k) {
    std::tm day{};
    localtime_r(&now, &day);
    // The offsets are 2, 4 and 6 days for k = 0, 1 and 2. The day may run past the end of the
    // month: 30 January plus 2 gives day 32, which mktime turns into 1 February.
    day.tm_mday += 2 * (k + 1);
    day.tm_hour = 19;
    day.tm_min = day.tm_sec = 0;
    // A negative flag makes mktime work out whether summer time applies on the target day. Keeping
    // today's flag would move the result by an hour when the clocks change in between.
    day.tm_isdst = -1;
    // mktime also normalises `day` in place, so it has to run before strftime prints the date.
    const std::time_t at = std::mktime(&day);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &day);
    EXPECT_EQ(first[k]["fire_local"], expected);
    EXPECT_EQ(first[k]["fire_time"], static_cast<std::int64_t>(at));
  }
  // The next start comes through the first reminder's action, which names it; that start moves the
  // same three rather than adding more, and the push token is not sent twice.
  const std::string action = " 'tidelark:?notification=" + std::to_string(first[0]["id"].get<int>()) + "'";
  // The empty display and the "gpu" renderer are spelled out only to reach the last parameter,
  // which carries the reminder's link.
  const e2e::GameRun second = e2e::RunGame(dir, "second", "wait_until screen MainMenu 60s\nwait 30\nquit\n",
                                           server.baseUrl(), dir / "game", "", "gpu", action);
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_EQ(reminders().size(), 3u);
  EXPECT_EQ(Count(second.output, "update_fcm"), 0) << second.output;
  EXPECT_EQ(Count(second.output, "Opened through a reminder: General Notification (LN)"), 1) << second.output;
}

TEST_F(InterstitialEndToEnd, APushMessageOpensTheRankingsAtTheCheckAfterLoginAndABadOneIsSetAside) {
  const fs::path inbox = dir / "game/push/inbox";
  // The game has not run on this folder yet, and an ofstream does not create directories, so the
  // inbox is made here for the messages to be waiting at the first start.
  fs::create_directories(inbox);
  // dataString is itself JSON held in a string, so its quotes are escaped and the raw literal
  // keeps the backslashes. The temporary stream closes at the end of the statement, which puts the
  // whole message on disk before the game starts.
  std::ofstream(inbox / "1.json") << R"({"data":{"dataString":"{\"title\":\"Weekly Cup\",\"data\":3}"}})";
  std::ofstream(inbox / "2.json") << "not a message";
  const e2e::GameRun run = e2e::RunGame(dir, "push", e2e::GuestToMainMenu("Ayla") + "wait 120\nquit\n", server.baseUrl(),
                                        dir / "game");
  ASSERT_EQ(run.code, 0) << run.output;
  // The rankings screen joins the lobby separately; the menu's ranking action is what the push took.
  EXPECT_EQ(Values(Lines(dir / "game/analytics.jsonl"), "landing_screen", "ranking"), std::vector<std::string>{"clicked"});
  // The message that was acted on leaves the inbox, while the unreadable one is kept under
  // rejected.
  EXPECT_FALSE(fs::exists(inbox / "1.json"));
  EXPECT_TRUE(fs::exists(inbox / "rejected/2.json"));
}

/// Ads off, so nothing stands between the menu and the run.
class PushEndToEnd : public e2e::ServerFixture {
 protected:
  PushEndToEnd() : ServerFixture({}, {{"remote_config", {{"ADS_SETTINGS", {{"enable_ads", false}}}}}}) {}
};

TEST_F(PushEndToEnd, APushMessageThatArrivesDuringARunOpensTheRankingsOnTheWayBackToTheLobby) {
  const fs::path inbox = dir / "game/push/inbox";
  const fs::path inRun = dir / "in_run.png";
  // The message arrives once the run is on screen, as a push from the studio would.
  std::atomic<bool> gameEnded{false};
  // The in-run screenshot doubles as the signal between the script and this thread: once the file
  // exists, the run is on screen. The loop also watches gameEnded, so a game that stops before
  // taking the screenshot does not leave the thread polling forever.
  auto deliver = std::async(std::launch::async, [&] {
    while (!gameEnded && !fs::exists(inRun)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (gameEnded) return;
    fs::create_directories(inbox);
    // The message is written under a temporary name and then renamed within the same folder, so
    // cup.json appears in one step and cannot be found half written.
    std::ofstream(inbox / "cup.json.part") << R"({"data":{"dataString":"{\"title\":\"Weekly Cup\",\"data\":3}"}})";
    fs::rename(inbox / "cup.json.part", inbox / "cup.json");
  });
  // Two things are checked after the message arrives: three seconds into the result screen the
  // player is still there, and Home then leads to the rankings. The script taps no ranking button,
  // so the push alone must have opened them.
  const e2e::GameRun run = e2e::RunGame(dir, "push_after_run",
                                        e2e::GuestToMainMenu("Ayla") +
                                            "wait 200\n"
                                            "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
                                            "wait_until screen InGameUIScreen 60s\n"
                                            "wait 30\n"
                                            "screenshot " + inRun.string() + "\n"
                                            "wait_until screen ResultScreen 150s\n"
                                            "wait_s 3\n"
                                            "expect screen ResultScreen\n"
                                            "tap RunCanvas/ResultScreen/ButtonGroup/Home\n"
                                            "wait_until screen RankingScreen 60s\n"
                                            "wait 60\n"
                                            "screenshot " + (dir / "rankings_after_run.png").string() + "\n"
                                            "quit\n",
                                        server.baseUrl(), dir / "game");
  // This has to be set before deliver.get(), which would otherwise wait forever if the screenshot
  // was not taken.
  gameEnded = true;
  // get() also rethrows an exception from the thread, so a failed rename shows up as a test
  // failure.
  deliver.get();
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_FALSE(fs::exists(inbox / "cup.json"));
  EXPECT_EQ(Values(Lines(dir / "game/analytics.jsonl"), "landing_screen", "ranking"), std::vector<std::string>{"clicked"});
  EXPECT_TRUE(fs::exists(dir / "rankings_after_run.png"));
}

/// The body of GET `path` from the server at 127.0.0.1:`port`.
std::string HttpGet(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // With HTTP/1.0 the server closes the connection after its answer, so the loop below can read
    // to the end without looking at a content length.
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char buf[4096];
      // recv returns 0 when the server closes and -1 on an error, and either ends the loop.
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) response.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // The first blank line ends the headers, and adding 4 skips its "\r\n\r\n". Without one, as
  // after a failed connect, the result is empty. The status line is dropped, so a caller sees the
  // body of an error page as well.
  const std::size_t body = response.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : response.substr(body + 4);
}

/// Ads off, and a run of any length lets a player redeem a code.
/// From the main menu to the share screen, as a player opens it.
std::string MainMenuToShareScreen() {
  // The main menu must already be showing. The last step ends in a newline so that callers can
  // append their own.
  return "wait 100\n"
         "tap " + kScreens + "MainMenu/RightGroup/ShareSlot\n"
         "wait_until screen ShareScreen 10s\n"
         "wait 60\n";
}

class ReferralEndToEnd : public e2e::ServerFixture {
 protected:
  // The friend's script does not touch the surf control, so the length of that run is not fixed. A
  // minimum of 0 keeps the redeem step from depending on it.
  ReferralEndToEnd()
      : ServerFixture({}, {{"remote_config", {{"ADS_SETTINGS", {{"enable_ads", false}}}}},
                           {"referral", {{"redeem_min_run_seconds", 0}}}}) {}
};

// Four starts alternate between two data folders: the sharer's, the friend's twice, then the
// sharer's again. Each relies on what the earlier ones left in its folder and on the server, so a
// failed exit code ends the test at once.
TEST_F(ReferralEndToEnd, AFriendOpensASharedLinkInASecondGameRedeemsItAndTheSharerClaims) {
  const std::string share = kScreens + "ShareScreen/";
  // The sharer makes the short link and sees the share sheet.
  const e2e::GameRun sharer =
      e2e::RunGame(dir, "share", e2e::GuestToMainMenu("Ayla") +
                                     MainMenuToShareScreen() +
                                     "tap " + share + "Panel/ShareButton\n"
                                     "wait 90\n"
                                     "screenshot " + (dir / "share_sheet.png").string() + "\n"
                                     "tap " + share + "ShareSheet/Card/Copy\n"
                                     "wait 10\n"
                                     "quit\n",
                   server.baseUrl(), dir / "sharer");
  ASSERT_EQ(sharer.code, 0) << sharer.output;
  std::smatch found;
  // Group 1 is the path alone, such as /l/ and 16 characters, with the leading slash HttpGet
  // needs. `found` holds iterators into sharer.output, so that string has to outlive it.
  ASSERT_TRUE(std::regex_search(sharer.output, found, std::regex(R"re(Short link: http://127\.0\.0\.1:\d+(/l/[0-9A-Za-z]{16}))re")))
      << sharer.output;

  // The friend's browser shows the preview page; its game link starts a second game in its own folder.
  const std::string page = HttpGet(server.port, found[1]);
  std::smatch open;
  ASSERT_TRUE(std::regex_search(page, open, std::regex(R"re(href="(tidelark:\?type=refer&amp;code=([A-Z]+))")re"))) << page;
  // The address sits in HTML, where & is written as &amp;. Undoing that, as a browser does, turns
  // "type=refer&amp;code=ABC" into "type=refer&code=ABC".
  const std::string link = std::regex_replace(open[1].str(), std::regex("&amp;"), "&");
  const std::string code = open[2];
  // The link is wrapped in single quotes, inside which a shell leaves its ? and & alone. "back"
  // leaves the prefilled code unredeemed, since it is redeemed in a later start.
  const e2e::GameRun friendRun = e2e::RunGame(
      dir, "open_link",
      e2e::GuestToMainMenu("Bodhi") +
          // The link's code waits on the referral screen, which opens by itself after the login.
          "wait_until screen ShareScreen 20s\n"
          "wait 60\n"
          "screenshot " + (dir / "redeem_prefilled.png").string() + "\n"
          "back\n"
          "wait_until screen MainMenu 10s\n"
          "wait 60\n"
          // A code pays only once the friend has finished a run, whose result the result screen sends.
          "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
          "wait_until screen ResultScreen 150s\n"
          "wait_s 4\n"
          "quit\n",
      server.baseUrl(), dir / "friend", "", "gpu", " '" + link + "'");
  ASSERT_EQ(friendRun.code, 0) << friendRun.output;
  // Finding both type and code in the log shows that the link arrived whole and was not cut at the
  // &.
  EXPECT_NE(friendRun.output.find("Referral link: type refer code " + code), std::string::npos) << friendRun.output;
  EXPECT_EQ(Count(friendRun.output, "API == update_score == HTTP 200 status S"), 1) << friendRun.output;

  // The friend's folder already holds a session, so this start goes straight to the menu. The code
  // is typed by hand this time, which covers the field as well as the link.
  const e2e::GameRun redeem = e2e::RunGame(dir, "redeem",
                                           "wait_until screen MainMenu 60s\n" +
                                           MainMenuToShareScreen() +
                                           "tap " + share + "Panel/CodeField\n"
                                           "text " + code + "\n"
                                           "wait 10\n"
                                           "tap " + share + "Panel/RedeemButton\n"
                                           "wait_s 3\n"
                                           "screenshot " + (dir / "redeemed.png").string() + "\n"
                                           "quit\n",
                                           server.baseUrl(), dir / "friend");
  ASSERT_EQ(redeem.code, 0) << redeem.output;
  EXPECT_EQ(Count(redeem.output, "API == redeem_referralcode == HTTP 200 status S"), 1) << redeem.output;

  // The sharer's next start finds the reward and claims it.
  const e2e::GameRun claim = e2e::RunGame(dir, "claim",
                                          "wait_until screen MainMenu 60s\n" +
                                          MainMenuToShareScreen() +
                                          "expect text " + share + "Panel/PlayersReferred Players Referred : 1\n"
                                          "tap " + share + "Panel/ClaimButton\n"
                                          "wait_s 2\n"
                                          "screenshot " + (dir / "claimed.png").string() + "\n"
                                          "quit\n",
                                          server.baseUrl(), dir / "sharer");
  ASSERT_EQ(claim.code, 0) << claim.output;
  EXPECT_EQ(Count(claim.output, "API == claim_reward == HTTP 200 status S"), 1) << claim.output;
}

}  // namespace
