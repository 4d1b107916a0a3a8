// The account screens as a player meets them, on the real binaries against a real server: the
// nickname editor and its cool-down, and a guest linking an e-mail address.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::kScreens;

const std::string kMenu = kScreens + "MainMenu/";
const std::string kEditName = kScreens + "NameEditScreen/Panel/";
const std::string kProfile = kScreens + "ProfileScreen/";
const std::string kLink = kScreens + "VerifyAccount/";
const std::string kToast = "PopupCanvas/Popup/ToastPanel/";

/// From the main menu to the linking screen, as a guest is sent there: the profile's tradable tab.
std::string GuestToLinking() {
  return "wait 120\n"
         "tap " + kMenu + "LeftGroup/ProfileSlot/Button\n"
         "wait_until screen ProfileScreen 10s\n"
         "wait 120\n"
         "tap " + kProfile + "TopPanel/Tabs/Tradable\n"
         "wait_until popup open 5s\n"
         "wait 40\n"
         "tap " + kToast + "Buttons/YesButton\n"
         "wait_until screen VerifyAccount 10s\n"
         "wait 60\n";
}

/// Types `email`, accepts the terms, asks for a code and types the one in `codeFile`.
std::string LinkAddress(const std::string& email, const fs::path& codeFile) {
  return "tap " + kLink + "EmailPanel/EmailField\n"
         "text " + email + "\n"
         "wait 5\n"
         "tap " + kLink + "EmailPanel/Terms\n"
         "tap " + kLink + "EmailPanel/Submit\n"
         "wait 120\n"
         "tap " + kLink + "OtpPanel/CodeField\n"
         "type_file " + codeFile.string() + "\n"
         "wait 5\n"
         "tap " + kLink + "OtpPanel/Submit\n"
         "wait 120\n";
}

class AccountEndToEnd : public e2e::ServerFixture {
 protected:
  explicit AccountEndToEnd(const nlohmann::json& rulesChange = nlohmann::json::object())
      : ServerFixture({}, rulesChange) {}

  e2e::GameRun Play(const std::string& name, const std::string& script) {
    return e2e::RunGame(dir, name, script, server.baseUrl(), dir / (name + "-data"));
  }
  /// Writes the frame after `wait` frames to dir/name.png and expects it there.
  std::string Shot(const std::string& name) { return "wait 60\nscreenshot " + (dir / (name + ".png")).string() + "\n"; }
};

TEST_F(AccountEndToEnd, ANicknameChangesOnceAndThenWaitsForTheCoolDown) {
  const std::string script = e2e::GuestToMainMenu("Kai") +
                             "wait 120\n"
                             "tap " + kMenu + "UpperPanel/NameButton\n"
                             "wait_until screen NameEditScreen 10s\n" +
                             Shot("name-edit-open") +
                             "expect text " + kEditName + "NameField/Text Kai\n"
                             "tap " + kEditName + "NameField\n"
                             "wait 2\nkey 42\nwait 2\nkey 42\nwait 2\nkey 42\nwait 2\n"
                             // Sent as typed, leading space and all: the server trims it.
                             "text  Kai Lani\n"
                             "wait 5\n"
                             "tap " + kEditName + "Confirm\n"
                             "wait_until screen MainMenu 20s\n"
                             "wait 30\n"
                             "expect text " + kMenu + "UpperPanel/NameButton/Name Kai Lani\n"
                             "tap " + kMenu + "UpperPanel/NameButton\n"
                             "wait_until screen NameEditScreen 10s\n" +
                             Shot("name-edit-cool-down") +
                             "expect text " + kEditName + "RemainingTime You can change your name again in 7 days\n"
                             // The field takes no keys during the cool-down, and the save button does nothing.
                             "tap " + kEditName + "NameField\n"
                             "text X\n"
                             "tap " + kEditName + "Confirm\n"
                             "wait 30\n"
                             "expect text " + kEditName + "NameField/Text Kai Lani\n"
                             "expect screen NameEditScreen\n"
                             "back\n"
                             "wait_until screen MainMenu 10s\n"
                             "quit\n";
  const e2e::GameRun run = Play("nickname", script);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir / "name-edit-cool-down.png"));
  EXPECT_EQ(run.output.find("update_nickname ::Start"), run.output.rfind("update_nickname ::Start"))
      << "one rename request, none during the cool-down";
}

TEST_F(AccountEndToEnd, AGuestLinksANewAddressAndKeepsPlayingAsARegisteredPlayer) {
  const fs::path code = dir / "link.code";
  auto relay = e2e::RelayCode(server, "kai.link@reef.com", code);
  const std::string script = e2e::GuestToMainMenu("Kai") + GuestToLinking() + Shot("link-email") +
                             LinkAddress("Kai.Link@Reef.com", code) +
                             // Back on the profile in the same session, no longer a guest: the
                             // tradable tab asks the server instead of offering to sign up.
                             "wait_until screen ProfileScreen 10s\n"
                             "tap " + kProfile + "TopPanel/Tabs/Tradable\n"
                             "wait_until popup open 10s\n"
                             "wait 40\n" +
                             Shot("linked-tradable") +
                             "expect text " + kToast + "Title INFO\n"
                             "expect text " + kToast + "Message You have no tradable surfers yet.\n"
                             "quit\n";
  const e2e::GameRun run = Play("link-new", script);
  ASSERT_TRUE(relay->get());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("get_remoteconfig ::Start"), run.output.rfind("get_remoteconfig ::Start"))
      << "the session went on without a restart";
}

TEST_F(AccountEndToEnd, TheProfileShowsTheSurfersAndMakesTheSecondOneCurrent) {
  const std::string script =
      e2e::GuestToMainMenu("Kai") +
      "wait 120\n"
      "tap " + kMenu + "LeftGroup/ProfileSlot/Button\n"
      "wait_until screen ProfileScreen 10s\n"
      "wait 150\n" +
      Shot("profile") +
      "expect text " + kProfile + "AttributePanel/Name Kai\n"
      "expect text " + kProfile + "SliderPanel/Energy/Value 100%\n"
      "expect text " + kProfile + "SliderPanel/Damage/Value 0%\n"
      "expect text " + kProfile + "ButtonGroup/Select/Label SELECTED\n"
      // A fresh board and a full surfer: repair and energize are closed.
      "tap " + kProfile + "ButtonGroup/Repair\n"
      "tap " + kProfile + "ButtonGroup/Energize\n"
      "wait 30\n"
      "tap " + kProfile + "ScrollPanel/Down\n"
      "wait 150\n"
      "expect text " + kProfile + "AttributePanel/Name Lani\n"
      "expect text " + kProfile + "ButtonGroup/Select/Label SELECT\n"
      "tap " + kProfile + "ButtonGroup/Select\n"
      "wait 90\n" +
      Shot("profile-selected") +
      "expect text " + kProfile + "ButtonGroup/Select/Label SELECTED\n"
      "back\n"
      "wait_until screen MainMenu 20s\n"
      "quit\n";
  const e2e::GameRun run = Play("profile", script);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("repair_board ::Start"), std::string::npos);
  EXPECT_EQ(run.output.find("use_energy ::Start"), std::string::npos);
  EXPECT_NE(run.output.find("API == set_character == HTTP 200 status S"), std::string::npos);
}

}  // namespace
