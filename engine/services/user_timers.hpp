#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace tl {

/// Timers of the desktop session that start a program at a wall-clock time, whether or not the game
/// runs then: how reminders reach a player while the game is closed.
class UserTimers {
 public:
  virtual ~UserTimers() = default;
  /// Whether this desktop can keep such timers at all; when false, Arm does nothing.
  virtual bool IsAvailable() const = 0;
  /// Starts `command` (an argument vector, run without a shell) at `when` (s since the epoch), in
  /// place of any timer already called `name`. False when the timer could not be set.
  virtual bool Arm(const std::string& name, std::time_t when, const std::vector<std::string>& command) = 0;
  /// Removes the timer called `name`, if there is one.
  virtual void Disarm(const std::string& name) = 0;
};

/// User timers of the systemd user manager (`systemd-run --user --on-calendar=`). Available only when
/// a user manager answers for this session, which `systemctl --user is-system-running` tells.
class SystemdUserTimers : public UserTimers {
 public:
  /// Runs an argument vector to its end without a shell; its exit status (-1 when it could not be
  /// started or did not exit) and, in `output`, what it wrote to its standard output.
  using Runner = std::function<int(const std::vector<std::string>& argv, std::string& output)>;

  /// Asks the user manager once, through `run`, whether it is there.
  explicit SystemdUserTimers(Runner run = RunProgram);

  bool IsAvailable() const override { return available_; }
  bool Arm(const std::string& name, std::time_t when, const std::vector<std::string>& command) override;
  void Disarm(const std::string& name) override;

  /// The unit-name form of `name`: letters, digits, '-', '_' and '.' kept, anything else turned to '_'.
  static std::string UnitName(const std::string& name);
  /// `when` as a calendar event in local time ("2026-06-03 19:00:00").
  static std::string CalendarEvent(std::time_t when);
  /// The Runner that really runs the program (found on PATH), its standard error left to the game's.
  static int RunProgram(const std::vector<std::string>& argv, std::string& output);

 private:
  Runner run_;
  bool available_ = false;
};

}  // namespace tl
