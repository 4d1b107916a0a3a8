/*
 * Gives fixed answers in place of a platform's services, the dependency check on a worker thread
 * and the permission on the caller's.
 */
#include "engine/services/services_host.hpp"

#include <utility>

namespace tl {

const char* ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "Unknown";
}

LocalServicesHost::~LocalServicesHost() {
  // A std::thread destroyed while joinable ends the process, so destruction waits here for
  // callbacks still running.
  for (std::thread& worker : workers_) worker.join();
}

void LocalServicesHost::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  // The status is copied into the worker, which then needs nothing from this object; the thread is
  // kept until the destructor joins it.
  workers_.emplace_back([status = status_, done = std::move(done)] {
    if (done) done(status);
  });
}

void LocalServicesHost::RequestPushPermission(std::function<void(bool)> done) {
  if (done) done(permission_);
}

}  // namespace tl
