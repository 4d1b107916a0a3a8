#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tl {

enum class AsyncOperationStatus { None = 0, Succeeded, Failed };

/// Bytes an operation has to fetch from the server and has fetched so far. Cached or local bundles
/// count for nothing, so an operation served entirely from disk reports 0 of 0.
struct DownloadStatus {
  std::uint64_t TotalBytes = 0;
  std::uint64_t DownloadedBytes = 0;
  bool IsDone = false;

  /// DownloadedBytes / TotalBytes (0 to 1); with nothing to download, 1 once done and 0 before.
  float Percent() const {
    if (TotalBytes > 0) return static_cast<float>(static_cast<double>(DownloadedBytes) / static_cast<double>(TotalBytes));
    return IsDone ? 1.f : 0.f;
  }
};

namespace detail {

/// What every handle to one operation shares. Created by the asset system; a handle only reads it.
class OperationState : public std::enable_shared_from_this<OperationState> {
 public:
  explicit OperationState(std::type_index type, std::string name) : resultType(type), debugName(std::move(name)) {}
  virtual ~OperationState() = default;

  const std::type_index resultType;
  std::string debugName;
  AsyncOperationStatus status = AsyncOperationStatus::None;
  bool done = false;
  bool released = false;
  int refCount = 1;
  /// Why it failed; may be set before the operation is done (a download that lost one of its bundles).
  std::string error;
  DownloadStatus finalStatus;
  /// Reads the live download status while the operation runs; cleared when it ends.
  std::function<DownloadStatus()> liveStatus;
  /// Frees what the operation holds once its last reference is released.
  std::function<void()> onRelease;

  using HandlerId = std::uint64_t;
  std::vector<std::pair<HandlerId, std::function<void()>>> completedHandlers;
  HandlerId nextHandlerId = 1;

  DownloadStatus CurrentDownloadStatus() const;

  /// Marks the operation done and runs each completion handler once, in the order they were added.
  /// Nothing happens for an operation that is already done or was released.
  void Complete(bool succeeded, std::string why = {});

  /// Drops one reference; the last one runs onRelease, forgets the handlers and clears the result.
  /// False when the operation was already released.
  bool Release();

  virtual void ClearResult() {}
};

template <class T>
class TypedOperationState final : public OperationState {
 public:
  explicit TypedOperationState(std::string name) : OperationState(std::type_index(typeid(T)), std::move(name)) {}
  T result{};
  void ClearResult() override { result = T{}; }
};

}  // namespace detail

template <class T = void>
class AsyncOperationHandle;

/// A handle to an operation of the asset system whose result type is not known here: done and
/// validity flags, status, error text, download status and a completion event. Copies share the
/// operation. A default-constructed handle is invalid.
template <>
class AsyncOperationHandle<void> {
 public:
  using CompletedId = detail::OperationState::HandlerId;

  AsyncOperationHandle() = default;
  explicit AsyncOperationHandle(std::shared_ptr<detail::OperationState> state) : state_(std::move(state)) {}

  /// True while the operation exists: it was started and not yet released.
  bool IsValid() const { return state_ && !state_->released; }
  bool IsDone() const { return state_ && state_->done; }
  AsyncOperationStatus Status() const { return state_ ? state_->status : AsyncOperationStatus::None; }
  /// The error text of a failed operation (or of a part that already failed); empty otherwise.
  const std::string& OperationException() const;
  DownloadStatus GetDownloadStatus() const { return state_ ? state_->CurrentDownloadStatus() : DownloadStatus{}; }
  /// 0 to 1: the download share while running, 1 once done.
  float PercentComplete() const;
  const std::string& DebugName() const;

  /// Runs `handler` once when the operation completes; at once when it already has. Handlers of a
  /// released operation never run. Returns an id for RemoveCompleted (0 when it ran at once).
  CompletedId AddCompleted(std::function<void(const AsyncOperationHandle<>&)> handler);
  void RemoveCompleted(CompletedId id);

  /// The typed handle of the same operation, or an empty handle when its result is not a T.
  template <class T>
  AsyncOperationHandle<T> Convert() const;

  const std::shared_ptr<detail::OperationState>& state() const { return state_; }
  friend bool operator==(const AsyncOperationHandle& a, const AsyncOperationHandle& b) { return a.state_ == b.state_; }

 protected:
  CompletedId AddHandler(std::function<void()> handler);

  std::shared_ptr<detail::OperationState> state_;
};

/// A handle to an operation whose result is a T (an asset pointer, an instance, a size...).
template <class T>
class AsyncOperationHandle : public AsyncOperationHandle<void> {
 public:
  AsyncOperationHandle() = default;
  explicit AsyncOperationHandle(std::shared_ptr<detail::TypedOperationState<T>> state)
      : AsyncOperationHandle<void>(std::move(state)) {}

  /// The result once succeeded; a default T before, after a failure and after release.
  const T& Result() const {
    static const T kEmpty{};
    return state_ ? static_cast<const detail::TypedOperationState<T>&>(*state_).result : kEmpty;
  }

  /// As the untyped AddCompleted, with the typed handle.
  CompletedId AddCompleted(std::function<void(const AsyncOperationHandle<T>&)> handler) {
    detail::OperationState* raw = state_.get();
    return AddHandler([raw, handler = std::move(handler)] {
      handler(AsyncOperationHandle<T>(
          std::static_pointer_cast<detail::TypedOperationState<T>>(raw->shared_from_this())));
    });
  }
};

template <class T>
AsyncOperationHandle<T> AsyncOperationHandle<void>::Convert() const {
  if (!state_ || state_->resultType != std::type_index(typeid(T))) return {};
  return AsyncOperationHandle<T>(std::static_pointer_cast<detail::TypedOperationState<T>>(state_));
}

/// A new operation that has already failed with `why` (for requests refused before they start).
template <class T>
AsyncOperationHandle<T> MakeFailedOperation(std::string why, std::string name = {}) {
  auto state = std::make_shared<detail::TypedOperationState<T>>(std::move(name));
  state->Complete(false, std::move(why));
  return AsyncOperationHandle<T>(std::move(state));
}

}  // namespace tl
