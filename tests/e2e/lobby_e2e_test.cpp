// The lobby as a player meets it, on the real binaries: what plays on the null audio backend, the
// profile picture from the server, and the asset last-use list across two starts.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_support.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::kScreens;

nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

const fs::path kResources = fs::path(TL_SOURCE_DIR) / "content/resources";
const fs::path kContent = fs::path(TL_BINARY_DIR) / "content";

/// The clips of the shipped effects collection whose sound type starts with `prefix`.
std::set<std::string> EffectClips(const std::string& prefix) {
  std::set<std::string> clips;
  const nlohmann::json collection = ReadJson(kResources / "audio/sfx_collection.json");
  for (const auto& entry : collection["audioEntities"]) {
    if (entry.value("soundType", "").rfind(prefix, 0) == 0) clips.insert(entry.value("audioClipAssetRef", ""));
  }
  return clips;
}

/// The effects group of the shipped sound manager, as the mixer names it.
std::string EffectsGroup() {
  return ReadJson(kResources / "prefabs/audio/audio_manager.json")["components"][0]["sfxGrp"]["audioMixerGroup"];
}

/// The null backend's record of `clip` played through `group`.
std::string Played(const std::string& clip, const std::string& group) {
  return "sound \"" + clip + "\" played on " + group;
}

/// The lines of a run's output, from the first one containing `marker` on.
std::string After(const std::string& output, const std::string& marker) {
  const auto at = output.find(marker);
  return at == std::string::npos ? std::string() : output.substr(at);
}

class LobbyEndToEnd : public e2e::ServerFixture {
 protected:
  // The server hands out its baked content, the profile pictures among it.
  LobbyEndToEnd() : ServerFixture({"--content", kContent.string()}) {}

  GameRun Play(const std::string& name, const std::string& script, const fs::path& data) {
    return e2e::RunGame(dir, name, script, server.baseUrl(), data);
  }
};

TEST_F(LobbyEndToEnd, TheMainMenuGreetsClicksAndShowsTheProfilePictureFromTheServer) {
  // The starter's picture, where the server serves it from.
  const nlohmann::json rules = ReadJson(fs::path(TL_SOURCE_DIR) / "server/config/rules.json");
  std::string picUrl;
  for (const auto& entry : rules["characters"]["catalogue"]) {
    if (entry["key"] == rules["characters"]["starter"][0]) picUrl = entry.value("pic_url", "");
  }
  const std::string picPath = rules.value("remote_config", nlohmann::json::object()).value("profile_pic_path", "content/images/profile/");
  const fs::path picture = kContent / fs::path(picPath).lexically_relative("content") / picUrl;
  const bool hasPicture = !picUrl.empty() && fs::exists(picture);

  const std::string menu = kScreens + "MainMenu/";
  std::string script = e2e::GuestToMainMenu("Kai") + "wait 120\n";
  if (hasPicture) script += "expect image " + menu + "UpperPanel/ProfileFrame/ProfilePic loaded\n";
  script += "screenshot " + (dir / "main_menu.png").string() + "\n" +
            "tap " + menu + "LeftGroup/MissionsSlot/Button\n"
            "wait 90\n"
            "quit\n";
  GameRun run = Play("menu", script, dir / "game");
  ASSERT_EQ(run.code, 0) << run.output;

  const std::string group = EffectsGroup();
  const std::string inMenu = After(run.output, "API == get_dashboarddetails");
  bool greeted = false;
  for (const std::string& clip : EffectClips("CharIntro_")) greeted = greeted || inMenu.find(Played(clip, group)) != std::string::npos;
  EXPECT_TRUE(greeted) << "no greeting line of the male starter played on " << group;
  const std::set<std::string> click = EffectClips("ButtonClick");
  ASSERT_EQ(click.size(), 1u);
  // Nothing is clicked on the menu but the one tap.
  EXPECT_NE(inMenu.find(Played(*click.begin(), group)), std::string::npos) << "the tap played no ButtonClick on " << group;
  if (!hasPicture) GTEST_SKIP() << "the server has no profile picture at " << picture << " yet; the picture is not checked";
}

/// `days` ago in UTC as the last-use list writes it (yyyyMMddHHmmss).
std::int64_t StampDaysAgo(int days) {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(24 * days));
  std::tm utc{};
  gmtime_r(&t, &utc);
  return ((((static_cast<std::int64_t>(utc.tm_year) + 1900) * 100 + utc.tm_mon + 1) * 100 + utc.tm_mday) * 100 +
          utc.tm_hour) * 10000 + utc.tm_min * 100 + utc.tm_sec;
}

