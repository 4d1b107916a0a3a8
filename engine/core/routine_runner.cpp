/*
 * Steps coroutines frame by frame. Each started routine gets a heap-allocated Entry that ties its
 * coroutine frame to an owner component and to a RoutineState. What the routine awaits leaves a
 * ready predicate in that state, and Tick resumes the routine once the frame gate and the
 * predicate both allow it. Stopping only marks an entry; Reap frees marked or finished ones but
 * passes over a routine that is running, so a routine can stop itself from its own body.
 */
#include "engine/core/routine_runner.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

namespace tl {

void Routine::promise_type::unhandled_exception() {
  // A failing routine ends; the game goes on.
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "routine ended by an exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "routine ended by an unknown exception\n");
  }
  if (state) state->finished = true;
}

namespace detail {
void SetWait(RoutineState* state, std::function<bool()> ready) { state->ready = std::move(ready); }
float ScaledNow() { return Time::time(); }
double RealNow() { return Time::realtimeSinceStartup(); }
}  // namespace detail

void WaitAll::await_suspend(Routine::Handle h) const {
  auto hs = handles;
  // The predicate owns its copy of the handles, so it does not depend on how long this awaiter
  // lives. With an empty list none_of is true and the wait ends at the next check.
  detail::SetWait(h.promise().state, [hs] {
    Engine* e = Engine::TryCurrent();
    if (!e) return true;
    return std::none_of(hs.begin(), hs.end(), [e](RoutineHandle r) { return e->routines().IsRunning(r); });
  });
}

RoutineRunner::~RoutineRunner() {
  for (auto& e : routines_) {
    if (e->top) e->top.destroy();
  }
}

RoutineHandle RoutineRunner::Start(Component* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto e = std::make_unique<Entry>();
  e->id = ++nextId_;
  e->owner = owner;
  e->ownerKey = owner;
  e->state = std::make_unique<RoutineState>();
  // The entry owns the coroutine frame from here on; Reap or the destructor must destroy it.
  e->top = routine.Release();
  e->top.promise().state = e->state.get();
  e->state->current = e->top;
  Entry& ref = *e;
  routines_.push_back(std::move(e));
  const std::int64_t frame = Time::frameCount();
  Resume(ref, frame);
  // Taken before Reap, which frees the entry if the routine finished in its first step.
  RoutineHandle handle{ref.id};
  Reap();
  return handle;
}

void RoutineRunner::Resume(Entry& e, std::int64_t frame) {
  e.running = true;
  // Cleared before resuming, because the step may install its next predicate through SetWait;
  // clearing afterwards would lose it.
  e.state->ready = nullptr;
  e.state->current.resume();
  e.running = false;
  // A step run in frame 10 is not followed by another until Tick gets 11 or more.
  e.state->notBeforeFrame = frame + 1;
}

void RoutineRunner::Stop(RoutineHandle handle) {
  for (auto& e : routines_) {
    if (e->id == handle.id) e->stopRequested = true;
  }
  Reap();
}

void RoutineRunner::StopAll(const Component* owner) {
  bool any = false;
  for (auto& e : routines_) {
    // Compares the raw address only and does not go through the Ref.
    if (e->ownerKey == owner) {
      e->stopRequested = true;
      any = true;
    }
  }
  if (any) Reap();
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
  if (!handle) return false;
  for (auto& e : routines_) {
    if (e->id == handle.id) return !e->stopRequested && !e->state->finished;
  }
  // Ids are not reused, so the handle of a reaped routine reads as not running.
  return false;
}

void RoutineRunner::Reap() {
  // Frames of a routine that is running right now (it stopped itself) go when it next suspends.
  for (auto it = routines_.begin(); it != routines_.end();) {
    Entry& e = **it;
    if (!e.running && (e.stopRequested || e.state->finished)) {
      if (e.top) e.top.destroy();
      it = routines_.erase(it);
    } else {
      ++it;
    }
  }
}

void RoutineRunner::Tick(std::int64_t frame) {
  // Works from a snapshot of ids, since a resumed routine may start or stop others and so
  // reallocate or shrink routines_. Routines started during this pass are not in it.
  std::vector<std::uint64_t> ids;
  ids.reserve(routines_.size());
  for (auto& e : routines_) ids.push_back(e->id);
  for (std::uint64_t id : ids) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [id](auto& e) { return e->id == id; });
    if (it == routines_.end()) continue;
    Entry& e = **it;
    if (e.stopRequested || e.state->finished || e.running) continue;
    Component* owner = e.owner.Get();
    if (!owner || owner->IsDestroying()) {
      e.stopRequested = true;
      continue;
    }
    if (e.state->notBeforeFrame > frame) continue;
    if (e.state->ready && !e.state->ready()) continue;
    Resume(e, frame);
  }
  Reap();
}

}  // namespace tl
