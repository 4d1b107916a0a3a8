/*
 * Brings the analytics and push services up after an asynchronous dependency check, and turns
 * incoming links into pending referrals or opened reminders. Awake settles on a host, Start asks
 * it for the check, and the answer travels through the main-thread queue to OnDependenciesChecked,
 * which sets the services up and then subscribes to links. A failed check therefore leaves this
 * object without push, analytics or link events. Push events are passed on to
 * PushNotificationController and referral codes to GameManager, while building short links is a
 * separate path through NetworkManager.
 */
#include "game/services/cloud_services_init.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/services/deep_link_service.hpp"
#include "engine/services/notification_scheduler.hpp"
#include "engine/services/push_client.hpp"
#include "game/services/push_notification_controller.hpp"
#include "game/frame/game_manager.hpp"
#include "engine/net/form_encoding.hpp"
#include "game/frame/missing_hook.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/net/response_data.hpp"

TL_REGISTER_COMPONENT(CloudServicesInit);

namespace {

// Nine digits reach at most 999999999, below the 2147483647 of a 32-bit int, so std::stoi cannot
// throw for range. A tenth digit would allow 3000000000, which it could not hold.
constexpr std::size_t kMaxNotificationIdDigits = 9;  // ids fit an int

// Null stands for a missing engine as well as a missing service, so callers need one test.
tl::DeepLinkService* DeepLinks() {
  tl::Engine* engine = tl::Engine::TryCurrent();
  return engine ? engine->Service<tl::DeepLinkService>() : nullptr;
}

}  // namespace

void CloudServicesInit::Describe(tl::FieldSet<CloudServicesInit>& f) { f.Field("siteRoot", &CloudServicesInit::siteRoot); }

void CloudServicesInit::Awake() {
  // A duplicate leaves here with a null host_; the instance test in Start keeps it from ever using
  // that pointer.
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  // A host given through SetHost wins, then the engine's service, then a local one owned by this
  // object. host_ itself never owns what it points to.
  if (!host_) {
    tl::Engine* engine = tl::Engine::TryCurrent();
    host_ = engine ? engine->Service<tl::ServicesHost>() : nullptr;
  }
  if (!host_) {
    ownHost_ = std::make_unique<tl::LocalServicesHost>();
    host_ = ownHost_.get();
  }
}

void CloudServicesInit::OnDestroy() {
  // A duplicate never gets past Start, so it has no subscriptions to drop. For the real instance
  // the link handler captures `this`, so its subscription must end before the object does.
  if (instance != this) return;
  linkSubscription_.Reset();
  tokenSubscription_.Reset();
  messageSubscription_.Reset();
  tl::ReleaseSingleton(instance, this);
}

void CloudServicesInit::Start() {
  // servicesInitialized turns true only after a successful answer; checkStarted_ covers the wait
  // before it. It is not reset after a failed check, so one object asks at most once.
  if (servicesInitialized.load() || checkStarted_ || instance != this) return;
  checkStarted_ = true;
  // Taken on the main thread, so the worker needs nothing from this object or from the current
  // engine: it copies the pointers and posts.
  std::weak_ptr<int> alive = life_;
  tl::MainThreadQueue* queue = &tl::Engine::Current().mainThread();
  host_->CheckAndFixDependenciesAsync([this, alive, queue](tl::DependencyStatus status) {
    // The answer comes on the host's worker thread; the game hears it on the main thread.
    queue->Post([this, alive, status] {
      // The test sits inside the posted job, not on the worker, because the object can be
      // destroyed between posting the job and running it.
      if (!alive.expired()) OnDependenciesChecked(status);
    });
  });
}

void CloudServicesInit::OnDependenciesChecked(tl::DependencyStatus status) {
  if (status != tl::DependencyStatus::Available) {
    tl::Log::Error("Could not resolve all service dependencies: ", tl::ToString(status));
    return;
  }
  InitializeServices();
  host_->RequestPushPermission([](bool) {});  // the answer changes nothing here
  if (tl::DeepLinkService* links = DeepLinks()) {
    linkSubscription_ = links->OnLinkReceived.Subscribe([this](const std::string& link) { OnDynamicLink(link); });
  } else {
    WarnMissingHook("DeepLinkService");
  }
}

// A missing push client costs only the push part: analytics still start and servicesInitialized
// still becomes true.
void CloudServicesInit::InitializeServices() {
  tl::Engine* engine = tl::Engine::TryCurrent();
  tl::LocalPushClient* push = engine ? engine->Service<tl::LocalPushClient>() : nullptr;
  if (push) {
    push->SetAutoInitEnabled(true);
  } else {
    WarnMissingHook("LocalPushClient");
  }
  tl::Analytics::SetSessionTimeout(kSessionTimeoutSeconds);
  // The controller must already be awake at this moment, since the subscriptions are not tried
  // again later. The handlers still read `instance` anew for each event, so a controller destroyed
  // in the meantime is skipped rather than called through an old pointer.
  if (push && PushNotificationController::instance) {
    tokenSubscription_ = push->OnTokenReceived.Subscribe([](const std::string& token) {
      if (PushNotificationController* controller = PushNotificationController::instance) controller->OnTokenReceived(token);
    });
    messageSubscription_ = push->OnMessageReceived.Subscribe([](const tl::PushMessage& message) {
      if (PushNotificationController* controller = PushNotificationController::instance) {
        controller->OnMessageReceived(message);
      }
    });
  } else if (push) {
    WarnMissingHook("PushNotificationController::instance");
  }
  // Events name their player from the first one on, so the id comes before the services count as up.
  if (GameManager* hub = GameManager::instance) tl::Analytics::SetUserId(hub->Device_Id);
  // The store is sequentially consistent, so another thread that reads true also sees the writes
  // made before it.
  servicesInitialized.store(true);
  tl::Analytics::SetReady(true);
}

