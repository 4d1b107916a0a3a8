/*
 * Renews a set of comeback reminders at each start and passes on the data of a reminder the game
 * was opened through. Start delivers what is due, reads the opening reminder, registers the
 * channel and then schedules; Update goes on polling, delivering and reading while the game runs.
 * The ids in the preferences tie one run to the next: they let a reminder be replaced in place
 * instead of piling up beside the old one. Without an available scheduler, both Start and Update
 * do nothing further.
 */
#include "game/services/local_notification_controller.hpp"

#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/services/notification_scheduler.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/missing_hook.hpp"

TL_REGISTER_COMPONENT(LocalNotificationController);

// Titles and texts are two halves of one message, joined by index. An entry added, removed or
// moved here needs the same change in the other array and in kMessageCount; too few entries would
// leave null pointers at the end.
const std::array<const char*, LocalNotificationController::kMessageCount>
    LocalNotificationController::generalNotificationMessageTitles = {
        "Eat, Sleep, Surf, Repeat…",
        "Do you love Surfing?",
        "It’s show off time!!",
        "Bit bored...?",
        "Hey Buddy,",
        "Comeback!",
        "Don’t give up!",
        "If you’re having a bad day,",
        "You can’t stop the waves,",
        "The three most important things in life:",
        "Wanna fly?",
        "Is your passion for surfing",
        "Atop the Leaderboard!",
        "Are you feeling lazy..??",
        "Our greatest strength lies in not giving up,",
        "Sea you...",
        "Sun, Sand",
        "Get your dose",
        "You can't buy happiness,",
        "Life’s a beach.",
        "Life is better",
        "If there is a will,",
        "Surf more,",
        "Make wave",
};

// Entry 8, for example, answers title 8: "You can’t stop the waves," goes on as "But you can learn
// to surf".
const std::array<const char*, LocalNotificationController::kMessageCount>
    LocalNotificationController::genaralNotificationMessageText = {
        "You are a Pro Surfer!",
        "Let's Surf now!",
        "Let's Surf!",
        "Comeback, Let's Surf...",
        "Let’s surf in the ocean of adventure!",
        "Kraken is waiting for you",
        "There is no one right way to ride a wave",
        "Catch a wave",
        "But you can learn to surf",
        "Surf, surf, surf",
        "Surfing is almost a way to fly",
        "Is more than fear of sharks?",
        "Rule the Ocean!",
        "Come let's Surf on the Highwave!",
        "Surf one more time!",
        "On the next wave.",
        "And Surf.",
        "Of Vitamin Sea today. ",
        "But you can buy a surfboard.",
        "Let’s find your wave.",
        "On the board.",
        "There’s a wave.",
        "Worry less.",
        "While the sun shines.",
};

void LocalNotificationController::Describe(tl::FieldSet<LocalNotificationController>& f) {
  f.Field("defaultNotificationInterval", &LocalNotificationController::defaultNotificationInterval);
}

std::string LocalNotificationController::NotificationDataJson() {
  // ordered_json keeps the keys as written; the plain json type would sort them to data, title,
  // type.
  return nlohmann::ordered_json{{"title", "General Notification"}, {"data", ""}, {"type", "LN"}}.dump();
}

void LocalNotificationController::Awake() {
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  // A scheduler set before Awake is kept; the engine's is only the fallback.
  if (!scheduler_) {
    tl::Engine* engine = tl::Engine::TryCurrent();
    scheduler_ = engine ? engine->Service<tl::NotificationScheduler>() : nullptr;
  }
}

void LocalNotificationController::OnDestroy() { tl::ReleaseSingleton(instance, this); }

// The order counts: ScheduleReminders gives the kept ids new, later times, so reminders already
// due are delivered before it runs.
void LocalNotificationController::Start() {
  if (instance != this) return;
  if (!scheduler_) {
    WarnMissingHook("NotificationScheduler");
    return;
  }
  if (!scheduler_->IsAvailable()) return;
  // Reminders whose time came while the game was closed show now.
  scheduler_->DeliverDue();
  ReadOpeningNotification();
  // The channel comes before ScheduleReminders, which sends its reminders to kChannelId.
  scheduler_->RegisterChannel({kChannelId, "Default Channel", "Generic notifications", 4});
  ScheduleReminders();
}

