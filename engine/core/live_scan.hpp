#pragma once
#include <cstdint>
#include <utility>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"

namespace tl {

/// What a scan of the scenes for live components found, kept until it can have changed: until some
/// component goes live or stops, an object moves in the hierarchy, or another engine runs. For
/// answers asked several times a frame (the main light, the root canvases). Main thread only.
template <class T>
class LiveScan {
 public:
  /// The kept answer, or `scan(engine)` again when it may be out of date.
  template <class Scan>
  const T& Get(Engine& engine, Scan&& scan) {
    if (engine_ != &engine || live_ != Component::liveVersion() || hierarchy_ != Transform::hierarchyVersion()) {
      value_ = std::forward<Scan>(scan)(engine);
      engine_ = &engine;
      live_ = Component::liveVersion();
      hierarchy_ = Transform::hierarchyVersion();
    }
    return value_;
  }

 private:
  const Engine* engine_ = nullptr;
  std::uint64_t live_ = 0, hierarchy_ = 0;
  T value_{};
};

}  // namespace tl
