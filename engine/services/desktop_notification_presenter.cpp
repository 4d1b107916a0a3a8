#include <libnotify/notify.h>

#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/log.hpp"
#include "engine/services/notification_scheduler.hpp"

namespace tl {

namespace {

class LibnotifyPresenter : public NotificationPresenter {
 public:
  explicit LibnotifyPresenter(const std::string& appName) {
    ready_ = notify_is_initted() || notify_init(appName.c_str());
    if (!ready_) Log::Warn("No desktop notification service; reminders will not show");
  }
  ~LibnotifyPresenter() override {
    for (auto& [id, shown] : shown_) g_object_unref(shown->notification);
  }

  bool Show(int id, const LocalNotification& n, std::function<void()> opened) override {
    if (!ready_) return false;
    Withdraw(id);
    auto shown = std::make_unique<Shown>();
    shown->opened = std::move(opened);
    shown->owner = this;
    shown->notification = notify_notification_new(n.title.c_str(), n.text.c_str(), "applications-games");
    notify_notification_add_action(shown->notification, "default", "Surf now", &LibnotifyPresenter::OnAction,
                                   shown.get(), nullptr);
    GError* error = nullptr;
    if (!notify_notification_show(shown->notification, &error)) {
      Log::Warn("A reminder could not be shown: ", error ? error->message : "no notification service");
      if (error) g_error_free(error);
      g_object_unref(shown->notification);
      return false;
    }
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
    for (auto& run : std::exchange(clicked_, {})) run();
  }

 private:
  struct Shown {
    NotifyNotification* notification = nullptr;
    std::function<void()> opened;
    LibnotifyPresenter* owner = nullptr;
  };
  static void OnAction(NotifyNotification*, char*, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    if (shown->opened) shown->owner->clicked_.push_back(shown->opened);
  }

  bool ready_ = false;
  std::map<int, std::unique_ptr<Shown>> shown_;
  std::vector<std::function<void()>> clicked_;
};

}  // namespace

std::unique_ptr<NotificationPresenter> MakeDesktopNotificationPresenter(const std::string& appName) {
  return std::make_unique<LibnotifyPresenter>(appName);
}

}  // namespace tl
