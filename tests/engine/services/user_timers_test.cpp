/*
 * Checks the timers kept through systemd: whether the user manager can hold them, which commands
 * arm and disarm one, and how programs are run. Most tests pass in a runner that records the
 * argument lists and starts nothing; the last one runs real programs.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/services/user_timers.hpp"
#include "tests/engine/services/local_time_support.hpp"

namespace {

/// A stand-in for the programs: answers the user manager's state with `state` and records every
/// argument vector it is asked to run.
struct FakePrograms {
  explicit FakePrograms(std::string managerState) : state(std::move(managerState)) {}
  std::string state;
  int armExit = 0;
  std::vector<std::vector<std::string>> ran;
  // The callable holds this, so the FakePrograms object has to outlive the timers that use it.
  tl::SystemdUserTimers::Runner Runner() {
    return [this](const std::vector<std::string>& argv, std::string& output) {
      ran.push_back(argv);
      if (argv.size() > 2 && argv[2] == "is-system-running") {
        output = state;
        // Only "running" exits with 0. A degraded manager exits with 1 and still counts as
        // available, so the printed text has to decide and not the exit status.
        return state.empty() ? -1 : (state == "running\n" ? 0 : 1);
      }
      return argv[0] == "systemd-run" ? armExit : 0;
    };
  }
};

TEST(SystemdUserTimers, TheUserManagersAnswerDecidesWhetherTimersCanBeKept) {
  const struct {
    std::string state;  // what `systemctl --user is-system-running` printed
    bool available;
  } cases[] = {{"running\n", true}, {"degraded\n", true}, {"offline\n", false}, {"", false} /* no systemctl */};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    FakePrograms programs(c.state);
    tl::SystemdUserTimers timers(programs.Runner());
    EXPECT_EQ(timers.IsAvailable(), c.available);
    EXPECT_EQ(timers.Arm("tidelark-reminder-1", 100, {"/usr/bin/tidelark"}), c.available);
    timers.Disarm("tidelark-reminder-1");
    // The four are the question, the stop and the systemd-run of Arm, and the stop of Disarm. The
    // question is asked once and its answer kept for the later calls.
    EXPECT_EQ(programs.ran.size(), c.available ? 4u : 1u);  // nothing but the question without a manager
  }
}

TEST(SystemdUserTimers, ATimerReplacesItsNamesakeAndRunsTheCommandAsArgumentsAtLocalTime) {
  // Set before the time is computed, as that time and the printed calendar time both follow the
  // zone.
  tl::testing::ScopedTimeZone zone;
  FakePrograms programs("running\n");
  tl::SystemdUserTimers timers(programs.Runner());
  const std::time_t at = tl::testing::LocalTime(2026, 6, 3, 19, 0);
  // A data folder with a space and a quote stays one argument: no shell reads it.
  ASSERT_TRUE(timers.Arm("tidelark-reminder-ab12-3", at,
                         {"/usr/bin/tidelark", "--deliver-reminders", "--data-dir", "/home/kai/my 'data'"}));
  ASSERT_EQ(programs.ran.size(), 3u);
  // systemd-run refuses a unit name that is in use, so an earlier timer of that name is stopped
  // first.
  EXPECT_EQ(programs.ran[1], (std::vector<std::string>{"systemctl", "--user", "stop", "--quiet", "tidelark-reminder-ab12-3.timer"}));
  // The lone "--" ends the options of systemd-run, so those after it go to the game. Without
  // AccuracySec systemd may fire up to a minute late.
  EXPECT_EQ(programs.ran[2],
            (std::vector<std::string>{"systemd-run", "--user", "--quiet", "--collect", "--unit=tidelark-reminder-ab12-3",
                                      "--on-calendar=2026-06-03 19:00:00", "--timer-property=AccuracySec=1s", "--",
                                      "/usr/bin/tidelark", "--deliver-reminders", "--data-dir", "/home/kai/my 'data'"}));
  programs.armExit = 1;
  EXPECT_FALSE(timers.Arm("x", at, {"/usr/bin/tidelark"}));
  // Space, slash and semicolon become underscores; dash, underscore and dot stay.
  EXPECT_EQ(tl::SystemdUserTimers::UnitName("a b/c;d-e_f.g"), "a_b_c_d-e_f.g");
}

TEST(SystemdUserTimers, ProgramsRunWithoutAShellAndAMissingOneIsAnError) {
  std::string output;
  // printf repeats its format for each argument, so the output shows two whole arguments, with
  // $HOME and the semicolon left as they are.
  EXPECT_EQ(tl::SystemdUserTimers::RunProgram({"printf", "%s|", "a b", "$HOME;x"}, output), 0);
  EXPECT_EQ(output, "a b|$HOME;x|");
  EXPECT_EQ(tl::SystemdUserTimers::RunProgram({"false"}, output), 1);
  // -1 cannot be an exit status, so a program that never started differs from one that failed.
  EXPECT_EQ(tl::SystemdUserTimers::RunProgram({"tidelark-no-such-program"}, output), -1);
}

}  // namespace