// Accepts plain digits only: "42" and "007" pass (the second as 7), while "", "-1", "+5", " 7" and
// any ten-digit text are refused before std::stoi sees them.
void CloudServicesInit::OpenedThroughNotification(const std::string& id) {
  const bool digits = !id.empty() && id.size() <= kMaxNotificationIdDigits &&
                      std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    tl::Log::Warn("A link names a notification that is not a number; it is ignored");
    return;
  }
  tl::Engine* engine = tl::Engine::TryCurrent();
  tl::NotificationScheduler* reminders = engine ? engine->Service<tl::NotificationScheduler>() : nullptr;
  if (!reminders) {
    WarnMissingHook("NotificationScheduler");
    return;
  }
  if (!reminders->OpenedThrough(std::stoi(id))) tl::Log::Warn("A link names notification ", id, ", which is not kept");
}

// Escaping keeps an "&" or "=" inside a value from starting a new parameter. The root is used as
// it is, so it should not end in a slash, or the link gets two.
std::string CloudServicesInit::ReferralLink(const std::string& root, const std::string& type, const std::string& code) {
  return root + "/?type=" + tl::FormEscape(type) + "&code=" + tl::FormEscape(code);
}

// Without a network manager the callback runs before this method returns; otherwise it runs from
// the reply handler. Callers must cope with both, and may pass an empty callback.
void CloudServicesInit::CreateDynamicLink(const std::string& type, const std::string& code,
                                          const std::string& description,
                                          std::function<void(bool, const std::string&)> callback) {
  const std::string longLink = ReferralLink(siteRoot, type, code);
  tl::Log::Info("Long link: ", longLink);
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    WarnMissingHook("NetworkManager::instance");
    if (callback) callback(false, kLinkFailedMsg);
    return;
  }
  NetworkManager::FormFields fields;
  fields["link"] = longLink;
  fields["title"] = GameManager::instance ? GameManager::instance->GAME_TITLE : std::string();
  fields["desc"] = description;
  network->GetApiData(
      "create_shortlink", std::move(fields),
      [callback = std::move(callback)](const ResponseData& response) {
        const nlohmann::json& reply = response.jObject;
        const auto link = reply.is_object() ? reply.find("short_link") : reply.end();
        // Success needs all of it: no error or timeout, response_code 1, and a non-empty string in
        // short_link. The order matters, because `link` may be dereferenced only after the
        // comparison with end(), which also covers a reply that is not an object.
        if (response.isError || response.isTimeOut || ReplyInt(reply, "response_code", 0) != 1 ||
            link == reply.end() || !link->is_string() || link->get<std::string>().empty()) {
          tl::Log::Error("Short link failed: ", reply.is_object() ? reply.value("msg", std::string("no reply")) : "no reply");
          if (callback) callback(false, kLinkFailedMsg);
          return;
        }
        const std::string shortLink = link->get<std::string>();
        tl::Log::Info("Short link: ", shortLink);
        if (callback) callback(true, shortLink);
      },
      true, 0.f, false, kShortLinkTimeOut, false);
}

bool CloudServicesInit::IsAcceptableCode(std::string_view code) {
  if (code.empty() || code.size() > kMaxCodeLength) return false;
  for (const char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// For "site/?code=AB12#top" the "?" is at 5 and the "#" at 15, so ten characters come back:
// "?code=AB12". A "#" ahead of the "?" is not looked at.
std::string CloudServicesInit::QueryOf(std::string_view link) {
  const std::size_t question = link.find('?');
  if (question == std::string_view::npos) return {};
  const std::size_t hash = link.find('#', question);
  return std::string(link.substr(question, hash == std::string_view::npos ? std::string_view::npos : hash - question));
}

void CloudServicesInit::OnDynamicLink(const std::string& link) {
  tl::Log::Info("Dynamic link received: ", link);
  const std::string query = QueryOf(link);
  bool blank = true;
  for (const char c : query.size() > 1 ? query.substr(1) : std::string())
    if (!std::isspace(static_cast<unsigned char>(c))) blank = false;
  // Covers no query, a bare "?" and a query of spaces. Past this point the query has its "?" and
  // more, which the substr(1) below relies on: on an empty view it would throw.
  if (blank) return;

  std::string type, code, notification;
  std::string_view rest = std::string_view(query).substr(1);
  // Each round cuts one part off the front: "type=a&code=AB12" gives "type=a", then "code=AB12",
  // after which `rest` is empty. Values are taken undecoded, unknown names are passed over, and
  // when a name repeats the last value wins.
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view part = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) continue;  // a part without a value carries nothing
    const std::string_view name = part.substr(0, eq);
    if (name == "type") type = std::string(part.substr(eq + 1));
    if (name == "code") code = std::string(part.substr(eq + 1));
    if (name == "notification") notification = std::string(part.substr(eq + 1));
  }
  // Independent of the referral below, so one link can carry both.
  if (!notification.empty()) OpenedThroughNotification(notification);
  if (!code.empty() && !IsAcceptableCode(code)) {
    tl::Log::Warn("A link's code is not 1 to 32 letters and digits; it is ignored");
    // Emptying the code instead of returning drops the referral but still reaches the clearing of
    // the launch link at the end.
    code.clear();
  }
  if (!type.empty() && !code.empty()) {
    tl::Log::Info("Referral link: type ", type, " code ", code);
    if (GameManager* hub = GameManager::instance) {
      hub->AddReferralsToTheList(type, code);
    } else {
      WarnMissingHook("GameManager::instance");
    }
  }
  // Reached for every link with a non-blank query, also when its code was refused or no hub was
  // there to take it.
  if (tl::DeepLinkService* links = DeepLinks()) links->ClearLaunchLink();
}
