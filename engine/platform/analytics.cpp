/*
 * Forwards analytics calls to one installed sink through two atomics. Events also need the ready
 * flag; the user id and session timeout need only a sink.
 */
#include "engine/platform/analytics.hpp"

#include "engine/platform/analytics_sink.hpp"

namespace tl {

std::atomic<bool> Analytics::ready{false};
std::atomic<AnalyticsSink*> Analytics::sink{nullptr};

AnalyticsSink::~AnalyticsSink() {
  // A failed exchange overwrites its expected value, hence the local copy. A sink that was already
  // replaced leaves its successor installed.
  AnalyticsSink* self = this;
  Analytics::sink.compare_exchange_strong(self, nullptr);
}

void Analytics::LogEvent(const std::string& name, const std::string& paramName, const std::string& value) {
  // Loaded once, so the pointer tested is the one used.
  AnalyticsSink* target = sink.load();
  if (!ready.load() || target == nullptr) return;
  target->LogEvent(name, paramName, value);
}

void Analytics::SetUserId(const std::string& userId) {
  if (AnalyticsSink* target = sink.load()) target->SetUserId(userId);
}

void Analytics::SetSessionTimeout(double seconds) {
  if (AnalyticsSink* target = sink.load()) target->SetSessionTimeout(seconds);
}

void Analytics::SetReady(bool isReady) { ready.store(isReady); }

bool Analytics::IsReady() { return ready.load(); }

void Analytics::SetSink(AnalyticsSink* newSink) { sink.store(newSink); }

}  // namespace tl
