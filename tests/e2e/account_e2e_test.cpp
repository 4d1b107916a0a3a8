// The account screens as a player meets them, on the real binaries against a real server: the
// nickname editor and its cool-down, and a guest linking an e-mail address.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::kScreens;

// Every test builds its script from text fragments, has Play run the game on it to the end, and
// then judges the run by the exit code, by request names in the captured output and, for linking,
// by whether a mailed code was relayed. The helpers depend on order: OpenProfile starts from the
// main menu, GuestToLinking continues from it, and LinkAddress needs the linking screen. The path
// prefixes below end in a slash so that a child's name can be appended directly, and they can use
// kScreens because that inline constant is defined earlier in the same translation unit.
const std::string kMenu = kScreens + "MainMenu/";
const std::string kEditName = kScreens + "NameEditScreen/Panel/";
const std::string kProfile = kScreens + "ProfileScreen/";
const std::string kLink = kScreens + "VerifyAccount/";
const std::string kToast = "PopupCanvas/Popup/ToastPanel/";

/// From the main menu to the profile, once the menu has settled.
std::string OpenProfile() {
  return "wait 120\n"
         "tap " + kMenu + "LeftGroup/ProfileSlot/Button\n"
         "wait_until screen ProfileScreen 10s\n";
}

/// From the main menu to the linking screen, as a guest is sent there: the profile's tradable tab.
std::string GuestToLinking() {
  // The route works only while the player is a guest, because the toast's YesButton leads to
  // VerifyAccount. For a linked player the same tab shows an INFO toast instead, which is how the
  // tests below tell the two states apart. The wait after the popup opens gives it 40 frames
  // before the button is tapped.
  return OpenProfile() +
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
  // Only the path of the code file goes into the script, so the file need not exist when this text
  // is built; a relay started before the game writes it while the game runs. The fragment ends
  // with a plain wait, not a check, because the outcome differs by caller: a new address returns
  // to the profile, one in use elsewhere opens a prompt.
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
  // An empty object replaces none of the rules' sections, so tests on this fixture run with the
  // server's normal rules. Derived fixtures pass their changes here because the server is
  // constructed with them, before SetUp or the test body runs.
  explicit AccountEndToEnd(const nlohmann::json& rulesChange = nlohmann::json::object())
      : ServerFixture(e2e::ServeBakedContent(), rulesChange) {}

  // Each run name gets a data folder of its own, so two runs with different names in one test
  // behave like two devices talking to the same server. The name also labels the script and log
  // files, so reusing it would overwrite them and continue with the earlier run's data. `dir` is
  // set in SetUp, so this can be called only from then on.
  e2e::GameRun Play(const std::string& name, const std::string& script) {
    return e2e::RunGame(dir, name, script, server.baseUrl(), dir / (name + "-data"));
  }
  /// Writes the frame after `wait` frames to dir/name.png and expects it there.
  std::string Shot(const std::string& name) { return "wait 60\nscreenshot " + (dir / (name + ".png")).string() + "\n"; }
};

// The editor opens with the current name in its field, so the key presses come before the typing;
// an old name left in front of the new one would fail the check in the menu. In the `text` line
// the first space ends the command and the second belongs to the name. The second visit then finds
// the remaining time, tries to type and save, and expects the name and the screen unchanged.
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
  // The script's own expectations reach the test through this exit code alone, so it is asserted
  // before the log is searched. RunGame reports -1 when the command could not be started or did
  // not exit normally.
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir / "name-edit-cool-down.png"));
  // The first and last match are at the same position when the text occurs once, and also when it
  // does not occur at all. That a rename did happen is shown by the script, which reads Kai Lani
  // from the main menu.
  EXPECT_EQ(run.output.find("update_nickname ::Start"), run.output.rfind("update_nickname ::Start"))
      << "one rename request, none during the cool-down";
}

