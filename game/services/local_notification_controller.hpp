#pragma once
#include <array>
#include <string>

#include "engine/core/component.hpp"

namespace tl {
class NotificationScheduler;
template <class T>
class FieldSet;
}  // namespace tl

/// The data a reminder carries, handed back when the player opens the game through it.
struct NotificationData {
  std::string title;
  std::string data;
  std::string type;
};

/// Keeps three reminders waiting with the notification scheduler: at each start they move to 19:00
/// local time two, four and six days ahead with new texts, under the ids kept in the preferences, so
/// a player who comes back every other day never sees one. Lives on a persistent lobby object; the
/// first one created is `instance`.
class LocalNotificationController : public tl::Component {
 public:
  static inline LocalNotificationController* instance = nullptr;

  static constexpr int kReminderHour = 19;              // local time
  static constexpr double kDeliverCheckSeconds = 30.0;  // s of real time between checks for due reminders
  static constexpr const char* kChannelId = "channel_id";
  static constexpr std::array<const char*, 3> kIdKeys = {"LN0", "LN1", "LN2"};
  static constexpr std::size_t kMessageCount = 24;
  static const std::array<const char*, kMessageCount> generalNotificationMessageTitles;
  static const std::array<const char*, kMessageCount> genaralNotificationMessageText;

  NotificationData recievedLocalNotificationData;
  int defaultNotificationInterval = 2;  // days between reminders

  static void Describe(tl::FieldSet<LocalNotificationController>& f);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// The scheduler (the engine's NotificationScheduler service unless a test sets one).
  void SetScheduler(tl::NotificationScheduler* scheduler) { scheduler_ = scheduler; }
  /// The reminder data as the notification carries it: {"title","data","type"} in that order.
  static std::string NotificationDataJson();

 private:
  void ReadOpeningNotification();
  void ScheduleReminders();

  tl::NotificationScheduler* scheduler_ = nullptr;
  double nextDeliverCheck_ = 0;
};