// Poll runs each frame, DeliverDue at most once per 30 seconds. The first frame passes the test
// because nextDeliverCheck_ starts at 0.
void LocalNotificationController::Update() {
  if (!scheduler_ || !scheduler_->IsAvailable()) return;
  scheduler_->Poll();
  const double now = tl::Time::realtimeSinceStartup();
  if (now >= nextDeliverCheck_) {
    // Counted from now and not from the missed deadline, so a long stall is followed by one check
    // instead of a run of them.
    nextDeliverCheck_ = now + kDeliverCheckSeconds;
    scheduler_->DeliverDue();
  }
  ReadOpeningNotification();
}

void LocalNotificationController::ReadOpeningNotification() {
  const auto opened = scheduler_->GetLastNotificationIntent();
  if (!opened) return;
  // With exceptions turned off, malformed text gives a discarded value, which is no object, so the
  // next line drops it along with arrays and plain values.
  const nlohmann::json j = nlohmann::json::parse(opened->intentData, nullptr, false);
  if (!j.is_object()) return;
  // A missing key and a value that is not a string both read as empty text, so partial data is
  // still accepted.
  const auto text = [&j](const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  recievedLocalNotificationData = {text("title"), text("data"), text("type")};
  tl::Log::Info("Opened through a reminder: ", recievedLocalNotificationData.title, " (", recievedLocalNotificationData.type, ")");
  // Without a hub the data stays only in recievedLocalNotificationData.
  if (GameManager* hub = GameManager::instance) {
    hub->notificationRecieved = true;
    hub->notificationTitle = recievedLocalNotificationData.title;
    hub->notificationType = recievedLocalNotificationData.type;
    hub->notificationData = recievedLocalNotificationData.data;
  }
}

void LocalNotificationController::ScheduleReminders() {
  // Read once, so the three dates count from the same moment even if midnight passes during the
  // loop.
  const std::time_t now = scheduler_->CurrentTime();
  std::array<tl::LocalNotification, 3> reminders;
  for (std::size_t k = 0; k < reminders.size(); ++k) {
    // One pick serves both arrays and so keeps title and text together. Each reminder draws on its
    // own, so two of them can carry the same message.
    const int pick = tl::Random::Range(0, static_cast<int>(kMessageCount));
    tl::LocalNotification& n = reminders[k];
    n.title = generalNotificationMessageTitles[pick];
    n.text = genaralNotificationMessageText[pick];
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    // With the default interval of 2, k = 0, 1, 2 gives 2, 4 and 6 days ahead.
    n.fireTime = tl::NotificationScheduler::LocalDateAt(now, defaultNotificationInterval * static_cast<int>(k + 1),
                                                        kReminderHour);
    n.intentData = NotificationDataJson();
  }
  // One missing id is enough to send all three as new and write all three keys again; the ids that
  // were still there are overwritten.
  bool allKept = true;
  for (const char* key : kIdKeys) allKept = allKept && tl::PlayerPrefs::HasKey(key);
  if (!allKept) {
    for (std::size_t k = 0; k < reminders.size(); ++k) {
      tl::PlayerPrefs::SetInt(kIdKeys[k], scheduler_->SendNotification(reminders[k], kChannelId));
    }
    return;
  }
  for (std::size_t k = 0; k < reminders.size(); ++k) {
    const int id = tl::PlayerPrefs::GetInt(kIdKeys[k]);
    // Each kept id is handled by its own state, so one forgotten reminder does not disturb the
    // other two.
    switch (scheduler_->CheckScheduledNotificationStatus(id)) {
      case tl::NotificationStatus::Scheduled:
        scheduler_->SendNotificationWithExplicitID(reminders[k], kChannelId, id);
        break;
      // Already shown: the old notification is cancelled first, then its id is used again for the
      // new date.
      case tl::NotificationStatus::Delivered:
        scheduler_->CancelNotification(id);
        scheduler_->SendNotificationWithExplicitID(reminders[k], kChannelId, id);
        break;
      // The scheduler does not know this id, so the reminder gets a fresh one, which replaces the
      // old id in the preferences.
      case tl::NotificationStatus::Unknown:
        tl::PlayerPrefs::SetInt(kIdKeys[k], scheduler_->SendNotification(reminders[k], kChannelId));
        break;
      case tl::NotificationStatus::Unavailable:
        break;  // left as it was
    }
  }
}
