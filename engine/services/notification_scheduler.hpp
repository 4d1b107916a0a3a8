#pragma once
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tl {

class UserTimers;

/// Where a notification stands with the scheduler.
enum class NotificationStatus { Unavailable = 0, Scheduled = 1, Delivered = 2, Unknown = 3 };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  ///< 0 (none) to 4 (high)
};

struct LocalNotification {
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  std::time_t fireTime = 0;  ///< s since the epoch
  std::string intentData;    ///< handed back when the player opens the game through it
};

/// Shows a due notification on the desktop; `opened` runs (on the main thread) when the player
/// clicks it.
class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  virtual bool Show(int id, const LocalNotification& notification, std::function<void()> opened) = 0;
  virtual void Withdraw(int id) = 0;
  /// Runs pending clicks; called once a frame.
  virtual void Poll() {}
  /// Whether a notification it showed is still on the desktop, waiting for a click.
  virtual bool AnyShown() const { return false; }
};

/// Local notifications scheduled for later: channels, schedule under a new or a given id, cancel and
/// status by id, kept in a file of the data folder (written atomically) so they outlive the run.
/// A due notification is delivered by `DeliverDue`, which the game calls at start and while it runs;
/// where the desktop keeps user timers, each notification also arms one that delivers it while the
/// game is closed.
class NotificationScheduler {
 public:
  using Now = std::function<std::time_t()>;
  static constexpr const char* kFileName = "/reminders.json";

  /// Keeps its record at `path`; `available` is whether this platform can show notifications at all.
  NotificationScheduler(std::string path, std::unique_ptr<NotificationPresenter> presenter, bool available = true,
                        Now now = [] { return std::time(nullptr); });

  /// Whether notifications can be used here; when false every other call does nothing.
  bool IsAvailable() const { return available_; }
  void RegisterChannel(const NotificationChannel& channel);
  /// Schedules under a new id, which is returned (0 when unavailable).
  int SendNotification(const LocalNotification& notification, const std::string& channelId);
  /// Schedules under `id`, replacing what waits there.
  void SendNotificationWithExplicitID(const LocalNotification& notification, const std::string& channelId, int id);
  NotificationStatus CheckScheduledNotificationStatus(int id) const;
  /// Removes the notification, withdrawing it from the desktop when it was shown.
  void CancelNotification(int id);
  /// The notification the player opened the game through, once; nothing when none.
  std::optional<LocalNotification> GetLastNotificationIntent();
  /// Records that the game was opened through notification `id` (its desktop action started the
  /// game); false when the scheduler has no such notification.
  bool OpenedThrough(int id);

  /// Arms a timer of `timers` for every notification scheduled from now on, which runs
  /// `deliverCommand` at its time (and disarms it on cancel). Without timers, or where the desktop
  /// has none, a notification due while the game is closed shows at the next start.
  void DeliverWhileClosedWith(UserTimers* timers, std::vector<std::string> deliverCommand);
  /// Whether notifications reach the player while the game is closed.
  bool DeliversWhileClosed() const;
  /// The name of the user timer of notification `id`: one per data folder and id.
  std::string TimerName(int id) const;

  /// Shows every scheduled notification whose time has come; returns how many. One the presenter
  /// could not show stays scheduled for the next call.
  int DeliverDue();
  /// Runs the presenter's pending clicks.
  void Poll();
  /// The scheduler's clock.
  std::time_t CurrentTime() const { return now_(); }

  /// The time `daysAhead` calendar days after `now`'s local date at `hour`:00:00 local time (daylight
  /// saving and month ends taken care of).
  static std::time_t LocalDateAt(std::time_t now, int daysAhead, int hour);

 private:
  struct Entry {
    LocalNotification notification;
    std::string channel;
    bool delivered = false;
  };
  void Load();
  void Save() const;
  void ArmTimer(int id, std::time_t when);

  std::string path_;
  std::unique_ptr<NotificationPresenter> presenter_;
  bool available_;
  Now now_;
  std::map<std::string, NotificationChannel> channels_;
  std::map<int, Entry> entries_;
  int nextId_ = 1;
  std::optional<LocalNotification> opened_;
  UserTimers* timers_ = nullptr;
  std::vector<std::string> deliverCommand_;
};

/// Desktop notifications through libnotify (the freedesktop notification service); a click on one
/// counts as opening the game through it. Without a notification service nothing shows.
std::unique_ptr<NotificationPresenter> MakeDesktopNotificationPresenter(const std::string& appName);

/// The delivery a user timer starts while the game is closed: shows the due notifications kept in
/// the data folder `dataDir` on the desktop and, when the player clicks one, starts the game as
/// `gameCommand` followed by the link "tidelark:?notification=ID". Does nothing while a game runs on
/// that folder (it delivers them itself). Waits for clicks until every shown notification has closed,
/// at most `waitSeconds`. The process exit code.
int DeliverNotificationsWhileClosed(const std::string& dataDir, const std::vector<std::string>& gameCommand,
                                    double waitSeconds);

}  // namespace tl
