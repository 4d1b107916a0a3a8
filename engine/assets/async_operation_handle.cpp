/*
 * Runs the life of one asynchronous operation whose state is shared by the handles to it. Complete
 * fixes the outcome and runs the waiting handlers, Release counts references down and frees the
 * result with the last one, and the handle methods read that state or queue handlers on it.
 * Completion happens at most once, and not after release.
 */
#include "engine/assets/async_operation_handle.hpp"

#include <algorithm>

namespace tl {
namespace detail {

DownloadStatus OperationState::CurrentDownloadStatus() const {
  if (liveStatus) return liveStatus();
  return finalStatus;
}

void OperationState::Complete(bool succeeded, std::string why) {
  if (done || released) return;
  // The last live reading is kept as a snapshot, and dropping the callback ends any use of what it
  // captured.
  if (liveStatus) {
    finalStatus = liveStatus();
    liveStatus = nullptr;
  }
  finalStatus.IsDone = true;
  done = true;
  status = succeeded ? AsyncOperationStatus::Succeeded : AsyncOperationStatus::Failed;
  if (!succeeded && !why.empty()) error = std::move(why);
  // An error set earlier survives an empty reason, so this text appears only when neither gave
  // one.
  if (!succeeded && error.empty()) error = "The operation failed";
  // A handler may release this operation or add handlers; keep it alive and take the list first.
  auto self = shared_from_this();
  auto handlers = std::move(completedHandlers);
  completedHandlers.clear();
  for (auto& [id, handler] : handlers) {
    // A handler that drops the last reference stops the handlers after it.
    if (released) break;
    handler();
  }
}

bool OperationState::Release() {
  if (released) return false;
  if (--refCount > 0) return true;
  released = true;
  completedHandlers.clear();
  if (liveStatus) {
    finalStatus = liveStatus();
    liveStatus = nullptr;
  }
  auto cleanup = std::move(onRelease);
  onRelease = nullptr;
  ClearResult();
  if (cleanup) cleanup();
  return true;
}

}  // namespace detail

const std::string& AsyncOperationHandle<void>::OperationException() const {
  static const std::string kNone;
  return state_ ? state_->error : kNone;
}

float AsyncOperationHandle<void>::PercentComplete() const {
  if (!state_) return 0.f;
  if (state_->done) return 1.f;
  return state_->CurrentDownloadStatus().Percent();
}

const std::string& AsyncOperationHandle<void>::DebugName() const {
  static const std::string kNone;
  return state_ ? state_->debugName : kNone;
}

AsyncOperationHandle<void>::CompletedId AsyncOperationHandle<void>::AddCompleted(
    std::function<void(const AsyncOperationHandle<>&)> handler) {
  detail::OperationState* raw = state_.get();
  // The state stores this lambda, so a shared pointer captured here would form a cycle and keep it
  // alive.
  return AddHandler([raw, handler = std::move(handler)] { handler(AsyncOperationHandle<>(raw->shared_from_this())); });
}

AsyncOperationHandle<void>::CompletedId AsyncOperationHandle<void>::AddHandler(std::function<void()> handler) {
  if (!state_ || state_->released || !handler) return 0;
  if (state_->done) {
    handler();
    return 0;
  }
  const CompletedId id = state_->nextHandlerId++;
  state_->completedHandlers.emplace_back(id, std::move(handler));
  return id;
}

void AsyncOperationHandle<void>::RemoveCompleted(CompletedId id) {
  if (!state_ || id == 0) return;
  std::erase_if(state_->completedHandlers, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace tl