TEST_F(LobbyEndToEnd, TheAssetLastUseListKeepsTheFirstStartsKeysAndClearsOnesUnusedForMoreThan25Days) {
  const fs::path data = dir / "game";
  GameRun first = Play("first", e2e::GuestToMainMenu("Kai") + "wait 60\nquit\n", data);
  ASSERT_EQ(first.code, 0) << first.output;
  const fs::path listFile = data / "customCacheAdderessable.json";
  nlohmann::json list = ReadJson(listFile);
  ASSERT_TRUE(list.is_object() && list["data"].is_array()) << listFile;
  std::set<std::string> firstKeys;
  for (const auto& record : list["data"]) firstKeys.insert(record["cacheKey"].get<std::string>());
  EXPECT_TRUE(firstKeys.count("scenery/lobby_beach")) << list.dump(1);

  // One entry last used 26 days ago, one 24 days ago, neither used by the lobby.
  list["data"].push_back({{"cacheKey", "old/unused_26_days"}, {"cachedDateTime", StampDaysAgo(40)}, {"lastUsedDateTime", StampDaysAgo(26)}});
  list["data"].push_back({{"cacheKey", "old/unused_24_days"}, {"cachedDateTime", StampDaysAgo(40)}, {"lastUsedDateTime", StampDaysAgo(24)}});
  std::ofstream(listFile) << list.dump();

  GameRun second = Play("second", "wait_until screen MainMenu 60s\nwait 30\nquit\n", data);
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_NE(second.output.find("old/unused_26_days was expired!!"), std::string::npos);
  std::set<std::string> secondKeys;
  const nlohmann::json secondList = ReadJson(listFile);
  for (const auto& record : secondList["data"]) secondKeys.insert(record["cacheKey"].get<std::string>());
  for (const std::string& key : firstKeys) EXPECT_TRUE(secondKeys.count(key)) << key << " was lost at the second start";
  EXPECT_TRUE(secondKeys.count("old/unused_24_days"));
  EXPECT_FALSE(secondKeys.count("old/unused_26_days"));
}

TEST_F(LobbyEndToEnd, AnotherDeviceTakesTheAccountOverByCodeAndTheFirstIsToldAtItsNextStart) {
  const std::string login = kScreens + "LoginScreen/";
  const std::string email = "two.boards@example.com";
  const std::string popup = "PopupCanvas/Popup/MessagePanel/";

  // Device A registers the account.
  const fs::path codeA = dir / "code_a.txt";
  auto relayA = e2e::RelayCode(server, email, codeA);
  GameRun a = Play("device_a", e2e::RegisterWithNickname(email, codeA, "Reef") +
                               "wait_until popup open 20s\n"
                               "wait 60\n"
                               "tap PopupCanvas/Popup/ToastPanel/Buttons/YesButton\n"
                               "wait_until screen MainMenu 60s\n"
                               "quit\n",
                   dir / "device_a");
  ASSERT_TRUE(relayA->get());
  ASSERT_EQ(a.code, 0) << a.output;

  // Device B logs in to it by code: the account is in use on A, and B continues on its own.
  const fs::path codeB = dir / "code_b.txt";
  auto relayB = e2e::RelayCode(server, email, codeB, server.LatestCode(email));
  GameRun b = Play("device_b", "wait_until screen LoginScreen 60s\n"
                               "wait 300\n"
                               "tap " + login + "StartPanel/Login\n"
                               "wait 150\n"
                               "tap " + login + "LoginPanel/EmailField\n"
                               "text " + email + "\n"
                               "wait 5\n"
                               "tap " + login + "LoginPanel/Submit\n"
                               "wait 150\n"
                               "tap " + login + "OtpPanel/CodeField\n"
                               "type_file " + codeB.string() + "\n"
                               "wait 5\n"
                               "tap " + login + "OtpPanel/Submit\n"
                               "wait_until popup open 20s\n"
                               "wait 60\n"
                               "expect text " + popup + "TitleBG/Title LOGIN INFO\n"
                               "screenshot " + (dir / "device_b_prompt.png").string() + "\n"
                               "tap " + popup + "Buttons/YesButton\n"
                               "wait_until screen MainMenu 60s\n"
                               "expect text " + kScreens + "MainMenu/UpperPanel/NameButton/Name Reef\n"
                               "quit\n",
                   dir / "device_b");
  ASSERT_TRUE(relayB->get());
  ASSERT_EQ(b.code, 0) << b.output;

  // A's next start: its session has ended; it is told so over the login screen.
  GameRun again = Play("device_a_again", "wait_until popup open 60s\n"
                                         "wait_until screen LoginScreen 30s\n"
                                         "wait 60\n"
                                         "expect text " + popup + "TitleBG/Title ACCESS DENIED\n"
                                         "screenshot " + (dir / "device_a_told.png").string() + "\n"
                                         "tap " + popup + "Buttons/YesButton\n"
                                         "wait 60\n"
                                         "expect popup closed\n"
                                         "expect screen LoginScreen\n"
                                         "quit\n",
                       dir / "device_a");
  EXPECT_EQ(again.code, 0) << again.output;
}

}  // namespace
