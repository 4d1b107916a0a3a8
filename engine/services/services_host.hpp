#pragma once
#include <functional>
#include <thread>
#include <vector>

namespace tl {

/// What the platform's services answer when asked whether they can run.
enum class DependencyStatus {
  Available = 0,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};
const char* ToString(DependencyStatus status);

/// The platform around the services: the start-up check of their dependencies and the permission
/// to show push messages.
class ServicesHost {
 public:
  virtual ~ServicesHost() = default;
  /// Checks (and where it can, fixes) what the services need; `done` runs on a worker thread.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
  /// Asks the player to allow push messages; `done` gets the answer.
  virtual void RequestPushPermission(std::function<void(bool granted)> done) = 0;
};

/// A desktop has nothing to install or ask: the check answers `status` from a worker thread and
/// the permission request answers `permission` at once. Tests set either answer.
class LocalServicesHost : public ServicesHost {
 public:
  explicit LocalServicesHost(DependencyStatus status = DependencyStatus::Available, bool permission = true)
      : status_(status), permission_(permission) {}
  ~LocalServicesHost() override;

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
  void RequestPushPermission(std::function<void(bool)> done) override;

 private:
  DependencyStatus status_;
  bool permission_;
  std::vector<std::thread> workers_;
};

}  // namespace tl
