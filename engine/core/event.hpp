#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tl {

/// Unsubscribes from an event when it goes out of scope (or on `Reset`). Outliving the event is safe.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }
  bool Active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

/// A list of listeners raised in subscription order. A listener may unsubscribe itself or others
/// during a raise; listeners added during a raise are first called by the next raise.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  Event() : core_(std::make_shared<Core>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Adds a listener kept until `RemoveListener(id)` or the event's end.
  ListenerId AddListener(Handler fn) {
    auto l = std::make_shared<Listener>(Listener{++core_->nextId, std::move(fn), false});
    core_->listeners.push_back(l);
    return l->id;
  }

  void RemoveListener(ListenerId id) { core_->Remove(id); }

  /// Adds a listener that is removed when the returned subscription ends.
  [[nodiscard]] Subscription Subscribe(Handler fn) {
    ListenerId id = AddListener(std::move(fn));
    std::weak_ptr<Core> weak = core_;
    return Subscription([weak, id] {
      if (auto core = weak.lock()) core->Remove(id);
    });
  }

  void RemoveAllListeners() {
    for (auto& l : core_->listeners) l->removed = true;
    core_->Compact();
  }

  std::size_t ListenerCount() const {
    std::size_t n = 0;
    for (auto& l : core_->listeners) n += l->removed ? 0 : 1;
    return n;
  }
  bool HasListeners() const { return ListenerCount() > 0; }

  void Raise(Args... args) {
    auto core = core_;  // the event may be destroyed by a listener
    ++core->depth;
    const std::size_t count = core->listeners.size();
    for (std::size_t i = 0; i < count; ++i) {
      std::shared_ptr<Listener> l = core->listeners[i];
      if (!l->removed) l->fn(args...);
    }
    if (--core->depth == 0) core->Compact();
  }
  void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

 private:
  struct Listener {
    ListenerId id;
    Handler fn;
    bool removed;
  };
  struct Core {
    std::vector<std::shared_ptr<Listener>> listeners;
    ListenerId nextId = 0;
    int depth = 0;
    void Remove(ListenerId id) {
      for (auto& l : listeners) {
        if (l->id == id) l->removed = true;
      }
      if (depth == 0) Compact();
    }
    void Compact() {
      std::erase_if(listeners, [](const std::shared_ptr<Listener>& l) { return l->removed; });
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace tl
