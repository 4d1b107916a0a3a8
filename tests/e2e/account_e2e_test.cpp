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

class AccountEndToEnd : public e2e::ServerFixture {
 protected:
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

}  // namespace
