#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace tl {

/// What a suspended routine waits for; shared by a routine and the routines it awaits.
struct RoutineState {
  std::function<bool()> ready;           ///< resume once this holds (null: on the next frame)
  std::coroutine_handle<> current;       ///< the innermost coroutine of the chain
  std::int64_t notBeforeFrame = 0;       ///< never resumed twice in one frame
  bool finished = false;
};

/// A coroutine that the engine resumes frame by frame: `Routine Fade() { co_await WaitForSeconds(1); }`.
///
/// g++ 12 destroys the temporaries of a `co_await` operand twice. A lambda whose captures have
/// destructors (a shared_ptr, a string, a std::function) must therefore be named before it is awaited:
///   auto done = [state] { return state->ready; };
///   co_await WaitUntil(done);
/// Start it on a component (`StartRoutine`); inside a routine, `co_await Other()` runs another routine
/// to its end before going on.
class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Final {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
          auto& p = h.promise();
          // A routine that failed does not hand control back: its whole chain ends.
          if (p.continuation && !(p.state && p.state->finished)) {
            p.state->current = p.continuation;
            return p.continuation;
          }
          if (p.state) p.state->finished = true;
          return std::noop_coroutine();
        }
        void await_resume() noexcept {}
      };
      return Final{};
    }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine from another runs it inline to its first wait, then resumes the awaiting one
  // when it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    auto& p = handle_.promise();
    p.state = parent.promise().state;
    p.continuation = parent;
    p.state->current = handle_;
    return handle_;
  }
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

/// Identifies a started routine; stopping an ended or empty handle does nothing.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

namespace detail {
void SetWait(RoutineState* state, std::function<bool()> ready);
float ScaledNow();
double RealNow();
}  // namespace detail

/// Waits for `seconds` of scaled game time (stands still at time scale 0).
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    float until = detail::ScaledNow() + seconds;
    detail::SetWait(h.promise().state, [until] { return detail::ScaledNow() >= until; });
  }
  void await_resume() const noexcept {}
};

/// Waits for `seconds` of real time, whatever the time scale.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    double until = detail::RealNow() + seconds;
    detail::SetWait(h.promise().state, [until] { return detail::RealNow() >= until; });
  }
  void await_resume() const noexcept {}
};

/// Waits for the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise().state, nullptr); }
  void await_resume() const noexcept {}
};

/// Waits until the predicate holds; it is checked once per frame, from the next frame on.
// The waits that hold a function have constructors: g++ 12 destroys braced aggregate temporaries of
// a co_await twice.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise().state, predicate); }
  void await_resume() const noexcept {}
};

/// Waits while the predicate holds.
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    auto p = predicate;
    detail::SetWait(h.promise().state, [p] { return !p(); });
  }
  void await_resume() const noexcept {}
};

/// Waits until every listed routine has ended (or was stopped).
struct WaitAll {
  explicit WaitAll(std::vector<RoutineHandle> h) : handles(std::move(h)) {}
  std::vector<RoutineHandle> handles;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace tl
