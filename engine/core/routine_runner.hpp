#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"

namespace tl {

class Component;

/// Owns the running routines and resumes them once per frame, after Update.
class RoutineRunner {
 public:
  ~RoutineRunner();
  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  /// Resumes every routine whose wait is over. Called by the engine once per frame.
  void Tick(std::int64_t frame);
  std::size_t Count() const { return routines_.size(); }

 private:
  struct Entry {
    std::uint64_t id;
    Ref<Component> owner;
    const Component* ownerKey;
    std::unique_ptr<RoutineState> state;
    Routine::Handle top;
    bool running = false;
    bool stopRequested = false;
  };
  void Resume(Entry& e, std::int64_t frame);
  void Reap();
  std::vector<std::unique_ptr<Entry>> routines_;
  std::uint64_t nextId_ = 0;
};

}  // namespace tl