TEST_F(AccountEndToEnd, AGuestLinksANewAddressAndKeepsPlayingAsARegisteredPlayer) {
  const fs::path code = dir / "link.code";
  // Play blocks until the game quits, so the relay has to be running on its own thread before that
  // call. It asks for the address in lower case while the script types it with capitals, so both
  // spellings must lead to the same code.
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
  // get() tells the relay to stop and then waits for its thread, so it belongs after Play; called
  // earlier, it could end the polling before the code was mailed. Checking it ahead of the exit
  // code reports a code that never arrived as the cause, not the script failure that follows from
  // it.
  ASSERT_TRUE(relay->get());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("get_remoteconfig ::Start"), run.output.rfind("get_remoteconfig ::Start"))
      << "the session went on without a restart";
}

TEST_F(AccountEndToEnd, AGuestWhoBacksOutOfAnAccountInUseElsewhereStaysAGuestOnTheEmailPanel) {
  const std::string email = "reef.home@example.com";
  const std::string prompt = "PopupCanvas/Popup/MessagePanel/";

  // Another device registers the address and stays signed in with it.
  const fs::path homeCode = dir / "home.code";
  auto homeRelay = e2e::RelayCode(server, email, homeCode);
  // This run leaves its session behind without logging out, and its data stays in the home-device
  // folder. The guest's run below uses another name and so another folder, and knows nothing of
  // this sign-in.
  const e2e::GameRun home = Play("home-device", e2e::RegisterWithNickname(email, homeCode, "Reef") +
                                                    "wait_until popup open 20s\n"
                                                    "wait 60\n"
                                                    "tap " + kToast + "Buttons/YesButton\n"
                                                    "wait_until screen MainMenu 60s\n"
                                                    "quit\n");
  ASSERT_TRUE(homeRelay->get());
  ASSERT_EQ(home.code, 0) << home.output;

  // A guest here links the same address, is told it is in use elsewhere and goes BACK.
  const fs::path code = dir / "link.code";
  // The server still holds the code from the registration above. Passing it as spent makes the
  // relay skip it; otherwise the first poll would write the used code to the file at once and stop
  // before the new one was mailed.
  auto relay = e2e::RelayCode(server, email, code, server.LatestCode(email));
  // The field is expected to keep the capitals as typed after BACK, although the account was
  // registered in lower case. Tapping the tradable tab at the end is the proof of the guest state,
  // since only a guest is offered SIGN UP there.
  const std::string script = e2e::GuestToMainMenu("Kai") + GuestToLinking() + LinkAddress("Reef.Home@example.com", code) +
                             "wait_until popup open 20s\n"
                             "wait 40\n" +
                             Shot("link-existing-prompt") +
                             "expect text " + prompt + "TitleBG/Title LOGIN INFO\n"
                             "expect text " + prompt + "Message This account is in use on another device. Continue on this one?\n"
                             "tap " + prompt + "Buttons/NoButton\n"
                             "wait_until popup closed 10s\n" +
                             Shot("link-existing-back") +
                             "expect screen VerifyAccount\n"
                             "expect text " + kLink + "EmailPanel/EmailField/Text Reef.Home@example.com\n"
                             // The e-mail panel is the one shown again: its field takes taps.
                             "tap " + kLink + "EmailPanel/EmailField\n"
                             "back\n"
                             "wait_until screen ProfileScreen 10s\n"
                             "wait 60\n"
                             // Still a guest: the tradable tab offers to sign up again.
                             "tap " + kProfile + "TopPanel/Tabs/Tradable\n"
                             "wait_until popup open 5s\n"
                             "wait 40\n"
                             "expect text " + kToast + "Buttons/YesButton/Label SIGN UP\n"
                             "quit\n";
  const e2e::GameRun run = Play("link-existing", script);
  ASSERT_TRUE(relay->get());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("update_otherdevicelogin ::Start"), std::string::npos) << "BACK keeps this device's guest";
  EXPECT_EQ(run.output.find("get_remoteconfig ::Start"), run.output.rfind("get_remoteconfig ::Start"))
      << "no session restart";
}

