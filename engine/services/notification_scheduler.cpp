/*
 * Keeps reminders in a map by id, mirrors that map to a JSON file and hands due ones to a
 * presenter. The constructor loads the file; scheduling, cancelling and a pass that delivered
 * something write it back whole, so a process started by a user timer can work from the same
 * record. A delivered entry stays in the map until it is cancelled or replaced, so its status can
 * still be told. A desktop click and OpenedThrough fill the same slot, opened_, which
 * GetLastNotificationIntent empties.
 */
#include "engine/services/notification_scheduler.hpp"

#include <cstdint>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/platform/log.hpp"
#include "engine/services/user_timers.hpp"
#include "engine/storage/file_io.hpp"

namespace tl {

NotificationScheduler::NotificationScheduler(std::string path, std::unique_ptr<NotificationPresenter> presenter,
                                             bool available, Now now)
    : path_(std::move(path)), presenter_(std::move(presenter)), available_(available), now_(std::move(now)) {
  if (available_) Load();
}

std::time_t NotificationScheduler::LocalDateAt(std::time_t now, int daysAhead, int hour) {
  std::tm local{};
  localtime_r(&now, &local);
  // For example, 30 January with daysAhead 3 gives day 33, which becomes 2 February.
  local.tm_mday += daysAhead;  // mktime carries the day over month and year ends
  local.tm_hour = hour;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // the offset of that day, not of today
  return std::mktime(&local);
}

void NotificationScheduler::Load() {
  const FileReadResult read = ReadFile(path_);
  if (!read.ok()) return;
  // Parsing without exceptions turns broken text into a discarded value, which fails is_object
  // below. The contains test has to come before the lookup, since operator[] on a const object
  // needs the key to exist.
  const nlohmann::json doc = nlohmann::json::parse(read.bytes, nullptr, false);
  if (!doc.is_object() || !doc.contains("notifications") || !doc["notifications"].is_array()) {
    Log::Warn("The reminders in ", path_, " are unreadable; they start afresh");
    return;
  }
  nextId_ = std::max(1, doc.value("next_id", 1));
  for (const auto& n : doc["notifications"]) {
    if (!n.is_object() || !n.contains("id") || !n["id"].is_number_integer()) continue;
    Entry e;
    e.channel = n.value("channel", "");
    e.delivered = n.value("delivered", false);
    e.notification.title = n.value("title", "");
    e.notification.text = n.value("text", "");
    e.notification.smallIcon = n.value("small_icon", "");
    e.notification.largeIcon = n.value("large_icon", "");
    e.notification.fireTime = n.value("fire_time", std::int64_t{0});
    e.notification.intentData = n.value("data", "");
    const int id = n["id"].get<int>();
    entries_[id] = e;
    // Keeps new ids above the loaded ones even if next_id lags: with next_id 3 and an entry 7, the
    // next new id is 8.
    nextId_ = std::max(nextId_, id + 1);
  }
}

void NotificationScheduler::Save() const {
  nlohmann::ordered_json doc;
  doc["next_id"] = nextId_;
  doc["notifications"] = nlohmann::ordered_json::array();
  for (const auto& [id, e] : entries_) {
    char local[32] = "";
    std::tm tm{};
    const std::time_t fire = e.notification.fireTime;
    // The local time is for someone reading the file; Load takes the time from fire_time alone.
    if (localtime_r(&fire, &tm)) std::strftime(local, sizeof local, "%Y-%m-%d %H:%M:%S", &tm);
    doc["notifications"].push_back({{"id", id},
                                    {"channel", e.channel},
                                    {"title", e.notification.title},
                                    {"text", e.notification.text},
                                    {"small_icon", e.notification.smallIcon},
                                    {"large_icon", e.notification.largeIcon},
                                    {"fire_time", static_cast<std::int64_t>(fire)},
                                    {"fire_local", local},
                                    {"data", e.notification.intentData},
                                    {"delivered", e.delivered}});
  }
  // The replace handler swaps invalid UTF-8 for a replacement character, where the default one
  // would throw. After a failed write the entries live on in memory for this run.
  const FileStatus status =
      WriteFileAtomic(path_, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", FileMode::OwnerOnly);
  if (!status.ok()) Log::Warn("The reminders cannot be kept: ", status.message);
}

// Channels are held in memory and not saved, so each run has to register them again; a reminder on
// an unregistered channel is still scheduled, with a warning.
void NotificationScheduler::RegisterChannel(const NotificationChannel& channel) {
  if (available_) channels_[channel.id] = channel;
}

int NotificationScheduler::SendNotification(const LocalNotification& notification, const std::string& channelId) {
  if (!available_) return 0;
  const int id = nextId_++;
  SendNotificationWithExplicitID(notification, channelId, id);
  return id;
}

void NotificationScheduler::SendNotificationWithExplicitID(const LocalNotification& notification,
                                                           const std::string& channelId, int id) {
  if (!available_ || id <= 0) return;
  if (!channels_.count(channelId)) Log::Warn("Reminder ", id, " names the unregistered channel ", channelId);
  entries_[id] = {notification, channelId, false};
  // An explicit id pushes the counter past itself, so that SendNotification does not hand it out
  // later: id 10 while nextId_ is 4 makes it 11.
  if (id >= nextId_) nextId_ = id + 1;
  // Saved before the timer is armed, because the command the timer starts reads the reminder from
  // the file.
  Save();
  ArmTimer(id, notification.fireTime);
}

NotificationStatus NotificationScheduler::CheckScheduledNotificationStatus(int id) const {
  if (!available_) return NotificationStatus::Unavailable;
  const auto it = entries_.find(id);
  if (it == entries_.end()) return NotificationStatus::Unknown;
  return it->second.delivered ? NotificationStatus::Delivered : NotificationStatus::Scheduled;
}

void NotificationScheduler::CancelNotification(int id) {
  if (!available_ || !entries_.erase(id)) return;
  if (presenter_) presenter_->Withdraw(id);
  Save();
  if (DeliversWhileClosed()) timers_->Disarm(TimerName(id));
}

std::optional<LocalNotification> NotificationScheduler::GetLastNotificationIntent() { return std::exchange(opened_, std::nullopt); }

bool NotificationScheduler::OpenedThrough(int id) {
  const auto it = available_ ? entries_.find(id) : entries_.end();
  if (it == entries_.end()) return false;
  opened_ = it->second.notification;
  return true;
}

void NotificationScheduler::DeliverWhileClosedWith(UserTimers* timers, std::vector<std::string> deliverCommand) {
  timers_ = timers;
  deliverCommand_ = std::move(deliverCommand);
}

bool NotificationScheduler::DeliversWhileClosed() const {
  return available_ && timers_ && !deliverCommand_.empty() && timers_->IsAvailable();
}

std::string NotificationScheduler::TimerName(int id) const {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a: the same folder gives the same name in every run
  for (const unsigned char c : path_) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Room for the longest name: 18 characters of prefix, 16 hex digits, a dash and up to 11
  // characters of an int make 46, plus the terminator.
  char name[64];
  std::snprintf(name, sizeof name, "tidelark-reminder-%016llx-%d", static_cast<unsigned long long>(hash), id);
  return name;
}

void NotificationScheduler::ArmTimer(int id, std::time_t when) {
  // A time already past is delivered by the game itself, now or at its next start.
  if (!DeliversWhileClosed() || when <= now_()) return;
  timers_->Arm(TimerName(id), when, deliverCommand_);
}

int NotificationScheduler::DeliverDue() {
  if (!available_) return 0;
  const std::time_t now = now_();
  int delivered = 0;
  for (auto& [id, e] : entries_) {
    // A fire time equal to now is due, matching ArmTimer, which arms no timer for it.
    if (e.delivered || e.notification.fireTime > now) continue;
    // The click handler keeps its own copy, so a click still yields this reminder after the entry
    // was replaced or cancelled.
    const LocalNotification shown = e.notification;
    // One the desktop could not show (no notification service yet) waits for the next try.
    if (presenter_ && !presenter_->Show(id, shown, [this, shown] { opened_ = shown; })) continue;
    e.delivered = true;
    ++delivered;
  }
  if (delivered > 0) Save();
  return delivered;
}

void NotificationScheduler::Poll() {
  if (presenter_) presenter_->Poll();
}

}  // namespace tl
