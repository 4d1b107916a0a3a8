/*
 * Holds the one process-wide service pointer; without an installed service, Current returns null
 * and callers must check.
 */
#include "engine/platform/review_service.hpp"

namespace tl {

ReviewService* ReviewService::installed = nullptr;

ReviewService::~ReviewService() {
  if (installed == this) installed = nullptr;
}

ReviewService* ReviewService::Current() { return installed; }

void ReviewService::Install(ReviewService* service) { installed = service; }

}  // namespace tl
