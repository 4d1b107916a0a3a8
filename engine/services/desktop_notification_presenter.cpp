/*
 * Shows reminders through libnotify and, while the game is closed, runs a short delivery that can
 * start it. One presenter talks to the desktop; a second wraps it and replaces the click callback
 * with a launch of the game. Clicks and closings are noticed only while Poll runs GLib's main
 * context, so whoever shows a reminder has to keep polling. The delivery gives way to a running
 * game, delivers what is due, then polls until the reminders are gone or the wait is over.
 */
#include <libnotify/notify.h>
#include <spawn.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/log.hpp"
#include "engine/services/link_socket.hpp"
#include "engine/services/notification_scheduler.hpp"
#include "engine/storage/data_folder.hpp"

extern char** environ;

namespace tl {

namespace {

class LibnotifyPresenter : public NotificationPresenter {
 public:
  explicit LibnotifyPresenter(const std::string& appName) {
    // libnotify's state is process-wide, so notify_init is skipped when it is already up. When
    // neither succeeds, Show returns false without touching the library.
    ready_ = notify_is_initted() || notify_init(appName.c_str());
    if (!ready_) Log::Warn("No desktop notification service; reminders will not show");
  }
  ~LibnotifyPresenter() override {
    for (auto& [id, shown] : shown_) g_object_unref(shown->notification);
  }

  bool Show(int id, const LocalNotification& n, std::function<void()> opened) override {
    if (!ready_) return false;
    // An id has at most one notification: an earlier one is closed and released first, otherwise
    // the map assignment below would free the Shown its handlers still point to.
    Withdraw(id);
    auto shown = std::make_unique<Shown>();
    shown->opened = std::move(opened);
    shown->owner = this;
    shown->notification = notify_notification_new(n.title.c_str(), n.text.c_str(), "applications-games");
    // "default" is the action desktops invoke when the notification itself is clicked. It and the
    // closed signal both receive the raw address of the Shown.
    notify_notification_add_action(shown->notification, "default", "Surf now", &LibnotifyPresenter::OnAction,
                                   shown.get(), nullptr);
    g_signal_connect(shown->notification, "closed", G_CALLBACK(&LibnotifyPresenter::OnClosed), shown.get());
    GError* error = nullptr;
    if (!notify_notification_show(shown->notification, &error)) {
      // It is tried again later; one line says why.
      if (!showFailureLogged_) Log::Warn("A reminder could not be shown: ", error ? error->message : "no notification service");
      showFailureLogged_ = true;
      if (error) g_error_free(error);
      g_object_unref(shown->notification);
      return false;
    }
    // Moving the unique_ptr leaves the Shown at the same address, so the pointers given to the
    // handlers stay valid. On the failure path above it is freed on return instead.
    shown_[id] = std::move(shown);
    return true;
  }

  void Withdraw(int id) override {
    const auto it = shown_.find(id);
    if (it == shown_.end()) return;
    notify_notification_close(it->second->notification, nullptr);
    g_object_unref(it->second->notification);
    shown_.erase(it);
  }

  void Poll() override {
    // Clicks arrive over D-Bus through GLib's default context, which nothing else runs.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // Callbacks run after dispatch has ended and from a list already taken out of the member, so
    // one that shows or withdraws a notification disturbs neither the handlers nor this loop.
    for (auto& run : std::exchange(clicked_, {})) run();
  }

  bool AnyShown() const override {
    // Closed entries stay in the map until their id is withdrawn or shown again, so the flag has
    // to be tested rather than the map's size.
    for (const auto& [id, shown] : shown_)
      if (!shown->closed) return true;
    return false;
  }

 private:
  struct Shown {
    NotifyNotification* notification = nullptr;
    std::function<void()> opened;
    LibnotifyPresenter* owner = nullptr;
    bool closed = false;
  };
  // Only sets a flag, because erasing the entry here would release the notification in the middle
  // of its own signal.
  static void OnClosed(NotifyNotification*, gpointer data) { static_cast<Shown*>(data)->closed = true; }
  static void OnAction(NotifyNotification*, char*, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    // The callback is copied, so it still runs if the Shown is withdrawn before the queue is
    // emptied.
    if (shown->opened) shown->owner->clicked_.push_back(shown->opened);
  }