TEST_F(AccountEndToEnd, TheProfileShowsTheSurfersAndMakesTheSecondOneCurrent) {
  // The first surfer has the same name as the guest, so reading Kai alone would not show whose
  // name the panel holds; Lani after scrolling down does. The label turning from SELECT to
  // SELECTED shows the change on screen, and the log check at the end shows that the server
  // accepted it.
  const std::string script =
      e2e::GuestToMainMenu("Kai") + OpenProfile() +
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
  // The script taps Repair and Energize while both are closed. The screen would look the same if a
  // request had gone out, so the log has to show that neither tap reached the server.
  EXPECT_EQ(run.output.find("repair_board ::Start"), std::string::npos);
  EXPECT_EQ(run.output.find("use_energy ::Start"), std::string::npos);
  EXPECT_NE(run.output.find("API == set_character == HTTP 200 status S"), std::string::npos);
}

/// A wallet of the run's coins alone, one energy can, and a run that tires the surfer and wears the
/// board far beyond what those coins repair.
class WornSurferEndToEnd : public AccountEndToEnd {
 protected:
  // A full surfer ends one run at 100 - 60 = 40% energy and 40% damage, and the repair then costs
  // 40 * 100 = 4000 coins. The script expects exactly these figures, so changing a number here
  // means changing it there. The inner double braces matter: a single pair such as {"start_cans",
  // 1} would become a JSON array instead of an object.
  WornSurferEndToEnd()
      : AccountEndToEnd({{"wallet", {{"start_coins", 0}, {"start_cans", 1}}},
                         {"runs", {{"energy_per_run", 60}, {"damage_per_run", 40}}},
                         {"characters", {{"repair_cost_per_damage", 100}}}}) {}
};

TEST_F(WornSurferEndToEnd, ARepairShortOfCoinsOpensTheCoinMiniStoreAndAnEnergyCanRefillsTheSurfer) {
  // Energy is waited for with a time limit, and the other values are read once it shows 40%.
  // Closing the mini store must leave the damage at 40%, while the can takes energy back to 100%
  // and the can counter from 1 to 0.
  const std::string script =
      e2e::GuestToMainMenu("Kai") +
      "wait 200\n"
      "tap " + kMenu + "LowerPanel/SurfButton\n"
      "wait_until screen InGameUIScreen 60s\n"
      "wait_until screen ResultScreen 180s\n"
      "wait_s 4\n"
      "tap RunCanvas/ResultScreen/ButtonGroup/Home\n"
      "wait_until screen MainMenu 60s\n" +
      OpenProfile() +
      "wait_until text " + kProfile + "SliderPanel/Energy/Value 40% 20s\n"
      "wait 60\n" +
      Shot("profile-worn") +
      "expect text " + kProfile + "SliderPanel/Damage/Value 40%\n"
      "expect text " + kProfile + "ButtonGroup/Repair/CostSet/Cost 4000\n"
      "expect text " + kProfile + "TopPanel/CanCounter/Value 1\n"
      "tap " + kProfile + "ButtonGroup/Repair\n"
      "wait_until text MiniShopCanvas/MiniShop/Popup/Title NEED MORE COINS ? 20s\n"
      "wait 30\n" +
      Shot("profile-repair-mini-store") +
      "tap MiniShopCanvas/MiniShop/Popup/Close\n"
      "wait 60\n"
      "expect screen ProfileScreen\n"
      "expect text " + kProfile + "SliderPanel/Damage/Value 40%\n"
      "tap " + kProfile + "ButtonGroup/Energize\n"
      "wait_until text " + kProfile + "SliderPanel/Energy/Value 100% 20s\n"
      "wait 30\n" +
      Shot("profile-energized") +
      "expect text " + kProfile + "TopPanel/CanCounter/Value 0\n"
      "back\n"
      "wait_until screen MainMenu 20s\n"
      "quit\n";
  const e2e::GameRun run = Play("profile-worn", script);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("repair_board ::Start"), std::string::npos) << "too few coins asks nothing of the server";
  EXPECT_NE(run.output.find("API == use_energy == HTTP 200 status S"), std::string::npos) << run.output;
}

}  // namespace