  bool ready_ = false;
  bool showFailureLogged_ = false;
  std::map<int, std::unique_ptr<Shown>> shown_;
  std::vector<std::function<void()>> clicked_;
};

}  // namespace

std::unique_ptr<NotificationPresenter> MakeDesktopNotificationPresenter(const std::string& appName) {
  return std::make_unique<LibnotifyPresenter>(appName);
}

namespace {

constexpr auto kClickPollPeriod = std::chrono::milliseconds(250);

/// Starts the game detached from this short-lived process, without a shell.
void StartGame(std::vector<std::string> argv) {
  // These pointers refer to the strings in argv, which must stay unchanged until the spawn. The
  // closing null ends the list as exec requires.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // the game outlives the delivery
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first element has to be a path to the executable. It
  // returns the error number itself, hence no use of errno.
  const int error = posix_spawn(&pid, raw[0], nullptr, &attributes, raw.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) Log::Error("The game could not be started: ", std::strerror(error));
}

/// Shows through the desktop and, on a click, starts the game with the clicked notification's id.
class LaunchingPresenter : public NotificationPresenter {
 public:
  LaunchingPresenter(std::unique_ptr<NotificationPresenter> inner, std::vector<std::string> gameCommand)
      : inner_(std::move(inner)), gameCommand_(std::move(gameCommand)) {}
  bool Show(int id, const LocalNotification& n, std::function<void()>) override {
    // The caller's callback is ignored, since a click has to reach a game that is not running. For
    // id 7 the command gains the argument "tidelark:?notification=7".
    return inner_->Show(id, n, [this, id] {
      std::vector<std::string> argv = gameCommand_;
      argv.push_back("tidelark:?notification=" + std::to_string(id));
      StartGame(std::move(argv));
    });
  }
  void Withdraw(int id) override { inner_->Withdraw(id); }
  void Poll() override { inner_->Poll(); }
  bool AnyShown() const override { return inner_->AnyShown(); }

 private:
  std::unique_ptr<NotificationPresenter> inner_;
  std::vector<std::string> gameCommand_;
};

}  // namespace

int DeliverNotificationsWhileClosed(const std::string& dataDir, const std::vector<std::string>& gameCommand,
                                    double waitSeconds) {
  DataFolderResult opened = DataFolder::Open(dataDir);
  if (!opened.ok()) {
    Log::Error("cannot open the data folder: ", opened.status.message);
    return 1;
  }
  const std::string folder = opened.folder->persistentDataPath();
  // Tested before a scheduler is made, so a running game and this process do not both deliver the
  // same reminders.
  if (LinkSocket::HasListener(LinkSocket::PathFor(folder))) {
    Log::Info("The game is running; it shows its reminders itself");
    return 0;
  }
  auto presenter = std::make_unique<LaunchingPresenter>(MakeDesktopNotificationPresenter("Tidelark"), gameCommand);
  // Taken before ownership passes to the scheduler, because the wait loop asks it whether anything
  // is still on screen.
  const LaunchingPresenter* shown = presenter.get();
  NotificationScheduler scheduler(folder + NotificationScheduler::kFileName, std::move(presenter));
  const int delivered = scheduler.DeliverDue();
  Log::Info(delivered, " reminder(s) delivered while the game is closed");
  // A click reaches this process only while it runs, so it stays until the reminders are gone.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  while (shown->AnyShown() && std::chrono::steady_clock::now() < until) {
    scheduler.Poll();
    std::this_thread::sleep_for(kClickPollPeriod);
  }
  // One more pass handles what came in during the last sleep; it also runs when the loop was never
  // entered.
  scheduler.Poll();
  return 0;
}

}  // namespace tl
